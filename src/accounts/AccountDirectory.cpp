// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "accounts/AccountDirectory.h"

#include "accounts/LdapAccountDatabase.h"
#include "accounts/LdifAccountDatabase.h"
#include "accounts/SecretMemory.h"
#include "system/FileIdentity.h"
#include "text/SystemError.h"
#include "text/TextCompare.h"
#include "text/Windows1252.h"

namespace {

bool StartsWithNoCase(const std::string& text, std::string_view prefix) {
    return text.size() >= prefix.size() && SameTextAscii(text.substr(0, prefix.size()), prefix);
}

// Whether `name` is a server as an administrator writes it without a
// scheme: a host name or an address, a port perhaps.
bool IsBareServerName(const std::string& name) {
    if (name.empty() || name.front() == '.' || name.front() == '-') {
        return false;
    }
    for (const char c : name) {
        const bool letterOrDigit =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letterOrDigit && c != '.' && c != '-' && c != '_' && c != ':' && c != '[' &&
            c != ']') {
            return false;
        }
    }
    TFileIdentity file;
    return !FileIdentityOf(name, file); // a file of that name is not a server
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
    const bool ldif = name.size() > 5 && SameTextAscii(name.substr(name.size() - 5), ".ldif");
    if (!ldif && IsBareServerName(name)) { // dc.ecole.lan means ldap://dc.ecole.lan
        options.Directory = "ldap://" + name;
    }
    // No name: libldap's own defaults (ldap.conf, LDAPURI) say where the directory is.
    if (name.empty() || StartsWithNoCase(name, "ldap://") || StartsWithNoCase(name, "ldaps://") ||
        StartsWithNoCase(name, "ldapi://")) {
        return TLdapAccountDatabase::Open(std::move(options), database, &detail);
    }
    WipeSecret(options.Password); // no other backend takes a password
    if (ldif) {
        return TLdifAccountDatabase::Open(name, options.PageSize, database, &detail);
    }
    detail = Win1252("« ") + Utf8ToWindows1252Exact(name) +
             Win1252(" » n'est ni une adresse d'annuaire ni un fichier .ldif : donnez "
                     "ldap://serveur, ldaps://serveur, ldapi://socket ou le chemin d'un fichier "
                     ".ldif.");
    return ErrorNotSupported;
}

std::string DefaultDirectory() {
    return TLdapAccountDatabase::ConfiguredUri();
}
