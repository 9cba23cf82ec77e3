// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "reconcile/WriteJournal.h"

#include <chrono>
#include <ctime>
#include <random>

#include "reconcile/JournalRecord.h"
#include "system/StateFolder.h"
#include "text/SystemError.h"
#include "text/Windows1252.h"

namespace {

// The time now in UTC, as `format` writes it with strftime.
std::string UtcNow(const char* format) {
    using namespace std::chrono;
    const auto now = floor<seconds>(system_clock::now());
    const auto day = floor<days>(now);
    const year_month_day date(day);
    const hh_mm_ss time(now - day);
    std::tm utc{};
    utc.tm_year = static_cast<int>(date.year()) - 1900;
    utc.tm_mon = static_cast<int>(static_cast<unsigned>(date.month())) - 1;
    utc.tm_mday = static_cast<int>(static_cast<unsigned>(date.day()));
    utc.tm_hour = static_cast<int>(time.hours().count());
    utc.tm_min = static_cast<int>(time.minutes().count());
    utc.tm_sec = static_cast<int>(time.seconds().count());
    char text[32];
    std::strftime(text, sizeof text, format, &utc);
    return text;
}

std::string UtcNow() {
    return UtcNow("%Y-%m-%dT%H:%M:%SZ");
}

// The time of the run and a random part: unique, and sorted as the runs are.
std::string NewRunId() {
    std::random_device random;
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "-%06x", random() & 0xFFFFFFu);
    return UtcNow("%Y%m%dT%H%M%SZ") + suffix;
}

// How long and how much outcomes are kept before they are written.
constexpr std::chrono::milliseconds OutcomesKeptFor{100};
constexpr std::size_t OutcomesKept = 1 << 16;

} // namespace

std::string DefaultJournalPath() {
    return UserStateFile("journal.jsonl");
}

TWriteJournal::TWriteJournal(std::string path, std::string directory, std::string base)
    : Path(std::move(path)), Directory(std::move(directory)), Base(std::move(base)),
      Id(NewRunId()) {}

TWriteJournal::~TWriteJournal() {
    WriteOutcomes();
}

void TWriteJournal::Fail(int status) {
    FailureText =
        Win1252("Le journal des modifications ") + Utf8ToWindows1252Exact(Path) +
        Win1252(" ne peut pas être écrit.\n") + SystemErrorText(status) + "\n" +
        Win1252(AnyRecordWritten ? "Les comptes qui restaient à modifier ne l'ont pas été."
                                 : "Rien n'a été modifié dans l'annuaire.");
}

bool TWriteJournal::Open() {
    if (Path == DefaultJournalPath()) {
        if (const int status = MakeUserStateFolder(); status != ErrorSuccess) {
            Fail(status);
            return false;
        }
    }
    if (const int status = File.Open(Path); status != ErrorSuccess) {
        Fail(status);
        return false;
    }
    return true;
}

bool TWriteJournal::Prepare() {
    return FailureText.empty() && (File.IsOpen() || Open());
}

bool TWriteJournal::Append(const std::string& records, bool sync) {
    // A line cut short (a full disk, a crash) is ended before the first
    // record, so that it never swallows one.
    int status = File.Append(File.EndedMidLine() ? "\n" + records : records);
    if (status == ErrorSuccess && sync) {
        status = File.Flush();
    }
    if (status != ErrorSuccess) {
        Fail(status);
        return false;
    }
    return true;
}

TJournalRecord TWriteJournal::Record(TJournalEvent event, const TAccountWrite& write) const {
    TJournalRecord record;
    record.Run = Id;
    record.Time = UtcNow();
    record.Event = event;
    record.Directory = Directory;
    record.Base = Base;
    record.Dn = write.Info.Read.Key;
    record.Login = write.Login;
    return record;
}

bool TWriteJournal::AboutToSend(std::span<const TAccountWrite* const> writes) {
    if (!Prepare()) {
        return false;
    }
    // The outcomes of the sends before these come first.
    std::string lines = std::move(Outcomes);
    Outcomes.clear();
    for (const TAccountWrite* write : writes) {
        TJournalRecord record = Record(TJournalEvent::Send, *write);
        record.Undoes = UndoneRun;
        record.OldFullName = write->Info.Read.FullName;
        record.NewFullName = write->Info.FullName;
        record.OldComment = write->Info.Read.UsrComment;
        record.NewComment = write->Info.UsrComment;
        record.OldFullNameLine = write->Info.Read.FullNameLine;
        record.OldCommentLine = write->Info.Read.UsrCommentLine;
        lines += WriteJournalRecord(record);
        // Written as they come, a run of many accounts holds no large text.
        if (lines.size() >= (1 << 20)) {
            if (!Append(lines, false)) {
                return false;
            }
            lines.clear();
        }
    }
    // Flushed to disk before anything is sent: a crash after the send still
    // leaves what the account held.
    if (!Append(lines, true)) {
        return false;
    }
    AnyRecordWritten = true;
    return true;
}

void TWriteJournal::Finished(const TAccountWrite& write) {
    if (!File.IsOpen() || !FailureText.empty()) {
        return;
    }
    TJournalRecord record = Record(TJournalEvent::Outcome, write);
    record.Outcome = !write.Answered                ? TJournalOutcome::Unknown
                     : write.Status == ErrorSuccess ? TJournalOutcome::Applied
                                                    : TJournalOutcome::Failed;
    record.Status = write.Status;
    // Not flushed one by one: a lost outcome reads as "unknown", and the undo
    // then goes by what the directory holds. Nor written one by one: they
    // are written together once the first kept has waited a tenth of a
    // second, before the next sends' records and at the end of the run (an
    // LDIF file gives its 30 000 outcomes at once, and under Wine each write
    // is a slow system call). A kill loses those kept, as a power cut loses
    // those not flushed; the records of the sends are flushed as before.
    const auto now = std::chrono::steady_clock::now();
    if (Outcomes.empty()) {
        OutcomesSince = now;
    }
    Outcomes += WriteJournalRecord(record);
    if (Outcomes.size() >= OutcomesKept || now - OutcomesSince >= OutcomesKeptFor) {
        WriteOutcomes();
    }
}

bool TWriteJournal::WriteOutcomes() {
    if (Outcomes.empty() || !File.IsOpen() || !FailureText.empty()) {
        return FailureText.empty();
    }
    const bool written = Append(Outcomes, false);
    Outcomes.clear();
    return written;
}
