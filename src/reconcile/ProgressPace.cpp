// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "reconcile/ProgressPace.h"

#include <utility>

namespace {

constexpr std::chrono::milliseconds ShowAfter{500};

} // namespace

TProgressPace::TProgressPace(std::chrono::milliseconds redrawEvery, TClock clock)
    : RedrawEvery(redrawEvery), Clock(std::move(clock)) {}

// The first call after End starts a new run, timed from that call.
bool TProgressPace::DrawNow() {
    AskedAt = Clock();
    if (!Running) {
        Running = true;
        AnyDrawn = false;
        StartedAt = AskedAt;
    }
    // AnyDrawn keeps a DrawnAt left from an earlier run out of the test. Redrawing every 200 ms,
    // calls at 400, 500, 650 and 700 ms give false, true, false, true.
    if (AskedAt - StartedAt < ShowAfter || (AnyDrawn && AskedAt - DrawnAt < RedrawEvery)) {
        return false;
    }
    AnyDrawn = true;
    DrawnAt = AskedAt;
    return true;
}

// Measured up to the last DrawNow, without reading the clock again.
double TProgressPace::ElapsedSeconds() const {
    return std::chrono::duration<double>(AskedAt - StartedAt).count();
}

// The times stay, so ElapsedSeconds still answers for the ended run until the next DrawNow.
void TProgressPace::End() {
    Running = false;
    AnyDrawn = false;
}
