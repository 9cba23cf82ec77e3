// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include <iostream>
#include <string>

#include "app/StartUp.h"
#include "batch/BatchMode.h"
#include "system/Console.h"
#include "system/ProgramImage.h"
#include "text/SystemError.h"
#include "text/Windows1252.h"

namespace {

// The window is the program beside this one (a build), or where the package
// installs it: this program, without the toolkit's libraries, starts the
// batch mode at once and with a tenth less memory.
int RunWindowProgram(char* argv[]) {
    const std::string folder = OwnProgramFolder();
    std::string program = folder + "/concordix-window";
    int status = RunInstead(program, argv);
    if (status == ErrorFileNotFound || status == ErrorPathNotFound) {
        program = folder + "/" CONCORDIX_WINDOW_PROGRAM;
        status = RunInstead(program, argv);
    }
    std::cerr << "concordix : la fenêtre n'a pas pu être lancée (" << program
              << ") : " << Windows1252ToUtf8(SystemErrorText(status)) << '\n';
    return 1;
}

} // namespace

// The batch mode when the command line asks for it, the window otherwise.
int main(int argc, char* argv[]) {
    TCommandLine commandLine;
    if (const std::optional<int> exit = ReadCommandLine(argc, argv, commandLine)) {
        return *exit;
    }
    if (commandLine.Batch()) {
        PrepareStandardStreams();
        return RunBatch(commandLine, std::cout, std::cerr);
    }
    return RunWindowProgram(argv);
}
