// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// What a console may be given of a write now: never half a character (the
// Windows console takes wide characters, converted from whole UTF-8 ones).
#include "system/Console.h"

#include <gtest/gtest.h>

namespace {

TEST(ConsoleTest, CompleteUtf8LengthEndsOnAWholeCharacter) {
    const struct {
        const char* Name;
        std::string Bytes;
        std::size_t Complete;
    } cases[] = {
        {"empty", "", 0},
        {"ASCII", "abc", 3},
        {"é whole", "d\xC3\xA9", 3},
        {"é cut", "d\xC3", 1},
        {"« whole", "\xC2\xAB", 2},
        {"– cut after one byte", "a\xE2", 1},
        {"– cut after two bytes", "a\xE2\x80", 1},
        {"– whole", "a\xE2\x80\x93", 4},
        {"an emoji cut after three bytes", "\xF0\x9F\x98", 0},
        {"an emoji whole", "\xF0\x9F\x98\x80", 4},
        {"stray continuation bytes", "\x80\x80\x80\x80\x80", 5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CompleteUtf8Length(c.Bytes), c.Complete) << c.Name;
    }
}

} // namespace
