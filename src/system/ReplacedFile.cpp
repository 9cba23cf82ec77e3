// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// What the lock is on either system: moving it, releasing it at the end.
#include "system/ReplacedFile.h"

#include <algorithm>
#include <thread>
#include <utility>

#include "system/ContentHash.h"
#include "system/ErrorCodes.h"

// Holds what the file lock needs on either system: handing the lock over, timing the retries,
// presenting a string as streamed content, and checking that the file is unchanged. ReadSeen
// records the size, dates and hash of a whole reading in seen_, and CheckUnchanged later compares
// an open file with that record. A move sets both lock values of its source to -1, so that only
// one object owns them.
TLockedFile::TLockedFile(TLockedFile&& other) noexcept
    : lock_(other.lock_), lockFile_(other.lockFile_), path_(std::move(other.path_)),
      read_(other.read_), seen_(other.seen_) {
    other.lock_ = -1;
    other.lockFile_ = -1;
}

TLockedFile& TLockedFile::operator=(TLockedFile&& other) noexcept {
    if (this != &other) {
        // Whatever this object already holds is released first: its values are overwritten next
        // and could no longer be released.
        Release();
        lock_ = other.lock_;
        lockFile_ = other.lockFile_;
        path_ = std::move(other.path_);
        read_ = other.read_;
        seen_ = other.seen_;
        other.lock_ = -1;
        other.lockFile_ = -1;
    }
    return *this;
}

TLockedFile::~TLockedFile() {
    Release();
}

TLockRetry RetryFor(std::chrono::milliseconds wait) {
    using Clock = std::chrono::steady_clock;
    // The deadline is fixed here, not at the first retry, so time spent before it counts. A wait
    // of 0 refuses the first retry.
    const auto deadline = Clock::now() + wait;
    return [deadline] {
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return true;
    };
}

// A content held whole, handed out at once.
static TContentWriter WholeContent(const std::string& bytes) {
    // The string is captured by reference and must outlive the writer; the callers here use the
    // writer within the call that received the string.
    return [&bytes](const TByteSink& sink) {
        sink(bytes);
        return 0;
    };
}

int TLockedFile::Replace(const std::string& bytes) {
    return Replace(WholeContent(bytes));
}

int ReplaceFileAtomically(const std::string& path, const std::string& bytes, unsigned newMode) {
    return ReplaceFileAtomically(path, WholeContent(bytes), newMode);
}

namespace {
std::function<void(const std::string&)>& BeforeSwap() {
    static std::function<void(const std::string&)> hook;
    return hook;
}
} // namespace

void SetBeforeSwapForTesting(std::function<void(const std::string& path)> hook) {
    BeforeSwap() = std::move(hook);
}

void RunBeforeSwapForTesting(const std::string& path) {
    if (BeforeSwap()) {
        BeforeSwap()(path);
    }
}

namespace {

bool SameStamp(const TLockedFile::TSeen& a, const TLockedFile::TSeen& b) {
    return a.Size == b.Size && a.Modified == b.Modified && a.Changed == b.Changed;
}

} // namespace

int TLockedFile::ReadSeen(std::intptr_t file, const TByteSink& onPiece) {
    TSeen before;
    const bool stamped = ReadStamp(file, before) == ErrorSuccess;
    TContentHash hash;
    bool whole = true;
    const int status = ReadFrom(file, [&](std::string_view piece) {
        hash.Add(piece);
        // Remembers a stop asked for by onPiece: the hash then covers only part of the file and
        // must not be recorded.
        whole = onPiece(piece);
        return whole;
    });
    // A whole reading is what the swap compares with. The file system's
    // clock moves by ticks, and a write in the tick of the reading would
    // leave the dates as they were: too recent, they cannot vouch for the
    // bytes.
    TSeen after;
    // A reading that was stopped or failed, or whose dates could not be had, leaves the earlier
    // seen_ in place.
    if (status == ErrorSuccess && whole && stamped && ReadStamp(file, after) == ErrorSuccess) {
        before.Known = true;
        before.Hash = hash.Value();
        // Dates equal before and after, the later of them 10 seconds old, give true; at 1 second
        // old the result is false and CheckUnchanged hashes the bytes again.
        before.Settled =
            SameStamp(before, after) &&
            SinceStamp(std::max(after.Modified, after.Changed)) >= std::chrono::seconds(2);
        seen_ = before;
    }
    return status;
}

int TLockedFile::CheckUnchanged(std::intptr_t file) const {
    // Without a recorded whole reading there is nothing to compare with, so the check passes.
    if (!seen_.Known) {
        return ErrorSuccess;
    }
    TSeen now;
    if (const int status = ReadStamp(file, now); status != ErrorSuccess) {
        return status;
    }
    if (now.Size != seen_.Size) {
        return ErrorRevisionMismatch;
    }
    // Settled dates that still match spare a second reading. Differing dates alone are no
    // mismatch: the hash decides, so a file rewritten with the same bytes passes.
    if (seen_.Settled && SameStamp(now, seen_)) {
        return ErrorSuccess;
    }
    TContentHash hash;
    const int status = ReadFrom(file, [&hash](std::string_view piece) {
        hash.Add(piece);
        return true;
    });
    if (status != ErrorSuccess) {
        return status;
    }
    return hash.Value() == seen_.Hash ? ErrorSuccess : ErrorRevisionMismatch;
}
