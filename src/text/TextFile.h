// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "system/WholeFile.h"

// Splits text into lines ending at CR LF, CR or LF; a final line break adds no
// empty line, and a NUL byte ends the text.
std::vector<std::string> SplitLines(std::string_view text);

// The same lines one after the other, as views into the text: no copy of a
// large file's lines.
class TLineReader {
public:
    explicit TLineReader(std::string_view text);
    // The next line, or false after the last.
    bool Next(std::string_view& line);

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// Reads a text file into its lines: 0, or a Windows error code. `fileName` is
// program text (Windows-1252), as the user named the file.
int ReadTextFile(const std::string& fileName, std::vector<std::string>& lines);

// The path the system opens for a file name held as program text.
std::string SystemPath(const std::string& fileName);

// A path the user picked that Windows-1252 cannot spell: its program text
// (with "?" for what is missing) opens `systemPath` from now on.
void RememberSystemPath(const std::string& fileName, const std::string& systemPath);
