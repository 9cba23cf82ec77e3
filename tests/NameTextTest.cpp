// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "text/NameText.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// Feeds Windows-1252 and UTF-8 byte strings to the name routines and compares the exact bytes that
// come back. One table row makes one test: the fixture hands the row to the test body, which runs
// the routine the row asks for, or the UTF-8 conversion, and compares the result with the expected
// bytes. Non-ASCII bytes are written as hex escapes, so the encoding of the source has no part in
// the outcome. Three plain tests cover long input, the byte range of Latin-9 and the joining of
// given names.
enum class Routine { Upper, Ascii, Clean };

// Upper and Ascii receive options unchanged, as a set of bits. The texts are std::string, not char
// pointers, so a row can hold a NUL byte by giving its length.
struct Case {
    const char* name;
    Routine routine;
    unsigned options; // for Clean: nonzero turns squeezing on
    std::string input;
    std::string expected;
};

// Parameters print by name in the test list.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

std::string Simplify(const Case& c) {
    switch (c.routine) {
    case Routine::Upper:
        return NameToUpperAscii(c.input, c.options);
    case Routine::Ascii:
        return NameToAscii(c.input, c.options);
    case Routine::Clean:
        return CleanName(c.input, c.options != 0);
    }
    // Reached only if routine holds a value outside the enum.
    return {};
}

class SimplifyTest : public testing::TestWithParam<Case> {};

TEST_P(SimplifyTest, GivesExpectedText) {
    EXPECT_EQ(Simplify(GetParam()), GetParam().expected);
}

// Bit 0 of options keeps spaces and bit 1 squeezes them: " a  b " gives " A  B " with 1, "A B"
// with 3 and "AB" with 0. Both 254 (bits 1 to 7) and 126 (bits 1 to 6) squeeze. In the first row
// the leading spaces go, 8C grows to OE, the double space shrinks to one and the last space is
// dropped.
const Case Cases[] = {
    // Expansion then squeezing, with deletion of the accents' neighbours.
    {"OeuvreUpper", Routine::Upper, 254, "  \x8Cuvre  d'\xC9ric ", "OEUVRE D'ERIC"},
    {"OeuvreAscii", Routine::Ascii, 126, "  \x8Cuvre  d'\xC9ric ", "OEuvre d'Eric"},
    {"MunozAscii", Routine::Ascii, 126, "Mu\xF1oz-Lef\xE8vre", "Muoz-Lefevre"},
    {"MunozUpper", Routine::Upper, 254, "Mu\xF1oz-Lef\xE8vre", "MUNOZ-LEFEVRE"},
    {"BracketsUpper", Routine::Upper, 254, "[Test]_1.2", "[TEST]_1.2"},
    {"BracketsAscii", Routine::Ascii, 126, "[Test]_1.2", "Test_1.2"},
    {"BracketsAsciiEvenWithBit", Routine::Ascii, 254, "[a]", "a"},
    // The space is judged before the question mark behind it is removed.
    {"SpaceBeforeDeletedUpper", Routine::Upper, 254, "AB ?", "AB "},
    {"SpaceBeforeDeletedAscii", Routine::Ascii, 126, "AB ?", "AB "},
    {"SpaceBeforeDeletedClean", Routine::Clean, 1, "AB ?", "AB "},
    {"TypographicApostropheUpper", Routine::Upper, 254, "O\x92Neil", "ONEIL"},
    {"TypographicApostropheAscii", Routine::Ascii, 126, "O\x92Neil", "ONeil"},
    {"TypographicApostropheClean", Routine::Clean, 1, "O\x92Neil", "O\x92Neil"},
    // DEL and the C1 control characters go as the other control characters.
    {"DelAndC1Clean", Routine::Clean, 1, "Jo\x7F\x81\x8D\x8F\x90\x9D\x1Bs\xE9\x80", "Jos\xE9\x80"},
    {"DelAndC1Upper", Routine::Upper, 254, "Jo\x7F\x81\x8D\x8F\x90\x9D\x1Bse", "JOSE"},
    {"DelAndC1Ascii", Routine::Ascii, 126, "Jo\x7F\x81\x8D\x8F\x90\x9D\x1Bse", "Jose"},
    {"ParenthesesClean", Routine::Clean, 1, "  Dupont (\xE9pouse Martin) ",
     "Dupont (\xE9pouse Martin)"},
    {"ParenthesesUpper", Routine::Upper, 254, "  Dupont (\xE9pouse Martin) ",
     "DUPONT EPOUSE MARTIN"},
    // A space after which only deleted characters follow: the run keeps its last space.
    {"SpaceRunThenDeleted", Routine::Upper, 254, "A  ()B", "A B"},
    {"LeadingSpaceAfterDeleted", Routine::Upper, 254, "( A", "A"},
    {"SpaceAfterExpansion", Routine::Upper, 254, "\xC6 B", "AE B"},
    {"EmptyUpper", Routine::Upper, 254, "", ""},
    {"EmptyClean", Routine::Clean, 1, "", ""},
    {"OnlySpaces", Routine::Upper, 254, "   ", ""},
    // Without a space bit every space goes; KeepSpaces keeps them all.
    {"NoSpaceBits", Routine::Upper, 0, " a b ", "AB"},
    {"KeepSpaces", Routine::Upper, 1, " a  b ", " A  B "},
    {"SqueezeWinsOverKeep", Routine::Upper, 3, " a  b ", "A B"},
    {"OptionalClassesDeleted", Routine::Upper, 0, "a-b_c.d'e1[2]", "ABCDE"},
    {"ControlCharactersDeleted", Routine::Upper, 254, "A\tB\x01", "AB"},
    {"EthAndCapitalEth", Routine::Upper, 254, "\xF0\xD0", "OD"},
    {"HighBytesUpper", Routine::Upper, 254, "\x8A\x9A\x8E\x9E\x9F\xFF\xDF\xD8\xA0", "SSZZYY"},
    {"HighBytesAsciiDeleted", Routine::Ascii, 126, "\xC1\xD1\xDD\xFF\x8A\xDF\xD8\x80\xA0", ""},
    {"FrenchLettersAscii", Routine::Ascii, 126, "\xC0\xC7\xCE\xD4\xD9\xE0\xE7\xEE\xF4\xF9\xE6\x9C",
     "ACIOUaciouaeoe"},
    {"CleanForbidden", Routine::Clean, 1, "a\"*,/;<>?[\\]{|}b", "ab"},
    {"CleanKeepsNulAndPunctuation", Routine::Clean, 1, std::string("a\0!1\xE9", 5),
     std::string("a\0!1\xE9", 5)},
    {"CleanExpands", Routine::Clean, 1, "\x8C\x9C\xC6\xE6", "OEoeAEae"},
    {"CleanWithoutSqueeze", Routine::Clean, 0, "  a  b ", "  a  b "},
};

