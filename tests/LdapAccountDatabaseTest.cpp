// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// The decisions the LDAP backend takes before a password leaves the process,
// against a small fake server that refuses StartTLS and notes any bind.
#include "accounts/LdapAccountDatabase.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "accounts/AccountDirectory.h"
#include "accounts/SecretMemory.h"
#include "support/TempFolder.h"
#include "text/SystemError.h"
#include "text/Windows1252.h"

namespace {

// An LDAP server that answers StartTLS with protocolError and a bind with
// invalidCredentials, and notes whether a bind (a password) reached it.
class TFakeServer {
public:
    explicit TFakeServer(const std::string& address) {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, address.c_str(), &local.sin_addr);
        bound_ = bind(listener_, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
                 listen(listener_, 8) == 0;
        socklen_t length = sizeof local;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&local), &length);
        port_ = ntohs(local.sin_port);
    }
    ~TFakeServer() { close(listener_); }
    bool Bound() const { return bound_; }
    int Port() const { return port_; }
    bool BindSeen() const { return bindSeen_; }

    // Serves each connection in a thread of its own (the client may open a
    // second one before it closes the first), until `done` says to stop and
    // the client has closed them all.
    template <class Done> void Serve(Done done) {
        std::vector<std::thread> talks;
        while (!done()) {
            pollfd listening{listener_, POLLIN, 0};
            if (poll(&listening, 1, 50) <= 0) {
                continue;
            }
            const int client = accept(listener_, nullptr, nullptr);
            if (client >= 0) {
                talks.emplace_back([this, client] {
                    Talk(client);
                    close(client);
                });
            }
        }
        for (std::thread& talk : talks) {
            talk.join();
        }
    }

private:
    // Answers each request until the client closes the connection.
    void Talk(int client) {
        for (;;) {
            unsigned char buffer[4096];
            const ssize_t got = read(client, buffer, sizeof buffer);
            if (got < 2 || buffer[0] != 0x30) {
                return;
            }
            std::size_t at = 2;
            if (buffer[1] & 0x80) {
                at += buffer[1] & 0x7F;
            }
            if (at + 2 > static_cast<std::size_t>(got) || buffer[at] != 0x02) {
                return;
            }
            const std::size_t idLength = 2 + buffer[at + 1];
            const std::string messageId(reinterpret_cast<char*>(buffer + at), idLength);
            const unsigned char operation = buffer[at + idLength];
            unsigned char reply;
            unsigned char code;
            if (operation == 0x77) { // extended request: StartTLS
                reply = 0x78;
                code = 2;                   // protocolError
            } else if (operation == 0x60) { // bind request
                bindSeen_ = true;
                reply = 0x61;
                code = 49; // invalidCredentials
            } else {
                return;
            }
            std::string response = messageId;
            response += static_cast<char>(reply);
            response += std::string("\x07\x0a\x01", 3) + static_cast<char>(code);
            response += std::string("\x04\x00\x04\x00", 4);
            response.insert(0, 1, static_cast<char>(response.size()));
            response.insert(0, 1, '\x30');
            if (write(client, response.data(), response.size()) !=
                static_cast<ssize_t>(response.size())) {
                return;
            }
        }
    }

    int listener_ = -1;
    bool bound_ = false;
    int port_ = 0;
    std::atomic<bool> bindSeen_{false};
};

TDirectoryOptions SimpleBind(const std::string& uri) {
    TDirectoryOptions options;
    options.Directory = uri;
    options.Mechanism = TBindMechanism::Simple;
    options.BindDn = "cn=admin,dc=example";
    options.Password = "Secret1!";
    options.TimeoutSeconds = 60; // only ends a hang: every answer here comes at once
    return options;
}

// This computer's first IPv4 address that is not loopback, or empty.
std::string NonLoopbackAddress() {
    ifaddrs* addresses = nullptr;
    if (getifaddrs(&addresses) != 0) {
        return {};
    }
    std::string found;
    for (const ifaddrs* a = addresses; a != nullptr && found.empty(); a = a->ifa_next) {
        if (a->ifa_addr != nullptr && a->ifa_addr->sa_family == AF_INET) {
            const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
            if ((ntohl(in->sin_addr.s_addr) >> 24) != 127) {
                char text[INET_ADDRSTRLEN];
                inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
                found = text;
            }
        }
    }
    freeifaddrs(addresses);
    return found;
}

