// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// The indexed pairing against a plain linear walk over the rows, on random
// small lists: names from a small pool with case, accent and given-name
// variations, random birth dates, random orders, some rows already taken.
#include "reconcile/WorkState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "reconcile/RowCompare.h"
#include "support/ScriptedUserInterface.h"
#include "text/NameText.h"
#include "text/TextCompare.h"
#include "text/Windows1252.h"

namespace {

// --- The reference: each comparison made in full, each row walked ---

struct RefAccount {
    std::string Login, Surname, GivenNames, BirthDate;
    // This flag, not the New fields, tells a taken row from a free one: the random persons can
    // have empty names and an empty date.
    bool HasPerson = false;
    std::string NewSurname, NewGivenNames, NewBirthDate;
    // 0 without a person, 1 for identical names, 2 when they differ only in ASCII case, 3 for any
    // other difference; RefMark derives it.
    int Mark = 0;
};

// Either a line of an imported file or an entry of the not-found list; the two have the same
// fields, so a person moves between them by plain copy.
struct RefPerson {
    std::string Surname, GivenNames, BirthDate;
};

struct RefState {
    // The order counts: searches return the first match and their result is an index, so this list
    // has to follow the rows of the state.
    std::vector<RefAccount> Accounts;
    // Also in order: the commands walk it from the start, and ExpectSame compares it position by
    // position.
    std::vector<RefPerson> NotFound;
    std::vector<std::string> Shown; // questions and messages, as the scripted interface keeps them
};

// NameToAscii has to come first, since SameTextAscii folds ASCII letters only and would keep
// accented bytes apart.
bool SimplifiedEqual(const std::string& a, const std::string& b) {
    return SameTextAscii(NameToAscii(a, CompareOptions), NameToAscii(b, CompareOptions));
}

// The worse of the two names decides, and birth dates play no part. Dupont Jean against DUPONT
// Jean compares as 1 and 0, which gives mark 2; any difference beyond case gives 3 at once.
int RefMark(const RefAccount& row) {
    if (!row.HasPerson) {
        return 0;
    }
    // The result is a class, not an order: -1 for different texts, 0 for identical ones, 1 for a
    // difference of case alone.
    const auto compare = [](const std::string& current, const std::string& next) {
        if (!SameTextAscii(current, next)) {
            return -1;
        }
        return current == next ? 0 : 1;
    };
    const int s = compare(row.Surname, row.NewSurname);
    if (s == -1) {
        return 3;
    }
    const int g = compare(row.GivenNames, row.NewGivenNames);
    if (g == -1) {
        return 3;
    }
    return (s == 1 || g == 1) ? 2 : 1;
}

// Dates are compared untrimmed here, unlike in RefDatesAgree: a date with a leading space is not
// compatible with the same date without it, and a date made of blanks does not count as empty.
bool RefCompatible(const std::string& a, const std::string& b) {
    return a.empty() || b.empty() || a == b;
}

// The first row of the three passes that can be the person's own (free or
// holding this very person, with a compatible birth date); when none can,
// the first row each pass finds, taken or not.
int RefFind(const RefState& state, const RefPerson& p, bool ownOnly = false) {
    const auto& rows = state.Accounts;
    // Neither this test nor the folded one looks at the birth date, so the second round below can
    // return a row of another date.
    const auto exact = [&](const RefAccount& row) {
        return row.Surname == p.Surname && row.GivenNames == p.GivenNames;
    };
    const auto folded = [&](const RefAccount& row) {
        return SameTextAscii(row.Surname, p.Surname) && SameTextAscii(row.GivenNames, p.GivenNames);
    };
    const auto simplified = [&](const RefAccount& row) {
        return SimplifiedEqual(row.Surname, p.Surname) &&
               SimplifiedEqual(row.GivenNames, p.GivenNames) &&
               RefCompatible(row.BirthDate, p.BirthDate);
    };
    // A row already holding this very person counts as its own, so importing the same person twice
    // finds the same row again instead of a second one.
    const auto own = [&](const RefAccount& row) {
        const bool holdsThisPerson = row.HasPerson && row.NewSurname == p.Surname &&
                                     row.NewGivenNames == p.GivenNames &&
                                     row.NewBirthDate == p.BirthDate;
        return (!row.HasPerson || holdsThisPerson) && RefCompatible(row.BirthDate, p.BirthDate);
    };
    // All three passes run on own rows before any runs on the others. If the exact row is taken by
    // someone else and a row differing only in case is free with a compatible date, the free one
    // is returned.
    for (const bool mustBeOwn : {true, false}) {
        // With ownOnly the result is -1 when no row can be the person's own, and RefImport then
        // tries that person again in its second round.
        if (!mustBeOwn && ownOnly) {
            break;
        }
        for (const auto& pass : {std::function<bool(const RefAccount&)>(exact),
                                 std::function<bool(const RefAccount&)>(folded),
                                 std::function<bool(const RefAccount&)>(simplified)}) {
            for (std::size_t i = 0; i < rows.size(); ++i) {
                if (pass(rows[i]) && (!mustBeOwn || own(rows[i]))) {
                    return static_cast<int>(i);
                }
            }
        }
    }
    return -1;
}

// The current names, date and login stay as they are. The mark comes last because RefMark reads
// the flag and the new names set above it.
void Attach(RefAccount& row, const RefPerson& p) {
    row.HasPerson = true;
    row.NewSurname = p.Surname;
    row.NewGivenNames = p.GivenNames;
    row.NewBirthDate = p.BirthDate;
    row.Mark = RefMark(row);
}

bool RefPairImported(RefState& state, const RefPerson& p, bool ownOnly = false) {
    const int found = RefFind(state, p, ownOnly);
    if (found >= 0) {
        RefAccount& row = state.Accounts[static_cast<std::size_t>(found)];
        // A free row is taken even when its birth date is not compatible: the second round of
        // RefFind returns such a row when the names are equal or differ only in case.
        if (!row.HasPerson) {
            Attach(row, p);
            return true;
        }
        // The same person again counts as paired and is not added to the not-found list.
        if (row.NewSurname == p.Surname && row.NewGivenNames == p.GivenNames &&
            row.NewBirthDate == p.BirthDate) {
            return true;
        }
    }
    // In the first round of a file a failure is not final, so the person is not listed yet;
    // listing it here would put it in twice if the second round failed too.
    if (!ownOnly) {
        state.NotFound.push_back(p);
    }
    return false;
}

// A whole file: every person on a row that can be its own first, in the
// file's order; then the others as one person alone is paired. The not-found
// list is replaced by those left, in the file's order.
void RefImport(RefState& state, const std::vector<RefPerson>& file) {
    state.NotFound.clear();
    // Kept by position in the file, since two lines can hold equal persons and each has its own
    // outcome.
    std::vector<bool> paired(file.size(), false);
    // Take one free account dated D1 and a file with homonyms dated D2, then D1. Person by person,
    // D2 would take the account and D1 would be left over. Here D2 is passed over, D1 takes its
    // own account, and D2 ends in the not-found list in the next round.
    for (std::size_t i = 0; i < file.size(); ++i) {
        paired[i] = RefPairImported(state, file[i], true);
    }
    for (std::size_t i = 0; i < file.size(); ++i) {
        if (!paired[i]) {
            RefPairImported(state, file[i]);
        }
    }
}

std::string FirstGiven(const std::string& text) {
    const std::string trimmed(Trim(text));
    const auto space = trimmed.find(' ');
    // The text is cut only when the first space is at index 4 or later: Jean Pierre gives Jean,
    // while Lou Anne, with its space at 3, stays whole and does not match Lou.
    if (space != std::string::npos && space + 1 >= 5) {
        return std::string(Trim(trimmed.substr(0, space)));
    }
    return trimmed;
}

// The prefix is the one the scripted interface puts before a message, so these texts compare as
// they are with what it kept.
const std::string EmptyMessage =
    "message: " + Win1252("Aucun changement.\nLa liste des utilisateurs non trouvés est vide.");
const std::string CheckRed = Win1252(
    "Prenez le temps de vérifier dans la liste des utilisateurs KOVA les lignes avec un point "
    "rouge.");

// Trimmed: either empty, equal, one digit apart, or day and month swapped.
bool RefDatesAgree(const std::string& a, const std::string& b) {
    const std::string x(Trim(a));
    const std::string y(Trim(b));
    if (x.empty() || y.empty() || x == y) {
        return true;
    }
    // One wrong digit is accepted only between texts of equal length: 1/2/2004 agrees with
    // 1/3/2004, but not with 11/2/2004.
    if (x.size() == y.size()) {
        std::vector<std::size_t> differ;
        for (std::size_t i = 0; i < x.size(); ++i) {
            if (x[i] != y[i]) {
                differ.push_back(i);
            }
        }
        // The cast matters: a byte above 7F may be a negative char, for which isdigit is
        // undefined.
        if (differ.size() == 1 && std::isdigit(static_cast<unsigned char>(x[differ[0]])) &&
            std::isdigit(static_cast<unsigned char>(y[differ[0]]))) {
            return true;
        }
    }
    std::smatch m;
    // Splits the text into prefix, first number, separator, second number and rest, so that
    // 1/2/2004 swaps into 2/1/2004. The last group uses [\s\S] because a dot would not match a
    // line break.
    static const std::regex dayMonth(R"(^(\D*)(\d+)(\D+)(\d+)([\s\S]*)$)");
    return std::regex_match(x, m, dayMonth) &&
           y == m[1].str() + m[4].str() + m[3].str() + m[2].str() + m[5].str();
}

bool RefDatesDiffer(const RefAccount& row) {
    const std::string current(Trim(row.BirthDate));
    const std::string next(Trim(row.NewBirthDate));
    // Stricter than RefDatesAgree: a pair accepted for one wrong digit or a swap is still counted
    // as differing. A blank date on either side is not counted, nor is a difference of outer
    // blanks alone.
    return row.HasPerson && !current.empty() && !next.empty() && current != next;
}

// The line that counts the paired persons of another date, when there are some.
std::string DatesDifferLine(int count) {
    return count == 0
               ? std::string()
               : Win1252("Dont avec une date de naissance différente de celle du compte : ") +
                     std::to_string(count) + "\n";
}

void RefPairByName(RefState& state, bool datesMustAgree) {
    // An empty list gives this one message and no count.
    if (state.NotFound.empty()) {
        state.Shown.push_back(EmptyMessage);
        return;
    }
    int moved = 0;
    int datesDiffer = 0;
    int leftForDates = 0;
    std::size_t position = 0;
    // Erasing a paired person brings the next one to the same position, so the position advances
    // only past a person who stays.
    while (position < state.NotFound.size()) {
        // A copy, since the erase below would leave a reference pointing at another person.
        const RefPerson p = state.NotFound[position];
        const std::string surname = NameToAscii(p.Surname, CompareOptions);
        const std::string givenNames = NameToAscii(p.GivenNames, CompareOptions);
        bool paired = false;
        bool sameNames = false;
        // With the rule and a date, a row of the person's own date first,
        // then any whose date agrees.
        for (const bool sameDate : {datesMustAgree && !Trim(p.BirthDate).empty(), false}) {
            // A person whose simplified given names are empty is not compared with any row, so it
            // stays in the list and is not counted as left for its date either. After a pairing,
            // the second turn is skipped.
            if (givenNames.empty() || paired) {
                break;
            }
            for (RefAccount& row : state.Accounts) {
                if (!row.HasPerson &&
                    SameTextAscii(NameToAscii(row.Surname, CompareOptions), surname) &&
                    SameTextAscii(FirstGiven(NameToAscii(row.GivenNames, CompareOptions)),
                                  FirstGiven(givenNames))) {
                    // Set before the dates are looked at, so that a person refused on the date
                    // alone can be told from one whose names match no free row.
                    sameNames = true;
                    if (datesMustAgree && !RefDatesAgree(row.BirthDate, p.BirthDate)) {
                        continue;
                    }
                    // With rows dated blank, then 1/2/2004, a person of 1/2/2004 takes the second
                    // row, although the first agrees too; the blank one would serve only on the
                    // next turn.
                    if (sameDate && Trim(row.BirthDate) != Trim(p.BirthDate)) {
                        continue;
                    }
                    Attach(row, p);
                    // Counted after Attach, since RefDatesDiffer reads the flag and the new date
                    // it sets. Without the date rule, persons of quite another date are counted
                    // here too.
                    datesDiffer += RefDatesDiffer(row) ? 1 : 0;
                    state.NotFound.erase(state.NotFound.begin() +
                                         static_cast<std::ptrdiff_t>(position));
                    ++moved;
                    paired = true;
                    // Leaves the walk over the rows only; the paired flag ends the outer loop.
                    break;
                }
            }
        }
        if (!paired) {
            leftForDates += sameNames ? 1 : 0;
            ++position;
        }
    }
    std::string message =
        "message: " +
        Win1252("Nombre d'utilisateurs avec même nom et même premier prénom déplacés : ") +
        std::to_string(moved) + "\n" + DatesDifferLine(datesDiffer) + CheckRed;
    // With the rule this line is shown even when the count is 0, unlike the line about differing
    // dates, which is then left out.
    if (datesMustAgree) {
        message += "\n" +
                   Win1252("Laissés dans la liste des non trouvés, leur date de naissance ne "
                           "concordant pas avec celle du compte : ") +
                   std::to_string(leftForDates);
    }
    state.Shown.push_back(message);
}

void RefPairByDate(RefState& state, std::vector<Answer> answers) {
    if (state.NotFound.empty()) {
        state.Shown.push_back(EmptyMessage);
        return;
    }
    std::size_t next = 0;
    int paired = 0;
    int datesDiffer = 0;
    std::size_t position = 0;
    bool cancelled = false;
    while (position < state.NotFound.size() && !cancelled) {
        const RefPerson p = state.NotFound[position];
        const std::string date(Trim(p.BirthDate));
        bool moved = false;
        // Without this test a person without a date would match every free row without one, and
        // each would raise a question.
        if (!date.empty()) {
            for (RefAccount& row : state.Accounts) {
                if (row.HasPerson || std::string(Trim(row.BirthDate)) != date) {
                    continue;
                }
                // The whole text is compared, so it also checks which row and which person are
                // asked about, and in what order.
                state.Shown.push_back(
                    "question: " +
                    Win1252("Les deux personnes suivantes ont la même date de naissance\n\n"
                            "Utilisateur KOVA existant déjà :\n") +
                    row.Surname + " " + row.GivenNames + " " + std::string(Trim(row.BirthDate)) +
                    "\n\n" + Win1252("Personne présente dans les fichiers :") + "\n" + p.Surname +
                    " " + p.GivenNames + " " + date + "\n\n" +
                    Win1252("S'agit-il de la même personne ?"));
                // Once the answers are used up the reference cancels; the scripted interface has
                // to do the same for the two to agree.
                const Answer answer = next < answers.size() ? answers[next++] : Answer::Cancel;
                if (answer == Answer::Yes) {
                    Attach(row, p);
                    datesDiffer += RefDatesDiffer(row) ? 1 : 0;
                    state.NotFound.erase(state.NotFound.begin() +
                                         static_cast<std::ptrdiff_t>(position));
                    ++paired;
                    moved = true;
                    // A No goes on to the next free row of that date, so one person can raise
                    // several questions; a Yes ends them.
                    break;
                }
                // Cancelling ends the whole command, but the pairings already made stay and the
                // closing message still counts them.
                if (answer == Answer::Cancel) {
                    cancelled = true;
                    break;
                }
            }
        }
        if (!moved && !cancelled) {
            ++position;
        }
    }
    state.Shown.push_back(
        "message: " + Win1252("Nombre d'utilisateurs trouvés par la date de naissance : ") +
        std::to_string(paired) + "\n" + DatesDifferLine(datesDiffer) + CheckRed);
}

// --- Random lists ---

class Pool {
public:
    // Each trial draws from a part of the pool, often a small one, so that
    // homonyms and near-homonyms with several dates are common.
    explicit Pool(unsigned seed) : Random(seed) {
        // Runs once the three lists are filled, as members are initialised before the body. The
        // same seed narrows them in the same way, so a failing trial can be run again by its
        // number.
        Narrow(Surnames);
        Narrow(Given);
        Narrow(Dates);
    }

