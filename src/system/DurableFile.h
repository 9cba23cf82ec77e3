// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <cstdint>
#include <string>

// A file that only grows, such as a journal: each append goes at the end
// whoever else appends, and Flush() returns once the data is on the disk.
class TAppendedFile {
public:
    TAppendedFile() = default;
    TAppendedFile(const TAppendedFile&) = delete;
    TAppendedFile& operator=(const TAppendedFile&) = delete;
    ~TAppendedFile(); // flushes what was appended since the last Flush()

    // Opens or creates the file, readable by its owner alone when created: 0
    // or a Windows error code. Never through a symbolic link
    // (ErrorAccessDenied) and never blocked on a pipe: only a regular file is
    // opened (ErrorNotARegularFile).
    int Open(const std::string& path);
    bool IsOpen() const { return Handle != -1; }
    // Whether the file, when opened, ended in a line without its line feed (a
    // write cut short by a full disk or a crash).
    bool EndedMidLine() const { return MidLine; }
    // 0 or a Windows error code (ErrorDiskFull, ErrorWriteFault, ...).
    int Append(const std::string& bytes);
    int Flush();

private:
    std::intptr_t Handle = -1; // a descriptor, or a Windows handle
    std::string FilePath;
    bool Unflushed = false;
    bool MidLine = false;
};
