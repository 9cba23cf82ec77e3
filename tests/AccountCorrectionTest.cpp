// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "reconcile/AccountCorrection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "accounts/AccountDirectory.h"
#include "accounts/LdifAccountDatabase.h"
#include "support/ScriptedUserInterface.h"
#include "text/SystemError.h"
#include "text/TextFile.h"
#include "text/Windows1252.h"

namespace {

namespace fs = std::filesystem;

// Corrects accounts in a scratch copy of an LDIF directory through WriteAccountCorrection, then
// compares the outcome either byte for byte with an expected file or field by field through
// UserGetInfo. The fixture keeps the untouched bytes in original, and Replace derives expected
// files from them by changing the first match, so a stray change elsewhere shows as a difference.
// Replace fails the test but returns the text unchanged when it finds nothing. Use writes bytes to
// disk and reopens the database, so it must come before the correction it prepares. The closing
// suite needs no directory and checks only message texts.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) {
        text.replace(at, from.size(), to);
    }
    return text;
}

class AccountCorrectionTest : public testing::Test {
protected:
    // The process id keeps test programs running side by side out of each other's folder. Tests
    // within one process share the path, so TearDown has to remove it.
    fs::path folder =
        fs::temp_directory_path() / ("concordix-correction-" + std::to_string(getpid()));
    // Must stay below folder, because members are initialised in declaration order and this one
    // reads it.
    std::string path = (folder / "annuaire.ldif").string();
    std::string original;
    std::unique_ptr<TAccountDatabase> database;

    void SetUp() override {
        fs::create_directories(folder);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on with an
        // empty original.
        ASSERT_EQ(ReadWholeFile(std::string(CONCORDIX_FIXTURES) + "/accounts.ldif", original), 0);
        Use(original);
    }
    void TearDown() override { fs::remove_all(folder); }

    void Use(const std::string& bytes) {
        // The unnamed stream closes at the end of this statement, so the bytes are on disk before
        // the database is opened. Binary mode keeps LF and CRLF exactly as given.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        TDirectoryOptions options;
        options.Directory = path;
        // On failure this returns from Use only; a test body that called it carries on.
        ASSERT_EQ(OpenAccountDatabase(options, database), 0);
    }
    // Reads the disk directly instead of asking the database, so it shows what was really written.
    // The check is non-fatal because ASSERT macros cannot be used in a function that returns a
    // value.
    std::string File() const {
        std::string bytes;
        EXPECT_EQ(ReadWholeFile(path, bytes), 0);
        return bytes;
    }
};

TEST_F(AccountCorrectionTest, ChangesOnlyFullNameAndFieldSix) {
    std::string message;
    ASSERT_TRUE(WriteAccountCorrection(*database, "jdupont", "LE GALL", "Jean", message))
        << message;
    std::string expected =
        Replace(original, "displayName: DUPONT Jean Marc\n", "displayName: LE GALL Jean\n");
    // Counting KOVA as field zero, field six holds the length of the surname: DUPONT gives 6, and
    // LE GALL gives 7 with its space.
    expected = Replace(expected, "comment: KOVA;a;b;c;d;e;6;f;14/07/2001\n",
                       "comment: KOVA;a;b;c;d;e;7;f;14/07/2001\n");
    EXPECT_EQ(File(), expected);
    EXPECT_EQ(fs::directory_iterator(folder)->path().filename(), "annuaire.ldif")
        << "no temporary file left behind";
}

