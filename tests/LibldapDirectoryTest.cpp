// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// What only the libldap backend does, against the throwaway Samba AD DC
// (see DirectoryTest.cpp, the suite both libraries share): ldaps:// and the
// checks of the DC's certificate, ldapi:// and its own identity, Kerberos,
// whole listings over TLS, a stall in the middle of a record, and a dropped
// connection made good without a password.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "support/DirectoryConnection.h"

#include "accounts/AccountDirectory.h"
#include "reconcile/AccountCorrection.h"
#include "reconcile/AccountRecords.h"
#include "support/DirectoryRuns.h"
#include "text/SystemError.h"

namespace {

TEST(LibldapDirectoryTest, StartTlsListsEveryAccountInLargePages) {
    REQUIRE_DC();
    TDirectoryOptions options = AdminOptions(*dc, dc->env.at("LDAP_URI"));
    options.PageSize = 1000;
    const auto database = Open(options);
    ASSERT_NE(database, nullptr);
    const auto records = LoadAccountRecords(
        *database, [](const std::string&, int code) { ADD_FAILURE() << "status " << code; });
    EXPECT_GE(records.size(), 171u);
}

// The failures to open over ldaps://, TLS's checks and the mechanisms only
// libldap offers (those both libraries share are in DirectoryTest.cpp).
TEST(LibldapDirectoryTest, OpenFailures) {
    REQUIRE_DC();
    const std::string ldap = dc->env.at("LDAP_URI");
    const std::string ldaps = dc->env.at("LDAPS_URI");
    const std::string ca = dc->env.at("CA_FILE");
    // A file of authorities, none of which signed the DC's certificate.
    const std::string otherAuthorities = "/etc/ssl/certs/ca-certificates.crt";
    const struct {
        const char* name;
        std::string uri;
        TBindMechanism mechanism;
        std::string password;
        std::string caFile;
        std::string base;
        int status;
        std::vector<std::string> said; // what the detail holds
    } cases[] = {
        {"wrong password over ldaps",
         ldaps,
         TBindMechanism::Simple,
         "Faux-mot-de-passe1",
         ca,
         "",
         ErrorLogonFailure,
         {ldaps, "--bind-dn"}},
        // A certificate that fails its check is said as such, and no
        // password goes out in the clear instead, even to loopback.
        {"untrusted certificate over StartTLS",
         ldap,
         TBindMechanism::Simple,
         dc->password,
         otherAuthorities,
         "",
         ErrorCertificateUntrusted,
         {ldap}},
        {"untrusted certificate over ldaps",
         ldaps,
         TBindMechanism::Simple,
         dc->password,
         otherAuthorities,
         "",
         ErrorCertificateUntrusted,
         {ldaps}},
        {"authority file missing",
         ldaps,
         TBindMechanism::Simple,
         dc->password,
         ca + ".absent",
         "",
         ErrorFileNotFound,
         {"--ca-file", ca + ".absent"}},
        {"authority file a folder",
         ldaps,
         TBindMechanism::Simple,
         dc->password,
         "/etc",
         "",
         ErrorNotARegularFile,
         {"--ca-file"}},
        {"unknown base",
         ldaps,
         TBindMechanism::Simple,
         dc->password,
         ca,
         "OU=Absent," + dc->env.at("BASE_DN"),
         ErrorDsNoSuchObject,
         {"OU=Absent", ldaps, "--base"}},
        {"no Kerberos ticket",
         ldap,
         TBindMechanism::Gssapi,
         "",
         ca,
         "",
         ErrorNoCredentials,
         {ldap, "kinit", "--bind-dn"}},
        {"a mechanism the server refuses",
         ldap,
         TBindMechanism::External,
         "",
         ca,
         "",
         ErrorDsAuthMethodNotSupported,
         {ldap, "EXTERNAL", "--mechanism"}},
        {"anonymous over ldaps may not read",
         ldaps,
         TBindMechanism::Anonymous,
         "",
         ca,
         dc->env.at("BASE_DN"),
         ErrorAccessDenied,
         {ldaps, "--bind-dn", "kinit"}},
    };
    std::vector<TRefusedOpen> failures;
    for (const auto& c : cases) {
        TDirectoryOptions options = AdminOptions(*dc, c.uri);
        options.Mechanism = c.mechanism;
        options.Password = c.password;
        options.TlsCaFile = c.caFile;
        options.BaseDn = c.base;
        if (c.mechanism != TBindMechanism::Simple) {
            options.BindDn.clear();
        }
        failures.push_back({c.name, options, c.status, c.said});
    }
    ExpectOpenFailures(failures);
}

// Without a mechanism or an identity, ldapi:// uses one the server offers:
// Samba offers no EXTERNAL, so the privileged socket's own identity.
TEST(LibldapDirectoryTest, LdapiDefaultIsTheSocketsOwnIdentity) {
    REQUIRE_DC();
    TDirectoryOptions options;
    options.Directory = dc->env.at("LDAPI_URI");
    const auto database = Open(options);
    ASSERT_NE(database, nullptr);
    EXPECT_EQ(database->BaseDn(), dc->env.at("BASE_DN"));
    TUserInfo3 info;
    EXPECT_EQ(database->UserGetInfo("kova010", info), 0);
}

// What a run that opens the directory and lists its accounts through
// `relay` ended with: the open's status, then the listing's (0 when each
// went well).
struct TListingRun {
    int opened = 0;
    int listed = 0;
    int records = 0; // the client's records up to the end of the listing
};
TListingRun OpenAndList(const TTestDc& dc, const std::string& scheme, const TCuttableRelay& relay,
                        int timeoutSeconds) {
    TDirectoryOptions options =
        AdminOptions(dc, scheme + "://127.0.0.1:" + std::to_string(relay.Port()));
    options.TimeoutSeconds = timeoutSeconds;
    TListingRun run;
    std::unique_ptr<TAccountDatabase> database;
    std::string detail;
    run.opened = OpenAccountDatabase(options, database, detail);
    if (run.opened == 0) {
        LoadAccountRecords(*database, [&](const std::string&, int code) { run.listed = code; });
    }
    run.records = relay.ClientRecords(); // before the unbind
    return run;
}

// A server that stops in the middle of a record, at any point of the
// exchange (TLS handshake, bind, base, listing; ldaps and StartTLS): each
// wait ends at the timeout and says the server did not answer.
TEST(LibldapDirectoryTest, StallInTheMiddleOfARecordEndsAtTheTimeout) {
    REQUIRE_DC();
    for (const auto& [scheme, port] : {std::pair<std::string, int>{"ldaps", 636}, {"ldap", 389}}) {
        int records = 0; // what the client sends in a whole run
        {
            TCuttableRelay relay(port);
            const TListingRun whole = OpenAndList(*dc, scheme, relay, 120);
            ASSERT_EQ(whole.opened, 0) << scheme;
            ASSERT_EQ(whole.listed, 0) << scheme;
            records = whole.records;
        }
        int inTheSetUp = 0;
        int inTheListing = 0;
        for (int after = 0; after < records; ++after) {
            TCuttableRelay relay(port);
            relay.StallMidRecordAfter(after);
            const TListingRun stalled = OpenAndList(*dc, scheme, relay, 1);
            const std::string where = scheme + ", after the client's record " +
                                      std::to_string(after) + " of " + std::to_string(records);
            // A run may send a record less than another, and the server may
            // send what the client does not wait for: the last stall may hold
            // back nothing the listing needs.
            const bool stall = relay.StalledMidRecord();
            if (stalled.opened != 0) {
                EXPECT_TRUE(stalled.opened == ErrorTimeout || stalled.opened == ErrorDsServerDown)
                    << where << ": " << stalled.opened;
                inTheSetUp += stall ? 1 : 0;
            } else if (stalled.listed != 0) {
                EXPECT_EQ(stalled.listed, ErrorTimeout) << where;
                inTheListing += stall ? 1 : 0;
            }
        }
        EXPECT_GT(inTheSetUp, 0) << scheme << ": stalls during the set-up";
        EXPECT_GT(inTheListing, 0) << scheme << ": stalls after the set-up";
    }
}

// The connection dropped while the server is still up: the accounts are
// read again over a new connection where none needs a password (ldapi's own
// identity; Kerberos and the Windows logon alike), as the writes left
// without an answer are; once only. (After a password bind: DirectoryTest.)
TEST(LibldapDirectoryTest, DroppedConnectionIsOpenedAgainWithoutAPassword) {
    REQUIRE_DC();
    std::string privileged = dc->env.at("LDAPI_URI").substr(std::string("ldapi://").size());
    for (std::size_t at = privileged.find("%2F"); at != std::string::npos;
         at = privileged.find("%2F")) {
        privileged.replace(at, 3, "/");
    }
    const std::string path = "/tmp/concordix-relay-" + std::to_string(getpid());
    unlink(path.c_str());
    {
        TCuttableRelay relay(privileged, path);
        TDirectoryOptions options;
        options.Directory = "ldapi://" + path;
        const auto database = Open(options);
        ASSERT_NE(database, nullptr);
        ExpectReadsAfterTwoDrops(
            *database, [&] { relay.Drop(); }, 0, WriteLogins(1, 3));
    }
    unlink(path.c_str());
}

} // namespace
