// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "system/ReplacedFile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <random>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "system/ContentHash.h"
#include "system/DescriptorPosix.h"
#include "system/ErrnoPosix.h"
#include "system/ErrorCodes.h"

namespace {

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool WriteAll(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

// Gathers small writes into large ones; the first failure's errno is kept
// and every write after it is refused.
class TBufferedWriter {
public:
    explicit TBufferedWriter(int fd) : fd_(fd) { buffer_.reserve(Capacity); }

    bool Write(std::string_view bytes) {
        if (error_ != 0) {
            return false;
        }
        if (buffer_.size() + bytes.size() > Capacity) {
            if (!Flush()) {
                return false;
            }
            if (bytes.size() >= Capacity) {
                return Keep(WriteAll(fd_, bytes));
            }
        }
        buffer_.append(bytes);
        return true;
    }

    bool Flush() {
        const bool written = Keep(WriteAll(fd_, buffer_));
        buffer_.clear();
        return written;
    }

    int Error() const { return error_; }

private:
    static constexpr std::size_t Capacity = 1 << 18;

    bool Keep(bool written) {
        if (!written && error_ == 0) {
            error_ = errno != 0 ? errno : EIO;
        }
        return written;
    }

    int fd_;
    int error_ = 0;
    std::string buffer_;
};

std::string TemporaryPrefix(const std::string& path) {
    return "." + path.substr(path.rfind('/') + 1) + ".concordix-";
}

// Locks a whole open file for writing without waiting. An open file
// description's lock: another description's lock conflicts with it, in this
// process or another, and so does the record lock that Wine takes for the
// Windows program's LockFileEx.
bool LockOpenFile(int fd) {
    struct flock region {};
    region.l_type = F_WRLCK;
    region.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &region) == 0;
}

// Whether a name left beside the file is stale: a temporary of a writer
// killed mid-way (only a holder of the lock makes one), or a lock file
// candidate of a writer that is gone (which no one keeps locked).
bool IsStale(int folder, std::string_view name, const std::string& prefix) {
    if (!name.starts_with(prefix)) {
        return false;
    }
    const std::string_view suffix = name.substr(prefix.size());
    if (suffix.size() == 8) {
        return true;
    }
    if (suffix.size() != 13 || !suffix.starts_with("lock-")) {
        return false;
    }
    const TDescriptor candidate(
        ::openat(folder, std::string(name).c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    return candidate.Get() >= 0 && LockOpenFile(candidate.Get());
}

// Removes what writers killed mid-way left beside `path`. Under the lock.
void RemoveStaleTemporaries(const std::string& path) {
    const std::string folder = FolderOf(path);
    const std::string prefix = TemporaryPrefix(path);
    DIR* entries = ::opendir(folder.c_str());
    if (entries == nullptr) {
        return;
    }
    while (const dirent* entry = ::readdir(entries)) {
        if (IsStale(::dirfd(entries), entry->d_name, prefix)) {
            ::unlinkat(::dirfd(entries), entry->d_name, 0);
        }
    }
    ::closedir(entries);
}

// Eight letters or digits drawn at random, for names nothing holds yet. One
// generator per thread: writers of one process draw at once.
std::string RandomSuffix() {
    thread_local std::mt19937 generator{std::random_device{}()};
    const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix(8, 'a');
    for (char& c : suffix) {
        c = letters[generator() % (sizeof letters - 1)];
    }
    return suffix;
}

// A name beside `path` that nothing holds yet, for the instant between
// linking the new content in and renaming it over the file.
std::string TemporaryName(const std::string& path) {
    return FolderOf(path) + "/" + TemporaryPrefix(path) + RandomSuffix();
}

// Gives the new content the owner, group and mode it must keep, or `newMode`
// for a file that did not exist.
int SetOwnerAndMode(int fd, const struct stat* original, mode_t newMode, const std::string& path) {
    if (original == nullptr) {
        return ::fchmod(fd, newMode) == 0 ? ErrorSuccess : WindowsErrorOf(errno, path);
    }
    struct stat created {};
    if (::fstat(fd, &created) != 0) {
        return WindowsErrorOf(errno, path);
    }
    if ((created.st_uid != original->st_uid || created.st_gid != original->st_gid) &&
        ::fchown(fd, original->st_uid, original->st_gid) != 0) {
        return WindowsErrorOf(errno, path); // the file would change hands
    }
    return ::fchmod(fd, original->st_mode & 07777) == 0 ? ErrorSuccess
                                                        : WindowsErrorOf(errno, path);
}

// Gives an unnamed file a name beside `path`.
bool LinkUnnamed(int fd, const std::string& name) {
    if (::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) {
        return true;
    }
    // Without the right to link by descriptor, through /proc as the manual says.
    const std::string procPath = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Puts the new content named `temporary` in the place of the file: 0, or a
// status and `named` left true while `temporary` still names the new
// content (it is then removed).
using TPutInPlace = std::function<int(const std::string& temporary, int fd, bool& named)>;

// Writes what `write` streams into a new file in the folder of `path` and
// puts it in the place of `path`. The content is an unnamed file until it is complete and
// on disk, then named and put in place at once (renamed over `path` unless
// `putInPlace` says otherwise): a crash leaves no temporary file behind.
// `beforeRename` runs on the new file's descriptor just before it takes the
// name. Returns 0 and the new file's descriptor.
template <typename TBeforeRename>
int WriteAndRename(const std::string& path, const TContentWriter& write,
                   const struct stat* original, mode_t newMode, TBeforeRename beforeRename,
                   const TPutInPlace& putInPlace, int& newFd) {
    newFd = -1;
    const std::string folder = FolderOf(path);
    std::string temporary = TemporaryName(path);
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    bool named = false; // whether `temporary` names the new file
    if (fd < 0) {
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            return WindowsErrorOf(errno, path);
        }
        // A file system without unnamed files: a named one, removed on failure.
        fd = ::open(temporary.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            return WindowsErrorOf(errno, path);
        }
        named = true;
    }
    TDescriptor file(fd);
    int status = SetOwnerAndMode(file.Get(), original, newMode, path);
    if (status == ErrorSuccess) {
        TBufferedWriter writer(file.Get());
        status = write([&writer](std::string_view bytes) { return writer.Write(bytes); });
        if (status == ErrorSuccess) {
            writer.Flush();
        }
        if (writer.Error() != 0) {
            status = WindowsWriteErrorOf(writer.Error(), path);
        } else if (status == ErrorSuccess && ::fsync(file.Get()) != 0) {
            status = WindowsWriteErrorOf(errno, path);
        }
    }
    if (status == ErrorSuccess) {
        status = beforeRename(file.Get());
    }
    for (int attempt = 0; status == ErrorSuccess && !named; ++attempt) {
        if (LinkUnnamed(file.Get(), temporary)) {
            named = true;
        } else if (errno == EEXIST && attempt < 10) {
            temporary = TemporaryName(path);
        } else {
            status = WindowsErrorOf(errno, path);
        }
    }
    if (status == ErrorSuccess) {
        if (putInPlace) {
            status = putInPlace(temporary, file.Get(), named);
        } else if (::rename(temporary.c_str(), path.c_str()) != 0) {
            status = WindowsErrorOf(errno, path);
        }
    }
    if (status != ErrorSuccess) {
        if (named) {
            ::unlink(temporary.c_str());
        }
        return status;
    }
    // The rename itself reaches the disk with the folder.
    TDescriptor folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderFd.Get() >= 0) {
        ::fsync(folderFd.Get());
    }
    newFd = file.Take();
    return ErrorSuccess;
}

int ReadPiecesFrom(int fd, const TByteSink& onPiece, const std::string& path) {
    std::string buffer(1 << 18, '\0');
    for (off_t offset = 0;;) {
        const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), offset);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return WindowsErrorOf(errno, path);
        }
        if (got == 0 ||
            !onPiece(std::string_view(buffer).substr(0, static_cast<std::size_t>(got)))) {
            return ErrorSuccess;
        }
        offset += got;
    }
}

