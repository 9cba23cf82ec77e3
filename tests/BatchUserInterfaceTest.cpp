#include "batch/BatchUserInterface.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

namespace {

// One progress line, redrawn in place, only for a terminal and only for a
// run that lasts; it is wiped at the end so the messages start clean.
TEST(BatchUserInterfaceTest, ProgressLineOnlyOnATerminal) {
    const TProgress progress{TProgress::TKind::Writes, 3, 10, "jdupont"};
    for (const bool terminal : {false, true}) {
        std::ostringstream err;
        TBatchUserInterface ui(err, EncodingWindows1252);
        ui.ProgressOnTerminal = terminal;
        EXPECT_TRUE(ui.ShowProgress(progress));
        EXPECT_EQ(err.str(), "") << "not before half a second";
        std::this_thread::sleep_for(std::chrono::milliseconds(550));
        EXPECT_TRUE(ui.ShowProgress(progress));
        ui.EndProgress();
        if (terminal) {
            EXPECT_TRUE(err.str().starts_with(
                "\r\033[KÉcriture des comptes : 3 comptes sur 10 - Compte : jdupont - Temps "
                "restant : environ "))
                << err.str();
            EXPECT_TRUE(err.str().ends_with("\r\033[K"));
        } else {
            EXPECT_EQ(err.str(), "");
        }
    }
}

} // namespace
