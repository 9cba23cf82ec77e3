// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "text/TextEncoding.h"

#include <gtest/gtest.h>

#include "text/TextCompare.h"

namespace {

// Pins how encoding names, byte conversions and comparisons behave on Windows-1252 text. Names map
// to encodings and back, bytes of each encoding convert to Windows-1252, and searches and
// comparisons fold ASCII letters alone, so accented bytes have to match exactly.
TEST(TextEncodingTest, NamesOfTheFourEncodings) {
    EXPECT_EQ(EncodingName(EncodingWindows1252), "Windows-1252");
    EXPECT_EQ(EncodingName(EncodingIso8859_1), "ISO-8859-1");
    EXPECT_EQ(EncodingName(EncodingIso8859_15), "ISO-8859-15");
    EXPECT_EQ(EncodingName(EncodingUtf8), "UTF-8");
}

TEST(TextEncodingTest, EncodingFromName) {
    // Case is ignored but nothing else: the missing hyphen of UTF8, an alias or a trailing space
    // falls back to Windows-1252, as does an empty name.
    const struct {
        const char* name;
        TextEncoding expected;
    } cases[] = {
        {"utf-8", EncodingUtf8},
        {"UTF-8", EncodingUtf8},
        {"iso-8859-15", EncodingIso8859_15},
        {"ISO-8859-1", EncodingIso8859_1},
        {"Windows-1252", EncodingWindows1252},
        {"UTF8", EncodingWindows1252},
        {"latin1", EncodingWindows1252},
        {"US-ASCII", EncodingWindows1252},
        {"", EncodingWindows1252},
        {"ISO-8859-15 ", EncodingWindows1252},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodingFromName(c.name), c.expected) << c.name;
    }
}

TEST(TextEncodingTest, IndexOfTextFoldsOnlyAsciiLetters) {
    const std::vector<std::string> list{"abc", "\xC9t\xE9", "ABC"};
    // The first match wins: the entry at 2 matches as well.
    EXPECT_EQ(IndexOfText("ABC", list), 0);
    EXPECT_EQ(IndexOfText("\xC9T\xE9", list), 1);
    EXPECT_EQ(IndexOfText("\xE9t\xE9", list), -1);
    EXPECT_EQ(IndexOfText("ab", list), -1);
    EXPECT_EQ(IndexOfText("x", {}), -1);
}

TEST(TextEncodingTest, Utf8ReadAsWindows1252KeepsPairs) {
    EXPECT_EQ(ConvertToWindows1252("\xC3\xA9", EncodingWindows1252), "\xC3\xA9");
    EXPECT_EQ(ConvertToWindows1252("\xC3\xA9", EncodingUtf8), "\xE9");
    // Byte A4 is the euro sign in ISO-8859-15, which Windows-1252 holds at 80; in ISO-8859-1 it is
    // the currency sign, the same byte in both.
    EXPECT_EQ(ConvertToWindows1252("\xA4", EncodingIso8859_15), "\x80");
    EXPECT_EQ(ConvertToWindows1252("\xA4", EncodingIso8859_1), "\xA4");
}

TEST(TextCompareTest, Comparisons) {
    EXPECT_TRUE(SameTextAscii("Dupont", "DUPONT"));
    EXPECT_FALSE(SameTextAscii("\xE9", "\xC9"));
    EXPECT_FALSE(SameTextAscii("ab", "abc"));
    EXPECT_LT(CompareTextAscii("abc", "ABD"), 0);
    EXPECT_EQ(CompareTextAscii("abc", "ABC"), 0);
    EXPECT_LT(CompareTextAscii("AB", "abc"), 0);
    EXPECT_GT(CompareTextAscii("\xE9", "z"), 0); // bytes compare unsigned
    EXPECT_GT(CompareTextAscii("_", "a"), 0);    // a folds to A (41), below _ (5F)
    // Byte 01 goes with the spaces at the ends; the space between a and b stays.
    EXPECT_EQ(Trim(std::string_view("\x01 a b \x20\t", 7)), "a b");
    EXPECT_EQ(Trim(""), "");
}

} // namespace
