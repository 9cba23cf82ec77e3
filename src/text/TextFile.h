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

// Reads a text file into its lines: 0, or a Windows error code. `path` is
// UTF-8, as the system takes it (TFileName::Path).
int ReadTextFile(const std::string& path, std::vector<std::string>& lines);
