// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "accounts/LdifAccountDatabase.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <unistd.h>

#include "accounts/AccountDirectory.h"
#include "text/SystemError.h"

namespace {

namespace fs = std::filesystem;

class LdifAccountDatabaseTest : public testing::Test {
protected:
    fs::path folder = fs::temp_directory_path() / ("concordix-ldif-" + std::to_string(getpid()));
    void SetUp() override { fs::create_directories(folder); }
    void TearDown() override { fs::remove_all(folder); }

    std::string Write(const std::string& bytes) {
        const std::string path = (folder / "annuaire.ldif").string();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return path;
    }
};

TEST_F(LdifAccountDatabaseTest, RefusesWhatIsNotLdif) {
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"no dn", "sAMAccountName: a\nuserAccountControl: 512\n"},
        {"continuation first", " dn: x\n"},
        {"no colon", "dn: CN=a\nsAMAccountName\n"},
        {"value from a URL", "dn: CN=a\ncomment:< file:///etc/passwd\n"},
        {"NUL byte", std::string("dn: CN=a\ncomment: a\0b\n", 22)},
        {"bad base64", "dn: CN=a\ncomment:: !!!!\n"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<TAccountDatabase> database;
        EXPECT_EQ(TLdifAccountDatabase::Open(Write(c.bytes), 10, database), ErrorInvalidData)
            << c.name;
        EXPECT_EQ(database, nullptr) << c.name;
    }
}

TEST_F(LdifAccountDatabaseTest, OpensByName) {
    const struct {
        const char* name;
        std::string directory;
        int status;
    } cases[] = {
        {"missing file", (folder / "absent.ldif").string(), ErrorFileNotFound},
        {"missing folder", (folder / "absent" / "a.ldif").string(), ErrorPathNotFound},
        {"neither URI nor LDIF", (folder / "annuaire.txt").string(), ErrorNotSupported},
        {"empty file", Write(""), ErrorSuccess},
        {"upper-case extension", Write("") + ".LDIF", ErrorFileNotFound},
    };
    for (const auto& c : cases) {
        TDirectoryOptions options;
        options.Directory = c.directory;
        std::unique_ptr<TAccountDatabase> database;
        EXPECT_EQ(OpenAccountDatabase(options, database), c.status) << c.name;
    }
}

TEST_F(LdifAccountDatabaseTest, EnumeratesInBatchesWithResumeHandle) {
    std::string text = "version: 1\n\n";
    for (int i = 0; i < 5; ++i) {
        text += "dn: CN=u" + std::to_string(i) + ",DC=t\nsAMAccountName: u" + std::to_string(i) +
                "\nuserAccountControl: 512\n\n";
    }
    std::unique_ptr<TAccountDatabase> database;
    ASSERT_EQ(TLdifAccountDatabase::Open(Write(text), 2, database), 0);
    std::uint32_t resume = 0;
    std::vector<int> statuses;
    std::vector<std::string> names;
    do {
        std::unique_ptr<TUserBatch> batch;
        std::uint32_t read = 0;
        std::uint32_t total = 0;
        statuses.push_back(database->UserEnum(batch, read, total, resume));
        ASSERT_EQ(read, batch->size());
        for (const TUserInfo3& info : *batch) {
            names.push_back(*info.Name);
        }
        database->BufferFree(batch);
    } while (statuses.back() == ErrorMoreData);
    EXPECT_EQ(statuses, (std::vector<int>{234, 234, 0}));
    EXPECT_EQ(names, (std::vector<std::string>{"u0", "u1", "u2", "u3", "u4"}));
    EXPECT_EQ(resume, 0u);
}

