#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "accounts/AccountDatabase.h"

// One account as the level-3 user record gives it, its texts converted to
// Windows-1252 so that the database's batch can be released. Each text has
// its absent flag (true when the database gave no text; the text is then empty).
struct TInfoUser {
    bool UserNameAbsent = true;
    std::string UserName;
    bool PasswordAbsent = true;
    std::string Password;
    std::uint32_t PasswordAge = 0;
    std::uint32_t Priv = 0;
    bool HomeDirAbsent = true;
    std::string HomeDir;
    bool CommentAbsent = true;
    std::string Comment;
    std::uint32_t Flags = 0;
    bool ScriptPathAbsent = true;
    std::string ScriptPath;
    std::uint32_t AuthFlags = 0;
    bool FullNameAbsent = true;
    std::string FullName;
    bool UserCommentAbsent = true;
    std::string UserComment;
    bool ParmsAbsent = true;
    std::string Parms;
    bool WorkstationsAbsent = true;
    std::string Workstations;
    std::uint32_t LastLogon = 0;
    std::uint32_t LastLogoff = 0;
    std::uint32_t AcctExpires = 0;
    std::uint32_t MaxStorage = 0;
    std::uint32_t UnitsPerWeek = 0;
    std::array<std::uint8_t, 21> LogonHours{}; // all zero when the database gave none
    std::uint32_t BadPwCount = 0;
    std::uint32_t NumLogons = 0;
    bool LogonServerAbsent = true;
    std::string LogonServer;
    std::uint32_t CountryCode = 0;
    std::uint32_t CodePage = 0;
    std::uint32_t UserId = 0;
    std::uint32_t PrimaryGroupId = 0;
    bool ProfileAbsent = true;
    std::string Profile;
    bool HomeDirDriveAbsent = true;
    std::string HomeDirDrive;
    std::uint32_t PasswordExpired = 0;
};

// Copies a database record into a TInfoUser, converting every text.
TInfoUser ToInfoUser(const TUserInfo3& info);

// Walks the normal accounts batch by batch, holding one batch at a time.
class TEnumUsers {
public:
    using TErrorCallback = std::function<void(const std::string& message, int code)>;

    explicit TEnumUsers(TAccountDatabase& database, TErrorCallback onError = {});
    virtual ~TEnumUsers();
    TEnumUsers(const TEnumUsers&) = delete;
    TEnumUsers& operator=(const TEnumUsers&) = delete;

    // 0 when the first batch came, otherwise the failing status.
    int First();
    // True with the next account; false at the end (status 0) or on a
    // failure (the failing status, reported through OnError).
    bool Next(TInfoUser& info, int& status);
    // The number of accounts the database announced (0 when it did not say).
    std::uint32_t TotalEntries() const { return totalEntries_; }

    TErrorCallback OnError;

private:
    int Fetch();

    TAccountDatabase& database_;
    std::size_t position_ = 0;
    std::uint32_t resumeHandle_ = 0;
    std::unique_ptr<TUserBatch> batch_;
    std::uint32_t entriesRead_ = 0;
    std::uint32_t totalEntries_ = 0;
    int lastStatus_ = 0;
};

// The message of a failed enumeration (Windows-1252).
std::string EnumerationErrorMessage();
