// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// The LDAP backend's behaviour against the throwaway Samba AD DC that
// scripts/samba-dc.sh starts (CONCORDIX_TEST_DC names its folder; without it
// these tests are skipped): one suite, built over libldap on Linux and over
// wldap32 on Windows, each reaching the DC its own way (support/
// DirectoryConnection.h). scripts/test-all.sh runs it beside the DC with
// LibldapDirectoryTest; scripts/test-windows-directory.sh runs it there under
// Wine with LdapAccountDatabaseWindowsTest. Those two hold what only one
// library does.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/DirectoryConnection.h"

#include "accounts/LdapAccountDatabase.h"
#include "accounts/UEnumUsers.h"
#include "reconcile/AccountCorrection.h"
#include "reconcile/AccountRecords.h"
#include "reconcile/WorkState.h"
#include "reconcile/WriteChanges.h"
#include "support/ScriptedUserInterface.h"
#include "text/SystemError.h"
#include "text/Windows1252.h"

namespace {

TEST(DirectoryTest, ListsKovaAccountsAcrossPages) {
    REQUIRE_DC();
    const auto database = Open(ListingOptions(*dc));
    ASSERT_NE(database, nullptr);
    EXPECT_EQ(database->BaseDn(), dc->env.at("BASE_DN"));
    int errors = 0;
    const auto records = LoadAccountRecords(*database, [&](const std::string&, int) { ++errors; });
    EXPECT_EQ(errors, 0);
    for (int i = 0; i < 150; ++i) {
        char login[16];
        std::snprintf(login, sizeof login, "kova%03d", i);
        const TAccountRecord* record = FindRecord(records, login);
        ASSERT_NE(record, nullptr) << login << " (disabled ones included)";
        EXPECT_EQ(record->Surname, std::string(login).replace(0, 4, "NOM"));
        EXPECT_EQ(record->GivenNames, "Prenom Second");
    }
    const TAccountRecord* accent = FindRecord(records, "kovaaccent");
    ASSERT_NE(accent, nullptr);
    EXPECT_EQ(accent->Surname, Win1252("ÉLÈVE"));
    EXPECT_EQ(accent->GivenNames, Win1252("Zoé"));
    EXPECT_EQ(accent->BirthDate, "03/03/2003");
    for (const char* skipped : {"kovadesc", "kovanoname", "notkova", "Administrator"}) {
        EXPECT_EQ(FindRecord(records, skipped), nullptr) << skipped;
    }
}

TEST(DirectoryTest, StartTlsSimpleBindReadsTheBaseFromTheServer) {
    REQUIRE_DC();
    const auto database = Open(AdminOptions(*dc, dc->env.at("LDAP_URI")));
    ASSERT_NE(database, nullptr);
    EXPECT_EQ(database->BaseDn(), dc->env.at("BASE_DN"));
    TUserInfo3 info;
    ASSERT_EQ(database->UserGetInfo("kova010", info), 0);
    EXPECT_EQ(info.FullName, "NOM010 Prenom Second");
    EXPECT_EQ(info.Flags & 2u, 2u) << "disabled";
    EXPECT_EQ(info.Read.Key, "CN=kova010,CN=Users," + dc->env.at("BASE_DN"));
}

// Each failure to open has a status whose text is true, and a detail that
// names the server, says what it said and what to do.
TEST(DirectoryTest, OpenFailures) {
    REQUIRE_DC();
    const std::string ldap = dc->env.at("LDAP_URI");
    const auto with = [&](const std::string& uri, auto change) {
        TDirectoryOptions options = AdminOptions(*dc, uri);
        change(options);
        return options;
    };
    const TRefusedOpen cases[] = {
        {"wrong password over StartTLS",
         with(ldap, [](TDirectoryOptions& o) { o.Password = "Faux-mot-de-passe1"; }),
         ErrorLogonFailure,
         {ldap, "--bind-dn"}},
        {"empty password",
         with(ldap,
              [](TDirectoryOptions& o) {
                  o.Mechanism = TBindMechanism::Simple;
                  o.Password.clear();
              }),
         ErrorLogonFailure,
         {"--bind-dn"}},
        {"no server there",
         AdminOptions(*dc, "ldap://127.0.0.1:1"),
         ErrorDsServerDown,
         {"ldap://127.0.0.1:1", "ne répond pas"}},
        {"unknown base over StartTLS",
         with(ldap, [&](TDirectoryOptions& o) { o.BaseDn = "OU=Absent," + dc->env.at("BASE_DN"); }),
         ErrorDsNoSuchObject,
         {"OU=Absent", "--base"}},
    };
    ExpectOpenFailures(cases);
}

TEST(DirectoryTest, UnknownLogin) {
    REQUIRE_DC();
    const auto database = Open(MainOptions(*dc));
    ASSERT_NE(database, nullptr);
    for (const std::string login : {"personne", "kova00*", "kova000)(sAMAccountName=*"}) {
        std::string message;
        EXPECT_FALSE(WriteAccountCorrection(*database, login, "A", "B", message));
        EXPECT_EQ(message, "Erreur  2221 en obtenant le compte " + login);
    }
}

TEST(DirectoryTest, CommentOutsideWindows1252SurvivesAWrite) {
    REQUIRE_DC();
    const auto database = Open(MainOptions(*dc));
    ASSERT_NE(database, nullptr);
    std::string message;
    ASSERT_TRUE(WriteAccountCorrection(*database, "kovaw01", Win1252("ÉCRIT"), Win1252("Jean Ñoël"),
                                       message))
        << message;
    // Read back over another connection.
    const auto other = Open(OtherOptions(*dc));
    ASSERT_NE(other, nullptr);
    TUserInfo3 info;
    ASSERT_EQ(other->UserGetInfo("kovaw01", info), 0);
    EXPECT_EQ(info.FullName, "ÉCRIT Jean Ñoël");
    EXPECT_EQ(info.UsrComment, "KOVA;Łukasz ✓;b;c;d;e;5;f;04/04/2004;ñ");
}

TEST(DirectoryTest, RefusesToOverwriteAConcurrentChange) {
    REQUIRE_DC();
    const auto first = Open(MainOptions(*dc));
    const auto second = Open(OtherOptions(*dc));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    TUserInfo3 info;
    ASSERT_EQ(first->UserGetInfo("kovaw02", info), 0);
    // A value of this run, so that the other writer really changes the account.
    const std::string givenNames = "Ecrivain" + RunNumber();
    std::string message;
    ASSERT_TRUE(WriteAccountCorrection(*second, "kovaw02", "AUTRE", givenNames, message));
    info.FullName = "PERDU " + givenNames;
    EXPECT_EQ(first->UserSetInfo("kovaw02", info), ErrorRevisionMismatch);
    TUserInfo3 now;
    ASSERT_EQ(second->UserGetInfo("kovaw02", now), 0);
    EXPECT_EQ(now.FullName, "AUTRE " + givenNames);
    EXPECT_EQ(now.UsrComment, "KOVA;Łukasz ✓;b;c;d;e;5;f;04/04/2004;ñ");
}

TEST(DirectoryTest, ServerStoppedDuringEnumeration) {
    REQUIRE_DC();
    TCuttableRelay relay(389);
    TDirectoryOptions options = RelayedOptions(*dc, relay.Port());
    options.PageSize = 40;
    const auto database = Open(options);
    ASSERT_NE(database, nullptr);
    std::vector<std::pair<std::string, int>> reported;
    TEnumUsers users(*database, [&](const std::string& message, int code) {
        reported.emplace_back(message, code);
    });
    ASSERT_EQ(users.First(), 0);
    relay.Cut();
    TInfoUser info;
    int status = 0;
    int count = 0;
    while (users.Next(info, status)) {
        ++count;
    }
    EXPECT_EQ(count, 40) << "the first page is still handed out";
    EXPECT_EQ(status, ErrorRpcServerUnavailable);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].first, Win1252("Erreur lors de la lecture des utilisateurs du domaine."));
    EXPECT_EQ(reported[0].second, ErrorRpcServerUnavailable);
}

