// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// The suggestions' assignment against the plainest one: every person scored
// against every free row, each pair a proposal, best score first, then person
// by person, then in display order, each taken when both are still free.
#include "reconcile/NearNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Checks the assignment of near names against a slow reference on random directories. The
// reference scores each person against the rows without a person, sorts the pairs that reach the
// threshold and deals them out greedily, skipping persons and rows flagged as out. The test draws
// a directory, compares the first assignment with nothing flagged, then computes the proposals
// once and reassigns them several times while more persons and rows drop out. Both sides must
// agree on row and score for each person.
std::vector<TNearCandidate> AllPairsAssignment(const std::vector<TAccountRow>& rows,
                                               const TPersonList& persons,
                                               const std::vector<bool>& personsOut,
                                               const std::vector<bool>& rowsOut) {
    // The score is negated so that a plain ascending sort puts the best first and leaves ties in
    // person, then row order: (-94, 1, 0), (-70, 0, 2), (-70, 0, 5).
    std::vector<std::tuple<int, std::size_t, int>> pairs; // (-score, person, row)
    for (std::size_t p = 0; p < persons.size(); ++p) {
        const TNotFoundRow person = persons[p];
        const TNearNameForm personForm =
            NearNameForm(person.Surname, person.GivenNames, person.BirthDate);
        for (std::size_t r = 0; r < rows.size(); ++r) {
            if (rows[r].HasPerson) {
                continue;
            }
            const int score = NearNameScore(
                personForm, NearNameForm(rows[r].Surname, rows[r].GivenNames, rows[r].BirthDate));
            if (score >= NearNameThreshold) {
                pairs.emplace_back(-score, p, static_cast<int>(r));
            }
        }
    }
    std::sort(pairs.begin(), pairs.end());
    // One entry per person, in list order; row -1 with score 0 means no suggestion.
    std::vector<TNearCandidate> best(persons.size(), TNearCandidate{-1, 0});
    // Starting from the refused rows makes them count as taken from the outset.
    std::vector<bool> taken = rowsOut;
    for (const auto& [score, p, r] : pairs) {
        // If persons 0 and 1 both score 94 on row 3, person 0 gets it and person 1 waits for a
        // later pair of its own whose row is still free.
        if (best[p].Row < 0 && !personsOut[p] && !taken[static_cast<std::size_t>(r)]) {
            best[p] = {r, -score};
            taken[static_cast<std::size_t>(r)] = true;
        }
    }
    return best;
}

struct TDirectory {
    std::vector<TAccountRow> Rows;
    TPersonList Persons;
};

// Few names and few dates, written in several lengths ("1/2/2003",
// "01/02/2003", "2003", none): long runs of homonyms, twins, dates a digit
// apart or swapped, and persons of other names mixed in; one row in eight
// already paired.
TDirectory RandomDirectory(std::mt19937& random, int rows, int persons, bool homonyms) {
    const char* surnames[] = {"DUPONT",   "DUPOND", "MARTIN", "MARTINEZ", "LE GALL", "LEGALL",
                              "DA SILVA", "SILVA",  "ROY",    "BENARD",   "BERNARD"};
    const char* givenNames[] = {"Jean", "Jean Pierre", "Jean-Pierre", "Marie",
                                "Anne", "Marie Anne",  "Lou",         "Louis",
                                "Eva",  "Eve",         "Mathilde",    "Matilde"};
    // Draws from the first entries only; the cap at the list's size keeps the index in range when
    // among is larger.
    const auto pick = [&random](const auto& list, std::size_t among) {
        return std::string(list[random() % std::min(among, std::size(list))]);
    };
    // 2 limits the rows to DUPONT and DUPOND with three given names, hence many equal names; 100
    // exceeds both lists and opens them whole.
    const std::size_t names = homonyms ? 2 : 100;
    const auto date = [&random, homonyms]() -> std::string {
        // The day stays at 12 or below, so a date with day and month swapped is still a date.
        const unsigned day = 1 + random() % (homonyms ? 3 : 12);
        const unsigned month = 1 + random() % (homonyms ? 2 : 12);
        const std::string year = std::to_string(2000 + random() % 3);
        switch (random() % 6) {
        case 0:
            return {};
        case 1:
            return year;
        case 2:
            return std::to_string(day) + "/" + std::to_string(month) + "/" + year;
        default:
            return (day < 10 ? "0" : "") + std::to_string(day) + (month < 10 ? "/0" : "/") +
                   std::to_string(month) + "/" + year;
        }
    };
    TDirectory directory;
    for (int i = 0; i < rows; ++i) {
        const std::string surname = pick(surnames, names);
        const std::string given = pick(givenNames, names + 1);
        const std::string birth = date();
        directory.Rows.push_back(MakeAccountRow("u" + std::to_string(i), surname, given, birth));
        if (random() % 8 == 0) {
            AttachPerson(directory.Rows.back(), surname, given, birth);
        }
    }
    for (int i = 0; i < persons; ++i) {
        // One more surname and given name than the rows use: in a homonym directory some persons
        // are called MARTIN, which no row is.
        directory.Persons.push_back(
            {pick(surnames, names + 1), pick(givenNames, names + 2), date()});
    }
    return directory;
}

TEST(NearNameAssignmentTest, EqualsTheAllPairsAssignment) {
    std::mt19937 random(4101);
    int suggested = 0;
    for (int round = 0; round < 60; ++round) {
        const bool homonyms = round % 2 == 0;
        // At least one row, but possibly no person, so the empty list is within the range drawn.
        const TDirectory directory = RandomDirectory(random, 1 + static_cast<int>(random() % 150),
                                                     static_cast<int>(random() % 120), homonyms);
        const std::vector<bool> noPersonOut(directory.Persons.size(), false);
        const std::vector<bool> noRowOut(directory.Rows.size(), false);
        const std::vector<TNearCandidate> expected =
            AllPairsAssignment(directory.Rows, directory.Persons, noPersonOut, noRowOut);
        ASSERT_EQ(BestCandidateEach(directory.Rows, directory.Persons), expected) << round;
        suggested += static_cast<int>(std::count_if(expected.begin(), expected.end(),
                                                    [](const auto& c) { return c.Row >= 0; }));
        // As the window asks again after answers: some persons done, some
        // rows refused, the same proposals assigned anew.
        const TNearProposals proposals = NearNameProposals(directory.Rows, directory.Persons);
        std::vector<bool> personsOut = noPersonOut;
        std::vector<bool> rowsOut = noRowOut;
        for (int again = 0; again < 4; ++again) {
            for (std::size_t p = 0; p < personsOut.size(); ++p) {
                // A flag once set stays set, so each pass narrows the one before; after four
                // passes roughly half the persons are still in.
                personsOut[p] = personsOut[p] || random() % 6 == 0;
            }
            for (std::size_t r = 0; r < rowsOut.size(); ++r) {
                rowsOut[r] = rowsOut[r] || random() % 5 == 0;
            }
            // The proposals date from before the flags, while the reference scores afresh: flags
            // alone must be enough to reassign correctly.
            ASSERT_EQ(AssignNearNames(proposals, personsOut, rowsOut),
                      AllPairsAssignment(directory.Rows, directory.Persons, personsOut, rowsOut))
                << round << " / " << again;
        }
    }
    // Two assignments without a single suggestion would also be equal, so the comparison only
    // means something if many are made.
    EXPECT_GT(suggested, 1000); // the directories do reach the threshold
}

} // namespace
