// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "forms/ConnectionForm.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "accounts/AccountDirectory.h"
#include "accounts/SecretMemory.h"
#include "forms/WindowMessages.h"
#include "text/Windows1252.h"

namespace {

// One try at opening the directory, made on a thread of its own while the
// window shows that it waits. Held by the thread and by the window: when the
// user stops waiting, the thread finishes alone (within the connection's
// timeout) and the directory it opened, if any, is closed with it.
struct TAttempt {
    TCommandLine Used;
    std::string Password; // taken before the try, on the window's thread; wiped by it
    TOpenedDirectory Opened;
    std::atomic<bool> Done = false;

    ~TAttempt() { WipeSecret(Password); }
};

// Opens the directory of `used` while `dialog` shows that it is connecting.
// A password is asked first, on the window's thread. Failed, with what to
// say, when the user stopped waiting.
TOpenedDirectory OpenShowingConnection(const TCommandLine& used, TConnectionDialogView& dialog,
                                       const TPasswordPrompt& prompt) {
    auto attempt = std::make_shared<TAttempt>();
    attempt->Used = used;
    if (AsksForPassword(used)) {
        ProtectProcessSecrets();                      // before the password is in memory
        attempt->Password.reserve(MaxPasswordLength); // no reallocation leaves pieces behind
        if (!prompt(used.Directory.BindDn, attempt->Password)) {
            TOpenedDirectory declined;
            declined.Outcome = TOpenOutcome::Declined;
            return declined;
        }
    }
    std::thread opening([attempt] {
        attempt->Opened = OpenDirectory(attempt->Used, [&](const std::string&, std::string& room) {
            room.assign(attempt->Password.data(),
                        std::min(attempt->Password.size(), room.capacity()));
            WipeSecret(attempt->Password);
            return true;
        });
        attempt->Done = true;
    });
    TProgress progress;
    progress.Kind = TProgress::TKind::Connection;
    progress.Login = Utf8ToWindows1252Exact(DirectoryShownName(used));
    bool stopped = false;
    const std::unique_ptr<TProgressView> connecting = dialog.ConnectingProgress();
    while (!attempt->Done && !stopped) {
        stopped = !connecting->Show(progress);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    connecting->End();
    if (stopped && !attempt->Done) {
        opening.detach();
        TOpenedDirectory left;
        left.Outcome = TOpenOutcome::Failed;
        left.Message = Win1252("La connexion à ") + progress.Login +
                       Win1252(" a été arrêtée avant sa fin : vérifiez l'adresse du serveur, "
                               "ou réessayez.");
        return left;
    }
    opening.join();
    return std::move(attempt->Opened);
}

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
        TOpenedDirectory opened =
            OpenShowingConnection(used, dialog, ask ? fromDialog : askPassword);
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
