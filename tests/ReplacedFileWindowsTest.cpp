// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// The Windows side of the system layer, run under Wine: what Windows does
// differently from Linux (renames over no open file, file identities, access
// lists, device names).
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/TempFolder.h"
#include "system/DurableFile.h"
#include "system/FileIdentity.h"
#include "system/ReplacedFile.h"
#include "system/StateFolder.h"
#include "system/WholeFile.h"
#include "text/SystemError.h"

namespace {

using namespace std::chrono_literals;

namespace fs = std::filesystem;

// Exercises locking, replacing and reading files through the system layer against the real Windows
// file system. A typical test writes a file in its own temporary folder, takes the lock with
// LockDirectoryFile, reads or replaces through the TLockedFile, then checks the content, the
// status and the names left in the folder. Other handles, threads and a hook run just before the
// swap play the competing programs. The last tests look at access lists, file identities and
// accented paths. One test is driven from Linux through environment variables and marker files,
// and is skipped otherwise.
std::string Content(const std::string& path) {
    std::string bytes;
    ReadWholeFile(path, bytes);
    return bytes;
}

// Replaces twice under one lock, because a swap puts a new file under the name: the lock must
// still keep others out after that, and Read must return the newest content.
TEST(ReplacedFileWindowsTest, LockHoldsAcrossReplacementsAndGoesWithItsHolder) {
    TTempFolder folder;
    const std::string path = folder.Write("annuaire.ldif", "old\n");
    TLockedFile first;
    ASSERT_EQ(LockDirectoryFile(path, first, RetryFor(100ms)), ErrorSuccess);
    ASSERT_EQ(first.Replace("one\n"), ErrorSuccess);
    ASSERT_EQ(first.Replace("two\n"), ErrorSuccess);
    std::string read;
    ASSERT_EQ(first.Read(read), ErrorSuccess);
    EXPECT_EQ(read, "two\n");

    TLockedFile second;
    // The first holder keeps the lock for this whole attempt, so the retries run out and the
    // sharing violation is what remains.
    EXPECT_EQ(LockDirectoryFile(path, second, RetryFor(50ms)), ErrorSharingViolation);
    // Released while the other waits: the waiter gets it.
    std::thread release([&first] {
        // The 100 ms let the main thread start waiting, and are far below its 5000 ms limit.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        first.Release();
    });
    // A non-fatal check on purpose fits here: leaving the test before the join would destroy a
    // joinable thread, which ends the process.
    EXPECT_EQ(LockDirectoryFile(path, second, RetryFor(5000ms)), ErrorSuccess);
    release.join();
    second.Release();
    // The lock file goes with the last holder; no temporary is left.
    EXPECT_EQ(FolderNames(folder.path), std::vector<std::string>{"annuaire.ldif"});
}

// A reader that lets others delete the file (as this program's readers do)
// keeps reading what it opened, and the replacement does not wait for it.
// One that does not (an editor, an indexer) is waited for a moment; the
// replacement then gives up and changes nothing.
TEST(ReplacedFileWindowsTest, ReplacementWaitsForAReaderThenGivesUp) {
    TTempFolder folder;
    const std::string path = folder.Write("annuaire.ldif", "old\n");
    // The sharing mode is what varies between the three readers. Windows refuses to rename over or
    // delete a file while a handle is open that was not opened with FILE_SHARE_DELETE.
    const auto openReader = [&path](DWORD sharing) {
        return CreateFileW(fs::path(path).wstring().c_str(), GENERIC_READ, sharing, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    constexpr DWORD WithoutDelete = FILE_SHARE_READ | FILE_SHARE_WRITE;
    TLockedFile lock;
    ASSERT_EQ(LockDirectoryFile(path, lock, RetryFor(100ms)), ErrorSuccess);

    const HANDLE sharing = openReader(WithoutDelete | FILE_SHARE_DELETE);
    ASSERT_NE(sharing, INVALID_HANDLE_VALUE);
    EXPECT_EQ(lock.Replace("new\n"), ErrorSuccess);
    char read[8] = {};
    DWORD got = 0;
    // The handle follows the file it opened, not the name, so it still yields the 4 old bytes
    // after the swap while a new opening of the path sees the new content.
    ReadFile(sharing, read, sizeof read, &got, nullptr);
    EXPECT_EQ(std::string(read, got), "old\n");
    CloseHandle(sharing);
    EXPECT_EQ(Content(path), "new\n");

    // This reader blocks the swap but closes after 200 ms, so Replace succeeds only if it keeps
    // trying at least that long.
    const HANDLE brief = openReader(WithoutDelete);
    ASSERT_NE(brief, INVALID_HANDLE_VALUE);
    std::thread reader([brief] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        CloseHandle(brief);
    });
    EXPECT_EQ(lock.Replace("newer\n"), ErrorSuccess);
    reader.join();
    EXPECT_EQ(Content(path), "newer\n");

    // Closed only after Replace has returned, so no retry can succeed. The content must then still
    // be that of the previous replacement, and the folder must hold no half-finished temporary.
    const HANDLE kept = openReader(WithoutDelete);
    ASSERT_NE(kept, INVALID_HANDLE_VALUE);
    EXPECT_EQ(lock.Replace("newest\n"), ErrorAccessDenied);
    CloseHandle(kept);
    EXPECT_EQ(Content(path), "newer\n");
    lock.Release();
    EXPECT_EQ(FolderNames(folder.path), std::vector<std::string>{"annuaire.ldif"});
}

// Both extra names share the prefix of a temporary, but only the one ending in abcd1234 goes. The
// prefix alone must not be enough to delete a neighbour. No replacement is made, so taking and
// releasing the lock does the cleaning.
TEST(ReplacedFileWindowsTest, StaleTemporaryGoesWithTheNextLock) {
    TTempFolder folder;
    const std::string path = folder.Write("annuaire.ldif", "old\n");
    folder.Write(".annuaire.ldif.concordix-abcd1234", "half");
    folder.Write(".annuaire.ldif.concordix-keep", "not ours");
    TLockedFile lock;
    ASSERT_EQ(LockDirectoryFile(path, lock, RetryFor(100ms)), ErrorSuccess);
    lock.Release();
    EXPECT_EQ(FolderNames(folder.path),
              (std::vector<std::string>{".annuaire.ldif.concordix-keep", "annuaire.ldif"}));
}

TEST(ReplacedFileWindowsTest, WhatIsNotReplaced) {
    TTempFolder folder;
    const std::string path = folder.Write("annuaire.ldif", "old\n");
    const std::string link = folder / "second-name.ldif";
    // Swapping a new file under one name would leave the other name on the old content, splitting
    // what was one file. Both the locked and the direct way must refuse this with the same status.
    ASSERT_TRUE(CreateHardLinkW(fs::path(link).wstring().c_str(), fs::path(path).wstring().c_str(),
                                nullptr));
    TLockedFile lock;
    EXPECT_EQ(LockDirectoryFile(path, lock, RetryFor(100ms)), ErrorTooManyLinks);
    EXPECT_EQ(ReplaceFileAtomically(path, "new\n", 0600), ErrorTooManyLinks);
    EXPECT_EQ(Content(path), "old\n");

    // A folder cannot be the target of a replacement.
    EXPECT_EQ(ReplaceFileAtomically(folder.path.string(), "x", 0600), ErrorAccessDenied);
    // Locking needs an existing file, whereas ReplaceFileAtomically creates a missing one, as the
    // fresh report below shows. Only a missing parent folder stops it, with a status of its own.
    EXPECT_EQ(LockDirectoryFile(folder / "absent.ldif", lock, RetryFor(100ms)), ErrorFileNotFound);
    EXPECT_EQ(ReplaceFileAtomically(folder / "no-folder/report.csv", "x", 0600), ErrorPathNotFound);
    // A device name is written in place.
    EXPECT_EQ(ReplaceFileAtomically("NUL", "report\n", 0600), ErrorSuccess);
    const std::string fresh = folder / "rapport.csv";
    EXPECT_EQ(ReplaceFileAtomically(fresh, "a\n", 0600), ErrorSuccess);
    EXPECT_EQ(Content(fresh), "a\n");
}

TEST(ReplacedFileWindowsTest, RefusesAReadOnlyFileAndLeavesAFileMovedIntoItsPlace) {
    TTempFolder folder;
    const std::string path = folder.Write("annuaire.ldif", "old\n");
    const std::wstring wide = fs::path(path).wstring();
    // The read-only mark must be caught when the lock is asked for, before any new content is
    // prepared.
    ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY));
    TLockedFile lock;
    EXPECT_EQ(LockDirectoryFile(path, lock, RetryFor(100ms)), ErrorAccessDenied);
    // Cleared so that the same file and the same lock object serve for the second half of the
    // test.
    ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL));

    ASSERT_EQ(LockDirectoryFile(path, lock, RetryFor(100ms)), ErrorSuccess);
    std::string bytes;
    ASSERT_EQ(lock.Read(bytes), ErrorSuccess);
    const std::string edited = folder.Write("edited.ldif", "edited elsewhere\n");
    // The move succeeds although the lock is held: the lock binds programs that ask for it, not
    // others. Replace therefore has to notice for itself that the name now leads to another file.
    ASSERT_TRUE(
        MoveFileExW(fs::path(edited).wstring().c_str(), wide.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(lock.Replace("ours\n"), ErrorFileReplaced);
    EXPECT_EQ(Content(path), "edited elsewhere\n");
}

// Another program acting between the new content being complete and the
// swap: what it did stays, and the run says which way it lost.
TEST(ReplacedFileWindowsTest, TheSwapKeepsWhatAnotherProgramDidJustBefore) {
    // Each case gives the interfering action, the status Replace must return and the content that
    // must remain.
    struct TCase {
        const char* name;
        std::function<void(const std::string& path, const TTempFolder& folder)> act;
        int status;
        std::string after;
    };
    // The inner function keeps its own copy of the bytes, since the argument is gone by the time
    // the hook runs. Truncating and rewriting keeps the same file under the name, so this tests
    // changed content and not a changed file.
    const auto rewrite = [](const std::string& bytes) {
        return [bytes](const std::string& path, const TTempFolder&) {
            std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        };
    };
    // "OLD\n" has the same 4 bytes of length as "old\n", so a comparison of sizes alone would miss
    // it. Rewriting "old\n" changes no byte, so the replacement goes through.
    const std::vector<TCase> cases = {
        {"moved into its place",
         [](const std::string& path, const TTempFolder& folder) {
             fs::rename(folder.Write("edited.ldif", "moved in\n"), path);
         },
         ErrorFileReplaced, "moved in\n"},
        {"rewritten in place, same size", rewrite("OLD\n"), ErrorRevisionMismatch, "OLD\n"},
        {"rewritten in place, longer", rewrite("old and more\n"), ErrorRevisionMismatch,
         "old and more\n"},
        {"rewritten with the same bytes", rewrite("old\n"), ErrorSuccess, "ours\n"},
    };
    for (const TCase& c : cases) {
        TTempFolder folder;
        const std::string path = folder.Write("annuaire.ldif", "old\n");
        TLockedFile lock;
        ASSERT_EQ(LockDirectoryFile(path, lock, RetryFor(100ms)), ErrorSuccess);
        std::string bytes;
        // This reading is what the swap later compares the file with.
        ASSERT_EQ(lock.Read(bytes), ErrorSuccess);
        // The hook runs inside Replace and holds references to this turn's case, path and folder.
        SetBeforeSwapForTesting([&](const std::string&) { c.act(path, folder); });
        const int status = lock.Replace("ours\n");
        // Cleared before the turn ends, or a later replacement would call a hook whose references
        // are dead.
        SetBeforeSwapForTesting(nullptr);
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_EQ(Content(path), c.after) << c.name;
        // Releasing first takes the lock file away, so the listing must show the directory file
        // alone.
        lock.Release();
        EXPECT_EQ(FolderNames(folder.path), std::vector<std::string>{"annuaire.ldif"}) << c.name;
    }
}

// Run by ReplacedFileTest on Linux, beside the Linux program on one file:
// the lock that one holds, the other honours.
TEST(ReplacedFileWindowsTest, BesideTheLinuxProgram) {
    // These two variables choose the role: try a lock that Linux holds, or hold one that Linux
    // tries. With neither set the test is skipped.
    const char* lockedByLinux = std::getenv("CONCORDIX_LOCKED_BY_LINUX");
    const char* lockForLinux = std::getenv("CONCORDIX_LOCK_FOR_LINUX");
    if (lockedByLinux != nullptr) {
        TLockedFile lock;
        // The Linux side keeps its lock until this process exits, so 200 ms of retries must all
        // fail. It reads the outcome from the exit code.
        EXPECT_EQ(LockDirectoryFile(lockedByLinux, lock, RetryFor(200ms)), ErrorSharingViolation);
        return;
    }
    if (lockForLinux == nullptr) {
        GTEST_SKIP() << "run by ReplacedFileTest on Linux";
    }
    const std::string path = lockForLinux;
    TLockedFile lock;
    ASSERT_EQ(LockDirectoryFile(path, lock, RetryFor(5000ms)), ErrorSuccess);
    // Created only once the lock is held, as the Linux side takes this file as the signal to start
    // its own attempt. The stream is a temporary, so the file is already closed when the waiting
    // starts.
    std::ofstream(path + ".held") << "";
    // 12000 waits of 10 ms bound this to about two minutes, so a Linux side that dies cannot leave
    // the process hanging. The lock goes when the test's scope ends.
    for (int wait = 0; wait < 12000 && !fs::exists(path + ".release"); ++wait) {
        std::this_thread::sleep_for(10ms);
    }
}

// A new journal is its user's alone, whatever its folder passes on: no
// access entry lets everyone in (under Wine: no bit for others).
TEST(ReplacedFileWindowsTest, ANewJournalIsNotEveryonesToRead) {
    TTempFolder folder;
    const std::string path = folder / "journal.jsonl";
    {
        // The inner block closes the journal before its access list is read.
        TAppendedFile journal;
        ASSERT_EQ(journal.Open(path), ErrorSuccess);
        ASSERT_EQ(journal.Append("{}\n"), ErrorSuccess);
    }
    PACL access = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(GetNamedSecurityInfoW(fs::path(path).wstring().c_str(), SE_FILE_OBJECT,
                                    DACL_SECURITY_INFORMATION, nullptr, nullptr, &access, nullptr,
                                    &descriptor),
              ERROR_SUCCESS);
    // A null list would mean that access is open to everybody, so it has to fail here instead of
    // passing as a list without entries.
    ASSERT_NE(access, nullptr);
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    PSID everyone = nullptr;
    ASSERT_TRUE(
        AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone));
    // Only entries that allow access count; one that denies it to Everyone would be harmless. The
    // type is tested first because the identifier lies at SidStart only in entries of the matching
    // layout.
    for (DWORD i = 0; i < access->AceCount; ++i) {
        void* ace = nullptr;
        ASSERT_TRUE(GetAce(access, i, &ace));
        const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        EXPECT_FALSE(allowed->Header.AceType == ACCESS_ALLOWED_ACE_TYPE &&
                     EqualSid(const_cast<DWORD*>(&allowed->SidStart), everyone))
            << "entry " << i;
    }
    FreeSid(everyone);
    // The list points into the descriptor, so this frees both and must come after the loop.
    LocalFree(descriptor);
}

