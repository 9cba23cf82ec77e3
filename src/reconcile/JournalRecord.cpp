// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "reconcile/JournalRecord.h"

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <utility>

#include "system/FileIdentity.h"
#include "system/WholeFile.h"
#include "text/Base64.h"
#include "text/SystemError.h"
#include "text/Windows1252.h"

namespace {

using TJson = nlohmann::json;

constexpr const char* OutcomeNames[] = {"", "applied", "failed", "unknown"};

// A directory text as the journal keeps it, byte for byte.
TJson TextValue(const TDirectoryText& text) {
    if (!text) {
        return nullptr;
    }
    if (IsValidUtf8(*text)) {
        return *text;
    }
    return TJson{{"base64", EncodeBase64(*text)}};
}

// A text of a record, or false when it is not one: a string, {"base64": …}
// with valid base64, or null (absent). A missing key is damage too.
bool ReadText(const TJson& record, const char* key, TDirectoryText& text) {
    const auto found = record.find(key);
    if (found == record.end()) {
        return false;
    }
    if (found->is_null()) {
        text.reset();
        return true;
    }
    if (found->is_string()) {
        text = found->get<std::string>();
        return true;
    }
    if (found->is_object() && found->size() == 1 && found->contains("base64") &&
        (*found)["base64"].is_string()) {
        std::string bytes;
        if (DecodeBase64((*found)["base64"].get<std::string>(), bytes)) {
            text = std::move(bytes);
            return true;
        }
    }
    return false;
}

// A text that must be there and not null.
bool ReadPresentText(const TJson& record, const char* key, std::string& text) {
    TDirectoryText read;
    if (!ReadText(record, key, read) || !read) {
        return false;
    }
    text = std::move(*read);
    return true;
}

// A spelling the record may hold: absent is none, anything but a text is
// damage.
bool ReadSpelling(const TJson& record, const char* key, std::string& line) {
    if (!record.contains(key)) {
        line.clear();
        return true;
    }
    return ReadPresentText(record, key, line);
}

// A member the undo does without: taken when it has its type, else left.
void ReadOptional(const TJson& record, const char* key, std::string& text) {
    if (const auto found = record.find(key); found != record.end() && found->is_string()) {
        text = found->get<std::string>();
    }
}

void ReadOptional(const TJson& record, const char* key, int& number) {
    if (const auto found = record.find(key); found != record.end() && found->is_number_integer()) {
        number = found->get<int>();
    }
}

void ReadOptional(const TJson& record, const char* key, TDirectoryText& text) {
    if (TDirectoryText read; ReadText(record, key, read)) {
        text = std::move(read);
    }
}

bool ReadSend(const TJson& json, TJournalRecord& record) {
    ReadOptional(json, "undoes", record.Undoes);
    return ReadText(json, "old_full_name", record.OldFullName) &&
           ReadText(json, "new_full_name", record.NewFullName) &&
           ReadText(json, "old_comment", record.OldComment) &&
           ReadText(json, "new_comment", record.NewComment) &&
           ReadSpelling(json, "old_full_name_line", record.OldFullNameLine) &&
           ReadSpelling(json, "old_comment_line", record.OldCommentLine);
}

bool ReadOutcome(const TJson& json, TJournalRecord& record) {
    ReadOptional(json, "status", record.Status);
    const auto outcome = json.find("outcome");
    if (outcome == json.end() || !outcome->is_string()) {
        return false;
    }
    for (int kind = 1; kind < static_cast<int>(std::size(OutcomeNames)); ++kind) {
        if (*outcome == OutcomeNames[kind]) {
            record.Outcome = static_cast<TJournalOutcome>(kind);
            return true;
        }
    }
    return false;
}

bool ReadEvent(const TJson& json, TJournalRecord& record) {
    const auto event = json.find("event");
    if (event == json.end() || !event->is_string() || !ReadPresentText(json, "dn", record.Dn) ||
        !ReadPresentText(json, "login", record.Login)) {
        return false;
    }
    if (*event == "send") {
        record.Event = TJournalEvent::Send;
        return ReadSend(json, record);
    }
    if (*event == "outcome") {
        record.Event = TJournalEvent::Outcome;
        return ReadOutcome(json, record);
    }
    return false;
}

} // namespace

std::string WriteJournalRecord(const TJournalRecord& record) {
    TJson json = {
        {"version", record.Version},
        {"run", record.Run},
        {"time", record.Time},
        {"directory", TextValue(record.Directory)},
        {"base", TextValue(record.Base)},
        {"dn", TextValue(record.Dn)},
        {"login", TextValue(record.Login)},
    };
    if (record.Event == TJournalEvent::Outcome) {
        json["event"] = "outcome";
        json["outcome"] = OutcomeNames[static_cast<int>(record.Outcome)];
        json["status"] = record.Status;
        return json.dump() + '\n';
    }
    json["event"] = "send";
    json["kind"] = record.Undoes.empty() ? "write" : "undo";
    json["old_full_name"] = TextValue(record.OldFullName);
    json["new_full_name"] = TextValue(record.NewFullName);
    json["old_comment"] = TextValue(record.OldComment);
    json["new_comment"] = TextValue(record.NewComment);
    // How the file spelled what is replaced: its undo writes it back so.
    if (!record.OldFullNameLine.empty()) {
        json["old_full_name_line"] = TextValue(record.OldFullNameLine);
    }
    if (!record.OldCommentLine.empty()) {
        json["old_comment_line"] = TextValue(record.OldCommentLine);
    }
    if (!record.Undoes.empty()) {
        json["undoes"] = record.Undoes;
    }
    return json.dump() + '\n';
}

