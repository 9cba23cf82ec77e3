// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// The directory tests' relay to the DC over POSIX sockets, with the ways a
// server can fail that the libldap tests play out.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

// A TCP relay between the client and the DC that can be cut, as if the server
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
