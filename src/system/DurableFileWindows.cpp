// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "system/DurableFile.h"

#include <algorithm>
#include <vector>
#include <windows.h>

#include "system/ErrorCodes.h"
#include "system/HandleWindows.h"
#include "system/WideTextWindows.h"

namespace {

HANDLE HandleOf(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

// The security a new journal gets: its user alone may read and write it,
// whatever its folder would pass on (under Wine, that is mode 0600).
class TOwnerOnly {
public:
    TOwnerOnly() {
        HANDLE token = nullptr;
        DWORD size = 0;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
            return;
        }
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        user_.resize(size);
        const bool known =
            size > 0 && GetTokenInformation(token, TokenUser, user_.data(), size, &size);
        CloseHandle(token);
        if (!known) {
            return;
        }
        const PSID sid = reinterpret_cast<TOKEN_USER*>(user_.data())->User.Sid;
        acl_.resize(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(sid));
        auto* acl = reinterpret_cast<ACL*>(acl_.data());
        ready_ = InitializeAcl(acl, static_cast<DWORD>(acl_.size()), ACL_REVISION) &&
                 AddAccessAllowedAce(acl, ACL_REVISION,
                                     FILE_GENERIC_READ | FILE_GENERIC_WRITE | DELETE, sid) &&
                 InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) &&
                 SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) &&
                 SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
        attributes_.nLength = sizeof attributes_;
        attributes_.lpSecurityDescriptor = &descriptor_;
        attributes_.bInheritHandle = FALSE;
    }
    // Null when the user could not be told: the folder's permissions then.
    SECURITY_ATTRIBUTES* Get() { return ready_ ? &attributes_ : nullptr; }

private:
    std::vector<unsigned char> user_;
    std::vector<unsigned char> acl_;
    SECURITY_DESCRIPTOR descriptor_{};
    SECURITY_ATTRIBUTES attributes_{};
    bool ready_ = false;
};

// The path the system reached from an open file or folder, links followed;
// empty when it cannot tell.
std::wstring ReachedPath(HANDLE file) {
    wchar_t buffer[MAX_PATH * 4];
    const DWORD length =
        GetFinalPathNameByHandleW(file, buffer, MAX_PATH * 4, FILE_NAME_NORMALIZED);
    return length == 0 || length >= MAX_PATH * 4 ? std::wstring() : std::wstring(buffer, length);
}

// Whether `file`, opened as `path`, is the entry of that name itself and not
// what a link of that name leads to. Wine shows a Linux symbolic link as the
// file it leads to, with no reparse point: the file's own path, links
// followed, is then not its folder's with the name given.
bool NamedAsGiven(HANDLE file, const std::wstring& path) {
    wchar_t full[MAX_PATH * 4];
    const DWORD length = GetFullPathNameW(path.c_str(), MAX_PATH * 4, full, nullptr);
    if (length == 0 || length >= MAX_PATH * 4) {
        return true; // cannot tell
    }
    // A short (8.3) name given is compared by its long name.
    wchar_t longName[MAX_PATH * 4];
    const DWORD longLength = GetLongPathNameW(full, longName, MAX_PATH * 4);
    const std::wstring given = longLength > 0 && longLength < MAX_PATH * 4
                                   ? std::wstring(longName, longLength)
                                   : std::wstring(full, length);
    const std::size_t slash = given.find_last_of(L"\\/");
    if (slash == std::wstring::npos) {
        return true;
    }
    const THandle folder(CreateFileW(given.substr(0, slash + 1).c_str(), 0,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    std::wstring expected = folder.Valid() ? ReachedPath(folder.Get()) : std::wstring();
    const std::wstring reached = ReachedPath(file);
    if (expected.empty() || reached.empty()) {
        return true;
    }
    if (!expected.ends_with(L'\\')) {
        expected += L'\\';
    }
    expected += given.substr(slash + 1);
    return CompareStringOrdinal(expected.c_str(), -1, reached.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// Opens the file, or creates it when nothing has its name. A name that
// cannot be opened and yet cannot be created is a link to nothing (under
// Wine, a Linux symbolic link): refused, rather than making what it leads to.
HANDLE OpenOrCreate(const std::wstring& path, SECURITY_ATTRIBUTES* security) {
    // Append access only: every write goes at the end, whoever else appends.
    // The link itself is opened, to be refused, never what it leads to.
    const DWORD access = GENERIC_READ | FILE_APPEND_DATA | SYNCHRONIZE;
    const DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
    for (int attempt = 0; attempt < 2; ++attempt) {
        HANDLE file =
            CreateFileW(path.c_str(), access, sharing, nullptr, OPEN_EXISTING, flags, nullptr);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_NOT_FOUND) {
            return file;
        }
        file = CreateFileW(path.c_str(), access, sharing, security, CREATE_NEW, flags, nullptr);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) {
            return file;
        }
        // Made by another program in between: opened as it is, once more.
    }
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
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
    const std::wstring wide = WideText(path);
    TOwnerOnly ownerOnly;
    THandle file(OpenOrCreate(wide, ownerOnly.Get()));
    if (!file.Valid()) {
        return LastWindowsError();
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(file.Get(), &information)) {
        return LastWindowsError();
    }
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
        !NamedAsGiven(file.Get(), wide)) {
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
