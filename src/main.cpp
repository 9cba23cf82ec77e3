// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include <iostream>

#include "app/StartUp.h"
#include "batch/BatchMode.h"
#include "qt/FConcordix.h"

// The batch mode when the command line asks for it, the window otherwise.
int main(int argc, char* argv[]) {
    TCommandLine commandLine;
    if (const std::optional<int> exit = ReadCommandLine(argc, argv, commandLine)) {
        return *exit;
    }
    if (commandLine.Batch()) {
        return RunBatch(commandLine, std::cout, std::cerr);
    }
    return RunWindow(argc, argv, commandLine);
}
