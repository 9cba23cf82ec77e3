// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "forms/MainForm.h"

#include "accounts/AccountDatabase.h"
#include "app/StartUp.h"
#include "forms/ListSelection.h"
#include "import/ImportDriver.h"
#include "import/PersonFile.h"
#include "reconcile/AccountRecords.h"
#include "reconcile/WriteJournal.h"
#include "system/PageMemory.h"
#include "text/FileName.h"
#include "text/Windows1252.h"

namespace {

using TList = TWorkState::TList;

} // namespace

// Null means the control has no command, as FocusHint expects for the file name field and the
// lists before it turns to its own texts.
const TMainFormCommand* CommandOf(THintedControl button) {
    for (const TMainFormCommand& command : MainFormCommands) {
        if (command.Button == button) {
            return &command;
        }
    }
    return nullptr;
}

TMainForm::TMainForm(TMainFormView& view, TWindowUserInterface& ui,
                     std::unique_ptr<TAccountDatabase> database, int openStatus,
                     std::string openDetail)
    : View(view), Ui(ui), Database(std::move(database)),
      WorkState(std::make_unique<TWorkState>(ui)), OpenStatus(openStatus),
      OpenDetail(std::move(openDetail)) {
    // Lets an operation show its changes while it is still running, through the same ShowChanges
    // that Perform calls at the end. The callback holds `this`, so `ui` must not call it once the
    // form is destroyed.
    ui.ChangesShown = [this](const TChangeReport& changes) { ShowChanges(changes); };
}

TMainForm::~TMainForm() = default;

void TMainForm::Start() {
    // Without a database the reason is shown and the window still comes up, with no accounts
    // loaded.
    if (Database == nullptr) {
        Ui.ShowMessage(OpenFailureMessage(OpenStatus, OpenDetail));
    } else {
        LoadAccountRows(*WorkState, *Database, Ui);
        // Reading the directory freed several times what the lists keep.
        ReturnFreedMemory();
    }
    WorkState->UpdateWorkSummary();
    View.ShowAllRows();
    ShowCounts();
    View.SetText(TShownText::StatusPanel0, std::string());
}

// Has to run before WriteChanges or CloseQuery, which read Journal through WithJournal.
void TMainForm::SetJournal(const TCommandLine& commandLine) {
    Journal = JournalSpecOf(commandLine);
}

void TMainForm::ShowDirectory(const std::string& utf8Name) {
    View.ShowDirectory(utf8Name);
}

void TMainForm::ChooseAndOpenFile() {
    const std::string chosen = View.ChoosePersonFile(View.FileName());
    // An empty path means that nothing was chosen; the file name field keeps its text.
    if (chosen.empty()) {
        return;
    }
    View.SetFileName(chosen);
    OpenFile(chosen);
}

void TMainForm::OpenFile(const std::string& utf8Path) {
    // Messages name the file in program text; the system gets the path the
    // user gave, even where Windows-1252 cannot spell it.
    const TFileName fileName = TFileName::FromSystemPath(utf8Path);
    // Perform hands on the change report alone, so the outcome is kept here for the counts read
    // below. The status text is set after Perform so that it comes after anything the import
    // showed.
    TOutcome outcome;
    Perform([&] {
        outcome = OpenPersonFile(*WorkState, Ui, fileName);
        return outcome;
    });
    // Rows paired despite another birth date stand out in orange: the status
    // bar says how many, after what the import left out.
    if (const std::string differ = ImportDatesDifferStatus(outcome.DatesDiffer); !differ.empty()) {
        const std::string leftOut = LeftOutText(outcome.LeftOut);
        View.SetText(TShownText::StatusPanel1, leftOut.empty() ? differ : leftOut + " ; " + differ);
    }
}

void TMainForm::PairByFirstGivenName() {
    RunPairingCommand(THintedControl::Button3,
                      [this] { return WorkState->PairBySurnameAndFirstGivenName(); });
}

void TMainForm::PairByBirthDate() {
    RunPairingCommand(THintedControl::Button6, [this] { return WorkState->PairByBirthDate(); });
}

void TMainForm::PairByNearNames() {
    RunPairingCommand(THintedControl::ButtonNomsProches,
                      [this] { return WorkState->PairByNearNames(); });
}

