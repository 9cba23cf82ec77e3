// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "system/Deadline.h"

#include <algorithm>

// End is computed from the members Given and Clock, so they must stay declared before it. Negative
// seconds count as 0.
TDeadline::TDeadline(int seconds, TClock clock)
    : Given(std::max(0, seconds)), Clock(std::move(clock)),
      End(Clock() + std::chrono::seconds(Given)) {}

std::chrono::microseconds TDeadline::Remaining() const {
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(End - Clock());
    return std::max(left, std::chrono::microseconds(0));
}

TDeadline::TWait TDeadline::RemainingWait() const {
    // 2,500,000 microseconds left give {2, 500000}; 300 left, or none, give {0, 1000}.
    const long long left = std::max<long long>(Remaining().count(), 1000);
    return {static_cast<long>(left / 1000000), static_cast<long>(left % 1000000)};
}

int TDeadline::RemainingSeconds() const {
    // 2,000,001 microseconds round up to 3 seconds; 0 gives 1.
    const long long left = Remaining().count();
    return static_cast<int>(std::max<long long>(1, (left + 999999) / 1000000));
}
