// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// What the directory tests of both systems share: the facts of the
// throwaway Samba AD DC (scripts/samba-dc.sh), the checks of failures to
// open, and runs of writes over its kovaw01 to kovaw24 accounts with the
// checks of their outcomes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "accounts/AccountDatabase.h"
#include "accounts/AccountDirectory.h"
#include "reconcile/AccountCorrection.h"
#include "reconcile/AccountRecords.h"
#include "text/SystemError.h"
#include "text/Windows1252.h"

struct TTestDc {
    std::map<std::string, std::string> env; // dc.env
    std::string password;
};

// The DC's facts, or nullopt when CONCORDIX_TEST_DC names none. `path`
// turns a path of the DC's folder into one this program can open.
inline std::optional<TTestDc> ReadTestDc(const std::function<std::string(std::string)>& path) {
    const char* folder = std::getenv("CONCORDIX_TEST_DC");
    if (folder == nullptr || *folder == '\0') {
        return std::nullopt;
    }
    TTestDc found;
    std::ifstream env(path(std::string(folder) + "/dc.env"));
    for (std::string line; std::getline(env, line);) {
        const std::size_t equal = line.find('=');
        if (equal != std::string::npos) {
            found.env[line.substr(0, equal)] = line.substr(equal + 1);
        }
    }
    std::ifstream(path(found.env["PASSWORD_FILE"])) >> found.password;
    return found;
}

// The database `options` open, failing the test when they do not.
inline std::unique_ptr<TAccountDatabase> Open(const TDirectoryOptions& options) {
    std::unique_ptr<TAccountDatabase> database;
    std::string detail;
    const int status = OpenAccountDatabase(options, database, detail);
    EXPECT_EQ(status, 0) << options.Directory << ": " << detail;
    return database;
}

// A failure to open: its status, and what its detail says (the server, what
// it said, what to do).
struct TRefusedOpen {
    const char* name;
    TDirectoryOptions options;
    int status;
    std::vector<std::string> said;
};

inline void ExpectOpenFailures(std::span<const TRefusedOpen> cases) {
    for (const TRefusedOpen& c : cases) {
        std::unique_ptr<TAccountDatabase> database;
        std::string detail;
        EXPECT_EQ(OpenAccountDatabase(c.options, database, detail), c.status) << c.name;
        EXPECT_EQ(database, nullptr) << c.name;
        for (const std::string& said : c.said) {
            EXPECT_NE(detail.find(Win1252(said)), std::string::npos)
                << c.name << ": " << said << " in " << detail;
        }
    }
}

inline const TAccountRecord* FindRecord(const std::vector<TAccountRecord>& records,
                                        const std::string& login) {
    const auto found = std::find_if(records.begin(), records.end(),
                                    [&](const TAccountRecord& r) { return r.Login == login; });
    return found == records.end() ? nullptr : &*found;
}

// kovawFIRST to kovawLAST.
inline std::vector<std::string> WriteLogins(int first, int last) {
    std::vector<std::string> logins;
    for (int i = first; i <= last; ++i) {
        char login[16];
        std::snprintf(login, sizeof login, "kovaw%02d", i);
        logins.push_back(login);
    }
    return logins;
}

// A run of writes over what UserGetInfos read: each account's full name
// becomes `fullName` and its comment's field 6 its length.
inline std::vector<TAccountWrite> ReadForWrites(TAccountDatabase& database,
                                                const std::vector<std::string>& logins,
                                                const std::string& fullName) {
    std::vector<TUserInfo3> infos;
    std::vector<int> statuses;
    database.UserGetInfos(logins, infos, statuses);
    std::vector<TAccountWrite> writes;
    for (std::size_t i = 0; i < logins.size(); ++i) {
        EXPECT_EQ(statuses[i], 0) << logins[i];
        CorrectAccountRecord(infos[i], fullName, "");
        writes.push_back({logins[i], ChangeOf(std::move(infos[i]))});
    }
    return writes;
}

// Records what a run of writes reports, and may act at an outcome.
class TRunRecorder : public TWriteListener {
public:
    bool AboutToSend(std::span<const TAccountWrite* const> writes) override {
        sent += writes.size();
        return true;
    }
    void Finished(const TAccountWrite& write) override {
        finished.push_back(write.Login);
        if (onFinished) {
            onFinished(write);
        }
    }
    bool StillWaiting() override { return !onWait || onWait(); }
    std::size_t sent = 0;
    std::vector<std::string> finished;
    std::function<void(const TAccountWrite&)> onFinished;
    std::function<bool()> onWait;
};

