#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "accounts/AccountDatabase.h"
#include "accounts/LdifFile.h"

// The account database held in an LDIF file (an export of a real directory,
// or the demo directory). Reading takes the file as it is on each
// enumeration and each get; a run of sets rewrites the file once, atomically,
// changing only the lines of the members that differ.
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
    // Reads the file once for all the logins.
    void UserGetInfos(std::span<const std::string> logins, std::vector<TUserInfo3>& infos,
                      std::vector<int>& statuses) override;
    // One rewrite for the whole run, under the file's lock: each correction
    // is checked against the file as it is then, and all of them are written
    // together, atomically, or none.
    void UserSetInfos(std::span<TAccountWrite> writes, TWriteListener& listener) override;

private:
    TLdifAccountDatabase(std::string path, std::size_t pageSize);
    // Reads the file's accounts into snapshot_ and notes the file's version.
    int TakeSnapshot(std::string* detail = nullptr);
    // The file's size and modification time, to know whether it changed.
    std::string FileVersion() const;

    std::string path_;
    std::size_t pageSize_;
    std::vector<TUserInfo3> snapshot_; // the accounts of the enumeration under way
    // The version of the file snapshot_ was read from, while it still holds
    // every account: the first enumeration then takes the accounts read by
    // Open instead of reading the file again.
    std::string snapshotVersion_;
    // What the last UserGetInfos read, for the run of writes that follows.
    std::string readText_;
    std::vector<TLdifEntry> readEntries_;
};
