// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "system/FileIdentity.h"

#include <windows.h>

#include "system/HandleWindows.h"
#include "system/WideTextWindows.h"

// Answers questions about files from what Windows tells of an open handle or a path. The volume's
// serial number and the file's index together make the identity, so two names of one file compare
// equal. A handle opened here is closed by THandle on return, while the standard input handle is
// only borrowed and stays open.
bool FileIdentityOf(const std::string& path, TFileIdentity& identity) {
    if (path.empty()) {
        return false;
    }
    // No access asked: only the file's information is read. A folder opens
    // with backup semantics.
    const THandle file(CreateFileW(WideText(path).c_str(), 0,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION information{};
    if (!file.Valid() || !GetFileInformationByHandle(file.Get(), &information)) {
        return false;
    }
    identity.Volume = information.dwVolumeSerialNumber;
    // The index comes in two 32-bit halves, widened before the shift so that no bits are lost:
    // high 1 and low 5 give 0x100000005.
    identity.File = (std::uint64_t{information.nFileIndexHigh} << 32) |
                    std::uint64_t{information.nFileIndexLow};
    return true;
}

bool StandardInputIdentity(TFileIdentity& identity) {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    BY_HANDLE_FILE_INFORMATION information{};
    // GetStdHandle gives null when the process has no standard input and INVALID_HANDLE_VALUE on
    // failure. The disk type then rules out consoles and pipes.
    if (input == nullptr || input == INVALID_HANDLE_VALUE || GetFileType(input) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(input, &information)) {
        return false;
    }
    identity.Volume = information.dwVolumeSerialNumber;
    identity.File = (std::uint64_t{information.nFileIndexHigh} << 32) |
                    std::uint64_t{information.nFileIndexLow};
    return true;
}

bool PathExists(const std::string& path) {
    return !path.empty() && GetFileAttributesW(WideText(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool OpenToOthers(const std::string&) {
    return false;
}
