// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/CommandLine.h"
#include "app/StartUp.h"
#include "forms/FormTexts.h"
#include "forms/MainFormLayout.h"
#include "forms/MainFormView.h"
#include "forms/WindowUserInterface.h"
#include "import/ImportQuestions.h"
#include "reconcile/ChangeReport.h"
#include "reconcile/WorkState.h"
#include "reconcile/WriteChanges.h"

class TAccountDatabase;

// The reconciliation window without its toolkit: the two lists and the
// directory they come from, the flow of every command (ask, change, show,
// tell), the selection and scroll position that survive an operation, the
// hints of the status bar, the journal of each run of writes and the close
// question. A toolkit creates the controls, implements the view and hands
// each event over to the call it stands for.
class TMainForm {
public:
    // Over an open account database, or the status of its failed opening
    // (`database` null) and what more there is to say of it. `ui` asks the
    // questions and shows the messages; it outlives the form.
    // What an operation changes reaches `view` through `ui` as it goes.
    TMainForm(TMainFormView& view, TWindowUserInterface& ui,
              std::unique_ptr<TAccountDatabase> database, int openStatus, std::string openDetail);
    ~TMainForm();
    TMainForm(const TMainForm&) = delete;
    TMainForm& operator=(const TMainForm&) = delete;

    TWorkState& State() { return *WorkState; }
    const TWorkState& State() const { return *WorkState; }

    // Reads the accounts into their list (or says why it cannot) and shows
    // the counters: the form's creation, once its controls exist.
    void Start();

    // Each run of writes is journaled as the batch mode journals it, for the
    // command line that opened the directory (its --journal, or the default
    // place). Without it nothing is journaled (tests).
    void SetJournal(const TCommandLine& commandLine);
    // Names the directory in the status bar (UTF-8).
    void ShowDirectory(const std::string& utf8Name);

    // The commands, as their buttons run them.
    void ChooseAndOpenFile();    // "Ouvrir"
    void PairByFirstGivenName(); // Button3
    void PairByBirthDate();      // Button6
    void PairByNearNames();      // ButtonNomsProches
    void WriteChanges();         // Button1
    void Quit();                 // Button2
    void ShowHelp();             // Button4

    // Imports a file (its path as the user gave it, UTF-8), as after the
    // file dialog.
    void OpenFile(const std::string& utf8Path);
    // A drop on a list from `source` onto the row under the drop point (-1:
    // below the last row).
    void DropOnAccounts(TWorkState::TList source, int targetRow);
    void DropOnNotFound(TWorkState::TList source, int targetRow);
    // The Delete key on the account list.
    void DeleteSelectedAccount();
    void SortAccountsByColumn(int column);
    void SortNotFoundByColumn(int column);
    // The close request: false keeps the window open.
    bool CloseQuery();

    // The keyboard focus moved onto a control, or away from the controls;
    // the window lost the activation (its focus comes back with it and the
    // status bar keeps what it shows).
    void FocusEntered(THintedControl control);
    void FocusLeft();
    void WindowDeactivated();
    // The control that had the focus last, which gets it back with the window.
    THintedControl FocusedControl() const { return Focused; }

    // Brings the lists, counters and tooltips up to date with what an
    // operation changed, the selection following its row: before each of
    // its questions and at its end.
    void ShowChanges(const TChangeReport& report);

private:
    // Runs an operation on the lists, then shows what it changed.
    void Perform(const std::function<TChangeReport()>& operation);
    // A pairing command: its button disabled while it asks, the status bar
    // keeping its hint, the focus back on the button at the end.
    void RunPairingCommand(THintedControl button, const std::function<TChangeReport()>& command);
    // Runs `writes` with a journal of its own, then names the run in the
    // status bar.
    void WithJournal(const std::function<void(const TWriteTarget&)>& writes);
    void RememberView();
    void FollowSelection(const TChangeReport& report);
    int NotFoundRowOf(const std::array<std::string, 3>& texts) const;
    void ShowCounts();

