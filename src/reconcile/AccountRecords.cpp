// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "reconcile/AccountRecords.h"

#include <algorithm>

#include "accounts/UComment.h"
#include "reconcile/UserInterface.h"
#include "reconcile/WorkState.h"
#include "text/SystemError.h"

void ReadAccountRecords(TAccountDatabase& database, const TEnumUsers::TErrorCallback& onError,
                        const TReadProgress& keepReading, const TRecordSink& onRecord) {
    // Often enough for a lively count, rarely enough to cost nothing.
    constexpr std::size_t ProgressEvery = 200;
    TComment comment;
    TEnumUsers users(database, onError);
    users.First(); // a failure leaves no batch, so the first Next ends the walk
    TInfoUser info;
    TAccountRecord record;
    int status = 0;
    std::size_t read = 0;
    while (users.Next(info, status)) {
        if (keepReading && ++read % ProgressEvery == 0 &&
            !keepReading(read, users.TotalEntries(), info.UserName)) {
            break;
        }
        if (info.FullName.empty() || info.UserCommentAbsent) {
            continue;
        }
        comment.LoadText(info.UserComment);
        if (comment.GetTag() != "KOVA") {
            continue;
        }
        const int surnameLength = comment.GetSurnameLength();
        record.Login = std::move(info.UserName);
        record.Surname = SurnameOfFullName(info.FullName, surnameLength);
        record.GivenNames = GivenNamesOfFullName(info.FullName, surnameLength);
        record.BirthDate = comment.GetBirthDate();
        onRecord(record, users.TotalEntries());
    }
}

namespace {

// How many records to make room for when the database announced `announced`:
// as many, up to a bound, since a directory's total is only an estimate.
std::size_t RoomAhead(std::size_t announced) {
    constexpr std::size_t MostAhead = std::size_t{1} << 20;
    return std::min(announced, MostAhead);
}

// Keeps the records in a list with room made for them all at the first.
TRecordSink KeepIn(std::vector<TAccountRecord>& records) {
    return [&records](TAccountRecord& record, std::size_t announced) {
        if (records.empty()) {
            records.reserve(RoomAhead(announced));
        }
        records.push_back(std::move(record));
    };
}

// The walk reporting a failure in a message box and its progress through the
// user interface; false when a failure was reported.
bool ReadShowingProgress(TAccountDatabase& database, TUserInterface& ui,
                         const TRecordSink& onRecord) {
    bool failed = false;
    ReadAccountRecords(
        database,
        [&ui, &failed](const std::string& message, int code) {
            ui.ShowMessage(message + "\n" + SystemErrorText(code));
            failed = true;
        },
        [&ui](std::size_t done, std::size_t total, const std::string& login) {
            return ui.ShowProgress({TProgress::TKind::Enumeration, done, total, login});
        },
        onRecord);
    ui.EndProgress();
    return !failed;
}

} // namespace

std::vector<TAccountRecord> LoadAccountRecords(TAccountDatabase& database,
                                               const TEnumUsers::TErrorCallback& onError,
                                               const TReadProgress& keepReading) {
    std::vector<TAccountRecord> records;
    ReadAccountRecords(database, onError, keepReading, KeepIn(records));
    return records;
}

std::vector<TAccountRecord> LoadAccountRecords(TAccountDatabase& database, TUserInterface& ui) {
    std::vector<TAccountRecord> records;
    ReadShowingProgress(database, ui, KeepIn(records));
    return records;
}

bool LoadAccountRows(TWorkState& state, TAccountDatabase& database, TUserInterface& ui) {
    bool roomMade = false;
    return ReadShowingProgress(database, ui, [&](TAccountRecord& record, std::size_t announced) {
        if (!roomMade) {
            state.ReserveAccounts(state.Accounts().size() + RoomAhead(announced));
            roomMade = true;
        }
        state.AddAccount(std::move(record.Login), std::move(record.Surname),
                         std::move(record.GivenNames), std::move(record.BirthDate));
    });
}
