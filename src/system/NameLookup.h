// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <string>

#include "system/Deadline.h"

// What looking a server's name up gave.
enum class TNameLookup {
    Found,
    Unknown,  // no name server knows it
    NoAnswer, // the name servers did not answer
    TimedOut, // still looking at the deadline
    Other,    // anything else, left to the library that connects
};

// Looks the host name `host` (UTF-8) up as a library connecting to it will,
// within the deadline. The system's look-up cannot be stopped: it runs in a
// thread of its own, left to end by itself when the deadline comes first.
TNameLookup LookUpName(const std::string& host, const TDeadline& deadline);

// The look-up itself, as long as the system takes (NameLookupPosix.cpp,
// NameLookupWindows.cpp).
TNameLookup LookUpNameNow(const std::string& host);
