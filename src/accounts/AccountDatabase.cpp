// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "accounts/AccountDatabase.h"

#include "text/SystemError.h"

bool TWriteListener::AboutToSend(std::span<const TAccountWrite* const>) {
    return true;
}

void TWriteListener::Finished(const TAccountWrite&) {}

bool TWriteListener::KeepSending() {
    return true;
}

TWriteListener& NoWriteListener() {
    // One stateless instance, built on the first call, serves as the listener of any run that
    // needs no hooks.
    static TWriteListener none;
    return none;
}

TAccountChange ChangeOf(const TUserInfo3& info) {
    return {info.FullName, info.UsrComment, info.Read, {}, {}};
}

TAccountChange ChangeOf(TUserInfo3&& info) {
    return {std::move(info.FullName), std::move(info.UsrComment), std::move(info.Read), {}, {}};
}

TUserInfo3 RecordOf(const TAccountChange& change) {
    TUserInfo3 info;
    // The login comes from what was read, while the two texts are the new values; Read keeps the
    // old ones for the comparison in UserSetInfo.
    info.Name = change.Read.Name;
    info.FullName = change.FullName;
    info.UsrComment = change.UsrComment;
    info.Read = change.Read;
    return info;
}

void TAccountDatabase::UserGetInfos(std::span<const std::string> logins,
                                    std::vector<TUserInfo3>& infos, std::vector<int>& statuses) {
    // Sized before the loop, so that a login, its record and its status share one index; a login
    // that fails does not stop the others.
    infos.assign(logins.size(), TUserInfo3{});
    statuses.assign(logins.size(), ErrorSuccess);
    for (std::size_t i = 0; i < logins.size(); ++i) {
        statuses[i] = UserGetInfo(logins[i], infos[i]);
    }
}

void TAccountDatabase::UserSetInfos(std::span<TAccountWrite> writes, TWriteListener& listener) {
    for (TAccountWrite& write : writes) {
        const TAccountWrite* sending[] = {&write};
        // KeepSending comes first, so that a cancelled run does not announce an account to
        // AboutToSend. The accounts left over keep the Status they came with.
        if (!listener.KeepSending() || !listener.AboutToSend(sending)) {
            return;
        }
        write.Status = UserSetInfo(write.Login, RecordOf(write.Info));
        // A lost server leaves the outcome of the call unknown.
        write.Answered = write.Status != ErrorRpcServerUnavailable && write.Status != ErrorTimeout;
        listener.Finished(write);
        // The failure has been reported through Finished by now; the accounts after it are left
        // untouched.
        if (write.Status != ErrorSuccess) {
            return;
        }
    }
}
