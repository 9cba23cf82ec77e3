// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "system/NameLookup.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// Runs the blocking look-up in a detached thread and waits for its result until the deadline. Both
// sides share ownership of the state, and the thread has its own copy of the host name, so it can
// finish after the caller has left.
TNameLookup LookUpName(const std::string& host, const TDeadline& deadline) {
    struct TLookUp {
        std::mutex Mutex;
        std::condition_variable Over;
        std::optional<TNameLookup> Result;
    };
    const auto lookUp = std::make_shared<TLookUp>();
    std::thread([lookUp, host] {
        const TNameLookup result = LookUpNameNow(host);
        const std::lock_guard lock(lookUp->Mutex);
        lookUp->Result = result;
        lookUp->Over.notify_all();
    }).detach();
    std::unique_lock lock(lookUp->Mutex);
    // The predicate covers a result stored before the wait began, as well as spurious wake-ups.
    if (!lookUp->Over.wait_until(lock, deadline.At(), [&] { return lookUp->Result.has_value(); })) {
        return TNameLookup::TimedOut;
    }
    return *lookUp->Result;
}
