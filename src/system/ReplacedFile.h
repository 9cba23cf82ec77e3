// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "system/FileIdentity.h"
#include "system/WholeFile.h"

// Files that are only ever replaced whole (the LDIF directory, the report):
// a reader sees the old content or the new one, never a mix; the file keeps
// its owner, group and mode (on Windows its owner and access list); a
// symbolic link is written through to its target. On Linux the new content
// has no name until it is complete; a crash leaves a temporary file behind
// only in the instant between naming it and renaming it over the file (on
// Windows, from its creation to the rename), and the next writer to take the
// lock removes it.

// Asked between two tries for a file that another writer keeps locked:
// pauses, and says whether to try again.
using TLockRetry = std::function<bool()>;

// Tries again until `wait` has passed on the steady clock, counted from this
// call, a few milliseconds apart.
TLockRetry RetryFor(std::chrono::milliseconds wait);

// How long a writer waits for another to release the file by default.
constexpr std::chrono::milliseconds DefaultLockWait{60000};

// Writes a whole content through the sink it is given: 0, or a Windows
// status that abandons the content.
using TContentWriter = std::function<int(const TByteSink& sink)>;

// An exclusive lock on a file that never lapses while it is held, across
// every replacement made through it, and that the Linux and the Windows
// programs both honour (on a share, or under Wine): the lock file
// ".NAME.concordix-lock" beside it, which only appears already locked
// (created unnamed or under another name, locked, then given its name if
// nothing has it) and is taken over when whoever locked it is gone. Linux
// also holds a lock on the file's current content, which each replacement
// moves onto the new content before that takes the file's name. Only the
// holder removes the temporary files that writers killed mid-way left beside
// the file. Released by Release() or when destroyed.
class TLockedFile {
public:
    TLockedFile() = default;
    TLockedFile(TLockedFile&& other) noexcept;
    TLockedFile& operator=(TLockedFile&& other) noexcept;
    TLockedFile(const TLockedFile&) = delete;
    TLockedFile& operator=(const TLockedFile&) = delete;
    ~TLockedFile();

    bool Held() const { return lock_ != -1; }
    // The size of the file's content now, in bytes; 0 when unknown.
    std::uint64_t Size() const;
    // The whole content under the lock: 0 or a Windows status.
    int Read(std::string& bytes);
    // The same, piece by piece from the start, without holding it whole:
    // `onPiece` may stop the reading by returning false. 0 or a Windows
    // status.
    int ReadPieces(const TByteSink& onPiece);
    // Replaces the whole content, keeping the lock: 0 or a Windows status
    // (nothing changed then). What the new content replaces is checked at
    // the swap (on Linux, what came out of an exchange of the two, put back
    // if it fails; on Windows, the file while no other program may change
    // it, just before the rename): a file put in the locked one's place
    // meanwhile (a move, a copy over it) is left as it is
    // (ErrorFileReplaced), and so is the locked file rewritten in place by a
    // program that ignores the lock since the last whole reading through it
    // (ErrorRevisionMismatch).
    int Replace(const std::string& bytes);
    // The same, with the content that `write` streams out: the file is
    // left as it was when `write` returns a status.
    int Replace(const TContentWriter& write);
    void Release();

    // What a whole reading saw of the file, to tell at the swap whether it
    // changed since: its size and dates, and the fingerprint of its bytes.
    struct TSeen {
        bool Known = false;
        // False when the dates cannot vouch for the bytes (they moved during
        // the reading, or are too recent for the clock's grain): the bytes
        // are then read again at the swap.
        bool Settled = false;
        std::uint64_t Size = 0;
        std::int64_t Modified = 0; // nanoseconds, or Windows' 100-ns ticks
        std::int64_t Changed = 0;
        std::uint64_t Hash = 0;
    };

private:
    friend int LockDirectoryFile(const std::string& path, TLockedFile& lock,
                                 const TLockRetry& retry);
    // The fingerprint check at the swap, the same on both systems: reading
    // the whole content through `file` keeps what it saw in `seen_`, which
    // CheckUnchanged then compares with what `file` holds.
    int ReadSeen(std::intptr_t file, const TByteSink& onPiece);
    int CheckUnchanged(std::intptr_t file) const;
    // Each system's part of it: the size and dates of an open file (0 or a
    // Windows status), its bytes from the start, and the time since a date.
    int ReadStamp(std::intptr_t file, TSeen& seen) const;
    int ReadFrom(std::intptr_t file, const TByteSink& onPiece) const;
    static std::chrono::microseconds SinceStamp(std::int64_t stamp);

    std::intptr_t lock_ = -1;     // a descriptor, or a Windows handle
    std::intptr_t lockFile_ = -1; // on Linux, the lock file's descriptor
    std::string path_;
    TFileIdentity read_; // on Windows, the file locked, or the one Read() read
    TSeen seen_;
};

// Takes the exclusive lock on the existing file `path` (through symbolic
// links), trying again while another writer keeps it and `retry` says so: 0
// and the held lock, ErrorSharingViolation when `retry` gave up, or the
// Windows status of opening the file. A file with several hard links is
// refused (ErrorTooManyLinks): replacing it would split its names; a
// write-protected file (even for root, who may write anything) is refused
// (ErrorAccessDenied): renaming over it would bypass the protection.
int LockDirectoryFile(const std::string& path, TLockedFile& lock,
                      const TLockRetry& retry = RetryFor(DefaultLockWait));

// Writes a file whole or not at all, through symbolic links, without a lock:
// an existing file keeps its owner, group and mode, a new one gets `newMode`
// (on Windows, the permissions its folder gives).
// A path naming something other than a regular file (a terminal, a pipe,
// /dev/null, NUL) is written in place. 0 or a Windows status.
int ReplaceFileAtomically(const std::string& path, const std::string& bytes, unsigned newMode);

// Whether the directory file `path` may be rewritten as LockDirectoryFile
// and the replacement need it (the file writable, and its folder, where the
// new content is written beside it): 0, or the status of what refuses it.
// Asked before a run of writes, so that nothing starts that cannot end.
int ReplaceableStatus(const std::string& path);
// The same with the content that `write` streams out, never held whole.
int ReplaceFileAtomically(const std::string& path, const TContentWriter& write, unsigned newMode);

// For tests only: runs in TLockedFile::Replace between the new content being
// complete and its swap with the file, so that a test can play another
// program acting in that instant. Empty by default.
void SetBeforeSwapForTesting(std::function<void(const std::string& path)> hook);
// Called by each system's Replace at that instant.
void RunBeforeSwapForTesting(const std::string& path);
