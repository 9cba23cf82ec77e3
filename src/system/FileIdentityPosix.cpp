// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "system/FileIdentity.h"

#include <sys/stat.h>
#include <unistd.h>

// Answers questions about files from their inode data. Device and inode number together make the
// identity, and stat follows symbolic links, so a link and its target compare equal. The identity
// is written only on success.
bool FileIdentityOf(const std::string& path, TFileIdentity& identity) {
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0) {
        return false;
    }
    identity.Volume = static_cast<std::uint64_t>(info.st_dev);
    identity.File = static_cast<std::uint64_t>(info.st_ino);
    return true;
}

bool StandardInputIdentity(TFileIdentity& identity) {
    struct stat info {};
    if (::fstat(STDIN_FILENO, &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    identity.Volume = static_cast<std::uint64_t>(info.st_dev);
    identity.File = static_cast<std::uint64_t>(info.st_ino);
    return true;
}

bool PathExists(const std::string& path) {
    // access follows symbolic links too: a link whose target is gone counts as absent.
    return ::access(path.c_str(), F_OK) == 0;
}

bool OpenToOthers(const std::string& path) {
    struct stat info {};
    // 077 keeps the bits of group and others: 0640 leaves 040 and gives true, 0600 leaves 0. A
    // file that stat cannot reach gives false.
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && (info.st_mode & 077) != 0;
}
