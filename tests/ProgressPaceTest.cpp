// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "reconcile/ProgressPace.h"

#include <gtest/gtest.h>

#include "support/FakeClock.h"

namespace {

using std::chrono::milliseconds;

// Nothing before half a second, then a redraw at most every 100 ms; a run
// that ends starts the count again.
TEST(ProgressPaceTest, HalfASecondThenEveryRedrawPeriod) {
    TFakeClock clock;
    TProgressPace pace(milliseconds(100), clock.Clock());
    const struct {
        const char* name;
        int advance; // milliseconds since the step before
        bool end;    // the run ends before this step
        bool drawn;
    } steps[] = {
        {"start", 0, false, false},
        {"just short of half a second", 499, false, false},
        {"half a second", 1, false, true},
        {"just short of the redraw", 99, false, false},
        {"redraw", 1, false, true},
        {"a long piece", 5000, false, true},
        {"next run starts", 0, true, false},
        {"next run, just short", 499, false, false},
        {"next run, half a second", 1, false, true},
    };
    for (const auto& step : steps) {
        if (step.end) {
            pace.End();
            EXPECT_FALSE(pace.Drawn()) << step.name;
        }
        clock.Advance(milliseconds(step.advance));
        EXPECT_EQ(pace.DrawNow(), step.drawn) << step.name;
    }
    EXPECT_TRUE(pace.Drawn());
    EXPECT_DOUBLE_EQ(pace.ElapsedSeconds(), 0.5);
}

} // namespace