// The replaced file keeps the access list it was given.
TEST(ReplacedFileWindowsTest, KeepsTheAccessList) {
    TTempFolder folder;
    const std::string path = folder.Write("annuaire.ldif", "old\n");
    const std::wstring wide = fs::path(path).wstring();
    // Everyone may read, nothing inherited.
    EXPLICIT_ACCESSW access{};
    // The name is not written to; the cast is there because the function takes a non-const
    // pointer.
    BuildExplicitAccessWithNameW(&access, const_cast<wchar_t*>(L"EVERYONE"), GENERIC_READ,
                                 SET_ACCESS, NO_INHERITANCE);
    PACL list = nullptr;
    ASSERT_EQ(SetEntriesInAclW(1, &access, nullptr, &list), ERROR_SUCCESS);
    // The protected mark cuts the file off from its folder's entries. It is part of what the
    // replacement has to preserve, along with the entry itself.
    if (SetNamedSecurityInfoW(const_cast<wchar_t*>(wide.c_str()), SE_FILE_OBJECT,
                              DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, list, nullptr) != ERROR_SUCCESS) {
        // Freed here as well, because the skip returns from the test at once.
        LocalFree(list);
        GTEST_SKIP() << "no access lists on this file system";
    }
    LocalFree(list);
    // Results come back through references because ASSERT_EQ needs a function that returns void.
    const auto accessList = [&wide](ULONG& count, SECURITY_DESCRIPTOR_CONTROL& control) {
        PACL acl = nullptr;
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        ASSERT_EQ(GetNamedSecurityInfoW(wide.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                        nullptr, nullptr, &acl, nullptr, &descriptor),
                  ERROR_SUCCESS);
        ACL_SIZE_INFORMATION size{};
        GetAclInformation(acl, &size, sizeof size, AclSizeInformation);
        count = size.AceCount;
        DWORD revision = 0;
        GetSecurityDescriptorControl(descriptor, &control, &revision);
        LocalFree(descriptor);
    };
    ULONG before = 0;
    SECURITY_DESCRIPTOR_CONTROL controlBefore = 0;
    // Read back instead of assumed, since the file system may store the list otherwise than it was
    // given.
    accessList(before, controlBefore);

    TLockedFile lock;
    ASSERT_EQ(LockDirectoryFile(path, lock, RetryFor(100ms)), ErrorSuccess);
    ASSERT_EQ(lock.Replace("new\n"), ErrorSuccess);
    lock.Release();
    // The second way of replacing is held to the same rule: the mode 0600 passed here must not
    // displace the list of a file that already exists.
    ASSERT_EQ(ReplaceFileAtomically(path, "newer\n", 0600), ErrorSuccess);
    ULONG after = 0;
    SECURITY_DESCRIPTOR_CONTROL controlAfter = 0;
    accessList(after, controlAfter);
    // This compares the number of entries and the protected mark, not the entries themselves.
    EXPECT_EQ(after, before);
    EXPECT_EQ(controlAfter & SE_DACL_PROTECTED, controlBefore & SE_DACL_PROTECTED);
    EXPECT_EQ(Content(path), "newer\n");
}

