// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <string>

// A file the user named, in the two spellings it needs: the program's texts
// are Windows-1252, the system's paths UTF-8, and a path may hold characters
// that Windows-1252 lacks (a folder named in Polish or Greek).
struct TFileName {
    std::string Shown; // program text, as messages name the file ("?" for what it lacks)
    std::string Path;  // what the system opens, UTF-8

    // A name held as program text: the system opens its UTF-8 spelling.
    static TFileName FromProgramText(const std::string& shown);
    // A path the system gave (a file dialog, a drop): messages name it in
    // program text, the system opens it as given.
    static TFileName FromSystemPath(const std::string& utf8Path);
};
