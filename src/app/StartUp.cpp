// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "app/StartUp.h"

#include <cstdlib>
#include <initializer_list>
#include <iostream>
#include <vector>

#include "accounts/AccountDirectory.h"
#include "accounts/SecretMemory.h"
#include "reconcile/WriteJournal.h"
#include "system/Console.h"
#include "system/FileIdentity.h"
#include "text/SystemError.h"
#include "text/TextCompare.h"
#include "text/Windows1252.h"

namespace {

// Goes by the name alone, without opening the file. At least one character must stand before the
// suffix: "a.ldif" has 6 and its last 5 are compared, while ".ldif" alone has 5 and is refused.
// The size test also keeps size() - 5 from wrapping round on a shorter name, which would make
// substr throw.
bool IsLdifName(const std::string& name) {
    return name.size() > 5 && SameTextAscii(name.substr(name.size() - 5), ".ldif");
}

// The message fills both Detail and Message. The copy into Detail has to come first, since the
// move on the next line leaves the parameter without a text to rely on. Database stays null and
// Warning empty; OpenDirectory adds the warning afterwards.
TOpenedDirectory Failure(TOpenOutcome outcome, int status, std::string message) {
    TOpenedDirectory opened;
    opened.Outcome = outcome;
    opened.Status = status;
    opened.Detail = message;
    opened.Message = std::move(message);
    return opened;
}

// The password of a simple bind, from its file or from the prompt.
TOpenedDirectory ReadPassword(const TCommandLine& commandLine, const TPasswordPrompt& prompt,
                              std::string& password) {
    password.reserve(MaxPasswordLength); // no reallocation leaves pieces of it behind
    if (!commandLine.PasswordFile.empty()) {
        const int status = ReadPasswordFile(commandLine.PasswordFile, password);
        const std::string file = Utf8ToWindows1252Exact(commandLine.PasswordFile);
        // This status is tested before the general one because it needs its own text: it speaks of
        // what the first line holds, not of a failed read.
        if (status == ErrorInvalidData) {
            return Failure(TOpenOutcome::BadPasswordFile, status,
                           Win1252("Le fichier ") + file +
                               Win1252(" ne donne pas de mot de passe : sa première ligne doit "
                                       "le contenir, sans octet nul, en au plus ") +
                               std::to_string(MaxPasswordLength) + Win1252(" octets."));
        }
        if (status != 0) {
            return Failure(TOpenOutcome::BadPasswordFile, status,
                           Win1252("Erreur en lisant le fichier ") + file + " : " +
                               SystemErrorText(status));
        }
    } else if (!prompt || !prompt(commandLine.Directory.BindDn, password)) {
        // An empty prompt counts as a refusal, so a caller without one gets Declined instead of an
        // exception from calling an empty std::function. Message stays empty here: the front end
        // words this case itself, as the batch mode does.
        return Failure(TOpenOutcome::Declined, ErrorCancelled, {});
    }
    // Opened here means only that a password was obtained. Database is still null, and
    // OpenDirectory looks at the outcome of this result before going on to the real bind.
    TOpenedDirectory opened;
    opened.Outcome = TOpenOutcome::Opened;
    return opened;
}

// The identity of what a name leads to; "-" is standard input.
bool IdentityOfName(const std::string& name, TFileIdentity& identity) {
    return name == "-" ? StandardInputIdentity(identity) : FileIdentityOf(name, identity);
}

// Whether two names lead to one file: the same name, or the same file
// whatever its name.
bool SameFile(const std::string& a, const std::string& b) {
    // Equal names settle it without touching the disk, so a report and a journal given the same
    // name clash even when that file does not exist yet.
    if (a == b) {
        return true;
    }
    TFileIdentity first;
    TFileIdentity second;
    // When either identity cannot be had, as for a file still to be created, the two names count
    // as different.
    return IdentityOfName(a, first) && IdentityOfName(b, second) && first == second;
}

// The first of `others` that names the same file as `name`, or null.
const std::string* Clash(const std::string& name,
                         std::initializer_list<const std::string*> others) {
    for (const std::string* other : others) {
        // Options that were not given are empty strings and are skipped. The order of the list
        // decides which file the message names when several match.
        if (!other->empty() && SameFile(name, *other)) {
            return other;
        }
    }
    return nullptr;
}

// A directory server bound with a password (an LDIF file takes none).
bool NeedsPassword(const TCommandLine& commandLine) {
    // Both the warning and the password reading hang on this test, so a bind identity given along
    // with an LDIF file asks for nothing.
    return commandLine.PasswordNeeded && !IsLdifName(commandLine.Directory.Directory);
}

} // namespace

