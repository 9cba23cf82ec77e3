// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "accounts/UComment.h"

#include <climits>

// Splits a ";"-separated comment into fields and uses its field 6 to cut a full name into surname
// and given names. LoadText records where each field lies, and the getters copy from there. When
// the length is zero or negative, the name functions fall back on DefaultSurnameLength.
void TComment::LoadText(std::string_view comment) {
    const std::size_t n = comment.size() < MaxLength ? comment.size() : MaxLength;
    Text.assign(comment.substr(0, n));
    Text.push_back(';');
    std::size_t start = 0;
    for (int field = 0; field < FieldCount; ++field) {
        Start[field] = start;
        // Fields past the end get length 0: "A;BC" gives lengths 1 and 2, then zeros.
        if (start < n) {
            Length[field] = Text.find(';', start) - start; // the end mark stops it
        } else {
            Length[field] = 0;
        }
        start += Length[field] + 1;
    }
}

std::string TComment::Field(int index) const {
    // The start of a missing field can lie beyond Text, where substr would throw.
    if (Length[index] == 0) {
        return {};
    }
    return Text.substr(Start[index], Length[index]);
}

int TComment::GetSurnameLength() const {
    const std::string field = Field(6);
    std::size_t pos = 0;
    while (pos < field.size() && field[pos] == ' ') {
        ++pos;
    }
    bool negative = false;
    if (pos < field.size() && (field[pos] == '+' || field[pos] == '-')) {
        negative = field[pos] == '-';
        ++pos;
    }
    if (pos == field.size()) {
        return 0;
    }
    long long value = 0;
    for (; pos < field.size(); ++pos) {
        const char c = field[pos];
        if (c < '0' || c > '9') {
            return 0;
        }
        value = value * 10 + (c - '0');
        // One more than INT_MAX passes here so that -2147483648 can be read; its positive twin is
        // refused below. Stopping now also keeps long digit runs from overflowing.
        if (value > static_cast<long long>(INT_MAX) + 1) {
            return 0; // out of range is not a number
        }
    }
    if (negative) {
        value = -value;
    }
    if (value > INT_MAX) {
        return 0;
    }
    return static_cast<int>(value);
}

int DefaultSurnameLength(std::string_view fullName) {
    if (fullName.size() > 3) {
        // In "LE GALL Anne" the search skips the space at 2 and finds the one at 7.
        const std::size_t space = fullName.find(' ', 3);
        if (space != std::string_view::npos) {
            return static_cast<int>(space);
        }
    }
    return static_cast<int>(fullName.size());
}

namespace {

std::size_t EffectiveLength(std::string_view fullName, int surnameLength) {
    if (surnameLength <= 0) {
        surnameLength = DefaultSurnameLength(fullName);
    }
    return static_cast<std::size_t>(surnameLength);
}

} // namespace

std::string SurnameOfFullName(std::string_view fullName, int surnameLength) {
    return std::string(fullName.substr(0, EffectiveLength(fullName, surnameLength)));
}

std::string GivenNamesOfFullName(std::string_view fullName, int surnameLength) {
    // The added 1 skips the separating space: length 7 starts the given names at 8.
    const std::size_t start = EffectiveLength(fullName, surnameLength) + 1;
    if (start >= fullName.size()) {
        return {};
    }
    return std::string(fullName.substr(start));
}

std::string ReplaceSurnameLengthField(std::string_view comment, int surnameLength) {
    std::size_t pos = std::string_view::npos;
    // After six rounds pos is on the ";" before field 6.
    for (int count = 0; count < 6; ++count) {
        pos = comment.find(';', pos == std::string_view::npos ? 0 : pos + 1);
        if (pos == std::string_view::npos) {
            return std::string(comment);
        }
    }
    std::string result(comment.substr(0, pos + 1));
    result += std::to_string(surnameLength);
    const std::size_t next = comment.find(';', pos + 1);
    // With no seventh ";", field 6 was the last and nothing follows the number.
    if (next != std::string_view::npos) {
        result += comment.substr(next);
    }
    return result;
}
