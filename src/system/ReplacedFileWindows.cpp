// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// Windows cannot rename over a file that is open, so the lock is not held on
// the file's content as on Linux: it is the lock file ".NAME.concordix-lock"
// beside it, whose first byte its holder keeps locked, and which the Linux
// program takes too. A holder that dies leaves it unlocked, to be taken
// over. Readers open the file with delete sharing, so a replacement never
// waits for them. Windows has no exchange of two names either: the new
// content takes the file's place through ReplaceFileW, which leaves the name
// free for a moment between moving the file aside and the new one in.
#include "system/ReplacedFile.h"

// Windows' own headers, windows.h first.
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <random>
#include <thread>

#include "system/ContentHash.h"
#include "system/ErrorCodes.h"
#include "system/HandleWindows.h"
#include "system/WholeFile.h"
#include "system/WideTextWindows.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long a rename waits for a program that opened the file without delete
// sharing (an editor, an indexer, an antivirus) to let it go.
constexpr auto RenameWait = std::chrono::seconds(2);

HANDLE HandleOf(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

std::size_t LastSeparator(const std::wstring& path) {
    return path.find_last_of(L"\\/");
}

// The folder of `path` with its separator: names are appended to it.
std::wstring FolderOf(const std::wstring& path) {
    const std::size_t slash = LastSeparator(path);
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

std::wstring NameOf(const std::wstring& path) {
    const std::size_t slash = LastSeparator(path);
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring TemporaryPrefix(const std::wstring& path) {
    return L"." + NameOf(path) + L".concordix-";
}

std::wstring LockName(const std::wstring& path) {
    return FolderOf(path) + TemporaryPrefix(path) + L"lock";
}

// Eight letters or digits drawn at random, for names nothing holds yet. One
// generator per thread: writers of one process draw at once.
std::wstring RandomSuffix() {
    thread_local std::mt19937 generator{std::random_device{}() ^
                                        static_cast<unsigned>(GetCurrentThreadId())};
    const wchar_t letters[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
    std::wstring suffix(8, L'a');
    for (wchar_t& c : suffix) {
        c = letters[generator() % (sizeof letters / sizeof letters[0] - 1)];
    }
    return suffix;
}

// A name beside `path` for the new content until it takes the file's name.
std::wstring TemporaryName(const std::wstring& path) {
    return FolderOf(path) + TemporaryPrefix(path) + RandomSuffix();
}

// Locks the first byte of an open lock file without waiting. Under Wine it
// is a record lock that the Linux program's lock conflicts with.
bool LockFirstByte(HANDLE file) {
    OVERLAPPED at{};
    return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at);
}

// Opens a lock file, or a candidate for it, letting others open it too:
// its byte lock, not its sharing, says who holds it.
HANDLE OpenLockFile(const std::wstring& name, DWORD disposition) {
    return CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, disposition,
                       FILE_ATTRIBUTE_HIDDEN, nullptr);
}

// Whether a name left beside the file is stale: a new content of a writer
// killed before its rename (only a holder of the lock makes one), or a lock
// file candidate of a writer that is gone (which no one keeps locked).
bool IsStale(const std::wstring& folder, const std::wstring& name, const std::wstring& prefix) {
    if (!name.starts_with(prefix)) {
        return false;
    }
    const std::wstring suffix = name.substr(prefix.size());
    if (suffix.size() == 8) {
        return true;
    }
    if (suffix.size() != 13 || !suffix.starts_with(L"lock-")) {
        return false;
    }
    const THandle candidate(OpenLockFile(folder + name, OPEN_EXISTING));
    return candidate.Valid() && LockFirstByte(candidate.Get());
}

// Removes what writers killed mid-way left beside `path`. Under the lock.
void RemoveStaleTemporaries(const std::wstring& path) {
    const std::wstring prefix = TemporaryPrefix(path);
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW((FolderOf(path) + prefix + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        if (IsStale(FolderOf(path), found.cFileName, prefix)) {
            DeleteFileW((FolderOf(path) + found.cFileName).c_str());
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

// The path the system reached from `file`, links followed, without the
// "\\?\" prefix; `fallback` when the system cannot tell.
std::wstring FinalPath(HANDLE file, const std::wstring& fallback) {
    wchar_t buffer[MAX_PATH * 4];
    const DWORD length =
        GetFinalPathNameByHandleW(file, buffer, MAX_PATH * 4, FILE_NAME_NORMALIZED);
    if (length == 0 || length >= MAX_PATH * 4) {
        return fallback;
    }
    std::wstring path(buffer, length);
    if (path.starts_with(L"\\\\?\\UNC\\")) {
        return L"\\\\" + path.substr(8);
    }
    if (path.starts_with(L"\\\\?\\")) {
        return path.substr(4);
    }
    return path;
}

std::wstring FullPath(const std::wstring& path) {
    wchar_t buffer[MAX_PATH * 4];
    const DWORD length = GetFullPathNameW(path.c_str(), MAX_PATH * 4, buffer, nullptr);
    return length == 0 || length >= MAX_PATH * 4 ? path : std::wstring(buffer, length);
}

// What an existing file is: 0 for a regular file with one name, or why it
// cannot be replaced. `isDisk` false for a device, a pipe or a console.
int CheckReplaceable(HANDLE file, bool& isDisk) {
    isDisk = GetFileType(file) == FILE_TYPE_DISK;
    if (!isDisk) {
        return ErrorSuccess;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(file, &information)) {
        return LastWindowsError();
    }
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return ErrorAccessDenied;
    }
    return information.nNumberOfLinks > 1 ? ErrorTooManyLinks : ErrorSuccess;
}

// The permissions of a file, read to give them to the content replacing it:
// its owner and its access list, entry for entry, inherited entries and
// protection as they are.
class TSecurity {
public:
    TSecurity() = default;
    TSecurity(const TSecurity&) = delete;
    TSecurity& operator=(const TSecurity&) = delete;
    ~TSecurity() { LocalFree(read_); }

    int Read(const std::wstring& path) {
        PACL access = nullptr;
        BOOL present = FALSE;
        BOOL defaulted = FALSE;
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        const DWORD status = GetNamedSecurityInfoW(
            path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
            &owner_, nullptr, nullptr, nullptr, &read_);
        if (status != ERROR_SUCCESS) {
            return static_cast<int>(status);
        }
        if (!GetSecurityDescriptorDacl(read_, &present, &access, &defaulted) ||
            !GetSecurityDescriptorControl(read_, &control, &revision) ||
            !InitializeSecurityDescriptor(&access_, SECURITY_DESCRIPTOR_REVISION) ||
            !SetSecurityDescriptorDacl(&access_, present, access, FALSE) ||
            !SetSecurityDescriptorControl(&access_, Kept, control & Kept)) {
            return LastWindowsError();
        }
        hasList_ = present != FALSE;
        attributes_.lpSecurityDescriptor = &access_;
        return ErrorSuccess;
    }

    // For CreateFileW: the new content made with the access list.
    SECURITY_ATTRIBUTES* Attributes() { return &attributes_; }

    // Gives `to` the access list where its making did not keep it (a file
    // system without lists has none to give), then the owner. Set as it is:
    // SetSecurityInfo adds what the folder passes on to a list not
    // protected, widening one that did not carry it (a file moved from
    // another folder; under Wine any file, whose list is drawn from its
    // mode: 0640 came out 0775). Under Wine, a list set again would also
    // lose the bits that the process's umask took at the making.
    int GiveTo(HANDLE to, const std::wstring& toPath) {
        if (hasList_ && ListTextOf(to) != ListText(&access_) &&
            !SetKernelObjectSecurity(to, DACL_SECURITY_INFORMATION, &access_)) {
            return LastWindowsError();
        }
        return GiveOwner(to, toPath);
    }

private:
    static constexpr SECURITY_DESCRIPTOR_CONTROL Kept = SE_DACL_PROTECTED | SE_DACL_AUTO_INHERITED;

    static std::wstring ListText(PSECURITY_DESCRIPTOR descriptor) {
        wchar_t* text = nullptr;
        if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(
                descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
            return {};
        }
        std::wstring list = text;
        LocalFree(text);
        return list;
    }

    static std::wstring ListTextOf(HANDLE file) {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (GetSecurityInfo(file, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                            nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
            return L"?";
        }
        std::wstring list = ListText(descriptor);
        LocalFree(descriptor);
        return list.empty() ? L"?" : list;
    }

    // The new content is the writer's: it goes back to the file's owner
    // when that is someone else, or the file would change hands.
    int GiveOwner(HANDLE to, const std::wstring& toPath) {
        PSID newOwner = nullptr;
        PSECURITY_DESCRIPTOR newDescriptor = nullptr;
        DWORD status = ERROR_SUCCESS;
        if (owner_ != nullptr &&
            GetSecurityInfo(to, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &newOwner, nullptr,
                            nullptr, nullptr, &newDescriptor) == ERROR_SUCCESS) {
            if (newOwner != nullptr && !EqualSid(owner_, newOwner)) {
                status = SetNamedSecurityInfoW(const_cast<wchar_t*>(toPath.c_str()), SE_FILE_OBJECT,
                                               OWNER_SECURITY_INFORMATION, owner_, nullptr, nullptr,
                                               nullptr);
            }
            LocalFree(newDescriptor);
        }
        return static_cast<int>(status);
    }

    PSECURITY_DESCRIPTOR read_ = nullptr;
    PSID owner_ = nullptr;
    bool hasList_ = false;
    SECURITY_DESCRIPTOR access_{};
    SECURITY_ATTRIBUTES attributes_{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
};

int WriteAll(HANDLE file, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 30));
        DWORD wrote = 0;
        if (!WriteFile(file, bytes.data() + done, chunk, &wrote, nullptr)) {
            return LastWindowsError();
        }
        if (wrote == 0) {
            return ErrorDiskFull;
        }
        done += wrote;
    }
    return ErrorSuccess;
}

// Writes what `write` streams into `file`, gathered into large writes: 0, the
// first write's failure, or the status `write` returned.
int StreamInto(HANDLE file, const TContentWriter& write) {
    constexpr std::size_t Capacity = 1 << 18;
    std::string buffer;
    buffer.reserve(Capacity);
    int failure = ErrorSuccess;
    const auto flush = [&] {
        if (failure == ErrorSuccess) {
            failure = WriteAll(file, buffer);
        }
        buffer.clear();
        return failure == ErrorSuccess;
    };
    const int status = write([&](std::string_view bytes) {
        if (failure != ErrorSuccess) {
            return false;
        }
        if (buffer.size() + bytes.size() > Capacity) {
            if (!flush()) {
                return false;
            }
            if (bytes.size() >= Capacity) {
                failure = WriteAll(file, bytes);
                return failure == ErrorSuccess;
            }
        }
        buffer.append(bytes);
        return true;
    });
    if (status == ErrorSuccess) {
        flush();
    }
    return failure != ErrorSuccess ? failure : status;
}

using TSeen = TLockedFile::TSeen;

// The size and dates of an open file, without the fingerprint of its bytes.
bool StampOf(HANDLE file, TSeen& seen) {
    FILE_BASIC_INFO basic{};
    LARGE_INTEGER size{};
    if (!GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic) ||
        !GetFileSizeEx(file, &size)) {
        return false;
    }
    seen.Size = static_cast<std::uint64_t>(size.QuadPart);
    seen.Modified = basic.LastWriteTime.QuadPart;
    seen.Changed = basic.ChangeTime.QuadPart;
    return true;
}

bool IdentityOf(HANDLE file, TFileIdentity& identity) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(file, &information)) {
        return false;
    }
    identity.Volume = information.dwVolumeSerialNumber;
    identity.File = (std::uint64_t{information.nFileIndexHigh} << 32) |
                    std::uint64_t{information.nFileIndexLow};
    return true;
}

// Reads `file` from its start to its end, or until `onPiece` says stop.
int ReadThrough(HANDLE file, const TByteSink& onPiece) {
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) {
        return LastWindowsError();
    }
    std::string buffer(std::size_t{1} << 18, '\0');
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
            return LastWindowsError();
        }
        if (got == 0 || !onPiece(std::string_view(buffer.data(), got))) {
            return ErrorSuccess;
        }
    }
}

