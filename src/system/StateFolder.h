// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <string>

// The per-user folder where the program keeps what it must remember between
// runs: $XDG_STATE_HOME/concordix (by default ~/.local/state/concordix) on
// Linux, %LOCALAPPDATA%\Concordix on Windows.
std::string UserStateFolder();

// The path of `name` inside the per-user folder.
std::string UserStateFile(const std::string& name);

// Makes the per-user folder and the missing folders above it, readable by
// the user alone: 0 or a Windows error code.
int MakeUserStateFolder();

// How the help names the default journal, in the per-user folder, with this
// system's variables (UTF-8, may span two lines).
std::string DefaultJournalShown();
