// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "reconcile/AccountRecords.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "accounts/LdifAccountDatabase.h"
#include "reconcile/WorkState.h"
#include "support/ScriptedUserInterface.h"
#include "text/SystemError.h"
#include "text/Windows1252.h"

// Checks how accounts are read from a directory into records, into the rows of a TWorkState and
// one at a time through TEnumUsers. The LDIF fixture settles content and order, while
// TFailingDatabase makes its batches in memory so that a failure or an absurd total can be placed
// at will. Its position lives in the resume handle, which the caller passes back on each UserEnum
// call. PrintTo stays outside the unnamed namespace so that GoogleTest finds it through the
// record's type and prints readable fields when a comparison fails.
void PrintTo(const TAccountRecord& r, std::ostream* os) {
    *os << "{" << r.Login << ", " << r.Surname << ", " << r.GivenNames << ", " << r.BirthDate
        << "}";
}

namespace {

const std::string Fixture = std::string(CONCORDIX_FIXTURES) + "/accounts.ldif";

// Compared as a sequence, so the order counts as well as the content. The same LDIF file also
// holds accounts such as cvide, sansnom and dseule, which must give no record.
const std::vector<TAccountRecord> FixtureAccounts = {
    {"jdupont", "DUPONT", "Jean Marc", "14/07/2001"},
    {"mlegall", "LE GALL", "Marie", "01/02/2003"},
    {"zeleve", Win1252("ÉLÈVE"), Win1252("Zoé"), "03/03/2003"},
    {"pdelatour", "DE LA TOUR", "Paul", "05/05/1970"},
};

TEST(AccountRecordsTest, ListsKovaAccountsInDirectoryOrderWhateverThePageSize) {
    // The small sizes spread the accounts over several pages, so one lost or repeated at a page
    // boundary would show; 1000 takes them in one go.
    for (const std::size_t pageSize : {1u, 2u, 3u, 1000u}) {
        std::unique_ptr<TAccountDatabase> database;
        ASSERT_EQ(TLdifAccountDatabase::Open(Fixture, pageSize, database), 0);
        int errors = 0;
        const auto records =
            LoadAccountRecords(*database, [&errors](const std::string&, int) { ++errors; });
        EXPECT_EQ(records, FixtureAccounts) << "page size " << pageSize;
        EXPECT_EQ(errors, 0);
    }
}

// Hands out batches of two accounts, then fails at batch `failAt` (from 0).
class TFailingDatabase : public TAccountDatabase {
public:
    // Batches are numbered from 0, so a failAt of -1 never matches and the enumeration runs to its
    // end.
    TFailingDatabase(int batches, int failAt, int failure)
        : batches_(batches), failAt_(failAt), failure_(failure) {}

    int UserEnum(std::unique_ptr<TUserBatch>& batch, std::uint32_t& entriesRead,
                 std::uint32_t& totalEntries, std::uint32_t& resumeHandle) override {
        const int index = static_cast<int>(resumeHandle);
        ++calls;
        // Returns before touching batch, counts or handle, so the caller keeps whatever it had
        // passed in.
        if (index == failAt_) {
            return failure_;
        }
        EXPECT_EQ(batch, nullptr) << "the previous batch must be released first";
        batch = std::make_unique<TUserBatch>();
        for (int i = 0; i < 2; ++i) {
            TUserInfo3 info;
            // Numbers run on across batches: batch 1 gives user2 and user3.
            info.Name = "user" + std::to_string(index * 2 + i);
            info.FullName = "NOM Prenom";
            info.UsrComment = "KOVA;a;b;c;d;e;3;f;01/01/2001";
            batch->push_back(info);
        }
        entriesRead = 2;
        totalEntries = announced;
        resumeHandle = static_cast<std::uint32_t>(index + 1);
        // With three batches, 0 and 1 return ErrorMoreData and 2 returns ErrorSuccess. The final
        // status therefore arrives together with two accounts, which the caller must not drop.
        return index + 1 < batches_ ? ErrorMoreData : ErrorSuccess;
    }
    int UserGetInfo(std::string_view, TUserInfo3&) override { return NerrUserNotFound; }
    int UserSetInfo(std::string_view, const TUserInfo3&) override { return ErrorAccessDenied; }

