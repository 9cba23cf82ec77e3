// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// The main form's behaviour, read from the window of this build's toolkit:
// the Qt window on Linux (offscreen), the Windows window under Wine. Each test
// drives the window as its user would and reads its own controls.
#include "forms/MainForm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "accounts/AccountDirectory.h"
#include "reconcile/Rows.h"
#include "support/CheckingAnswers.h"
#include "support/MainWindowDriver.h"
#include "support/TempFolder.h"
#include "text/Windows1252.h"

namespace {

using TList = TWorkState::TList;

// The trailing slash lets tests append a bare file name. The folder is reached from the fixtures
// folder through two parents.
const std::string Demo = std::string(CONCORDIX_FIXTURES) + "/../../demo/";

// Reads the whole file as bytes. Binary mode keeps Windows from translating line ends, so a copy
// read before a command and one read after compare byte for byte. The path is taken as UTF-8, and
// a file that cannot be opened gives an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream file(std::filesystem::u8path(path), std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The size check must come first: with an `end` longer than `text` the unsigned subtraction would
// wrap and compare would throw. For "abc" and "bc" it compares from position 1.
bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Gives each test a window over its own copy of the demo directory, so a test may write
// corrections without touching the demo. Tests queue answers in `ui`, act through `window`, then
// compare three things: what the controls show, what State() holds, and the LDIF file at
// `directory`. The window keeps using `ui` after it opens, so answers may be changed between two
// actions.
class MainFormTest : public testing::Test {
public:
    // The command line of the test's directory, journaled to `journal`.
    TCommandLine JournaledTo(const std::string& journal) const {
        // Only the directory and the journal are set, and the directory is the one the window
        // already has open; the other options keep their defaults.
        TCommandLine commandLine;
        commandLine.Directory.Directory = directory;
        commandLine.JournalFile = journal;
        return commandLine;
    }

protected:
    TTempFolder folder;
    TCheckingAnswers ui;
    std::string directory;
    // Declared after `ui`, which it uses, so that it is destroyed first even without TearDown.
    std::unique_ptr<TMainWindowDriver> window;

    // Copies the demo LDIF into the test's folder, opens it and hands the database to the window
    // with status 0, meaning a successful opening. A failed ASSERT here makes googletest skip the
    // test's body, so the tests may count on a window.
    void SetUp() override {
        directory = folder.Write("annuaire.ldif", ReadFile(Demo + "annuaire-demo.ldif"));
        TDirectoryOptions options;
        options.Directory = directory;
        std::unique_ptr<TAccountDatabase> database;
        ASSERT_EQ(OpenAccountDatabase(options, database), 0);
        window = OpenMainWindow(std::move(database), 0, ui);
    }
    void TearDown() override {
        ui.DefaultAnswer = Answer::No; // close without writing
        // A check set by a test captures that test's local variables, which are gone by now if an
        // ASSERT ended the test early. It must be emptied before the close can show a box.
        ui.Check = [] {};
        window.reset();
    }

    TWorkState& State() { return window->State(); }
    // Finds a login's row in the core's order, which is also the list's order, so the result can
    // be passed to SelectRow or Drop. A sort makes it stale: ask again afterwards. Returns -1 for
    // a login that is not listed.
    int AccountRow(const std::string& login) {
        const auto& rows = State().Accounts();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].Login == login) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    // Looks the login up again on each call, so a sort or a pairing between two calls does not
    // matter. The login must be one the directory lists.
    const TAccountRow& Account(const std::string& login) {
        return State().Accounts()[static_cast<std::size_t>(AccountRow(login))];
    }
    // Hints, sort and move texts and the journal's run are read from panel 1; the tests that look
    // at panel 0 expect it empty.
    std::string Status() { return window->Shown(TShownText::StatusPanel1); }
    // The usual starting point: it leaves some accounts paired with changes to write, some
    // accounts free, and some persons in the not-found list.
    void ImportStudents() { window->OpenFile(Demo + "ElevesSansAdresses.xml"); }

