// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// The directory suite over libldap: a simple bind over StartTLS, and the
// DC's privileged ldapi:// socket beside it.
#include "support/DirectoryConnection.h"

#include <unistd.h>

const TTestDc* TestDc() {
    static const std::optional<TTestDc> dc = ReadTestDc([](std::string path) { return path; });
    return dc ? &*dc : nullptr;
}

TDirectoryOptions AdminOptions(const TTestDc& dc, const std::string& uri) {
    TDirectoryOptions options;
    options.Directory = uri;
    options.Mechanism = TBindMechanism::Simple;
    options.BindDn = dc.env.at("ADMIN_DN");
    options.Password = dc.password;
    options.TlsCaFile = dc.env.at("CA_FILE");
    options.PageSize = 50;
    options.TimeoutSeconds = 120; // only ends a hang, however loaded the machine
    return options;
}

TDirectoryOptions MainOptions(const TTestDc& dc) {
    return AdminOptions(dc, dc.env.at("LDAP_URI"));
}

TDirectoryOptions OtherOptions(const TTestDc& dc) {
    return AdminOptions(dc, dc.env.at("LDAPI_URI"));
}

TDirectoryOptions ListingOptions(const TTestDc& dc) {
    TDirectoryOptions options = OtherOptions(dc);
    options.TlsCaFile.clear();
    return options;
}

TDirectoryOptions RelayedOptions(const TTestDc& dc, int port) {
    return AdminOptions(dc, "ldap://127.0.0.1:" + std::to_string(port));
}

std::string RunNumber() {
    return std::to_string(getpid());
}
