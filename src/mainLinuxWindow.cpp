// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "app/StartUp.h"
#include "qt/FConcordix.h"

// The window, which `concordix` runs in its own place when no batch is asked
// for, with the same command line.
int main(int argc, char* argv[]) {
    TCommandLine commandLine;
    if (const std::optional<int> exit = ReadCommandLine(argc, argv, commandLine)) {
        return *exit;
    }
    return RunWindow(argc, argv, commandLine);
}
