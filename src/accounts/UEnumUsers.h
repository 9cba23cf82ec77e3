// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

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

// The texts of a database record that the program reads, converted; the
// record's own texts are taken where the conversion leaves them as they are.
TInfoUser ToInfoUser(TUserInfo3&& info);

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
    std::uint32_t TotalEntries() const { return AnnouncedTotal; }

    TErrorCallback OnError;

private:
    int Fetch();

    TAccountDatabase& Database;
    std::size_t Position = 0;
    std::uint32_t ResumeHandle = 0;
    std::unique_ptr<TUserBatch> Batch;
    std::uint32_t EntriesRead = 0;
    std::uint32_t AnnouncedTotal = 0;
    int LastStatus = 0;
};

// The message of a failed enumeration (Windows-1252).
std::string EnumerationErrorMessage();
