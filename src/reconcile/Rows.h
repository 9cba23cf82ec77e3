// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <string>
#include <string_view>

#include "reconcile/PersonList.h"
#include "reconcile/RowText.h"

// The rows of the two lists: the account list (one row per KOVA account, free
// or holding the person paired with it) and the not-found list (one imported
// person each). Every text is Windows-1252 and is kept as it was given.

// The status mark of an account row; its value is the image index.
enum TMark : int {
    MarkUnchanged = 0,    // grey: no person attached
    MarkAlreadyRight = 1, // green: same names exactly
    MarkMinorChange = 2,  // pink: names differ only in the case of A-Z
    MarkMajorChange = 3,  // red: names differ otherwise
};

struct TAccountRow {
    TRowText Login;      // "Login"
    TRowText Surname;    // "Noms actuels"
    TRowText GivenNames; // "Prénoms actuels"
    TRowText BirthDate;  // "Date naiss", never changed
    // The attached person; the three texts are empty while the row is free.
    bool HasPerson = false;
    TRowText NewSurname;    // "Nouv. noms"
    TRowText NewGivenNames; // "Nouv. prénoms"
    TRowText NewBirthDate;  // "Date naiss"
    TMark Mark = MarkUnchanged;
    // A directory may have a million accounts: the rows keep no keys. A sort
    // makes its own once per row, and the search index for the import.
};

// A row of the not-found list: one imported person, seen in the list that
// keeps its texts (PersonList.h). A file may hold millions of persons, so the
// rows keep no keys: they are made with SimplifiedKey when a sort or a
// pairing needs them.
using TNotFoundRow = TPersonView;

// The simplified name (NameToAscii, CompareOptions) with a-z folded to A-Z.
// It holds only ASCII, so byte equality and byte order of two keys are the
// case-insensitive equality and order of the two simplified names.
std::string SimplifiedKey(std::string_view text);
// The same, appended to `out`: a sort of millions of rows makes no string per key.
void AppendSimplifiedKey(std::string& out, std::string_view text);

TAccountRow MakeAccountRow(std::string_view login, std::string_view surname,
                           std::string_view givenNames, std::string_view birthDate);

// Attaching and detaching a person; the mark is left to MarkOf.
void AttachPerson(TAccountRow& row, std::string_view surname, std::string_view givenNames,
                  std::string_view birthDate);
void AttachPerson(TAccountRow& row, TPersonView person);
void DetachPerson(TAccountRow& row);
// After a successful write: the current names take the new ones.
void TakeNewNames(TAccountRow& row);

// -1 when the texts differ in more than the case of A-Z, 0 when they are
// identical, 1 when they differ only in that case.
int CompareForMark(std::string_view current, std::string_view newText);

// The mark that the row's texts call for.
TMark MarkOf(const TAccountRow& row);

// The plural ending of the counters: empty below 2, "s" otherwise.
std::string PluralS(long long count);

// The first given name, unless it has three letters or fewer: then the whole
// text, trimmed.
std::string FirstGivenName(std::string_view givenNames);