TEST_F(AccountCorrectionTest, WritesCases) {
    // Names go in as Windows-1252 and come back as UTF-8. The length in field six counts
    // characters: ÉLÈVES gives 6 although it takes 8 bytes in UTF-8. Empty given names must leave
    // no trailing space after the surname, and an empty user comment must stay present and empty,
    // which differs from an absent one.
    const struct {
        const char* name;
        const char* login;
        std::string surname, givenNames;
        std::string fullName;                  // UTF-8, as read back
        std::optional<std::string> usrComment; // UTF-8, as read back
    } cases[] = {
        {"empty given names", "mlegall", "LE GALL", "", "LE GALL", "KOVA;a;b;c;d;e;7;f;01/02/2003"},
        {"folded comment", "pdelatour", "DE LATOUR", "Paul Henri", "DE LATOUR Paul Henri",
         "KOVA;a;b;c;d;e;9;f;05/05/1970"},
        {"outside Windows-1252 kept byte for byte", "zeleve", Win1252("ÉLÈVES"), Win1252("Zoé"),
         "ÉLÈVES Zoé", "KOVA;Łukasz;b;c;d;e;6;f;03/03/2003;g;h;i;j;k;l;m"},
        {"empty comment left empty", "cvide", "VIDE", "Commentaire", "VIDE Commentaire", ""},
        {"absent full name added", "sansnom", "SANS", "Nom", "SANS Nom",
         "KOVA;a;b;c;d;e;4;f;01/01/2000"},
        {"login in other case", "JDUPONT", "DUPONT", "Jean", "DUPONT Jean",
         "KOVA;a;b;c;d;e;6;f;14/07/2001"},
    };
    // The rows share one database and one file, so each correction starts from what the rows
    // before it wrote.
    for (const auto& c : cases) {
        std::string message;
        ASSERT_TRUE(WriteAccountCorrection(*database, c.login, c.surname, c.givenNames, message))
            << c.name << ": " << message;
        TUserInfo3 info;
        ASSERT_EQ(database->UserGetInfo(c.login, info), 0) << c.name;
        EXPECT_EQ(info.FullName, c.fullName) << c.name;
        EXPECT_EQ(info.UsrComment, c.usrComment) << c.name;
    }
    // The account comment is never touched, and the other entries still read.
    TUserInfo3 info;
    // This account has its KOVA text in Comment and no user comment. The missing one must read as
    // no value, not as the empty string expected for cvide.
    ASSERT_EQ(database->UserGetInfo("dseule", info), 0);
    EXPECT_EQ(info.Comment, "KOVA;a;b;c;d;e;11;f;01/01/2000");
    EXPECT_FALSE(info.UsrComment.has_value());
}

TEST_F(AccountCorrectionTest, CommentWithFewFieldsWrittenBackUnchanged) {
    // KOVA;a;b ends at field two, so there is no field six to update. The full name must change
    // all the same, and the comment must not be padded with new fields.
    Use(Replace(original, "comment: KOVA;a;b;c;d;e;6;f;14/07/2001", "comment: KOVA;a;b"));
    std::string message;
    ASSERT_TRUE(WriteAccountCorrection(*database, "jdupont", "DURAND", "Luc", message));
    TUserInfo3 info;
    ASSERT_EQ(database->UserGetInfo("jdupont", info), 0);
    EXPECT_EQ(info.FullName, "DURAND Luc");
    EXPECT_EQ(info.UsrComment, "KOVA;a;b");
}

TEST_F(AccountCorrectionTest, KeepsCrLfLineBreaks) {
    std::string crlf;
    // Puts a CR before each LF, so the whole file uses CRLF and one bare LF in the output would
    // break the comparison.
    for (const char c : original) {
        if (c == '\n') {
            crlf += '\r';
        }
        crlf += c;
    }
    Use(crlf);
    std::string message;
    ASSERT_TRUE(WriteAccountCorrection(*database, "jdupont", "DUPONT", "Jean", message));
    ASSERT_TRUE(WriteAccountCorrection(*database, "sansnom", "SANS", "Nom", message));
    std::string expected =
        Replace(crlf, "displayName: DUPONT Jean Marc\r\n", "displayName: DUPONT Jean\r\n");
    // The login line is part of the search text because Replace changes only the first match, and
    // other entries have a comment that begins the same way. SANS has four letters, so 6 becomes
    // 4.
    expected = Replace(expected, "sAMAccountName: sansnom\r\ncomment: KOVA;a;b;c;d;e;6;",
                       "sAMAccountName: sansnom\r\ncomment: KOVA;a;b;c;d;e;4;");
    // A missing displayName is added as the last line of its entry, before the blank line and with
    // a CRLF of its own. The following dn line pins the match to the right entry.
    expected =
        Replace(expected, "userAccountControl: 512\r\n\r\ndn: CN=DESCRIPTION",
                "userAccountControl: 512\r\ndisplayName: SANS Nom\r\n\r\ndn: CN=DESCRIPTION");
    EXPECT_EQ(File(), expected);
}

