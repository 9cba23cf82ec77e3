// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "text/Windows1252.h"

#include <gtest/gtest.h>

namespace {

// Pins the conversions between Windows-1252 and UTF-8, in both directions. Each single byte
// becomes a character and comes back as the same byte; UTF-8 that is malformed or has no
// equivalent becomes question marks.
TEST(Windows1252Test, HighRangeToUtf8) {
    const struct {
        unsigned char byte;
        const char* utf8;
    } cases[] = {
        {0x80, "\xE2\x82\xAC"},
        {0x8C, "\xC5\x92"},
        {0x92, "\xE2\x80\x99"},
        {0x9C, "\xC5\x93"},
        {0x9F, "\xC5\xB8"},
        {0xE9, "\xC3\xA9"},
        {0xA0, "\xC2\xA0"},
        {0x41, "A"},
        // The five undefined bytes become the C1 control of the same value.
        {0x81, "\xC2\x81"},
        {0x8D, "\xC2\x8D"},
        {0x8F, "\xC2\x8F"},
        {0x90, "\xC2\x90"},
        {0x9D, "\xC2\x9D"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Windows1252ToUtf8(std::string(1, static_cast<char>(c.byte))), c.utf8)
            << int(c.byte);
    }
}

TEST(Windows1252Test, EveryByteSurvivesTheRoundTrip) {
    std::string all;
    // An int, since an unsigned char would wrap from 255 to 0 and never end the loop. Byte 0 is
    // included, so the conversions have to go by length and not stop at a NUL.
    for (int b = 0; b < 256; ++b) {
        all += static_cast<char>(b);
    }
    EXPECT_EQ(Utf8ToWindows1252Exact(Windows1252ToUtf8(all)), all);
}

TEST(Windows1252Test, Utf8ToWindows1252ReplacesWhatItCannotHold) {
    // A well-formed character without an equivalent gives one question mark, whatever its length:
    // the four bytes of the emoji give one. Malformed bytes of the overlong and surrogate cases
    // are replaced one by one, so ED A0 80 gives three.
    const struct {
        const char* name;
        std::string utf8;
        std::string expected;
    } cases[] = {
        {"outside the table",
         "a\xE2\x98\x83"
         "b",
         "a?b"},
        {"emoji", "\xF0\x9F\x98\x80", "?"},
        {"lone continuation",
         "\x80"
         "a",
         "?a"},
        {"cut short", "a\xC3", "a?"},
        {"overlong", "\xC0\xAF", "??"},
        {"surrogate", "\xED\xA0\x80", "???"},
        {"typographic apostrophe", "\xE2\x80\x99", "\x92"},
        {"Ÿ", "\xC5\xB8", "\x9F"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToWindows1252Exact(c.utf8), c.expected) << c.name;
    }
}

} // namespace
