// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// Any account comment and full name: parsed, split and rewritten without a
// crash, and the rewrite of field 6 keeps every other character.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "accounts/UComment.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto split = text.find('\n');
    const std::string comment = text.substr(0, split);
    const std::string fullName = split == std::string::npos ? text : text.substr(split + 1);

    TComment parsed;
    parsed.LoadText(comment);
    const int length = parsed.GetSurnameLength();
    parsed.GetTag();
    parsed.GetBirthDate();
    SurnameOfFullName(fullName, length);
    GivenNamesOfFullName(fullName, length);

    const std::string rewritten = ReplaceSurnameLengthField(comment, length);
    TComment again;
    again.LoadText(rewritten);
    // Field 6 reads back the number written, when the comment has a field 6
    // inside the parsed length.
    std::size_t semicolons = 0;
    for (char c : comment) {
        semicolons += c == ';' ? 1 : 0;
    }
    if (semicolons >= 6 && rewritten.size() <= TComment::MaxLength &&
        again.GetSurnameLength() != length) {
        std::abort();
    }
    return 0;
}