// Several modifies in flight: the guard still refuses the account another
// writer changed since the read, and every account has its own outcome.
TEST(DirectoryTest, PipelinedWritesKeepTheGuard) {
    REQUIRE_DC();
    const auto first = Open(MainOptions(*dc));
    const auto second = Open(OtherOptions(*dc));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ExpectGuardedRun(*first, *second, WriteLogins(10, 14), "kovaw12", "PIPELINE" + RunNumber());
}

// The server lost in the middle of a pipelined run: every account sent has
// its outcome, the unanswered ones as unknown; none is half written.
TEST(DirectoryTest, ServerLostDuringPipelinedWrites) {
    REQUIRE_DC();
    TCuttableRelay relay(389);
    const auto database = Open(RelayedOptions(*dc, relay.Port()));
    const auto direct = Open(OtherOptions(*dc));
    ASSERT_NE(database, nullptr);
    ASSERT_NE(direct, nullptr);
    ExpectRunLostMidway(*database, *direct, WriteLogins(15, 20), "COUPE" + RunNumber(),
                        [&] { relay.Cut(); });
}

// A server that stops answering: the wait still hears the user, a cancel
// ends it with the outcomes unknown, and once the server answers again the
// same connection reads what it made of the changes.
TEST(DirectoryTest, StalledServerHearsACancelAndIsReadAfterwards) {
    REQUIRE_DC();
    TCuttableRelay relay(389);
    const auto database = Open(RelayedOptions(*dc, relay.Port()));
    ASSERT_NE(database, nullptr);
    const std::vector<std::string> logins = WriteLogins(21, 24);
    const std::string run = "STALLED" + RunNumber();
    std::vector<TAccountWrite> writes = ReadForWrites(*database, logins, run);
    relay.Stall(true);
    TRunRecorder recorder;
    int waits = 0;
    recorder.onWait = [&] { return ++waits < 3; };
    database->UserSetInfos(writes, recorder);

    EXPECT_EQ(waits, 3);
    ASSERT_EQ(recorder.finished.size(), logins.size());
    for (const TAccountWrite& write : writes) {
        EXPECT_EQ(write.Status, ErrorCancelled) << write.Login;
        EXPECT_FALSE(write.Answered) << write.Login;
    }
    relay.Stall(false);
    std::vector<TUserInfo3> after;
    std::vector<int> statuses;
    database->UserGetInfos(logins, after, statuses);
    for (std::size_t i = 0; i < logins.size(); ++i) {
        ASSERT_EQ(statuses[i], 0) << logins[i];
        EXPECT_EQ(after[i].FullName, run) << logins[i] << ": the server made the change";
    }
}

