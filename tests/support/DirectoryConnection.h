// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// How this system's LDAP library reaches the throwaway DC: the directory
// suite (tests/DirectoryTest.cpp) is written once against these, defined for
// libldap in DirectoryConnectionLibldap.cpp and for wldap32 under Wine in
// DirectoryConnectionWindows.cpp.
#pragma once

#ifdef _WIN32
#include "support/CuttableRelayWindows.h"
#else
#include "support/CuttableRelayPosix.h"
#endif

#include <string>

#include "accounts/AccountDirectory.h"
#include "support/DirectoryRuns.h"

// The DC's facts, or null when no DC was started.
const TTestDc* TestDc();

// The DC's administrator, bound the plain way over `uri`: a simple bind
// where TLS is used, the DC's certificate trusted through its file.
TDirectoryOptions AdminOptions(const TTestDc& dc, const std::string& uri);

// The connection the suite reads and writes through.
TDirectoryOptions MainOptions(const TTestDc& dc);

// A second connection, beside the main one: another writer, or a reader of
// what a run really left on the server.
TDirectoryOptions OtherOptions(const TTestDc& dc);

// A connection that reads every account, page after page.
TDirectoryOptions ListingOptions(const TTestDc& dc);

// The main connection, through a relay listening on `port` of this machine.
TDirectoryOptions RelayedOptions(const TTestDc& dc, int port);

// This run's own number, so that what it writes is new to the server.
std::string RunNumber();

#define REQUIRE_DC()                                                                               \
    const TTestDc* dc = TestDc();                                                                  \
    if (dc == nullptr) {                                                                           \
        GTEST_SKIP() << "CONCORDIX_TEST_DC is not set: no Samba AD DC, directory test skipped";    \
    }