    std::string Surname() { return Pick(Surnames); }
    std::string GivenNames() { return Pick(Given); }
    std::string Date() { return Pick(Dates); }
    // The braces fix the order of the three draws from left to right, which the arguments of a
    // function call would not.
    RefPerson Person() { return {Surname(), GivenNames(), Date()}; }
    // Gives 0 to n - 1. n has to be positive: the callers that pass a number of accounts test it
    // for zero first.
    int Below(int n) { return static_cast<int>(Random() % static_cast<unsigned>(n)); }

private:
    // Every draw advances this one generator, so a draw added or moved changes all the values that
    // follow it in the trial.
    std::mt19937 Random;
    // Variants in case, accents and punctuation of a few names, so that the exact, folded and
    // simplified passes each have rows of their own to find.
    std::vector<std::string> Surnames =
        Convert({"DUPONT", "Dupont", "dupont", "DUPÔNT", "Lefèvre", "LEFEVRE", "lefèvre", "MARTIN",
                 "Martin", "MARTIN-DURAND", "O'Neil", "ONEIL", ""});
    // Includes a double space, first names too short to be cut, an empty text and one without
    // letters.
    std::vector<std::string> Given =
        Convert({"Jean", "JEAN", "jean", "Jean Pierre", "Jean pierre", "Jean  Pierre", "Hélène",
                 "Helene", "HÉLÈNE", "Hélène Marie", "Lou Anne", "Lou", "Eva Maria", "Marie",
                 "Marie Claire", "", "?!"});
    // Includes a leading blank, blanks alone, day and month swapped, a year one digit away and the
    // same day without its zeros: the cases in which trimming and the agreement rule matter.
    std::vector<std::string> Dates = {"",         "01/02/2004", " 01/02/2004", "02/01/2004",
                                      "1/2/2004", "03/03/2003", "01/02/2005",  "  "};

