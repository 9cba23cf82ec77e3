// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "reconcile/AccountCorrection.h"

#include "accounts/UComment.h"
#include "reconcile/UserInterface.h"
#include "text/SystemError.h"
#include "text/Windows1252.h"

// Corrects an account's full name and the surname length kept in its comment by reading the whole
// record, changing it in memory and writing it back, so the other members return as they were
// read. A failed read ends the work before anything is written. The database is called with UTF-8
// while names, logins and messages stay in Windows-1252, so texts are converted at that edge. Both
// failures become French messages that carry the status, and the overload with a user interface
// shows them.
bool WriteAccountCorrection(TAccountDatabase& database, const std::string& login,
                            const std::string& surname, const std::string& givenNames,
                            std::string& errorMessage) {
    errorMessage.clear();
    const std::string loginUtf8 = Windows1252ToUtf8(login);
    TUserInfo3 info;
    int status = database.UserGetInfo(loginUtf8, info);
    if (status != ErrorSuccess) {
        errorMessage = ReadFailureMessage(status, login);
        return false;
    }
    CorrectAccountRecord(info, surname, givenNames);
    status = database.UserSetInfo(loginUtf8, info);
    if (status != ErrorSuccess) {
        errorMessage = WriteFailureMessage(status, login);
        return false;
    }
    return true;
}

// DUPONT and Jean give the full name "DUPONT Jean" and a length of 6; with no given names, no
// trailing space is left.
void CorrectAccountRecord(TUserInfo3& info, std::string_view surname, std::string_view givenNames) {
    std::string fullName(surname);
    if (!givenNames.empty()) {
        fullName += ' ';
        fullName += givenNames;
    }
    info.FullName = Windows1252ToUtf8(fullName);
    // Field 6 is replaced inside the directory's own text, so that characters
    // that Windows-1252 lacks reach the account unchanged.
    if (info.UsrComment && !info.UsrComment->empty()) {
        // Windows-1252 holds one byte per character, so size() counts characters: LÉGER gives 5,
        // where its UTF-8 form would give 6.
        info.UsrComment =
            ReplaceSurnameLengthField(*info.UsrComment, static_cast<int>(surname.size()));
    }
}

std::string ReadFailureMessage(int status, std::string_view login) {
    std::string message =
        "Erreur  " + std::to_string(status) + " en obtenant le compte " + std::string(login);
    // The extra line brings its own line break, so for other statuses the message ends with the
    // login.
    if (status == ErrorDsNameErrorNotUnique) {
        message += Win1252("\nPlusieurs comptes portent ce nom de connexion (majuscules et "
                           "minuscules confondues) : aucun n'est modifié.");
    }
    return message;
}

std::string WriteFailureAdvice(int status) {
    // What the system's text leaves unsaid: what happened to the run, and
    // what to do next. Empty for a status without advice of its own.
    static const struct {
        int status;
        const char* advice; // UTF-8
    } Advice[] = {
        {ErrorFileReplaced, "Relancez le traitement : il relira le fichier tel qu'il est "
                            "maintenant."},
        {ErrorRevisionMismatch, ""},
        {ErrorTimeout, "Le serveur n'a pas répondu à temps : vérifiez le réseau ou allongez "
                       "l'attente (--timeout), puis relancez ; ce qui a été écrit est dans le "
                       "journal."},
        {ErrorRpcServerUnavailable, "Le serveur ne répond plus : vérifiez son adresse et le "
                                    "réseau, puis relancez ; ce qui a été écrit est dans le "
                                    "journal."},
        {ErrorDiskFull, "Rien n'a été écrit : libérez de la place sur le disque du fichier "
                        "annuaire, puis relancez."},
        {ErrorAccessDenied, "Vos droits ne permettent pas cette modification : connectez-vous "
                            "avec un compte qui le peut (--bind-dn), ou donnez-vous le droit "
                            "d'écrire le fichier annuaire et son dossier."},
    };
    for (const auto& entry : Advice) {
        if (entry.status == status) {
            // A revision mismatch has an empty advice: it still gets the system's text, but no
            // second line. A status absent from the table falls through to an empty string.
            const std::string advice = *entry.advice == '\0' ? "" : Win1252(entry.advice);
            return "\n" + SystemErrorText(status) + "." + (advice.empty() ? "" : "\n" + advice);
        }
    }
    return {};
}

// Without the server's words, WriteFailureAdvice supplies what follows the first line. With them,
// the system's text and the server's reply each get a line and that table is not used.
std::string WriteFailureMessage(int status, std::string_view login, const std::string& said) {
    std::string message =
        "Erreur " + std::to_string(status) + " en modifiant le compte " + std::string(login);
    if (said.empty()) {
        return message + WriteFailureAdvice(status);
    }
    message += "\n" + SystemErrorText(status) + Win1252("\nLe serveur a répondu (") +
               Utf8ToWindows1252Exact(said) + ")";
    // Each branch finishes the sentence left open after the closing bracket, so a status without
    // advice still gets its full stop.
    if (status == ErrorAccessDenied) {
        message += Win1252(" : cette identité ne peut pas modifier les comptes ; connectez-vous "
                           "avec --bind-dn d'un compte qui le peut.");
    } else if (status == ErrorRevisionMismatch) {
        message += Win1252(" : le compte a changé depuis sa lecture ; relisez l'annuaire.");
    } else {
        message += ".";
    }
    return message;
}

// The message is filled on both failure paths, so there is text to show whenever false comes back.
bool WriteAccountCorrection(TAccountDatabase& database, TUserInterface& ui,
                            const std::string& login, const std::string& surname,
                            const std::string& givenNames) {
    std::string message;
    if (!WriteAccountCorrection(database, login, surname, givenNames, message)) {
        ui.ShowMessage(message);
        return false;
    }
    return true;
}
