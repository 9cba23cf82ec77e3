// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "accounts/UEnumUsers.h"

#include <algorithm>

#include "text/SystemError.h"
#include "text/Windows1252.h"

namespace {

// A text taken from a record: plain ASCII is the same in Windows-1252, and
// is moved rather than converted.
std::string TakeWindows1252(std::string& utf8) {
    return IsAscii(utf8) ? std::move(utf8) : Utf8ToWindows1252Exact(utf8);
}

} // namespace

TInfoUser ToInfoUser(TUserInfo3&& info) {
    TInfoUser user;
    user.UserName = info.Name ? TakeWindows1252(*info.Name) : std::string();
    user.FullName = info.FullName ? TakeWindows1252(*info.FullName) : std::string();
    user.UserCommentAbsent = !info.UsrComment.has_value();
    if (info.UsrComment) {
        user.UserComment = TakeWindows1252(*info.UsrComment);
    }
    return user;
}

std::string EnumerationErrorMessage() {
    return Win1252("Erreur lors de la lecture des utilisateurs du domaine.");
}

TEnumUsers::TEnumUsers(TAccountDatabase& database, TErrorCallback onError)
    : OnError(std::move(onError)), Database(database) {}

TEnumUsers::~TEnumUsers() {
    Database.BufferFree(Batch);
}

int TEnumUsers::Fetch() {
    Database.BufferFree(Batch); // the previous batch goes before the next comes
    EntriesRead = 0;
    LastStatus = Database.UserEnum(Batch, EntriesRead, AnnouncedTotal, ResumeHandle);
    if (LastStatus != ErrorSuccess && LastStatus != ErrorMoreData) {
        Database.BufferFree(Batch);
        EntriesRead = 0;
        if (OnError) {
            OnError(EnumerationErrorMessage(), LastStatus);
        }
        return LastStatus;
    }
    if (!Batch || Batch->size() < EntriesRead) {
        EntriesRead = Batch ? static_cast<std::uint32_t>(Batch->size()) : 0;
    }
    return ErrorSuccess;
}

int TEnumUsers::First() {
    Position = 0;
    ResumeHandle = 0;
    Database.BufferFree(Batch);
    return Fetch();
}

bool TEnumUsers::Next(TInfoUser& info, int& status) {
    // A batch may come empty while more follow: fetch until one has accounts.
    while (Position == EntriesRead && LastStatus == ErrorMoreData) {
        const int fetched = Fetch();
        if (fetched != ErrorSuccess) {
            status = fetched;
            return false;
        }
        Position = 0;
    }
    status = ErrorSuccess;
    if (Position >= EntriesRead) {
        return false;
    }
    info = ToInfoUser(std::move((*Batch)[Position])); // each record is handed out once
    ++Position;
    return true;
}