    // The literals are UTF-8, while the state and the reference both work on Windows-1252 names.
    static std::vector<std::string> Convert(std::vector<std::string> texts) {
        for (auto& text : texts) {
            text = Win1252(text);
        }
        return texts;
    }
    void Narrow(std::vector<std::string>& list) {
        std::shuffle(list.begin(), list.end(), Random);
        // Keeps between 1 and all of the shuffled entries. At least one has to stay, since Pick
        // takes a remainder by the size.
        list.resize(1 + Random() % list.size());
    }
    const std::string& Pick(const std::vector<std::string>& list) {
        return list[Random() % list.size()];
    }
};

// The reference follows the state's order after a sort: sorting itself has its own tests.
RefState Mirror(const TWorkState& state) {
    RefState ref;
    for (const TAccountRow& row : state.Accounts()) {
        // Filled by position, so the order has to follow the fields of RefAccount. Shown is not
        // copied: a fresh mirror starts without messages.
        ref.Accounts.push_back({row.Login.Str(), row.Surname.Str(), row.GivenNames.Str(),
                                row.BirthDate.Str(), row.HasPerson, row.NewSurname.Str(),
                                row.NewGivenNames.Str(), row.NewBirthDate.Str(), row.Mark});
    }
    for (const TNotFoundRow row : state.NotFound()) {
        ref.NotFound.push_back(
            {std::string(row.Surname), std::string(row.GivenNames), std::string(row.BirthDate)});
    }
    return ref;
}

void ExpectSame(const TWorkState& state, const RefState& ref, const std::string& where) {
    // The trace adds the step to each failure below, which by itself gives only the row's index.
    SCOPED_TRACE(where);
    // A failed ASSERT ends this function only, not the test, which is why the callers ask
    // HasFailure afterwards. It also keeps the loop from indexing past the shorter list.
    ASSERT_EQ(state.Accounts().size(), ref.Accounts.size());
    for (std::size_t i = 0; i < ref.Accounts.size(); ++i) {
        const TAccountRow& a = state.Accounts()[i];
        const RefAccount& b = ref.Accounts[i];
        EXPECT_EQ(a.Login, b.Login) << i;
        EXPECT_EQ(a.Surname, b.Surname) << i;
        EXPECT_EQ(a.GivenNames, b.GivenNames) << i;
        EXPECT_EQ(a.HasPerson, b.HasPerson) << i;
        EXPECT_EQ(a.NewSurname, b.NewSurname) << i;
        EXPECT_EQ(a.NewGivenNames, b.NewGivenNames) << i;
        EXPECT_EQ(a.NewBirthDate, b.NewBirthDate) << i;
        EXPECT_EQ(static_cast<int>(a.Mark), b.Mark) << i;
    }
    ASSERT_EQ(state.NotFound().size(), ref.NotFound.size());
    for (std::size_t i = 0; i < ref.NotFound.size(); ++i) {
        EXPECT_EQ(state.NotFound()[i].Surname, ref.NotFound[i].Surname) << i;
        EXPECT_EQ(state.NotFound()[i].GivenNames, ref.NotFound[i].GivenNames) << i;
        EXPECT_EQ(state.NotFound()[i].BirthDate, ref.NotFound[i].BirthDate) << i;
    }
}

// Applies the same random operations to the state and to the reference and compares them after
// each one, so that a difference is reported at the step that made it. The two pairing commands
// follow, compared by their rows and by what they showed.
TEST(WorkStateEquivalenceTest, IndexedOperationsGiveTheWalksResults) {
    for (unsigned trial = 0; trial < 1500; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        Pool pool(trial);
        TScriptedUserInterface ui;
        TWorkState state(ui);
        const int accounts = pool.Below(14);
        for (int i = 0; i < accounts; ++i) {
            // Logins are drawn from 20, so two rows can have the same one and nothing may rely on
            // their being unique.
            state.AddAccount("u" + std::to_string(pool.Below(20)), pool.Surname(),
                             pool.GivenNames(), pool.Date());
        }
        RefState ref = Mirror(state);

        // Imports, with sorts, writes and Delete keys in between.
        const int steps = pool.Below(30);
        for (int step = 0; step < steps; ++step) {
            // 0 sorts, 1 writes, 2 frees a row, and the other seven import a person. With no
            // accounts, 1 and 2 import as well.
            const int what = pool.Below(10);
            if (what == 0) {
                state.SortAccountsByColumn(pool.Below(7));
                // Copies the order the state gave its rows. The step before was already compared,
                // so this does not hide an earlier difference.
                ref = Mirror(state);
            } else if (what == 1 && accounts > 0) {
                const int row = pool.Below(accounts);
                if (state.Accounts()[static_cast<std::size_t>(row)].HasPerson) {
                    state.RecordWrite(row);
                    RefAccount& r = ref.Accounts[static_cast<std::size_t>(row)];
                    // After a write the account has the person's names, hence mark 1, as RefMark
                    // gives for identical names. The person stays attached, and the account's
                    // birth date is not changed.
                    r.Surname = r.NewSurname;
                    r.GivenNames = r.NewGivenNames;
                    r.Mark = 1;
                }
            } else if (what == 2 && accounts > 0) {
                const int row = pool.Below(accounts);
                state.FreeAccountRow(row);
                RefAccount& r = ref.Accounts[static_cast<std::size_t>(row)];
                if (r.HasPerson) {
                    // A freed person goes to the end of the not-found list, unless its surname is
                    // empty: then it is dropped.
                    if (!r.NewSurname.empty()) {
                        ref.NotFound.push_back({r.NewSurname, r.NewGivenNames, r.NewBirthDate});
                    }
                    r.HasPerson = false;
                    r.NewSurname.clear();
                    r.NewGivenNames.clear();
                    r.NewBirthDate.clear();
                    r.Mark = 0;
                }
            } else {
                const RefPerson p = pool.Person();
                // The search is compared before the pairing, which changes the rows it looks at.
                // On a difference the test stops and shows the person.
                ASSERT_EQ(state.FindAccountRow(p.Surname, p.GivenNames, p.BirthDate),
                          RefFind(ref, p))
                    << "[" << p.Surname << "] [" << p.GivenNames << "] [" << p.BirthDate << "]";
                state.PairImportedPerson(p.Surname, p.GivenNames, p.BirthDate);
                RefPairImported(ref, p);
            }
            ExpectSame(state, ref, "step " + std::to_string(step));
            // Once the two differ, later steps would only repeat the same fault, so the first one
            // is the last reported.
            if (::testing::Test::HasFailure()) {
                return;
            }
        }

        // The two commands, in a random order of lists.
        if (pool.Below(2) == 0) {
            state.SortNotFoundByColumn(pool.Below(2));
            state.SortAccountsByColumn(pool.Below(7));
            // Also needed for the messages: the reference's list of them has to be empty before
            // the commands, and a mirror leaves it so.
            ref = Mirror(state);
        }
        const bool datesMustAgree = pool.Below(2) == 0;
        state.PairBySurnameAndFirstGivenName(datesMustAgree ? TBirthDateRule::MustAgree
                                                            : TBirthDateRule::Ignored);
        RefPairByName(ref, datesMustAgree);
        std::vector<Answer> answers;
        for (int i = 0; i < 12; ++i) {
            const int a = pool.Below(6);
            // Of six values two say yes, three no and one cancels, so runs of several questions
            // are common and some commands stop half way.
            answers.push_back(a < 2 ? Answer::Yes : (a < 5 ? Answer::No : Answer::Cancel));
        }
        ui.Answers.assign(answers.begin(), answers.end());
        state.PairByBirthDate();
        // Works on what the first command left in the list, so the two have to run in this order
        // on both sides.
        RefPairByDate(ref, answers);
        ExpectSame(state, ref, "commands");
        std::vector<std::string> shown;
        for (const std::string& entry : ui.Shown) {
            // The reference writes questions and messages only, so status lines are left out
            // before the comparison.
            if (entry.rfind("status: ", 0) != 0) {
                shown.push_back(entry);
            }
        }
        EXPECT_EQ(shown, ref.Shown);
        if (::testing::Test::HasFailure()) {
            return;
        }
    }
}

TPersonList PersonList(const std::vector<RefPerson>& file) {
    TPersonList persons;
    for (const RefPerson& p : file) {
        persons.push_back({p.Surname, p.GivenNames, p.BirthDate});
    }
    return persons;
}

// A whole file against the two rounds walked row by row, after imports,
// moves and sorts that leave rows taken.
TEST(WorkStateEquivalenceTest, ImportTakesOwnAccountsFirst) {
    for (unsigned trial = 0; trial < 1500; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        Pool pool(trial);
        TScriptedUserInterface ui;
        TWorkState state(ui);
        const int accounts = pool.Below(14);
        for (int i = 0; i < accounts; ++i) {
            state.AddAccount("u" + std::to_string(i), pool.Surname(), pool.GivenNames(),
                             pool.Date());
        }
        // One to three files on the same state: from the second on, rows are already taken and the
        // not-found list may hold persons the import has to replace.
        for (int files = pool.Below(3) + 1; files > 0; --files) {
            if (accounts > 0 && pool.Below(3) == 0) {
                state.FreeAccountRow(pool.Below(accounts));
            }
            if (pool.Below(3) == 0) {
                state.SortAccountsByColumn(pool.Below(7));
            }
            // Taken after the freeing and the sort, so that the import is the only operation the
            // comparison below judges.
            RefState ref = Mirror(state);
            std::vector<RefPerson> file;
            // Up to 15 persons, and at times none: an empty file still clears the not-found list.
            for (int i = pool.Below(16); i > 0; --i) {
                file.push_back(pool.Person());
            }
            state.ImportPersons(PersonList(file));
            RefImport(ref, file);
            ExpectSame(state, ref, "file " + std::to_string(files));
            if (::testing::Test::HasFailure()) {
                return;
            }
        }
    }
}

// Long chains of homonyms (more rows of the same names than are walked one
// by one): the search through the skipping links and the date tables.
TEST(WorkStateEquivalenceTest, LongHomonymChainsGiveTheWalksResults) {
    const std::vector<std::string> surnames = {"DUPONT", "Dupont", Win1252("DUPÔNT")};
    const std::vector<std::string> dates = {"", "1", "2", "3", " 1"};
    for (unsigned trial = 0; trial < 300; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        std::mt19937 random(trial);
        const auto pick = [&random](const std::vector<std::string>& list) {
            return list[random() % list.size()];
        };
        // One given name for everybody, so that rows differ only in the spelling of the surname
        // and in the date and form long chains.
        const auto person = [&] { return RefPerson{pick(surnames), "Jean", pick(dates)}; };
        TScriptedUserInterface ui;
        TWorkState state(ui);
        // 20 to 49 rows over three spellings and five dates, so that many rows have the same names
        // and date.
        const int accounts = 20 + static_cast<int>(random() % 30);
        for (int i = 0; i < accounts; ++i) {
            state.AddAccount("u" + std::to_string(i), pick(surnames), "Jean", pick(dates));
        }
        RefState ref = Mirror(state);
        for (int step = 0; step < 60; ++step) {
            if (random() % 8 == 0) {
                state.FreeAccountRow(static_cast<int>(random() % accounts));
                // The reference is copied again instead of freeing its own row: the first test
                // already compares that operation.
                ref = Mirror(state);
            } else if (random() % 8 == 0) {
                std::vector<RefPerson> file;
                for (int i = static_cast<int>(random() % 12); i > 0; --i) {
                    file.push_back(person());
                }
                state.ImportPersons(PersonList(file));
                RefImport(ref, file);
            } else {
                const RefPerson p = person();
                ASSERT_EQ(state.FindAccountRow(p.Surname, p.GivenNames, p.BirthDate),
                          RefFind(ref, p));
                state.PairImportedPerson(p.Surname, p.GivenNames, p.BirthDate);
                RefPairImported(ref, p);
            }
            ExpectSame(state, ref, "step " + std::to_string(step));
            if (::testing::Test::HasFailure()) {
                return;
            }
        }
    }
}

// The first-given-name command over hundreds of homonyms: keys of names and
// date by the dozen (so that its table of them grows), rows of a date taken
// before the person of that date comes, dates one digit away or with day and
// month swapped, rows taken by the import or left free.
TEST(WorkStateEquivalenceTest, FirstGivenNameOverLongChainsGivesTheWalksResults) {
    const std::vector<std::string> surnames = {"DUPONT", "Dupont", "MARTIN"};
    // Jean Paul here and Jean Pierre in the file are different given names with the same first
    // one, so the import leaves them for the command to pair.
    const std::vector<std::string> accountGiven = {"Jean", "Jean Paul", "Marie"};
    const std::vector<std::string> fileGiven = {"Jean Pierre", "Jean", "Marie Claire", ""};
    const std::vector<std::string> fixedDates = {"",          "1/2/2004",  "1/2/2005", "2/1/2004",
                                                 "11/2/2004", " 1/2/2004", "1/3/2004"};
    for (unsigned trial = 0; trial < 16; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        std::mt19937 random(trial);
        const auto pick = [&random](const std::vector<std::string>& list) {
            return list[random() % list.size()];
        };
        const auto date = [&] {
            // A third of the dates come from the list of near misses; the others spread over 28
            // days and 3 months, 84 dates in all.
            return random() % 3 == 0 ? pick(fixedDates)
                                     : std::to_string(1 + random() % 28) + "/" +
                                           std::to_string(1 + random() % 3) + "/2004";
        };
        TScriptedUserInterface ui;
        TWorkState state(ui);
        const int accounts = 80 + static_cast<int>(random() % 160);
        for (int i = 0; i < accounts; ++i) {
            state.AddAccount("u" + std::to_string(i), pick(surnames), pick(accountGiven), date());
        }
        RefState ref = Mirror(state);
        std::vector<RefPerson> file;
        // From 50 fewer to 49 more persons than accounts, so that in some trials rows stay free
        // and in others persons are left over.
        for (int i = accounts + static_cast<int>(random() % 100) - 50; i > 0; --i) {
            file.push_back({pick(surnames), pick(fileGiven), date()});
        }
        state.ImportPersons(PersonList(file));
        RefImport(ref, file);
        const bool datesMustAgree = trial % 2 == 0;
        state.PairBySurnameAndFirstGivenName(datesMustAgree ? TBirthDateRule::MustAgree
                                                            : TBirthDateRule::Ignored);
        RefPairByName(ref, datesMustAgree);
        ExpectSame(state, ref, "command");
        std::vector<std::string> shown;
        for (const std::string& entry : ui.Shown) {
            // Only the closing message of the command is compared, as the last one shown; back()
            // needs the list not to be empty, hence the ASSERT.
            if (entry.rfind("message: ", 0) == 0) {
                shown.push_back(entry);
            }
        }
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back(), ref.Shown.back());
        if (::testing::Test::HasFailure()) {
            return;
        }
    }
}

