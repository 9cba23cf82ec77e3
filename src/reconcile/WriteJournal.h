// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <chrono>
#include <string>

#include "accounts/AccountDatabase.h"
#include "reconcile/JournalRecord.h"
#include "system/DurableFile.h"

// The journal of directory writes: before an account's change is sent, a
// record of what it held and what it is given, flushed to disk; after the
// answer, a record of the outcome (reconcile/JournalRecord.h), so that a run
// can be undone.

// journal.jsonl in the per-user state folder ($XDG_STATE_HOME/concordix,
// ~/.local/state/concordix, %LOCALAPPDATA%\Concordix).
std::string DefaultJournalPath();

class TWriteJournal final : public TWriteListener {
public:
    // `directory` is the directory's URI or LDIF path, `base` its base DN.
    TWriteJournal(std::string path, std::string directory, std::string base);
    // Writes the outcomes still kept.
    ~TWriteJournal() override;
    TWriteJournal(const TWriteJournal&) = delete;
    TWriteJournal& operator=(const TWriteJournal&) = delete;

    // Makes this run an undo of `runId`.
    void Undoes(std::string runId) { UndoneRun = std::move(runId); }

    // Opens the file (its folder 0700, the file 0600): a regular file, not
    // reached through a symbolic link. False, with the failure kept, when it
    // cannot.
    bool Prepare() override;
    // Writes the records, flushed to disk; false, with nothing sent, when it
    // cannot.
    bool AboutToSend(std::span<const TAccountWrite* const> writes) override;
    void Finished(const TAccountWrite& write) override;

    const std::string& RunId() const { return Id; }
    // Whether a record of this run reached the file.
    bool Started() const { return AnyRecordWritten; }
    // Why the journal stopped the run (French, Windows-1252); empty otherwise.
    const std::string& Failure() const { return FailureText; }
    void RunEnded() override { WriteOutcomes(); }
    std::string WhyStopped() const override { return FailureText; }

private:
    bool Open();
    // The record of `write` in this run, its members of `event` yet to give.
    TJournalRecord Record(TJournalEvent event, const TAccountWrite& write) const;
    bool Append(const std::string& records, bool sync);
    // Writes the outcomes kept since the last write.
    bool WriteOutcomes();
    void Fail(int status);

    std::string Path;
    std::string Directory;
    std::string Base;
    std::string Id;
    std::string UndoneRun;
    std::string FailureText;
    TAppendedFile File;
    bool AnyRecordWritten = false;
    std::string Outcomes; // records not yet written, the first kept since OutcomesSince
    std::chrono::steady_clock::time_point OutcomesSince;
};
