// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <array>
#include <string>
#include <string_view>

// The KOVA comment kept in an account's user comment: ";"-separated fields,
// no quoting. Field 0 is the tag, field 6 the length of the surname at the
// start of the full name, field 8 the birth date. Texts are Windows-1252
// bytes (the same code also works on UTF-8, since ";" is plain ASCII).
class TComment {
public:
    static constexpr std::size_t MaxLength = 1024;
    static constexpr int FieldCount = 15;

    // Parses a comment, replacing the previous one. Never fails.
    void LoadText(std::string_view comment);

    std::string GetTag() const { return Field(0); }
    // Field 6 as a signed decimal number; 0 when empty or not a number.
    int GetSurnameLength() const;
    std::string GetBirthDate() const { return Field(8); }

private:
    std::string Field(int index) const;

    std::string Text; // at most MaxLength characters, then the ";" end mark
    std::array<std::size_t, FieldCount> Start{};
    std::array<std::size_t, FieldCount> Length{};
};

// The surname length to assume when the comment gives none: up to the first
// space at or after the 4th character, so "LE GALL" stays whole.
int DefaultSurnameLength(std::string_view fullName);
std::string SurnameOfFullName(std::string_view fullName, int surnameLength);
std::string GivenNamesOfFullName(std::string_view fullName, int surnameLength);

// The comment with field 6 replaced by the number; unchanged when it has
// fewer than six ";". Every other character stays as it was.
std::string ReplaceSurnameLengthField(std::string_view comment, int surnameLength);