void TMainForm::RunPairingCommand(THintedControl button,
                                  const std::function<TChangeReport()>& command) {
    // Disabled until the final message has been closed. Disabling it may move
    // the focus on, but the status bar keeps its hint meanwhile, as the
    // questions are about this command; the focus comes back before the
    // hints follow it again, so that what the command said stays.
    HintsFrozen = true;
    View.Enable(button, false);
    Perform(command);
    View.Enable(button, true);
    // Set by hand because FocusEntered returns early while the hints are frozen. With an older
    // value here, the window's next return would look like a move to another control and replace
    // the status text.
    Focused = button;
    View.Focus(button);
    HintsFrozen = false;
}

void TMainForm::WriteChanges() {
    WithJournal([this](const TWriteTarget& target) {
        Perform([&] { return ConfirmAndApplyChanges(*WorkState, Ui, target); });
    });
}

void TMainForm::Quit() {
    View.RequestClose();
}

void TMainForm::ShowHelp() {
    View.ShowHelp();
}

// Goes through WithJournal and Perform as WriteChanges does, because ConfirmClose is given the
// write target too. Its answer comes back through `canClose`, its row changes through `report`.
bool TMainForm::CloseQuery() {
    bool canClose = true;
    WithJournal([&](const TWriteTarget& target) {
        Perform([&] {
            TChangeReport report;
            canClose = ConfirmClose(*WorkState, Ui, target, report);
            return report;
        });
    });
    return canClose;
}

void TMainForm::DropOnAccounts(TList source, int targetRow) {
    // A drag from elsewhere has no list to ask for a selected row, hence -1.
    const int selected = source == TList::Other ? -1 : View.SelectedRow(source);
    Perform([&] { return WorkState->DropOnAccounts(source, selected, targetRow); });
}

void TMainForm::DropOnNotFound(TList source, int targetRow) {
    const int selected = source == TList::Accounts ? View.SelectedRow(TList::Accounts) : -1;
    Perform([&] { return WorkState->DropOnNotFound(source, selected, targetRow); });
}

void TMainForm::DeleteSelectedAccount() {
    const int selected = View.SelectedRow(TList::Accounts);
    Perform([&] { return WorkState->FreeAccountRow(selected); });
}

void TMainForm::SortAccountsByColumn(int column) {
    Perform([&] { return WorkState->SortAccountsByColumn(column); });
}

void TMainForm::SortNotFoundByColumn(int column) {
    Perform([&] { return WorkState->SortNotFoundByColumn(column); });
}

// Works with FocusLeft and WindowDeactivated to keep the status text across a window switch.
// WindowDeactivated has to come before FocusLeft, which then leaves the text alone. On return the
// same control keeps that text, while another control shows its own hint.
void TMainForm::FocusEntered(THintedControl control) {
    if (HintsFrozen) {
        return;
    }
    if (Deactivated && control == Focused) {
        Deactivated = false; // the window's return: the status bar stays as it was
        return;
    }
    Deactivated = false;
    Focused = control;
    View.SetText(TShownText::StatusPanel1, Win1252(FocusHint(control)));
}

void TMainForm::FocusLeft() {
    if (HintsFrozen || Deactivated) {
        return;
    }
    View.SetText(TShownText::StatusPanel1, std::string());
}

void TMainForm::WindowDeactivated() {
    Deactivated = true;
}

// The view is remembered first because the operation may move or remove rows, after which the
// selected row number could point at someone else. Commands that change rows should go through
// here, or the selection and scroll positions restored afterwards would be out of date.
void TMainForm::Perform(const std::function<TChangeReport()>& operation) {
    RememberView();
    ShowChanges(operation());
}

void TMainForm::RememberView() {
    const int account = View.SelectedRow(TList::Accounts);
    const auto& accounts = WorkState->Accounts();
    // The login is copied, not referred to, as the operation can change the rows. It stays empty
    // when no valid row is selected, which FollowSelection takes as nothing to follow.
    Remembered.Login = account >= 0 && static_cast<std::size_t>(account) < accounts.size()
                           ? std::string(accounts[static_cast<std::size_t>(account)].Login.Str())
                           : std::string();
    Remembered.PersonRow = View.SelectedRow(TList::NotFound);
    const auto& notFound = WorkState->NotFound();
    if (Remembered.PersonRow >= 0 &&
        static_cast<std::size_t>(Remembered.PersonRow) < notFound.size()) {
        const TNotFoundRow person = notFound[static_cast<std::size_t>(Remembered.PersonRow)];
        Remembered.Person = {std::string(person.Surname), std::string(person.GivenNames),
                             std::string(person.BirthDate)};
    } else {
        // A row beyond the list counts as no selection, so FollowSelection needs to test just for
        // a negative number.
        Remembered.PersonRow = -1;
    }
    Remembered.UsersScroll = View.ScrollPosition(TList::Accounts);
    Remembered.RebusScroll = View.ScrollPosition(TList::NotFound);
}

