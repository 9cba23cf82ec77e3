// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "system/ReplacedFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "support/TempFolder.h"
#include "text/SystemError.h"
#include "text/TextFile.h"

namespace {

namespace fs = std::filesystem;

std::string Content(const std::string& path) {
    std::string bytes;
    ReadWholeFile(path, bytes);
    return bytes;
}

// For a file no other writer holds: one try.
const TLockRetry NoWait = [] { return false; };
// For a file that must be refused before any wait.
const TLockRetry NeverAsked = [] {
    ADD_FAILURE() << "waited for a writer";
    return false;
};

// The lock file beside "annuaire.ldif", there while the lock is held.
const std::string LockFile = ".annuaire.ldif.concordix-lock";
// What a folder holding "annuaire.ldif" alone shows while it is locked.
const std::vector<std::string> Locked = {LockFile, "annuaire.ldif"};

int Replace(const std::string& path, const std::string& bytes) {
    TLockedFile lock;
    const int status = LockDirectoryFile(path, lock, NoWait);
    return status != ErrorSuccess ? status : lock.Replace(bytes);
}

TEST(ReplacedFileTest, KeepsOwnerGroupAndMode) {
    TTempFolder folder;
    const std::string path = folder.Write("annuaire.ldif", "old\n");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0); // nobody, nogroup
    }
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);

    ASSERT_EQ(Replace(path, "new\n"), ErrorSuccess);
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(Content(path), "new\n");
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_NE(after.st_ino, before.st_ino); // replaced whole, not written in place
    EXPECT_EQ(FolderNames(folder.path), std::vector<std::string>{"annuaire.ldif"});
}

TEST(ReplacedFileTest, WritesThroughASymbolicLink) {
    TTempFolder folder;
    fs::create_directory(folder.path / "real");
    const std::string target = folder.Write("real/annuaire.ldif", "old\n");
    const std::string link = folder / "lien.ldif";
    fs::create_symlink(target, link);

    ASSERT_EQ(Replace(link, "new\n"), ErrorSuccess);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Content(target), "new\n");
    EXPECT_EQ(FolderNames(folder.path / "real"), std::vector<std::string>{"annuaire.ldif"});

    ASSERT_EQ(ReplaceFileAtomically(link, "report\n", 0600), ErrorSuccess);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Content(target), "report\n");
}

TEST(ReplacedFileTest, RefusesAFileWithSeveralHardLinks) {
    TTempFolder folder;
    const std::string path = folder.Write("annuaire.ldif", "old\n");
    const std::string other = folder / "copie.ldif";
    fs::create_hard_link(path, other);

    TLockedFile lock;
    EXPECT_EQ(LockDirectoryFile(path, lock, NeverAsked), ErrorTooManyLinks);
    EXPECT_FALSE(lock.Held());
    EXPECT_EQ(ReplaceFileAtomically(path, "new\n", 0600), ErrorTooManyLinks);
    EXPECT_EQ(Content(path), "old\n");
    EXPECT_EQ(Content(other), "old\n");
    EXPECT_NE(SystemErrorText(ErrorTooManyLinks).find("liens physiques"), std::string::npos);
}

// Renaming over a file bypasses its mode: a write-protected file is refused
// before anything is written, root's run included.
TEST(ReplacedFileTest, RefusesAWriteProtectedFile) {
    TTempFolder folder;
    const std::string path = folder.Write("annuaire.ldif", "old\n");
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    TLockedFile lock;
    EXPECT_EQ(LockDirectoryFile(path, lock, NeverAsked), ErrorAccessDenied);
    EXPECT_FALSE(lock.Held());
    EXPECT_EQ(Content(path), "old\n");
}

