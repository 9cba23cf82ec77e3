// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <string>
#include <vector>

// A generated school for measuring the pairing: about 3 000 accounts and as
// many persons in the new export, most spelled as their account, the others
// changed in one labelled way each, with homonyms, twins, leavers (an account,
// no person) and newcomers (a person, no account). Deterministic for a seed.
// Texts are Windows-1252, as the program holds them.

enum class TVariation {
    Unchanged,
    Accents,              // the account lost the accents the file has
    Case,                 // the account's letters in another case
    CompoundSeparator,    // LE GALL / LE-GALL / LEGALL
    Particle,             // DE LA FONTAINE / DELAFONTAINE, VAN DAMME / VANDAMME...
    DoubleSurnameSwapped, // MARTIN DUPONT / DUPONT MARTIN
    DoubleSurnameDropped, // MARTIN DUPONT / MARTIN
    UsageName,            // another surname altogether (a married name)
    GivenNameAdded,
    GivenNameDropped,
    GivenNamesReordered,
    GivenNameHyphenated, // Jean Pierre / Jean-Pierre
    SurnameTypo,         // one letter mistyped in the account
    GivenNameTypo,
    Apostrophe, // N'DIAYE / NDIAYE / N DIAYE
    Transliteration,
    DateTypo,       // one digit of the date mistyped in the account
    DateSwapped,    // day and month swapped in the account
    Homonym,        // two persons with the same names, different dates
    HomonymAccents, // the same, the accounts without the file's accents
    Twin,           // same surname and date, other given names
    // The file's order: a newcomer of the same names and another date comes
    // before the person in the file; or, besides, a leaver of those names
    // comes before the person's account in the directory.
    HomonymNewcomerFirst,
    HomonymAfterLeaver,
    Newcomer, // in the file, no account
    Count
};
const char* VariationName(TVariation variation);

struct TSchoolNames {
    std::string Surname;
    std::string GivenNames;
    std::string BirthDate;
};

struct TSchoolAccount {
    std::string Login;
    TSchoolNames Names;
    int Person = -1; // in Persons; -1 for a leaver
};

struct TGeneratedSchool {
    std::vector<TSchoolAccount> Accounts; // in directory order
    std::vector<TSchoolNames> Persons;    // in file order
    std::vector<TVariation> Kind;         // by person
    std::vector<int> AccountOf;           // by person: its account, -1 for a newcomer
};

TGeneratedSchool GenerateSchool(unsigned seed);
