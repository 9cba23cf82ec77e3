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

// Rows by one of their names, then another, as their keys order them.
template <typename TRow, typename TName>
int OrderByNames(const TRow& a, const TRow& b, TName TRow::*first, TName TRow::*second) {
    return OrderThen(SimplifiedKey(a.*first), SimplifiedKey(b.*first), SimplifiedKey(a.*second),
                     SimplifiedKey(b.*second));
}

// Accounts by their new names; those without a person come after, by login.
int OrderByNewNames(const TAccountRow& a, const TAccountRow& b, TRowText TAccountRow::*first,
                    TRowText TAccountRow::*second) {
    if (a.HasPerson != b.HasPerson) {
        return a.HasPerson ? 1 : -1;
    }
    if (!a.HasPerson) {
        return Order(UpperAscii(a.Login), UpperAscii(b.Login));
    }
    return OrderByNames(a, b, first, second);
}

} // namespace

int CompareAccountsByMark(const TAccountRow& a, const TAccountRow& b) {
    if (a.Mark != b.Mark) {
        return a.Mark < b.Mark ? -1 : 1;
    }
    return OrderByNames(a, b, &TAccountRow::Surname, &TAccountRow::GivenNames);
}

int CompareAccountsByLogin(const TAccountRow& a, const TAccountRow& b) {
    return Order(UpperAscii(a.Login), UpperAscii(b.Login));
}

int CompareAccountsByCurrentSurname(const TAccountRow& a, const TAccountRow& b) {
    return OrderByNames(a, b, &TAccountRow::Surname, &TAccountRow::GivenNames);
}

int CompareAccountsByCurrentGivenNames(const TAccountRow& a, const TAccountRow& b) {
    return OrderByNames(a, b, &TAccountRow::GivenNames, &TAccountRow::Surname);
}

int CompareAccountsByNewSurname(const TAccountRow& a, const TAccountRow& b) {
    return OrderByNewNames(a, b, &TAccountRow::NewSurname, &TAccountRow::NewGivenNames);
}

int CompareAccountsByNewGivenNames(const TAccountRow& a, const TAccountRow& b) {
    return OrderByNewNames(a, b, &TAccountRow::NewGivenNames, &TAccountRow::NewSurname);
}

// Not-found rows keep no keys: they are made here (the sorts make theirs once
// per row instead).
int CompareNotFoundBySurname(const TNotFoundRow& a, const TNotFoundRow& b) {
    return OrderByNames(a, b, &TNotFoundRow::Surname, &TNotFoundRow::GivenNames);
}

int CompareNotFoundByGivenNames(const TNotFoundRow& a, const TNotFoundRow& b) {
    return OrderByNames(a, b, &TNotFoundRow::GivenNames, &TNotFoundRow::Surname);
}