// A file moved into the locked file's place (as mv does) is someone else's
// work: the replacement leaves it, and says so.
TEST(ReplacedFileTest, LeavesAFileMovedIntoItsPlace) {
    TTempFolder folder;
    const std::string path = folder.Write("annuaire.ldif", "old\n");
    TLockedFile lock;
    ASSERT_EQ(LockDirectoryFile(path, lock, NoWait), ErrorSuccess);
    std::string bytes;
    ASSERT_EQ(lock.Read(bytes), ErrorSuccess);
    fs::rename(folder.Write("edited.ldif", "edited elsewhere\n"), path);

    EXPECT_EQ(lock.Replace("ours\n"), ErrorFileReplaced);
    EXPECT_EQ(Content(path), "edited elsewhere\n");
    EXPECT_EQ(FolderNames(folder.path), Locked);
    lock.Release();
    EXPECT_EQ(FolderNames(folder.path), std::vector<std::string>{"annuaire.ldif"});
    EXPECT_NE(SystemErrorText(ErrorFileReplaced).find("remplac"), std::string::npos);
}

// Another program acting between the new content being complete and the
// swap: what it did stays, and the run says which way it lost; a change
// that leaves the bytes as they were read (a touch) loses nothing.
TEST(ReplacedFileTest, TheSwapKeepsWhatAnotherProgramDidJustBefore) {
    struct TCase {
        const char* name;
        std::function<void(const std::string& path, const TTempFolder& folder)> act;
        int status;
        std::string after; // the file's content after the run
    };
    const auto rewrite = [](const std::string& bytes) {
        return [bytes](const std::string& path, const TTempFolder&) {
            std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes; // as cp does
        };
    };
    const std::vector<TCase> cases = {
        {"moved into its place",
         [](const std::string& path, const TTempFolder& folder) {
             fs::rename(folder.Write("edited.ldif", "moved in\n"), path);
         },
         ErrorFileReplaced, "moved in\n"},
        {"rewritten in place, same size", rewrite("OLD\n"), ErrorRevisionMismatch, "OLD\n"},
        {"rewritten in place, longer", rewrite("old and more\n"), ErrorRevisionMismatch,
         "old and more\n"},
        {"removed", [](const std::string& path, const TTempFolder&) { fs::remove(path); },
         ErrorFileReplaced, ""},
        {"touched",
         [](const std::string& path, const TTempFolder&) {
             fs::last_write_time(path, fs::file_time_type::clock::now() + std::chrono::hours(1));
         },
         ErrorSuccess, "ours\n"},
        {"rewritten with the same bytes", rewrite("old\n"), ErrorSuccess, "ours\n"},
    };
    for (const TCase& c : cases) {
        TTempFolder folder;
        const std::string path = folder.Write("annuaire.ldif", "old\n");
        TLockedFile lock;
        ASSERT_EQ(LockDirectoryFile(path, lock, NoWait), ErrorSuccess);
        std::string bytes;
        ASSERT_EQ(lock.Read(bytes), ErrorSuccess);
        SetBeforeSwapForTesting([&](const std::string&) { c.act(path, folder); });
        const int status = lock.Replace("ours\n");
        SetBeforeSwapForTesting(nullptr);
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_EQ(Content(path), c.after) << c.name;
        EXPECT_EQ(FolderNames(folder.path),
                  c.after.empty() ? std::vector<std::string>{LockFile} : Locked)
            << c.name;
    }
    EXPECT_NE(SystemErrorText(ErrorRevisionMismatch).find("odifi"), std::string::npos);
}

// The swap compares with the last whole reading: a change made before it is
// part of what the run read, and a replacement made by the run is what the
// next one compares with.
TEST(ReplacedFileTest, TheSwapComparesWithTheLastWholeReading) {
    TTempFolder folder;
    const std::string path = folder.Write("annuaire.ldif", "old\n");
    TLockedFile lock;
    ASSERT_EQ(LockDirectoryFile(path, lock, NoWait), ErrorSuccess);
    std::string bytes;
    ASSERT_EQ(lock.Read(bytes), ErrorSuccess);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "changed before\n";
    ASSERT_EQ(lock.Read(bytes), ErrorSuccess);
    EXPECT_EQ(bytes, "changed before\n");
    ASSERT_EQ(lock.Replace("first\n"), ErrorSuccess);
    ASSERT_EQ(lock.Replace("second\n"), ErrorSuccess);
    SetBeforeSwapForTesting([&](const std::string& named) {
        std::ofstream(named, std::ios::binary | std::ios::trunc) << "second!\n";
    });
    EXPECT_EQ(lock.Replace("third\n"), ErrorRevisionMismatch);
    SetBeforeSwapForTesting(nullptr);
    EXPECT_EQ(Content(path), "second!\n");
}