using TSeen = TLockedFile::TSeen;

std::int64_t Nanoseconds(const struct timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// The size and dates of an open file, without the fingerprint of its bytes.
bool StampOf(int fd, TSeen& seen) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return false;
    }
    seen.Size = static_cast<std::uint64_t>(info.st_size);
    seen.Modified = Nanoseconds(info.st_mtim);
    seen.Changed = Nanoseconds(info.st_ctim);
    return true;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether `name` is the file open as `fd` (a link is not followed).
bool Names(const std::string& name, int fd) {
    struct stat named {};
    struct stat open {};
    return ::lstat(name.c_str(), &named) == 0 && ::fstat(fd, &open) == 0 && SameFile(named, open);
}

// Exchanges the new content named `temporary` with whatever has the name
// `path`, then checks what came out: it must be the locked file `locked`,
// and `unchanged` must say it still holds what was read. Anything else goes
// back to its name and the new content is dropped: the other program's work
// stays. A file system without the exchange gets the same checks just
// before a plain rename.
int SwapIn(const std::string& path, const std::string& temporary, int newFd, int locked,
           const std::function<int()>& unchanged, bool& named) {
    RunBeforeSwapForTesting(path);
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) != 0) {
        if (errno == ENOENT) {
            return ErrorFileReplaced; // moved away or removed
        }
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
            return WindowsErrorOf(errno, path);
        }
        int status = Names(path, locked) ? unchanged() : ErrorFileReplaced;
        if (status == ErrorSuccess && ::rename(temporary.c_str(), path.c_str()) != 0) {
            status = WindowsErrorOf(errno, path);
        }
        return status;
    }
    const int status = Names(temporary, locked) ? unchanged() : ErrorFileReplaced;
    named = false;
    if (status == ErrorSuccess) {
        ::unlink(temporary.c_str()); // the old content, which the lock still holds
        return ErrorSuccess;
    }
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0) {
        named = Names(temporary, newFd); // dropped only if it is still ours
    }
    return status;
}

