// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <array>

// The byte classes of XML names in this single-byte model: ASCII letters,
// ':' and '_', and the Latin letters 192-255 except 215 and 247; inside a
// name also '-', '.', digits and 183.

namespace XMLNameTables {

constexpr std::array<bool, 256> MakeTable(bool inside) {
    std::array<bool, 256> table{};
    for (int b = 0; b < 256; ++b) {
        table[b] = b == ':' || (b >= 'A' && b <= 'Z') || b == '_' || (b >= 'a' && b <= 'z') ||
                   (b >= 192 && b <= 214) || (b >= 216 && b <= 246) || b >= 248;
        if (inside) {
            table[b] = table[b] || b == '-' || b == '.' || (b >= '0' && b <= '9') || b == 183;
        }
    }
    return table;
}

inline constexpr std::array<bool, 256> Start = MakeTable(false);
inline constexpr std::array<bool, 256> Inside = MakeTable(true);

} // namespace XMLNameTables

inline bool IsNameStartByte(char c) {
    return XMLNameTables::Start[static_cast<unsigned char>(c)];
}

inline bool IsNameByte(char c) {
    return XMLNameTables::Inside[static_cast<unsigned char>(c)];
}
