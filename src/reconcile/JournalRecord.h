// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "accounts/AccountDatabase.h"

// The journal of directory writes, both ways: its records and their lines as
// the write journal (reconcile/WriteJournal.h) appends them, and a run read
// back from the file for its undo. JSON Lines, UTF-8, one object per line,
// each with its version and the id of its run.
//
//   {"version":1,"run":ID,"time":"2026-12-16T06:45:12Z","kind":"write"|"undo",
//    "event":"send","directory":…,"base":…,"dn":…,"login":…,
//    "old_full_name":…,"new_full_name":…,"old_comment":…,"new_comment":…}
//   {"version":1,"run":ID,"time":…,"event":"outcome","directory":…,"base":…,
//    "dn":…,"login":…,
//    "outcome":"applied"|"failed"|"unknown","status":N}
//
// Texts are the directory's own bytes: a string when they are UTF-8, an
// object {"base64": …} when they are not, null when the attribute is absent.
// A send of an undo run also names the run it undoes ("undoes"), and a send
// of a file's values how the file spelled them ("old_full_name_line",
// "old_comment_line").

inline constexpr int JournalVersion = 1;

enum class TJournalEvent {
    Send,    // what an account held and is given, before it is sent
    Outcome, // what came of it
};

enum class TJournalOutcome {
    None, // no outcome recorded (a send record, or a run cut short)
    Applied,
    Failed,
    Unknown, // no answer came
};

// The account a record names, and what a send gives it: the texts before
// and after, and how a file spelled the old ones (empty: it did not say).
struct TJournalChange {
    std::string Dn;
    std::string Login;
    TDirectoryText OldFullName, NewFullName;
    TDirectoryText OldComment, NewComment;
    std::string OldFullNameLine, OldCommentLine;

    bool operator==(const TJournalChange&) const = default;
};

struct TJournalRecord : TJournalChange {
    int Version = JournalVersion;
    std::string Run;
    std::string Time; // UTC, 2026-12-16T06:45:12Z
    TJournalEvent Event = TJournalEvent::Send;
    TDirectoryText Directory; // the directory's URI or LDIF path
    TDirectoryText Base;      // its base DN
    // A send's: the run it undoes (its kind is "undo" when there is one).
    std::string Undoes;
    // An outcome's.
    TJournalOutcome Outcome = TJournalOutcome::None;
    int Status = 0;

    bool operator==(const TJournalRecord&) const = default;
};

// The record's line, with its line feed.
std::string WriteJournalRecord(const TJournalRecord& record);

enum class TJournalLine {
    NotARecord, // not a JSON object with a run (the end of one a crash cut)
    Damaged,    // a record of `Run`, but not one that can be read whole
    Read,
};

// Reads `line` (without its line feed) into `record`. A record is read whole
// or refused: the event, the account (dn and login, both texts), a send's
// four texts (null when absent, but present) and the spellings it may have,
// an outcome's outcome. The version, time, directory, base, undone run and
// status are taken when they are there and keep their defaults otherwise:
// the undo does not need them.
TJournalLine ReadJournalRecord(std::string_view line, TJournalRecord& record);

// One account of a journaled run: what it held before and what was written,
// and what came of it.
struct TJournalEntry : TJournalChange {
    TJournalOutcome Outcome = TJournalOutcome::None;
};

// A run as its journal holds it.
struct TJournalRun {
    // 0; ErrorFileNotFound when the run is not there; ErrorInvalidData when a
    // record of the run is damaged (a value that is not a text, invalid
    // base64, a missing key, a line over 16 MiB); or the status of reading
    // the file.
    int Status = 0;
    std::vector<TJournalEntry> Entries; // in the order they were sent; none unless read
    std::vector<std::size_t> DamagedLines;
    std::string Message; // why the run cannot be undone (French, Windows-1252)
};

// The accounts of run `runId` in the journal at `path`, read line by line
// (memory follows the run, not the file). A record of the run is read whole
// or the run is refused; lines that are not records (the end of one cut by
// a crash) are skipped.
TJournalRun ReadJournalRun(const std::string& path, const std::string& runId);