std::string LockName(const std::string& path) {
    return FolderOf(path) + "/" + TemporaryPrefix(path) + "lock";
}

// A new lock file beside `path`, already locked, not yet under the lock
// file's name: unnamed, or under a candidate name of its own (`candidate`).
int NewLockedFile(const std::string& path, mode_t mode, std::string& candidate) {
    candidate.clear();
    int fd = ::open(FolderOf(path).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        candidate = LockName(path) + "-" + RandomSuffix();
        fd = ::open(candidate.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
    }
    if (fd < 0) {
        return -1;
    }
    // Whoever may write the file may take its lock.
    if (::fchmod(fd, mode) != 0 || !LockOpenFile(fd)) {
        const int error = errno;
        ::close(fd);
        if (!candidate.empty()) {
            ::unlink(candidate.c_str());
        }
        errno = error;
        return -1;
    }
    return fd;
}

// Gives a new lock file the lock file's name unless something has it.
bool NameLockFile(int fd, const std::string& candidate, const std::string& name) {
    if (candidate.empty()) {
        return LinkUnnamed(fd, name);
    }
    const bool named = ::link(candidate.c_str(), name.c_str()) == 0;
    const int error = errno;
    ::unlink(candidate.c_str());
    errno = error;
    return named;
}

// Takes the lock file of `path`: 0 and its descriptor in `held`,
// ErrorSharingViolation while another holds it, or the status of a failure.
// A lock file whose holder is gone (killed) is taken over as it is.
int TakeLockFile(const std::string& path, mode_t mode, int& held) {
    held = -1;
    const std::string name = LockName(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate;
        TDescriptor created(NewLockedFile(path, mode, candidate));
        if (created.Get() < 0) {
            return WindowsErrorOf(errno, name);
        }
        if (NameLockFile(created.Get(), candidate, name)) {
            held = created.Take();
            return ErrorSuccess;
        }
        if (errno != EEXIST) {
            return WindowsErrorOf(errno, name);
        }
        TDescriptor existing(::open(name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
        if (existing.Get() < 0) {
            if (errno == ENOENT) {
                continue; // let go meanwhile
            }
            return WindowsErrorOf(errno, name);
        }
        if (!LockOpenFile(existing.Get())) {
            return errno == EAGAIN || errno == EACCES ? ErrorSharingViolation
                                                      : WindowsErrorOf(errno, name);
        }
        if (Names(name, existing.Get())) {
            held = existing.Take();
            return ErrorSuccess;
        }
    }
    return ErrorSharingViolation;
}

// Lets the lock file go: its name first, so that a writer waiting on it
// finds, once it has the lock, that it no longer has the name.
void DropLockFile(const std::string& path, int held) {
    const std::string name = LockName(path);
    if (Names(name, held)) {
        ::unlink(name.c_str());
    }
    ::close(held);
}

int WriteInPlace(const std::string& path, const TContentWriter& write) {
    TDescriptor file(::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    if (file.Get() < 0) {
        return WindowsErrorOf(errno, path);
    }
    TBufferedWriter writer(file.Get());
    const int status = write([&writer](std::string_view bytes) { return writer.Write(bytes); });
    if (status == ErrorSuccess) {
        writer.Flush();
    }
    if (writer.Error() != 0) {
        return WindowsWriteErrorOf(writer.Error(), path);
    }
    if (status != ErrorSuccess) {
        return status;
    }
    return ::close(file.Take()) == 0 ? ErrorSuccess : WindowsWriteErrorOf(errno, path);
}

} // namespace

void TLockedFile::Release() {
    if (lock_ >= 0) {
        ::close(static_cast<int>(lock_)); // closing the last descriptor releases the lock
        lock_ = -1;
    }
    if (lockFile_ >= 0) {
        DropLockFile(path_, static_cast<int>(lockFile_));
        lockFile_ = -1;
    }
    path_.clear();
    seen_ = {};
}

std::uint64_t TLockedFile::Size() const {
    TSeen seen;
    return lock_ >= 0 && StampOf(static_cast<int>(lock_), seen) ? seen.Size : 0;
}

int TLockedFile::Read(std::string& bytes) {
    bytes.clear();
    TSeen size;
    if (lock_ >= 0 && StampOf(static_cast<int>(lock_), size)) {
        bytes.reserve(static_cast<std::size_t>(size.Size));
    }
    const int status = ReadPieces([&bytes](std::string_view piece) {
        bytes += piece;
        return true;
    });
    if (status != ErrorSuccess) {
        bytes.clear();
    }
    return status;
}

int TLockedFile::ReadPieces(const TByteSink& onPiece) {
    if (lock_ < 0) {
        return ErrorInvalidParameter;
    }
    return ReadSeen(lock_, onPiece);
}

int TLockedFile::ReadStamp(std::intptr_t file, TSeen& seen) const {
    return StampOf(static_cast<int>(file), seen) ? ErrorSuccess : WindowsErrorOf(errno, path_);
}

int TLockedFile::ReadFrom(std::intptr_t file, const TByteSink& onPiece) const {
    return ReadPiecesFrom(static_cast<int>(file), onPiece, path_);
}

std::chrono::microseconds TLockedFile::SinceStamp(std::int64_t stamp) {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::nanoseconds(Nanoseconds(now) - stamp));
}

int TLockedFile::Replace(const TContentWriter& write) {
    if (lock_ < 0) {
        return ErrorInvalidParameter;
    }
    const int locked = static_cast<int>(lock_);
    struct stat original {};
    if (::fstat(locked, &original) != 0) {
        return WindowsErrorOf(errno, path_);
    }
    // The new content is locked before it takes the name, so a writer that
    // opens the file after the swap waits for this one.
    const auto lockNew = [this](int fd) -> int {
        return ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? ErrorSuccess : WindowsErrorOf(errno, path_);
    };
    TContentHash written;
    const TContentWriter hashed = [&](const TByteSink& sink) {
        return write([&](std::string_view bytes) {
            written.Add(bytes);
            return sink(bytes);
        });
    };
    const TPutInPlace swap = [&](const std::string& temporary, int fd, bool& named) {
        return SwapIn(
            path_, temporary, fd, locked, [&] { return CheckUnchanged(locked); }, named);
    };
    int newFd = -1;
    const int status = WriteAndRename(path_, hashed, &original, 0, lockNew, swap, newFd);
    if (status != ErrorSuccess) {
        return status;
    }
    ::close(locked);
    lock_ = newFd;
    // What was written is what the next swap compares with.
    TSeen now;
    seen_ = {};
    if (StampOf(newFd, now)) {
        now.Known = true;
        now.Hash = written.Value();
        seen_ = now;
    }
    return ErrorSuccess;
}

// Why an open file cannot be locked and replaced, or 0.
int CheckLockable(const struct stat& file, const std::string& target) {
    if (!S_ISREG(file.st_mode)) {
        return ErrorAccessDenied;
    }
    if (file.st_nlink > 1) {
        return ErrorTooManyLinks;
    }
    if ((file.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0) {
        return ErrorAccessDenied;
    }
    return ErrorSuccess;
}

int ReplaceableStatus(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        return WindowsErrorOf(errno, path);
    }
    const std::string target(resolved);
    std::free(resolved);
    struct stat file {};
    if (::stat(target.c_str(), &file) != 0) {
        return WindowsErrorOf(errno, path);
    }
    if (const int status = CheckLockable(file, target); status != ErrorSuccess) {
        return status;
    }
    const std::string folder = target.substr(0, std::max<std::size_t>(target.rfind('/'), 1));
    return ::access(folder.c_str(), W_OK | X_OK) == 0 ? ErrorSuccess : ErrorAccessDenied;
}

int LockDirectoryFile(const std::string& path, TLockedFile& lock, const TLockRetry& retry) {
    lock.Release();
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        return WindowsErrorOf(errno, path);
    }
    const std::string target(resolved);
    std::free(resolved);
    for (;;) {
        // Not blocking: a pipe in the file's place must not hang the writer.
        TDescriptor file(::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
        struct stat locked {};
        if (file.Get() < 0 || ::fstat(file.Get(), &locked) != 0) {
            return WindowsErrorOf(errno, path);
        }
        if (const int status = CheckLockable(locked, target); status != ErrorSuccess) {
            return status;
        }
        // The lock file first, which the Windows program takes too, then the
        // content's own lock.
        int lockFile = -1;
        const int status = TakeLockFile(target, locked.st_mode & 0666, lockFile);
        if (status != ErrorSuccess && status != ErrorSharingViolation) {
            return status;
        }
        if (status == ErrorSuccess && ::flock(file.Get(), LOCK_EX | LOCK_NB) == 0) {
            struct stat current {};
            if (::stat(target.c_str(), &current) == 0 && SameFile(current, locked)) {
                lock.lock_ = file.Take();
                lock.lockFile_ = lockFile;
                lock.path_ = target;
                RemoveStaleTemporaries(target);
                return ErrorSuccess;
            }
            // Replaced while it was being locked: the new content is tried
            // at once, as this was no wait for another writer.
            DropLockFile(target, lockFile);
            continue;
        }
        const int error = errno;
        if (lockFile >= 0) {
            DropLockFile(target, lockFile);
        }
        if (status == ErrorSuccess && error != EWOULDBLOCK && error != EINTR) {
            return WindowsErrorOf(error, path);
        }
        if (!retry()) {
            return ErrorSharingViolation;
        }
    }
}

int ReplaceFileAtomically(const std::string& path, const TContentWriter& write, unsigned newMode) {
    if (path.empty()) {
        return ErrorPathNotFound;
    }
    std::string target = path;
    struct stat original {};
    const bool exists = ::stat(path.c_str(), &original) == 0;
    if (exists) {
        if (S_ISDIR(original.st_mode)) {
            return ErrorAccessDenied;
        }
        if (!S_ISREG(original.st_mode)) {
            return WriteInPlace(path, write);
        }
        if (original.st_nlink > 1) {
            return ErrorTooManyLinks;
        }
        char* resolved = ::realpath(path.c_str(), nullptr);
        if (resolved == nullptr) {
            return WindowsErrorOf(errno, path);
        }
        target = resolved;
        std::free(resolved);
    } else {
        struct stat link {};
        if (::lstat(path.c_str(), &link) == 0) {
            return ErrorFileNotFound; // a symbolic link to nothing: no file to write through
        }
    }
    int newFd = -1;
    const int status = WriteAndRename(
        target, write, exists ? &original : nullptr, static_cast<mode_t>(newMode),
        [](int) { return 0; }, nullptr, newFd);
    if (newFd >= 0) {
        ::close(newFd);
    }
    return status;
}