// The connection dropped after a password bind: the password is gone, and
// no new connection is made.
TEST(DirectoryTest, DroppedConnectionAfterAPasswordBindIsNotOpenedAgain) {
    REQUIRE_DC();
    TCuttableRelay relay(389);
    const auto database = Open(RelayedOptions(*dc, relay.Port()));
    ASSERT_NE(database, nullptr);
    ExpectReadsAfterTwoDrops(
        *database, [&] { relay.Drop(); }, ErrorRpcServerUnavailable, WriteLogins(1, 3));
}

// A cancel in the middle of a pipelined run: the rows turned green are
// exactly the accounts written on the server; the rest stay pending and
// unchanged.
TEST(DirectoryTest, CancelledRunLeavesExactlyTheDoneRowsWritten) {
    REQUIRE_DC();
    const auto database = Open(OtherOptions(*dc));
    ASSERT_NE(database, nullptr);
    const std::vector<std::string> logins = WriteLogins(4, 9);
    // Two in flight, so that a cancel after the first answer stops sends.
    auto* ldap = dynamic_cast<TLdapAccountDatabase*>(database.get());
    ASSERT_NE(ldap, nullptr);
    ldap->SetWritesInFlight(2);
    const std::string run = "ANNULE" + RunNumber();
    std::vector<TUserInfo3> before;
    std::vector<int> statuses;
    database->UserGetInfos(logins, before, statuses);
    TScriptedUserInterface ui;
    TWorkState pending(ui);
    for (const std::string& login : logins) {
        // Paired by the case pass: the surname changes case only.
        pending.AddAccount(login, "X" + login, run, "");
        pending.PairImportedPerson("x" + login, run, "");
    }
    ASSERT_EQ(pending.PendingRows().size(), logins.size());
    ui.CancelAfter = 2; // the start, then one answer
    ApplyChanges(pending, ui, TWriteTarget{database.get()});

    std::vector<TUserInfo3> after;
    database->UserGetInfos(logins, after, statuses);
    std::size_t green = 0;
    for (std::size_t i = 0; i < logins.size(); ++i) {
        const TAccountRow& row = pending.Accounts()[i];
        const bool written = row.Mark == MarkAlreadyRight;
        green += written ? 1 : 0;
        EXPECT_EQ(after[i].FullName == "x" + logins[i] + " " + run, written) << logins[i];
        if (!written) {
            EXPECT_EQ(after[i].FullName, before[i].FullName) << logins[i];
        }
    }
    EXPECT_GE(green, 1u);
    EXPECT_LT(green, logins.size()) << "the cancel stopped the sends";
}

// The connection lost before a single write's answer (wldap32 gives no code
// for that loss).
TEST(DirectoryTest, ServerStoppedDuringWrite) {
    REQUIRE_DC();
    TCuttableRelay relay(389);
    const auto database = Open(RelayedOptions(*dc, relay.Port()));
    ASSERT_NE(database, nullptr);
    TUserInfo3 info;
    ASSERT_EQ(database->UserGetInfo("kovaw03", info), 0);
    const TUserInfo3 before = info;
    relay.Cut();
    info.FullName = "COUPE Jean";
    info.UsrComment = "KOVA;Łukasz ✓;b;c;d;e;5;f;04/04/2004;ñ";
    EXPECT_EQ(database->UserSetInfo("kovaw03", info), ErrorRpcServerUnavailable);
    std::string message;
    EXPECT_FALSE(WriteAccountCorrection(*database, "kovaw03", "COUPE", "Jean", message));
    EXPECT_EQ(message, "Erreur  1722 en obtenant le compte kovaw03");

    const auto direct = Open(OtherOptions(*dc));
    ASSERT_NE(direct, nullptr);
    TUserInfo3 after;
    ASSERT_EQ(direct->UserGetInfo("kovaw03", after), 0);
    EXPECT_EQ(after.FullName, before.FullName);
    EXPECT_EQ(after.UsrComment, before.UsrComment);
}

} // namespace
