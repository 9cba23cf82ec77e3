// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "system/NameLookup.h"

// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
// clang-format on

#include "system/WideTextWindows.h"

// Asks GetAddrInfoW for the name and keeps only its return code, sorted into the outcomes of
// TNameLookup. Winsock must be started before the call, and the addresses found are freed at once.
TNameLookup LookUpNameNow(const std::string& host) {
    // A local static is initialised once even when several look-up threads arrive together; a
    // failed start is remembered and not tried again.
    static const bool started = [] {
        WSADATA data{};
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started) {
        return TNameLookup::Other;
    }
    ADDRINFOW hints{};
    hints.ai_socktype = SOCK_STREAM;
    ADDRINFOW* found = nullptr;
    const int code = GetAddrInfoW(WideText(host).c_str(), nullptr, &hints, &found);
    if (found != nullptr) {
        FreeAddrInfoW(found);
    }
    switch (code) {
    case 0:
        return TNameLookup::Found;
    case WSAHOST_NOT_FOUND:
    case WSANO_DATA:
    case WSANO_RECOVERY:
        return TNameLookup::Unknown;
    case WSATRY_AGAIN:
        return TNameLookup::NoAnswer;
    default:
        return TNameLookup::Other;
    }
}
