// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "accounts/LdifIndex.h"

#include <gtest/gtest.h>

#include "system/ContentHash.h"
#include "text/SystemError.h"

namespace {

// Reads `text` in pieces of `size` bytes.
TLdifIndex::TPieceReader PiecesOf(std::string text, std::size_t size) {
    // The text is captured by copy, because the reader is called after this function has returned;
    // the pieces are views into that copy. The size must be above zero.
    return [text, size](const TByteSink& onPiece) {
        for (std::size_t at = 0; at < text.size(); at += size) {
            if (!onPiece(std::string_view(text).substr(at, size))) {
                // The sink returns false to ask for no more. The reader still reports success, as
                // reading itself did not fail, and the "not LDIF" case below expects the parse
                // error from the index.
                break;
            }
        }
        return ErrorSuccess;
    };
}

// Compares field by field, so a failure names the field. An absent full name and an empty one are
// unequal here, since std::nullopt differs from an empty string.
void ExpectSameRecord(const TUserInfo3& a, const TUserInfo3& b) {
    EXPECT_EQ(a.Name, b.Name);
    EXPECT_EQ(a.Flags, b.Flags);
    EXPECT_EQ(a.FullName, b.FullName);
    EXPECT_EQ(a.UsrComment, b.UsrComment);
    EXPECT_EQ(a.Comment, b.Comment);
    EXPECT_EQ(a.Read.Key, b.Read.Key);
    EXPECT_EQ(a.Read.Name, b.Read.Name);
    EXPECT_EQ(a.Read.FullName, b.Read.FullName);
    EXPECT_EQ(a.Read.UsrComment, b.Read.UsrComment);
}

// Only the normal accounts are kept, each with the record a whole parse
// gives, absent and empty texts told apart; the texts fill several blocks,
// one of them longer than a block, and the cuts between pieces change
// nothing.
TEST(LdifIndexTest, HoldsTheRecordsOfTheNormalAccounts) {
    // Of these four entries only the last is kept: the first has 4096, without the 512 bit, the
    // second has no sAMAccountName and the third is a change. The last has its dn and its name
    // folded, and a signed number, +66048, which is 65536 + 512.
    std::string text = "version: 1\n\n"
                       "dn: CN=off,DC=t\nsAMAccountName: off\nuserAccountControl: 4096\n\n"
                       "dn: CN=nologin,DC=t\nuserAccountControl: 512\n\n"
                       "dn: CN=change,DC=t\nchangetype: modify\nsAMAccountName: c\n"
                       "userAccountControl: 512\n\n"
                       "dn: CN=DAVID L\n ea,DC=t\nsAMAccountName: d\n av\n"
                       "displayName:: REFWSUQgTMOpYQ==\ncomment:\ndescription: x\n"
                       "userAccountControl: +66048\n\n";
    text += "dn: CN=long,DC=t\nsAMAccountName: long\ndisplayName: " +
            std::string(std::size_t{5} << 20, 'L') + "\nuserAccountControl: 512\n\n";
    for (int i = 0; i < 4000; ++i) {
        text += "dn: CN=u" + std::to_string(i) + ",DC=t\nsAMAccountName: u" + std::to_string(i) +
                "\ncomment: KOVA;" + std::string(300, 'k') + "\nuserAccountControl: 512\n\n";
    }
    // The reference comes from a whole parse filtered by the same rules, in file order, so
    // position i here is account i of the index.
    std::vector<TUserInfo3> expected;
    TLdifFault fault;
    ASSERT_EQ(ParseLdif(
                  text,
                  [&expected](const TLdifEntryView& view) {
                      if (!view.IsChange && AccountLines(view).NormalAccount) {
                          expected.push_back(LdifRecord(view));
                      }
                  },
                  fault),
              ErrorSuccess);
    // The folded account, the long one and the 4000 of the loop. The checks that follow pin a few
    // values by hand, so that a mistake shared by both ways of reading is not taken for agreement:
    // entry 2 is u0, which has no displayName at all, while entry 0 has an empty comment.
    ASSERT_EQ(expected.size(), 4002u);
    EXPECT_EQ(expected[0].Read.Key, "CN=DAVID Lea,DC=t");
    EXPECT_EQ(expected[0].UsrComment, "");
    EXPECT_EQ(expected[0].Flags, 66048u);
    EXPECT_EQ(expected[2].FullName, std::nullopt);

    // The fingerprint is the hash of the entire text, skipped entries included, and must not
    // depend on how the text was cut.
    TContentHash hash;
    hash.Add(text);
    for (const std::size_t size : {std::size_t{1000}, std::size_t{65536}, text.size()}) {
        SCOPED_TRACE(size);
        TLdifIndex index;
        ASSERT_EQ(index.Read(PiecesOf(text, size), fault), ErrorSuccess);
        EXPECT_TRUE(index.Held());
        EXPECT_EQ(index.Fingerprint(), hash.Value());
        ASSERT_EQ(index.AccountCount(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(i);
            ExpectSameRecord(index.Record(i), expected[i]);
        }
    }
}

// The accounts an enumeration handed out are let go, the blocks that hold
// nothing else with them; the others are still there.
TEST(LdifIndexTest, LetsGoOfTheAccountsHandedOut) {
    std::string text;
    for (int i = 0; i < 3000; ++i) {
        text += "dn: CN=u" + std::to_string(i) + ",DC=t\nsAMAccountName: u" + std::to_string(i) +
                "\ncomment: " + std::string(3000, 'k') + "\nuserAccountControl: 512\n\n";
    }
    TLdifIndex index;
    TLdifFault fault;
    ASSERT_EQ(index.Read(text, fault), ErrorSuccess);
    // Taken while everything is still held, to check that letting go of earlier accounts leaves
    // the last one unchanged.
    const TUserInfo3 last = index.Record(2999);
    // No account comes before the first, so nothing is let go and the index still counts as held.
    index.LetGoBefore(0);
    EXPECT_TRUE(index.Held());
    // 1048 comes after 1500 on purpose: going back neither restores accounts nor moves the first
    // one kept, which stays 1500.
    for (const std::size_t before : {1, 1500, 1048, 2999}) {
        index.LetGoBefore(before);
        EXPECT_FALSE(index.Held()) << before;
        // The count and the positions do not shift: after 1500 are gone, account 1500 is still
        // asked for as 1500 and is named u1500.
        EXPECT_EQ(index.AccountCount(), 3000u);
        EXPECT_EQ(index.FirstAccountKept(), before == 1048 ? 1500u : before);
        const std::size_t first = index.FirstAccountKept();
        EXPECT_EQ(index.Record(first).Name, "u" + std::to_string(first));
        ExpectSameRecord(index.Record(2999), last);
    }
    // One past the last position is allowed and leaves no account to ask for.
    index.LetGoBefore(3000);
    EXPECT_EQ(index.FirstAccountKept(), 3000u);
}

// A reading that fails leaves nothing of it nor of the one before.
TEST(LdifIndexTest, AFailedReadingLeavesItEmpty) {
    const std::string good = "dn: CN=a\nsAMAccountName: a\nuserAccountControl: 512\n\n";
    // Hands over a complete, valid account before failing, so the index has something from the
    // failed reading to discard.
    const auto failing = [&good](const TByteSink& onPiece) {
        onPiece(good);
        return ErrorReadFault;
    };
    const struct {
        const char* Name;
        TLdifIndex::TPieceReader Reader;
        int Status;
        std::size_t FaultLine;
    } cases[] = {
        {"not LDIF", PiecesOf(good + "dn: CN=b\ncomment:: !!!!\n", 7), ErrorInvalidData, 6},
        {"reading fails", failing, ErrorReadFault, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TLdifIndex index;
        TLdifFault fault;
        // The index is filled first, so that the checks at the end show the earlier accounts are
        // gone too.
        ASSERT_EQ(index.Read(good, fault), ErrorSuccess);
        ASSERT_EQ(index.AccountCount(), 1u);
        // Cleared so that the line checked below can come only from the second reading.
        fault = {};
        EXPECT_EQ(index.Read(c.Reader, fault), c.Status);
        EXPECT_EQ(fault.Line, c.FaultLine);
        EXPECT_FALSE(index.Held());
        EXPECT_EQ(index.AccountCount(), 0u);
    }
}

} // namespace
