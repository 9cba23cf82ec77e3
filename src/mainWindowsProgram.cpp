// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// The Windows program: the batch mode when the command line asks for it, the
// window otherwise.
#include <iostream>

#include "app/StartUp.h"
#include "batch/BatchMode.h"
#include "system/Console.h"
#include "win32/FConcordix.h"
#include "win32/ProgramConsole.h"

int main(int argc, char* argv[]) {
    PrepareStandardStreams();
    TCommandLine commandLine;
    if (const std::optional<int> exit = ReadCommandLine(argc, argv, commandLine)) {
        return *exit;
    }
    if (commandLine.Batch()) {
        return RunBatch(commandLine, std::cout, std::cerr);
    }
    LeaveOwnConsole();
    return RunWindow(commandLine);
}
