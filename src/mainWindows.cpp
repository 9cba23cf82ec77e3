// The Windows program: the batch mode for now; the window comes later.
#include <iostream>

#include "batch/BatchMode.h"
#include "batch/CommandLine.h"
#include "system/Console.h"

int main(int argc, char* argv[]) {
    PrepareStandardStreams();
    const std::vector<std::string> arguments = CommandArguments(argc, argv);
    TCommandLine commandLine;
    std::string error;
    if (!ParseCommandLine(arguments, commandLine, error)) {
        std::cerr << "concordix : " << error << "\n\n" << UsageText();
        return BatchBadCommandLine;
    }
    if (commandLine.Help) {
        std::cout << UsageText();
        return 0;
    }
    if (commandLine.Batch()) {
        return RunBatch(commandLine, std::cout, std::cerr);
    }
    std::cerr << "concordix : la fenêtre n'est pas encore disponible sous Windows ; le mode lot "
                 "l'est : concordix ANNUAIRE.ldif --import FICHIER --report - (voir "
                 "concordix --help).\n";
    return BatchBadCommandLine;
}