// A complete new content beside the file, not yet in its place.
struct TNewContent {
    std::wstring Name;
    TFileIdentity Identity;
    TSeen Seen;
};

// Writes what `write` streams into a new file beside `path`, on disk. With
// `keepSecurity` the new content gets the permissions of the file it
// replaces; otherwise those of its folder. Nothing is left on failure.
int WriteNew(const std::wstring& path, const TContentWriter& write, bool keepSecurity,
             TNewContent& content) {
    TSecurity security;
    if (keepSecurity) {
        if (const int status = security.Read(path); status != ErrorSuccess) {
            return status;
        }
    }
    HANDLE created = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 10 && created == INVALID_HANDLE_VALUE; ++attempt) {
        content.Name = TemporaryName(path);
        created = CreateFileW(content.Name.c_str(), GENERIC_WRITE | READ_CONTROL | WRITE_DAC, 0,
                              keepSecurity ? security.Attributes() : nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
        if (created == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
            return LastWindowsError();
        }
    }
    if (created == INVALID_HANDLE_VALUE) {
        return LastWindowsError();
    }
    int status = ErrorSuccess;
    {
        const THandle file(created);
        if (keepSecurity) {
            status = security.GiveTo(file.Get(), content.Name);
        }
        if (status == ErrorSuccess) {
            status = StreamInto(file.Get(), write);
        }
        if (status == ErrorSuccess && !FlushFileBuffers(file.Get())) {
            status = LastWindowsError();
        }
        if (status == ErrorSuccess &&
            (!IdentityOf(file.Get(), content.Identity) || !StampOf(file.Get(), content.Seen))) {
            content.Identity = {};
            content.Seen = {};
        }
    }
    if (status != ErrorSuccess) {
        DeleteFileW(content.Name.c_str());
    }
    return status;
}

