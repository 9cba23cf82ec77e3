#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "accounts/AccountDatabase.h"

// What the program reads of one account, its texts converted to
// Windows-1252 so that the database's batch can be released. An absent user
// comment is told from an empty one.
struct TInfoUser {
    std::string UserName;
    std::string FullName; // empty when the database gave none
    bool UserCommentAbsent = true;
    std::string UserComment;
};

// The texts of a database record that the program reads, converted.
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
