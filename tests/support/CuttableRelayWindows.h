// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// The directory tests' relay to the DC over Winsock. Link ws2_32.
#pragma once

#include <winsock2.h>
#include <ws2tcpip.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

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
        {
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
        released_.notify_all();
    }
    // Ends the connections through it, as a server that dropped them would;
    // new ones are still taken. (Their sockets are closed by the cut only, so
    // that a new connection never gets the number of one a pump still uses.)
    void Drop() {
        const std::lock_guard lock(mutex_);
        for (const SOCKET s : sockets_) {
            shutdown(s, SD_BOTH);
        }
    }
    // A stalled relay holds the server's answers back, as a server that
    // stopped answering would; they flow again once it is released.
    void Stall(bool stalled) {
        {
            const std::lock_guard lock(mutex_);
            stalled_ = stalled;
        }
        released_.notify_all();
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
            threads_.emplace_back([this, client, server] { Pump(client, server, false); });
            threads_.emplace_back([this, client, server] { Pump(server, client, true); });
        }
    }
    // Passes what `from` sends on to `to`; the server's `answers` wait while
    // the relay is stalled.
    void Pump(SOCKET from, SOCKET to, bool answers) {
        char buffer[16384];
        int count = 0;
        while ((count = recv(from, buffer, sizeof buffer, 0)) > 0) {
            if (answers && !WaitWhileStalled()) {
                break;
            }
            if (send(to, buffer, count, 0) != count) {
                break;
            }
        }
        shutdown(to, SD_BOTH);
    }

    // False once the relay is cut.
    bool WaitWhileStalled() {
        std::unique_lock lock(mutex_);
        released_.wait(lock, [this] { return !stalled_ || cut_; });
        return !cut_;
    }

    int targetPort_;
    SOCKET listener_ = INVALID_SOCKET;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable released_; // from a stall, or by the cut
    bool cut_ = false;
    bool stalled_ = false;
    std::vector<SOCKET> sockets_;
    std::vector<std::thread> threads_; // the accepting one first
};