    TMainFormView& View;
    TImportUserInterface& Ui;
    std::unique_ptr<TAccountDatabase> Database;
    std::unique_ptr<TWorkState> WorkState;
    int OpenStatus;
    std::string OpenDetail;
    std::optional<TJournalSpec> Journal; // of the command line that opened the directory

    // What an operation keeps of the view: the selected account by its
    // login, the selected person by its row and texts, the scroll positions.
    struct TViewMemory {
        std::string Login;
        int PersonRow = -1;
        std::array<std::string, 3> Person;
        int UsersScroll = 0;
        int RebusScroll = 0;
    };
    TViewMemory Remembered;
    THintedControl Focused = THintedControl::EditNomFich;
    bool HintsFrozen = false; // a command is asking: the focus moves leave its hint
    bool Deactivated = false;
};

// A command of the window: the button that runs it, the button's place in
// MainFormPlaces, its caption (a line break makes it two lines) and hint, its
// keyboard accelerator (none on this form) and what it runs.
struct TMainFormCommand {
    THintedControl Button;
    std::string_view Place;
    const char* Caption;
    const char* Hint;
    const char* Accelerator;
    void (TMainForm::*Run)();
};

// Every command of the window, in the order of the Tab key. A toolkit makes a
// button of each in its place and runs the row's operation on its click.
inline const std::array<TMainFormCommand, 7> MainFormCommands{{
    {THintedControl::ButtonOuvrir, "ButtonOuvrir", FormConcordixTexts::ButtonOuvrir,
     "Ouvre et fait correspondre les utilisateurs trouvés avec ceux qui existent déjà", "",
     &TMainForm::ChooseAndOpenFile},
    {THintedControl::Button3, "Button3", FormConcordixTexts::Button3,
     "Recherche parmi les utilisateurs non trouvés ceux qui ont des prénoms en plus ou en moins.",
     "", &TMainForm::PairByFirstGivenName},
    {THintedControl::Button6, "Button6", FormConcordixTexts::Button6,
     "Compare les dates de naissance et vous demande confirmation.", "",
     &TMainForm::PairByBirthDate},
    {THintedControl::ButtonNomsProches, "ButtonNomsProches", FormConcordixTexts::ButtonNomsProches,
     "Compare les noms, prénoms et dates proches et vous demande confirmation, les plus "
     "ressemblants d'abord.",
     "", &TMainForm::PairByNearNames},
    {THintedControl::Button1, "Button1", FormConcordixTexts::Button1,
     "Effectue les modifications des noms dans dans votre serveur KOVA", "",
     &TMainForm::WriteChanges},
    {THintedControl::Button2, "Button2", FormConcordixTexts::Button2, "Quitte ce programme", "",
     &TMainForm::Quit},
    {THintedControl::Button4, "Button4", FormConcordixTexts::Button4,
     "Donne une fenêtre d'aide et de conseils sur l'utilisation de ce programme", "",
     &TMainForm::ShowHelp},
}};

// The command a button runs; null for a control that is no command.
const TMainFormCommand* CommandOf(THintedControl button);
// The band of a command's button.
inline TBand BandOf(const TMainFormCommand& command) {
    return PlaceOf(command.Place).Band;
}
// Where a band's buttons stand: the top of the highest, and how far right and
// down from the band's corner they reach. A band never gets smaller than what
// shows them whole.
struct TCommandsCover {
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};
inline TCommandsCover CommandsCover(TBand band) {
    TCommandsCover cover{MainFormLayout::ClientHeight, 0, 0};
    for (const TMainFormCommand& command : MainFormCommands) {
        const TControlPlace& at = PlaceOf(command.Place);
        if (at.Band == band) {
            cover.Top = std::min(cover.Top, at.Top);
            cover.Right = std::max(cover.Right, at.Left + at.Width);
            cover.Bottom = std::max(cover.Bottom, at.Top + at.Height);
        }
    }
    return cover;
}