    // The lists, counters and tooltips show exactly what the core holds.
    void ExpectWindowShowsTheState() {
        const TWorkState& state = State();
        // The row counts are asserted before the cells are read, so the loop never asks for a row
        // the window lacks. A failed ASSERT leaves this helper only; the calling test goes on.
        ASSERT_EQ(window->RowCount(TList::NotFound), static_cast<int>(state.NotFound().size()));
        for (std::size_t row = 0; row < state.NotFound().size(); ++row) {
            const TNotFoundRow person = state.NotFound()[row];
            const int shown = static_cast<int>(row);
            EXPECT_EQ(window->Cell(TList::NotFound, shown, 0), person.Surname);
            EXPECT_EQ(window->Cell(TList::NotFound, shown, 1), person.GivenNames);
        }
        ASSERT_EQ(window->RowCount(TList::Accounts), static_cast<int>(state.Accounts().size()));
        for (std::size_t row = 0; row < state.Accounts().size(); ++row) {
            const TAccountRow& account = state.Accounts()[row];
            const int shown = static_cast<int>(row);
            EXPECT_EQ(window->Cell(TList::Accounts, shown, 0), account.Login);
            // Column 4 is the new surname. An account without a person must show it blank,
            // whatever NewSurname holds.
            EXPECT_EQ(window->Cell(TList::Accounts, shown, 4),
                      account.HasPerson ? std::string(account.NewSurname) : std::string());
            // The driver gives the mark as a number, hence the cast of the core's value.
            EXPECT_EQ(window->MarkShown(shown), static_cast<int>(account.Mark));
        }
        EXPECT_EQ(window->Shown(TShownText::LabelRienAFaire), state.LabelRienAFaire());
        EXPECT_EQ(window->Shown(TShownText::LabelDejaBon), state.LabelDejaBon());
        EXPECT_EQ(window->Shown(TShownText::LabelAFaireMineur), state.LabelAFaireMineur());
        EXPECT_EQ(window->Shown(TShownText::LabelAFaire), state.LabelAFaire());
        EXPECT_EQ(window->Shown(TShownText::ListViewUsersToolTip), state.AccountsTooltip());
        EXPECT_EQ(window->Shown(TShownText::ListViewRebusToolTip), state.NotFoundTooltip());
    }
};

// Before an import no account has a person, so all 39 count as not to be changed and no box is
// shown. The import then has to refresh the lists, the counters and both tooltips.
TEST_F(MainFormTest, StartUpShowsTheAccountsAndTheCounters) {
    EXPECT_EQ(window->RowCount(TList::Accounts), 39);
    EXPECT_EQ(window->Shown(TShownText::LabelRienAFaire), Win1252("39 comptes à ne pas changer"));
    // Zero takes the singular in French: "0 compte" here, "39 comptes" above.
    EXPECT_EQ(window->Shown(TShownText::LabelDejaBon), Win1252("0 compte déjà bon"));
    EXPECT_EQ(window->Shown(TShownText::LabelAFaire), Win1252("0 modification importante"));
    EXPECT_EQ(window->Shown(TShownText::ListViewUsersToolTip), "Aucun nom");
    EXPECT_EQ(window->Shown(TShownText::ListViewRebusToolTip), "");
    EXPECT_EQ(window->Shown(TShownText::StatusPanel0), "");
    EXPECT_TRUE(ui.Messages.empty());
    ExpectWindowShowsTheState();

    ImportStudents();
    EXPECT_EQ(window->Shown(TShownText::ListViewUsersToolTip), "Nombre de personnes : 39");
    EXPECT_GT(window->RowCount(TList::NotFound), 0);
    // The expected count is taken from the list itself, so the tooltip is held to the rows on show
    // and not to a fixed number.
    EXPECT_EQ(window->Shown(TShownText::ListViewRebusToolTip),
              "Nombre de personnes : " + std::to_string(window->RowCount(TList::NotFound)));
    EXPECT_EQ(window->Cell(TList::Accounts, 0, 4), "ADAM");
    ExpectWindowShowsTheState();
}

TEST_F(MainFormTest, AFailedOpeningShowsOneBoxAndTheWindowStillOpens) {
    // A second window with an interface of its own, so its box is not mixed with those of the
    // fixture's window. A null database goes with a status other than 0.
    TScriptedUserInterface failed;
    auto other = OpenMainWindow(nullptr, 1722, failed);
    ASSERT_EQ(failed.Messages.size(), 1u);
    // \x92 is the Windows-1252 apostrophe. The literal is cut after it because the "e" that
    // follows is a hexadecimal digit and would be read as part of the escape.
    EXPECT_EQ(failed.Messages[0], "Erreur lors de la lecture des utilisateurs du domaine.\n"
                                  "Le serveur RPC n\x92"
                                  "est pas disponible");
    EXPECT_EQ(other->RowCount(TList::Accounts), 0);
    EXPECT_EQ(other->Shown(TShownText::LabelRienAFaire), Win1252("0 compte à ne pas changer"));
}

