// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// The LDAP backend over wldap32, run under Wine against the throwaway Samba
// AD DC of scripts/samba-dc.sh (CONCORDIX_TEST_DC names its folder; without
// it the directory tests are skipped). scripts/test-windows.sh runs it
// beside the DC, in the DC's network namespace.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "accounts/AccountDirectory.h"
#include "accounts/LdapAccountDatabase.h"
#include "reconcile/AccountCorrection.h"
#include "reconcile/AccountRecords.h"
#include "support/DirectoryRuns.h"
#include "text/SystemError.h"
#include "text/Windows1252.h"

namespace {

// A path of the Linux side as Wine sees it.
std::string WinePath(std::string path) {
    if (!path.empty() && path[0] == '/') {
        std::replace(path.begin(), path.end(), '/', '\\');
        path = "Z:" + path;
    }
    return path;
}

const TTestDc* TestDc() {
    static const std::optional<TTestDc> dc = ReadTestDc(WinePath);
    return dc ? &*dc : nullptr;
}

// A simple bind over StartTLS, the DC's certificate trusted through --ca-file.
// (Wine's TLS fails on any answer longer than what one read brings: over
// TLS, these tests read single accounts only.)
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

// NEGOTIATE with a name and a password (NTLM under Wine, through ntlm_auth),
// signed and sealed.
TDirectoryOptions NegotiateOptions(const TTestDc& dc, const std::string& uri) {
    TDirectoryOptions options = AdminOptions(dc, uri);
    options.BindDn = "KOVATEST\\Administrator";
    options.TlsCaFile.clear();
    return options;
}

std::unique_ptr<TAccountDatabase> Open(const TDirectoryOptions& options) {
    std::unique_ptr<TAccountDatabase> database;
    std::string detail;
    const int status = OpenAccountDatabase(options, database, detail);
    EXPECT_EQ(status, 0) << options.Directory << ": " << detail;
    return database;
}

// A TCP relay to the DC that can be cut, as if the server stopped: every
// connection through it is closed and no new one is accepted.
class TCuttableRelay {
public:
    explicit TCuttableRelay(int targetPort) : targetPort_(targetPort) {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address = Loopback(0);
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener_, 8);
        int length = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        threads_.emplace_back([this] { Accept(); });
    }
    ~TCuttableRelay() {
        Cut();
        for (std::thread& thread : threads_) {
            thread.join();
        }
        WSACleanup();
    }
    int Port() const { return port_; }
    void Cut() {
        const std::lock_guard lock(mutex_);
        if (cut_) {
            return;
        }
        cut_ = true;
        closesocket(listener_);
        for (const SOCKET s : sockets_) {
            shutdown(s, SD_BOTH);
            closesocket(s);
        }
    }

private:
    static sockaddr_in Loopback(int port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<u_short>(port));
        return address;
    }
    void Accept() {
        while (true) {
            const SOCKET client = accept(listener_, nullptr, nullptr);
            if (client == INVALID_SOCKET) {
                return;
            }
            const SOCKET server = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
            sockaddr_in address = Loopback(targetPort_);
            const bool connected =
                connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
            const std::lock_guard lock(mutex_);
            if (cut_ || !connected) {
                closesocket(client);
                closesocket(server);
                continue;
            }
            sockets_.push_back(client);
            sockets_.push_back(server);
            threads_.emplace_back([client, server] { Pump(client, server); });
            threads_.emplace_back([client, server] { Pump(server, client); });
        }
    }
    static void Pump(SOCKET from, SOCKET to) {
        char buffer[16384];
        int count = 0;
        while ((count = recv(from, buffer, sizeof buffer, 0)) > 0) {
            if (send(to, buffer, count, 0) != count) {
                break;
            }
        }
        shutdown(to, SD_BOTH);
    }

    int targetPort_;
    SOCKET listener_ = INVALID_SOCKET;
    int port_ = 0;
    std::mutex mutex_;
    bool cut_ = false;
    std::vector<SOCKET> sockets_;
    std::vector<std::thread> threads_; // the accepting one first
};

TEST(WindowsDirectoryTest, ListsKovaAccountsAcrossPages) {
    REQUIRE_DC();
    const auto database = Open(NegotiateOptions(*dc, dc->env.at("LDAP_URI")));
    ASSERT_NE(database, nullptr);
    EXPECT_EQ(database->BaseDn(), dc->env.at("BASE_DN"));
    int errors = 0;
    const auto records = LoadAccountRecords(*database, [&](const std::string&, int) { ++errors; });
    EXPECT_EQ(errors, 0);
    for (int i = 0; i < 150; ++i) {
        char login[16];
        std::snprintf(login, sizeof login, "kova%03d", i);
        const TAccountRecord* record = FindRecord(records, login);
        ASSERT_NE(record, nullptr) << login;
        EXPECT_EQ(record->Surname, std::string(login).replace(0, 4, "NOM"));
    }
    const TAccountRecord* accent = FindRecord(records, "kovaaccent");
    ASSERT_NE(accent, nullptr);
    EXPECT_EQ(accent->Surname, Win1252("ÉLÈVE"));
    EXPECT_EQ(accent->GivenNames, Win1252("Zoé"));
    for (const char* skipped : {"kovadesc", "kovanoname", "notkova", "Administrator"}) {
        EXPECT_EQ(FindRecord(records, skipped), nullptr) << skipped;
    }
}

