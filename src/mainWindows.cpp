// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// The Windows program: the batch mode for now; the window comes later.
#include <iostream>

#include "app/StartUp.h"
#include "batch/BatchMode.h"
#include "system/Console.h"

int main(int argc, char* argv[]) {
    PrepareStandardStreams();
    TCommandLine commandLine;
    if (const std::optional<int> exit = ReadCommandLine(argc, argv, commandLine)) {
        return *exit;
    }
    if (commandLine.Batch()) {
        return RunBatch(commandLine, std::cout, std::cerr);
    }
    std::cerr << "concordix : la fenêtre n'est pas encore disponible sous Windows ; le mode lot "
                 "l'est : concordix ANNUAIRE.ldif --import FICHIER --report - (voir "
                 "concordix --help).\n";
    return BatchBadCommandLine;
}
