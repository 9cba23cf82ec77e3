// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "accounts/AccountDatabase.h"

// How to reach the account database, as the command line gives it.
enum class TBindMechanism {
    Automatic, // simple with a bind DN; otherwise over ldapi:// EXTERNAL where the server
               // offers it, else the socket's own identity; GSSAPI elsewhere
    Simple,    // bind DN and password, only over TLS or to loopback
    External,  // SASL EXTERNAL: the peer credentials of ldapi:// or a TLS client certificate
    Gssapi,    // SASL GSSAPI: the Kerberos ticket of the session
    Anonymous,
};

struct TDirectoryOptions {
    std::string Directory; // ldap://, ldaps:// or ldapi:// URI, a path ending in .ldif,
                           // or empty for libldap's defaults
    std::string BaseDn;    // empty: the server's defaultNamingContext
    TBindMechanism Mechanism = TBindMechanism::Automatic;
    std::string BindDn;
    std::string Password;  // asked by the caller; never logged, cleared after the bind
    std::string TlsCaFile; // added to libldap's own settings (ldap.conf, ldaprc, LDAPTLS_CACERT)
    std::size_t PageSize = 1000;
    // The network and operation timeout; 0: ldap.conf's NETWORK_TIMEOUT and
    // TIMEOUT, or 30 seconds where it sets none.
    int TimeoutSeconds = 0;
};

// Opens the database that `options.Directory` names: 0 and the database, or
// a Windows status (ErrorNotSupported for a name that is neither).
int OpenAccountDatabase(TDirectoryOptions options, std::unique_ptr<TAccountDatabase>& database);
// The same, with `detail` saying more than the status where there is more to
// say (the line of an LDIF file where it is wrong, and what is wrong there):
// French, Windows-1252, empty otherwise.
int OpenAccountDatabase(TDirectoryOptions options, std::unique_ptr<TAccountDatabase>& database,
                        std::string& detail);

// The directory the machine's LDAP settings name (ldap.conf, an ldaprc,
// LDAPURI), as a URI; empty when they name none and libldap would fall back
// on ldap://localhost.
std::string DefaultDirectory();