// The rows are shown first, since selecting and scrolling refer to the new ones. Scrolling comes
// after the selection so that the remembered position has the last word if selecting a row moved
// the list.
void TMainForm::ShowChanges(const TChangeReport& report) {
    View.ShowRows(report);
    FollowSelection(report);
    if (report.AccountsReordered || !report.AccountEdits.empty()) {
        View.ScrollTo(TList::Accounts, Remembered.UsersScroll);
    }
    if (report.NotFoundReordered) {
        View.ScrollTo(TList::NotFound, Remembered.RebusScroll);
    }
    ShowCounts();
    // One operation can report several times through ui.ChangesShown. Remembering again makes the
    // next report start from the rows as they now stand; otherwise its edits would be applied to
    // an outdated row number.
    RememberView();
}

void TMainForm::FollowSelection(const TChangeReport& report) {
    // A selection follows its row: the account by its login, the person
    // through the edits, or by its texts after a sort; a removed person
    // leaves no selection behind.
    if (report.AccountsReordered && !Remembered.Login.empty()) {
        const auto& rows = WorkState->Accounts();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].Login == Remembered.Login) {
                View.SelectRow(TList::Accounts, static_cast<int>(i));
                break;
            }
        }
    }
    // Edits are replayed on the row number, but a sort gives no such trail, so the person is then
    // looked up by texts. For example, removing row 0 moves a selection from 4 to 3. Either way -1
    // can result, and is passed on to SelectRow.
    if (Remembered.PersonRow >= 0 && (report.NotFoundReordered || !report.NotFoundEdits.empty())) {
        View.SelectRow(TList::NotFound, report.NotFoundReordered
                                            ? NotFoundRowOf(Remembered.Person)
                                            : NotFoundRowAfterEdits(Remembered.PersonRow, report));
    }
}

int TMainForm::NotFoundRowOf(const std::array<std::string, 3>& texts) const {
    const auto& notFound = WorkState->NotFound();
    for (std::size_t i = 0; i < notFound.size(); ++i) {
        const TNotFoundRow person = notFound[i];
        // Surname, given names and birth date together identify the person; where two rows share
        // all three, the first is taken.
        if (person.Surname == texts[0] && person.GivenNames == texts[1] &&
            person.BirthDate == texts[2]) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void TMainForm::ShowCounts() {
    View.SetText(TShownText::LabelRienAFaire, WorkState->LabelRienAFaire());
    View.SetText(TShownText::LabelDejaBon, WorkState->LabelDejaBon());
    View.SetText(TShownText::LabelAFaireMineur, WorkState->LabelAFaireMineur());
    View.SetText(TShownText::LabelAFaire, WorkState->LabelAFaire());
    View.SetText(TShownText::ListViewUsersToolTip, WorkState->AccountsTooltip());
    View.SetText(TShownText::ListViewRebusToolTip, WorkState->NotFoundTooltip());
}

void TMainForm::WithJournal(const std::function<void(const TWriteTarget&)>& writes) {
    // The database pointer is null when the directory did not open; OpenStatus goes with it so
    // that the writes can tell why.
    TWriteTarget target{Database.get(), OpenStatus};
    // A directory that did not open is never written: nothing to journal.
    if (!Journal || Database == nullptr) {
        writes(target);
        return;
    }
    const std::unique_ptr<TWriteJournal> journal = MakeJournal(*Journal, *Database);
    // The target borrows the journal, which is destroyed when this method returns, so `writes`
    // must not keep the target for later.
    target.Journal = journal.get();
    writes(target);
    // Tested after the writes: if none started the journal, for instance because the user
    // declined, the status bar keeps its text.
    if (journal->Started()) {
        // The id an undo asks for.
        View.SetText(TShownText::StatusPanel1,
                     Win1252(FormConcordixTexts::JournalPrefix) + journal->RunId());
    }
}