// Whether this process's memory holds `masked` unmasked (each byte xor
// `mask`): the needle itself is never in memory in the clear. The regions
// read are those of /proc/self/maps up to 256 MB (a sanitizer's shadow
// memory is larger, and holds no data).
bool MemoryHolds(const std::string& masked, unsigned char mask) {
    std::ifstream maps("/proc/self/maps");
    const int memory = open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    std::vector<unsigned char> region;
    bool found = false;
    for (std::string line; !found && std::getline(maps, line);) {
        unsigned long start = 0;
        unsigned long end = 0;
        char permissions[5] = {};
        if (std::sscanf(line.c_str(), "%lx-%lx %4s", &start, &end, permissions) != 3 ||
            permissions[0] != 'r' || end - start > (256ul << 20)) {
            continue;
        }
        region.resize(end - start);
        const ssize_t got = pread(memory, region.data(), region.size(), static_cast<off_t>(start));
        const unsigned char* const last = region.data() + std::max<ssize_t>(got, 0);
        const auto first = static_cast<unsigned char>(static_cast<unsigned char>(masked[0]) ^ mask);
        for (const unsigned char* at = region.data(); !found && at < last; ++at) {
            at = static_cast<const unsigned char*>(std::memchr(at, first, last - at));
            if (at == nullptr) {
                break;
            }
            std::size_t same = 1;
            while (same < masked.size() && at + same < last &&
                   at[same] == (static_cast<unsigned char>(masked[same]) ^ mask)) {
                ++same;
            }
            found = same == masked.size();
        }
    }
    close(memory);
    return found;
}

// After a refused StartTLS, a server on loopback gets the password in the
// clear: it is this computer.
TEST(LdapAccountDatabaseTest, RefusedStartTlsOnLoopbackStillBinds) {
    TFakeServer server("127.0.0.1");
    ASSERT_TRUE(server.Bound());
    std::atomic<bool> done{false};
    std::thread serving([&] { server.Serve([&] { return done.load(); }); });
    std::unique_ptr<TAccountDatabase> database;
    const int status = OpenAccountDatabase(
        SimpleBind("ldap://127.0.0.1:" + std::to_string(server.Port())), database);
    done = true;
    serving.join();
    EXPECT_EQ(status, ErrorLogonFailure);
    EXPECT_TRUE(server.BindSeen());
}

// A refused password leaves no copy in memory, as a good one does not:
// the bind request that held it is wiped, in the process that sent it.
TEST(LdapAccountDatabaseTest, RefusedPasswordLeavesNoCopyInMemory) {
    TFakeServer server("127.0.0.1");
    ASSERT_TRUE(server.Bound());
    const std::string uri = "ldap://127.0.0.1:" + std::to_string(server.Port());
    const pid_t child = fork();
    if (child == 0) {
        ProtectProcessSecrets();
        constexpr unsigned char Mask = 0x5A;
        // Longer than a string keeps in itself, so that a move leaves no copy.
        std::string masked = "Refuse-" + std::to_string(getpid()) + "-mot-de-passe-long";
        for (char& c : masked) {
            c = static_cast<char>(static_cast<unsigned char>(c) ^ Mask);
        }
        TDirectoryOptions options = SimpleBind(uri);
        options.Password.clear();
        for (const char c : masked) {
            options.Password += static_cast<char>(static_cast<unsigned char>(c) ^ Mask);
        }
        std::unique_ptr<TAccountDatabase> database;
        const int opened = OpenAccountDatabase(std::move(options), database);
        _exit(opened != ErrorLogonFailure ? 2 : MemoryHolds(masked, Mask) ? 1 : 0);
    }
    int status = 0;
    server.Serve([&] { return waitpid(child, &status, WNOHANG) == child; });
    EXPECT_TRUE(server.BindSeen());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 2) << "the bind was not refused";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the password is still in memory";
}

// A name that looks like loopback but leads elsewhere gets no password: the
// peer's address decides. The name is given its address by a private
// /etc/hosts, in a mount namespace of a child process.
TEST(LdapAccountDatabaseTest, ALoopbackLookingNameIsNotLoopback) {
    const std::string address = NonLoopbackAddress();
    if (address.empty()) {
        GTEST_SKIP() << "no address but loopback on this computer";
    }
    TFakeServer server(address);
    ASSERT_TRUE(server.Bound());
    TTempFolder folder;
    const std::string hosts =
        folder.Write("hosts", "127.0.0.1 localhost\n" + address + " 127.evil.example\n");
    const std::string uri = "ldap://127.evil.example:" + std::to_string(server.Port());
    const pid_t child = fork();
    if (child == 0) {
        if (unshare(CLONE_NEWNS) != 0 ||
            mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount(hosts.c_str(), "/etc/hosts", nullptr, MS_BIND, nullptr) != 0) {
            _exit(77);
        }
        // A refused StartTLS is said as such, with the way that works.
        std::unique_ptr<TAccountDatabase> database;
        std::string detail;
        const int opened = OpenAccountDatabase(SimpleBind(uri), database, detail);
        _exit(opened == ErrorUnsupportedFunction &&
                      detail.find("refuse StartTLS") != std::string::npos &&
                      detail.find("ldaps://") != std::string::npos
                  ? 0
                  : 1);
    }
    int status = 0;
    server.Serve([&] { return waitpid(child, &status, WNOHANG) == child; });
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
        GTEST_SKIP() << "no mount namespace for a private /etc/hosts";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(server.BindSeen());
}

