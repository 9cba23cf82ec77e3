// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <string>

#include "accounts/AccountDatabase.h"

class TUserInterface;

// Writes one correction: the full name becomes the surname, then one space
// and the given names when there are any; field 6 of a non-empty user comment
// becomes the surname's length. Every other member, and every other
// character of the comment, is written back as the database gave it. Texts
// are Windows-1252. On failure `errorMessage` holds the message to show:
// "Erreur  <status> en obtenant le compte <login>" or
// "Erreur <status> en modifiant le compte <login>".
bool WriteAccountCorrection(TAccountDatabase& database, const std::string& login,
                            const std::string& surname, const std::string& givenNames,
                            std::string& errorMessage);

// The same, showing its own message on failure.
bool WriteAccountCorrection(TAccountDatabase& database, TUserInterface& ui,
                            const std::string& login, const std::string& surname,
                            const std::string& givenNames);

// The record as read, with the correction made: full name and field 6 of a
// non-empty user comment. Texts are Windows-1252.
void CorrectAccountRecord(TUserInfo3& info, std::string_view surname, std::string_view givenNames);

// The messages of a failed read and a failed write of an account. A login
// that names several accounts says so in words.
std::string ReadFailureMessage(int status, std::string_view login);
// `said`, what the server said of the failed write (UTF-8), adds a line with
// it and what to do.
std::string WriteFailureMessage(int status, std::string_view login, const std::string& said = {});

// For a write failure without the server's words: the lines that follow
// the message's first one, the status's French text and what to do
// ("\n..."), or nothing for a status without them. Windows-1252.
std::string WriteFailureAdvice(int status);