// The window names its own fields where the command line names an option.
TEST_F(MainFormTest, AFailedOpeningNamesTheDialogsFieldsNotTheOptions) {
    TScriptedUserInterface failed;
    // The detail is worded for the command line, as an opening would give it; the box must name
    // the dialog's field in place of the option.
    auto other = OpenMainWindow(nullptr, 8240, failed,
                                Win1252("La base n'existe pas : corrigez --base (-b), ou ne la "
                                        "donnez pas."));
    ASSERT_EQ(failed.Messages.size(), 1u);
    EXPECT_EQ(failed.Messages[0].find("--base"), std::string::npos) << failed.Messages[0];
    EXPECT_NE(failed.Messages[0].find(Win1252("le champ « Base »")), std::string::npos)
        << failed.Messages[0];
}

TEST_F(MainFormTest, AMalformedLdifDirectorySaysWhichLine) {
    TDirectoryOptions options;
    options.Directory = folder.Write("faux.ldif", "version: 1\n\ndn: cn=a\nsans deux-points\n");
    std::unique_ptr<TAccountDatabase> database;
    std::string detail;
    const int status = OpenAccountDatabase(options, database, detail);
    ASSERT_NE(status, 0);
    TScriptedUserInterface failed;
    // The detail from the failed opening is passed on, since the status alone could not say which
    // line is wrong.
    auto other = OpenMainWindow(nullptr, status, failed, detail);
    ASSERT_EQ(failed.Messages.size(), 1u);
    EXPECT_NE(failed.Messages[0].find("Ligne 4"), std::string::npos) << failed.Messages[0];
}

TEST_F(MainFormTest, ImportingACsvAsksTheEncoding) {
    ui.Encoding = EncodingUtf8;
    window->OpenFile(Demo + "eleves.csv");
    ASSERT_FALSE(ui.Shown.empty());
    // The encoding has to be asked before any other box, as the names cannot be read without it.
    EXPECT_EQ(ui.Shown.front(), "encoding");
    EXPECT_TRUE(Account("adam.l").HasPerson);
    ExpectWindowShowsTheState();
}

// A UTF-8 file read as Windows-1252 would show, pair and write "ChloÃ©".
TEST_F(MainFormTest, AUtf8CsvReadAsWindows1252AsksFirst) {
    // In UTF-8 "é" is the two bytes C3 A9; read as Windows-1252 they are the two characters "Ã"
    // and "©".
    const std::string file =
        folder.Write("utf8.csv", "NOM;PRENOM;NE(E) LE\nVALLEE;Chlo\xC3\xA9;01/02/2004\n");
    const struct {
        Answer answer;
        // Oui reads the file again as UTF-8, so the window holds "é" as the single Windows-1252
        // byte E9. Non keeps the two bytes as they were read.
        const char* givenNames;
    } cases[] = {{Answer::Yes, "Chlo\xE9"}, {Answer::No, "Chlo\xC3\xA9"}};
    for (const auto& c : cases) {
        // Both cases share `ui`: without this the search below would find the first case's
        // question during the second.
        ui.Shown.clear();
        ui.Answers = {c.answer};
        window->OpenFile(file);
        // Other boxes, such as the choice of encoding, may come before it, so the question is
        // found by its prefix and not by its place.
        const auto question = std::find_if(ui.Shown.begin(), ui.Shown.end(), [](const auto& text) {
            return text.starts_with("confirmation: ");
        });
        ASSERT_NE(question, ui.Shown.end());
        EXPECT_NE(question->find("semble \xEAtre en UTF-8"), std::string::npos) << *question;
        // Still one row in the second case: an import replaces the persons of the one before
        // instead of adding to them.
        ASSERT_EQ(window->RowCount(TList::NotFound), 1);
        EXPECT_EQ(window->Cell(TList::NotFound, 0, 1), c.givenNames);
    }
}

