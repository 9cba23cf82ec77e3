// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "reconcile/RowCompare.h"

#include <string>
#include <string_view>

#include "text/TextCompare.h"

namespace {

// Keys hold ASCII only (or are folded logins), and std::string_view compares
// its bytes as unsigned values: the order of the keys is the order of the texts.
int Order(std::string_view a, std::string_view b) {
    const int order = a.compare(b);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

int OrderThen(std::string_view a1, std::string_view b1, std::string_view a2, std::string_view b2) {
    const int order = Order(a1, b1);
    return order != 0 ? order : Order(a2, b2);
}

} // namespace

int CompareAccountsByMark(const TAccountRow& a, const TAccountRow& b) {
    if (a.Mark != b.Mark) {
        return a.Mark < b.Mark ? -1 : 1;
    }
    return OrderThen(SimplifiedKey(a.Surname), SimplifiedKey(b.Surname),
                     SimplifiedKey(a.GivenNames), SimplifiedKey(b.GivenNames));
}

int CompareAccountsByLogin(const TAccountRow& a, const TAccountRow& b) {
    return Order(UpperAscii(a.Login), UpperAscii(b.Login));
}

int CompareAccountsByCurrentSurname(const TAccountRow& a, const TAccountRow& b) {
    return OrderThen(SimplifiedKey(a.Surname), SimplifiedKey(b.Surname),
                     SimplifiedKey(a.GivenNames), SimplifiedKey(b.GivenNames));
}

int CompareAccountsByCurrentGivenNames(const TAccountRow& a, const TAccountRow& b) {
    return OrderThen(SimplifiedKey(a.GivenNames), SimplifiedKey(b.GivenNames),
                     SimplifiedKey(a.Surname), SimplifiedKey(b.Surname));
}

int CompareAccountsByNewSurname(const TAccountRow& a, const TAccountRow& b) {
    if (a.HasPerson != b.HasPerson) {
        return a.HasPerson ? 1 : -1;
    }
    if (!a.HasPerson) {
        return Order(UpperAscii(a.Login), UpperAscii(b.Login));
    }
    return OrderThen(SimplifiedKey(a.NewSurname), SimplifiedKey(b.NewSurname),
                     SimplifiedKey(a.NewGivenNames), SimplifiedKey(b.NewGivenNames));
}

int CompareAccountsByNewGivenNames(const TAccountRow& a, const TAccountRow& b) {
    if (a.HasPerson != b.HasPerson) {
        return a.HasPerson ? 1 : -1;
    }
    if (!a.HasPerson) {
        return Order(UpperAscii(a.Login), UpperAscii(b.Login));
    }
    return OrderThen(SimplifiedKey(a.NewGivenNames), SimplifiedKey(b.NewGivenNames),
                     SimplifiedKey(a.NewSurname), SimplifiedKey(b.NewSurname));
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
