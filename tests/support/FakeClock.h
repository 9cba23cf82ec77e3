// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <chrono>

#include "reconcile/ProgressPace.h"

// A steady clock that moves only when the test moves it.
class TFakeClock {
public:
    TProgressPace::TClock Clock() {
        return [this] { return now_; };
    }
    void Advance(std::chrono::milliseconds by) { now_ += by; }

private:
    std::chrono::steady_clock::time_point now_{};
};