TEST_F(MainFormTest, OpensAFileWhosePathWindows1252CannotSpell) {
    // The Polish and Greek letters and the emoji have no Windows-1252 code, so a path converted to
    // that code page on the way would no longer name the file.
    const std::filesystem::path folderName =
        folder.path / std::filesystem::u8path("Łódź ΑΒΓ 🙂");
    std::filesystem::create_directories(folderName);
    const std::filesystem::path file = folderName / "eleves.xml";
    std::filesystem::copy_file(std::filesystem::u8path(Demo + "ElevesSansAdresses.xml"), file);
    const std::u8string path = file.u8string();
    // OpenFile takes UTF-8 in a std::string, while u8string() holds char8_t; the bytes are copied
    // across unchanged.
    window->OpenFile(std::string(path.begin(), path.end()));
    EXPECT_TRUE(ui.Messages.empty()) << (ui.Messages.empty() ? "" : ui.Messages[0]);
    EXPECT_GT(window->RowCount(TList::NotFound), 0);
}

// Each control is given the focus in turn, so each hint must replace the one before. The focus
// leaving them must then clear the text and not keep the last hint.
TEST_F(MainFormTest, FocusHintsAndTheirEnd) {
    const struct {
        THintedControl control;
        const char* hint;
    } cases[] = {
        {THintedControl::EditNomFich, "Tapez le chemin ou cliquez sur \"Ouvrir\" pour choisir un "
                                      "fichier à importer"},
        {THintedControl::Button1,
         "Effectue les modifications des noms dans dans votre serveur KOVA"},
        {THintedControl::ButtonNomsProches, "Compare les noms, prénoms et dates proches et vous "
                                            "demande confirmation, les plus ressemblants d'abord."},
        {THintedControl::ListViewRebus, "Faites glissez vers la liste des utilisateurs KOVA"},
        {THintedControl::Button4, "Donne une fenêtre d'aide et de conseils sur l'utilisation de "
                                  "ce programme"},
    };
    for (const auto& c : cases) {
        window->MoveFocusTo(c.control);
        EXPECT_EQ(Status(), Win1252(c.hint));
    }
    window->MoveFocusAway();
    EXPECT_EQ(Status(), "");
    EXPECT_EQ(window->Shown(TShownText::StatusPanel0), "");
}

TEST_F(MainFormTest, LeavingTheWindowKeepsAMoveOrSortText) {
    ImportStudents();
    // The list has the focus before the sort, so coming back focuses the same control again. That
    // return must not put the list's hint over the sort's text.
    window->MoveFocusTo(THintedControl::ListViewUsers);
    window->ClickColumn(TList::Accounts, 0);
    const std::string sorted = Status();
    ASSERT_FALSE(sorted.empty());
    window->LeaveAndComeBack();
    EXPECT_EQ(Status(), sorted);
    EXPECT_TRUE(window->HasFocus(THintedControl::ListViewUsers));
}

// Follows the not-found count through each move. From n rows, the drop on an account gives n - 1,
// the move between accounts and the refused drop change nothing, the drop back gives n, and Delete
// gives n + 1. Nothing is sorted in between, so the row numbers `free` and `other` stay valid.
TEST_F(MainFormTest, DropsBetweenTheListsAndTheDeleteKey) {
    ImportStudents();
    const int rebusRows = window->RowCount(TList::NotFound);
    // From the not-found list onto a free account row.
    const int free = AccountRow("henry.a");
    window->SelectRow(TList::NotFound, 0);
    // Drop moves the row selected in the source list, so each drop needs a SelectRow first. The
    // last argument is the target row.
    window->Drop(TList::NotFound, TList::Accounts, free);
    EXPECT_TRUE(Account("henry.a").HasPerson);
    EXPECT_EQ(window->RowCount(TList::NotFound), rebusRows - 1);
    EXPECT_TRUE(EndsWith(Status(), Win1252(" vient d'être déplacé."))) << Status();

    // From one account row to another free one.
    const int other = AccountRow("michel.a");
    window->SelectRow(TList::Accounts, free);
    window->Drop(TList::Accounts, TList::Accounts, other);
    EXPECT_FALSE(Account("henry.a").HasPerson);
    EXPECT_TRUE(Account("michel.a").HasPerson);

    // Onto a taken row: only the status text.
    window->SelectRow(TList::NotFound, 0);
    // `other` has just received a person, so this drop must be refused without replacing them.
    window->Drop(TList::NotFound, TList::Accounts, other);
    EXPECT_EQ(Status(), "Supprimez avant d'en placer un autre");

    // From the account list onto the second not-found row: inserted there.
    window->SelectRow(TList::Accounts, other);
    window->Drop(TList::Accounts, TList::NotFound, 1);
    EXPECT_EQ(window->RowCount(TList::NotFound), rebusRows);
    EXPECT_FALSE(Account("michel.a").HasPerson);
    EXPECT_FALSE(EndsWith(Status(), "."));

    // The Delete key frees the selected row, which stays selected.
    const int row = AccountRow("adam.l");
    window->SelectRow(TList::Accounts, row);
    window->PressDelete();
    EXPECT_FALSE(Account("adam.l").HasPerson);
    EXPECT_EQ(window->RowCount(TList::NotFound), rebusRows + 1);
    EXPECT_EQ(window->SelectedRow(TList::Accounts), row);
    ExpectWindowShowsTheState();
}

