// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "accounts/AccountDatabase.h"
#include "accounts/AccountDirectory.h"
#include "system/Deadline.h"

// The few calls the LDAP account database makes of an LDAP client library:
// libldap on Linux (LdapConnectionLibldap.cpp), wldap32 on Windows
// (LdapConnectionWindows.cpp). Everything above them (filters, the mapping
// of attributes and of result codes, paging, the guarded writes in flight)
// is the same on both systems, in LdapAccountDatabase.cpp.

// LDAP result codes: the protocol's own, and the client-side ones with the
// numbers wldap32 and the LDAP C API's first drafts give them (libldap's
// negative codes are turned into these).
enum TLdapCode : int {
    LdapSuccess = 0,
    LdapOperationsError = 1,
    LdapProtocolError = 2,
    LdapTimeLimitExceeded = 3,
    LdapSizeLimitExceeded = 4,
    LdapAuthMethodNotSupported = 7,
    LdapStrongAuthRequired = 8,
    LdapUnavailableCriticalExtension = 12,
    LdapConfidentialityRequired = 13,
    LdapNoSuchAttribute = 16,
    LdapConstraintViolation = 19,
    LdapTypeOrValueExists = 20,
    LdapInvalidSyntax = 21,
    LdapNoSuchObject = 32,
    LdapInvalidDnSyntax = 34,
    LdapInappropriateAuth = 48,
    LdapInvalidCredentials = 49,
    LdapInsufficientAccess = 50,
    LdapBusy = 51,
    LdapUnavailable = 52,
    LdapUnwillingToPerform = 53,
    LdapOther = 80,
    LdapServerDown = 81,
    LdapLocalError = 82,
    LdapTimeout = 85,
    LdapAuthUnknown = 86,
    LdapFilterError = 87,
    LdapParamError = 89,
    LdapNoMemory = 90,
    LdapConnectError = 91,
    LdapNotSupported = 92,
};

// The Windows status for an LDAP result code.
int LdapStatusOf(int ldapCode);
// Whether the code says the connection is lost or was never made.
bool IsLdapServerDown(int ldapCode);
// The same, at open: a server that cannot be reached is a server down.
int LdapOpenStatusOf(int ldapCode);

// What the server or the library said (program text), as a message shows
// it: in parentheses with a space before, the library's own English texts
// in French, nothing for an unknown code.
std::string SaidInMessage(std::string said);

// What to do when the server refuses the identity `bindDn` (UTF-8) and its
// password; for a name that is not a DN, the forms an identity takes.
std::string CredentialsAdvice(const std::string& bindDn);

// The authorities of a --ca-file as PEM: a PEM file as it is, one DER
// certificate (what Windows exports as .cer) wrapped as PEM.
std::string AuthoritiesAsPem(const std::string& file);

// Whether the server's name `host` (UTF-8) is known, looked up within the
// deadline: 0, or a status and `detail` (French, Windows-1252) that says the
// name is unknown or the name servers silent. Anything else is left to the
// library that connects.
int CheckServerName(const std::string& host, const TDeadline& deadline, std::string& detail);

// A value escaped for an equality filter: \, *, (, ) and NUL as \XX.
std::string EscapedFilterValue(std::string_view value);

// One search: base, subtree or base scope, filter and the attributes asked
// for; with a page size, one page of the paged-results control from
// `Cookie` (empty for the first page).
struct TLdapSearch {
    std::string_view Base;
    bool Subtree = true;
    std::string_view Filter;
    std::span<const char* const> Attributes;
    int SizeLimit = 0; // 0: no limit
    int PageSize = 0;  // 0: not paged
    std::string_view Cookie;
    // With a deadline, the search waits what is left of it rather than the
    // connection's timeout (the first searches of the set-up).
    const TDeadline* Deadline = nullptr;
};

// One entry found: its DN as the server gave it, and the first value of
// each attribute asked for, in the order asked (nullopt when it has none).
struct TLdapEntry {
    std::string Dn;
    std::vector<TDirectoryText> Values;
};

struct TLdapPage {
    std::vector<TLdapEntry> Entries;
    std::string Cookie;         // for the next page; empty after the last
    std::uint32_t Estimate = 0; // the server's estimate of the total, 0 when unknown
};

// One change of a modify, the value as the directory's UTF-8 bytes.
struct TLdapChange {
    bool Add = false; // otherwise: delete this value
    const char* Attribute = nullptr;
    std::string_view Value;
};

// What a wait for one answer brought.
struct TLdapAnswer {
    enum TKind { Silent, Lost, Answered };
    TKind Kind = Silent;    // Silent: nothing within the wait
    int Code = LdapSuccess; // the result's code, or why the connection is lost
    std::string Said;       // what the server said with a failure (UTF-8)
};

class TLdapConnection {
public:
    virtual ~TLdapConnection() = default;

    // The network and operation timeout the connection was made with.
    virtual int TimeoutSeconds() const = 0;
    // The end of the connection's set-up, which the first searches share.
    virtual const TDeadline& SetUpDeadline() const = 0;
    // The server as a person would write it (program text), for messages.
    virtual std::string ShownUri() const = 0;
    // What the server or the library said of `ldapCode`'s failure, in
    // parentheses with a space before (program text); empty when nothing.
    virtual std::string Said(int ldapCode) const = 0;
    // What to do when the identity bound may not read the base (French,
    // Windows-1252).
    virtual std::string IdentityAdvice() const = 0;
    // The base the library's own settings give (ldap.conf), or empty.
    virtual std::string ConfiguredBase() const { return {}; }

    // Runs a search to its end: its result code (LdapSizeLimitExceeded with
    // the entries up to the limit).
    virtual int Search(const TLdapSearch& search, TLdapPage& page) = 0;
    // Sends a modify without waiting: its result code, and the message id
    // its answer will carry.
    virtual int SendModify(const std::string& dn, std::span<const TLdapChange> changes,
                           int& messageId) = 0;
    // Waits at most `microseconds` for the answer to `messageId`.
    virtual TLdapAnswer WaitFor(int messageId, long microseconds) = 0;
    // Tells the server that the answer to `messageId` is no longer awaited.
    virtual void Abandon(int messageId) = 0;
};

// Connects and binds as `options` say, through this system's library: 0 and
// the connection, or a Windows status and `detail` (French, Windows-1252).
// Whatever the outcome, the password has been used for the last time.
int OpenLdapConnection(const TDirectoryOptions& options,
                       std::unique_ptr<TLdapConnection>& connection, std::string& detail);

// The directory this system's settings name, as a person would write it;
// empty when they name none.
std::string ConfiguredLdapDirectory();

// The detail of a failed call of the set-up: it names the server and says
// what it said, with `advice` after it.
struct TOpenFailure {
    int Status;
    std::string Detail;
};
TOpenFailure LdapOpenFailure(const TLdapConnection& connection, int ldapCode,
                             const std::string& advice);
