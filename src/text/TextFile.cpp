// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "text/TextFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "text/SystemError.h"
#include "text/Windows1252.h"

namespace {

// Closes the descriptor whatever way the read ends.
struct FileDescriptor {
    int fd;
    explicit FileDescriptor(int value) : fd(value) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

bool ParentFolderExists(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return true;
    }
    const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
    struct stat info {};
    return ::stat(parent.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

int WindowsErrorOf(int posixError, const std::string& path) {
    switch (posixError) {
    case ENOENT:
        return ParentFolderExists(path) ? ErrorFileNotFound : ErrorPathNotFound;
    case ENOTDIR:
        return ErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
        return ErrorAccessDenied;
    case EMFILE:
    case ENFILE:
        return ErrorTooManyOpenFiles;
    case ENOMEM:
        return ErrorNotEnoughMemory;
    case ENAMETOOLONG:
        return ErrorFilenameTooLong;
    case EBUSY:
    case ETXTBSY:
        return ErrorSharingViolation;
    default:
        return ErrorReadFault;
    }
}

int WindowsWriteErrorOf(int posixError, const std::string& path) {
    switch (posixError) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return ErrorDiskFull;
    case EIO:
    case EPIPE:
        return ErrorWriteFault;
    default: {
        const int status = WindowsErrorOf(posixError, path);
        return status == ErrorReadFault ? ErrorWriteFault : status;
    }
    }
}

int ReadStandardInput(std::string& bytes) {
    std::ostringstream read;
    read << std::cin.rdbuf(); // sets read's failbit when there is nothing to read
    if (std::cin.bad()) {
        bytes.clear();
        return ErrorReadFault;
    }
    bytes = std::move(read).str();
    return 0;
}

int ReadWholeFile(const std::string& path, std::string& bytes) {
    bytes.clear();
    if (path.empty()) {
        return ErrorPathNotFound;
    }
    // Not blocking: a pipe with no writer must not hang the open.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.fd < 0) {
        return WindowsErrorOf(errno, path);
    }
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) {
        return WindowsErrorOf(errno, path);
    }
    // A folder has no text; a device or a pipe may never end (/dev/zero) or
    // never start.
    if (!S_ISREG(info.st_mode)) {
        return ErrorNotARegularFile;
    }
    if (S_ISREG(info.st_mode) && info.st_size > 0) {
        bytes.reserve(static_cast<std::size_t>(info.st_size));
    }
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(file.fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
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

TLineReader::TLineReader(std::string_view text) : text_(text.substr(0, text.find('\0'))) {}

bool TLineReader::Next(std::string_view& line) {
    if (pos_ >= text_.size()) {
        return false;
    }
    const std::size_t end = text_.find_first_of("\r\n", pos_);
    if (end == std::string_view::npos) {
        line = text_.substr(pos_);
        pos_ = text_.size();
        return true;
    }
    line = text_.substr(pos_, end - pos_);
    pos_ = end + (text_[end] == '\r' && end + 1 < text_.size() && text_[end + 1] == '\n' ? 2 : 1);
    return true;
}

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    TLineReader reader(text);
    for (std::string_view line; reader.Next(line);) {
        lines.emplace_back(line);
    }
    return lines;
}

namespace {

// Program text -> system path for the files the window was given by path.
std::map<std::string, std::string>& RememberedPaths() {
    static std::map<std::string, std::string> paths;
    return paths;
}

} // namespace

void RememberSystemPath(const std::string& fileName, const std::string& systemPath) {
    RememberedPaths()[fileName] = systemPath;
}

std::string SystemPath(const std::string& fileName) {
    const auto remembered = RememberedPaths().find(fileName);
    if (remembered != RememberedPaths().end()) {
        return remembered->second;
    }
    return Windows1252ToUtf8(fileName);
}

int ReadTextFile(const std::string& fileName, std::vector<std::string>& lines) {
    lines.clear();
    std::string bytes;
    const int error = ReadWholeFile(SystemPath(fileName), bytes);
    if (error != 0) {
        return error;
    }
    lines = SplitLines(bytes);
    return 0;
}
