// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <memory>
#include <string>

#include "app/StartUp.h"
#include "forms/ProgressView.h"

// "Connexion à l'annuaire" as each toolkit draws it: where the directory is
// and who connects.
class TConnectionDialogView {
public:
    virtual ~TConnectionDialogView() = default;

    // Shows the dialog with `shown` in its fields and `failure` (Windows-1252,
    // empty the first time) above them, until the user connects with a
    // server given or cancels. True, with the fields in `chosen`, to connect.
    virtual bool Ask(const TDirectoryChoice& shown, const std::string& failure,
                     TDirectoryChoice& chosen) = 0;
    // Moves the password typed in the dialog last shown into `password`,
    // within the room it already has (no copy left behind).
    virtual void TakePassword(std::string& password) = 0;

    // What shows, while the directory opens, that it is connecting and to
    // which directory, with "Annuler".
    virtual std::unique_ptr<TProgressView> ConnectingProgress() = 0;
};

// Where the last choices are kept between runs, the user's alone; never the
// password.
class TKeptConnection {
public:
    virtual ~TKeptConnection() = default;

    virtual TDirectoryChoice Load() const = 0;
    virtual void Save(const TDirectoryChoice& choice) = 0;
};

// Opens the directory of the command line, asking with `dialog` when it
// names none (the last choices kept in `kept` are then shown, or else the
// machine's own directory) and again, with what went wrong, while opening
// fails or when the user stops waiting for it. `askPassword` asks for the
// password of a simple bind given on the command line. `used` is the command
// line that opened it. Declined when the dialog was cancelled.
TOpenedDirectory OpenWithConnectionDialog(const TCommandLine& commandLine,
                                          TConnectionDialogView& dialog, TKeptConnection& kept,
                                          const TPasswordPrompt& askPassword, TCommandLine& used);
