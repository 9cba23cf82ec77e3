// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// The Windows build has no LDAP library calls yet: a directory named by its
// URI is refused with a status that says so, and the LDIF backend does the rest.
#include "accounts/LdapAccountDatabase.h"
#include "accounts/LdapConnection.h"

#include "system/ErrorCodes.h"

void ProtectDirectoryLibraryMemory() {}

std::string ConfiguredLdapDirectory() {
    return {};
}

int OpenLdapConnection(const TDirectoryOptions&, std::unique_ptr<TLdapConnection>&,
                       std::string&) {
    return ErrorCallNotImplemented;
}
