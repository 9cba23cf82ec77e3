// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "accounts/AccountDirectory.h"

#include "accounts/LdapAccountDatabase.h"
#include "accounts/LdifAccountDatabase.h"
#include "accounts/SecretMemory.h"
#include "text/SystemError.h"
#include "text/TextCompare.h"

namespace {

bool StartsWithNoCase(const std::string& text, std::string_view prefix) {
    return text.size() >= prefix.size() && SameTextAscii(text.substr(0, prefix.size()), prefix);
}

} // namespace

int OpenAccountDatabase(TDirectoryOptions options, std::unique_ptr<TAccountDatabase>& database) {
    std::string detail;
    return OpenAccountDatabase(std::move(options), database, detail);
}

int OpenAccountDatabase(TDirectoryOptions options, std::unique_ptr<TAccountDatabase>& database,
                        std::string& detail) {
    database.reset();
    detail.clear();
    const std::string& name = options.Directory;
    // No name: libldap's own defaults (ldap.conf, LDAPURI) say where the directory is.
    if (name.empty() || StartsWithNoCase(name, "ldap://") || StartsWithNoCase(name, "ldaps://") ||
        StartsWithNoCase(name, "ldapi://")) {
        return TLdapAccountDatabase::Open(std::move(options), database, &detail);
    }
    WipeSecret(options.Password); // no other backend takes a password
    if (name.size() > 5 && SameTextAscii(name.substr(name.size() - 5), ".ldif")) {
        return TLdifAccountDatabase::Open(name, options.PageSize, database, &detail);
    }
    return ErrorNotSupported;
}

std::string DefaultDirectory() {
    return TLdapAccountDatabase::ConfiguredUri();
}