TEST_F(MainFormTest, HeaderClicksSortAndKeepTheSelection) {
    ImportStudents();
    window->SelectRow(TList::Accounts, AccountRow("thomas.j"));
    window->SelectRow(TList::NotFound, 2);
    // Copied before the sort: afterwards row 2 may hold someone else, and this name is how the
    // selected person is recognised.
    const std::string givenNames(State().NotFound()[2].GivenNames);
    window->ClickColumn(TList::Accounts, 0);
    EXPECT_EQ(Status(),
              Win1252("La liste des utilisateurs KOVA vient d'être rangée suivant les icônes"));
    EXPECT_EQ(State().Accounts().front().Mark, MarkUnchanged);
    EXPECT_EQ(State().Accounts().back().Mark, MarkMajorChange);
    // The account has moved with the sort, so its row is looked up again; the selection has to
    // follow the login, not the row number.
    EXPECT_EQ(window->SelectedRow(TList::Accounts), AccountRow("thomas.j"));
    // A second click on the same column gives another order, which starts with adam.l again.
    window->ClickColumn(TList::Accounts, 0);
    EXPECT_EQ(State().Accounts().front().Login, "adam.l");
    window->ClickColumn(TList::NotFound, 1);
    const int selected = window->SelectedRow(TList::NotFound);
    ASSERT_GE(selected, 0);
    EXPECT_EQ(State().NotFound()[static_cast<std::size_t>(selected)].GivenNames, givenNames);
    // The date column has no sort: the click only sets the status text, and the lists must still
    // match the core.
    window->ClickColumn(TList::NotFound, 2);
    EXPECT_EQ(Status(), "Pas de tri en fonction des dates");
    ExpectWindowShowsTheState();
}

TEST_F(MainFormTest, TheNotFoundSelectionFollowsItsPerson) {
    ImportStudents();
    ASSERT_GE(window->RowCount(TList::NotFound), 3);
    const int last = window->RowCount(TList::NotFound) - 1;
    window->SelectRow(TList::NotFound, last);
    const std::string surname = window->Cell(TList::NotFound, last, 0);
    const std::string givenNames = window->Cell(TList::NotFound, last, 1);

    window->ClickColumn(TList::NotFound, 1); // by given names: the person moves
    const int moved = window->SelectedRow(TList::NotFound);
    ASSERT_GE(moved, 0);
    EXPECT_EQ(window->Cell(TList::NotFound, moved, 0), surname);
    EXPECT_EQ(window->Cell(TList::NotFound, moved, 1), givenNames);

    // Dropped on a free account: gone from the list, and nothing selected there.
    int free = 0;
    // Finds the first free account; this relies on the import leaving at least one without a
    // person.
    while (State().Accounts()[static_cast<std::size_t>(free)].HasPerson) {
        ++free;
    }
    window->Drop(TList::NotFound, TList::Accounts, free);
    // -1 means no selection: the selection must not slide to the neighbour that takes the dropped
    // person's place.
    EXPECT_EQ(window->SelectedRow(TList::NotFound), -1);
}

// Cancel must keep the window open and the file as it was, so that the second request can still
// ask and, on Oui, write and close. Pending changes are asserted first, since they are what the
// question is about.
TEST_F(MainFormTest, TheCloseQuestion) {
    ImportStudents();
    ASSERT_TRUE(State().HasPendingChanges());
    const std::string before = ReadFile(directory);
    ui.Answers = {Answer::Cancel};
    window->RequestClose();
    EXPECT_TRUE(window->Open());
    EXPECT_NE(ui.Shown.back().find("confirmation: Des modifications ont "), std::string::npos);
    EXPECT_EQ(ReadFile(directory), before);

    ui.Answers = {Answer::Yes};
    window->RequestClose();
    EXPECT_FALSE(window->Open());
    EXPECT_FALSE(State().HasPendingChanges());
    // The corrections reached the LDIF directory.
    EXPECT_NE(ReadFile(directory).find("displayName:: REFWSUQgTMOpYQ=="), std::string::npos)
        << "DAVID Léa";
    // rfind with position 0 tests how the message starts, so the lines after this one are free to
    // vary. The literal is cut after \xE9 because "e" is a hexadecimal digit.
    EXPECT_EQ(ui.Messages.back().rfind("0 suppression effectu\xE9"
                                       "e\n",
                                       0),
              0u);
}

