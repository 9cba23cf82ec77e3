// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <string>

// Keeping the directory's password out of core files and out of memory that
// is given back.

// Keeps the process out of crash dumps (on Linux, core dumps off and with
// them the attaching of a debugger by another process of the same user), and
// makes the LDAP library's own buffers, the bind request among them, be
// overwritten when freed. Called before a password is read; calling it again
// does nothing more.
void ProtectProcessSecrets();

// Overwrites a secret's bytes, then empties it.
void WipeSecret(std::string& secret);
