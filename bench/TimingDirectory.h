// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// The LDIF directory that both windows' timings open: `count` KOVA accounts,
// written once into the temporary folder.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

inline std::string MakeTimingDirectory(int count) {
    const auto path = std::filesystem::temp_directory_path() / "concordix-window-timing.ldif";
    std::ofstream out(path, std::ios::binary);
    const char* surnames[] = {"MARTIN", "BERNARD", "DUBOIS", "THOMAS", "ROBERT",  "PETIT",
                              "DURAND", "LEROY",   "MOREAU", "SIMON",  "LAURENT", "GARCIA"};
    const char* given[] = {"Jean", "Marie", "Pierre", "Anne", "Louis", "Camille", "Hugo"};
    out << "version: 1\n\n";
    for (int i = 0; i < count; ++i) {
        const std::string surname = std::string(surnames[i % 12]) + std::to_string(i % 4999);
        const std::string fullName = surname + " " + given[i % 7];
        out << "dn: CN=u" << i << ",OU=Eleves,DC=college,DC=test\n"
            << "objectClass: user\nsAMAccountName: u" << i << "\ndisplayName: " << fullName
            << "\ncomment: KOVA;E;2026;3;" << i << ";x;" << surname.size()
            << ";y;01/02/2010;z\nuserAccountControl: 512\n\n";
    }
    return path.string();
}
