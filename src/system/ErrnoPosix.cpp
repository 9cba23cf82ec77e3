// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "system/ErrnoPosix.h"

#include <cerrno>
#include <sys/stat.h>

#include "system/ErrorCodes.h"

namespace {

// Turns errno values into the Windows codes of ErrorCodes.h. ENOENT alone needs the path: POSIX
// reports a missing file and a missing folder alike, so the parent folder is asked for with stat
// to tell them apart. The write variant settles its own cases first and leaves the others to the
// general function.
bool ParentFolderExists(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return true;
    }
    // For "/report" the slash is at 0 and substr would give an empty name, so the root is named
    // outright; "a/b" gives "a".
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
        // ErrorReadFault is what the general function gives an errno it has no case for; here that
        // becomes a write fault, while EACCES, say, stays ErrorAccessDenied.
        return status == ErrorReadFault ? ErrorWriteFault : status;
    }
    }
}
