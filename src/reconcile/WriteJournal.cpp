// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "reconcile/WriteJournal.h"

#include <chrono>
#include <ctime>
#include <nlohmann/json.hpp>
#include <random>

#include "system/StateFolder.h"
#include "text/Base64.h"
#include "text/SystemError.h"
#include "text/Windows1252.h"

namespace {

constexpr int JournalVersion = 1;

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

// A directory text as the journal keeps it, byte for byte.
nlohmann::json TextValue(const TDirectoryText& text) {
    if (!text) {
        return nullptr;
    }
    if (IsValidUtf8(*text)) {
        return *text;
    }
    return nlohmann::json{{"base64", EncodeBase64(*text)}};
}

} // namespace

std::string DefaultJournalPath() {
    return UserStateFile("journal.jsonl");
}

TWriteJournal::TWriteJournal(std::string path, std::string directory, std::string base)
    : Path(std::move(path)), Directory(std::move(directory)), Base(std::move(base)),
      Id(NewRunId()) {}

TWriteJournal::~TWriteJournal() = default;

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

bool TWriteJournal::AboutToSend(std::span<const TAccountWrite* const> writes) {
    if (!Prepare()) {
        return false;
    }
    std::string lines;
    for (const TAccountWrite* write : writes) {
        nlohmann::json record = {
            {"version", JournalVersion},
            {"run", Id},
            {"time", UtcNow()},
            {"kind", UndoneRun.empty() ? "write" : "undo"},
            {"event", "send"},
            {"directory", TextValue(Directory)},
            {"base", TextValue(Base)},
            {"dn", TextValue(write->Info.Read.Key)},
            {"login", TextValue(write->Login)},
            {"old_full_name", TextValue(write->Info.Read.FullName)},
            {"new_full_name", TextValue(write->Info.FullName)},
            {"old_comment", TextValue(write->Info.Read.UsrComment)},
            {"new_comment", TextValue(write->Info.UsrComment)},
        };
        // How the file spelled what is replaced: its undo writes it back so.
        if (!write->Info.Read.FullNameLine.empty()) {
            record["old_full_name_line"] = TextValue(write->Info.Read.FullNameLine);
        }
        if (!write->Info.Read.UsrCommentLine.empty()) {
            record["old_comment_line"] = TextValue(write->Info.Read.UsrCommentLine);
        }
        if (!UndoneRun.empty()) {
            record["undoes"] = UndoneRun;
        }
        lines += record.dump();
        lines += '\n';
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
    const char* outcome = !write.Answered                ? "unknown"
                          : write.Status == ErrorSuccess ? "applied"
                                                         : "failed";
    const nlohmann::json record = {
        {"version", JournalVersion},
        {"run", Id},
        {"time", UtcNow()},
        {"event", "outcome"},
        {"directory", TextValue(Directory)},
        {"base", TextValue(Base)},
        {"dn", TextValue(write.Info.Read.Key)},
        {"login", TextValue(write.Login)},
        {"outcome", outcome},
        {"status", write.Status},
    };
    // Not flushed one by one: a lost outcome reads as "unknown", and the undo
    // then goes by what the directory holds.
    Append(record.dump() + "\n", false);
}
