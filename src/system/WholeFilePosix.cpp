// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "system/WholeFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "system/DescriptorPosix.h"
#include "system/ErrnoPosix.h"
#include "system/ErrorCodes.h"
#include "system/PageMemory.h"

// Reads files through POSIX descriptors and turns errno into Windows error codes, so that callers
// handle one set of codes on both systems. The whole-file and piecewise readers open without
// blocking, then ask fstat about the open descriptor and refuse what is not a regular file. The
// first-line reader makes no such check, so it also takes pipes. The read loops retry on EINTR and
// take a result of 0 as the end.
int ReadWholeFile(const std::string& path, std::string& bytes) {
    bytes.clear();
    if (path.empty()) {
        return ErrorPathNotFound;
    }
    // Not blocking: a pipe with no writer must not hang the open.
    TDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.Get() < 0) {
        return WindowsErrorOf(errno, path);
    }
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0) {
        return WindowsErrorOf(errno, path);
    }
    // A folder has no text; a device or a pipe may never end (/dev/zero) or
    // never start.
    if (!S_ISREG(info.st_mode)) {
        return ErrorNotARegularFile;
    }
    // The size is only a hint for the reservation: the loop below reads to the real end, even if
    // the file grows or shrinks meanwhile.
    if (S_ISREG(info.st_mode) && info.st_size > 0) {
        bytes.reserve(static_cast<std::size_t>(info.st_size));
        AdviseHugePages(bytes.data(), bytes.capacity());
    }
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(file.Get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            // Converted first, while errno still belongs to the failed read; the partial text is
            // then dropped.
            const int error = WindowsErrorOf(errno, path);
            bytes.clear();
            return error;
        }
        if (got == 0) {
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return 0;
}

// Opening a folder read-only succeeds on Linux, so fstat has to rule it out. Devices and pipes
// still count as opening.
bool OpensForReading(const std::string& path) {
    const TDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.Get() < 0) {
        return false;
    }
    struct stat info {};
    return ::fstat(file.Get(), &info) == 0 && !S_ISDIR(info.st_mode);
}

int ReadFirstLine(const std::string& path, std::size_t maxLength, std::string& line) {
    line.clear();
    // A pipe such as <(pass show ...) is read like a file.
    const TDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0) {
        return WindowsErrorOf(errno, path);
    }
    for (;;) {
        char c = 0;
        const ssize_t got = ::read(file.Get(), &c, 1);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return WindowsErrorOf(errno, path);
        }
        int status = ErrorSuccess;
        // At the end of the file `status` is still ErrorSuccess, so a last line without a line
        // break, or an empty file, is no fault.
        if (got == 0 || !AddToFirstLine(line, c, maxLength, status)) {
            return status;
        }
    }
}

int ReadFilePieces(const std::string& path, const TByteSink& onPiece) {
    TDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.Get() < 0) {
        return WindowsErrorOf(errno, path);
    }
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return ErrorNotARegularFile;
    }
    // 256 KiB, reused for each read: the view given to `onPiece` is overwritten by the next one,
    // so the sink must copy what it keeps.
    std::string buffer(std::size_t{1} << 18, '\0');
    for (;;) {
        const ssize_t got = ::read(file.Get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return WindowsErrorOf(errno, path);
        }
        // A sink that stops the reading also gives ErrorSuccess; the caller has to ask the sink
        // why. An empty file never calls it.
        if (got == 0 || !onPiece(std::string_view(buffer.data(), static_cast<std::size_t>(got)))) {
            return ErrorSuccess;
        }
    }
}
