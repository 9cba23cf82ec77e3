// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "text/FileName.h"

#include "text/Windows1252.h"

// Pairs the Windows-1252 and UTF-8 spellings of a name by converting the one not given and copying
// the other.
TFileName TFileName::FromProgramText(const std::string& shown) {
    return {shown, Windows1252ToUtf8(shown)};
}

TFileName TFileName::FromSystemPath(const std::string& utf8Path) {
    return {Utf8ToWindows1252Exact(utf8Path), utf8Path};
}
