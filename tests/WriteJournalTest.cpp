// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "reconcile/WriteJournal.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/TempFolder.h"

namespace {

// Each record of the journal at `path`: its event and its login.
std::vector<std::string> Records(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<std::string> records;
    for (std::string line; std::getline(file, line);) {
        TJournalRecord record;
        EXPECT_EQ(ReadJournalRecord(line, record), TJournalLine::Read) << line;
        records.push_back((record.Event == TJournalEvent::Send ? "send " : "outcome ") +
                          record.Login);
    }
    return records;
}

void Answer(TWriteJournal& journal, TAccountWrite& write) {
    write.Status = 0;
    write.Answered = true;
    journal.Finished(write);
}

// The records of the sends are in the file before anything is sent; the
// outcomes, written together rather than one by one, come before the next
// sends' records and are all in the file once the run is over.
TEST(WriteJournalTest, OutcomesComeBeforeTheNextSendsAndAllOnceTheRunEnds) {
    TTempFolder folder;
    const std::string path = folder / "journal.jsonl";
    std::vector<TAccountWrite> writes(3);
    for (std::size_t i = 0; i < writes.size(); ++i) {
        writes[i].Login = "a" + std::to_string(i);
        writes[i].Info.Read.Key = "CN=" + writes[i].Login + ",DC=t";
        writes[i].Info.FullName = TDirectoryText("DAVID Luc");
    }
    {
        TWriteJournal journal(path, "annuaire.ldif", "DC=t");
        const TAccountWrite* first[] = {&writes[0], &writes[1]};
        ASSERT_TRUE(journal.AboutToSend(first));
        EXPECT_EQ(Records(path), (std::vector<std::string>{"send a0", "send a1"}));
        Answer(journal, writes[0]);
        Answer(journal, writes[1]);
        const TAccountWrite* second[] = {&writes[2]};
        ASSERT_TRUE(journal.AboutToSend(second));
        EXPECT_EQ(Records(path), (std::vector<std::string>{"send a0", "send a1", "outcome a0",
                                                           "outcome a1", "send a2"}));
        Answer(journal, writes[2]);
    }
    EXPECT_EQ(Records(path), (std::vector<std::string>{"send a0", "send a1", "outcome a0",
                                                       "outcome a1", "send a2", "outcome a2"}));
}

} // namespace
