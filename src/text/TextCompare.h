// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <string>
#include <string_view>

// The text comparisons every part uses. Only a-z and A-Z are folded; accented
// letters and every other byte compare as they are.

inline constexpr char AsciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 0x20) : c;
}

// Equal lengths and, at each position, equal bytes or the same letter A-Z in another case.
bool SameTextAscii(std::string_view a, std::string_view b);

// Byte order after mapping a-z to A-Z, a prefix first: negative, zero or positive.
int CompareTextAscii(std::string_view a, std::string_view b);

// Removes every character of code 32 or less from both ends.
std::string_view Trim(std::string_view text);
// Removes every character of code 32 or less from the end.
std::string_view TrimRight(std::string_view text);

// a-z mapped to A-Z, everything else as it is.
std::string UpperAscii(std::string_view text);
