// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <chrono>
#include <functional>

// When a long run's progress is drawn: not before the run has lasted half a
// second, so that a short run never flashes anything, then at most once per
// `redrawEvery`. Time comes from `clock`: the steady clock, or one that the
// tests move by hand.
class TProgressPace {
public:
    using TClock = std::function<std::chrono::steady_clock::time_point()>;

    explicit TProgressPace(std::chrono::milliseconds redrawEvery,
                           TClock clock = std::chrono::steady_clock::now);

    // Asked at each piece of the run: true when the progress is to be drawn
    // now. The first call of a run starts it.
    bool DrawNow();
    // Whether this run's progress was drawn yet.
    bool Drawn() const { return AnyDrawn; }
    // How long the run had lasted when DrawNow was last asked, in seconds.
    double ElapsedSeconds() const;
    // The run is over: the next DrawNow starts another.
    void End();

private:
    using TTime = std::chrono::steady_clock::time_point;

    std::chrono::milliseconds RedrawEvery;
    TClock Clock;
    bool Running = false;
    bool AnyDrawn = false;
    TTime StartedAt;
    TTime AskedAt;
    TTime DrawnAt;
};
