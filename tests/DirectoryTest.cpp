// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// Tests against the throwaway Samba AD DC that scripts/samba-dc.sh starts;
// CONCORDIX_TEST_DC names its folder. scripts/test-all.sh runs the suites
// whose name ends in DirectoryTest beside the DC, in its network namespace.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "accounts/AccountDirectory.h"
#include "accounts/LdapAccountDatabase.h"
#include "accounts/UEnumUsers.h"
#include "reconcile/AccountCorrection.h"
#include "reconcile/AccountRecords.h"
#include "reconcile/WorkState.h"
#include "reconcile/WriteChanges.h"
#include "support/DirectoryRuns.h"
#include "support/ScriptedUserInterface.h"
#include "text/SystemError.h"
#include "text/Windows1252.h"

namespace {

// The DC's facts, or null when no DC was started.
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

std::unique_ptr<TAccountDatabase> Open(const TDirectoryOptions& options) {
    std::unique_ptr<TAccountDatabase> database;
    const int status = OpenAccountDatabase(options, database);
    EXPECT_EQ(status, 0) << options.Directory;
    return database;
}

// A TCP relay between libldap and the DC that can be cut, as if the server
// stopped: every connection through it is closed and no new one is accepted.
class TCuttableRelay {
public:
    explicit TCuttableRelay(int targetPort) : targetPort_(targetPort) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        Start();
        socklen_t length = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    // The same between a local socket at `path` and the one at `target`.
    TCuttableRelay(const std::string& target, const std::string& path) : targetPath_(target) {
        listener_ = socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un address = LocalAddress(path);
        bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        Start();
    }
    ~TCuttableRelay() {
        Cut();
        thread_.join();
        close(wake_[0]);
        close(wake_[1]);
    }
    int Port() const { return port_; }
    // Closes the connections through it, as a server that dropped them
    // would; new ones are still taken.
    void Drop() {
        drop_ = true;
        Wake();
    }
    void Cut() {
        if (!cut_.exchange(true)) {
            Wake();
        }
    }
    // A stalled relay holds the server's answers back, as a server that
    // stopped answering would; they flow again once it is released.
    void Stall(bool stalled) {
        stalled_ = stalled;
        Wake();
    }
    // Once the client has sent `records` records, the server's
    // next answer is let through only halfway, in the middle of its record
    // (TLS or LDAP), and nothing more comes: a server that stopped
    // mid-record. Negative: never.
    void StallMidRecordAfter(int records) {
        stallAfter_ = records;
        Wake();
    }
    // The client's records so far (TLS, or LDAP before StartTLS), over all
    // connections, whose bytes go to one count: one connection at a time.
    int ClientRecords() const { return clientRecords_; }
    bool StalledMidRecord() const { return stalledMidRecord_; }

private:
    static sockaddr_un LocalAddress(const std::string& path) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        return address;
    }
    void Start() {
        listen(listener_, 8);
        if (pipe(wake_) != 0) {
            wake_[0] = wake_[1] = -1;
        }
        thread_ = std::thread([this] { Run(); });
    }
    // A new connection to the server, or -1.
    int ConnectToServer() const {
        int server = -1;
        if (targetPath_.empty()) {
            server = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(static_cast<std::uint16_t>(targetPort_));
            if (connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
                return server;
            }
        } else {
            server = socket(AF_UNIX, SOCK_STREAM, 0);
            const sockaddr_un address = LocalAddress(targetPath_);
            if (connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
                return server;
            }
        }
        close(server);
        return -1;
    }
    void Wake() {
        const char byte = 0;
        [[maybe_unused]] const ssize_t written = write(wake_[1], &byte, 1);
    }
    void Run() {
        std::vector<std::pair<int, int>> pairs; // client, server
        while (!cut_) {
            std::vector<pollfd> fds{{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
            for (const auto& [client, server] : pairs) {
                fds.push_back({client, POLLIN, 0});
                fds.push_back({server, static_cast<short>(stalled_ ? 0 : POLLIN), 0});
            }
            if (poll(fds.data(), fds.size(), -1) < 0 || cut_) {
                break;
            }
            if (fds[0].revents & POLLIN) {
                char byte = 0;
                [[maybe_unused]] const ssize_t read_ = read(wake_[0], &byte, 1);
            }
            const std::size_t polled = pairs.size(); // a pair accepted now was not polled
            if (fds[1].revents & POLLIN) {
                const int client = accept(listener_, nullptr, nullptr);
                const int server = ConnectToServer();
                if (server >= 0) {
                    pairs.emplace_back(client, server);
                } else {
                    close(client);
                }
            }
            if (drop_.exchange(false)) {
                for (const auto& [client, server] : pairs) {
                    close(client);
                    close(server);
                }
                pairs.clear();
                continue;
            }
            std::vector<std::pair<int, int>> open;
            for (std::size_t i = 0; i < pairs.size(); ++i) {
                bool alive = true;
                for (int side = 0; side < 2 && alive && i < polled; ++side) {
                    const pollfd& fd = fds[2 + 2 * i + static_cast<std::size_t>(side)];
                    if (fd.revents == 0) {
                        continue;
                    }
                    const int to = side == 0 ? pairs[i].second : pairs[i].first;
                    char buffer[16384];
                    const ssize_t count = read(fd.fd, buffer, sizeof buffer);
                    alive = count > 0 && send(to, buffer, Passed(side, count), MSG_NOSIGNAL) ==
                                             static_cast<ssize_t>(Passed(side, count));
                    Count(side, buffer, count);
                }
                if (alive) {
                    open.push_back(pairs[i]);
                } else {
                    close(pairs[i].first);
                    close(pairs[i].second);
                }
            }
            pairs = std::move(open);
        }
        for (const auto& [client, server] : pairs) {
            close(client);
            close(server);
        }
        close(listener_);
    }

    // How much of a read of `count` bytes from `side` (0: the client) goes on.
    std::size_t Passed(int side, ssize_t count) const {
        const auto all = static_cast<std::size_t>(std::max<ssize_t>(count, 0));
        if (side == 0 || stallAfter_ < 0 || clientRecords_ < stallAfter_) {
            return all;
        }
        return stalledMidRecord_ ? 0 : all / 2;
    }
    void Count(int side, const char* bytes, ssize_t count) {
        if (side == 0) {
            for (ssize_t i = 0; i < count; ++i) {
                CountClientByte(static_cast<unsigned char>(bytes[i]));
            }
        } else if (count > 0 && stallAfter_ >= 0 && clientRecords_ >= stallAfter_) {
            stalledMidRecord_ = true; // the rest of the server's answers is held back
        }
    }
    // Counts the client's records as they end, however its bytes are cut
    // into reads: TLS records, and the plain LDAP messages before StartTLS.
    void CountClientByte(unsigned char byte) {
        if (left_ > 0) {
            if (--left_ == 0) {
                ++clientRecords_;
            }
            return;
        }
        header_.push_back(byte);
        const bool ldap = header_[0] == 0x30;
        std::size_t size = ldap ? 2 : 5; // the header's size
        if (ldap && header_.size() >= 2 && (header_[1] & 0x80) != 0) {
            size = 2 + (header_[1] & 0x7f);
        }
        if (header_.size() < size) {
            return;
        }
        left_ = 0;
        if (!ldap) {
            left_ = std::size_t{header_[3]} << 8 | header_[4];
        } else if ((header_[1] & 0x80) == 0) {
            left_ = header_[1];
        } else {
            for (std::size_t i = 2; i < size; ++i) {
                left_ = left_ << 8 | header_[i];
            }
        }
        header_.clear();
        if (left_ == 0) {
            ++clientRecords_;
        }
    }

    int targetPort_ = 0;
    std::string targetPath_; // a local socket's, instead of the port
    int listener_ = -1;
    int port_ = 0;
    int wake_[2] = {-1, -1};
    std::atomic<bool> cut_{false};
    std::atomic<bool> drop_{false};
    std::atomic<bool> stalled_{false};
    std::atomic<int> stallAfter_{-1};
    std::atomic<int> clientRecords_{0};
    std::atomic<bool> stalledMidRecord_{false};
    std::vector<unsigned char> header_; // of the client's record being read
    std::size_t left_ = 0;              // bytes of that record still to come
    std::thread thread_;
};

TEST(DirectoryTest, DirectoryLdapiListsKovaAccountsAcrossPages) {
    REQUIRE_DC();
    TDirectoryOptions options = AdminOptions(*dc, dc->env.at("LDAPI_URI"));
    options.TlsCaFile.clear();
    const auto database = Open(options);
    ASSERT_NE(database, nullptr);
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

TEST(DirectoryTest, DirectoryStartTlsSimpleBindReadsTheBaseFromTheServer) {
    REQUIRE_DC();
    TDirectoryOptions options = AdminOptions(*dc, dc->env.at("LDAP_URI"));
    options.PageSize = 1000;
    const auto database = Open(options);
    ASSERT_NE(database, nullptr);
    TUserInfo3 info;
    ASSERT_EQ(database->UserGetInfo("kova010", info), 0);
    EXPECT_EQ(info.FullName, "NOM010 Prenom Second");
    EXPECT_EQ(info.Flags & 2u, 2u) << "disabled";
    EXPECT_EQ(info.Read.Key, "CN=kova010,CN=Users," + dc->env.at("BASE_DN"));
    const auto records = LoadAccountRecords(
        *database, [](const std::string&, int code) { ADD_FAILURE() << "status " << code; });
    EXPECT_GE(records.size(), 171u);
}

// Each failure to open has a status whose text is true, and a detail that
// names the server, says what it said and what to do.
TEST(DirectoryTest, DirectoryOpenFailures) {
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
        {"wrong password over StartTLS",
         ldap,
         TBindMechanism::Simple,
         "Faux-mot-de-passe1",
         ca,
         "",
         ErrorLogonFailure,
         {ldap, "--bind-dn"}},
        {"wrong password over ldaps",
         ldaps,
         TBindMechanism::Simple,
         "Faux-mot-de-passe1",
         ca,
         "",
         ErrorLogonFailure,
         {ldaps, "--bind-dn"}},
        {"empty password",
         ldap,
         TBindMechanism::Simple,
         "",
         ca,
         "",
         ErrorLogonFailure,
         {"--bind-dn"}},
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
        {"no server there",
         "ldap://127.0.0.1:1",
         TBindMechanism::Simple,
         dc->password,
         ca,
         "",
         ErrorDsServerDown,
         {"ldap://127.0.0.1:1", "ne répond pas"}},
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
    for (const auto& c : cases) {
        TDirectoryOptions options = AdminOptions(*dc, c.uri);
        options.Mechanism = c.mechanism;
        options.Password = c.password;
        options.TlsCaFile = c.caFile;
        options.BaseDn = c.base;
        if (c.mechanism != TBindMechanism::Simple) {
            options.BindDn.clear();
        }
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

// Without a mechanism or an identity, ldapi:// uses one the server offers:
// Samba offers no EXTERNAL, so the privileged socket's own identity.
TEST(DirectoryTest, DirectoryLdapiDefaultIsTheSocketsOwnIdentity) {
    REQUIRE_DC();
    TDirectoryOptions options;
    options.Directory = dc->env.at("LDAPI_URI");
    const auto database = Open(options);
    ASSERT_NE(database, nullptr);
    EXPECT_EQ(database->BaseDn(), dc->env.at("BASE_DN"));
    TUserInfo3 info;
    EXPECT_EQ(database->UserGetInfo("kova010", info), 0);
}

TEST(DirectoryTest, DirectoryUnknownLogin) {
    REQUIRE_DC();
    const auto database = Open(AdminOptions(*dc, dc->env.at("LDAP_URI")));
    ASSERT_NE(database, nullptr);
    for (const std::string login : {"personne", "kova00*", "kova000)(sAMAccountName=*"}) {
        std::string message;
        EXPECT_FALSE(WriteAccountCorrection(*database, login, "A", "B", message));
        EXPECT_EQ(message, "Erreur  2221 en obtenant le compte " + login);
    }
}

TEST(DirectoryTest, DirectoryCommentOutsideWindows1252SurvivesAWrite) {
    REQUIRE_DC();
    const auto database = Open(AdminOptions(*dc, dc->env.at("LDAP_URI")));
    ASSERT_NE(database, nullptr);
    std::string message;
    ASSERT_TRUE(WriteAccountCorrection(*database, "kovaw01", Win1252("ÉCRIT"), Win1252("Jean Ñoël"),
                                       message))
        << message;
    // Read back over another connection.
    TDirectoryOptions ldapi = AdminOptions(*dc, dc->env.at("LDAPI_URI"));
    const auto other = Open(ldapi);
    ASSERT_NE(other, nullptr);
    TUserInfo3 info;
    ASSERT_EQ(other->UserGetInfo("kovaw01", info), 0);
    EXPECT_EQ(info.FullName, "ÉCRIT Jean Ñoël");
    EXPECT_EQ(info.UsrComment, "KOVA;Łukasz ✓;b;c;d;e;5;f;04/04/2004;ñ");
}

TEST(DirectoryTest, DirectoryRefusesToOverwriteAConcurrentChange) {
    REQUIRE_DC();
    const auto first = Open(AdminOptions(*dc, dc->env.at("LDAP_URI")));
    const auto second = Open(AdminOptions(*dc, dc->env.at("LDAPI_URI")));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    TUserInfo3 info;
    ASSERT_EQ(first->UserGetInfo("kovaw02", info), 0);
    // A value of this run, so that the other writer really changes the account.
    const std::string givenNames = "Ecrivain" + std::to_string(getpid());
    std::string message;
    ASSERT_TRUE(WriteAccountCorrection(*second, "kovaw02", "AUTRE", givenNames, message));
    info.FullName = "PERDU " + givenNames;
    EXPECT_EQ(first->UserSetInfo("kovaw02", info), ErrorRevisionMismatch);
    TUserInfo3 now;
    ASSERT_EQ(second->UserGetInfo("kovaw02", now), 0);
    EXPECT_EQ(now.FullName, "AUTRE " + givenNames);
    EXPECT_EQ(now.UsrComment, "KOVA;Łukasz ✓;b;c;d;e;5;f;04/04/2004;ñ");
}

TEST(DirectoryTest, DirectoryServerStoppedDuringEnumeration) {
    REQUIRE_DC();
    TCuttableRelay relay(389);
    TDirectoryOptions options =
        AdminOptions(*dc, "ldap://127.0.0.1:" + std::to_string(relay.Port()));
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

TEST(DirectoryTest, DirectoryServerStoppedDuringWrite) {
    REQUIRE_DC();
    TCuttableRelay relay(389);
    const auto database =
        Open(AdminOptions(*dc, "ldap://127.0.0.1:" + std::to_string(relay.Port())));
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

    const auto direct = Open(AdminOptions(*dc, dc->env.at("LDAPI_URI")));
    ASSERT_NE(direct, nullptr);
    TUserInfo3 after;
    ASSERT_EQ(direct->UserGetInfo("kovaw03", after), 0);
    EXPECT_EQ(after.FullName, before.FullName);
    EXPECT_EQ(after.UsrComment, before.UsrComment);
}

// Several modifies in flight: the guard still refuses the account another
// writer changed since the read, and every account has its own outcome.
TEST(DirectoryTest, DirectoryPipelinedWritesKeepTheGuard) {
    REQUIRE_DC();
    const auto first = Open(AdminOptions(*dc, dc->env.at("LDAP_URI")));
    const auto second = Open(AdminOptions(*dc, dc->env.at("LDAPI_URI")));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ExpectGuardedRun(*first, *second, WriteLogins(10, 14), "kovaw12",
                     "PIPELINE" + std::to_string(getpid()));
}

// The server lost in the middle of a pipelined run: every account sent has
// its outcome, the unanswered ones as unknown; none is half written.
TEST(DirectoryTest, DirectoryServerLostDuringPipelinedWrites) {
    REQUIRE_DC();
    TCuttableRelay relay(389);
    const auto database =
        Open(AdminOptions(*dc, "ldap://127.0.0.1:" + std::to_string(relay.Port())));
    const auto direct = Open(AdminOptions(*dc, dc->env.at("LDAPI_URI")));
    ASSERT_NE(database, nullptr);
    ASSERT_NE(direct, nullptr);
    ExpectRunLostMidway(*database, *direct, WriteLogins(15, 20), "COUPE" + std::to_string(getpid()),
                        [&] { relay.Cut(); });
}

// A server that stops answering: the wait still hears the user, a cancel
// ends it with the outcomes unknown, and once the server answers again the
// same connection reads what it made of the changes.
TEST(DirectoryTest, DirectoryStalledServerHearsACancelAndIsReadAfterwards) {
    REQUIRE_DC();
    TCuttableRelay relay(389);
    const auto database =
        Open(AdminOptions(*dc, "ldap://127.0.0.1:" + std::to_string(relay.Port())));
    ASSERT_NE(database, nullptr);
    const std::vector<std::string> logins = WriteLogins(21, 24);
    const std::string run = "STALLED" + std::to_string(getpid());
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
TEST(DirectoryTest, DirectoryStallInTheMiddleOfARecordEndsAtTheTimeout) {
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
// without an answer are; once only. After a password bind, the password is
// gone and no new connection is made.
TEST(DirectoryTest, DirectoryDroppedConnectionIsOpenedAgainWithoutAPassword) {
    REQUIRE_DC();
    std::string privileged = dc->env.at("LDAPI_URI").substr(std::string("ldapi://").size());
    for (std::size_t at = privileged.find("%2F"); at != std::string::npos;
         at = privileged.find("%2F")) {
        privileged.replace(at, 3, "/");
    }
    const std::string path = "/tmp/concordix-relay-" + std::to_string(getpid());
    unlink(path.c_str());
    const std::vector<std::string> logins = WriteLogins(1, 3);
    for (const bool password : {false, true}) {
        std::unique_ptr<TCuttableRelay> relay;
        TDirectoryOptions options;
        if (password) {
            relay = std::make_unique<TCuttableRelay>(389);
            options = AdminOptions(*dc, "ldap://127.0.0.1:" + std::to_string(relay->Port()));
        } else {
            relay = std::make_unique<TCuttableRelay>(privileged, path);
            options.Directory = "ldapi://" + path;
        }
        const auto database = Open(options);
        ASSERT_NE(database, nullptr) << password;
        std::vector<TUserInfo3> infos;
        std::vector<int> statuses;
        for (const int drop : {1, 2}) {
            relay->Drop();
            database->UserGetInfos(logins, infos, statuses);
            // Without a password, the first drop is made good; never the second.
            const int expected = !password && drop == 1 ? 0 : ErrorRpcServerUnavailable;
            for (std::size_t i = 0; i < logins.size(); ++i) {
                EXPECT_EQ(statuses[i], expected)
                    << (password ? "password" : "ldapi") << ", drop " << drop << ", " << logins[i];
            }
        }
    }
    unlink(path.c_str());
}

// A cancel in the middle of a pipelined run: the rows turned green are
// exactly the accounts written on the server; the rest stay pending and
// unchanged.
TEST(DirectoryTest, DirectoryCancelledRunLeavesExactlyTheDoneRowsWritten) {
    REQUIRE_DC();
    const auto database = Open(AdminOptions(*dc, dc->env.at("LDAPI_URI")));
    ASSERT_NE(database, nullptr);
    const std::vector<std::string> logins = WriteLogins(4, 9);
    // Two in flight, so that a cancel after the first answer stops sends.
    auto* ldap = dynamic_cast<TLdapAccountDatabase*>(database.get());
    ASSERT_NE(ldap, nullptr);
    ldap->SetWritesInFlight(2);
    const std::string run = "ANNULE" + std::to_string(getpid());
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

} // namespace
