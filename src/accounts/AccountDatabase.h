#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The account database in place of the platform's network-management calls
// at level 3: the same calls, batches, resume handle and Windows status
// codes. Texts are the directory's own UTF-8; absent texts are nullopt.
using TDirectoryText = std::optional<std::string>;

// The normal-account bit of the account flags (userAccountControl).
inline constexpr std::uint32_t UfNormalAccount = 0x200;

// What a get read, so that a set changes only the members that differ and
// refuses when the account changed in between.
struct TAccountVersion {
    std::string Key; // the entry's DN as the directory returned it
    std::string Name;
    TDirectoryText FullName;
    TDirectoryText UsrComment;
};

// One account: the members of the level-3 user record, in its order.
struct TUserInfo3 {
    TDirectoryText Name;
    TDirectoryText Password;
    std::uint32_t PasswordAge = 0;
    std::uint32_t Priv = 0;
    TDirectoryText HomeDir;
    TDirectoryText Comment; // the account comment (description), never read
    std::uint32_t Flags = 0;
    TDirectoryText ScriptPath;
    std::uint32_t AuthFlags = 0;
    TDirectoryText FullName;
    TDirectoryText UsrComment; // the user comment: the KOVA comment
    TDirectoryText Parms;
    TDirectoryText Workstations;
    std::uint32_t LastLogon = 0;
    std::uint32_t LastLogoff = 0;
    std::uint32_t AcctExpires = 0;
    std::uint32_t MaxStorage = 0;
    std::uint32_t UnitsPerWeek = 0;
    std::optional<std::array<std::uint8_t, 21>> LogonHours;
    std::uint32_t BadPwCount = 0;
    std::uint32_t NumLogons = 0;
    TDirectoryText LogonServer;
    std::uint32_t CountryCode = 0;
    std::uint32_t CodePage = 0;
    std::uint32_t UserId = 0;
    std::uint32_t PrimaryGroupId = 0;
    TDirectoryText Profile;
    TDirectoryText HomeDirDrive;
    std::uint32_t PasswordExpired = 0;

    TAccountVersion Read; // filled by UserGetInfo
};

using TUserBatch = std::vector<TUserInfo3>;

class TAccountDatabase {
public:
    virtual ~TAccountDatabase() = default;

    // One batch of the normal accounts, in the directory's order. The resume
    // handle is 0 at the start and is carried from call to call. Returns 0
    // for the last batch, ErrorMoreData (234) when more follow, otherwise a
    // failure with no batch.
    virtual int UserEnum(std::unique_ptr<TUserBatch>& batch, std::uint32_t& entriesRead,
                         std::uint32_t& totalEntries, std::uint32_t& resumeHandle) = 0;

    // Releases a batch that UserEnum returned.
    void BufferFree(std::unique_ptr<TUserBatch>& batch) { batch.reset(); }

    // One account by its login; NerrUserNotFound (2221) when there is none.
    virtual int UserGetInfo(std::string_view login, TUserInfo3& info) = 0;

    // Writes the full name and the user comment where they differ from what
    // UserGetInfo read into `info`. Fails with ErrorRevisionMismatch when the
    // account changed since, and changes nothing then.
    virtual int UserSetInfo(std::string_view login, const TUserInfo3& info) = 0;
};
