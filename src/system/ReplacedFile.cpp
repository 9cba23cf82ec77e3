// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// What the lock is on either system: moving it, releasing it at the end.
#include "system/ReplacedFile.h"

#include <thread>
#include <utility>

TLockedFile::TLockedFile(TLockedFile&& other) noexcept
    : lock_(other.lock_), lockFile_(other.lockFile_), path_(std::move(other.path_)),
      read_(other.read_), seen_(other.seen_) {
    other.lock_ = -1;
    other.lockFile_ = -1;
}

TLockedFile& TLockedFile::operator=(TLockedFile&& other) noexcept {
    if (this != &other) {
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
