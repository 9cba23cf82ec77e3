#include "app/StartUp.h"

#include <iostream>
#include <vector>

#include "accounts/AccountDirectory.h"
#include "accounts/SecretMemory.h"
#include "reconcile/WriteJournal.h"
#include "system/Console.h"
#include "text/SystemError.h"
#include "text/TextCompare.h"
#include "text/Windows1252.h"

namespace {

bool IsLdifName(const std::string& name) {
    return name.size() > 5 && SameTextAscii(name.substr(name.size() - 5), ".ldif");
}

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
        if (status == ErrorInvalidData) {
            return Failure(TOpenOutcome::BadPasswordFile, status,
                           Win1252("Le fichier ") + file +
                               Win1252(" ne donne pas de mot de passe : sa première ligne doit "
                                       "le contenir, sans octet nul, en au plus ") +
                               std::to_string(MaxPasswordLength) + Win1252(" octets."));
        }
        if (status != 0) {
            return Failure(TOpenOutcome::BadPasswordFile, status,
                           Win1252("Erreur en lisant le fichier ") + file + " " +
                               SystemErrorText(status));
        }
    } else if (!prompt || !prompt(commandLine.Directory.BindDn, password)) {
        return Failure(TOpenOutcome::Declined, ErrorCancelled, {});
    }
    TOpenedDirectory opened;
    opened.Outcome = TOpenOutcome::Opened;
    return opened;
}

} // namespace

std::optional<int> ReadCommandLine(int argc, char* argv[], TCommandLine& commandLine) {
    const std::vector<std::string> arguments = CommandArguments(argc, argv);
    std::string error;
    if (!ParseCommandLine(arguments, commandLine, error)) {
        std::cerr << "concordix : " << error << "\n\n" << UsageText();
        return 1;
    }
    if (commandLine.Help) {
        std::cout << UsageText();
        return 0;
    }
    return std::nullopt;
}

TOpenedDirectory OpenDirectory(const TCommandLine& commandLine, const TPasswordPrompt& prompt) {
    TDirectoryOptions options = commandLine.Directory;
    if (commandLine.PasswordNeeded && !IsLdifName(options.Directory)) {
        ProtectProcessSecrets(); // before the password is in memory
        TOpenedDirectory asked = ReadPassword(commandLine, prompt, options.Password);
        if (asked.Outcome != TOpenOutcome::Opened) {
            WipeSecret(options.Password);
            return asked;
        }
    }
    TOpenedDirectory opened;
    // Moved, not copied: the password's one buffer is wiped after the bind.
    opened.Status = OpenAccountDatabase(std::move(options), opened.Database, opened.Detail);
    WipeSecret(options.Password);
    if (opened.Status != 0) {
        opened.Outcome = TOpenOutcome::Failed;
        opened.Database.reset();
        opened.Message = OpenFailureMessage(opened.Status, opened.Detail);
        return opened;
    }
    opened.Outcome = TOpenOutcome::Opened;
    return opened;
}

std::string OpenFailureMessage(int status, const std::string& detail) {
    return Win1252("Erreur lors de la lecture des utilisateurs du domaine.\n") +
           SystemErrorText(status) + (detail.empty() ? "" : "\n" + detail);
}

std::string JournalPath(const TCommandLine& commandLine) {
    return commandLine.JournalFile.empty() ? DefaultJournalPath() : commandLine.JournalFile;
}

std::unique_ptr<TWriteJournal> MakeJournal(const TCommandLine& commandLine,
                                           const TAccountDatabase& database) {
    return std::make_unique<TWriteJournal>(JournalPath(commandLine),
                                           commandLine.Directory.Directory, database.BaseDn());
}