// Without homonyms (no two persons of the file, and no two accounts, with
// the same simplified names), a file pairs as its persons one by one do.
TEST(WorkStateEquivalenceTest, WithoutHomonymsImportIsPersonByPerson) {
    for (unsigned trial = 0; trial < 1500; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        Pool pool(trial);
        TScriptedUserInterface ui;
        TWorkState whole(ui);
        TWorkState oneByOne(ui);
        std::vector<std::string> keys;
        const auto unique = [&keys](const std::string& surname, const std::string& givenNames) {
            // The line break keeps the two parts apart: without it, ab with c and a with bc would
            // give the same key.
            const std::string key = SimplifiedKey(surname) + '\n' + SimplifiedKey(givenNames);
            if (std::find(keys.begin(), keys.end(), key) != keys.end()) {
                return false;
            }
            keys.push_back(key);
            return true;
        };
        for (int i = pool.Below(14); i > 0; --i) {
            const RefPerson a = pool.Person();
            if (unique(a.Surname, a.GivenNames)) {
                whole.AddAccount("u" + std::to_string(i), a.Surname, a.GivenNames, a.BirthDate);
                oneByOne.AddAccount("u" + std::to_string(i), a.Surname, a.GivenNames, a.BirthDate);
            }
        }
        // Accounts and file are each without homonyms, but a person may well have the names of an
        // account; without this, nothing could pair.
        keys.clear();
        std::vector<RefPerson> file;
        for (int i = pool.Below(16); i > 0; --i) {
            const RefPerson p = pool.Person();
            if (unique(p.Surname, p.GivenNames)) {
                file.push_back(p);
            }
        }
        whole.ImportPersons(PersonList(file));
        for (const RefPerson& p : file) {
            oneByOne.PairImportedPerson(p.Surname, p.GivenNames, p.BirthDate);
        }
        // The file replaces the list in one state and the persons are added one by one in the
        // other; both lists start empty, so they have to end equal, in the file's order.
        ExpectSame(whole, Mirror(oneByOne), "file");
        if (::testing::Test::HasFailure()) {
            return;
        }
    }
}

