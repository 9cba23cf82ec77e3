#include "system/DurableFile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "system/ErrnoPosix.h"
#include "system/ErrorCodes.h"

TAppendedFile::~TAppendedFile() {
    if (Handle >= 0) {
        if (Unflushed) {
            ::fdatasync(static_cast<int>(Handle));
        }
        ::close(static_cast<int>(Handle));
    }
}

int TAppendedFile::Open(const std::string& path) {
    FilePath = path;
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return WindowsErrorOf(errno, path);
    }
    Handle = fd;
    return ErrorSuccess;
}

int TAppendedFile::Append(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote =
            ::write(static_cast<int>(Handle), bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            return WindowsWriteErrorOf(wrote < 0 ? errno : ENOSPC, FilePath);
        }
        done += static_cast<std::size_t>(wrote);
    }
    Unflushed = true;
    return ErrorSuccess;
}

int TAppendedFile::Flush() {
    if (::fdatasync(static_cast<int>(Handle)) != 0) {
        return WindowsWriteErrorOf(errno, FilePath);
    }
    Unflushed = false;
    return ErrorSuccess;
}