bool CloseWhenShown() {
    // Only the variable's presence counts, not its value: setting it to 0 closes the window too.
    return std::getenv("CONCORDIX_CLOSE_WHEN_SHOWN") != nullptr;
}

std::optional<int> ReadCommandLine(int argc, char* argv[], TCommandLine& commandLine) {
    const std::vector<std::string> arguments = CommandArguments(argc, argv);
    std::string error;
    // Errors go to standard error with status 1, the value of BatchBadCommandLine, while the help
    // and version texts go to standard output with status 0. When both are asked for, the help
    // wins.
    if (!ParseCommandLine(arguments, commandLine, error)) {
        std::cerr << "concordix : " << error << ". Essayez « concordix --help »\n";
        return 1;
    }
    if (commandLine.Help || commandLine.Version) {
        std::cout << (commandLine.Help ? UsageText() : VersionText());
        return 0;
    }
    return std::nullopt;
}

// The warning ldapsearch gives for a password file that others than its
// owner may read or write; empty otherwise.
static std::string PasswordFileWarning(const std::string& path) {
    if (!OpenToOthers(path)) {
        return {};
    }
    return Win1252("Attention : le fichier de mot de passe ") + Utf8ToWindows1252Exact(path) +
           Win1252(" peut être lu ou écrit par d'autres que son propriétaire (chmod 600).");
}

bool AsksForPassword(const TCommandLine& commandLine) {
    return NeedsPassword(commandLine) && commandLine.PasswordFile.empty();
}

TOpenedDirectory OpenDirectory(const TCommandLine& commandLine, const TPasswordPrompt& prompt) {
    // A working copy: the password is read into it, so the caller's command line never receives
    // it.
    TDirectoryOptions options = commandLine.Directory;
    // Worked out before the password is read, so that it goes with every result below, whether the
    // password is refused, the bind fails or the directory opens.
    const std::string warning =
        NeedsPassword(commandLine) ? PasswordFileWarning(commandLine.PasswordFile) : std::string();
    if (NeedsPassword(commandLine)) {
        ProtectProcessSecrets(); // before the password is in memory
        TOpenedDirectory asked = ReadPassword(commandLine, prompt, options.Password);
        if (asked.Outcome != TOpenOutcome::Opened) {
            // A prompt or a file reading that failed may have left part of a password in the
            // buffer, so it is wiped on this way out as well.
            WipeSecret(options.Password);
            asked.Warning = warning;
            return asked;
        }
    }
    TOpenedDirectory opened;
    opened.Warning = warning;
    // Moved, not copied: the password's one buffer is wiped after the bind.
    opened.Status = OpenAccountDatabase(std::move(options), opened.Database, opened.Detail);
    WipeSecret(options.Password);
    if (opened.Status != 0) {
        opened.Outcome = TOpenOutcome::Failed;
        // Keeps the rule that Database is null unless the outcome is Opened, whatever the failed
        // call left in it.
        opened.Database.reset();
        opened.Message = OpenFailureMessage(opened.Status, opened.Detail);
        return opened;
    }
    opened.Outcome = TOpenOutcome::Opened;
    return opened;
}

TCommandLine WithDirectoryChoice(TCommandLine commandLine, const TDirectoryChoice& choice) {
    TDirectoryOptions& options = commandLine.Directory;
    options.Directory = choice.Directory;
    options.BaseDn = choice.BaseDn;
    options.BindDn = choice.BindDn;
    options.TlsCaFile = choice.TlsCaFile;
    // A mechanism given on the command line belonged to the directory being replaced, so it is not
    // carried over to the chosen one.
    options.Mechanism = TBindMechanism::Automatic;
    commandLine.PasswordFile.clear();
    // With the password file cleared just above, a bind identity makes AsksForPassword true for a
    // server, and an empty one makes it false. The parameter is a copy, so the caller's command
    // line keeps its own directory.
    commandLine.PasswordNeeded = !options.BindDn.empty();
    return commandLine;
}

TDirectoryChoice DirectoryChoiceOf(const TCommandLine& commandLine) {
    const TDirectoryOptions& options = commandLine.Directory;
    return {options.Directory, options.BaseDn, options.BindDn, options.TlsCaFile};
}

