// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "accounts/AccountDatabase.h"
#include "accounts/UEnumUsers.h"

class TUserInterface;
class TWorkState;

// One KOVA account as the account list shows it at start (Windows-1252).
struct TAccountRecord {
    std::string Login;
    std::string Surname;
    std::string GivenNames;
    std::string BirthDate;

    bool operator==(const TAccountRecord&) const = default;
};

// The KOVA accounts of the database, in its order: accounts without a full
// name, without a user comment or whose comment's tag is not "KOVA" are
// skipped. Each record is handed to `onRecord` as soon as it is read, which
// may take its texts, with the number of accounts the database announced
// (an estimate, 0 when it said none). A failure is reported once through
// `onError`; the accounts read before it have been handed out.
// `keepReading`, when given, hears every few accounts how many were read,
// of how many, and the last login; false stops the walk.
using TReadProgress =
    std::function<bool(std::size_t done, std::size_t total, const std::string& login)>;
using TRecordSink = std::function<void(TAccountRecord& record, std::size_t announced)>;
void ReadAccountRecords(TAccountDatabase& database, const TEnumUsers::TErrorCallback& onError,
                        const TReadProgress& keepReading, const TRecordSink& onRecord);

// The same records, kept in a list.
std::vector<TAccountRecord> LoadAccountRecords(TAccountDatabase& database,
                                               const TEnumUsers::TErrorCallback& onError,
                                               const TReadProgress& keepReading = {});

// The same, reporting a failure in a message box: the message, a line feed
// and the system text of the status; the progress shows through the user
// interface, which may stop the walk.
std::vector<TAccountRecord> LoadAccountRecords(TAccountDatabase& database, TUserInterface& ui);

// The same records, reported the same way, added to the account list of
// `state` as they are read (no list of them is kept), room made for them
// all at the first. False when a failure stopped the reading (the accounts
// read before it are in the list).
bool LoadAccountRows(TWorkState& state, TAccountDatabase& database, TUserInterface& ui);
