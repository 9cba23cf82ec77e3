// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "reconcile/JournalRecord.h"

#include <nlohmann/json.hpp>

#include "text/Base64.h"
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
