// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// The directory suite over wldap32 under Wine: NEGOTIATE with a name and a
// password (NTLM, through ntlm_auth), signed and sealed. Wine's TLS fails on
// any answer longer than what one read brings, so over TLS only single
// accounts are read, by the tests of LdapAccountDatabaseWindowsTest.cpp.
#include "support/DirectoryConnection.h"

#include <windows.h>

#include <algorithm>

namespace {

// A path of the Linux side as Wine sees it.
std::string WinePath(std::string path) {
    if (!path.empty() && path[0] == '/') {
        std::replace(path.begin(), path.end(), '/', '\\');
        path = "Z:" + path;
    }
    return path;
}

TDirectoryOptions NegotiateOptions(const TTestDc& dc, const std::string& uri) {
    TDirectoryOptions options = AdminOptions(dc, uri);
    options.BindDn = "KOVATEST\\Administrator";
    options.TlsCaFile.clear();
    return options;
}

} // namespace

const TTestDc* TestDc() {
    static const std::optional<TTestDc> dc = ReadTestDc(WinePath);
    return dc ? &*dc : nullptr;
}

// Without a mechanism: a simple bind, since the identity is a DN.
TDirectoryOptions AdminOptions(const TTestDc& dc, const std::string& uri) {
    TDirectoryOptions options;
    options.Directory = uri;
    options.BindDn = dc.env.at("ADMIN_DN");
    options.Password = dc.password;
    options.TlsCaFile = WinePath(dc.env.at("CA_FILE"));
    options.PageSize = 50;
    options.TimeoutSeconds = 120; // only ends a hang, however loaded the machine
    return options;
}

TDirectoryOptions MainOptions(const TTestDc& dc) {
    return NegotiateOptions(dc, dc.env.at("LDAP_URI"));
}

TDirectoryOptions OtherOptions(const TTestDc& dc) {
    return MainOptions(dc);
}

TDirectoryOptions ListingOptions(const TTestDc& dc) {
    return MainOptions(dc);
}

TDirectoryOptions RelayedOptions(const TTestDc& dc, int port) {
    return NegotiateOptions(dc, "ldap://127.0.0.1:" + std::to_string(port));
}

std::string RunNumber() {
    return std::to_string(GetCurrentProcessId());
}