TEST_F(AccountCorrectionTest, FailuresGiveTheirMessageAndWriteNothing) {
    TScriptedUserInterface ui;
    EXPECT_FALSE(WriteAccountCorrection(*database, ui, Win1252("inconnu"), "A", "B"));
    // The star is an ordinary character of the login: it must not match jdupont as a wildcard
    // would.
    EXPECT_FALSE(WriteAccountCorrection(*database, ui, "jdupont*", "A", "B"));
    EXPECT_EQ(ui.Messages, (std::vector<std::string>{
                               "Erreur  2221 en obtenant le compte inconnu",
                               "Erreur  2221 en obtenant le compte jdupont*",
                           }));
    // Both lookups failed before any write, so the file must still equal the bytes given to Use.
    EXPECT_EQ(File(), original);
}

TEST_F(AccountCorrectionTest, RefusesToOverwriteAnAccountChangedSinceRead) {
    TUserInfo3 info;
    // This record keeps the state of the account before the correction below, which makes it stale
    // by the time it is written.
    ASSERT_EQ(database->UserGetInfo("jdupont", info), 0);
    // Another program changes the account between the read and the write.
    std::string message;
    ASSERT_TRUE(WriteAccountCorrection(*database, "jdupont", "DUPONT", "Jean", message));
    const std::string between = File();
    info.FullName = "DUPONT Jean Marc Pierre";
    EXPECT_EQ(database->UserSetInfo("jdupont", info), ErrorRevisionMismatch);
    // The refused write must leave the other program's change in place.
    EXPECT_EQ(File(), between);
    // A record that no get produced is refused too.
    TUserInfo3 made;
    // Filled by hand with a login that exists, so the refusal comes from the record's origin and
    // not from an unknown account.
    made.Name = "jdupont";
    made.FullName = "X";
    EXPECT_EQ(database->UserSetInfo("jdupont", made), ErrorInvalidParameter);
}

TEST_F(AccountCorrectionTest, FileGoneBetweenOpenAndWrite) {
    // The database is already open, yet the correction must notice the loss. The account is
    // fetched before it is modified, so the message speaks of obtaining it and no write is tried.
    fs::remove(path);
    std::string message;
    EXPECT_FALSE(WriteAccountCorrection(*database, "jdupont", "A", "B", message));
    EXPECT_EQ(message, "Erreur  2 en obtenant le compte jdupont");
}

} // namespace

namespace {

// A write that fails without the server's words says what the status means
// and what to do, in French, on the lines after the message's first one.
TEST(AccountCorrectionAdviceTest, WriteFailuresSayWhatToDo) {
    // The words are written here in UTF-8 and converted before the search, because the message is
    // in Windows-1252. Without that, accented letters and the curly apostrophe would not match.
    const struct {
        int status;
        const char* words; // found in the advice
    } cases[] = {
        {ErrorFileReplaced, "Relancez le traitement"},
        {ErrorRevisionMismatch, "Relisez l’annuaire"},
        {ErrorTimeout, "--timeout"},
        {ErrorRpcServerUnavailable, "vérifiez son adresse"},
        {ErrorDiskFull, "libérez de la place"},
        {ErrorAccessDenied, "--bind-dn"},
    };
    for (const auto& c : cases) {
        const std::string message = WriteFailureMessage(c.status, "pdupont");
        const std::string first =
            "Erreur " + std::to_string(c.status) + " en modifiant le compte pdupont\n";
        EXPECT_TRUE(message.starts_with(first)) << message;
        EXPECT_NE(message.find(SystemErrorText(c.status)), std::string::npos) << message;
        EXPECT_NE(message.find(Win1252(c.words)), std::string::npos) << message;
    }
    // A status with no advice gives the first line alone, without even a line break after it.
    EXPECT_EQ(WriteFailureMessage(ErrorFilenameTooLong, "pdupont"),
              "Erreur 206 en modifiant le compte pdupont");
}

} // namespace
