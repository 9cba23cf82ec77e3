#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/CommandLine.h"

class TAccountDatabase;
class TWriteJournal;

// The command line of `main`: the options, or the exit status when there is
// nothing more to do (--help, or a bad command line, both answered here).
std::optional<int> ReadCommandLine(int argc, char* argv[], TCommandLine& commandLine);

// Asks for the password of a simple bind as `bindDn` (UTF-8) into `password`,
// which has room for MaxPasswordLength bytes already (no reallocation
// leaves copies behind). False when none was given.
using TPasswordPrompt = std::function<bool(const std::string& bindDn, std::string& password)>;

// How opening the directory went.
enum class TOpenOutcome {
    Opened,
    Declined, // no password was given (a cancelled dialog, no terminal)
    BadPasswordFile,
    Failed, // the database could not be opened
};

// The directory of a command line, as the start-up opened it for a front end.
struct TOpenedDirectory {
    TOpenOutcome Outcome = TOpenOutcome::Failed;
    std::unique_ptr<TAccountDatabase> Database; // null unless Opened
    int Status = 0;                             // the Windows status of a failure
    std::string Detail;  // what the status alone does not say (the line of an LDIF
                         // file that is wrong, a password file without one)
    std::string Message; // what to tell the user of the failure (French, Windows-1252)
    std::string Warning; // what to tell even when it opened: a password file others can read
};

// The message of a directory that could not be opened: the first line every
// front end shows, the system text of `status`, and `detail` when there is one.
std::string OpenFailureMessage(int status, const std::string& detail);

// Opens the directory of the command line. A simple bind to a server takes
// its password from --password-file or from `prompt`; the password's one
// buffer is wiped once the bind is done, and no core file is left while it
// is held. An LDIF file needs none.
TOpenedDirectory OpenDirectory(const TCommandLine& commandLine, const TPasswordPrompt& prompt);

// Why the files of the command line cannot be used together (French,
// Windows-1252): the report or the journal, given or default, naming a file
// the run reads (the directory, the person file, the password file) or each
// other. Empty when they can.
std::string FileClash(const TCommandLine& commandLine);

// Where the runs of writes are journaled: --journal, or the default place.
std::string JournalPath(const TCommandLine& commandLine);

// The journal of one run of writes to `database`, opened on the directory of
// the command line.
std::unique_ptr<TWriteJournal> MakeJournal(const TCommandLine& commandLine,
                                           const TAccountDatabase& database);
