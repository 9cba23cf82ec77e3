// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "accounts/AccountDatabase.h"
#include "accounts/LdifIndex.h"

// The account database held in an LDIF file (an export of a real directory,
// or the demo directory). What was read is used again until the file changes
// (an enumeration or a get sees it as it is now) or an enumeration has
// handed every account out; a run of sets rewrites the file once,
// atomically, changing only the lines of the members that differ.
class TLdifAccountDatabase final : public TAccountDatabase {
public:
    // 0 and the database, or the Windows status of reading the file
    // (ErrorInvalidData when it is not LDIF, with `detail` saying on which
    // line and what is wrong, in French).
    static int Open(const std::string& path, std::size_t pageSize,
                    std::unique_ptr<TAccountDatabase>& database, std::string* detail = nullptr);

    int UserEnum(std::unique_ptr<TUserBatch>& batch, std::uint32_t& entriesRead,
                 std::uint32_t& totalEntries, std::uint32_t& resumeHandle) override;
    int UserGetInfo(std::string_view login, TUserInfo3& info) override;
    int UserSetInfo(std::string_view login, const TUserInfo3& info) override;
    std::string WhyNotWritable() const override;
    // Reads the file once for all the logins.
    void UserGetInfos(std::span<const std::string> logins, std::vector<TUserInfo3>& infos,
                      std::vector<int>& statuses) override;
    // One rewrite for the whole run, under the file's lock: each correction
    // is checked against the file as it is then, and all of them are written
    // together, atomically, or none.
    void UserSetInfos(std::span<TAccountWrite> writes, TWriteListener& listener) override;

private:
    TLdifAccountDatabase(std::string path, std::size_t pageSize);
    // Reads the file into Index, parsing it only when its bytes changed.
    int ReadFile(std::string* detail = nullptr);

    std::string Path;
    std::size_t PageSize;
    TLdifIndex Index;
};
