// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <cstddef>
#include <string>

#include "reconcile/ChangeReport.h"

// Answers of the question boxes.
enum class Answer { Yes, No, Cancel };

// Where a long run stands: `Done` of `Total` (0 when not yet known), and the
// login being worked on (Windows-1252).
struct TProgress {
    // FileRewrite: a directory file read and rewritten with the changes,
    // Done and Total in thousandths of that work. Connection: the window
    // waits for the directory named in Login to open, with no count.
    enum class TKind { Enumeration, Writes, FileRewrite, Connection };
    TKind Kind = TKind::Writes;
    std::size_t Done = 0;
    std::size_t Total = 0;
    std::string Login;
    // False once the changes are in place: "Annuler" can stop nothing more.
    bool CanStop = true;
};

// Everything a core operation asks the user or shows them. The Qt window
// implements it with dialogs and message boxes; tests and the batch mode
// script it. Every text is Windows-1252.
class TUserInterface {
public:
    virtual ~TUserInterface() = default;

    // Plain message box: the application's title, no icon, one OK button.
    virtual void ShowMessage(const std::string& text) = 0;

    // Yes/No/Cancel box titled "Confirmation" (before writing to the directory).
    virtual Answer AskConfirmation(const std::string& text) = 0;

    // Question-mark box titled "Confirmation" with "Oui", "Non", "Annuler".
    virtual Answer AskOuiNonAnnuler(const std::string& text) = 0;

    // Panel 1 of the status bar.
    virtual void ShowStatus(const std::string& text) = 0;

    // The hourglass cursor while the directory is written.
    virtual void SetBusy(bool busy) = 0;

    // What an operation changed so far, handed over before each question or
    // message that follows the change, so that the window shows it first. An
    // operation does not return again what it handed over here.
    virtual void ShowChanges(const TChangeReport& changes) { (void)changes; }

    // Where a long run stands; called often, between pieces of the work.
    // False when the user asked to stop: the run then sends nothing new.
    virtual bool ShowProgress(const TProgress&) { return true; }

    // The run is over: its progress goes away.
    virtual void EndProgress() {}

    // Whether a run of writes' summary begins with "0 suppression
    // effectuée", as the windows' users have always read it.
    virtual bool SaysNoDeletion() const { return true; }
};