// Sorting compares one precomputed key per row: the orders must be those of
// the comparisons.
TEST(WorkStateEquivalenceTest, SortsFollowTheComparisons) {
    using TAccountCompare = int (*)(const TAccountRow&, const TAccountRow&);
    // Indexed by column number. Column 3 has no comparison here, so the loop below leaves it out.
    const TAccountCompare byColumn[] = {CompareAccountsByMark,
                                        CompareAccountsByCurrentSurname,
                                        CompareAccountsByCurrentGivenNames,
                                        nullptr,
                                        CompareAccountsByNewSurname,
                                        CompareAccountsByNewGivenNames};
    for (unsigned trial = 0; trial < 300; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        Pool pool(trial);
        TScriptedUserInterface ui;
        TWorkState state(ui);
        const int accounts = pool.Below(30);
        for (int i = 0; i < accounts; ++i) {
            // Logins with case, hyphens and accents.
            state.AddAccount(pool.Surname() + std::to_string(pool.Below(3)), pool.Surname(),
                             pool.GivenNames(), pool.Date());
        }
        // Pairs some rows first, so that marks and new names differ and their columns have
        // something to sort.
        for (int i = pool.Below(40); i > 0; --i) {
            const RefPerson p = pool.Person();
            state.PairImportedPerson(p.Surname, p.GivenNames, p.BirthDate);
        }
        const auto sortedBy = [&state](TAccountCompare compare) {
            // Checks that no row compares below the one before it. Rows that compare equal may
            // stand in either order, so ties are not judged here.
            return std::is_sorted(state.Accounts().begin(), state.Accounts().end(),
                                  [compare](const TAccountRow& a, const TAccountRow& b) {
                                      return compare(a, b) < 0;
                                  });
        };
        for (int column : {1, 2, 4, 5}) {
            state.SortAccountsByColumn(column);
            EXPECT_TRUE(sortedBy(byColumn[column])) << column;
        }
        state.SortAccountsByColumn(0); // flag false: marks
        EXPECT_TRUE(sortedBy(CompareAccountsByMark));
        // Column 0 alternates: the first sort goes by mark and the next one by login, so the two
        // calls have to follow each other.
        state.SortAccountsByColumn(0); // then logins
        EXPECT_TRUE(sortedBy(CompareAccountsByLogin));

        const auto notFoundSortedBy = [&state](auto compare) {
            return std::is_sorted(state.NotFound().begin(), state.NotFound().end(),
                                  [compare](const TNotFoundRow& a, const TNotFoundRow& b) {
                                      return compare(a, b) < 0;
                                  });
        };
        // This list has its own numbering: 1 sorts by given names and 0 by surname.
        state.SortNotFoundByColumn(1);
        EXPECT_TRUE(notFoundSortedBy(CompareNotFoundByGivenNames));
        state.SortNotFoundByColumn(0);
        EXPECT_TRUE(notFoundSortedBy(CompareNotFoundBySurname));
        if (::testing::Test::HasFailure()) {
            return;
        }
    }
}

} // namespace
