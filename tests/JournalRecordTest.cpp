// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "reconcile/JournalRecord.h"

#include <gtest/gtest.h>

#include <string>

namespace {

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

const std::string Head = R"({"base":"DC=example","directory":"ldap://dc.example",)"
                         R"("dn":"CN=Jean Dupont,DC=example",)";
const std::string Tail = R"("run":"20261216T064512Z-00abcd","time":"2026-12-16T06:45:12Z",)"
                         R"("version":1})"
                         "\n";

// The lines are the journal's format, byte for byte: journals already written
// must still be read, and other tools read them.
TEST(JournalRecordTest, WritesTheJournalsLines) {
    TJournalRecord send = Account(TJournalEvent::Send);
    send.NewFullName = "Jean Dupont";
    send.OldComment = "\xE9t\xE9"; // not UTF-8
    send.NewComment = "x";
    EXPECT_EQ(WriteJournalRecord(send),
              Head + R"("event":"send","kind":"write","login":"jdupont","new_comment":"x",)" +
                  R"("new_full_name":"Jean Dupont","old_comment":{"base64":"6XTp"},)" +
                  R"("old_full_name":null,)" + Tail);

    send.Undoes = "20261215T101010Z-001234";
    send.OldFullNameLine = "cn: Jean";
    EXPECT_EQ(WriteJournalRecord(send),
              Head + R"("event":"send","kind":"undo","login":"jdupont","new_comment":"x",)" +
                  R"("new_full_name":"Jean Dupont","old_comment":{"base64":"6XTp"},)" +
                  R"("old_full_name":null,"old_full_name_line":"cn: Jean",)" +
                  R"("run":"20261216T064512Z-00abcd","time":"2026-12-16T06:45:12Z",)" +
                  R"("undoes":"20261215T101010Z-001234","version":1})" + "\n");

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
    send.OldComment = std::string("\xE9t\xE9\0", 4);
    send.OldFullNameLine = "cn:: SmVhbg==";
    send.OldCommentLine = "description: \xE9t\xE9";
    TJournalRecord outcome = Account(TJournalEvent::Outcome);
    outcome.Outcome = TJournalOutcome::Unknown;
    outcome.Status = 59;
    for (const TJournalRecord& written : {send, outcome}) {
        std::string line = WriteJournalRecord(written);
        line.pop_back();
        TJournalRecord read;
        EXPECT_EQ(ReadJournalRecord(line, read), TJournalLine::Read) << line;
        EXPECT_EQ(read, written) << line;
    }
}

// A record of a run is read whole or refused; a line without a run is
// nobody's.
TEST(JournalRecordTest, RefusesWhatItCannotReadWhole) {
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

} // namespace
