// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "reconcile/JournalRecord.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TempFolder.h"
#include "system/ErrorCodes.h"
#include "system/WholeFile.h"
#include "text/SystemError.h"
#include "text/Windows1252.h"

namespace {

// Checks the journal of account changes, first record by record, then run by run. A send record
// holds the old and new values of an account and an outcome record holds how that send ended;
// reading a run joins the two into one entry per account. WriteJournalRecord and ReadJournalRecord
// are compared with exact lines and with each other, and ReadJournalRun is tried on a journal file
// and on a damaged copy of it. This helper fills in what both kinds of record share, leaving the
// rest to the test.
TJournalRecord Account(TJournalEvent event) {
    TJournalRecord record;
    record.Run = "20261216T064512Z-00abcd";
    record.Time = "2026-12-16T06:45:12Z";
    record.Event = event;
    record.Directory = "ldap://dc.example";
    record.Base = "DC=example";
    record.Dn = "CN=Jean Dupont,DC=example";
    record.Login = "jdupont";
    return record;
}

// The keys of a line are in alphabetical order, so these three always come first and the event
// follows them.
const std::string Head = R"({"base":"DC=example","directory":"ldap://dc.example",)"
                         R"("dn":"CN=Jean Dupont,DC=example",)";
// Fits lines with no key between run and version other than time. An outcome has status before
// time and an undo has undoes after it, so those lines are spelled out in full.
const std::string Tail = R"("run":"20261216T064512Z-00abcd","time":"2026-12-16T06:45:12Z",)"
                         R"("version":1})"
                         "\n";

// The lines are the journal's format, byte for byte: journals already written
// must still be read, and other tools read them.
TEST(JournalRecordTest, WritesTheJournalsLines) {
    TJournalRecord send = Account(TJournalEvent::Send);
    send.NewFullName = "Jean Dupont";
    // JSON text must be Unicode, so bytes that are not valid UTF-8 are written as an object
    // holding their base64: E9 74 E9 becomes 6XTp. The old full name is left unset and is written
    // as null.
    send.OldComment = "\xE9t\xE9"; // not UTF-8
    send.NewComment = "x";
    EXPECT_EQ(WriteJournalRecord(send),
              Head + R"("event":"send","kind":"write","login":"jdupont","new_comment":"x",)" +
                  R"("new_full_name":"Jean Dupont","old_comment":{"base64":"6XTp"},)" +
                  R"("old_full_name":null,)" + Tail);

    // Naming the run being undone turns the kind from write to undo. Both undoes and
    // old_full_name_line are left out of the line when unset, as the first expected line shows,
    // whereas old_full_name stays there as null.
    send.Undoes = "20261215T101010Z-001234";
    send.OldFullNameLine = "cn: Jean";
    EXPECT_EQ(WriteJournalRecord(send),
              Head + R"("event":"send","kind":"undo","login":"jdupont","new_comment":"x",)" +
                  R"("new_full_name":"Jean Dupont","old_comment":{"base64":"6XTp"},)" +
                  R"("old_full_name":null,"old_full_name_line":"cn: Jean",)" +
                  R"("run":"20261216T064512Z-00abcd","time":"2026-12-16T06:45:12Z",)" +
                  R"("undoes":"20261215T101010Z-001234","version":1})" + "\n");

    // An outcome carries neither a kind nor the old and new values, so a reader needs the matching
    // send to know what was changed.
    TJournalRecord outcome = Account(TJournalEvent::Outcome);
    outcome.Outcome = TJournalOutcome::Failed;
    outcome.Status = 5;
    EXPECT_EQ(WriteJournalRecord(outcome),
              Head + R"("event":"outcome","login":"jdupont","outcome":"failed",)" +
                  R"("run":"20261216T064512Z-00abcd","status":5,"time":"2026-12-16T06:45:12Z",)" +
                  R"("version":1})" + "\n");
}

TEST(JournalRecordTest, ReadsBackWhatItWrites) {
    TJournalRecord send = Account(TJournalEvent::Send);
    send.Undoes = "20261215T101010Z-001234";
    send.OldFullName = "Jean";
    send.NewFullName = "Jean Dupont";
    // The length is given because the value ends with a zero byte, which a plain C string would
    // lose. The comment must come back with its 4 bytes.
    send.OldComment = std::string("\xE9t\xE9\0", 4);
    send.OldFullNameLine = "cn:: SmVhbg==";
    send.OldCommentLine = "description: \xE9t\xE9";
    TJournalRecord outcome = Account(TJournalEvent::Outcome);
    outcome.Outcome = TJournalOutcome::Unknown;
    outcome.Status = 59;
    for (const TJournalRecord& written : {send, outcome}) {
        std::string line = WriteJournalRecord(written);
        // The writer ends the line with a newline, and the reader is given the line without it.
        line.pop_back();
        TJournalRecord read;
        EXPECT_EQ(ReadJournalRecord(line, read), TJournalLine::Read) << line;
        EXPECT_EQ(read, written) << line;
    }
}

// A record of a run is read whole or refused; a line without a run is
// nobody's.
TEST(JournalRecordTest, RefusesWhatItCannotReadWhole) {
    // What decides between the two refusals is whether the run can be read. A line cut short, an
    // array or a run that is a number is NotARecord; once the run is a string, an unknown outcome
    // or event, a null dn, a missing new_comment or base64 that cannot be decoded makes it
    // Damaged. Version, time and status may be absent from an outcome that is read.
    struct TCase {
        const char* Line;
        TJournalLine Expected;
    } cases[] = {
        {R"({"version":1,"ru)", TJournalLine::NotARecord},
        {R"(["run","x"])", TJournalLine::NotARecord},
        {R"({"run":7,"event":"outcome","dn":"d","login":"l","outcome":"applied"})",
         TJournalLine::NotARecord},
        {R"({"run":"r","event":"outcome","dn":"d","login":"l","outcome":"applied"})",
         TJournalLine::Read},
        {R"({"run":"r","event":"outcome","dn":"d","login":"l","outcome":"maybe"})",
         TJournalLine::Damaged},
        {R"({"run":"r","event":"outcome","dn":null,"login":"l","outcome":"applied"})",
         TJournalLine::Damaged},
        {R"({"run":"r","event":"other","dn":"d","login":"l"})", TJournalLine::Damaged},
        {R"({"run":"r","event":"send","dn":"d","login":"l","old_full_name":null,)"
         R"("new_full_name":"n","old_comment":null})",
         TJournalLine::Damaged},
        {R"({"run":"r","event":"send","dn":"d","login":"l","old_full_name":null,)"
         R"("new_full_name":"n","old_comment":null,"new_comment":{"base64":"@@@"}})",
         TJournalLine::Damaged},
        {R"({"run":"r","event":"send","dn":"d","login":"l","old_full_name":null,)"
         R"("new_full_name":"n","old_comment":null,"new_comment":null,"old_comment_line":null})",
         TJournalLine::Damaged},
    };
    for (const TCase& test : cases) {
        TJournalRecord record;
        EXPECT_EQ(ReadJournalRecord(test.Line, record), test.Expected) << test.Line;
    }
}

const std::string JournalFixture = std::string(CONCORDIX_FIXTURES) + "/journal/journal.jsonl";

// A journal as the program wrote it: a run of writes over an LDIF file that
// spelled values its own way, then its undo, both read back whole.
TEST(JournalRecordTest, ReadsARunOfAJournalAsWritten) {
    const TJournalRun writes = ReadJournalRun(JournalFixture, "20261218T132817Z-a57616");
    ASSERT_EQ(writes.Status, ErrorSuccess) << writes.Message;
    EXPECT_EQ(writes.Message, "");
    // This must stop the test when it fails, since an entry is taken by its index below.
    ASSERT_EQ(writes.Entries.size(), 4u);
    std::vector<std::string> logins;
    for (const TJournalEntry& entry : writes.Entries) {
        logins.push_back(entry.Login);
        EXPECT_EQ(entry.Outcome, TJournalOutcome::Applied) << entry.Login;
    }
    // The entries keep the order in which the accounts were written, which the undo below relies
    // on.
    EXPECT_EQ(logins, (std::vector<std::string>{"pdupont", "joeillet", "hlefevre", "amoreau"}));
    const TJournalEntry& oeillet = writes.Entries[1];
    EXPECT_EQ(oeillet.Dn, "CN=\u0152ILLET Jean-Luc,OU=Eleves,DC=ecole,DC=test");
    EXPECT_EQ(oeillet.OldFullName, "\u0152ILLET Jean-Luc");
    EXPECT_EQ(oeillet.NewFullName, "OEILLET Jean-Luc");
    // The line is kept as the LDIF file spelled it, with its double colon, its base64 and its fold
    // (a newline, then a space), next to the decoded value in OldFullName.
    EXPECT_EQ(oeillet.OldFullNameLine, "displayName:: xZJJTExFVCBK\n ZWFuLUx1Yw==");
    EXPECT_EQ(oeillet.OldCommentLine,
              "comment::\n  S09WQTvFgXVrYXN6O2I7YztkO2U7NjtmOzAzLzExLzIwMTE7Zw==");

    // The undo gives back what the writes replaced, last written first.
    const TJournalRun undo = ReadJournalRun(JournalFixture, "20261218T132823Z-7df1d1");
    ASSERT_EQ(undo.Status, ErrorSuccess) << undo.Message;
    ASSERT_EQ(undo.Entries.size(), 4u);
    EXPECT_EQ(undo.Entries.front().Login, "amoreau");
    // With 4 entries in reverse order, write 1 is undone by entry 3 - 1 = 2, where the old and new
    // names have changed places.
    EXPECT_EQ(undo.Entries[2].NewFullName, oeillet.OldFullName);
    EXPECT_EQ(undo.Entries[2].OldFullName, oeillet.NewFullName);
}

// A run is read whole or refused, with what the undo says of it.
TEST(JournalRecordTest, RefusesARunItCannotReadWhole) {
    const TTempFolder folder;
    std::string fixture;
    ASSERT_EQ(ReadWholeFile(JournalFixture, fixture), ErrorSuccess);
    std::string damaged = fixture;
    const std::string key = R"("new_comment":"KOVA;a;b;c;d;e;6;f;03/04/2011")";
    // Without this check a changed fixture would make replace throw on a position that was not
    // found.
    ASSERT_NE(damaged.find(key), std::string::npos);
    damaged.replace(damaged.find(key), key.size(), R"("new_comment":12)");
    damaged += std::string(R"({"run":"20261218T132817Z-a57616","event":"outcome"})") + "\n";
    const std::string run = "20261218T132817Z-a57616";
    const std::string journal = folder.Write("journal.jsonl", damaged);
    const std::string absent = folder / "absent.jsonl";
    // Messages are in Windows-1252 while paths are in UTF-8, so the path is converted before it is
    // compared.
    const std::string named = Utf8ToWindows1252Exact(journal);
    // Damage counts against the run it belongs to: asking the same journal for another run gives
    // no damaged lines, just a run that is not found. That case and an absent journal share one
    // status, and the message tells them apart.
    const struct {
        std::string Path, Run;
        int Status;
        std::vector<std::size_t> DamagedLines;
        std::string Message; // Windows-1252
    } cases[] = {
        {journal,
         run,
         ErrorInvalidData,
         {1, 17},
         Win1252("Le journal ") + named + Win1252(" est endommagé : lignes 1, 17. La série ") +
             run + Win1252(" n'est pas défaite : rien n'est écrit.")},
        {journal,
         "20990101T000000Z-000000",
         ErrorFileNotFound,
         {},
         Win1252("La série 20990101T000000Z-000000 n'est pas dans le journal ") + named},
        {absent,
         run,
         ErrorFileNotFound,
         {},
         Win1252("Erreur en lisant le journal ") + Utf8ToWindows1252Exact(absent) + " " +
             SystemErrorText(ErrorFileNotFound)},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Path + " " + test.Run);
        const TJournalRun read = ReadJournalRun(test.Path, test.Run);
        EXPECT_EQ(read.Status, test.Status);
        // The damaged run still has readable records, but none may be handed over, or an undo
        // could restore part of a run.
        EXPECT_TRUE(read.Entries.empty());
        EXPECT_EQ(read.DamagedLines, test.DamagedLines);
        EXPECT_EQ(read.Message, test.Message);
    }
}

} // namespace
