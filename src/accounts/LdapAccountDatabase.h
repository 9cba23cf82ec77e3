// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "accounts/AccountDatabase.h"
#include "accounts/AccountDirectory.h"

class TLdapConnection;

// The mechanism an ldapi:// connection uses when none is given, from those
// the server's root DSE offers: EXTERNAL where it is offered, otherwise the
// socket's own identity (an anonymous bind).
TBindMechanism LdapiDefaultMechanism(const std::vector<std::string>& offered);

// The account database of Active Directory or a Samba AD DC, over LDAP
// (libldap on Linux, wldap32 on Windows).
// The login is `sAMAccountName`, the full name `displayName`, the user
// comment `comment`, the account comment `description` and the flags
// `userAccountControl`. One enumeration page is one batch.
class TLdapAccountDatabase final : public TAccountDatabase {
public:
    // Connects and binds: 0 and the database, or a Windows status (1326 bad
    // credentials, 8250 server unreachable, 8232 no encryption for a password).
    // `detail`, when given, says what the server said of a failure and what
    // to do (French, Windows-1252).
    static int Open(TDirectoryOptions options, std::unique_ptr<TAccountDatabase>& database,
                    std::string* detail = nullptr);
    // The directory the system's settings give: on Linux the URI of libldap's
    // (ldap.conf, ldaprc, LDAPURI), empty when they give none and libldap
    // would fall back on ldap://localhost; on Windows the computer's domain.
    static std::string ConfiguredUri();
    ~TLdapAccountDatabase() override;
    TLdapAccountDatabase(const TLdapAccountDatabase&) = delete;
    TLdapAccountDatabase& operator=(const TLdapAccountDatabase&) = delete;

    int UserEnum(std::unique_ptr<TUserBatch>& batch, std::uint32_t& entriesRead,
                 std::uint32_t& totalEntries, std::uint32_t& resumeHandle) override;
    int UserGetInfo(std::string_view login, TUserInfo3& info) override;
    // Each changed member is written as "delete the value read, add the new
    // one" in one modify: the server refuses it (and changes nothing) when the
    // value read is no longer there.
    int UserSetInfo(std::string_view login, const TUserInfo3& info) override;
    // A few searches, each an OR of escaped logins.
    void UserGetInfos(std::span<const std::string> logins, std::vector<TUserInfo3>& infos,
                      std::vector<int>& statuses) override;
    // Several modifies in flight on the connection, each its own guarded
    // change as in UserSetInfo, each with its own answer.
    void UserSetInfos(std::span<TAccountWrite> writes, TWriteListener& listener) override;

    // How many modifies a run of writes keeps in flight (at least 1).
    void SetWritesInFlight(std::size_t count) { WritesInFlight = count == 0 ? 1 : count; }

    std::string BaseDn() const override { return Base; }

private:
    struct TModifyRun;
    // Sends a group of guarded modifies, and waits for the oldest answer.
    void SendGroup(TModifyRun& run, const std::vector<const TAccountWrite*>& group);
    void AwaitOldest(TModifyRun& run);

    TLdapAccountDatabase(std::unique_ptr<TLdapConnection> connection, std::size_t pageSize);
    // The base given, or else the one the settings or the server give; a
    // failure's status, with `detail` saying what to do.
    int ReadBaseDn(const std::string& given, std::string& detail);

    // After a lost connection, a new one, when it needs no password (the
    // password is gone after the bind): false when none could be made, or
    // one was made already.
    bool ReconnectOnce();

    std::unique_ptr<TLdapConnection> Connection;
    // How to connect again without a password (Kerberos, ldapi, the Windows
    // logon); none after a password bind, or once used.
    std::optional<TDirectoryOptions> Reconnection;
    std::string Base;
    int PageSize;
    int TimeoutSeconds;
    std::uint32_t LastHandle = 0; // the resume handle standing for Cookie
    std::string Cookie;
    std::size_t WritesInFlight = 8;
};

// Makes the LDAP library's own buffers, the bind request among them, be
// overwritten when freed. Calling it again does nothing more.
void ProtectDirectoryLibraryMemory();
