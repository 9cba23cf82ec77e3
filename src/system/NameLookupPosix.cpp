// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "system/NameLookup.h"

#include <netdb.h>
#include <sys/socket.h>

// Asks getaddrinfo for the name and keeps only its return code, sorted into the outcomes of
// TNameLookup; the addresses found are freed at once.
TNameLookup LookUpNameNow(const std::string& host) {
    addrinfo hints{};
    // One socket type avoids getting each address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int code = getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (found != nullptr) {
        freeaddrinfo(found);
    }
    switch (code) {
    case 0:
        return TNameLookup::Found;
    case EAI_NONAME:
    case EAI_NODATA:
    case EAI_FAIL:
        return TNameLookup::Unknown;
    case EAI_AGAIN:
        return TNameLookup::NoAnswer;
    default:
        return TNameLookup::Other;
    }
}
