// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "reconcile/RowCompare.h"

#include <string>

namespace {

// Keys hold ASCII only (or are folded logins), and std::string compares its
// bytes as unsigned values: the order of the keys is the order of the texts.
int Order(const std::string& a, const std::string& b) {
    const int order = a.compare(b);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

int OrderThen(const std::string& a1, const std::string& b1, const std::string& a2,
              const std::string& b2) {
    const int order = Order(a1, b1);
    return order != 0 ? order : Order(a2, b2);
}

} // namespace

int CompareAccountsByMark(const TAccountRow& a, const TAccountRow& b) {
    if (a.Mark != b.Mark) {
        return a.Mark < b.Mark ? -1 : 1;
    }
    return OrderThen(a.SurnameKey, b.SurnameKey, a.GivenNamesKey, b.GivenNamesKey);
}

int CompareAccountsByLogin(const TAccountRow& a, const TAccountRow& b) {
    return Order(a.LoginKey, b.LoginKey);
}

int CompareAccountsByCurrentSurname(const TAccountRow& a, const TAccountRow& b) {
    return OrderThen(a.SurnameKey, b.SurnameKey, a.GivenNamesKey, b.GivenNamesKey);
}

int CompareAccountsByCurrentGivenNames(const TAccountRow& a, const TAccountRow& b) {
    return OrderThen(a.GivenNamesKey, b.GivenNamesKey, a.SurnameKey, b.SurnameKey);
}

int CompareAccountsByNewSurname(const TAccountRow& a, const TAccountRow& b) {
    if (a.HasPerson != b.HasPerson) {
        return a.HasPerson ? 1 : -1;
    }
    if (!a.HasPerson) {
        return Order(a.LoginKey, b.LoginKey);
    }
    return OrderThen(a.NewSurnameKey, b.NewSurnameKey, a.NewGivenNamesKey, b.NewGivenNamesKey);
}

int CompareAccountsByNewGivenNames(const TAccountRow& a, const TAccountRow& b) {
    if (a.HasPerson != b.HasPerson) {
        return a.HasPerson ? 1 : -1;
    }
    if (!a.HasPerson) {
        return Order(a.LoginKey, b.LoginKey);
    }
    return OrderThen(a.NewGivenNamesKey, b.NewGivenNamesKey, a.NewSurnameKey, b.NewSurnameKey);
}

// Not-found rows keep no keys: they are made here (the sorts make theirs once
// per row instead).
int CompareNotFoundBySurname(const TNotFoundRow& a, const TNotFoundRow& b) {
    return OrderThen(SimplifiedKey(a.Surname), SimplifiedKey(b.Surname),
                     SimplifiedKey(a.GivenNames), SimplifiedKey(b.GivenNames));
}

int CompareNotFoundByGivenNames(const TNotFoundRow& a, const TNotFoundRow& b) {
    return OrderThen(SimplifiedKey(a.GivenNames), SimplifiedKey(b.GivenNames),
                     SimplifiedKey(a.Surname), SimplifiedKey(b.Surname));
}
