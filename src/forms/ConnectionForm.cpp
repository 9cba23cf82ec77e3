// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "forms/ConnectionForm.h"

#include "accounts/AccountDirectory.h"
#include "forms/WindowMessages.h"

namespace {

// What the dialog shows first: the directory the command line gave, or the
// last choices, or the one the machine names (its domain on Windows).
TDirectoryChoice FirstShown(const TCommandLine& used, const TKeptConnection& kept) {
    if (!used.Directory.Directory.empty()) {
        return DirectoryChoiceOf(used);
    }
    TDirectoryChoice shown = kept.Load();
    if (shown.Directory.empty()) {
        shown.Directory = DefaultDirectory();
    }
    return shown;
}

} // namespace

TOpenedDirectory OpenWithConnectionDialog(const TCommandLine& commandLine,
                                          TConnectionDialogView& dialog, TKeptConnection& kept,
                                          const TPasswordPrompt& askPassword, TCommandLine& used) {
    used = commandLine;
    bool ask = !DirectoryConfigured(commandLine);
    TDirectoryChoice shown = FirstShown(used, kept);
    std::string failure;
    for (;;) {
        if (ask) {
            TDirectoryChoice chosen;
            if (!dialog.Ask(shown, MessageForTheWindow(failure), chosen)) {
                TOpenedDirectory cancelled;
                cancelled.Outcome = TOpenOutcome::Declined;
                return cancelled;
            }
            kept.Save(chosen);
            shown = chosen;
            used = WithDirectoryChoice(commandLine, chosen);
        }
        const TPasswordPrompt fromDialog = [&dialog](const std::string&, std::string& password) {
            dialog.TakePassword(password);
            return true;
        };
        TOpenedDirectory opened = OpenDirectory(used, ask ? fromDialog : askPassword);
        if (opened.Outcome == TOpenOutcome::Opened ||
            (opened.Outcome == TOpenOutcome::Declined && !ask)) {
            return opened;
        }
        // Said in the dialog, which asks again, rather than in a box before
        // an empty window.
        failure = opened.Message.empty() ? OpenFailureMessage(opened.Status, opened.Detail)
                                         : opened.Message;
        ask = true;
    }
}
