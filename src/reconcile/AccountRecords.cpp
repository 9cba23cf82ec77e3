// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "reconcile/AccountRecords.h"

#include "accounts/UComment.h"
#include "reconcile/UserInterface.h"
#include "text/SystemError.h"

std::vector<TAccountRecord> LoadAccountRecords(TAccountDatabase& database,
                                               const TEnumUsers::TErrorCallback& onError,
                                               const TReadProgress& keepReading) {
    // Often enough for a lively count, rarely enough to cost nothing.
    constexpr std::size_t ProgressEvery = 200;
    std::vector<TAccountRecord> records;
    TComment comment;
    TEnumUsers users(database, onError);
    users.First(); // a failure leaves no batch, so the first Next ends the walk
    TInfoUser info;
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
        records.push_back({info.UserName, SurnameOfFullName(info.FullName, surnameLength),
                           GivenNamesOfFullName(info.FullName, surnameLength),
                           comment.GetBirthDate()});
    }
    return records;
}

std::vector<TAccountRecord> LoadAccountRecords(TAccountDatabase& database, TUserInterface& ui) {
    std::vector<TAccountRecord> records = LoadAccountRecords(
        database,
        [&ui](const std::string& message, int code) {
            ui.ShowMessage(message + "\n" + SystemErrorText(code));
        },
        [&ui](std::size_t done, std::size_t total, const std::string& login) {
            return ui.ShowProgress({TProgress::TKind::Enumeration, done, total, login});
        });
    ui.EndProgress();
    return records;
}
