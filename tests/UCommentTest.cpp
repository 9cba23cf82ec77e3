// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "accounts/UComment.h"

#include <gtest/gtest.h>

namespace {

// Pins how a semicolon-separated account comment is read and corrected, and how its surname length
// splits a full name. Counting fields from 0, LoadText takes the tag from field 0, the surname
// length from field 6 and the birth date from field 8. That length then goes to SurnameOfFullName
// and GivenNamesOfFullName, where zero or less means the default length. ReplaceSurnameLengthField
// writes a new length into the comment's text, and the last test takes it through the whole
// circle.
TEST(UCommentTest, ReadsFieldsOfComment) {
    const std::string longField8 = std::string(1030 - 16, 'd'); // starts at character 17
    // The number may have leading blanks, zeros or a sign, but anything after its digits, or a
    // value beyond an int, gives 0. Reading stops at 1024 characters: 19 of them precede field 8
    // in the long case, so 1024 - 19 = 1005 letters are left of it.
    const struct {
        const char* name;
        std::string comment;
        std::string tag;
        int surnameLength;
        std::string birthDate;
    } cases[] = {
        {"full record", "KOVA;x;x;x;x;x;6;x;14/07/2001", "KOVA", 6, "14/07/2001"},
        {"fields beyond 15 ignored", "KOVA;1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16", "KOVA", 6, "8"},
        {"no separator", "KOVA", "KOVA", 0, ""},
        {"empty comment", "", "", 0, ""},
        {"lower-case tag kept as is", "kova;a;b;c;d;e;6", "kova", 6, ""},
        {"blank before tag kept", " KOVA;a;b;c;d;e;6", " KOVA", 6, ""},
        {"leading zeros", "KOVA;a;b;c;d;e;007;f;g", "KOVA", 7, "g"},
        {"leading space", "KOVA;a;b;c;d;e; 7;f;g", "KOVA", 7, "g"},
        {"plus sign", "KOVA;a;b;c;d;e;+7", "KOVA", 7, ""},
        {"minus sign", "KOVA;a;b;c;d;e;-3", "KOVA", -3, ""},
        {"letter after digits", "KOVA;a;b;c;d;e;7a;f;g", "KOVA", 0, "g"},
        {"space after digits", "KOVA;a;b;c;d;e;7 ;f;g", "KOVA", 0, "g"},
        {"sign alone", "KOVA;a;b;c;d;e;-;f;g", "KOVA", 0, "g"},
        {"too large", "KOVA;a;b;c;d;e;99999999999;f;g", "KOVA", 0, "g"},
        {"empty field 6", "KOVA;a;b;c;d;e;;f;g", "KOVA", 0, "g"},
        {"six fields only", "KOVA;a;b;c;d;e", "KOVA", 0, ""},
        {"eight fields", "KOVA;a;b;c;d;e;6;f", "KOVA", 6, ""},
        {"field 8 cut at 1024", "KOVA;a;b;c;d;e;6;f;" + longField8, "KOVA", 6,
         std::string(1024 - 19, 'd')},
        {"tag cut at 1024", std::string(1030, 'K'), std::string(1024, 'K'), 0, ""},
    };
    // One object serves all the cases, so a field left over from the case before would show up as
    // a wrong value.
    TComment comment;
    for (const auto& c : cases) {
        comment.LoadText(c.comment);
        EXPECT_EQ(comment.GetTag(), c.tag) << c.name;
        EXPECT_EQ(comment.GetSurnameLength(), c.surnameLength) << c.name;
        EXPECT_EQ(comment.GetBirthDate(), c.birthDate) << c.name;
    }
}

TEST(UCommentTest, ReloadReplacesPreviousComment) {
    TComment comment;
    comment.LoadText("KOVA;a;b;c;d;e;6;f;14/07/2001");
    // The second comment has no fields 6 and 8, so both have to fall back to 0 and empty instead
    // of keeping 6 and the date.
    comment.LoadText("KOVA");
    EXPECT_EQ(comment.GetSurnameLength(), 0);
    EXPECT_EQ(comment.GetBirthDate(), "");
}

TEST(UCommentTest, SplitsFullName) {
    // The given names start one character after the surname, whatever character is skipped: length
    // 5 on DUPONT Jean Marc drops the T and leaves a leading space. A length past the end takes
    // the whole name and leaves no given names.
    const struct {
        const char* name;
        std::string fullName;
        int surnameLength;
        std::string surname;
        std::string givenNames;
    } cases[] = {
        {"given length", "DUPONT Jean Marc", 6, "DUPONT", "Jean Marc"},
        {"length one short", "DUPONT Jean Marc", 5, "DUPON", " Jean Marc"},
        {"particle stays", "LE GALL Marie", 0, "LE GALL", "Marie"},
        {"two particles", "DE LA TOUR Paul", 0, "DE LA", "TOUR Paul"},
        {"surname alone", "DUPONT", 0, "DUPONT", ""},
        {"negative means default", "DUPONT Jean", -2, "DUPONT", "Jean"},
        {"length beyond name", "DUPONT Jean", 40, "DUPONT Jean", ""},
        {"length equals name", "DUPONT", 6, "DUPONT", ""},
        {"separator is last", "DUPONT ", 6, "DUPONT", ""},
        {"short name with space", "LI A", 0, "LI A", ""},
        {"empty", "", 0, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SurnameOfFullName(c.fullName, c.surnameLength), c.surname) << c.name;
        EXPECT_EQ(GivenNamesOfFullName(c.fullName, c.surnameLength), c.givenNames) << c.name;
    }
}

TEST(UCommentTest, DefaultSurnameLengthSkipsFirstThreeCharacters) {
    // The search for a space starts at index 3: the space at 2 in LE GALL is passed over and the
    // one at 7 ends the surname. In ABC DEF the space at 3 already counts.
    EXPECT_EQ(DefaultSurnameLength("LE GALL Marie"), 7);
    EXPECT_EQ(DefaultSurnameLength("ABC DEF"), 3);
    EXPECT_EQ(DefaultSurnameLength("AB"), 2);
    EXPECT_EQ(DefaultSurnameLength(""), 0);
}

TEST(UCommentTest, ReplacesFieldSixOnly) {
    // Longer than the 1024 characters LoadText reads, to show that rewriting keeps the text beyond
    // that limit.
    const std::string tail = ";" + std::string(1100, 'z');
    // What stands between the sixth and seventh separators is replaced, or up to the end when
    // there is no seventh. With fewer than six separators there is no such field and the comment
    // comes back unchanged.
    const struct {
        const char* name;
        std::string comment;
        int length;
        std::string expected;
    } cases[] = {
        {"full record", "KOVA;a;b;c;d;e;6;f;g", 7, "KOVA;a;b;c;d;e;7;f;g"},
        {"nothing after sixth", "KOVA;a;b;c;d;e;", 7, "KOVA;a;b;c;d;e;7"},
        {"last field", "KOVA;a;b;c;d;e;12", 3, "KOVA;a;b;c;d;e;3"},
        {"too few separators", "KOVA;a;b", 7, "KOVA;a;b"},
        {"five separators", "KOVA;a;b;c;d;e", 7, "KOVA;a;b;c;d;e"},
        {"negative", "KOVA;a;b;c;d;e;6;f", -4, "KOVA;a;b;c;d;e;-4;f"},
        {"beyond 1024 kept", "KOVA;a;b;c;d;e;6" + tail, 10, "KOVA;a;b;c;d;e;10" + tail},
        {"UTF-8 elsewhere kept", "KOVA;\xc5\x81ukasz;b;c;d;e;6;f;\xe2\x82\xac", 2,
         "KOVA;\xc5\x81ukasz;b;c;d;e;2;f;\xe2\x82\xac"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReplaceSurnameLengthField(c.comment, c.length), c.expected) << c.name;
    }
}

TEST(UCommentTest, WrittenCorrectionReadsBack) {
    const std::string surname = "LE GALL";
    const std::string fullName = surname + " Anne Marie";
    TComment comment;
    comment.LoadText(
        ReplaceSurnameLengthField("KOVA;a;b;c;d;e;6;f;g", static_cast<int>(surname.size())));
    // The 7 written as field 6 comes back as the length: characters 0 to 6 are the surname and the
    // given names start at 8.
    EXPECT_EQ(SurnameOfFullName(fullName, comment.GetSurnameLength()), surname);
    EXPECT_EQ(GivenNamesOfFullName(fullName, comment.GetSurnameLength()), "Anne Marie");
}

} // namespace