TEST_F(MainFormTest, CloseRequestNoClosesWithoutWriting) {
    ImportStudents();
    const std::string before = ReadFile(directory);
    ui.Answers = {Answer::No};
    window->RequestClose();
    EXPECT_FALSE(window->Open());
    EXPECT_EQ(ReadFile(directory), before);
}

TEST_F(MainFormTest, EveryQuestionAndMessageFindsTheWindowUpToDate) {
    ImportStudents();
    // Each "Oui" takes its person out of the not-found list before the next
    // question; the counters are refreshed before each final message.
    std::vector<int> notFoundAtEachBox;
    // Runs at each box, while it is on show, so a list or counter refreshed only after the command
    // would fail here.
    ui.Check = [&] {
        ExpectWindowShowsTheState();
        notFoundAtEachBox.push_back(window->RowCount(TList::NotFound));
    };
    ui.DefaultAnswer = Answer::Yes;
    window->Click(THintedControl::Button6);
    // The command disables its button while it runs; it must be usable again at the end.
    EXPECT_TRUE(window->Enabled(THintedControl::Button6));
    ASSERT_GE(notFoundAtEachBox.size(), 3u); // two questions at least, then the message
    for (std::size_t i = 1; i < notFoundAtEachBox.size(); ++i) {
        // Each Oui pairs one person, so the count falls by one from box to box, the final message
        // included: with n rows at the first of two questions, the boxes see n, n - 1 and n - 2.
        EXPECT_EQ(notFoundAtEachBox[i], notFoundAtEachBox[i - 1] - 1) << "box " << i;
    }

    window->Click(THintedControl::Button3);
    EXPECT_TRUE(window->Enabled(THintedControl::Button3));
    // Cancelling the near names still ends with that command's own message and an enabled button.
    ui.Answers = {Answer::Cancel};
    window->Click(THintedControl::ButtonNomsProches);
    EXPECT_TRUE(window->Enabled(THintedControl::ButtonNomsProches));
    EXPECT_NE(ui.Messages.back().find("noms proches"), std::string::npos);

    ui.Answers = {Answer::Yes};
    window->Click(THintedControl::Button1); // the confirmation, then the summary
    EXPECT_FALSE(State().HasPendingChanges());
    EXPECT_EQ(ui.Messages.back().rfind("0 suppression effectu\xE9"
                                       "e\n",
                                       0),
              0u);
    EXPECT_EQ(window->Shown(TShownText::LabelAFaire).rfind("0 ", 0), 0u);
    // Drops the check that captured the local vector; the state is then compared once more with no
    // box open.
    ui.Check = [] {};
    ExpectWindowShowsTheState();
}

TEST_F(MainFormTest, FirstGivenNamePairingMarksItsRowsForTheWrite) {
    ImportStudents();
    // Every question gets Non, so dubois.n has to be marked without depending on a Oui.
    ui.DefaultAnswer = Answer::No;
    window->Click(THintedControl::Button3);
    EXPECT_EQ(Account("dubois.n").Mark, MarkMajorChange);
}

