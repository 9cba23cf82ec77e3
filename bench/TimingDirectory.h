// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// The LDIF directory that both windows' timings open: `count` KOVA accounts,
// written once into the temporary folder.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "text/TextCompare.h"

// Account i's names; no two accounts below 419 916 have the same.
inline std::string TimingSurname(int i) {
    const char* surnames[] = {"MARTIN", "BERNARD", "DUBOIS", "THOMAS", "ROBERT",  "PETIT",
                              "DURAND", "LEROY",   "MOREAU", "SIMON",  "LAURENT", "GARCIA"};
    return std::string(surnames[i % 12]) + std::to_string(i % 4999);
}

inline std::string TimingGivenName(int i) {
    const char* given[] = {"Jean", "Marie", "Pierre", "Anne", "Louis", "Camille", "Hugo"};
    return given[i % 7];
}

inline std::string MakeTimingDirectory(int count) {
    const auto path = std::filesystem::temp_directory_path() / "concordix-window-timing.ldif";
    std::ofstream out(path, std::ios::binary);
    out << "version: 1\n\n";
    for (int i = 0; i < count; ++i) {
        const std::string surname = TimingSurname(i);
        const std::string fullName = surname + " " + TimingGivenName(i);
        out << "dn: CN=u" << i << ",OU=Eleves,DC=college,DC=test\n"
            << "objectClass: user\nsAMAccountName: u" << i << "\ndisplayName: " << fullName
            << "\ncomment: KOVA;E;2026;3;" << i << ";x;" << surname.size()
            << ";y;01/02/2010;z\nuserAccountControl: 512\n\n";
    }
    return path.string();
}

// A person file for the first `count` accounts, their given names in capitals:
// each account paired with a small change to write.
inline std::string MakePendingPersonFile(int count) {
    const auto path = std::filesystem::temp_directory_path() / "concordix-window-timing.csv";
    std::ofstream out(path, std::ios::binary);
    out << "NOM;PRENOM\n";
    for (int i = 0; i < count; ++i) {
        out << TimingSurname(i) << ';' << UpperAscii(TimingGivenName(i)) << '\n';
    }
    return path.string();
}

// How many rows the windows' timings write.
inline constexpr int TimedWriteRows = 30'000;
