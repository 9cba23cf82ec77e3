// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <chrono>
#include <functional>

// The end of a wait made of several steps (a connection's name, TCP, TLS,
// bind and first search): each step is given what is left, never the whole
// time again, so that together they end within the time given. Time comes
// from `clock`: the steady clock, or one that the tests move by hand.
class TDeadline {
public:
    using TClock = std::function<std::chrono::steady_clock::time_point()>;
    using TTime = std::chrono::steady_clock::time_point;

    // A wait of `seconds` from now.
    explicit TDeadline(int seconds, TClock clock = std::chrono::steady_clock::now);

    // The seconds the whole wait was given, for messages.
    int Seconds() const { return Given; }
    // When the wait ends.
    TTime At() const { return End; }
    // What is left, zero once the deadline has passed.
    std::chrono::microseconds Remaining() const;
    bool Passed() const { return Remaining().count() == 0; }

    // What is left as a library's seconds and microseconds: at least one
    // millisecond, since libraries take a zero wait as "no limit" or refuse it.
    struct TWait {
        long Seconds;
        long Microseconds;
    };
    TWait RemainingWait() const;
    // What is left in whole seconds for a library that counts only those:
    // rounded up, at least 1.
    int RemainingSeconds() const;

private:
    int Given;
    TClock Clock;
    TTime End;
};
