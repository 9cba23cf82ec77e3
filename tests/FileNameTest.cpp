// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "text/FileName.h"

#include <gtest/gtest.h>

namespace {

// A path the system gave keeps its bytes for the system; messages get "?"
// for what Windows-1252 lacks. A name held as program text reaches the
// system in UTF-8.
TEST(FileNameTest, TheTwoSpellings) {
    const struct {
        const char* name;
        TFileName got;
        TFileName expected;
    } cases[] = {
        {"plain path",
         TFileName::FromSystemPath("/tmp/eleves.csv"),
         {"/tmp/eleves.csv", "/tmp/eleves.csv"}},
        {"accents Windows-1252 has",
         TFileName::FromSystemPath("C:\\\xC3\xA9l\xC3\xA8ves\\a.csv"),
         {"C:\\\xE9l\xE8ves\\a.csv", "C:\\\xC3\xA9l\xC3\xA8ves\\a.csv"}},
        {"Polish and Greek",
         TFileName::FromSystemPath("/tmp/\xC5\x81\xC3\xB3"
                                   "d\xC5\xBA/\xCE\x91\xCE\x92.xml"),
         {"/tmp/?\xF3"
          "d?/??.xml",
          "/tmp/\xC5\x81\xC3\xB3"
          "d\xC5\xBA/\xCE\x91\xCE\x92.xml"}},
        {"program text",
         TFileName::FromProgramText("C:\\\xE9l\xE8ves\\a.csv"),
         {"C:\\\xE9l\xE8ves\\a.csv", "C:\\\xC3\xA9l\xC3\xA8ves\\a.csv"}},
        {"standard input", TFileName::FromProgramText("-"), {"-", "-"}},
        {"nothing", TFileName::FromSystemPath(""), {"", ""}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.got.Shown, c.expected.Shown) << c.name;
        EXPECT_EQ(c.got.Path, c.expected.Path) << c.name;
    }
}

} // namespace
