// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "accounts/SecretMemory.h"

#include "accounts/LdapAccountDatabase.h"
#include "system/ProcessSecrets.h"

// Joins the process-wide protections in one call and wipes single secrets.
void ProtectProcessSecrets() {
    KeepProcessOutOfDumps();
    ProtectDirectoryLibraryMemory();
}

void WipeSecret(std::string& secret) {
    // Wiping comes first: after clear the size would be 0.
    WipeBytes(secret.data(), secret.size());
    secret.clear();
}
