// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "system/WholeFile.h"

#include <windows.h>

#include "system/ErrorCodes.h"
#include "system/HandleWindows.h"
#include "system/WideTextWindows.h"

// Reads files through Windows handles, with paths widened from UTF-8 just before the opening. The
// whole-file and piecewise readers refuse a handle that is not of disk type, while the first-line
// reader also takes pipes. The loops go on until ReadFile succeeds with 0 bytes, which marks the
// end of a file. Failures come back as the system's last error, which has to be fetched before
// another call replaces it.
int ReadWholeFile(const std::string& path, std::string& bytes) {
    bytes.clear();
    if (path.empty()) {
        return ErrorPathNotFound;
    }
    const std::wstring wide = WideText(path);
    const THandle file(OpenForReading(wide));
    if (!file.Valid()) {
        // Fetched before GetFileAttributesW, which may set a last error of its own.
        const int error = LastWindowsError();
        // A folder does not open without backup semantics: access denied.
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        // Only an access denied on an existing folder is reworded; a file the user may not read
        // keeps its access denied.
        return error == ErrorAccessDenied && attributes != INVALID_FILE_ATTRIBUTES &&
                       (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                   ? ErrorNotARegularFile
                   : error;
    }
    // A device or a pipe may never end or never start.
    if (GetFileType(file.Get()) != FILE_TYPE_DISK) {
        return ErrorNotARegularFile;
    }
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file.Get(), &size) && size.QuadPart > 0) {
        // Spares the appends their reallocations; the loop does not rely on this size, and a
        // failed size query only loses the reservation.
        bytes.reserve(static_cast<std::size_t>(size.QuadPart));
    }
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.Get(), buffer, sizeof buffer, &got, nullptr)) {
            const int error = LastWindowsError();
            // What was read before the failure is dropped, so a caller never takes part of a file
            // for the whole.
            bytes.clear();
            return error;
        }
        if (got == 0) {
            return ErrorSuccess;
        }
        bytes.append(buffer, got);
    }
}

bool OpensForReading(const std::string& path) {
    const THandle file(OpenForReading(WideText(path)));
    return file.Valid(); // a folder does not open without backup semantics
}

int ReadFirstLine(const std::string& path, std::size_t maxLength, std::string& line) {
    line.clear();
    const THandle file(OpenForReading(WideText(path)));
    if (!file.Valid()) {
        return LastWindowsError();
    }
    for (;;) {
        char c = 0;
        DWORD got = 0;
        if (!ReadFile(file.Get(), &c, 1, &got, nullptr)) {
            // On a pipe, ReadFile fails with this code once the writer has closed its end, where a
            // file would give 0 bytes.
            if (GetLastError() == ERROR_BROKEN_PIPE) {
                return ErrorSuccess; // the writer's end: the end of the text
            }
            return LastWindowsError();
        }
        int status = ErrorSuccess;
        if (got == 0 || !AddToFirstLine(line, c, maxLength, status)) {
            return status;
        }
    }
}

int ReadFilePieces(const std::string& path, const TByteSink& onPiece) {
    if (path.empty()) {
        return ErrorPathNotFound;
    }
    const THandle file(OpenForReading(WideText(path)));
    if (!file.Valid()) {
        return LastWindowsError();
    }
    if (GetFileType(file.Get()) != FILE_TYPE_DISK) {
        return ErrorNotARegularFile;
    }
    // On the heap, as 256 KiB is a large share of a thread's usual 1 MiB stack. Each read
    // overwrites it, so a piece is valid only during its `onPiece` call.
    std::string buffer(std::size_t{1} << 18, '\0');
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.Get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got,
                      nullptr)) {
            return LastWindowsError();
        }
        // The end of the file and a sink that returns false give the same code.
        if (got == 0 || !onPiece(std::string_view(buffer.data(), got))) {
            return ErrorSuccess;
        }
    }
}