TEST_F(MainFormTest, NomsProchesAsksBestFirstAndPairsOnOui) {
    ImportStudents();
    const int rebusRows = window->RowCount(TList::NotFound);
    // DUBOIS Nathan Paul: Oui; DURAND Inès: Non; FONTAINE-ROY Jules: Annuler.
    ui.Answers = {Answer::Yes, Answer::No, Answer::Cancel};
    ui.Shown.clear();
    window->Click(THintedControl::ButtonNomsProches);
    EXPECT_TRUE(window->Enabled(THintedControl::ButtonNomsProches));
    // Three questions and the final message. Annuler on the third ends the questions, so no fourth
    // person is offered.
    ASSERT_EQ(ui.Shown.size(), 4U);
    EXPECT_NE(ui.Shown[0].find("(ressemblance : 91 sur 100)"), std::string::npos);
    EXPECT_NE(ui.Shown[0].find("DUBOIS Nathan 25/12/2010"), std::string::npos);
    EXPECT_NE(ui.Shown[2].find("FONTAINE-ROY Jules"), std::string::npos);
    // Only the Oui counts as found, so the summary says 1 and the not-found list loses one row.
    EXPECT_EQ(
        ui.Messages.back().rfind("Nombre d'utilisateurs trouv\xE9s par les noms proches : 1\n", 0),
        0U);
    EXPECT_EQ(Account("dubois.n").NewGivenNames, "Nathan Paul");
    EXPECT_EQ(Account("dubois.n").Mark, MarkMajorChange);
    EXPECT_EQ(window->RowCount(TList::NotFound), rebusRows - 1);
    EXPECT_EQ(window->Shown(TShownText::ListViewRebusToolTip),
              "Nombre de personnes : " + std::to_string(rebusRows - 1));
}

TEST_F(MainFormTest, APairingCommandGivesTheFocusBackToItsButton) {
    ImportStudents();
    ui.DefaultAnswer = Answer::No;
    // Disabling the clicked button may push the focus to another control, so the command has to
    // give it back once the button is enabled again.
    for (THintedControl button : {THintedControl::Button3, THintedControl::Button6}) {
        window->MoveFocusTo(button);
        window->Click(button);
        EXPECT_TRUE(window->HasFocus(button)) << static_cast<int>(button);
    }
}

// While a command asks, the status bar keeps that command's hint, though
// disabling its button may move the focus on.
TEST_F(MainFormTest, ACommandsQuestionsKeepItsHint) {
    ImportStudents();
    window->MoveFocusTo(THintedControl::Button6);
    std::vector<std::string> shownDuringQuestions;
    ui.Check = [&] { shownDuringQuestions.push_back(Status()); };
    ui.DefaultAnswer = Answer::Cancel;
    window->Click(THintedControl::Button6);
    ui.Check = [] {};
    // Without at least one question the loop below would pass having compared nothing.
    ASSERT_FALSE(shownDuringQuestions.empty());
    for (const std::string& shown : shownDuringQuestions) {
        EXPECT_EQ(shown, "Compare les dates de naissance et vous demande confirmation.");
    }
}

TEST_F(MainFormTest, TheWriteIsJournaledAndItsRunNamedInTheStatusBar) {
    const std::string journal = folder / "journal.jsonl";
    // The journal has to be set before the write it is to record.
    window->Form().SetJournal(JournaledTo(journal));
    ImportStudents();
    ui.Answers = {Answer::Yes};
    window->Click(THintedControl::Button1);
    EXPECT_FALSE(State().HasPendingChanges());
    const std::string status = Status();
    ASSERT_EQ(status.rfind("Journal : ", 0), 0u) << status;
    const std::string records = ReadFile(journal);
    // "Journal : " is 10 characters long, so the rest of the status text is the run's name. The
    // same name must appear in the file's records, which lets a user find the run from the window.
    EXPECT_NE(records.find("\"run\":\"" + status.substr(10) + "\""), std::string::npos);
    EXPECT_NE(records.find("\"outcome\":\"applied\""), std::string::npos);
}

// "Annuler" the moment the progress shows: the LDIF is rewritten only at the
// end, so nothing of it has changed and every row is still to write.
TEST_F(MainFormTest, CancellingAWriteAtOnceLeavesTheLdifUnchanged) {
    const std::string before = ReadFile(directory);
    ImportStudents();
    const std::size_t pending = State().PendingRows().size();
    ASSERT_GT(pending, 0u);
    // Oui answers the confirmation, so the write does start; the cancellation comes from
    // CancelAfter, with 0 for at once.
    ui.Answers = {Answer::Yes};
    ui.CancelAfter = 0;
    window->Click(THintedControl::Button1);
    EXPECT_EQ(ReadFile(directory), before);
    EXPECT_EQ(State().PendingRows().size(), pending);
    ASSERT_FALSE(ui.Messages.empty());
    EXPECT_EQ(ui.Messages.back(), Win1252("0 suppression effectuée\n0 changement de nom effectué"));
}