// Only a regular file is locked and replaced: a pipe in its place is
// refused at once, without waiting for a writer.
TEST(ReplacedFileTest, RefusesAPipe) {
    TTempFolder folder;
    const std::string fifo = folder / "annuaire.ldif";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    TLockedFile lock;
    EXPECT_EQ(LockDirectoryFile(fifo, lock, NeverAsked), ErrorAccessDenied);
    EXPECT_FALSE(lock.Held());
}

// A writer tries again while it may, then fails; the lock holds on the new
// content after each replacement.
// A content streamed in pieces is read back in pieces whole; a writer that
// gives up leaves the file and the lock as they were.
TEST(ReplacedFileTest, StreamedContentIsWholeOrNothing) {
    TTempFolder folder;
    const std::string path = folder.Write("annuaire.ldif", "v0\n");
    TLockedFile lock;
    ASSERT_EQ(LockDirectoryFile(path, lock, NoWait), ErrorSuccess);
    std::string expected;
    for (int i = 0; i < 100000; ++i) {
        expected += "line " + std::to_string(i) + "\n";
    }
    ASSERT_EQ(lock.Replace([&](const TByteSink& sink) {
        for (std::size_t at = 0; at < expected.size(); at += 7) {
            EXPECT_TRUE(sink(std::string_view(expected).substr(at, 7)));
        }
        return 0;
    }),
              ErrorSuccess);
    std::string read;
    std::size_t pieces = 0;
    ASSERT_EQ(lock.ReadPieces([&](std::string_view piece) {
        read += piece;
        ++pieces;
        return true;
    }),
              ErrorSuccess);
    EXPECT_EQ(read, expected);
    EXPECT_GT(pieces, 1u);

    EXPECT_EQ(lock.Replace([](const TByteSink& sink) {
        sink("half of it");
        return static_cast<int>(ErrorRevisionMismatch);
    }),
              ErrorRevisionMismatch);
    EXPECT_EQ(Content(path), expected);
    EXPECT_EQ(FolderNames(folder.path), Locked);
    TLockedFile other;
    EXPECT_EQ(LockDirectoryFile(path, other, NoWait), ErrorSharingViolation);
}

TEST(ReplacedFileTest, LockIsExclusiveBoundedAndFollowsTheReplacement) {
    TTempFolder folder;
    const std::string path = folder.Write("annuaire.ldif", "v0\n");
    TLockedFile first;
    ASSERT_EQ(LockDirectoryFile(path, first, NoWait), ErrorSuccess);

    TLockedFile second;
    int asked = 0;
    const TLockRetry twice = [&] { return ++asked <= 2; };
    EXPECT_EQ(LockDirectoryFile(path, second, twice), ErrorSharingViolation);
    EXPECT_EQ(asked, 3) << "three tries, then it gives up";
    ASSERT_EQ(first.Replace("v1\n"), ErrorSuccess);
    EXPECT_EQ(LockDirectoryFile(path, second, NoWait), ErrorSharingViolation);
    ASSERT_EQ(first.Replace("v2\n"), ErrorSuccess);
    std::string read;
    ASSERT_EQ(first.Read(read), ErrorSuccess);
    EXPECT_EQ(read, "v2\n");

    // Released while the other waits: the other gets it at its next try.
    EXPECT_EQ(LockDirectoryFile(path, second,
                                [&] {
                                    first.Release();
                                    return true;
                                }),
              ErrorSuccess);
    ASSERT_EQ(second.Read(read), ErrorSuccess);
    EXPECT_EQ(read, "v2\n");
}