// The accounts of the pages handed out are let go as the enumeration goes:
// a page asked for again, or an enumeration started again before the end,
// reads the file anew and hands out the same accounts.
TEST_F(LdifAccountDatabaseTest, PagesAskedForAgainAreReadAgain) {
    std::string text;
    for (int i = 0; i < 5; ++i) {
        text += "dn: CN=u" + std::to_string(i) + ",DC=t\nsAMAccountName: u" + std::to_string(i) +
                "\nuserAccountControl: 512\n\n";
    }
    std::unique_ptr<TAccountDatabase> database;
    ASSERT_EQ(TLdifAccountDatabase::Open(Write(text), 2, database), 0);
    const auto page = [&database](std::uint32_t resume, int status) {
        std::unique_ptr<TUserBatch> batch;
        std::uint32_t read = 0, total = 0;
        EXPECT_EQ(database->UserEnum(batch, read, total, resume), status);
        EXPECT_EQ(total, 5u);
        std::vector<std::string> names;
        for (const TUserInfo3& info : *batch) {
            names.push_back(*info.Name + "@" + info.Read.Key);
        }
        return names;
    };
    const std::vector<std::string> first = {"u0@CN=u0,DC=t", "u1@CN=u1,DC=t"};
    const std::vector<std::string> second = {"u2@CN=u2,DC=t", "u3@CN=u3,DC=t"};
    EXPECT_EQ(page(0, ErrorMoreData), first);
    EXPECT_EQ(page(2, ErrorMoreData), second);
    EXPECT_EQ(page(2, ErrorMoreData), second);
    EXPECT_EQ(page(0, ErrorMoreData), first);
    EXPECT_EQ(page(2, ErrorMoreData), second);
    EXPECT_EQ(page(4, ErrorSuccess), std::vector<std::string>{"u4@CN=u4,DC=t"});
}

// The first enumeration takes the accounts read at opening, unless the file
// changed since; each later enumeration reads the file again.
TEST_F(LdifAccountDatabaseTest, EnumerationSeesTheFileAsItIsNow) {
    const auto account = [](const std::string& login) {
        return "dn: CN=" + login + ",DC=t\nsAMAccountName: " + login +
               "\nuserAccountControl: 512\n\n";
    };
    const auto logins = [](TAccountDatabase& database) {
        std::unique_ptr<TUserBatch> batch;
        std::uint32_t read = 0, total = 0, resume = 0;
        EXPECT_EQ(database.UserEnum(batch, read, total, resume), 0);
        std::vector<std::string> names;
        for (const TUserInfo3& info : *batch) {
            names.push_back(*info.Name);
        }
        return names;
    };
    std::unique_ptr<TAccountDatabase> database;
    const std::string path = Write(account("a"));
    ASSERT_EQ(TLdifAccountDatabase::Open(path, 10, database), 0);
    EXPECT_EQ(logins(*database), std::vector<std::string>{"a"});
    EXPECT_EQ(logins(*database), std::vector<std::string>{"a"});

    std::unique_ptr<TAccountDatabase> second;
    ASSERT_EQ(TLdifAccountDatabase::Open(path, 10, second), 0);
    Write(account("a") + account("b")); // changed between the opening and the enumeration
    EXPECT_EQ(logins(*second), (std::vector<std::string>{"a", "b"}));

    // Rewritten at once with the same size: a size and a date would not tell.
    std::unique_ptr<TAccountDatabase> third;
    ASSERT_EQ(TLdifAccountDatabase::Open(Write(account("c")), 10, third), 0);
    Write(account("d"));
    EXPECT_EQ(logins(*third), std::vector<std::string>{"d"});
    Write(account("e"));
    TUserInfo3 info;
    EXPECT_EQ(third->UserGetInfo("d", info), NerrUserNotFound);
    EXPECT_EQ(third->UserGetInfo("e", info), 0);
}