namespace {

// The string form of the current user's identifier.
std::wstring UserSid() {
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
    DWORD size = 0;
    // The first call has no buffer and only reports the size needed; the second fills the buffer.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<char> user(size);
    GetTokenInformation(token, TokenUser, user.data(), size, &size);
    CloseHandle(token);
    wchar_t* text = nullptr;
    // The identifier lies inside the user buffer, which must stay alive until the text is made.
    ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &text);
    // A failed conversion gives an empty string, which the caller checks for before building lists
    // from it.
    std::wstring sid = text != nullptr ? text : L"";
    LocalFree(text);
    return sid;
}

// A file's access list written out, its marks and entries in order.
std::wstring AccessListText(const std::wstring& path) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
        return L"?";
    }
    wchar_t* text = nullptr;
    // Only the access list is written out, not the owner or group, so two texts differ only when
    // the marks or entries do.
    ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1,
                                                         DACL_SECURITY_INFORMATION, &text, nullptr);
    std::wstring list = text != nullptr ? text : L"?";
    LocalFree(text);
    LocalFree(descriptor);
    return list;
}

} // namespace

// The rewritten file has the access list of the file it replaced, entry for
// entry, even when that list does not carry what its folder passes on (moved
// from another folder; under Wine every file's list, drawn from its mode):
// nothing of the folder's is added. Under Wine a list is the file's mode,
// and an LDIF of 0640 came out 0775, readable by all.
TEST(ReplacedFileWindowsTest, KeepsAnAccessListWithoutWhatItsFolderPassesOn) {
    const std::wstring user = UserSid();
    ASSERT_FALSE(user.empty());
    // FA grants full access, AI marks the list as inherited automatically and ID marks the entry
    // as inherited. Neither list has the protected mark P, so nothing in it forbids the folder's
    // entries from being merged in.
    const struct {
        const char* name;
        std::wstring list;
    } cases[] = {
        {"its owner's alone", L"D:(A;;FA;;;" + user + L")"},
        {"an entry marked inherited", L"D:AI(A;ID;FA;;;" + user + L")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTempFolder folder;
        const std::string path = folder.Write("annuaire.ldif", "old\n");
        const std::wstring wide = fs::path(path).wstring();
        PSECURITY_DESCRIPTOR given = nullptr;
        ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
            c.list.c_str(), SDDL_REVISION_1, &given, nullptr));
        // Set as it is, as a move from another folder leaves it.
        const bool set = SetFileSecurityW(wide.c_str(), DACL_SECURITY_INFORMATION, given);
        // Freed before the check, so that the skip leaves nothing behind.
        LocalFree(given);
        if (!set) {
            GTEST_SKIP() << "no access lists on this file system";
        }
        // The reference is the list as the file system reports it, not the text of the case, which
        // it may have stored differently.
        const std::wstring before = AccessListText(wide);

        TLockedFile lock;
        ASSERT_EQ(LockDirectoryFile(path, lock, RetryFor(100ms)), ErrorSuccess);
        ASSERT_EQ(lock.Replace("new\n"), ErrorSuccess);
        lock.Release();
        EXPECT_EQ(AccessListText(wide), before);
        // The result is compared with the same reference after each way of replacing, so the 0600
        // must have no effect here either.
        ASSERT_EQ(ReplaceFileAtomically(path, "newer\n", 0600), ErrorSuccess);
        EXPECT_EQ(AccessListText(wide), before);
        EXPECT_EQ(Content(path), "newer\n");
    }
}