// Several modifies in flight from `writer` over `logins`, after `other`
// changed `changed` since the read: the guard refuses that account alone,
// and every account has its own outcome.
inline void ExpectGuardedRun(TAccountDatabase& writer, TAccountDatabase& other,
                             const std::vector<std::string>& logins, const std::string& changed,
                             const std::string& run) {
    std::vector<TAccountWrite> writes = ReadForWrites(writer, logins, run);
    std::string message;
    ASSERT_TRUE(WriteAccountCorrection(other, changed, "AUTRE", run, message)) << message;

    TRunRecorder recorder;
    writer.UserSetInfos(writes, recorder);
    EXPECT_EQ(recorder.sent, logins.size()) << "all in flight at once";
    EXPECT_EQ(recorder.finished.size(), logins.size());
    std::vector<TUserInfo3> now;
    std::vector<int> statuses;
    other.UserGetInfos(logins, now, statuses);
    for (std::size_t i = 0; i < logins.size(); ++i) {
        EXPECT_TRUE(writes[i].Answered) << logins[i];
        if (logins[i] == changed) {
            EXPECT_EQ(writes[i].Status, ErrorRevisionMismatch);
            EXPECT_EQ(now[i].FullName, "AUTRE " + run);
        } else {
            EXPECT_EQ(writes[i].Status, 0) << logins[i];
            EXPECT_EQ(now[i].FullName, run) << logins[i];
            EXPECT_EQ(now[i].UsrComment, writes[i].Info.UsrComment) << logins[i];
        }
    }
}

// A run of writes from `database` over `logins` whose connection `cut` ends
// at the first answer: every account sent has its outcome, the unanswered
// ones as unknown, and none is half written (read back through `direct`).
inline void ExpectRunLostMidway(TAccountDatabase& database, TAccountDatabase& direct,
                                const std::vector<std::string>& logins, const std::string& run,
                                const std::function<void()>& cut) {
    std::vector<TUserInfo3> before;
    std::vector<int> statuses;
    direct.UserGetInfos(logins, before, statuses);
    std::vector<TAccountWrite> writes = ReadForWrites(database, logins, run);
    TRunRecorder recorder;
    recorder.onFinished = [&](const TAccountWrite&) { cut(); };
    database.UserSetInfos(writes, recorder);

    EXPECT_GE(recorder.finished.size(), 2u) << "the cut leaves answers unknown";
    EXPECT_EQ(recorder.finished.size(), recorder.sent);
    std::vector<TUserInfo3> after;
    direct.UserGetInfos(logins, after, statuses);
    int unknown = 0;
    for (std::size_t i = 0; i < logins.size(); ++i) {
        const TAccountWrite& write = writes[i];
        if (write.Status == ErrorSuccess) {
            EXPECT_TRUE(write.Answered) << logins[i];
            EXPECT_EQ(after[i].FullName, run) << logins[i];
        } else if (write.Status == WriteNotSent) {
            EXPECT_EQ(after[i].FullName, before[i].FullName) << logins[i];
        } else {
            EXPECT_EQ(write.Status, ErrorRpcServerUnavailable) << logins[i];
            EXPECT_FALSE(write.Answered) << logins[i];
            ++unknown;
        }
        // Whole or not at all: the full name and the comment go together.
        const bool fullNameWritten = after[i].FullName == run;
        EXPECT_EQ(after[i].UsrComment,
                  fullNameWritten ? write.Info.UsrComment : before[i].UsrComment)
            << logins[i];
    }
    EXPECT_GE(unknown, 1);
}

// Reads of `logins` after each of two drops of `database`'s connection:
// the first read has `afterFirst` as its statuses, the second finds the
// connection lost.
inline void ExpectReadsAfterTwoDrops(TAccountDatabase& database, const std::function<void()>& drop,
                                     int afterFirst, const std::vector<std::string>& logins) {
    std::vector<TUserInfo3> infos;
    std::vector<int> statuses;
    for (const int dropped : {1, 2}) {
        drop();
        database.UserGetInfos(logins, infos, statuses);
        const int expected = dropped == 1 ? afterFirst : ErrorRpcServerUnavailable;
        for (std::size_t i = 0; i < logins.size(); ++i) {
            EXPECT_EQ(statuses[i], expected) << "drop " << dropped << ", " << logins[i];
        }
    }
}