TJournalLine ReadJournalRecord(std::string_view line, TJournalRecord& record) {
    record = TJournalRecord{};
    const TJson json = TJson::parse(line, nullptr, false);
    if (!json.is_object()) {
        return TJournalLine::NotARecord;
    }
    const auto run = json.find("run");
    if (run == json.end() || !run->is_string()) {
        return TJournalLine::NotARecord;
    }
    record.Run = run->get<std::string>();
    ReadOptional(json, "version", record.Version);
    ReadOptional(json, "time", record.Time);
    ReadOptional(json, "directory", record.Directory);
    ReadOptional(json, "base", record.Base);
    return ReadEvent(json, record) ? TJournalLine::Read : TJournalLine::Damaged;
}

namespace {

// The longest journal line read: a record holds a few short directory
// values, and a longer line is damage, refused without holding it whole.
constexpr std::size_t MaxRecordBytes = std::size_t{16} << 20;

// Hands each line of a regular file (without its line feed) to `line`, a
// block at a time, and the number of each line longer than MaxRecordBytes
// to `overLong` instead, without keeping it. 0 or a Windows status.
int ForEachLine(const std::string& path, const std::function<void(std::string_view)>& line,
                const std::function<void(std::size_t)>& overLong) {
    std::string pending;
    std::size_t number = 0;
    bool tooLong = false; // the current line went over the limit
    const auto end = [&](std::string_view text) {
        ++number;
        if (tooLong) {
            overLong(number);
        } else {
            line(text);
        }
        pending.clear();
        tooLong = false;
    };
    const auto keep = [&](std::string_view part) {
        tooLong = tooLong || pending.size() + part.size() > MaxRecordBytes;
        if (tooLong) {
            std::string().swap(pending);
        } else {
            pending.append(part);
        }
    };
    const int status = ReadFilePieces(path, [&](std::string_view chunk) {
        for (auto at = chunk.find('\n'); at != std::string_view::npos; at = chunk.find('\n')) {
            if (pending.empty() && !tooLong) {
                end(chunk.substr(0, at));
            } else {
                keep(chunk.substr(0, at));
                end(pending);
            }
            chunk.remove_prefix(at + 1);
        }
        keep(chunk);
        return true;
    });
    if (status == ErrorSuccess && (!pending.empty() || tooLong)) {
        end(pending);
    }
    return status;
}

// One record of the run: its entry, or its outcome.
void AddRecord(TJournalRecord&& record, std::vector<TJournalEntry>& entries,
               std::map<std::pair<std::string, std::string>, std::size_t>& byAccount) {
    std::pair<std::string, std::string> key(record.Dn, record.Login);
    if (record.Event == TJournalEvent::Outcome) {
        if (const auto sent = byAccount.find(key); sent != byAccount.end()) {
            entries[sent->second].Outcome = record.Outcome;
        }
        return;
    }
    TJournalEntry entry;
    static_cast<TJournalChange&>(entry) = std::move(record);
    byAccount[std::move(key)] = entries.size();
    entries.push_back(std::move(entry));
}

// Why `run` of the journal at `path` cannot be undone.
std::string ReadFailureMessage(const std::string& path, const std::string& runId,
                               const TJournalRun& run) {
    const std::string journal = Utf8ToWindows1252Exact(path);
    if (run.Status == ErrorInvalidData && !run.DamagedLines.empty()) {
        std::string lines;
        for (const std::size_t line : run.DamagedLines) {
            lines += (lines.empty() ? "" : ", ") + std::to_string(line);
        }
        return Win1252("Le journal ") + journal + Win1252(" est endommagé : ") +
               (run.DamagedLines.size() > 1 ? "lignes " : "ligne ") + lines +
               Win1252(". La série ") + Utf8ToWindows1252Exact(runId) +
               Win1252(" n'est pas défaite : rien n'est écrit.");
    }
    if (run.Status == ErrorFileNotFound && PathExists(path)) {
        return Win1252("La série ") + Utf8ToWindows1252Exact(runId) +
               Win1252(" n'est pas dans le journal ") + journal;
    }
    return Win1252("Erreur en lisant le journal ") + journal + " " + SystemErrorText(run.Status);
}

} // namespace

TJournalRun ReadJournalRun(const std::string& path, const std::string& runId) {
    TJournalRun run;
    std::map<std::pair<std::string, std::string>, std::size_t> byAccount;
    std::size_t number = 0;
    TJournalRecord record;
    const auto overLong = [&](std::size_t line) {
        number = line;
        run.DamagedLines.push_back(line); // whoever's record it is, it cannot be read
    };
    run.Status = ForEachLine(
        path,
        [&](std::string_view line) {
            ++number;
            const TJournalLine read = ReadJournalRecord(line, record);
            // A line that is not a record (the end of one a crash cut) is nobody's.
            if (read == TJournalLine::NotARecord || record.Run != runId) {
                return;
            }
            // A record of the run is read whole or refused: a guess would undo
            // the wrong thing.
            if (read == TJournalLine::Damaged) {
                run.DamagedLines.push_back(number);
            } else {
                AddRecord(std::move(record), run.Entries, byAccount);
            }
        },
        overLong);
    if (run.Status == ErrorSuccess && !run.DamagedLines.empty()) {
        run.Status = ErrorInvalidData;
    } else if (run.Status == ErrorSuccess && run.Entries.empty()) {
        run.Status = ErrorFileNotFound;
    }
    if (run.Status != ErrorSuccess) {
        run.Entries.clear();
        run.Message = ReadFailureMessage(path, runId, run);
    }
    return run;
}
