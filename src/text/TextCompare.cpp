// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "text/TextCompare.h"

// Compares, trims and upper-cases byte strings without any locale, so results are the same on
// every system. Both comparisons fold case through AsciiUpper, and Trim hands its right end to
// TrimRight. The trimmed views point into the caller's text and are valid only as long as it is.
bool SameTextAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Equal bytes, the common case, skip the folding.
        if (a[i] != b[i] && AsciiUpper(a[i]) != AsciiUpper(b[i])) {
            return false;
        }
    }
    return true;
}

int CompareTextAscii(std::string_view a, std::string_view b) {
    const std::size_t common = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < common; ++i) {
        // Compared as unsigned, so accented bytes sort after ASCII whether or not char is signed.
        const auto x = static_cast<unsigned char>(AsciiUpper(a[i]));
        const auto y = static_cast<unsigned char>(AsciiUpper(b[i]));
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    if (a.size() == b.size()) {
        return 0;
    }
    return a.size() < b.size() ? -1 : 1;
}

std::string_view Trim(std::string_view text) {
    std::size_t begin = 0;
    // Without the cast, a signed accented byte would be negative and trimmed as a blank.
    while (begin < text.size() && static_cast<unsigned char>(text[begin]) <= 32) {
        ++begin;
    }
    return TrimRight(text.substr(begin));
}

std::string_view TrimRight(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0 && static_cast<unsigned char>(text[end - 1]) <= 32) {
        --end;
    }
    return text.substr(0, end);
}

std::string UpperAscii(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        c = AsciiUpper(c);
    }
    return result;
}