// ldapi:// without a mechanism: EXTERNAL only where the server offers it.
TEST(LdapAccountDatabaseTest, LdapiDefaultMechanismIsOneTheServerOffers) {
    const struct {
        const char* name;
        std::vector<std::string> offered;
        TBindMechanism chosen;
    } cases[] = {
        {"OpenLDAP", {"EXTERNAL", "SCRAM-SHA-256"}, TBindMechanism::External},
        {"in lower case", {"external"}, TBindMechanism::External},
        {"Samba", {"GSS-SPNEGO", "GSSAPI", "NTLM"}, TBindMechanism::Anonymous},
        {"none offered", {}, TBindMechanism::Anonymous},
        {"a longer name", {"EXTERNALS"}, TBindMechanism::Anonymous},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LdapiDefaultMechanism(c.offered), c.chosen) << c.name;
    }
}

// An authority file that cannot be read stops the open before any
// connection, with the file and the option named.
TEST(LdapAccountDatabaseTest, AuthorityFileThatCannotBeRead) {
    TTempFolder folder;
    const struct {
        const char* name;
        std::string file;
        int status;
    } cases[] = {
        {"missing", folder / "absent.pem", ErrorFileNotFound},
        {"a folder", folder.path.string(), ErrorNotARegularFile},
    };
    for (const auto& c : cases) {
        TDirectoryOptions options = SimpleBind("ldaps://127.0.0.1:1");
        options.TlsCaFile = c.file;
        std::unique_ptr<TAccountDatabase> database;
        std::string detail;
        EXPECT_EQ(OpenAccountDatabase(options, database, detail), c.status) << c.name;
        EXPECT_NE(detail.find("--ca-file, " + c.file), std::string::npos) << detail;
    }
}

} // namespace

// A server that takes the connection but never answers the TLS handshake:
// the open ends with an error once the timeout is over (libldap alone would
// spin on the socket and never give up).
TEST(LdapAccountDatabaseTest, StalledTlsHandshakeEndsAtTheTimeout) {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 8), 0); // connections are never accepted
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    TDirectoryOptions options =
        SimpleBind("ldaps://127.0.0.1:" + std::to_string(ntohs(address.sin_port)));
    options.TimeoutSeconds = 1;
    std::unique_ptr<TAccountDatabase> database;
    EXPECT_EQ(OpenAccountDatabase(options, database), ErrorDsServerDown);
    EXPECT_EQ(database, nullptr);
    close(listener);
}

// A server that takes the connection and never says a word: StartTLS waits
// what the deadline leaves, then nothing more is tried (no second connection
// to probe the certificate, no plain link on loopback), and the message says
// the server was silent for the time given.
TEST(LdapAccountDatabaseTest, SilentServerGetsTheTimeoutOnce) {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 8), 0);
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::atomic<bool> done{false};
    std::atomic<int> accepted{0};
    std::thread silent([&] {
        std::vector<int> clients;
        while (!done) {
            pollfd listening{listener, POLLIN, 0};
            if (poll(&listening, 1, 50) > 0) {
                clients.push_back(accept(listener, nullptr, nullptr));
                ++accepted;
            }
        }
        for (const int client : clients) {
            close(client);
        }
    });
    TDirectoryOptions options =
        SimpleBind("ldap://127.0.0.1:" + std::to_string(ntohs(address.sin_port)));
    options.TimeoutSeconds = 1;
    std::unique_ptr<TAccountDatabase> database;
    std::string detail;
    const int status = OpenAccountDatabase(options, database, detail);
    done = true;
    silent.join();
    close(listener);
    EXPECT_EQ(status, ErrorTimeout);
    EXPECT_NE(detail.find(Win1252("n'a pas répondu dans le délai de 1 s")), std::string::npos)
        << detail;
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(database, nullptr);
}
