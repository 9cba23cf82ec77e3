// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <cstdint>
#include <string>

// What a file is, whatever name it goes by: the same file under two names
// (links, "." and "..", case on Windows) has the same identity.
struct TFileIdentity {
    std::uint64_t Volume = 0;
    std::uint64_t File = 0;
    bool operator==(const TFileIdentity&) const = default;
};

// False when the file cannot be reached.
bool FileIdentityOf(const std::string& path, TFileIdentity& identity);

// The identity of the file open on standard input, whatever name reaches
// it ("-", /dev/stdin, /proc/self/fd/0, its own). False when it is no
// regular file (a terminal, a pipe, nothing): those are not overwritten.
bool StandardInputIdentity(TFileIdentity& identity);

// Whether something has this name (a file, a folder, a device).
bool PathExists(const std::string& path);

// Whether users other than its owner may read or write the file: its group
// and others bits on Linux. On Windows the folder's access list decides and
// a file given by its owner is taken as private: false.
bool OpenToOthers(const std::string& path);
