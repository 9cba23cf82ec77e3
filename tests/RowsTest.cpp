// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "reconcile/Rows.h"

#include <gtest/gtest.h>

#include <deque>
#include <ostream>
#include <string>

#include "reconcile/RowCompare.h"
#include "text/Windows1252.h"

namespace {

// One pairing: the names an account holds, those of the person attached to it, and the mark
// expected. The literals go through Win1252 before they reach a row.
struct MarkCase {
    const char* name;
    const char* currentSurname;
    const char* currentGivenNames;
    const char* newSurname;
    const char* newGivenNames;
    TMark expected;
};

// Parameters print by name in the test list.
void PrintTo(const MarkCase& c, std::ostream* os) {
    *os << c.name;
}

// The worse of the two fields decides: Dupont for DUPONT is a minor change, but with Paul in place
// of Jean the row is a major one. Only ASCII letters fold, so é against É is major. In the last
// case @ (0x40) and ` (0x60) lie 0x20 apart, as A and a do, so a fold that shifted more than
// letters would call them equal.
const MarkCase MarkCases[] = {
    {"Identical", "DUPONT", "Jean", "DUPONT", "Jean", MarkAlreadyRight},
    {"SurnameCase", "DUPONT", "Jean", "Dupont", "Jean", MarkMinorChange},
    {"GivenNamesCase", "DUPONT", "Jean", "DUPONT", "JEAN", MarkMinorChange},
    {"BothCase", "DUPONT", "Jean", "Dupont", "JEAN", MarkMinorChange},
    {"GivenNameAdded", "DUPONT", "Jean", "DUPONT", "Jean Pierre", MarkMajorChange},
    {"AccentDropped", "DUPONT", "Hélène", "DUPONT", "Helene", MarkMajorChange},
    {"AccentedUpper", "DUPONT", "Hélène", "DUPONT", "HÉLÈNE", MarkMajorChange},
    {"NewSurnameEmpty", "DUPONT", "Jean", "", "Jean", MarkMajorChange},
    {"GivenNamesBothEmpty", "DUPONT", "", "DUPONT", "", MarkAlreadyRight},
    {"SurnameCaseGivenNamesOther", "DUPONT", "Jean", "Dupont", "Paul", MarkMajorChange},
    {"NonLetterNotFolded", "O'NEIL", "A@", "O'NEIL", "A`", MarkMajorChange},
};

class MarkTest : public ::testing::TestWithParam<MarkCase> {};

// The two birth dates differ in each run, yet identical names still expect MarkAlreadyRight: dates
// stay out of the mark.
TEST_P(MarkTest, FollowsTheNames) {
    const MarkCase& c = GetParam();
    TAccountRow row = MakeAccountRow("login", Win1252(c.currentSurname),
                                     Win1252(c.currentGivenNames), "01/01/2000");
    AttachPerson(row, Win1252(c.newSurname), Win1252(c.newGivenNames), "02/02/2002");
    EXPECT_EQ(MarkOf(row), c.expected);
    // A free row is grey whatever it held.
    DetachPerson(row);
    EXPECT_EQ(MarkOf(row), MarkUnchanged);
}

// The lambda makes the name field the end of the test's name. GoogleTest needs these unique and
// free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, MarkTest, ::testing::ValuesIn(MarkCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// 0 is equal, 1 is equal but for ASCII case, -1 is different. This is no sort order: é (0xE9) is a
// higher byte than É (0xC9) and still gives -1.
TEST(CompareForMarkTest, Results) {
    EXPECT_EQ(CompareForMark("", ""), 0);
    EXPECT_EQ(CompareForMark("", "A"), -1);
    EXPECT_EQ(CompareForMark("abc", "ABC"), 1);
    EXPECT_EQ(CompareForMark("abc", "abcd"), -1);
    EXPECT_EQ(CompareForMark(Win1252("é"), Win1252("É")), -1);
}

// The plural starts at 2, since zero is singular in French.
TEST(PluralSTest, Endings) {
    EXPECT_EQ(PluralS(-1), "");
    EXPECT_EQ(PluralS(0), "");
    EXPECT_EQ(PluralS(1), "");
    EXPECT_EQ(PluralS(2), "s");
    EXPECT_EQ(PluralS(812), "s");
}

struct FirstGivenNameCase {
    const char* name;
    const char* input;
    const char* expected;
};

// Parameters print by name in the test list.
void PrintTo(const FirstGivenNameCase& c, std::ostream* os) {
    *os << c.name;
}

// The text is trimmed, then cut at its first space only if at least four letters come before it:
// "Anne Sophie" gives "Anne", while "Eva Maria", with its space after three, stays whole. A tab is
// trimmed at the ends but does not separate names.
const FirstGivenNameCase FirstGivenNameCases[] = {
    {"TwoNames", "Jean Pierre", "Jean"},
    {"ThreeNames", "Marie Claire Anne", "Marie"},
    {"ThreeLettersKeepsAll", "Eva Maria", "Eva Maria"},
    {"LouAnne", "Lou Anne", "Lou Anne"},
    {"OneWord", "Camille", "Camille"},
    {"TrimmedFirst", " \t Jean Pierre \n", "Jean"},
    {"TrimmedWhole", "  Lou Anne  ", "Lou Anne"},
    {"FourLettersCut", "Anne Sophie", "Anne"},
    {"Empty", "", ""},
    {"OnlySpaces", "   ", ""},
    {"TabIsNoSpace", "Jean\tPierre", "Jean\tPierre"},
};

class FirstGivenNameTest : public ::testing::TestWithParam<FirstGivenNameCase> {};

TEST_P(FirstGivenNameTest, Cuts) {
    EXPECT_EQ(FirstGivenName(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, FirstGivenNameTest, ::testing::ValuesIn(FirstGivenNameCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(RowCompareTest, KeysOrderSimplifiedNames) {
    // Growing a deque at its end leaves references to its elements valid, so the first name stays
    // put while the second is added. A vector could move its strings.
    std::deque<std::string> texts; // the rows' texts, where they stay
    const auto row = [&texts](const char* surname, const char* givenNames) {
        const std::string& kept = texts.emplace_back(Win1252(surname));
        return TNotFoundRow{kept, texts.emplace_back(Win1252(givenNames)), ""};
    };
    // Accents and case give equal keys: the given names decide.
    EXPECT_EQ(CompareNotFoundBySurname(row("Lefèvre", "Anne"), row("LEFEVRE", "Anne")), 0);
    EXPECT_LT(CompareNotFoundBySurname(row("lefevre", "Anne"), row("Lefèvre", "Bruno")), 0);
    EXPECT_GT(CompareNotFoundBySurname(row("LEFEVRE", "Claire"), row("lefèvre", "Bruno")), 0);
    // Shorter first; a hyphen before letters.
    EXPECT_LT(CompareNotFoundBySurname(row("MARTIN", "Z"), row("MARTINEZ", "A")), 0);
    // At the seventh byte "-" (0x2D) is below "E" (0x45). The given names Z and A point the other
    // way, so the surname has to decide before them.
    EXPECT_LT(CompareNotFoundBySurname(row("MARTIN-DURAND", "Z"), row("MARTINEZ", "A")), 0);
    // Case-insensitive order puts "_" (0x5F) after letters, as folding to upper does.
    EXPECT_LT(CompareNotFoundBySurname(row("mb", ""), row("m_", "")), 0);
    EXPECT_LT(CompareNotFoundByGivenNames(row("B", "Anne"), row("A", "Bruno")), 0);
    // "Anne" and "anne" give equal keys, so the surnames break the tie.
    EXPECT_LT(CompareNotFoundByGivenNames(row("A", "Anne"), row("B", "anne")), 0);
}

TEST(RowCompareTest, NewNamesPutFreeRowsFirstByLogin) {
    TAccountRow freeB = MakeAccountRow("b", "Z", "Z", "");
    TAccountRow freeA = MakeAccountRow("A", "Z", "Z", "");
    // Its login "0" and its new surname "AAA" would both sort early, so only being paired can put
    // this row last.
    TAccountRow paired = MakeAccountRow("0", "Z", "Z", "");
    AttachPerson(paired, "AAA", "A", "");
    EXPECT_LT(CompareAccountsByNewSurname(freeA, freeB), 0);
    EXPECT_LT(CompareAccountsByNewSurname(freeB, paired), 0);
    EXPECT_GT(CompareAccountsByNewGivenNames(paired, freeA), 0);
    // Logins are folded but not simplified: "a-b" and "ab" differ.
    EXPECT_NE(
        CompareAccountsByLogin(MakeAccountRow("a-b", "", "", ""), MakeAccountRow("AB", "", "", "")),
        0);
    EXPECT_EQ(
        CompareAccountsByLogin(MakeAccountRow("ab", "", "", ""), MakeAccountRow("AB", "", "", "")),
        0);
}

} // namespace
