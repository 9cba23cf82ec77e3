// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// The Windows build has no LDAP backend yet: a directory named by its URI is
// refused with a message that says so, and the LDIF backend does the rest.
#include "accounts/LdapAccountDatabase.h"

#include "system/ErrorCodes.h"

class TConnectWatchdog {};

void ProtectDirectoryLibraryMemory() {}

int TLdapAccountDatabase::Open(TDirectoryOptions, std::unique_ptr<TAccountDatabase>& database,
                               std::string*) {
    database.reset();
    return ErrorCallNotImplemented;
}

std::string TLdapAccountDatabase::ConfiguredUri() {
    return {};
}

TLdapAccountDatabase::~TLdapAccountDatabase() = default;

int TLdapAccountDatabase::UserEnum(std::unique_ptr<TUserBatch>&, std::uint32_t&, std::uint32_t&,
                                   std::uint32_t&) {
    return ErrorCallNotImplemented;
}

int TLdapAccountDatabase::UserGetInfo(std::string_view, TUserInfo3&) {
    return ErrorCallNotImplemented;
}

int TLdapAccountDatabase::UserSetInfo(std::string_view, const TUserInfo3&) {
    return ErrorCallNotImplemented;
}

void TLdapAccountDatabase::UserGetInfos(std::span<const std::string> logins,
                                        std::vector<TUserInfo3>& infos,
                                        std::vector<int>& statuses) {
    infos.assign(logins.size(), TUserInfo3{});
    statuses.assign(logins.size(), ErrorCallNotImplemented);
}

// Nothing is sent: every write stays unsent.
void TLdapAccountDatabase::UserSetInfos(std::span<TAccountWrite>, TWriteListener&) {}