    int calls = 0;
    std::uint32_t announced = 0; // the total each batch announces

private:
    int batches_, failAt_, failure_;
};

TEST(AccountRecordsTest, FailureReportedOnceAndAccountsBeforeItKept) {
    // Each batch before the failure brings two accounts, so a failure at batch 2 keeps 2 * 2 = 4.
    const struct {
        const char* name;
        int failAt;
        std::size_t kept;
    } cases[] = {{"first batch", 0, 0}, {"second batch", 1, 2}, {"third batch", 2, 4}};
    const std::string message = Win1252("Erreur lors de la lecture des utilisateurs du "
                                        "domaine.\nLe serveur RPC n’est pas disponible");
    for (const auto& c : cases) {
        TFailingDatabase database(5, c.failAt, ErrorRpcServerUnavailable);
        TScriptedUserInterface ui;
        const auto records = LoadAccountRecords(database, ui);
        EXPECT_EQ(records.size(), c.kept) << c.name;
        EXPECT_EQ(ui.Messages, std::vector<std::string>{message}) << c.name;

        TFailingDatabase again(5, c.failAt, ErrorRpcServerUnavailable);
        // A separate interface, so that the one message expected from the row loader is not mixed
        // with the one from the record loader.
        TScriptedUserInterface rowsUi;
        TWorkState state(rowsUi);
        LoadAccountRows(state, again, rowsUi);
        EXPECT_EQ(state.Accounts().size(), c.kept) << c.name;
        EXPECT_EQ(rowsUi.Messages, std::vector<std::string>{message}) << c.name;
    }
}

// The rows take the records' texts as they come; a directory that announces
// far more accounts than it holds gets no room made for them all.
TEST(AccountRecordsTest, RowsTakeTheRecordsAsTheyCome) {
    std::unique_ptr<TAccountDatabase> database;
    ASSERT_EQ(TLdifAccountDatabase::Open(Fixture, 3, database), 0);
    TScriptedUserInterface ui;
    TWorkState state(ui);
    LoadAccountRows(state, *database, ui);
    std::vector<TAccountRecord> rows;
    for (const TAccountRow& row : state.Accounts()) {
        rows.push_back(
            {row.Login.Str(), row.Surname.Str(), row.GivenNames.Str(), row.BirthDate.Str()});
    }
    EXPECT_EQ(rows, FixtureAccounts);
    EXPECT_TRUE(ui.Messages.empty());

    TFailingDatabase boasting(2, -1, 0);
    // Making room for some four billion accounts on the strength of this total would exhaust
    // memory; the two batches really hold four.
    boasting.announced = UINT32_MAX;
    EXPECT_EQ(LoadAccountRecords(boasting, ui).size(), 4u);
    TFailingDatabase boastingAgain(2, -1, 0);
    boastingAgain.announced = UINT32_MAX;
    TWorkState more(ui);
    LoadAccountRows(more, boastingAgain, ui);
    EXPECT_EQ(more.Accounts().size(), 4u);
}

TEST(AccountRecordsTest, EnumeratorHoldsOneBatchAtATime) {
    TFailingDatabase database(3, -1, 0);
    TEnumUsers users(database);
    ASSERT_EQ(users.First(), 0);
    TInfoUser info;
    // Starts at a value Next has to overwrite, so the final 0 proves that the end was reported as
    // success.
    int status = -1;
    int count = 0;
    while (users.Next(info, status)) {
        ++count;
    }
    EXPECT_EQ(count, 6);
    EXPECT_EQ(status, 0);
    // One call for each batch: after ErrorSuccess the enumerator must not ask again.
    EXPECT_EQ(database.calls, 3);
}

TEST(AccountRecordsTest, NextReportsFailingStatus) {
    // Batch 0 supplies user0 and user1, so the third Next is the one that needs batch 1 and meets
    // the failure.
    TFailingDatabase database(3, 1, ErrorAccessDenied);
    std::vector<int> reported;
    TEnumUsers users(database, [&](const std::string&, int code) { reported.push_back(code); });
    ASSERT_EQ(users.First(), 0);
    TInfoUser info;
    int status = -1;
    EXPECT_TRUE(users.Next(info, status));
    EXPECT_EQ(info.UserName, "user0");
    EXPECT_FALSE(info.UserCommentAbsent);
    EXPECT_TRUE(users.Next(info, status));
    EXPECT_FALSE(users.Next(info, status));
    EXPECT_EQ(status, ErrorAccessDenied);
    // The callback hears of the failure once, in addition to the status that Next hands back.
    EXPECT_EQ(reported, std::vector<int>{ErrorAccessDenied});
}

} // namespace
