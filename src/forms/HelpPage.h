// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <string>
#include <string_view>

// The help page (HTML 4.01 in ISO-8859-1, its style sheet inside it) as RTF,
// for a window without an HTML engine: the headings in the page's colours,
// sizes and indents, paragraphs, bullet lists, bold, italic and code. Tags it
// does not know are left out, their text kept.
std::string HelpPageRtf(std::string_view html);

// The page as the Windows program gives it: the journal's place and the
// program's name on Windows.
std::string HelpPageForWindows(std::string_view html);