// The row's name becomes part of the test name, so it must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Names, SimplifyTest, testing::ValuesIn(Cases),
                         [](const auto& test) { return std::string(test.param.name); });

// One byte can give two, so a result may be twice as long as its input: 300 bytes C6 must give 600
// letters.
TEST(NameTextTest, LongNamesBeyondTheStackBuffer) {
    std::string expected;
    for (int i = 0; i < 300; ++i) {
        expected += "AE";
    }
    EXPECT_EQ(NameToUpperAscii(std::string(300, '\xC6'), 254), expected);
    EXPECT_EQ(CleanName(std::string(300, '\xE6'), true).size(), 600u);
}

struct ConversionCase {
    const char* name;
    std::string input;
    std::string expected;
};

// Parameters print by name in the test list.
void PrintTo(const ConversionCase& c, std::ostream* os) {
    *os << c.name;
}

class Utf8Test : public testing::TestWithParam<ConversionCase> {};

TEST_P(Utf8Test, ConvertsToWindows1252) {
    EXPECT_EQ(Utf8ToWindows1252(GetParam().input), GetParam().expected);
}

// After C3 the result is C0 plus the low six bits of the next byte: A9 gives E9, and 41, though no
// continuation byte, gives C1. Some literals are cut in two because a hex escape takes in as many
// hex digits as follow: "\x99b" would be read as a single escape.
const ConversionCase Utf8Cases[] = {
    {"Ascii", "Dupont", "Dupont"},
    {"Accents", "\xC3\xA9\xC3\x89", "\xE9\xC9"},
    {"ByteAfterC3NotChecked", "\xC3\x41", "\xC1"},
    {"Ligatures", "\xC5\x92\xC5\x93\xC5\xA0", "\x8C\x9C"},
    {"Euro", "\xE2\x82\xAC", "\x80"},
    {"OtherE2Dropped",
     "a\xE2\x80\x99"
     "b",
     "ab"},
    {"NoBreakSpaceDropped",
     "a\xC2\xA0"
     "b",
     "ab"},
    {"ByteOrderMark", "\xEF\xBB\xBFX", "X"},
    {"LoneC3AtEnd", "ab\xC3", "ab"},
    {"LoneC5AtEnd", "ab\xC5", "ab"},
    {"E2CutShort", "ab\xE2\x82", "ab"},
    {"E2Alone", "ab\xE2", "ab"},
    {"FourByteSequenceLeavesTail",
     "\xF0\x9F\x98\x80"
     "a",
     "a"},
    {"ContinuationBytesDropped",
     "\x80\xBF"
     "a",
     "a"},
    {"TwoByteLeadSwallowsNext",
     "\xC2"
     "a"
     "b",
     "b"},
    {"Empty", "", ""},
};

INSTANTIATE_TEST_SUITE_P(Utf8, Utf8Test, testing::ValuesIn(Utf8Cases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(NameTextTest, Latin9KeepsLengthAndMapsThreeBytes) {
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all += static_cast<char>(b);
    }
    const std::string result = Latin9ToWindows1252(all);
    // The loop below indexes result up to 255, so a shorter result has to stop the test here.
    ASSERT_EQ(result.size(), all.size());
    for (int b = 0; b < 256; ++b) {
        // Plain char may be signed; without the cast, bytes from 80 up could compare as negative
        // numbers.
        const auto got = static_cast<unsigned char>(result[b]);
        const int expected = b == 0xA4 ? 0x80 : b == 0xBC ? 0x8C : b == 0xBD ? 0x9C : b;
        EXPECT_EQ(got, expected) << "byte " << b;
    }
}

// Joining stops at the first empty name: "Jean", "", "Paul" gives "Jean", and an empty first name
// gives nothing, whatever follows.
TEST(NameTextTest, JoinGivenNames) {
    EXPECT_EQ(JoinGivenNames("Jean", "", "Paul"), "Jean");
    EXPECT_EQ(JoinGivenNames("", "Paul", "Luc"), "");
    EXPECT_EQ(JoinGivenNames("Jean", "Paul", "Luc"), "Jean Paul Luc");
    EXPECT_EQ(JoinGivenNames("Jean", "Paul", ""), "Jean Paul");
    EXPECT_EQ(JoinGivenNames("", "", ""), "");
}

} // namespace