TEST_F(MainFormTest, AJournalThatCannotBeWrittenStopsTheWriteWithAMessage) {
    // A folder stands where the journal should be.
    const std::string journal = folder / "journal";
    std::filesystem::create_directory(journal);
    window->Form().SetJournal(JournaledTo(journal));
    ImportStudents();
    const std::string before = ReadFile(directory);
    ui.Answers = {Answer::Yes};
    window->Click(THintedControl::Button1);
    ASSERT_GE(ui.Messages.size(), 2u);
    // The journal's failure comes just before the closing summary, hence the next to last message.
    // The size asserted above keeps the index in range.
    const std::string& failure = ui.Messages[ui.Messages.size() - 2];
    EXPECT_EQ(failure.rfind("Le journal des modifications ", 0), 0u) << failure;
    EXPECT_NE(failure.find(" ne peut pas \xEAtre \xE9"
                           "crit.\n"),
              std::string::npos)
        << failure;
    EXPECT_EQ(ReadFile(directory), before);
    EXPECT_TRUE(State().HasPendingChanges());
}

// A window over a small directory of its own: `accounts` as login, surname,
// given names and birth date.
class MainFormSmallDirectoryTest : public MainFormTest {
protected:
    // Replaces the fixture's window with one over the given accounts. Each record starts with a
    // blank line, which is what separates records in LDIF. The comment attribute carries the
    // surname's length, 6 for DUPONT, and the birth date. Values are written plain after a single
    // colon, so they should stay in ASCII.
    void Open(const std::vector<std::array<std::string, 4>>& accounts) {
        std::string ldif = "version: 1\n";
        for (const auto& [login, surname, givenNames, birthDate] : accounts) {
            ldif += "\ndn: CN=" + login + ",OU=Eleves,DC=ecole,DC=test\nobjectClass: user\n" +
                    "sAMAccountName: " + login + "\ndisplayName: " + surname + " " + givenNames +
                    "\ncomment: KOVA;a;b;c;d;e;" + std::to_string(surname.size()) + ";f;" +
                    birthDate + "\nuserAccountControl: 512\n";
        }
        // The first window is closed before `directory` names the new file. Call this before an
        // import, while that window has nothing pending to ask about.
        window.reset();
        directory = folder.Write("petit.ldif", ldif);
        TDirectoryOptions options;
        options.Directory = directory;
        std::unique_ptr<TAccountDatabase> database;
        ASSERT_EQ(OpenAccountDatabase(options, database), 0);
        window = OpenMainWindow(std::move(database), 0, ui);
    }
    // Adds the header only: each person's line must bring its own line end.
    void Import(const std::string& csvLines) {
        window->OpenFile(folder.Write("personnes.csv", "NOM;PRENOM;NE(E) LE\n" + csvLines));
    }
};

// Two persons close to one account: it is offered to the closer one only.
TEST_F(MainFormSmallDirectoryTest, NearNamesOfferAnAccountToOnePersonOnly) {
    Open({{{"marie.d", "DUPONT", "Marie", "01/02/2004"}}});
    Import("DUPOND;Marie;01/02/2004\nDUPONTE;Marie;01/02/2004\n");
    // Both surnames are one letter away from DUPONT, one replaced and one added, so the import
    // pairs neither and both reach the near-name search.
    ASSERT_EQ(window->RowCount(TList::NotFound), 2);
    ui.Shown.clear();
    ui.DefaultAnswer = Answer::No;
    window->Click(THintedControl::ButtonNomsProches);
    long questions = 0;
    for (const std::string& shown : ui.Shown) {
        // Counts the pairing questions only; `Shown` also holds the final message. The answer is
        // Non, so a refusal must not lead to the account being offered to the other person.
        questions += shown.rfind("question: ", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(questions, 1) << ui.Shown.front();
    EXPECT_FALSE(Account("marie.d").HasPerson);
}

// A newcomer with the names of an account but another birth date, alone with
// them in the file, is paired there in orange; the status bar counts them.
TEST_F(MainFormSmallDirectoryTest, AnImportSaysHowManyRowsHaveAnotherBirthDate) {
    Open({{{"marie.d", "DUPONT", "Marie", "01/02/2004"}}});
    // Same names as the account but born 05/06/2007 instead of 01/02/2004: the pairing is made all
    // the same, and the status bar has to report it.
    Import("DUPONT;Marie;05/06/2007\n");
    EXPECT_TRUE(Account("marie.d").HasPerson);
    EXPECT_EQ(Status(), Win1252("Personnes rapprochées d'un compte dont la date de naissance est "
                                "différente : 1"));
}

} // namespace