TEST(ReplacedFileTest, ReportModes) {
    TTempFolder folder;
    const std::string fresh = folder / "nouveau.csv";
    ASSERT_EQ(ReplaceFileAtomically(fresh, "a\n", 0600), ErrorSuccess);
    struct stat info {};
    ASSERT_EQ(stat(fresh.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);

    const std::string kept = folder.Write("ancien.csv", "old\n");
    ASSERT_EQ(chmod(kept.c_str(), 0640), 0);
    ASSERT_EQ(ReplaceFileAtomically(kept, "b\n", 0600), ErrorSuccess);
    ASSERT_EQ(stat(kept.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(Content(kept), "b\n");

    EXPECT_EQ(ReplaceFileAtomically("/dev/null", "c\n", 0600), ErrorSuccess); // in place
    EXPECT_EQ(FolderNames(folder.path), (std::vector<std::string>{"ancien.csv", "nouveau.csv"}));
}

// A writer killed at any point leaves the old content or the new one. The
// new content is unnamed until complete: only a kill in the instant between
// naming it and renaming it leaves a temporary file, which the next writer
// removes.
TEST(ReplacedFileTest, KilledWriterLeavesOldOrNewAndNothingElse) {
    TTempFolder folder;
    const std::string a(4 << 20, 'a');
    const std::string b(4 << 20, 'b');
    const std::string path = folder.Write("annuaire.ldif", a);
    std::mt19937 random(12345);
    for (int kill = 0; kill < 6; ++kill) {
        // The writer says on a pipe each time it starts a replacement.
        int started[2];
        ASSERT_EQ(pipe(started), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(started[0]);
            for (int i = 0;; ++i) {
                [[maybe_unused]] const ssize_t said = write(started[1], "r", 1);
                Replace(path, i % 2 == 0 ? b : a);
            }
        }
        close(started[1]);
        // Killed during its first to third replacement, however slow the
        // machine; the random pause only spreads where in it the kill lands,
        // the checks below hold wherever that is.
        const unsigned replacements = 1 + random() % 3;
        char byte = 0;
        for (unsigned seen = 0; seen < replacements; ++seen) {
            EXPECT_EQ(read(started[0], &byte, 1), 1);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 20));
        ::kill(child, SIGKILL);
        close(started[0]);
        int status = 0;
        waitpid(child, &status, 0);
        const std::string now = Content(path);
        EXPECT_TRUE(now == a || now == b) << "kill " << kill << ": " << now.size() << " bytes";
        // The killed writer's lock file, and at most one temporary name.
        std::vector<std::string> names = FolderNames(folder.path);
        std::erase(names, LockFile);
        EXPECT_TRUE(names.size() == 1 ||
                    (names.size() == 2 && names[0].starts_with(".annuaire.ldif.concordix-")))
            << "kill " << kill << ": " << testing::PrintToString(names);
    }
    TLockedFile lock;
    ASSERT_EQ(LockDirectoryFile(path, lock, NoWait), ErrorSuccess); // taken over
    EXPECT_EQ(FolderNames(folder.path), Locked);
    lock.Release();
    EXPECT_EQ(FolderNames(folder.path), std::vector<std::string>{"annuaire.ldif"});
}

// The lock file is the lock that the Windows program takes too (under Wine,
// a record lock on it): while another process holds it, the file is not
// locked and that writer's temporary name stays; once its holder is gone, a
// lock file left behind is taken over.
TEST(ReplacedFileTest, TheLockFileHeldByAnotherProgramIsHonoured) {
    TTempFolder folder;
    const std::string path = folder.Write("annuaire.ldif", "old\n");
    const std::string lockFile = folder.Write(LockFile, "");
    const std::string temporary = folder.Write(".annuaire.ldif.concordix-abcd1234", "theirs");
    int ready[2];
    int done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        const int fd = open(lockFile.c_str(), O_RDWR);
        struct flock region {};
        region.l_type = F_WRLCK;
        region.l_whence = SEEK_SET;
        region.l_len = 1; // as Wine's LockFileEx of the first byte
        const bool locked = fd >= 0 && fcntl(fd, F_SETLK, &region) == 0;
        [[maybe_unused]] const ssize_t said = write(ready[1], locked ? "y" : "n", 1);
        char byte = 0;
        [[maybe_unused]] const ssize_t heard = read(done[0], &byte, 1);
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, 'y');
    TLockedFile lock;
    EXPECT_EQ(LockDirectoryFile(path, lock, NoWait), ErrorSharingViolation);
    EXPECT_TRUE(fs::exists(temporary));
    EXPECT_EQ(
        FolderNames(folder.path),
        (std::vector<std::string>{".annuaire.ldif.concordix-abcd1234", LockFile, "annuaire.ldif"}));
    ASSERT_EQ(write(done[1], "x", 1), 1);
    int status = 0;
    waitpid(holder, &status, 0);
    for (int fd : {ready[0], ready[1], done[0], done[1]}) {
        close(fd);
    }

    ASSERT_EQ(LockDirectoryFile(path, lock, NoWait), ErrorSuccess);
    EXPECT_EQ(FolderNames(folder.path), Locked);
    ASSERT_EQ(lock.Replace("new\n"), ErrorSuccess);
    lock.Release();
    EXPECT_EQ(FolderNames(folder.path), std::vector<std::string>{"annuaire.ldif"});
    EXPECT_EQ(Content(path), "new\n");
}

// The Windows program under Wine, on the same file: the lock that one
// holds, the other honours, and neither removes the other's temporary name.
// Run when CONCORDIX_WINDOWS_TESTS names the Windows build's tests folder.
TEST(ReplacedFileTest, OneLockBesideTheWindowsProgramUnderWine) {
    const char* tests = std::getenv("CONCORDIX_WINDOWS_TESTS");
    if (tests == nullptr || std::system("command -v wine >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "CONCORDIX_WINDOWS_TESTS unset or no Wine";
    }
    const std::string program = std::string(tests) + "/ReplacedFileWindowsTest.exe";
    TTempFolder folder;
    const std::string path = folder.Write("annuaire.ldif", "old\n");
    std::string windowsPath = "Z:" + path;
    std::replace(windowsPath.begin(), windowsPath.end(), '/', '\\');
    const auto startWine = [&](const char* variable) {
        const pid_t child = fork();
        if (child == 0) {
            setenv(variable, windowsPath.c_str(), 1);
            setenv("WINEDEBUG", "-all", 1);
            execlp("wine", "wine", program.c_str(), "--gtest_filter=*BesideTheLinuxProgram",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        return child;
    };
    const auto exitOf = [](pid_t child) {
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };

    TLockedFile lock;
    ASSERT_EQ(LockDirectoryFile(path, lock, NoWait), ErrorSuccess);
    EXPECT_EQ(exitOf(startWine("CONCORDIX_LOCKED_BY_LINUX")), 0) << "Windows took the lock";
    lock.Release();

    const pid_t holder = startWine("CONCORDIX_LOCK_FOR_LINUX");
    for (int wait = 0; wait < 12000 && !fs::exists(path + ".held"); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(fs::exists(path + ".held"));
    // As the holder's new content would be, before its rename.
    const std::string temporary = folder.Write(".annuaire.ldif.concordix-abcd1234", "theirs");
    EXPECT_EQ(LockDirectoryFile(path, lock, NoWait), ErrorSharingViolation);
    EXPECT_TRUE(fs::exists(temporary));
    folder.Write("annuaire.ldif.release", "");
    EXPECT_EQ(exitOf(holder), 0);
    ASSERT_EQ(LockDirectoryFile(path, lock, NoWait), ErrorSuccess);
    EXPECT_FALSE(fs::exists(temporary)); // stale once no one holds the lock
    lock.Release();
    EXPECT_EQ(
        FolderNames(folder.path),
        (std::vector<std::string>{"annuaire.ldif", "annuaire.ldif.held", "annuaire.ldif.release"}));
}

// A temporary name left by a writer killed before its rename goes with the
// next lock, and nothing else beside the file does.
TEST(ReplacedFileTest, TheNextWriterRemovesAStaleTemporaryName) {
    TTempFolder folder;
    const std::string path = folder.Write("annuaire.ldif", "old\n");
    folder.Write(".annuaire.ldif.concordix-abcd1234", "stale");
    folder.Write(".annuaire.ldif.concordix-notours", "kept");
    folder.Write("autre.ldif", "kept");
    ASSERT_EQ(Replace(path, "new\n"), ErrorSuccess);
    EXPECT_EQ(FolderNames(folder.path),
              (std::vector<std::string>{".annuaire.ldif.concordix-notours", "annuaire.ldif",
                                        "autre.ldif"}));
}

} // namespace
