// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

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

// Whether the window closes itself once shown (CONCORDIX_CLOSE_WHEN_SHOWN
// set): how the test command checks, without a screen, that the README's
// first command opens it.
bool CloseWhenShown();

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

// What a front end's connection dialog chose (UTF-8): the directory, its
// base, the identity of a simple bind (empty: the default mechanism) and a
// file of authorities to trust.
struct TDirectoryChoice {
    std::string Directory = {};
    std::string BaseDn = {};
    std::string BindDn = {};
    std::string TlsCaFile = {};
};

// The command line with the directory of `choice` in place of its own; a
// password, then, is asked for by the dialog, never read from a file.
TCommandLine WithDirectoryChoice(TCommandLine commandLine, const TDirectoryChoice& choice);

// The directory of the command line as a dialog shows it.
TDirectoryChoice DirectoryChoiceOf(const TCommandLine& commandLine);

// Whether the command line or the machine's LDAP settings (ldap.conf,
// ldaprc, LDAPURI) name a directory: otherwise a window asks for one.
bool DirectoryConfigured(const TCommandLine& commandLine);

// The name of the directory the command line opens, for the status bar:
// the one given, or the one of the LDAP settings.
std::string DirectoryShownName(const TCommandLine& commandLine);

// The message of a directory that could not be opened: the first line every
// front end shows, the system text of `status`, and `detail` when there is one.
std::string OpenFailureMessage(int status, const std::string& detail);

// What to say when the directory opened holds no account: every person
// would be "not found" without a word (a base such as CN=Computers).
std::string NoAccountMessage(const TCommandLine& commandLine, const TAccountDatabase& database);

// Whether opening the directory of the command line asks `prompt` for a
// password: a simple bind to a server, without --password-file.
bool AsksForPassword(const TCommandLine& commandLine);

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

// What the journal of a run of writes takes from the command line (UTF-8):
// the file it is kept in, and the directory its records name (its URI or
// LDIF path, as given).
struct TJournalSpec {
    std::string Path = {};
    std::string Directory = {};
};

TJournalSpec JournalSpecOf(const TCommandLine& commandLine);

// The journal of one run of writes to `database`: the batch mode's and the
// windows' alike.
std::unique_ptr<TWriteJournal> MakeJournal(const TJournalSpec& spec,
                                           const TAccountDatabase& database);
