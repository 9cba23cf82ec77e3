// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// What only the wldap32 backend does, under Wine against the throwaway
// Samba AD DC (see DirectoryTest.cpp, the suite both libraries share):
// NEGOTIATE with a name and a password, and what it refuses as Linux's own.
// scripts/test-windows-directory.sh runs it beside the DC.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/DirectoryConnection.h"

#include "accounts/AccountDirectory.h"
#include "support/DirectoryRuns.h"
#include "text/SystemError.h"

namespace {

// NEGOTIATE with an explicit identity (the suite's main connection here).
// (NEGOTIATE over ldaps:// too on Windows; Wine's library then also signs
// and seals, which the server refuses over TLS.)
TEST(WindowsDirectoryTest, NegotiateWithANameAndAPassword) {
    REQUIRE_DC();
    const auto database = Open(MainOptions(*dc));
    ASSERT_NE(database, nullptr);
    TUserInfo3 info;
    ASSERT_EQ(database->UserGetInfo("kova010", info), 0);
    EXPECT_EQ(info.FullName, "NOM010 Prenom Second");
    EXPECT_EQ(info.Read.Key, "CN=kova010,CN=Users," + dc->env.at("BASE_DN"));
    TDirectoryOptions wrong = MainOptions(*dc);
    wrong.Password = "Faux-mot-de-passe1";
    std::unique_ptr<TAccountDatabase> refused;
    std::string detail;
    EXPECT_EQ(OpenAccountDatabase(wrong, refused, detail), ErrorLogonFailure);
    EXPECT_NE(detail.find("KOVATEST\\Administrator"), std::string::npos) << detail;
}

// What wldap32 refuses: Linux's own ways in, and an address it cannot take.
TEST(WindowsDirectoryTest, OpenFailures) {
    REQUIRE_DC();
    const std::string ldap = dc->env.at("LDAP_URI");
    const auto with = [&](const std::string& uri, TBindMechanism mechanism) {
        TDirectoryOptions options = AdminOptions(*dc, uri);
        options.Mechanism = mechanism;
        if (mechanism == TBindMechanism::External) {
            options.Password.clear();
        }
        return options;
    };
    const TRefusedOpen cases[] = {
        {"ldapi",
         with("ldapi://%2Ftmp%2Fsocket", TBindMechanism::Automatic),
         ErrorNotSupported,
         {"ldapi://", "Linux"}},
        {"EXTERNAL",
         with(ldap, TBindMechanism::External),
         ErrorDsAuthMethodNotSupported,
         {"EXTERNAL", "Linux"}},
        {"a port out of range",
         with("ldap://127.0.0.1:99999", TBindMechanism::Automatic),
         ErrorNotSupported,
         {"ldap://127.0.0.1:99999", "ldaps://serveur"}},
    };
    ExpectOpenFailures(cases);
}

} // namespace