// NEGOTIATE with an explicit identity, and a simple bind over StartTLS.
// (NEGOTIATE over ldaps:// too on Windows; Wine's library then also signs
// and seals, which the server refuses over TLS.)
TEST(WindowsDirectoryTest, NegotiateWithANameAndAPassword) {
    REQUIRE_DC();
    const auto database = Open(NegotiateOptions(*dc, dc->env.at("LDAP_URI")));
    ASSERT_NE(database, nullptr);
    TUserInfo3 info;
    ASSERT_EQ(database->UserGetInfo("kova010", info), 0);
    EXPECT_EQ(info.FullName, "NOM010 Prenom Second");
    EXPECT_EQ(info.Read.Key, "CN=kova010,CN=Users," + dc->env.at("BASE_DN"));
    const auto simple = Open(AdminOptions(*dc, dc->env.at("LDAP_URI")));
    ASSERT_NE(simple, nullptr);
    EXPECT_EQ(simple->BaseDn(), dc->env.at("BASE_DN"));
    ASSERT_EQ(simple->UserGetInfo("kova011", info), 0);
    EXPECT_EQ(info.FullName, "NOM011 Prenom Second");
    TDirectoryOptions wrong = NegotiateOptions(*dc, dc->env.at("LDAP_URI"));
    wrong.Password = "Faux-mot-de-passe1";
    std::unique_ptr<TAccountDatabase> refused;
    std::string detail;
    EXPECT_EQ(OpenAccountDatabase(wrong, refused, detail), ErrorLogonFailure);
    EXPECT_NE(detail.find("KOVATEST\\Administrator"), std::string::npos) << detail;
}

// Each failure to open has its status, and a detail that says what to do.
TEST(WindowsDirectoryTest, OpenFailures) {
    REQUIRE_DC();
    const std::string ldap = dc->env.at("LDAP_URI");
    const struct {
        const char* name;
        std::string uri;
        TBindMechanism mechanism;
        std::string password;
        std::string base;
        int status;
        std::vector<std::string> said;
    } cases[] = {
        {"wrong password over StartTLS",
         ldap,
         TBindMechanism::Automatic,
         "Faux-mot-de-passe1",
         "",
         ErrorLogonFailure,
         {ldap, "--bind-dn"}},
        {"empty password", ldap, TBindMechanism::Simple, "", "", ErrorLogonFailure, {"--bind-dn"}},
        {"no server there",
         "ldap://127.0.0.1:1",
         TBindMechanism::Automatic,
         dc->password,
         "",
         ErrorDsServerDown,
         {"ldap://127.0.0.1:1", "ne répond pas"}},
        {"unknown base",
         ldap,
         TBindMechanism::Automatic,
         dc->password,
         "OU=Absent," + dc->env.at("BASE_DN"),
         ErrorDsNoSuchObject,
         {"OU=Absent", "--base"}},
        {"ldapi",
         "ldapi://%2Ftmp%2Fsocket",
         TBindMechanism::Automatic,
         dc->password,
         "",
         ErrorNotSupported,
         {"ldapi://", "Linux"}},
        {"EXTERNAL",
         ldap,
         TBindMechanism::External,
         "",
         "",
         ErrorDsAuthMethodNotSupported,
         {"EXTERNAL", "Linux"}},
        {"a port out of range",
         "ldap://127.0.0.1:99999",
         TBindMechanism::Automatic,
         dc->password,
         "",
         ErrorNotSupported,
         {"ldap://127.0.0.1:99999", "ldaps://serveur"}},
    };
    for (const auto& c : cases) {
        TDirectoryOptions options = AdminOptions(*dc, c.uri);
        options.Mechanism = c.mechanism;
        options.Password = c.password;
        options.BaseDn = c.base;
        std::unique_ptr<TAccountDatabase> database;
        std::string detail;
        EXPECT_EQ(OpenAccountDatabase(options, database, detail), c.status) << c.name;
        EXPECT_EQ(database, nullptr) << c.name;
        for (const std::string& said : c.said) {
            EXPECT_NE(detail.find(Win1252(said)), std::string::npos)
                << c.name << ": " << said << " in " << detail;
        }
    }
}

// Several modifies in flight: the guard still refuses the account another
// writer changed since the read, and every account has its own outcome.
TEST(WindowsDirectoryTest, PipelinedWritesKeepTheGuard) {
    REQUIRE_DC();
    const auto first = Open(NegotiateOptions(*dc, dc->env.at("LDAP_URI")));
    const auto second = Open(NegotiateOptions(*dc, dc->env.at("LDAP_URI")));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ExpectGuardedRun(*first, *second, WriteLogins(1, 8), "kovaw05",
                     "PIPELINE" + std::to_string(GetCurrentProcessId()));
}

// The server lost in the middle of a pipelined run: every account sent has
// its outcome, the unanswered ones unknown; none is half written.
TEST(WindowsDirectoryTest, ServerLostDuringPipelinedWrites) {
    REQUIRE_DC();
    TCuttableRelay relay(389);
    const auto database =
        Open(NegotiateOptions(*dc, "ldap://127.0.0.1:" + std::to_string(relay.Port())));
    const auto direct = Open(NegotiateOptions(*dc, dc->env.at("LDAP_URI")));
    ASSERT_NE(database, nullptr);
    ASSERT_NE(direct, nullptr);
    ExpectRunLostMidway(*database, *direct, WriteLogins(11, 18),
                        "COUPE" + std::to_string(GetCurrentProcessId()), [&] { relay.Cut(); });
}

} // namespace
