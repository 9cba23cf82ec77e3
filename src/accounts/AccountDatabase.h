// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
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
    // How a file spelled the two members that a run of writes replaces (an
    // LDIF line, folding and encoding as they were), for its journal; empty
    // for a directory, or a member that had no line.
    std::string FullNameLine;
    std::string UsrCommentLine;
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

// The status of a write that a run of writes never sent (after a failure, a
// stop, or a refusal of its listener).
inline constexpr int WriteNotSent = -1;

// What a run of writes keeps of a record read: the two members a correction
// changes, with their new values, and what was read (the DN and the old
// values). A run may hold hundreds of thousands of them; whole records would
// take three times the memory.
struct TAccountChange {
    TDirectoryText FullName;
    TDirectoryText UsrComment;
    TAccountVersion Read;
    // How a file spelled these values before (an undo's), to be written back
    // as they were when they still spell them; empty otherwise.
    std::string FullNameLine;
    std::string UsrCommentLine;
};

// The change a record read and then corrected makes: its members copied, or
// taken from a record that is no longer needed.
TAccountChange ChangeOf(const TUserInfo3& info);
TAccountChange ChangeOf(TUserInfo3&& info);
// The record that writes the change: the members it names, the others
// absent or zero.
TUserInfo3 RecordOf(const TAccountChange& change);

// One account of a run of writes: its change and the outcome.
struct TAccountWrite {
    std::string Login; // UTF-8, as asked of UserGetInfos
    TAccountChange Info;
    int Status = WriteNotSent;
    bool Answered = false; // false after a send: whether it was made is unknown
    std::string Said = {}; // what the server said of a failure (UTF-8), when it said something
};

// Watches a run of writes; a journal, the progress display and a cancel
// button hook in here. Every member has a default that changes nothing.
class TWriteListener {
public:
    virtual ~TWriteListener() = default;

    // Before the run takes hold of the database (an LDIF file's lock): false
    // stops the run before anything is read for writing or sent.
    virtual bool Prepare() { return true; }

    // Just before these accounts' changes are sent. False: none of them is
    // sent, and the run stops.
    virtual bool AboutToSend(std::span<const TAccountWrite* const> writes);

    // The outcome of one sent account: its Status, with Answered false when
    // no answer came (the connection was lost).
    virtual void Finished(const TAccountWrite& write);

    // Asked before each new send: false stops the run; what is in flight
    // still ends and is reported.
    virtual bool KeepSending();

    // Asked as a database that writes a whole file at once reads and copies
    // it, with the work done of `total` (both counted in bytes of the file):
    // false stops the run, the file left as it was and no change made.
    virtual bool Working(std::uint64_t /*done*/, std::uint64_t /*total*/) { return KeepSending(); }

    // Every change of the run is in place at once (a file replaced whole):
    // the outcomes that follow can no longer be stopped.
    virtual void Committed() {}

    // Asked a few times a second while answers are awaited, so that the user
    // still sees the progress and may cancel: false abandons what is in
    // flight (its outcome then unknown) and stops the run.
    virtual bool StillWaiting() { return true; }

    // Every outcome of the run is in, the unanswered ones settled: what is
    // kept of them is written now, so that a failure to keep it is told with
    // the run's summary (WhyStopped).
    virtual void RunEnded() {}

    // Why AboutToSend stopped the run, or why RunEnded could not keep its
    // outcomes, for the user (French, Windows-1252); empty otherwise.
    virtual std::string WhyStopped() const { return {}; }
};

// A listener that changes nothing.
TWriteListener& NoWriteListener();

class TAccountDatabase {
public:
    virtual ~TAccountDatabase() = default;

    // One batch of the normal accounts, in the directory's order. The resume
    // handle is 0 at the start and is carried from call to call. Returns 0
    // for the last batch, ErrorMoreData (234) when more follow, otherwise a
    // failure with no batch.
    virtual int UserEnum(std::unique_ptr<TUserBatch>& batch, std::uint32_t& entriesRead,
                         std::uint32_t& totalEntries, std::uint32_t& resumeHandle) = 0;

    // The base DN under which the accounts are, for the journal; empty for a
    // database that has none (an LDIF file).
    virtual std::string BaseDn() const { return {}; }

    // Why no write could be made at all (a file that cannot be rewritten),
    // said with what to do and that nothing was written; empty when writes
    // may be tried. Asked before a run of writes.
    virtual std::string WhyNotWritable() const { return {}; }

    // Releases a batch that UserEnum returned.
    void BufferFree(std::unique_ptr<TUserBatch>& batch) { batch.reset(); }

    // One account by its login; NerrUserNotFound (2221) when there is none.
    virtual int UserGetInfo(std::string_view login, TUserInfo3& info) = 0;

    // Writes the full name and the user comment where they differ from what
    // UserGetInfo read into `info`. Fails with ErrorRevisionMismatch when the
    // account changed since, and changes nothing then.
    virtual int UserSetInfo(std::string_view login, const TUserInfo3& info) = 0;

    // Reads several accounts: for each login its record and UserGetInfo's
    // status, in the same order. A login that matches more than one account
    // fails with ErrorDsNameErrorNotUnique.
    virtual void UserGetInfos(std::span<const std::string> logins, std::vector<TUserInfo3>& infos,
                              std::vector<int>& statuses);

    // Writes a run of records that UserGetInfos read, each guarded as by
    // UserSetInfo, and sets each one's Status. After the first failure, or
    // when the listener stops the run, no new write is sent; writes already
    // sent still end and are reported. One by one here, through UserSetInfo
    // with RecordOf each change: the databases of this program write the
    // full name and user comment only, and override this.
    virtual void UserSetInfos(std::span<TAccountWrite> writes, TWriteListener& listener);
};
