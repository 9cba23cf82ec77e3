// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "system/DurableFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "system/DescriptorPosix.h"
#include "system/ErrnoPosix.h"
#include "system/ErrorCodes.h"

TAppendedFile::~TAppendedFile() {
    if (Handle >= 0) {
        // Nobody receives an error from this last flush, so a caller that must know calls Flush()
        // itself.
        if (Unflushed) {
            ::fdatasync(static_cast<int>(Handle));
        }
        ::close(static_cast<int>(Handle));
    }
}

int TAppendedFile::Open(const std::string& path) {
    FilePath = path;
    // O_NONBLOCK keeps the open from waiting on a pipe, and O_NOFOLLOW makes a final symbolic link
    // fail with ELOOP. Until Take(), each early return closes the descriptor.
    TDescriptor file(::open(
        path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
    if (file.Get() < 0) {
        return errno == ELOOP ? ErrorAccessDenied : WindowsErrorOf(errno, path);
    }
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return ErrorNotARegularFile;
    }
    ::fcntl(file.Get(), F_SETFL, O_APPEND); // blocking again, for the writes
    // An empty file keeps this line feed and so does not count as ending mid-line.
    char last = '\n';
    if (info.st_size > 0 && ::pread(file.Get(), &last, 1, info.st_size - 1) != 1) {
        return WindowsErrorOf(errno, path);
    }
    MidLine = last != '\n';
    Handle = file.Take();
    return ErrorSuccess;
}

int TAppendedFile::Append(const std::string& bytes) {
    std::size_t done = 0;
    // A write may take only part: of 10 bytes, 6 may go first, and the next turn sends the other 4
    // from offset 6.
    while (done < bytes.size()) {
        const ssize_t wrote =
            ::write(static_cast<int>(Handle), bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            // A write that takes nothing sets no errno, so it is reported as a full disk.
            return WindowsWriteErrorOf(wrote < 0 ? errno : ENOSPC, FilePath);
        }
        done += static_cast<std::size_t>(wrote);
    }
    MidLine = !bytes.empty() ? bytes.back() != '\n' : MidLine;
    Unflushed = true;
    return ErrorSuccess;
}

int TAppendedFile::Flush() {
    if (::fdatasync(static_cast<int>(Handle)) != 0) {
        return WindowsWriteErrorOf(errno, FilePath);
    }
    // Reached only on success: after a failure the data still counts as unflushed, and the
    // destructor tries again.
    Unflushed = false;
    return ErrorSuccess;
}