bool DirectoryConfigured(const TCommandLine& commandLine) {
    return !commandLine.Directory.Directory.empty() || !DefaultDirectory().empty();
}

std::string DirectoryShownName(const TCommandLine& commandLine) {
    const std::string& given = commandLine.Directory.Directory;
    return given.empty() ? DefaultDirectory() : given;
}

std::string OpenFailureMessage(int status, const std::string& detail) {
    // The detail gets a line of its own, and no blank line is left when there is none.
    return Win1252("Erreur lors de la lecture des utilisateurs du domaine.\n") +
           SystemErrorText(status) + (detail.empty() ? "" : "\n" + detail);
}

std::string NoAccountMessage(const TCommandLine& commandLine, const TAccountDatabase& database) {
    const std::string base = Utf8ToWindows1252Exact(database.BaseDn());
    const std::string where = Utf8ToWindows1252Exact(DirectoryShownName(commandLine));
    const std::string none =
        Win1252(" ne contient aucun compte d'utilisateur : toutes les personnes du fichier "
                "seraient « non trouvées ». ");
    // An empty base is treated as an LDIF file, for which advice about --base would be of no use;
    // with a base, the message names it and points to that option.
    if (base.empty()) {
        return Win1252("Le fichier ") + where + none +
               Win1252("Donnez le fichier LDIF de l'annuaire qui contient les comptes.");
    }
    return Win1252("La base ") + base + Win1252(" de ") + where + none +
           Win1252("Donnez avec --base celle qui contient les comptes, ou ne la donnez pas "
                   "pour prendre celle du serveur.");
}

std::string FileClash(const TCommandLine& commandLine) {
    const std::string journal = JournalPath(commandLine);
    const std::string& report = commandLine.ReportFile;
    const auto said = [](const char* what, const std::string& name, const std::string& other,
                         const char* why) {
        // "-" among the inputs stands for standard input and is put in words, as it would read
        // badly as a file name.
        const std::string otherName = other == "-"
                                          ? Win1252("l'entrée standard")
                                          : Win1252("le fichier ") + Utf8ToWindows1252Exact(other);
        return Win1252(what) + Utf8ToWindows1252Exact(name) + Win1252(" : c'est aussi ") +
               otherName + Win1252(why);
    };
    // Standard input is an input whatever reads it: the file open on it is
    // never overwritten, by whatever name it is reached.
    static const std::string StandardInput = "-";
    // The list holds pointers into the command line, which outlives it; standard input needs a
    // named string for the same reason. Options not given are still listed, and Clash passes over
    // them.
    const std::initializer_list<const std::string*> inputs = {
        &commandLine.Directory.Directory, &commandLine.ImportFile, &commandLine.PasswordFile,
        &StandardInput};
    // A report to "-" must skip these tests: Clash would find it equal to the "-" that stands for
    // standard input and refuse every report sent to standard output.
    if (!report.empty() && report != "-") {
        if (const std::string* input = Clash(report, inputs)) {
            return said("Le rapport ne peut pas être écrit dans ", report, *input,
                        ", que le traitement lit. Rien n'est fait.");
        }
        if (SameFile(report, journal)) {
            return said("Le rapport ne peut pas être écrit dans ", report, journal,
                        ", le journal des modifications. Rien n'est fait.");
        }
    }
    // Tested whether or not --apply is given, and on the default path too, since journal comes
    // from JournalPath.
    if (const std::string* input = Clash(journal, inputs)) {
        return said("Le journal des modifications ne peut pas être tenu dans ", journal, *input,
                    ", que le traitement lit. Rien n'est fait.");
    }
    return {};
}

std::string JournalPath(const TCommandLine& commandLine) {
    return commandLine.JournalFile.empty() ? DefaultJournalPath() : commandLine.JournalFile;
}

TJournalSpec JournalSpecOf(const TCommandLine& commandLine) {
    // The directory is taken as given, so it stays empty when the LDAP settings name the server.
    return {JournalPath(commandLine), commandLine.Directory.Directory};
}

std::unique_ptr<TWriteJournal> MakeJournal(const TJournalSpec& spec,
                                           const TAccountDatabase& database) {
    // The base comes from the opened database and not from the command line, where it may be
    // missing; the journal can therefore be made only once the directory is open.
    return std::make_unique<TWriteJournal>(spec.Path, spec.Directory, database.BaseDn());
}
