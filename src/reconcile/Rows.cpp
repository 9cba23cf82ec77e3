// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "reconcile/Rows.h"

#include <algorithm>
#include <utility>

#include "text/NameText.h"
#include "text/TextCompare.h"

namespace {

// The bytes that NameToAscii keeps unchanged under CompareOptions.
constexpr unsigned KeptClasses =
    KeepDigits | KeepHyphen | KeepUnderscore | KeepPeriod | KeepApostrophe;
// The shortcut below is right only while these options are on: dropping one from CompareOptions
// stops the build instead of giving two kinds of keys.
static_assert((CompareOptions & KeptClasses) == KeptClasses);
bool KeptAsIs(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == '\'';
}

} // namespace

std::string SimplifiedKey(std::string_view text) {
    std::string key;
    AppendSimplifiedKey(key, text);
    return key;
}

// Adds to what `out` already holds; an empty text adds nothing. "Jean-Luc" takes the short way and
// gives "JEAN-LUC", while a single space or accented letter sends the whole text through
// NameToAscii.
void AppendSimplifiedKey(std::string& out, std::string_view text) {
    // Most names hold only such bytes: their key is the text folded, which
    // the not-found rows, keeping no keys, make at each sort.
    if (std::all_of(text.begin(), text.end(), KeptAsIs)) {
        for (const char c : text) {
            out += AsciiUpper(c);
        }
        return;
    }
    for (const char c : NameToAscii(text, CompareOptions)) {
        out += AsciiUpper(c);
    }
}

TAccountRow MakeAccountRow(std::string_view login, std::string_view surname,
                           std::string_view givenNames, std::string_view birthDate) {
    TAccountRow row;
    row.Login = login;
    row.Surname = surname;
    row.GivenNames = givenNames;
    row.BirthDate = birthDate;
    return row;
}

void AttachPerson(TAccountRow& row, std::string_view surname, std::string_view givenNames,
                  std::string_view birthDate) {
    row.HasPerson = true;
    row.NewSurname = surname;
    row.NewGivenNames = givenNames;
    row.NewBirthDate = birthDate;
}

void AttachPerson(TAccountRow& row, TPersonView person) {
    AttachPerson(row, person.Surname, person.GivenNames, person.BirthDate);
}

void DetachPerson(TAccountRow& row) {
    row.HasPerson = false;
    row.NewSurname.clear();
    row.NewGivenNames.clear();
    row.NewBirthDate.clear();
}

// The new names are copied, not moved, so the row still holds its person and MarkOf then finds the
// names identical. On a free row this would blank the current names: RecordWrite checks HasPerson
// first.
void TakeNewNames(TAccountRow& row) {
    row.Surname = row.NewSurname;
    row.GivenNames = row.NewGivenNames;
}

// "Dupont" against "DUPONT" gives 1, against "Durand" -1.
int CompareForMark(std::string_view current, std::string_view newText) {
    if (!SameTextAscii(current, newText)) {
        return -1;
    }
    return current == newText ? 0 : 1;
}

TMark MarkOf(const TAccountRow& row) {
    // A free row's new names are empty and would otherwise count as a major change.
    if (!row.HasPerson) {
        return MarkUnchanged;
    }
    const int surname = CompareForMark(row.Surname, row.NewSurname);
    if (surname < 0) {
        return MarkMajorChange;
    }
    // Either name can make the change major, so a surname differing only in case does not settle
    // the mark yet. Birth dates play no part.
    const int givenNames = CompareForMark(row.GivenNames, row.NewGivenNames);
    if (givenNames < 0) {
        return MarkMajorChange;
    }
    return (surname == 1 || givenNames == 1) ? MarkMinorChange : MarkAlreadyRight;
}

// Zero takes the singular, as in French: "0 compte", "2 comptes".
std::string PluralS(long long count) {
    return count < 2 ? std::string() : std::string("s");
}

// "Jean Pierre" has its space at index 4 and gives "Jean"; "Luc Pierre" has it at 3 and stays
// whole. A hyphen does not end the word: "Marie-Claude Anne" gives "Marie-Claude".
std::string FirstGivenName(std::string_view givenNames) {
    // Trimmed first, so that a leading space does not shift the index, which serves as the first
    // word's length.
    const std::string_view trimmed = Trim(givenNames);
    const std::size_t space = trimmed.find(' ');
    // A first word of four characters or more stands alone.
    if (space != std::string_view::npos && space >= 4) {
        return std::string(Trim(trimmed.substr(0, space)));
    }
    return std::string(trimmed);
}
