/*
 * Refuses each batch run: writes a French message to `err`, returns BatchBadCommandLine.
 */
#include "window/BatchMode.h"

#include "window/CommandLine.h"

int RunBatch(const TCommandLine& /*commandLine*/, std::ostream& /*out*/, std::ostream& err) {
    err << "Le mode lot n'est pas encore disponible.\n";
    return BatchBadCommandLine;
}