TEST(ReplacedFileWindowsTest, FileIdentityAndStateFolder) {
    TTempFolder folder;
    const std::string path = folder.Write("rapport.csv", "x");
    // Both files hold the same byte, so an identity drawn from content or size would wrongly make
    // them equal.
    const std::string other = folder.Write("autre.csv", "x");
    TFileIdentity a, b, c;
    ASSERT_TRUE(FileIdentityOf(path, a));
    // The same file by another spelling of its path.
    ASSERT_TRUE(FileIdentityOf((folder.path / "." / "rapport.csv").string(), b));
    ASSERT_TRUE(FileIdentityOf(other, c));
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_FALSE(FileIdentityOf(folder / "absent.csv", c));
    EXPECT_TRUE(PathExists(path));
    EXPECT_FALSE(PathExists(folder / "absent.csv"));

    EXPECT_TRUE(UserStateFolder().ends_with("\\Concordix")) << UserStateFolder();
    // The state file is the folder's path joined to the name with a backslash.
    EXPECT_EQ(UserStateFile("journal.jsonl"), UserStateFolder() + "\\journal.jsonl");
}

TEST(ReplacedFileWindowsTest, ReadsPathsWithAccents) {
    TTempFolder folder;
    // The u8 literal makes the name independent of the system's code page.
    const fs::path file = folder.path / fs::path(u8"élèves à trier.csv");
    std::ofstream(file, std::ios::binary) << "Nom;Prénom\r\n";
    // u8string returns char8_t elements, which are copied byte by byte into the plain string that
    // the functions take.
    const std::u8string utf8 = file.u8string();
    const std::string path(utf8.begin(), utf8.end()); // every path is UTF-8 inside
    EXPECT_EQ(Content(path), "Nom;Prénom\r\n");
    std::string line;
    // The line comes back without its ending, both the carriage return and the line feed removed.
    EXPECT_EQ(ReadFirstLine(path, 100, line), ErrorSuccess);
    EXPECT_EQ(line, "Nom;Prénom");
    // The line takes 11 bytes in UTF-8, the é counting for two. Over the limit of 3 it is refused,
    // not cut short.
    EXPECT_EQ(ReadFirstLine(path, 3, line), ErrorInvalidData);
    EXPECT_EQ(ReadWholeFile(folder.path.string(), line), ErrorNotARegularFile); // a folder
    // A device is refused for whole reading, although a report may be written to it.
    EXPECT_EQ(ReadWholeFile("NUL", line), ErrorNotARegularFile);
}

} // namespace
