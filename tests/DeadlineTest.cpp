// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// Each step of a connection's set-up is given what is left of the time, on a
// clock the test moves by hand.
#include "system/Deadline.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

struct TFakeClock {
    std::chrono::steady_clock::time_point Now{};
    TDeadline::TClock Clock() {
        return [this] { return Now; };
    }
};

// The steps of a silent server (name, TCP, TLS, bind, root DSE) one after
// the other: each gets the rest, never the whole time again.
TEST(DeadlineTest, EachStepGetsWhatIsLeft) {
    TFakeClock clock;
    const TDeadline deadline(5, clock.Clock());
    const struct {
        const char* step;
        std::chrono::microseconds spent; // before the step starts
        long seconds;
        long microseconds;
        int wholeSeconds;
    } steps[] = {
        {"name", 0us, 5, 0, 5},
        {"TCP", 250ms, 4, 750000, 5},
        {"TLS", 1s, 3, 750000, 4},
        {"bind", 3s, 0, 750000, 1},
        {"root DSE", 749999us, 0, 1000, 1}, // 1 µs left: a wait of 1 ms, never 0
        {"after the end", 2s, 0, 1000, 1},
    };
    for (const auto& s : steps) {
        clock.Now += s.spent;
        const TDeadline::TWait wait = deadline.RemainingWait();
        EXPECT_EQ(wait.Seconds, s.seconds) << s.step;
        EXPECT_EQ(wait.Microseconds, s.microseconds) << s.step;
        EXPECT_EQ(deadline.RemainingSeconds(), s.wholeSeconds) << s.step;
    }
    EXPECT_TRUE(deadline.Passed());
    EXPECT_EQ(deadline.Remaining(), 0us);
    EXPECT_EQ(deadline.Seconds(), 5);
}

TEST(DeadlineTest, PassedExactlyAtTheEnd) {
    TFakeClock clock;
    const TDeadline deadline(2, clock.Clock());
    EXPECT_EQ(deadline.At(), clock.Now + 2s);
    clock.Now += 2s - 1us;
    EXPECT_FALSE(deadline.Passed());
    EXPECT_EQ(deadline.Remaining(), 1us);
    clock.Now += 1us;
    EXPECT_TRUE(deadline.Passed());
}

TEST(DeadlineTest, NoTimeGivenIsPassedAtOnce) {
    TFakeClock clock;
    for (const int seconds : {0, -3}) {
        const TDeadline deadline(seconds, clock.Clock());
        EXPECT_TRUE(deadline.Passed()) << seconds;
        EXPECT_EQ(deadline.Seconds(), 0) << seconds;
    }
}

} // namespace