// Writers running at once on one file, each with its own accounts, lose
// nothing: a write never happens without the lock.
TEST_F(LdifAccountDatabaseTest, ConcurrentWritersLoseNothing) {
    constexpr int Writers = 4;
    constexpr int PerWriter = 40;
    std::string text = "version: 1\n\n";
    for (int i = 0; i < Writers * PerWriter; ++i) {
        const std::string login = "u" + std::to_string(i);
        text += "dn: CN=" + login + ",DC=t\nsAMAccountName: " + login +
                "\nuserAccountControl: 512\ndisplayName: old\n" + std::string(200, '#') + "\n\n";
    }
    const std::string path = Write(text);
    // What failed, with its status, so that a failure says why.
    std::vector<std::string> failures(Writers);
    std::vector<std::thread> threads;
    for (int writer = 0; writer < Writers; ++writer) {
        threads.emplace_back([&, writer] {
            const auto fail = [&](const std::string& what, int status) {
                failures[writer] += what + " " + std::to_string(status) + "; ";
            };
            std::unique_ptr<TAccountDatabase> database;
            if (const int status = TLdifAccountDatabase::Open(path, 100, database); status != 0) {
                fail("Open", status);
                return;
            }
            for (int i = writer; i < Writers * PerWriter; i += Writers) {
                const std::string login = "u" + std::to_string(i);
                TUserInfo3 info;
                if (const int status = database->UserGetInfo(login, info); status != 0) {
                    fail("UserGetInfo " + login, status);
                    continue;
                }
                info.FullName = "new " + login;
                if (const int status = database->UserSetInfo(login, info); status != 0) {
                    fail("UserSetInfo " + login, status);
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures, std::vector<std::string>(Writers));
    std::unique_ptr<TAccountDatabase> database;
    ASSERT_EQ(TLdifAccountDatabase::Open(path, 1000, database), 0);
    int lost = 0;
    for (int i = 0; i < Writers * PerWriter; ++i) {
        const std::string login = "u" + std::to_string(i);
        TUserInfo3 info;
        ASSERT_EQ(database->UserGetInfo(login, info), 0);
        lost += info.FullName != "new " + login;
    }
    EXPECT_EQ(lost, 0);
}

} // namespace

namespace {

std::string Entry(const std::string& login, const std::string& fullName) {
    return "dn: CN=" + login + ",DC=t\nsAMAccountName: " + login +
           "\nuserAccountControl: 512\ndisplayName: " + fullName + "\n\n";
}

std::string ReadBack(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Counts what a run of writes announces and hears back.
class TCountingListener : public TWriteListener {
public:
    bool AboutToSend(std::span<const TAccountWrite* const> writes) override {
        announced.push_back(writes.size());
        return accept;
    }
    void Finished(const TAccountWrite& write) override { finished.push_back(write.Login); }
    std::vector<std::size_t> announced;
    std::vector<std::string> finished;
    bool accept = true;
};

// A run of writes over what UserGetInfos read: `fullNames` for `logins`.
std::vector<TAccountWrite> ReadForWrites(TAccountDatabase& database,
                                         const std::vector<std::string>& logins,
                                         const std::vector<std::string>& fullNames) {
    std::vector<TUserInfo3> infos;
    std::vector<int> statuses;
    database.UserGetInfos(logins, infos, statuses);
    std::vector<TAccountWrite> writes;
    for (std::size_t i = 0; i < logins.size(); ++i) {
        EXPECT_EQ(statuses[i], 0) << logins[i];
        writes.push_back({logins[i], ChangeOf(std::move(infos[i]))});
        writes.back().Info.FullName = fullNames[i];
    }
    return writes;
}

} // namespace

// A run of corrections is one rewrite of the file; the guard still refuses
// an entry changed since it was read, and the run ends there: the entries
// before it are written, the ones after it are not sent.
TEST_F(LdifAccountDatabaseTest, OneRewritePerRunWithEachEntryGuarded) {
    const std::string path = Write(Entry("a", "A") + Entry("b", "B") + Entry("c", "C"));
    std::unique_ptr<TAccountDatabase> database;
    ASSERT_EQ(TLdifAccountDatabase::Open(path, 10, database), 0);

    std::vector<TAccountWrite> writes =
        ReadForWrites(*database, {"a", "b", "c"}, {"A1", "B1", "C1"});
    TCountingListener listener;
    database->UserSetInfos(writes, listener);
    EXPECT_EQ(listener.announced, std::vector<std::size_t>{3});
    EXPECT_EQ(listener.finished, (std::vector<std::string>{"a", "b", "c"}));
    for (const TAccountWrite& write : writes) {
        EXPECT_EQ(write.Status, 0) << write.Login;
    }
    EXPECT_EQ(ReadBack(path), Entry("a", "A1") + Entry("b", "B1") + Entry("c", "C1"));

    // Another program changes b between the read and the run of writes.
    writes = ReadForWrites(*database, {"a", "b", "c"}, {"A2", "B2", "C2"});
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        << Entry("a", "A1") + Entry("b", "AUTRE") + Entry("c", "C1");
    TCountingListener second;
    database->UserSetInfos(writes, second);
    EXPECT_EQ(writes[0].Status, 0);
    EXPECT_EQ(writes[1].Status, ErrorRevisionMismatch);
    EXPECT_EQ(writes[2].Status, WriteNotSent);
    EXPECT_EQ(ReadBack(path), Entry("a", "A2") + Entry("b", "AUTRE") + Entry("c", "C1"));

    // A listener that refuses: nothing is sent, the file is untouched.
    writes = ReadForWrites(*database, {"a", "c"}, {"A3", "C3"});
    TCountingListener refusing;
    refusing.accept = false;
    database->UserSetInfos(writes, refusing);
    EXPECT_EQ(writes[0].Status, WriteNotSent);
    EXPECT_EQ(writes[1].Status, WriteNotSent);
    EXPECT_TRUE(refusing.finished.empty());
    EXPECT_EQ(ReadBack(path), Entry("a", "A2") + Entry("b", "AUTRE") + Entry("c", "C1"));
}

// A run refuses an entry whose DN another entry has, and corrections sent a
// second time, after the entry changed, find it no longer as it was read.
TEST_F(LdifAccountDatabaseTest, SharedDnsAndCorrectionsSentTwiceAreRefused) {
    const std::string twin = "dn: CN=a,DC=t\nsAMAccountName: a2\nuserAccountControl: 512\n\n";
    const std::string path = Write(Entry("a", "A") + Entry("b", "B") + twin);
    std::unique_ptr<TAccountDatabase> database;
    ASSERT_EQ(TLdifAccountDatabase::Open(path, 10, database), 0);
    std::vector<TAccountWrite> writes = ReadForWrites(*database, {"b", "a"}, {"B1", "A1"});
    TCountingListener listener;
    database->UserSetInfos(writes, listener);
    EXPECT_EQ(writes[0].Status, 0);
    EXPECT_EQ(writes[1].Status, ErrorDsNameErrorNotUnique);
    EXPECT_EQ(ReadBack(path), Entry("a", "A") + Entry("b", "B1") + twin);

    writes = ReadForWrites(*database, {"b"}, {"B2"});
    TCountingListener first;
    database->UserSetInfos(writes, first);
    EXPECT_EQ(writes[0].Status, 0);
    // The same corrections again: the entry no longer holds what was read.
    TCountingListener again;
    database->UserSetInfos(writes, again);
    EXPECT_EQ(writes[0].Status, ErrorRevisionMismatch);
    EXPECT_EQ(ReadBack(path), Entry("a", "A") + Entry("b", "B2") + twin);
}

// A program that ignores the lock changes the file in place while a run
// holds it: the run's copy is not what it checked, so nothing is written.
TEST_F(LdifAccountDatabaseTest, AChangeUnderTheLockAbandonsTheRewrite) {
    const std::string path = Write(Entry("a", "A") + Entry("b", "B"));
    std::unique_ptr<TAccountDatabase> database;
    ASSERT_EQ(TLdifAccountDatabase::Open(path, 10, database), 0);
    std::vector<TAccountWrite> writes = ReadForWrites(*database, {"b"}, {"B1"});
    const std::string changed = Entry("a", "Z") + Entry("b", "B");
    class TChangingListener : public TCountingListener {
    public:
        explicit TChangingListener(std::function<void()> change) : Change(std::move(change)) {}
        bool AboutToSend(std::span<const TAccountWrite* const> writes) override {
            Change();
            return TCountingListener::AboutToSend(writes);
        }
        std::function<void()> Change;
    } listener([&] { std::ofstream(path, std::ios::binary | std::ios::in) << changed; });
    database->UserSetInfos(writes, listener);
    EXPECT_EQ(writes[0].Status, ErrorRevisionMismatch);
    EXPECT_EQ(ReadBack(path), changed);
}

// Logins that differ only by case: the directory sees one name for two
// entries, so neither is read for a write; a write goes to the entry read.
TEST_F(LdifAccountDatabaseTest, LoginsDifferingByCaseAreRefused) {
    const std::string original = Entry("david.l", "DAVID Luc") + Entry("DAVID.L", "DAVID Léa") +
                                 Entry("other", "OTHER Jean");
    const std::string path = Write(original);
    std::unique_ptr<TAccountDatabase> database;
    ASSERT_EQ(TLdifAccountDatabase::Open(path, 10, database), 0);
    for (const char* login : {"david.l", "DAVID.L", "David.L"}) {
        TUserInfo3 info;
        EXPECT_EQ(database->UserGetInfo(login, info), ErrorDsNameErrorNotUnique) << login;
    }
    std::vector<TUserInfo3> infos;
    std::vector<int> statuses;
    const std::vector<std::string> logins = {"other", "DAVID.L"};
    database->UserGetInfos(logins, infos, statuses);
    EXPECT_EQ(statuses, (std::vector<int>{0, ErrorDsNameErrorNotUnique}));

    // An entry read alone, then a second entry with its login in another case
    // appears before it: the write still goes to the entry read.
    const std::string single = Write(Entry("DAVID.L", "DAVID Léa"));
    TUserInfo3 info;
    ASSERT_EQ(database->UserGetInfo("DAVID.L", info), 0);
    std::ofstream(single, std::ios::binary | std::ios::trunc)
        << "dn: CN=x,DC=t\nsAMAccountName: david.l\nuserAccountControl: 512\n"
           "displayName: DAVID Léa\n\n" +
               Entry("DAVID.L", "DAVID Léa");
    info.FullName = "DAVID Lea";
    EXPECT_EQ(database->UserSetInfo("DAVID.L", info), 0);
    EXPECT_EQ(ReadBack(single), "dn: CN=x,DC=t\nsAMAccountName: david.l\nuserAccountControl: "
                                "512\ndisplayName: DAVID Léa\n\n" +
                                    Entry("DAVID.L", "DAVID Lea"));
}

// Values folded over several lines or written in base64 are read decoded,
// a write finds the entry by its folded DN and changes only its own line;
// an entry whose flags lack the normal-account bit is no account.
TEST_F(LdifAccountDatabaseTest, FoldedAndBase64ValuesAreReadAndRewritten) {
    const std::string disabled =
        "dn: CN=off,DC=t\nsAMAccountName: off\nuserAccountControl: 514x\n\n";
    const std::string text = "dn: CN=DAVID L\n ea,DC=t\nsAMAccountName: d\n av\n"
                             "displayName:: REFWSUQgTMOpYQ==\ncomment: KOVA;E\n ;1\n"
                             "userAccountControl: 512\n\n" +
                             disabled;
    const std::string path = Write(text);
    std::unique_ptr<TAccountDatabase> database;
    ASSERT_EQ(TLdifAccountDatabase::Open(path, 10, database), 0);
    std::unique_ptr<TUserBatch> batch;
    std::uint32_t read = 0, total = 0, resume = 0;
    ASSERT_EQ(database->UserEnum(batch, read, total, resume), 0);
    ASSERT_EQ(batch->size(), 1u);
    EXPECT_EQ((*batch)[0].Name, "dav");
    EXPECT_EQ((*batch)[0].FullName, "DAVID L\xC3\xA9"
                                    "a");
    EXPECT_EQ((*batch)[0].UsrComment, "KOVA;E;1");
    EXPECT_EQ((*batch)[0].Read.Key, "CN=DAVID Lea,DC=t");

    TUserInfo3 info;
    ASSERT_EQ(database->UserGetInfo("off", info), 0);
    EXPECT_EQ(info.Flags, 0u);
    ASSERT_EQ(database->UserGetInfo("DAV", info), 0);
    info.FullName = "DAVID Lea";
    EXPECT_EQ(database->UserSetInfo("dav", info), 0);
    EXPECT_EQ(ReadBack(path), "dn: CN=DAVID L\n ea,DC=t\nsAMAccountName: d\n av\n"
                              "displayName: DAVID Lea\ncomment: KOVA;E\n ;1\n"
                              "userAccountControl: 512\n\n" +
                                  disabled);
}
