// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "batch/BatchUserInterface.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/FakeClock.h"

namespace {

using std::chrono::milliseconds;

// One progress line, redrawn in place, only for a terminal and only for a
// run that lasts; it is wiped at the end so the messages start clean.
TEST(BatchUserInterfaceTest, ProgressLineOnlyOnATerminal) {
    const TProgress progress{TProgress::TKind::Writes, 3, 10, "jdupont"};
    for (const bool terminal : {false, true}) {
        SCOPED_TRACE(terminal ? "terminal" : "not a terminal");
        std::ostringstream err;
        TFakeClock clock;
        TBatchUserInterface ui(err, EncodingWindows1252, clock.Clock());
        ui.ProgressOnTerminal = terminal;
        EXPECT_TRUE(ui.ShowProgress(progress));
        clock.Advance(milliseconds(499));
        EXPECT_TRUE(ui.ShowProgress(progress));
        EXPECT_EQ(err.str(), "") << "not before half a second";
        clock.Advance(milliseconds(1));
        EXPECT_TRUE(ui.ShowProgress(progress));
        clock.Advance(milliseconds(199));
        EXPECT_TRUE(ui.ShowProgress(progress)); // within 200 ms: not redrawn
        ui.EndProgress();
        if (terminal) {
            EXPECT_EQ(err.str(), "\r\033[KÉcriture des comptes : 3 comptes sur 10 - Compte : "
                                 "jdupont - Temps restant : environ 2 s\r\033[K");
        } else {
            EXPECT_EQ(err.str(), "");
        }
    }
}

} // namespace
