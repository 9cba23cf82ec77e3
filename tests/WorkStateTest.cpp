// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "reconcile/WorkState.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "reconcile/NearNames.h"
#include "support/ScriptedUserInterface.h"
#include "text/Windows1252.h"

namespace {

using TList = TWorkState::TList;

// Plain literals for one account row. Load converts the two names to Windows-1252 but passes login
// and birthDate through unchanged, so those two must stay ASCII. A birth date need not look like a
// date: many tests use "1" or "9", since importing compares this text and does not parse it.
struct Account {
    const char* login;
    const char* surname;
    const char* givenNames;
    const char* birthDate;
};

// Someone read from an imported file: the same fields as an account but no login, because pairing
// goes by names and birth date. Import applies the same conversion as Load, so both sides hold the
// same bytes for an accented letter.
struct Person {
    const char* surname;
    const char* givenNames;
    const char* birthDate;
};

// Google Test builds a new fixture for each test and each parameter, so rows, scripted answers and
// recorded messages do not carry over from one test to the next.
class WorkStateTest : public ::testing::Test {
protected:
    // Declared before State because members are initialised in declaration order and State is
    // constructed with a reference to it.
    TScriptedUserInterface Ui;
    TWorkState State{Ui};

    // Appends rows, so a second call continues after the first. Row numbers in the tests are
    // positions in this order until something sorts the list.
    void Load(const std::vector<Account>& accounts) {
        for (const Account& a : accounts) {
            State.AddAccount(a.login, Win1252(a.surname), Win1252(a.givenNames), a.birthDate);
        }
    }
    // What an operation changed: what it handed over before its questions and
    // messages, then what it returned.
    TChangeReport Everything(const TChangeReport& returned) {
        // Works on a copy, leaving Ui.Changes as recorded. The handed-over changes go first
        // because the row numbers of not-found edits depend on the edits before them. Normalize
        // comes last, over the merged whole, so expected account rows can be written in ascending
        // order whatever the order of pairing.
        TChangeReport all = Ui.Changes;
        all.Merge(returned);
        all.Normalize();
        return all;
    }
    // Pairs one person at once, without seeing who follows in the file. ImportPersons, which gets
    // the whole list, can give a different result for the same people.
    TChangeReport Import(const Person& p) {
        return State.PairImportedPerson(Win1252(p.surname), Win1252(p.givenNames), p.birthDate);
    }
    // The index is not checked here. A test must know that the row exists, since -1 would turn
    // into a huge unsigned position.
    const TAccountRow& Row(int i) const { return State.Accounts()[static_cast<std::size_t>(i)]; }
    // A copy of the logins in their current order. Tests that sort compare this list, as a login
    // identifies a row whose position has changed.
    std::vector<std::string> Logins() const {
        std::vector<std::string> logins;
        for (const TAccountRow& row : State.Accounts()) {
            logins.push_back(row.Login.Str());
        }
        return logins;
    }
    std::vector<std::string> NotFoundSurnames() const {
        std::vector<std::string> names;
        for (const TNotFoundRow& row : State.NotFound()) {
            // emplace_back constructs the std::string from the field, which also works where that
            // conversion has to be explicit. The bytes stay Windows-1252, so accented names are
            // compared with Win1252 literals.
            names.emplace_back(row.Surname);
        }
        return names;
    }
};

// --- Counters and tooltips ---

TEST_F(WorkStateTest, CountersOfAnEmptyList) {
    // Labels and tooltips are stored texts. They change when a summary is asked for, not when a
    // row is added, hence the explicit call.
    State.UpdateWorkSummary();
    // French takes the singular for zero, so 0 reads like 1 here and the plural begins at 2.
    EXPECT_EQ(State.LabelRienAFaire(), Win1252("0 compte à ne pas changer"));
    EXPECT_EQ(State.LabelDejaBon(), Win1252("0 compte déjà bon"));
    // Pure ASCII has the same bytes in Windows-1252, so texts without accents are compared without
    // conversion.
    EXPECT_EQ(State.LabelAFaireMineur(), "0 modification mineure");
    EXPECT_EQ(State.LabelAFaire(), "0 modification importante");
    // The two tooltips differ on an empty list: the accounts say that there is no name, the
    // not-found list says nothing.
    EXPECT_EQ(State.AccountsTooltip(), "Aucun nom");
    EXPECT_EQ(State.NotFoundTooltip(), "");
}

TEST_F(WorkStateTest, CountersTakeTheirPlurals) {
    // Three grey rows, one green, two pink, twelve red.
    Load({{"g1", "A", "a", ""}, {"g2", "B", "b", ""}, {"g3", "C", "c", ""}});
    Load({{"v1", "V", "v", ""}, {"p1", "P", "p", ""}, {"p2", "Q", "q", ""}});
    // Same letters and same case as account v1, hence green. The next two persons differ from
    // theirs in case alone, hence pink.
    Import({"V", "v", ""});
    Import({"p", "p", ""});
    Import({"q", "Q", ""});
    for (int i = 0; i < 12; ++i) {
        const std::string surname = "R" + std::to_string(i);
        // Called directly because Account holds char pointers and these names are built at run
        // time. They are ASCII, so nothing needs converting.
        State.AddAccount("r" + std::to_string(i), surname, "x", "");
        State.PairImportedPerson(surname + "!", "x", ""); // simplified pass: red
    }
    State.UpdateWorkSummary();
    EXPECT_EQ(State.LabelRienAFaire(), Win1252("3 comptes à ne pas changer"));
    EXPECT_EQ(State.LabelDejaBon(), Win1252("1 compte déjà bon"));
    EXPECT_EQ(State.LabelAFaireMineur(), "2 modifications mineures");
    EXPECT_EQ(State.LabelAFaire(), "12 modifications importantes");

    // V is already on its row with this same date, so this adds nobody. The accounts tooltip
    // therefore counts 3 + 1 + 2 + 12 = 18 rows, and ZZZ, whom no account matches, is alone in the
    // not-found list.
    Import({"V", "v", ""});
    Import({"ZZZ", "z", ""});
    State.ShowPersonCount();
    EXPECT_EQ(State.AccountsTooltip(), "Nombre de personnes : 18");
    EXPECT_EQ(State.NotFoundTooltip(), "Nombre de personnes : 1");
}

// --- Automatic pairing ---

struct FindCase {
    // Becomes part of the test's name, so it has to be unique in the table and made of letters,
    // digits and underscores.
    const char* name;
    std::vector<Account> accounts;
    Person person;
    int expectedRow; // -1: the not-found list
    // Read only when expectedRow is not negative. In the -1 cases the value fills the field and
    // checks nothing.
    TMark expectedMark;
};

// Parameters print by name in the test list.
void PrintTo(const FindCase& c, std::ostream* os) {
    *os << c.name;
}

// The cases fix the order of three passes: exact names, then names differing in case, then
// simplified names without accents. The first two pair a free row whatever its date, so "Exact"
// joins "1" to "2". The simplified pass needs equal dates or an empty one on either side:
// 03/03/2003 against 04/04/2004 gives -1. An earlier pass wins over a lower row number, as in
// "ExactBeatsEarlierCaseMatch", where row 1 is chosen over row 0.
const std::vector<FindCase> FindCases = {
    {"EmptyList", {}, {"DUPONT", "Jean", ""}, -1, MarkUnchanged},
    {"Exact",
     {{"a", "DURAND", "Marie Claire", ""}, {"b", "DUPONT", "Marie Claire", "1"}},
     {"DUPONT", "Marie Claire", "2"},
     1,
     MarkAlreadyRight},
    {"CaseWhateverTheDates",
     {{"a", "DUPONT", "Marie Claire", "01/01/2000"}},
     {"Dupont", "marie claire", "02/02/2002"},
     0,
     MarkMinorChange},
    {"SimplifiedRowWithoutDate",
     {{"a", "DUPONT", "Helene", ""}},
     {"DUPONT", "Hélène", "03/03/2003"},
     0,
     MarkMajorChange},
    {"SimplifiedPersonWithoutDate",
     {{"a", "DUPONT", "Helene", "03/03/2003"}},
     {"DUPONT", "Hélène", ""},
     0,
     MarkMajorChange},
    {"SimplifiedSameDate",
     {{"a", "DUPONT", "Helene", "03/03/2003"}},
     {"dupont", "HÉLÈNE", "03/03/2003"},
     0,
     MarkMajorChange},
    {"SimplifiedOtherDate",
     {{"a", "DUPONT", "Helene", "03/03/2003"}},
     {"DUPONT", "Hélène", "04/04/2004"},
     -1,
     MarkUnchanged},
    {"DateNotTrimmed",
     {{"a", "DUPONT", "Helene", "03/03/2003"}},
     {"DUPONT", "Hélène", " 03/03/2003"},
     -1,
     MarkUnchanged},
    {"SimplifiedSkipsOtherDateForEmptyOne",
     {{"a", "DUPONT", "Helene", "01/01/2001"}, {"b", "DUPONT", "Helene", ""}},
     {"DUPONT", "Hélène", "03/03/2003"},
     1,
     MarkMajorChange},
    {"SimplifiedFirstOfSameDateAndEmpty",
     {{"a", "DUPONT", "Helene", "03/03/2003"}, {"b", "DUPONT", "Helene", ""}},
     {"DUPONT", "Hélène", "03/03/2003"},
     0,
     MarkMajorChange},
    {"ExactBeatsEarlierCaseMatch",
     {{"a", "Dupont", "Jean", ""}, {"b", "DUPONT", "Jean", ""}},
     {"DUPONT", "Jean", ""},
     1,
     MarkAlreadyRight},
    {"CaseBeatsEarlierSimplifiedMatch",
     {{"a", "DUPONT", "Jeán", ""}, {"b", "DUPONT", "Jean", ""}},
     {"Dupont", "JEAN", ""},
     1,
     MarkMinorChange},
    {"EmptyNamesMatchEmptyNames", {{"a", "", "", ""}}, {"", "", ""}, 0, MarkAlreadyRight},
};

// Joins the shared fixture to the parameter, so that a case can use Load, Import and Row as the
// plain tests do.
class FindAccountRowTest : public WorkStateTest, public ::testing::WithParamInterface<FindCase> {};

TEST_P(FindAccountRowTest, PairsOrLeavesOut) {
    const FindCase& c = GetParam();
    Load(c.accounts);
    const Person& p = c.person;
    // Asked before the import, while the rows are still free. Import below must then act on the
    // same row, which ties the search and the pairing together.
    EXPECT_EQ(State.FindAccountRow(Win1252(p.surname), Win1252(p.givenNames), p.birthDate),
              c.expectedRow);
    const TChangeReport report = Import(p);
    if (c.expectedRow < 0) {
        // ASSERT stops the test here if the list is empty, since the next lines read element 0.
        // The same guard stands before the edits are indexed.
        ASSERT_EQ(State.NotFound().size(), 1U);
        EXPECT_EQ(State.NotFound()[0].Surname, Win1252(p.surname));
        // The date is kept as it came. In "DateNotTrimmed" the leading space that prevented the
        // pairing is still there in the list.
        EXPECT_EQ(State.NotFound()[0].BirthDate, p.birthDate);
        ASSERT_EQ(report.NotFoundEdits.size(), 1U);
        EXPECT_EQ(report.NotFoundEdits[0].What, TRowEdit::Insert);
        EXPECT_TRUE(report.AccountRows.empty());
    } else {
        EXPECT_TRUE(State.NotFound().empty());
        const TAccountRow& row = Row(c.expectedRow);
        EXPECT_TRUE(row.HasPerson);
        // The new fields take the person's own spelling and date, not the account's: in
        // "SimplifiedSameDate" the row for Helene holds the upper-case, accented name from the
        // file.
        EXPECT_EQ(row.NewSurname, Win1252(p.surname));
        EXPECT_EQ(row.NewGivenNames, Win1252(p.givenNames));
        EXPECT_EQ(row.NewBirthDate, p.birthDate);
        EXPECT_EQ(row.Mark, c.expectedMark);
        // Exactly one row is reported, so pairing touches no other row of the same names.
        EXPECT_EQ(report.AccountRows, std::vector<int>{c.expectedRow});
    }
    // Pairing leaves the counters to its caller.
    EXPECT_FALSE(report.CountsRefreshed);
    // Still the initial text, even in the cases that loaded accounts. This shows that the counters
    // were really left alone, beyond what the report says.
    EXPECT_EQ(State.AccountsTooltip(), "Aucun nom");
}

// The generator names each test after its case instead of a number, so a failure can be found in
// the table directly.
INSTANTIATE_TEST_SUITE_P(Cases, FindAccountRowTest, ::testing::ValuesIn(FindCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(WorkStateTest, SamePersonTwiceIsNotDuplicated) {
    Load({{"a", "DUPONT", "Jean", ""}});
    Import({"DUPONT", "Jean", "1"});
    // The row now holds this surname, given names and date, so the person is recognised and
    // nothing is reported. Without that check the row would count as taken and the person would be
    // listed as not found.
    const TChangeReport second = Import({"DUPONT", "Jean", "1"});
    EXPECT_TRUE(second.Empty());
    EXPECT_TRUE(State.NotFound().empty());
    // Another birth date is another person: the row is taken.
    Import({"DUPONT", "Jean", "2"});
    EXPECT_EQ(State.NotFound().size(), 1U);
}

TEST_F(WorkStateTest, HomonymsTakeTheRowOfTheirBirthDate) {
    Load({{"a", "DUPONT", "Jean", "1"}, {"b", "DUPONT", "Jean", "2"}, {"c", "DUPONT", "Jean", ""}});
    // Row 0 has the same names and is free, but its date is "1". Row 1, dated "2", is preferred,
    // so the order of import does not decide who gets which account.
    Import({"DUPONT", "Jean", "2"});
    Import({"DUPONT", "Jean", "1"});
    EXPECT_EQ(Row(0).NewBirthDate, "1");
    EXPECT_EQ(Row(1).NewBirthDate, "2");
    // Read again: each finds its own row, which holds it already.
    Import({"DUPONT", "Jean", "1"});
    Import({"DUPONT", "Jean", "2"});
    EXPECT_TRUE(State.NotFound().empty());
    // Another date: the row without a date; then, none being left, the first
    // row of the names, taken by someone else.
    Import({"DUPONT", "Jean", "3"});
    EXPECT_EQ(Row(2).NewBirthDate, "3");
    // The three rows now hold "1", "2" and "3". With no free row left, this person goes to the
    // not-found list and displaces nobody.
    Import({"DUPONT", "Jean", "4"});
    EXPECT_EQ(NotFoundSurnames(), std::vector<std::string>{"DUPONT"});
}

TEST_F(WorkStateTest, HomonymsInTheCasePassToo) {
    Load({{"a", "DUPONT", "Jean", "1"}, {"b", "DUPONT", "Jean", "2"}});
    // Neither row matches exactly, so the case pass decides, and it too prefers the row of the
    // person's own date over the first one.
    Import({"Dupont", "JEAN", "2"});
    EXPECT_FALSE(Row(0).HasPerson);
    EXPECT_EQ(Row(1).Mark, MarkMinorChange);
}

TEST_F(WorkStateTest, WithoutACompatibleDateTheFirstRowAsBefore) {
    // No row of these names has the person's date: the first one, free, is
    // paired whatever its date, as when there is no homonym.
    Load({{"a", "DUPONT", "Jean", "1"}, {"b", "DUPONT", "Jean", "2"}});
    // In the exact pass a date chooses between rows but does not forbid one: "9" matches neither
    // "1" nor "2", and row 0 is still paired.
    Import({"DUPONT", "Jean", "9"});
    EXPECT_EQ(Row(0).NewBirthDate, "9");
    EXPECT_FALSE(Row(1).HasPerson);
}

// --- Importing a whole file: own accounts first, whatever the file's order ---

struct ImportCase {
    const char* name;
    std::vector<Account> accounts;
    // The persons in file order. That order matters, as several cases put a newcomer ahead of the
    // account's owner.
    std::vector<Person> file;
    // Each account's new birth date ("-": free), then the not-found list's.
    std::vector<std::string> newDates;
    // Dates stand for people here, because the persons of one case have the same names apart from
    // case. The order of the list is checked too.
    std::vector<std::string> notFoundDates;
    // How many pairings joined two different dates once spaces are trimmed. In
    // "OwnerAfterLeaversAccount" the account dated "7" receives "9", which counts, and the account
    // dated "1" receives "1", which does not: 1 in all.
    long long datesDiffer;
};

// Each case needs the whole file to be known before anyone falls back on an account of another
// date. In "NewcomerBeforeOwner", pairing one by one would give the only account to "9", and its
// owner "1" would end up not found. Claims by equal date are settled first; newcomers then take
// what is free, in file order, as "TwoWithoutOwner" shows with "8" before "9".
const ImportCase ImportCases[] = {
    // A newcomer of the same names comes first: the owner keeps the account.
    {"NewcomerBeforeOwner",
     {{"a", "DUPONT", "Jean", "1"}},
     {{"DUPONT", "Jean", "9"}, {"DUPONT", "Jean", "1"}},
     {"1"},
     {"9"},
     0},
    // The owner comes after a leaver's account of the same names.
    {"OwnerAfterLeaversAccount",
     {{"leaver", "DUPONT", "Jean", "7"}, {"owner", "DUPONT", "Jean", "1"}},
     {{"DUPONT", "Jean", "9"}, {"DUPONT", "Jean", "1"}},
     {"9", "1"},
     {},
     1},
    // In the case pass too.
    {"CasePass",
     {{"a", "DUPONT", "Jean", "1"}},
     {{"Dupont", "JEAN", "9"}, {"dupont", "jean", "1"}},
     {"1"},
     {"9"},
     0},
    // Nobody else claims it: the account is paired despite its date.
    {"NoOwnerInTheFile", {{"a", "DUPONT", "Jean", "1"}}, {{"DUPONT", "Jean", "9"}}, {"9"}, {}, 1},
    // Read twice in one file after the fallback: paired once.
    {"FallbackPersonTwice",
     {{"a", "DUPONT", "Jean", "1"}},
     {{"DUPONT", "Jean", "9"}, {"DUPONT", "Jean", "9"}},
     {"9"},
     {},
     1},
    // Two newcomers of one account: the first in the file takes it.
    {"TwoWithoutOwner",
     {{"a", "DUPONT", "Jean", "1"}},
     {{"DUPONT", "Jean", "8"}, {"DUPONT", "Jean", "9"}},
     {"8"},
     {"9"},
     1},
    // Dates with spaces are other dates, but not different ones once trimmed.
    {"TrimmedDatesDoNotDiffer",
     {{"a", "DUPONT", "Jean", "1"}},
     {{"DUPONT", "Jean", " 1"}},
     {" 1"},
     {},
     0},
};

class ImportPersonsTest : public WorkStateTest, public ::testing::WithParamInterface<ImportCase> {};

TEST_P(ImportPersonsTest, OwnAccountsFirst) {
    const ImportCase& c = GetParam();
    Load(c.accounts);
    TPersonList file;
    // Names get the same conversion as in Load. Without it an accented name in the file would not
    // have the bytes of the account's name.
    for (const Person& p : c.file) {
        file.push_back({Win1252(p.surname), Win1252(p.givenNames), p.birthDate});
    }
    // The list is handed over by move and must not be read afterwards. What the test checks comes
    // from State and from the outcome.
    const TOutcome outcome = State.ImportPersons(std::move(file));
    std::vector<std::string> newDates;
    for (const TAccountRow& row : State.Accounts()) {
        // The dash marks a free row, so it cannot be confused with a row whose person has an empty
        // birth date.
        newDates.push_back(row.HasPerson ? row.NewBirthDate.Str() : "-");
    }
    std::vector<std::string> notFoundDates;
    for (const TNotFoundRow row : State.NotFound()) {
        notFoundDates.emplace_back(row.BirthDate);
    }
    // Compared as whole lists in account order, so a person on the wrong row fails the test even
    // if the right people were paired.
    EXPECT_EQ(newDates, c.newDates);
    EXPECT_EQ(notFoundDates, c.notFoundDates);
    EXPECT_EQ(outcome.DatesDiffer, c.datesDiffer);
}

INSTANTIATE_TEST_SUITE_P(Cases, ImportPersonsTest, ::testing::ValuesIn(ImportCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(WorkStateTest, SecondImportOfTheSameFileChangesNothing) {
    // Homonyms: each person finds the row that holds it before a free row
    // of its date further down, and none goes twice.
    Load({{"a", "DUPONT", "Jean", "2"},
          {"b", "DUPONT", "Jean", "2"},
          {"c", "DUPONT", "Jean", "1"},
          {"d", "DUPONT", "Jean", ""}});
    // Builds a new list on each call, because ImportPersons takes over the one it is given and the
    // test needs the same file three times.
    const auto file = [] {
        TPersonList persons;
        for (const char* date : {"2", "3", "1", "2"}) {
            persons.push_back({"DUPONT", "Jean", date});
        }
        return persons;
    };
    // "2" takes row 0 and "1" takes row 2 by equal date. "3" has no row of its date and goes to
    // row 3, which has none. The last "2" repeats the first person, so row 1 stays free although
    // its date fits.
    State.ImportPersons(file());
    EXPECT_EQ(Row(0).NewBirthDate, "2");
    EXPECT_FALSE(Row(1).HasPerson); // the second "2" is the same person
    EXPECT_EQ(Row(2).NewBirthDate, "1");
    EXPECT_EQ(Row(3).NewBirthDate, "3");
    // Two rounds, because the end of the first one moves a person off its row and back. The second
    // round then checks that a row filled by hand is recognised as well as one filled by an
    // import.
    for (int i = 0; i < 2; ++i) {
        const TOutcome again = State.ImportPersons(file());
        EXPECT_TRUE(again.AccountRows.empty());
        EXPECT_TRUE(State.NotFound().empty());
        EXPECT_FALSE(Row(1).HasPerson);
        // A person taken off its row and put back between two files.
        State.FreeAccountRow(2);
        // The not-found list was empty before the row was freed, so the person is at index 0 and
        // returns to the row it left.
        State.DropOnAccounts(TList::NotFound, 0, 2);
    }
}

TEST_F(WorkStateTest, RerunAfterPartialWriteKeepsAccentedHomonymsApart) {
    // Two pupils DUPONT Hélène, once written Helene in both accounts; only
    // row "b" was written since: read again, each pupil keeps its account.
    Load({{"a", "DUPONT", "Helene", "01/01/2010"}, {"b", "DUPONT", "Hélène", "02/02/2011"}});
    // Row 1 matches these names exactly but has another date. Row 0 matches only after
    // simplification but has the same date, and it wins. Taking row 1 here would leave the second
    // pupil without an account.
    Import({"DUPONT", "Hélène", "01/01/2010"});
    Import({"DUPONT", "Hélène", "02/02/2011"});
    EXPECT_EQ(Row(0).NewBirthDate, "01/01/2010");
    // The account still says Helene, so the accent remains to be written, which is a major change.
    // The other row already has the right spelling.
    EXPECT_EQ(Row(0).Mark, MarkMajorChange);
    EXPECT_EQ(Row(1).NewBirthDate, "02/02/2011");
    EXPECT_EQ(Row(1).Mark, MarkAlreadyRight);
    EXPECT_TRUE(State.NotFound().empty());
}

TEST_F(WorkStateTest, TakenRowInEarlierPassGivesWayToAFreeOne) {
    Load({{"a", "DUPONT", "Jean", ""}, {"b", "DUPONT", "Jéan", ""}});
    // Takes row 0 by exact match, so that the best match for the next person is already held.
    Import({"DUPONT", "Jean", ""});
    // The case pass finds row 0, taken by another person: the free row of
    // the simplified pass is this one's.
    Import({"dupont", "JEAN", ""});
    // The row takes the spelling of the file, in lower case, which also shows which of the two
    // persons landed here.
    EXPECT_EQ(Row(1).NewSurname, "dupont");
    EXPECT_TRUE(State.NotFound().empty());
}

TEST_F(WorkStateTest, SearchFollowsSortsAndWrites) {
    Load({{"z", "DUPONT", "Jean", ""}, {"a", "DUPONT", "Jean", ""}, {"m", "MARTIN", "Paul", ""}});
    // A first search before the sorts, so that anything the search remembers about positions would
    // be out of date after them.
    EXPECT_EQ(State.FindAccountRow("DUPONT", "Jean", ""), 0);
    State.SortAccountsByColumn(0); // by mark, then current names: order kept
    State.SortAccountsByColumn(0); // by login: a, m, z
    EXPECT_EQ(Logins(), (std::vector<std::string>{"a", "m", "z"}));
    EXPECT_EQ(State.FindAccountRow("DUPONT", "Jean", ""), 0);
    // MARTIN was row 2 when loaded and is row 1 after the sort by login. An answer of 2 would mean
    // that the search still used the old positions.
    EXPECT_EQ(State.FindAccountRow("MARTIN", "Paul", ""), 1);
    // A written row is found by its new names, no longer by its old ones.
    Import({"MARTIN", "Pierre Paul", ""});
    ASSERT_EQ(State.NotFound().size(), 1U);
    State.DropOnAccounts(TList::NotFound, 0, 1);
    ASSERT_EQ(State.PendingRows(), std::vector<int>{1});
    // Recording the write makes the new names the current ones. The row then has nothing left to
    // change, which turns its mark to already right and empties the pending work.
    State.RecordWrite(1);
    EXPECT_EQ(Row(1).Surname, "MARTIN");
    EXPECT_EQ(Row(1).GivenNames, "Pierre Paul");
    EXPECT_EQ(Row(1).Mark, MarkAlreadyRight);
    EXPECT_FALSE(State.HasPendingChanges());
    EXPECT_EQ(State.FindAccountRow("MARTIN", "Paul", ""), -1);
    // Lower case on purpose: the case pass must know the written names too, not just the exact
    // pass.
    EXPECT_EQ(State.FindAccountRow("martin", "pierre paul", ""), 1);
}

// --- Pairing by surname and first given name ---

const std::string CheckRed =
    "Prenez le temps de v\xE9rifier dans la liste des utilisateurs KOVA les lignes avec un point "
    "rouge.";
// The line of a final message that counts the paired persons of another
// date: none when there are none.
std::string DatesDiffer(int count) {
    // With no such person the line disappears entirely, including its newline, so the message
    // never says "0" here.
    if (count == 0) {
        return {};
    }
    return Win1252("Dont avec une date de naissance différente de celle du compte : ") +
           std::to_string(count) + "\n";
}

TEST_F(WorkStateTest, EmptyNotFoundListOnlySaysSo) {
    Load({{"a", "DUPONT", "Jean", "1"}});
    for (int command = 0; command < 3; ++command) {
        // Cleared for each command, so the comparison below proves that each one shows exactly one
        // message.
        Ui.Messages.clear();
        const TChangeReport report = command == 0   ? State.PairBySurnameAndFirstGivenName()
                                     : command == 1 ? State.PairByBirthDate()
                                                    : State.PairByNearNames();
        EXPECT_EQ(Ui.Messages, std::vector<std::string>{Win1252(
                                   "Aucun changement.\nLa liste des utilisateurs non trouvés "
                                   "est vide.")});
        EXPECT_TRUE(report.Empty());
        // An account is loaded and yet the tooltip keeps its initial text: with an empty list the
        // commands stop before refreshing the counts.
        EXPECT_EQ(State.AccountsTooltip(), "Aucun nom");
    }
}

TEST_F(WorkStateTest, PairsBySurnameAndFirstGivenName) {
    Load({
        {"taken", "MARTIN", "Jean", ""},             // 0: holds someone
        {"martin", "Martin", "Jean", ""},            // 1
        {"lou", "DURAND", "Lou", ""},                // 2
        {"helene", "PETIT", "Helene", "01/01/2001"}, // 3
        {"other", "MARTIN", "Jean", ""},             // 4: second free MARTIN Jean
    });
    // The exact match takes row 0 ahead of row 1, which differs in case. The date "x" makes this
    // person different from those listed below.
    Import({"MARTIN", "Jean", "x"});
    ASSERT_TRUE(Row(0).HasPerson);
    // The not-found list, in this order.
    const std::vector<Person> persons = {
        {"MARTIN", "Jean Pierre", "05/05/2005"}, // -> row 1 (row 0 is taken)
        {"DURAND", "Lou Anne", ""},              // "Lou Anne" against "Lou": stays
        {"PETIT", "Hélène Marie", "09/09/2009"}, // -> row 3, dates differ
        {"MARTIN", "Jean Paul", ""},             // -> row 4
        {"MARTIN", "Jean Luc", ""},              // no free row left: stays
        {"MARTIN", "?!", ""},                    // given names simplify to nothing: skipped
    };
    for (const Person& p : persons) {
        // Straight to the not-found list: no account carries these exact names.
        EXPECT_EQ(Import(p).NotFoundEdits.size(), 1U) << p.givenNames;
    }
    // The command hands changes over before its message and returns the rest, so the two are put
    // together before they are checked.
    const TChangeReport report = Everything(State.PairBySurnameAndFirstGivenName());
    EXPECT_EQ(Row(1).NewSurname, "MARTIN");
    EXPECT_EQ(Row(1).NewGivenNames, "Jean Pierre");
    EXPECT_EQ(Row(1).NewBirthDate, "05/05/2005");
    // Adding a second given name is a major change even though the surname differs only in case.
    EXPECT_EQ(Row(1).Mark, MarkMajorChange);
    EXPECT_FALSE(Row(2).HasPerson);
    EXPECT_EQ(Row(3).NewGivenNames, Win1252("Hélène Marie"));
    EXPECT_EQ(Row(4).NewGivenNames, "Jean Paul");
    ASSERT_EQ(State.NotFound().size(), 3U);
    EXPECT_EQ(State.NotFound()[0].GivenNames, "Lou Anne");
    EXPECT_EQ(State.NotFound()[1].GivenNames, "Jean Luc");
    EXPECT_EQ(State.NotFound()[2].GivenNames, "?!");
    EXPECT_EQ(report.AccountRows, (std::vector<int>{1, 3, 4}));
    // Going from the bottom keeps the smaller row numbers valid while rows disappear. From the
    // top, the same three removals would have to be given as 0, 1 and 1.
    ASSERT_EQ(report.NotFoundEdits.size(), 3U); // removed bottom up: 3, 2, 0
    EXPECT_EQ(report.NotFoundEdits[0].Row, 3);
    EXPECT_EQ(report.NotFoundEdits[2].Row, 0);
    EXPECT_TRUE(report.CountsRefreshed);
    // Handed to the window before the message, not after.
    EXPECT_EQ(Ui.ChangesShownAt.back(), Ui.Shown.size() - 1);
    EXPECT_EQ(State.NotFoundTooltip(), "Nombre de personnes : 3");
    // Only Hélène Marie counts as having another date, 09/09/2009 against 01/01/2001. Jean Pierre
    // has a date but row 1 has none, which is not a difference.
    EXPECT_EQ(Ui.Messages.back(),
              Win1252("Nombre d'utilisateurs avec même nom et même premier prénom déplacés : 3\n") +
                  DatesDiffer(1) + CheckRed);
    // Nothing left to pair: the message says 0.
    State.PairBySurnameAndFirstGivenName();
    EXPECT_EQ(Ui.Messages.back(),
              Win1252("Nombre d'utilisateurs avec même nom et même premier prénom déplacés : 0\n") +
                  DatesDiffer(0) + CheckRed);
}

TEST_F(WorkStateTest, BatchPairsByFirstGivenNameOnlyWhereDatesAgree) {
    Load({
        {"a", "MARTIN", "Jean", "01/02/2004"},
        {"b", "MARTIN", "Jean", "05/06/2007"},
        {"c", "MARTIN", "Jean", "09/09/2009"},
    });
    const std::vector<Person> persons = {
        {"MARTIN", "Jean Pierre", "05/06/2007"}, // -> b, over a
        {"MARTIN", "Jean Paul", "11/11/2011"},   // no date agrees: stays
        {"MARTIN", "Jean Luc", "02/01/2004"},    // day and month swapped -> a
        {"MARTIN", "Jean Marc", " 09/09/2008"},  // one digit away -> c
        {"MARTIN", "Jean Yves", ""},             // no date, no free row left: stays
    };
    for (const Person& p : persons) {
        Import(p);
    }
    // Starts at -1, a value no count can have, so the test also shows that the command writes the
    // result.
    long long left = -1;
    // With MustAgree a date may be equal, have day and month swapped, or be one digit away. Jean
    // Pierre passes over row 0, dated 01/02/2004, and takes row 1, whose date is his own.
    State.PairBySurnameAndFirstGivenName(TBirthDateRule::MustAgree, &left);
    EXPECT_EQ(Row(0).NewGivenNames, "Jean Luc");
    EXPECT_EQ(Row(1).NewGivenNames, "Jean Pierre");
    EXPECT_EQ(Row(2).NewGivenNames, "Jean Marc");
    EXPECT_EQ(State.NotFound().size(), 2U);
    // Two persons stay but one is counted: Jean Paul, whose date agrees with no account. Jean Yves
    // has no date to disagree and finds no free row, so he is left for another reason.
    EXPECT_EQ(left, 1);
    EXPECT_EQ(Ui.Messages.back(),
              Win1252("Nombre d'utilisateurs avec même nom et même premier prénom déplacés : 3\n") +
                  DatesDiffer(2) + CheckRed +
                  Win1252("\nLaissés dans la liste des non trouvés, leur date de naissance ne "
                          "concordant pas avec celle du compte : 1"));
}

TEST_F(WorkStateTest, BatchFirstGivenNameTriesTheSameDateFirst) {
    // A row one digit away, one without a date, then the person's own: the
    // own row is taken, and the next person still finds the near one.
    Load({
        {"near", "MARTIN", "Jean", "01/02/2005"},
        {"none", "MARTIN", "Jean", " "},
        {"own", "MARTIN", "Jean", "01/02/2004"},
    });
    Import({"MARTIN", "Jean Pierre", "01/02/2004"});
    Import({"MARTIN", "Jean Paul", "01/02/2005 "});
    Import({"MARTIN", "Jean Luc", "01/03/2004"}); // agrees with the rows left: the first
    // Equal dates are settled before near ones. Jean Pierre's 01/02/2004 is one digit from row 0
    // and equal to row 2; had he taken row 0, Jean Paul would have lost the row of his own date.
    // The second argument is optional and left out here.
    State.PairBySurnameAndFirstGivenName(TBirthDateRule::MustAgree);
    EXPECT_EQ(Row(0).NewGivenNames, "Jean Paul");
    // The account's date is a single space, which counts as no date and so does not disagree with
    // 01/03/2004.
    EXPECT_EQ(Row(1).NewGivenNames, "Jean Luc");
    EXPECT_EQ(Row(2).NewGivenNames, "Jean Pierre");
    EXPECT_TRUE(State.NotFound().empty());
}

// --- Pairing by birth date ---

std::string Question(const std::string& account, const std::string& person) {
    // The prefix is how the scripted interface records a question, as opposed to "message: ". Only
    // the fixed text is converted here; the two descriptions are joined as given, so an accented
    // one would have to be converted by the caller.
    return "question: " +
           Win1252("Les deux personnes suivantes ont la même date de naissance\n\nUtilisateur KOVA "
                   "existant déjà :\n") +
           account + Win1252("\n\nPersonne présente dans les fichiers :\n") + person +
           Win1252("\n\nS'agit-il de la même personne ?");
}

class BirthDateTest : public WorkStateTest {
protected:
    void SetUp() override {
        Load({
            {"a", "ALPHA", "Anne", "01/02/2004"},
            {"e", "EMPTY", "Eve", ""},
            {"b", "BETA", "Bea", " 01/02/2004 "},
            {"t", "TAKEN", "Tom", "01/02/2004"},
            {"c", "GAMMA", "Cy", "01/02/2004"},
        });
        // Exact names, so this fills row 3. An account of the shared date is then already held and
        // must not be offered.
        State.PairImportedPerson("TAKEN", "Tom", "");
        State.PairImportedPerson("NEW", "Nina", "01/02/2004 ");
        // A blank date is not a date in common: this person must not be matched with EMPTY, whose
        // date is empty too.
        State.PairImportedPerson("NODATE", "Nora", "  ");
        // The same day written without zeros. Dates are compared as text after trimming, so this
        // one matches no account and raises no question.
        State.PairImportedPerson("SHORT", "Sam", "1/2/2004");
        // Drops anything recorded during the set-up, so tests can compare the whole of Shown and
        // count from zero.
        Ui.Shown.clear();
    }
};

TEST_F(BirthDateTest, AsksInAccountOrderAndPairsOnOui) {
    // One answer for each question, used in order: ALPHA and BETA are refused, GAMMA is accepted.
    Ui.Answers = {Answer::No, Answer::No, Answer::Yes};
    const TChangeReport report = Everything(State.PairByBirthDate());
    // The questions show trimmed dates, although the account of BETA and the person NEW are stored
    // with spaces around theirs.
    const std::vector<std::string> expected = {
        Question("ALPHA Anne 01/02/2004", "NEW Nina 01/02/2004"),
        Question("BETA Bea 01/02/2004", "NEW Nina 01/02/2004"),
        Question("GAMMA Cy 01/02/2004", "NEW Nina 01/02/2004"),
        "message: " + Win1252("Nombre d'utilisateurs trouvés par la date de naissance : 1\n") +
            DatesDiffer(0) + CheckRed,
    };
    EXPECT_EQ(Ui.Shown, expected);
    // The person's date as it was stored, untrimmed.
    EXPECT_EQ(Row(4).NewBirthDate, "01/02/2004 ");
    EXPECT_EQ(Row(4).Mark, MarkMajorChange);
    EXPECT_EQ(NotFoundSurnames(), (std::vector<std::string>{"NODATE", "SHORT"}));
    // Row 3 is absent: its pairing belongs to the set-up and was returned there, not handed to the
    // interface.
    EXPECT_EQ(report.AccountRows, std::vector<int>{4});
    EXPECT_TRUE(report.CountsRefreshed);
    // The pairing and the counts reach the window before the final message.
    EXPECT_EQ(Ui.ChangesShownAt, (std::vector<std::size_t>{3}));
}

TEST_F(BirthDateTest, AnnulerStopsButStillRefreshesAndReports) {
    Ui.Answers = {Answer::Cancel};
    const TChangeReport report = Everything(State.PairByBirthDate());
    // One question, then the result. Cancel ends the questions at once but does not skip the final
    // message.
    ASSERT_EQ(Ui.Shown.size(), 2U);
    EXPECT_EQ(Ui.Shown[1], "message: " +
                               Win1252("Nombre d'utilisateurs trouvés par la date de naissance : "
                                       "0\n") +
                               DatesDiffer(0) + CheckRed);
    EXPECT_EQ(State.NotFound().size(), 3U);
    EXPECT_TRUE(report.CountsRefreshed);
    // The five account rows are counted whether they hold a person or not. The text also proves
    // that the counts were refreshed after the cancel.
    EXPECT_EQ(State.AccountsTooltip(), "Nombre de personnes : 5");
}

TEST_F(BirthDateTest, PairedAccountIsNoLongerOffered) {
    // A second person of the same date: after the first takes ALPHA, the
    // questions for it start at BETA.
    State.PairImportedPerson("NEXT", "Ned", "01/02/2004");
    Ui.Shown.clear();
    // The first answer gives ALPHA to NEW, which ends the questions for NEW. The two refusals are
    // for NEXT, so with the final message four items are shown.
    Ui.Answers = {Answer::Yes, Answer::No, Answer::No};
    State.PairByBirthDate();
    ASSERT_EQ(Ui.Shown.size(), 4U);
    EXPECT_EQ(Ui.Shown[1], Question("BETA Bea 01/02/2004", "NEXT Ned 01/02/2004"));
    EXPECT_EQ(Ui.Shown[2], Question("GAMMA Cy 01/02/2004", "NEXT Ned 01/02/2004"));
    EXPECT_EQ(Row(0).NewSurname, "NEW");
}

// --- Pairing by near names ---

std::string NearQuestion(int score, const std::string& account, const std::string& person) {
    // Same layout as the birth date question, with the score in the first sentence. The score is
    // part of the text compared, so a change in the scoring breaks these tests.
    return "question: " +
           Win1252("Les deux personnes suivantes ont des noms proches (ressemblance : ") +
           std::to_string(score) + Win1252(" sur 100)\n\nUtilisateur KOVA existant déjà :\n") +
           account + Win1252("\n\nPersonne présente dans les fichiers :\n") + person +
           Win1252("\n\nS'agit-il de la même personne ?");
}

std::string NearResult(int count, int datesDiffer) {
    return "message: " + Win1252("Nombre d'utilisateurs trouvés par les noms proches : ") +
           std::to_string(count) + "\n" + DatesDiffer(datesDiffer) + CheckRed;
}

class NearNamesCommandTest : public WorkStateTest {
protected:
    void SetUp() override {
        Load({
            {"dupont", "DUPONT", "Marie", "01/02/2004"},
            {"lefebre", "LEFEBRE", "Paul", "03/04/2005"},
            {"fontaine", "FONTAINE", "Marie", ""},
            {"taken", "LEFEBVRE", "Paul", "03/04/2005"},
            {"durand", "DURAND", "Marie", "01/02/2004"},
        });
        // Fills the row called "taken" by exact names. The person of the same names listed below
        // then finds it held and has to be offered LEFEBRE.
        State.PairImportedPerson("LEFEBVRE", "Paul", "");
        // The not-found list, in this order.
        State.PairImportedPerson("FONTAINE-ROY", "Marie", "01/02/2004");
        State.PairImportedPerson("LEFEBVRE", "Paul", " 03/04/2005 ");
        State.PairImportedPerson("MARTIN", "Marie", "01/02/2004");
        State.PairImportedPerson("BERNARD", "Marie", "01/02/2004");
        Ui.Shown.clear();
    }
};

TEST_F(NearNamesCommandTest, AsksBestFirstAndPairsOnOui) {
    // FONTAINE-ROY: Non, Non, Oui; LEFEBVRE: Oui; MARTIN and BERNARD:
    // nothing, DUPONT and DURAND having been offered once already.
    Ui.Answers = {Answer::No, Answer::No, Answer::Yes, Answer::Yes};
    // A refused account is not offered to anyone else. That is why MARTIN and BERNARD, who share
    // their given name and date with DUPONT and DURAND, raise no question here.
    const TChangeReport report = Everything(State.PairByNearNames());
    const std::string fontaineRoy = "FONTAINE-ROY Marie 01/02/2004";
    // For one person the scores go down, 70, 70, 69, and equal scores follow the account order:
    // DUPONT is row 0 and DURAND row 4. An account without a date leaves a trailing space after
    // its names.
    const std::vector<std::string> expected = {
        NearQuestion(70, "DUPONT Marie 01/02/2004", fontaineRoy),
        NearQuestion(70, "DURAND Marie 01/02/2004", fontaineRoy),
        NearQuestion(69, "FONTAINE Marie ", fontaineRoy),
        NearQuestion(94, "LEFEBRE Paul 03/04/2005", "LEFEBVRE Paul 03/04/2005"),
        NearResult(2, 0),
    };
    EXPECT_EQ(Ui.Shown, expected);
    // The rows hold the persons as stored, with the marks a drop would give.
    EXPECT_EQ(Row(2).NewSurname, "FONTAINE-ROY");
    EXPECT_EQ(Row(2).NewBirthDate, "01/02/2004");
    EXPECT_EQ(Row(2).Mark, MarkMajorChange);
    EXPECT_EQ(Row(1).NewSurname, "LEFEBVRE");
    // Stored with its spaces, although the question showed it trimmed. Trimmed, it equals the
    // account's date, so the result counts no differing date.
    EXPECT_EQ(Row(1).NewBirthDate, " 03/04/2005 ");
    EXPECT_EQ(Row(1).Mark, MarkMajorChange);
    EXPECT_FALSE(Row(0).HasPerson);
    EXPECT_EQ(NotFoundSurnames(), (std::vector<std::string>{"MARTIN", "BERNARD"}));
    // In ascending order, although row 2 was paired before row 1.
    EXPECT_EQ(report.AccountRows, (std::vector<int>{1, 2}));
    EXPECT_TRUE(report.CountsRefreshed);
    EXPECT_EQ(State.NotFoundTooltip(), "Nombre de personnes : 2");
    EXPECT_EQ(State.LabelAFaire(), "2 modifications importantes");
    // Each "Oui" reaches the window before the next question, the counts
    // before the final message.
    EXPECT_EQ(Ui.ChangesShownAt, (std::vector<std::size_t>{3, 4}));
}

TEST_F(NearNamesCommandTest, AnnulerStopsButStillRefreshesAndReports) {
    Ui.Answers = {Answer::No, Answer::Cancel};
    const TChangeReport report = Everything(State.PairByNearNames());
    ASSERT_EQ(Ui.Shown.size(), 3U);
    EXPECT_EQ(Ui.Shown[2], NearResult(0, 0));
    EXPECT_EQ(State.NotFound().size(), 4U);
    // The set-up did put a person on row 3, but with exact names, which leaves nothing to write
    // even though the dates differ.
    EXPECT_FALSE(State.HasPendingChanges());
    EXPECT_TRUE(report.CountsRefreshed);
    EXPECT_EQ(State.AccountsTooltip(), "Nombre de personnes : 5");
}

TEST_F(NearNamesCommandTest, AllOuiGivesTheBatchSuggestions) {
    // Computed before the command runs, since accepting a suggestion changes both of its inputs.
    const std::vector<TNearCandidate> suggested =
        BestCandidateEach(State.Accounts(), State.NotFound());
    // Copies the names while the list is whole. Accepted persons leave it, and suggested[i] refers
    // to the position each person had at the start.
    std::vector<std::string> persons;
    for (const TNotFoundRow row : State.NotFound()) {
        persons.emplace_back(row.Surname);
    }
    Ui.DefaultAnswer = Answer::Yes;
    State.PairByNearNames();
    for (std::size_t i = 0; i < suggested.size(); ++i) {
        // A negative row means that nobody was suggested for this person, so there is no account
        // to look at.
        if (suggested[i].Row >= 0) {
            EXPECT_EQ(Row(suggested[i].Row).NewSurname, persons[i]) << persons[i];
        }
    }
    // MARTIN is paired here but raised no question in the test above: an accepted first choice
    // leaves the next accounts available, while refusals use them up.
    EXPECT_EQ(NotFoundSurnames(), std::vector<std::string>{"BERNARD"});
}

// Two persons close to one account: it is offered to the closer one only,
// although the other comes first; the other is offered its next account.
TEST_F(WorkStateTest, NearNamesOffersAnAccountToOnePersonOnly) {
    // Imported before any account exists, so both go to the not-found list. With the accounts
    // loaded first, DUPONT would be paired at once by exact names.
    Import({"DUPOND", "Marie", "01/02/2004"});
    Import({"DUPONT", "Marie", "01/02/2004"});
    Load({{"a", "DUPONT", "Marie", "01/02/2004"}, {"b", "DUPONT", "Marie", "01/02/2005"}});
    Ui.Answers = {Answer::No, Answer::Yes};
    State.PairByNearNames();
    // Account and person read exactly the same, so one string serves for both sides of the
    // question.
    const std::string closer = "DUPONT Marie 01/02/2004";
    // DUPOND comes first in the list, yet his question is about the second account, at 82. The
    // first account is kept for DUPONT, who matches it fully at 100.
    const std::vector<std::string> expected = {
        NearQuestion(82, "DUPONT Marie 01/02/2005", "DUPOND Marie 01/02/2004"),
        NearQuestion(100, closer, closer),
        NearResult(1, 0),
    };
    EXPECT_EQ(Ui.Shown, expected);
    EXPECT_EQ(Row(0).NewSurname, "DUPONT");
    EXPECT_FALSE(Row(1).HasPerson); // refused, and offered to nobody else
}

// --- Manual moves ---

class MovesTest : public WorkStateTest {
protected:
    void SetUp() override {
        Load({
            {"free1", "DUPONT", "Jean", ""},
            {"held", "DURAND", "Paul", ""},
            {"free2", "PETIT", "Lea", ""},
        });
        // Differs from the account in case alone, so row 1 is held with a minor change. Later
        // tests rely on this being the one occupied row.
        Import({"Durand", "Paul", "7"});
        // These three match no account and form the not-found list in this order, at indexes 0 to
        // 2. SEUL has no given names, which matters for the status text.
        Import({"MARTIN", "Jean Pierre", "1"});
        Import({"SEUL", "", "2"});
        Import({"TROIS", "Tom", "3"});
        Ui.Shown.clear();
    }
};

TEST_F(MovesTest, NotFoundPersonOnFreeRow) {
    // The arguments are the list dragged from, the row selected in it, and the account row under
    // the drop.
    const TChangeReport report = State.DropOnAccounts(TList::NotFound, 0, 0);
    EXPECT_EQ(Row(0).NewSurname, "MARTIN");
    EXPECT_EQ(Row(0).NewBirthDate, "1");
    EXPECT_EQ(Row(0).Mark, MarkMajorChange);
    EXPECT_EQ(Ui.Status, Win1252("MARTIN Jean Pierre vient d'être déplacé."));
    EXPECT_EQ(NotFoundSurnames(), (std::vector<std::string>{"SEUL", "TROIS"}));
    EXPECT_EQ(report.AccountRows, std::vector<int>{0});
    ASSERT_EQ(report.NotFoundEdits.size(), 1U);
    EXPECT_EQ(report.NotFoundEdits[0].What, TRowEdit::Remove);
    EXPECT_EQ(report.NotFoundEdits[0].Row, 0);
    EXPECT_EQ(State.NotFoundTooltip(), "Nombre de personnes : 2");
    // Only the new pairing counts as major. The person on row 1 is a minor change and has its own
    // label.
    EXPECT_EQ(State.LabelAFaire(), "1 modification importante");
    // Empty given names: a single space before the fixed words.
    State.DropOnAccounts(TList::NotFound, 0, 2);
    EXPECT_EQ(Ui.Status, Win1252("SEUL vient d'être déplacé."));
}

struct RefusedDrop {
    const char* name;
    TList source;
    // A row of the source list, or -1 when nothing is selected.
    int selected;
    // An account row, or -1 for a drop below the last one. The fixture has rows 0 to 2, so 3 is
    // just past the end.
    int target;
    const char* status; // "" when nothing at all is said
};

// Parameters print by name in the test list.
void PrintTo(const RefusedDrop& c, std::ostream* os) {
    *os << c.name;
}

// An occupied target is reported first, even when there is no selection to move. The other
// refusals are silent: a position outside a list, a free row with nobody to move, or a source that
// is neither list.
const RefusedDrop RefusedDrops[] = {
    {"OnHeldRowFromNotFound", TList::NotFound, 0, 1, "Supprimez avant d'en placer un autre"},
    {"HeldRowOnItself", TList::Accounts, 1, 1, "Supprimez avant d'en placer un autre"},
    {"OnHeldRowWithoutSelection", TList::Accounts, -1, 1, "Supprimez avant d'en placer un autre"},
    {"BelowTheLastRow", TList::NotFound, 0, -1, ""},
    {"PastTheEnd", TList::NotFound, 0, 3, ""},
    {"FreeRowOnItself", TList::Accounts, 0, 0, ""},
    {"FreeRowOnFreeRow", TList::Accounts, 2, 0, ""},
    {"NoSelection", TList::NotFound, -1, 0, ""},
    {"SelectionPastTheEnd", TList::NotFound, 3, 0, ""},
    {"OtherSource", TList::Other, 0, 0, ""},
};

class RefusedDropTest : public MovesTest, public ::testing::WithParamInterface<RefusedDrop> {};

TEST_P(RefusedDropTest, ChangesNothing) {
    const RefusedDrop& c = GetParam();
    const auto accountsBefore = Logins();
    const TChangeReport report = State.DropOnAccounts(c.source, c.selected, c.target);
    EXPECT_TRUE(report.Empty());
    EXPECT_EQ(State.NotFound().size(), 3U);
    EXPECT_TRUE(Row(1).HasPerson);
    EXPECT_FALSE(Row(0).HasPerson);
    EXPECT_FALSE(Row(2).HasPerson);
    EXPECT_EQ(Ui.Status, c.status);
    // A status text is recorded in Shown as well, so this also proves that a silent refusal opened
    // no question or message.
    EXPECT_EQ(Ui.Shown.size(), std::string(c.status).empty() ? 0U : 1U);
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedDropTest, ::testing::ValuesIn(RefusedDrops),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(MovesTest, AccountRowToFreeAccountRow) {
    // A person can go straight from one account to another. The row it leaves returns to
    // unchanged, and both rows are reported because both have to be redrawn.
    const TChangeReport report = State.DropOnAccounts(TList::Accounts, 1, 2);
    EXPECT_FALSE(Row(1).HasPerson);
    EXPECT_EQ(Row(1).Mark, MarkUnchanged);
    EXPECT_EQ(Row(2).NewSurname, "Durand");
    EXPECT_EQ(Row(2).NewBirthDate, "7");
    EXPECT_EQ(Row(2).Mark, MarkMajorChange);
    EXPECT_EQ(Ui.Status, Win1252("Durand Paul vient d'être déplacé."));
    EXPECT_EQ(report.AccountRows, (std::vector<int>{1, 2}));
    EXPECT_TRUE(report.NotFoundEdits.empty());
}

TEST_F(MovesTest, AccountRowOnNotFoundList) {
    // Over the third row: the person becomes the third row.
    TChangeReport report = State.DropOnNotFound(TList::Accounts, 1, 2);
    EXPECT_EQ(NotFoundSurnames(), (std::vector<std::string>{"MARTIN", "SEUL", "Durand", "TROIS"}));
    EXPECT_EQ(State.NotFound()[2].BirthDate, "7");
    // No full stop here, unlike the text for a drop on an account. The comparison is exact, so the
    // difference counts.
    EXPECT_EQ(Ui.Status, Win1252("Durand Paul vient d'être déplacé"));
    EXPECT_FALSE(Row(1).HasPerson);
    EXPECT_EQ(Row(1).Mark, MarkUnchanged);
    ASSERT_EQ(report.NotFoundEdits.size(), 1U);
    EXPECT_EQ(report.NotFoundEdits[0].Row, 2);
    EXPECT_TRUE(report.CountsRefreshed);
    // Below the last row: appended.
    State.DropOnAccounts(TList::NotFound, 0, 0);
    // A target of -1 means below the last row. Three persons are left after MARTIN moved out, so
    // he comes back at index 3 and not at his old place.
    report = State.DropOnNotFound(TList::Accounts, 0, -1);
    EXPECT_EQ(NotFoundSurnames(), (std::vector<std::string>{"SEUL", "Durand", "TROIS", "MARTIN"}));
    EXPECT_EQ(report.NotFoundEdits[0].Row, 3);
}

TEST_F(MovesTest, NotFoundListRefusesFreeRowsAndOtherSources) {
    // Row 0 is free, so there is nobody to take off it.
    EXPECT_TRUE(State.DropOnNotFound(TList::Accounts, 0, 0).Empty());
    EXPECT_TRUE(State.DropOnNotFound(TList::NotFound, 0, 1).Empty());
    EXPECT_TRUE(State.DropOnNotFound(TList::Accounts, -1, 0).Empty());
    // Static and given only the source list, so these answers depend on no row and no selection.
    EXPECT_FALSE(TWorkState::AcceptsDropOnNotFound(TList::NotFound));
    EXPECT_TRUE(TWorkState::AcceptsDropOnNotFound(TList::Accounts));
    EXPECT_TRUE(TWorkState::AcceptsDropOnAccounts(TList::NotFound));
    EXPECT_FALSE(TWorkState::AcceptsDropOnAccounts(TList::Other));
    EXPECT_EQ(State.NotFound().size(), 3U);
    EXPECT_TRUE(Ui.Shown.empty());
}

TEST_F(MovesTest, DeleteKeySendsThePersonToTheEnd) {
    EXPECT_TRUE(State.FreeAccountRow(0).Empty()); // free row
    EXPECT_TRUE(State.FreeAccountRow(-1).Empty());
    // Unlike a drop, this gives no position, so the person goes after TROIS at the end of the
    // list.
    const TChangeReport report = State.FreeAccountRow(1);
    EXPECT_EQ(NotFoundSurnames(), (std::vector<std::string>{"MARTIN", "SEUL", "TROIS", "Durand"}));
    EXPECT_FALSE(Row(1).HasPerson);
    EXPECT_EQ(Row(1).Mark, MarkUnchanged);
    EXPECT_TRUE(Ui.Shown.empty()); // no status text
    EXPECT_EQ(report.AccountRows, std::vector<int>{1});
    EXPECT_TRUE(report.CountsRefreshed);
}

TEST_F(MovesTest, PersonWithoutSurnameIsOnlyFreed) {
    // Empties the list so that the next person is at index 0.
    State.ClearNotFound();
    Import({"", "Anne", "4"});
    State.DropOnAccounts(TList::NotFound, 0, 0); // refused: no surname
    EXPECT_FALSE(Row(0).HasPerson);
    // Automatic pairing may still put such a person on a row with no surname.
    State.AddAccount("blank", "", "Anne", "");
    // Removes the first Anne, so that the check for an empty list at the end speaks only of the
    // person taken off row 3.
    State.ClearNotFound();
    Import({"", "Anne", "4"});
    ASSERT_TRUE(Row(3).HasPerson);
    // The surname is required of the person being moved, whichever list it comes from, so moving
    // from one account to another is refused too.
    EXPECT_TRUE(State.DropOnAccounts(TList::Accounts, 3, 0).Empty());
    // The row is freed but the person is not added to the not-found list, so it is then in neither
    // list.
    State.DropOnNotFound(TList::Accounts, 3, 0);
    EXPECT_FALSE(Row(3).HasPerson);
    EXPECT_TRUE(State.NotFound().empty());
}

// --- Sorting ---

class SortTest : public WorkStateTest {
protected:
    void SetUp() override {
        Load({
            {"d", "Lefèvre", "Claire", ""}, // red after import
            {"B", "MARTINEZ", "Ana", ""},   // grey
            {"a", "LEFEVRE", "Anne", ""},   // green
            {"c", "MARTIN", "Zoe", ""},     // pink
            {"e", "lefevre", "Bruno", ""},  // grey
        });
        // Differs from row 0 by the accent, so the exact and case passes fail. Row 2 has this very
        // surname but other given names and does not match.
        Import({"LEFEVRE", "Claire", ""}); // simplified pass on row 0: red
        Import({"LEFEVRE", "Anne", ""});
        Import({"Martin", "ZOE", ""});
    }
    const std::string Prefix =
        Win1252("La liste des utilisateurs KOVA vient d'être rangée suivant les ");
};

TEST_F(SortTest, LoginAlternatesBetweenMarksAndLogins) {
    EXPECT_FALSE(State.LoginSortFlag());
    // The first use sorts by mark: grey, green, pink, red. The two grey rows are then ordered by
    // current names, so "e" (lefevre) comes before "B" (MARTINEZ).
    EXPECT_TRUE(State.SortAccountsByColumn(0).AccountsReordered);
    EXPECT_EQ(Logins(), (std::vector<std::string>{"e", "B", "a", "c", "d"}));
    EXPECT_EQ(Ui.Status, Prefix + Win1252("icônes"));
    // Other headers do not touch the flag.
    State.SortAccountsByColumn(1);
    // Case and accents do not count, so the three spellings of Lefèvre are equal and the given
    // names order them: Anne, Bruno, Claire.
    EXPECT_EQ(Logins(), (std::vector<std::string>{"a", "e", "d", "c", "B"}));
    EXPECT_EQ(Ui.Status, Prefix + "noms actuels");
    State.SortAccountsByColumn(0);
    // Logins are compared without case as well; by bytes the capital "B" would come before "a".
    EXPECT_EQ(Logins(), (std::vector<std::string>{"a", "B", "c", "d", "e"}));
    EXPECT_EQ(Ui.Status, Prefix + "noms de login");
    State.SortAccountsByColumn(0);
    EXPECT_EQ(Ui.Status, Prefix + Win1252("icônes"));
    EXPECT_TRUE(State.LoginSortFlag());
}

TEST_F(SortTest, OtherColumns) {
    State.SortAccountsByColumn(2);
    EXPECT_EQ(Logins(), (std::vector<std::string>{"B", "a", "e", "d", "c"}));
    EXPECT_EQ(Ui.Status, Prefix + Win1252("prénoms actuels"));
    // Rows without a person have an empty new name and come first. The two persons called LEFEVRE
    // are then ordered by given names, Anne before Claire.
    State.SortAccountsByColumn(4);
    EXPECT_EQ(Logins(), (std::vector<std::string>{"B", "e", "a", "d", "c"}));
    EXPECT_EQ(Ui.Status, Prefix + "Nouveaux noms");
    State.SortAccountsByColumn(5);
    EXPECT_EQ(Logins(), (std::vector<std::string>{"B", "e", "a", "d", "c"}));
    EXPECT_EQ(Ui.Status, Prefix + Win1252("Nouveaux prénoms"));
    // The two birth date columns, current and new. The list is sorted by name first, so that an
    // unchanged order means something.
    for (int column : {3, 6}) {
        State.SortAccountsByColumn(1);
        const auto before = Logins();
        EXPECT_FALSE(State.SortAccountsByColumn(column).AccountsReordered);
        EXPECT_EQ(Logins(), before);
        EXPECT_EQ(Ui.Status, "Pas de tri en fonction des dates");
    }
}

TEST_F(SortTest, NotFoundColumns) {
    State.ClearNotFound();
    Import({"Zed", "Anne", "2"});
    Import({"lefevre", "Brune", "1"});
    Import({"LEFÈVRE", "Anne", "3"});
    const std::string prefix =
        Win1252("La liste des utilisateurs non trouvés vient d'être rangée suivant les ");
    EXPECT_TRUE(State.SortNotFoundByColumn(0).NotFoundReordered);
    // The accented and the plain spelling are equal here, so Anne comes before Brune.
    EXPECT_EQ(NotFoundSurnames(), (std::vector<std::string>{Win1252("LEFÈVRE"), "lefevre", "Zed"}));
    EXPECT_EQ(Ui.Status, prefix + "noms");
    State.SortNotFoundByColumn(1);
    // By given names, the two called Anne are ordered by surname, with Zed second.
    EXPECT_EQ(NotFoundSurnames(), (std::vector<std::string>{Win1252("LEFÈVRE"), "Zed", "lefevre"}));
    EXPECT_EQ(Ui.Status, prefix + Win1252("prénoms"));
    EXPECT_FALSE(State.SortNotFoundByColumn(2).NotFoundReordered);
    EXPECT_EQ(Ui.Status, "Pas de tri en fonction des dates");
    // Gives the same order as column 0, starting from a list left in another order by the previous
    // sort.
    State.SortNotFoundBySurname();
    EXPECT_EQ(NotFoundSurnames(), (std::vector<std::string>{Win1252("LEFÈVRE"), "lefevre", "Zed"}));
}

// Names that begin alike beyond the sort's first bytes are ordered by the
// whole names; equal names keep their order.
TEST_F(SortTest, LongNamesThatBeginAlike) {
    State.ClearNotFound();
    Import({"MARTIN-DURAND-LEROY", "Marie Claire", "1"});
    Import({"MARTIN-DURAND-LEROY", "Marie Anne", "2"});
    Import({"MARTIN-DURAND-LEROUX", "Marie", "3"});
    Import({"MARTIN-DURAND-LEROY", "Marie Anne", "4"});
    Import({"MARTIN-DURAND-LEROY", "Marie", "5"});
    Import({"MARTIN-DURAND-LEROY", "Marie Anne", "6"});
    // Each date is a single digit used as a label, so joining them shows the order of six persons
    // in one string.
    const auto dates = [this] {
        std::string order;
        for (const TNotFoundRow& person : State.NotFound()) {
            order += person.BirthDate;
        }
        return order;
    };
    State.SortNotFoundByColumn(0);
    // LEROUX and LEROY differ only after 18 equal characters, which puts 3 first. Then come Marie
    // (5), the three Marie Anne in the order they arrived (2, 4, 6) and Marie Claire (1).
    EXPECT_EQ(dates(), "352461");
    State.SortNotFoundByColumn(1);
    // The same string by another route: both persons called Marie come first, and the surname puts
    // 3 before 5.
    EXPECT_EQ(dates(), "352461");
}

} // namespace
