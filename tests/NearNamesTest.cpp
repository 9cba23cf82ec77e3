// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "reconcile/NearNames.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "text/Windows1252.h"

namespace {

// Tests the matching of near names from its parts up to the whole search. Edit distance, name
// tokens and phonetic keys are checked first, then the score of a person against an account, with
// the exact points expected. The ranking is then asked for its candidates twice, by the blocked
// search and by scoring all pairs, and both must give the same rows, scores and order. Small
// hand-made lists fix the expected answers; random schools then compare the two searches with each
// other only.
TEST(NearNamesTest, EditDistanceCountsATranspositionOnce) {
    // A swap of neighbouring letters costs 1 where two replacements would cost 2: MARTIN to MARTNI
    // is 1, and ABCDEF to BADCFE is three swaps, 3. CA to ABC would be 2 if a letter could be
    // inserted between two swapped ones (CA, AC, ABC); the expected 3 rules that out.
    const struct {
        const char* a;
        const char* b;
        int distance;
    } cases[] = {
        {"", "", 0},
        {"", "ABC", 3},
        {"LEFEBRE", "LEFEBVRE", 1},
        {"MARTIN", "MRATIN", 1},
        {"MARTIN", "MARTNI", 1},
        {"CA", "ABC", 3}, // no edit inside a transposition
        {"DUPONT", "DUPOND", 1},
        {"DURAND", "DUPONT", 3},
        {"ABCDEF", "BADCFE", 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EditDistance(c.a, c.b), c.distance) << c.a << " / " << c.b;
        // The distance must not depend on which name comes first, so each pair is tried both ways.
        EXPECT_EQ(EditDistance(c.b, c.a), c.distance) << c.b << " / " << c.a;
    }
}

TEST(NearNamesTest, NamesAreCutIntoSimplifiedTokens) {
    // The literal is converted first because the names are handled as Windows-1252 bytes. Spaces,
    // apostrophe, hyphen and full stop all separate tokens, and runs of them leave no empty token.
    const TNameTokens name = NameTokens(Win1252("  d'Ébène-Roy  le  Gall. "));
    EXPECT_EQ(name.Tokens, (std::vector<std::string>{"D", "EBENE", "ROY", "LE", "GALL"}));
    // The tokens joined without separators: LE GALL and LEGALL become the same text here although
    // their tokens differ.
    EXPECT_EQ(name.Compact, "DEBENEROYLEGALL");
    EXPECT_TRUE(NameTokens(" - ").Tokens.empty());
}

// The expected scores add up from three parts: 30 for an equal surname, 45 for equal given names,
// 25 for an equal date. A married name with the same date thus gets 45 + 25 = 70, and twins get 30
// + 25 = 55. With both names equal, an unknown date adds nothing (75), one digit away adds 13 (88)
// and an unrelated date takes 25 off (50). A surname one edit away counts 24 instead of 30, hence
// 69 without a date.
struct TPairCase {
    const char* name;
    const char* personSurname;
    const char* personGivenNames;
    const char* personDate;
    const char* accountSurname;
    const char* accountGivenNames;
    const char* accountDate;
    int score;
};

// The rules of the score one by one, then the near misses.
const TPairCase PairCases[] = {
    {"everything equal", "MARTIN", "Jean", "01/02/2004", "Martin", "Jean", "01/02/2004", 100},
    {"married name, same date", "FONTAINE", "Marie", "01/02/2004", "DUPONT", "Marie", "01/02/2004",
     70},
    {"second surname added, date unknown", "FONTAINE-ROY", "Marie", "03/05/2006", "FONTAINE",
     "Marie", "", 69},
    {"second surname dropped, same date", "FONTAINE", "Marie", "03/05/2006", "FONTAINE ROY",
     "Marie", "03/05/2006", 94},
    {"surname typo mended", "LEFEBVRE", "Paul", "01/01/2001", "LEFEBRE", "Paul", "", 69},
    {"surname letters swapped", "BERNARD", "Paul", "01/01/2001", "BERNRAD", "Paul", "", 69},
    {"surname spaced differently", "LE GALL", "Yann", "01/01/2001", "LEGALL", "Yann", "", 75},
    {"given names reordered", "DURAND", "Anne Marie", "01/01/2001", "DURAND", "Marie Anne", "", 75},
    {"given name added", "DURAND", "Marie Anne", "01/01/2001", "DURAND", "Marie", "", 66},
    {"given name typo", "DURAND", "Mathilde", "01/01/2001", "DURAND", "Mathide", "", 66},
    {"accents and case", "LEF\xC8VRE", "H\xE9l\xE8ne", "01/01/2001", "lefevre", "helene", "", 75},
    {"transliterated given name", "MARTIN", "Rayane", "01/02/2004", "MARTIN", "Ryan", "01/02/2004",
     91},
    {"transliterated given name, date unknown", "BENALI", "Kareem", "", "BENALI", "Karim",
     "01/02/2004", 66},
    {"transliterated among given names", "HADDAD", "Youcef Ali", "01/02/2004", "HADDAD",
     "Youssef Ali", "", 71},
    {"date one digit away", "MARTIN", "Jean", "01/02/2004", "MARTIN", "Jean", "01/02/2005", 88},
    {"day and month swapped", "MARTIN", "Jean", "01/02/2004", "MARTIN", "Jean", "02/01/2004", 88},
    {"one shared given name, same surname and date", "DURAND", "Marie Anne", "01/01/2001", "DURAND",
     "Marie Claire", "01/01/2001", 78},
    // Near misses: never proposed.
    {"same names, unrelated date", "MARTIN", "Jean", "01/02/2004", "MARTIN", "Jean", "05/06/2007",
     50},
    {"name variation, unrelated date", "LEFEBVRE", "Paul", "01/01/2001", "LEFEBRE", "Paul",
     "09/09/2009", 44},
    {"same given name only", "MARTIN", "Jean", "01/02/2004", "DUPONT", "Jean", "05/06/2007", 20},
    {"common surname, different date", "MARTIN", "Jean", "01/02/2004", "MARTIN", "Paul",
     "05/06/2007", 5},
    {"common surname, date one digit away", "MARTIN", "Jean", "01/02/2004", "MARTIN", "Paul",
     "01/02/2005", 43},
    {"twins: same surname and date", "MARTIN", "Jean", "01/02/2004", "MARTIN", "Paul", "01/02/2004",
     55},
    {"married name, date one digit away", "FONTAINE", "Marie", "01/02/2004", "DUPONT", "Marie",
     "01/02/2005", 58},
    {"surname two edits away, date unknown", "LEFEBVRE", "Paul", "01/01/2001", "LEFEUVRE-", "Paul",
     "", 69}, // one edit: still proposed
    {"surname two edits away in eight letters, date unknown", "LEFEBVRE", "Paul", "01/01/2001",
     "LEFEUVRA", "Paul", "", 63},
    {"short given names one letter apart", "MARTIN", "Eva", "01/02/2004", "MARTIN", "Eve", "", 30},
    {"twins with short names that sound alike", "MARTIN", "L\xE9o", "01/02/2004", "MARTIN",
     "L\xE9"
     "a",
     "01/02/2004", 55},
    {"twins Tom and Tim", "MARTIN", "Tom", "01/02/2004", "MARTIN", "Tim", "01/02/2004", 55},
    {"dates in another form", "MARTIN", "Jean", "1/2/2004", "DUPONT", "Jean", "01/02/2004", 45},
    {"empty dates", "FONTAINE", "Marie", "", "DUPONT", "Marie", "", 45},
    {"empty given names", "MARTIN", "", "01/02/2004", "MARTIN", "", "01/02/2004", 55},
    // A file read in the wrong encoding: the misreading is another name.
    {"given name misread", "BERNARD", "Chlo\xE9", "01/02/2004", "BERNARD", "Chlo\xC3\xA9",
     "01/02/2004", 10},
    {"surname misread", "L\xC3\xA9GER", "Paul", "01/02/2004", "L\xE9GER", "Paul", "01/02/2004", 40},
    {"both misread",
     "H\xC3\x89"
     "BERT",
     "Zo\xC3\xAB", "",
     "H\xC9"
     "BERT",
     "Zo\xEB", "", 0},
};

TEST(NearNamesTest, PhoneticKeysOfTransliterations) {
    const struct {
        const char* a;
        const char* b;
    } alike[] = {{"RYAN", "RAYANE"},      {"KARIM", "KAREEM"},   {"YOUSSEF", "YOUCEF"},
                 {"YASSINE", "YACINE"},   {"WASSIM", "OUASSIM"}, {"KHADIJA", "KHADIDJA"},
                 {"MOHAMED", "MUHAMMAD"}, {"CHAIMA", "SHAIMA"},  {"PHILIPPE", "FILIPE"}};
    for (const auto& c : alike) {
        // Two empty keys would be equal too, so the comparison below needs this check first.
        EXPECT_FALSE(PhoneticKey(c.a).empty()) << c.a;
        EXPECT_EQ(PhoneticKey(c.a), PhoneticKey(c.b)) << c.a << " / " << c.b;
    }
    // One consonant: no key, the letters alone tell them apart.
    for (const char* shortName : {"LEO", "LEA", "EVA", "NOE", "ELIE"}) {
        EXPECT_EQ(PhoneticKey(shortName), "") << shortName;
    }
    // The keys must not be so coarse that names which merely begin alike fall together.
    EXPECT_NE(PhoneticKey("KARIM"), PhoneticKey("KEVIN"));
    EXPECT_NE(PhoneticKey("GABRIEL"), PhoneticKey("GAEL"));
}

TEST(NearNamesTest, ScoreOfEachRule) {
    for (const TPairCase& c : PairCases) {
        const TNearNameForm person =
            NearNameForm(c.personSurname, c.personGivenNames, c.personDate);
        const TNearNameForm account =
            NearNameForm(c.accountSurname, c.accountGivenNames, c.accountDate);
        EXPECT_EQ(NearNameScore(person, account), c.score) << c.name;

        // The ranking proposes it exactly when it reaches the threshold.
        std::vector<TAccountRow> rows = {
            MakeAccountRow("a", c.accountSurname, c.accountGivenNames, c.accountDate)};
        const TNearNameRanking ranking(rows);
        const TNotFoundRow row{c.personSurname, c.personGivenNames, c.personDate};
        // The only row has index 0, so the answer is either that row with its score or an empty
        // list; a score equal to the threshold counts as proposed.
        const std::vector<TNearCandidate> expected = c.score >= NearNameThreshold
                                                         ? std::vector<TNearCandidate>{{0, c.score}}
                                                         : std::vector<TNearCandidate>{};
        EXPECT_EQ(ranking.Candidates(row), expected) << c.name;
        EXPECT_EQ(ranking.AllPairsCandidates(row), expected) << c.name;
    }
}

TEST(NearNamesTest, CandidatesComeBestFirstThenInListOrder) {
    std::vector<TAccountRow> rows = {
        MakeAccountRow("twin", "LEFEBVRE", "Paul", "01/02/2004"),      // 55: not proposed
        MakeAccountRow("married", "DUPONT", "Marie", "01/02/2004"),    // 70
        MakeAccountRow("typo", "LEFEBRE", "Marie", "01/02/2004"),      // 94
        MakeAccountRow("taken", "LEFEBVRE", "Marie", "01/02/2004"),    // has a person
        MakeAccountRow("married2", "DURAND", "Marie", "01/02/2004"),   // 70, after "married"
        MakeAccountRow("datetypo", "LEFEBVRE", "Marie", "01/02/2005"), // 88
    };
    // The texts of the attached person match nothing here: having a person at all takes the row
    // out, though its own names and date would score 100.
    AttachPerson(rows[3], "X", "Y", "Z");
    const TNearNameRanking ranking(rows);
    const TNotFoundRow person{"LEFEBVRE", "Marie", "01/02/2004"};
    // Row 2 has a surname typo, 24 + 45 + 25 = 94; row 5 a date one digit away, 30 + 45 + 13 = 88.
    // Rows 1 and 4 both reach 45 + 25 = 70 and keep their list order. Row 0 stops at 55.
    const std::vector<TNearCandidate> expected = {{2, 94}, {5, 88}, {1, 70}, {4, 70}};
    EXPECT_EQ(ranking.Candidates(person), expected);
    EXPECT_EQ(ranking.AllPairsCandidates(person), expected);
}

// Random schools built to sit near the threshold: few names, typos, swapped
// dates, compound surnames. The blocked search must propose exactly what
// scoring every pair proposes, in the same order.
TEST(NearNamesTest, BlockedSearchEqualsAllPairsOnRandomSchools) {
    const char* surnames[] = {"MARTIN",  "MARTINEZ", "LEFEBVRE", "LEFEVRE", "FONTAINE", "ROY",
                              "LE GALL", "LEGALL",   "DUPONT",   "DUPOND",  "DA SILVA", "SILVA",
                              "BERNARD", "BENARD",   "NGUYEN",   "LI",      "LY",       "O'NEIL"};
    const char* givenNames[] = {"Marie", "Anne",  "Jean", "Paul", "Eva",      "Eve",
                                "Lou",   "Louis", "Hugo", "Ugo",  "Mathilde", "Jean-Pierre"};
    // A fixed seed, so that a failing school comes up again on the next run.
    std::mt19937 random(20261216);
    const auto pick = [&random](const auto& list) {
        return std::string(list[random() % std::size(list)]);
    };
    // Makes one small edit at a random place: replace, delete, insert or swap. The text can come
    // back unchanged, for instance when the letter drawn is the one already there.
    const auto mutate = [&random](std::string text) {
        // An empty text has no position to draw, and the remainder by its size of zero would be
        // undefined.
        if (text.empty()) {
            return text;
        }
        const std::size_t at = random() % text.size();
        switch (random() % 4) {
        case 0:
            text[at] = static_cast<char>('A' + random() % 26);
            break;
        case 1:
            text.erase(at, 1);
            break;
        case 2:
            text.insert(at, 1, static_cast<char>('A' + random() % 26));
            break;
        default:
            // The last letter has no right-hand neighbour to swap with, so the text is then left
            // alone.
            if (at + 1 < text.size()) {
                std::swap(text[at], text[at + 1]);
            }
        }
        return text;
    };
    const auto date = [&random]() {
        const auto two = [](unsigned n) { return (n < 10 ? "0" : "") + std::to_string(n); };
        // Day and month both run from 1 to 12, so either order is a date, and the four years
        // differ only in their last digit: near dates are frequent.
        return two(1 + random() % 12) + "/" + two(1 + random() % 12) + "/" +
               std::to_string(2000 + random() % 4);
    };
    const auto person = [&]() {
        std::string surname = pick(surnames);
        if (random() % 4 == 0) {
            surname += "-" + pick(surnames);
        }
        std::string given = pick(givenNames);
        if (random() % 3 == 0) {
            given += " " + pick(givenNames);
        }
        // One person in five has no date, which leaves the names alone to reach the threshold.
        const unsigned dateKind = random() % 5;
        return std::vector<std::string>{surname, given, dateKind == 0 ? std::string() : date()};
    };
    int proposals = 0;
    for (int school = 0; school < 20; ++school) {
        std::vector<TAccountRow> rows;
        for (int i = 0; i < 300; ++i) {
            const auto p = person();
            rows.push_back(MakeAccountRow("u" + std::to_string(i), p[0], p[1], p[2]));
            if (random() % 10 == 0) {
                AttachPerson(rows.back(), p[0], p[1], p[2]);
            }
        }
        // Built once the rows are complete, then asked for 100 persons in turn.
        const TNearNameRanking ranking(rows);
        for (int i = 0; i < 100; ++i) {
            // Half the persons are an account's person with a change or two.
            auto p = person();
            if (random() % 2 == 0) {
                // The source may be a row that already has a person; its near copy must then find
                // other rows or none.
                const TAccountRow& source = rows[random() % rows.size()];
                p = {source.Surname.Str(), source.GivenNames.Str(), source.BirthDate.Str()};
                for (int changes = 1 + static_cast<int>(random() % 2); changes > 0; --changes) {
                    const unsigned which = random() % 3;
                    // Index 2 is the date: half the time it is drawn anew, otherwise edited like a
                    // name, which may put a letter in it or break its form. Such malformed dates
                    // must also be treated alike by both searches.
                    p[which] = which == 2 && random() % 2 == 0 ? date() : mutate(p[which]);
                }
            }
            const TNotFoundRow row{p[0], p[1], p[2]};
            const std::vector<TNearCandidate> blocked = ranking.Candidates(row);
            // Stops at the first difference and prints the person's texts, enough to rebuild the
            // case by hand.
            ASSERT_EQ(blocked, ranking.AllPairsCandidates(row))
                << "school " << school << ": " << p[0] << " / " << p[1] << " / " << p[2];
            proposals += static_cast<int>(blocked.size());
        }
    }
    // Two empty lists would agree as well; over 2000 persons this demands that the searches really
    // had candidates to compare.
    EXPECT_GT(proposals, 1000); // the schools do reach the threshold
}

} // namespace