// Renames `from` to `to`, waiting a moment for a program that opened one of
// them without delete sharing (an editor, an indexer, an antivirus).
bool MoveWaiting(const std::wstring& from, const std::wstring& to, DWORD flags) {
    const auto deadline = Clock::now() + RenameWait;
    while (!MoveFileExW(from.c_str(), to.c_str(), flags | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        if ((error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) ||
            Clock::now() >= deadline) {
            SetLastError(error);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Renames the new content over `path` at once; it is removed on failure.
int RenameOver(const std::wstring& path, const std::wstring& temporary) {
    if (MoveWaiting(temporary, path, MOVEFILE_REPLACE_EXISTING)) {
        return ErrorSuccess;
    }
    const int status = LastWindowsError();
    DeleteFileW(temporary.c_str());
    return status;
}

// Opens the file that has the name to check it, shutting out whoever would
// write it in place, move it or rename over it while it is checked; waits a
// moment for a writer to let it go.
HANDLE OpenShuttingOut(const std::wstring& path) {
    const auto deadline = Clock::now() + RenameWait;
    for (;;) {
        const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION ||
            Clock::now() >= deadline) {
            return file;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Puts `replacement` in the place of `replaced`, keeping the file replaced
// as `backup`; waits a moment for a program that opened one of them without
// delete sharing. ReplaceFileW moves the replaced file aside, then the new
// one in, without replacing anything: a file that another program put in
// the name meanwhile stays (ErrorFileReplaced), and the replaced file is put
// back where the name is still free, or else kept aside as `backup`, never
// removed. Such a half-done replacement is not tried again: a second one
// would move the other program's file over `backup`.
bool ReplaceWaiting(const std::wstring& replaced, const std::wstring& replacement,
                    const std::wstring& backup) {
    const auto deadline = Clock::now() + RenameWait;
    while (!ReplaceFileW(replaced.c_str(), replacement.c_str(), backup.c_str(),
                         REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
        const DWORD error = GetLastError();
        if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
            MoveFileExW(backup.c_str(), replaced.c_str(), MOVEFILE_WRITE_THROUGH);
            SetLastError(ErrorFileReplaced);
            return false;
        }
        const bool held = error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
                          error == ERROR_UNABLE_TO_REMOVE_REPLACED ||
                          error == ERROR_UNABLE_TO_MOVE_REPLACEMENT;
        if (!held || Clock::now() >= deadline) {
            // Held by another program: said as a rename over it would say it.
            SetLastError(held ? ERROR_ACCESS_DENIED : error);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The name, beside the file, that the file replaced by a swap has until it
// is checked. Not one that RemoveStaleTemporaries takes for a leftover: if
// the run dies before the check, it may be another program's work.
std::wstring ReplacedName(const std::wstring& path) {
    return FolderOf(path) + TemporaryPrefix(path) + L"replaced-" + RandomSuffix();
}

// Windows has no exchange of two names: ReplaceFileW puts the new content
// named `temporary` in the file's place at once and keeps the file it
// replaced under a name of its own, which is then checked, as on Linux: it
// must be `expected`, and `unchanged` must say it still holds what was read.
// Anything else (a file moved into the place, a save by a program that
// ignores the lock) goes back to its place, and the new content is removed:
// the other program's work stays.
int SwapIn(const std::wstring& path, const std::wstring& temporary, const TFileIdentity& expected,
           const std::function<int(HANDLE)>& unchanged) {
    RunBeforeSwapForTesting(Utf8Text(path));
    const std::wstring out = ReplacedName(path);
    if (!ReplaceWaiting(path, temporary, out)) {
        const int status = LastWindowsError();
        DeleteFileW(temporary.c_str());
        return status == ErrorFileNotFound ? static_cast<int>(ErrorFileReplaced) : status;
    }
    int status = ErrorSuccess;
    {
        const THandle swappedOut(OpenShuttingOut(out));
        TFileIdentity identity;
        if (!swappedOut.Valid()) {
            status = LastWindowsError();
        } else if (!IdentityOf(swappedOut.Get(), identity) || identity != expected) {
            status = ErrorFileReplaced;
        } else {
            status = unchanged(swappedOut.Get());
        }
    }
    if (status == ErrorSuccess) {
        DeleteFileW(out.c_str());
        return ErrorSuccess;
    }
    const std::wstring ours = ReplacedName(path);
    if (ReplaceWaiting(path, out, ours)) {
        DeleteFileW(ours.c_str());
    }
    return status;
}

// Whether `name`, beside the file, leads to the lock file open as `file`.
// The file numbers only: Wine gives a handle opened to write a volume
// number of 0.
bool Names(const std::wstring& name, HANDLE file) {
    TFileIdentity open;
    TFileIdentity named;
    return IdentityOf(file, open) && FileIdentityOf(Utf8Text(name), named) &&
           open.File == named.File;
}

// Takes the lock file of `path`: 0 and its handle in `held`,
// ErrorSharingViolation while another holds it, or the status of a failure.
// It is made under a name of its own, locked, then renamed to the lock
// file's name if nothing has it: the name never leads to a file not yet
// locked. A lock file whose holder is gone is taken over as it is.
int TakeLockFile(const std::wstring& path, HANDLE& held) {
    held = INVALID_HANDLE_VALUE;
    const std::wstring name = LockName(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring candidate = name + L"-" + RandomSuffix();
        THandle created(OpenLockFile(candidate, CREATE_NEW));
        if (!created.Valid()) {
            if (GetLastError() == ERROR_FILE_EXISTS) {
                continue; // another writer's candidate: draw another name
            }
            return LastWindowsError();
        }
        if (!LockFirstByte(created.Get())) {
            // Wine may still hold a lock of a file gone a moment ago that
            // had the same number: another candidate, another number.
            DeleteFileW(candidate.c_str());
            continue;
        }
        if (MoveFileExW(candidate.c_str(), name.c_str(), 0)) {
            held = created.Take();
            return ErrorSuccess;
        }
        const DWORD error = GetLastError();
        DeleteFileW(candidate.c_str());
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) {
            return static_cast<int>(error);
        }
        THandle existing(OpenLockFile(name, OPEN_EXISTING));
        if (!existing.Valid()) {
            const DWORD openError = GetLastError();
            if (openError == ERROR_SHARING_VIOLATION) {
                return ErrorSharingViolation; // held without sharing, as before
            }
            if (openError == ERROR_FILE_NOT_FOUND || openError == ERROR_ACCESS_DENIED) {
                continue; // let go meanwhile, or being removed
            }
            return static_cast<int>(openError);
        }
        if (!LockFirstByte(existing.Get())) {
            const DWORD lockError = GetLastError();
            return lockError == ERROR_LOCK_VIOLATION || lockError == ERROR_IO_PENDING
                       ? ErrorSharingViolation
                       : static_cast<int>(lockError);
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
void DropLockFile(const std::wstring& path, HANDLE held) {
    const std::wstring name = LockName(path);
    const std::wstring gone = name + L"-" + RandomSuffix();
    const bool moved = Names(name, held) && MoveFileExW(name.c_str(), gone.c_str(), 0);
    CloseHandle(held);
    if (moved) {
        DeleteFileW(gone.c_str());
    }
}

} // namespace

void TLockedFile::Release() {
    if (lock_ != -1) {
        DropLockFile(WideText(path_), HandleOf(lock_));
        lock_ = -1;
    }
    path_.clear();
    read_ = {};
    seen_ = {};
}

std::uint64_t TLockedFile::Size() const {
    if (lock_ == -1) {
        return 0;
    }
    const THandle file(OpenForReading(WideText(path_)));
    TSeen seen;
    return file.Valid() && StampOf(file.Get(), seen) ? seen.Size : 0;
}

int TLockedFile::Read(std::string& bytes) {
    bytes.clear();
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
    if (lock_ == -1) {
        return ErrorInvalidParameter;
    }
    // The identity and the bytes through one handle: a file swapped in
    // during the read is then taken for a replaced one, and not overwritten.
    const THandle file(OpenForReading(WideText(path_)));
    if (!file.Valid()) {
        read_ = {};
        return LastWindowsError();
    }
    if (!IdentityOf(file.Get(), read_)) {
        read_ = {};
    }
    return ReadSeen(reinterpret_cast<std::intptr_t>(file.Get()), onPiece);
}

int TLockedFile::ReadStamp(std::intptr_t file, TSeen& seen) const {
    return StampOf(HandleOf(file), seen) ? ErrorSuccess : LastWindowsError();
}

int TLockedFile::ReadFrom(std::intptr_t file, const TByteSink& onPiece) const {
    return ReadThrough(HandleOf(file), onPiece);
}

std::chrono::microseconds TLockedFile::SinceStamp(std::int64_t stamp) {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const std::int64_t ticks =
        static_cast<std::int64_t>((std::uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime);
    return std::chrono::microseconds((ticks - stamp) / 10); // ticks of 100 ns
}

int TLockedFile::Replace(const TContentWriter& write) {
    if (lock_ == -1) {
        return ErrorInvalidParameter;
    }
    TFileIdentity named;
    if (!FileIdentityOf(path_, named) || named != read_) {
        return ErrorFileReplaced;
    }
    TContentHash written;
    const TContentWriter hashed = [&](const TByteSink& sink) {
        return write([&](std::string_view bytes) {
            written.Add(bytes);
            return sink(bytes);
        });
    };
    const std::wstring path = WideText(path_);
    TNewContent content;
    int status = WriteNew(path, hashed, true, content);
    if (status == ErrorSuccess) {
        status = SwapIn(path, content.Name, read_, [this](HANDLE out) {
            return CheckUnchanged(reinterpret_cast<std::intptr_t>(out));
        });
    }
    if (status != ErrorSuccess) {
        return status;
    }
    // What was written is what the next swap compares with.
    read_ = content.Identity;
    seen_ = content.Seen;
    seen_.Known = content.Identity != TFileIdentity{};
    seen_.Settled = false;
    seen_.Hash = written.Value();
    return ErrorSuccess;
}

int ReplaceableStatus(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(WideText(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return static_cast<int>(GetLastError());
    }
    return (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? ErrorAccessDenied : ErrorSuccess;
}

int LockDirectoryFile(const std::string& path, TLockedFile& lock, const TLockRetry& retry) {
    lock.Release();
    if (path.empty()) {
        return ErrorPathNotFound;
    }
    const std::wstring given = WideText(path);
    std::wstring target;
    {
        const THandle file(CreateFileW(given.c_str(), 0,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.Valid()) {
            return LastWindowsError();
        }
        bool isDisk = false;
        if (const int status = CheckReplaceable(file.Get(), isDisk); status != ErrorSuccess) {
            return status;
        }
        if (!isDisk) {
            return ErrorAccessDenied;
        }
        target = FinalPath(file.Get(), FullPath(given));
    }
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        return ErrorAccessDenied;
    }
    for (;;) {
        HANDLE held = INVALID_HANDLE_VALUE;
        const int status = TakeLockFile(target, held);
        if (status == ErrorSuccess) {
            lock.lock_ = reinterpret_cast<std::intptr_t>(held);
            lock.path_ = Utf8Text(target);
            if (!FileIdentityOf(lock.path_, lock.read_)) {
                lock.read_ = {};
            }
            RemoveStaleTemporaries(target);
            return ErrorSuccess;
        }
        if (status != ErrorSharingViolation) {
            return status;
        }
        if (!retry()) {
            return ErrorSharingViolation;
        }
    }
}

int ReplaceFileAtomically(const std::string& path, const TContentWriter& write, unsigned) {
    if (path.empty()) {
        return ErrorPathNotFound;
    }
    const std::wstring given = WideText(path);
    std::wstring target;
    {
        const THandle file(CreateFileW(given.c_str(), GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.Valid()) {
            const DWORD error = GetLastError();
            if (error != ERROR_FILE_NOT_FOUND) {
                return static_cast<int>(error); // a folder is access denied
            }
            TNewContent content;
            const std::wstring fresh = FullPath(given);
            const int status = WriteNew(fresh, write, false, content);
            return status != ErrorSuccess ? status : RenameOver(fresh, content.Name);
        }
        bool isDisk = false;
        if (const int status = CheckReplaceable(file.Get(), isDisk); status != ErrorSuccess) {
            return status;
        }
        if (!isDisk) {
            return StreamInto(file.Get(), write); // NUL, CON, a pipe: written in place
        }
        target = FinalPath(file.Get(), FullPath(given));
    } // closed: Windows renames over no open file
    TNewContent content;
    const int status = WriteNew(target, write, true, content);
    return status != ErrorSuccess ? status : RenameOver(target, content.Name);
}
