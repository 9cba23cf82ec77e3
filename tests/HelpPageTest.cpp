// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "forms/HelpPage.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

TEST(HelpPageTest, TheBodyBecomesRtf) {
    const struct {
        const char* html;
        const char* rtfPart; // found in the RTF
    } cases[] = {
        // The head and its style sheet are not shown.
        {"<head><title>Titre</title></head><body>x</body>", "x}"},
        // Entities and ISO-8859-1 bytes as RTF escapes; braces escaped.
        {"<body>&laquo;&nbsp;\xE9t\xE9{}&raquo;</body>", "\\'ab\\~\\'e9t\\'e9\\{\\}\\'bb"},
        // The spaces around bold words stay; runs of white space are one.
        {"<body><p>Rien <b>n'est</b>  \n  \xE9"
         "crit</p></body>",
         "Rien \\b n'est\\b0  \\'e9crit\\par"},
        // Headings in the page's colours.
        {"<body><h1>Pr\xE9sentation</h1></body>", "\\cf1\\highlight3 Pr\\'e9sentation"},
        {"<body><ul><li>un</li></ul></body>", "\\bullet\\tab un\\par"},
        // Characters beyond ISO-8859-1: Windows-1252's byte, or a Unicode escape.
        {"<body>65&ndash;79&hellip; &ge; 80</body>", "65\\'9679\\'85 \\u8805? 80"},
        {"<body>&#339;</body>", "\\'9c"},
    };
    for (const auto& c : cases) {
        const std::string rtf = HelpPageRtf(c.html);
        EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\ansicpg1252", 0), 0u) << c.html;
        EXPECT_NE(rtf.find(c.rtfPart), std::string::npos) << c.html << "\n" << rtf;
        EXPECT_EQ(rtf.find("Titre"), std::string::npos);
    }
}

// Every entity of the program's own page is read: no "&" is left in its text.
TEST(HelpPageTest, TheProgramsPageLeavesNoEntity) {
    std::ifstream file(CONCORDIX_FIXTURES "/../../src/resources/aideconcordix.html",
                       std::ios::binary);
    ASSERT_TRUE(file);
    std::stringstream page;
    page << file.rdbuf();
    const std::string rtf = HelpPageRtf(page.str());
    EXPECT_EQ(rtf.find('&'), std::string::npos) << rtf.substr(rtf.find('&'), 40);
}

TEST(HelpPageTest, TheWindowsPageNamesItsOwnPlaces) {
    const std::string page =
        HelpPageForWindows("<i>~/.local/state/concordix/journal.jsonl</i> <code>concordix "
                           "ANNUAIRE --undo IDENTIFIANT</code>");
    EXPECT_EQ(page, "<i>%LOCALAPPDATA%\\Concordix\\journal.jsonl</i> <code>concordix.exe "
                    "ANNUAIRE --undo IDENTIFIANT</code>");
}

} // namespace
