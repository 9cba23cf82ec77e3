// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "system/DurableFile.h"

#include <algorithm>
#include <windows.h>

#include "system/ErrorCodes.h"
#include "system/HandleWindows.h"
#include "system/WideTextWindows.h"

namespace {

HANDLE HandleOf(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

} // namespace

TAppendedFile::~TAppendedFile() {
    if (Handle != -1) {
        if (Unflushed) {
            FlushFileBuffers(HandleOf(Handle));
        }
        CloseHandle(HandleOf(Handle));
    }
}

int TAppendedFile::Open(const std::string& path) {
    FilePath = path;
    // Append access only: every write goes at the end, whoever else appends.
    // The link itself is opened, to be refused, never what it leads to.
    THandle file(CreateFileW(WideText(path).c_str(), GENERIC_READ | FILE_APPEND_DATA | SYNCHRONIZE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                             nullptr));
    if (!file.Valid()) {
        return LastWindowsError();
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(file.Get(), &information)) {
        return LastWindowsError();
    }
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return ErrorAccessDenied;
    }
    if (GetFileType(file.Get()) != FILE_TYPE_DISK ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return ErrorNotARegularFile;
    }
    LARGE_INTEGER size{};
    char last = '\n';
    if (GetFileSizeEx(file.Get(), &size) && size.QuadPart > 0) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(size.QuadPart - 1);
        at.OffsetHigh = static_cast<DWORD>((size.QuadPart - 1) >> 32);
        DWORD read = 0;
        if (!ReadFile(file.Get(), &last, 1, &read, &at)) {
            return LastWindowsError();
        }
    }
    MidLine = last != '\n';
    Handle = reinterpret_cast<std::intptr_t>(file.Take());
    return ErrorSuccess;
}

int TAppendedFile::Append(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 30));
        DWORD wrote = 0;
        if (!WriteFile(HandleOf(Handle), bytes.data() + done, chunk, &wrote, nullptr)) {
            return LastWindowsError();
        }
        if (wrote == 0) {
            return ErrorDiskFull;
        }
        done += wrote;
    }
    MidLine = !bytes.empty() ? bytes.back() != '\n' : MidLine;
    Unflushed = true;
    return ErrorSuccess;
}

int TAppendedFile::Flush() {
    if (!FlushFileBuffers(HandleOf(Handle))) {
        return LastWindowsError();
    }
    Unflushed = false;
    return ErrorSuccess;
}
