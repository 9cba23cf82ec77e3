#include "batch/UndoRun.h"

#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "batch/BatchModeReport.h"
#include "text/Base64.h"
#include "text/SystemError.h"
#include "text/TextFile.h"

namespace {

// A text as the journal keeps it: a string, {"base64": …} or null.
TDirectoryText TextOf(const nlohmann::json& record, const char* key) {
    const auto found = record.find(key);
    if (found == record.end() || found->is_null()) {
        return std::nullopt;
    }
    if (found->is_object() && found->contains("base64") && (*found)["base64"].is_string()) {
        std::string bytes;
        return DecodeBase64((*found)["base64"].get<std::string>(), bytes) ? TDirectoryText(bytes)
                                                                          : std::nullopt;
    }
    return found->is_string() ? TDirectoryText(found->get<std::string>()) : std::nullopt;
}

std::string Text(const TDirectoryText& text) {
    return text.value_or(std::string());
}

const char* ActionName(TUndoAction action) {
    switch (action) {
    case TUndoAction::Restore:
        return "a_restaurer";
    case TUndoAction::AlreadyThere:
        return "deja_restaure";
    case TUndoAction::ChangedSince:
        return "change_depuis_laisse";
    case TUndoAction::NotFound:
        return "introuvable_laisse";
    case TUndoAction::NeverApplied:
        return "jamais_ecrit";
    case TUndoAction::Restored:
        return "restaure";
    case TUndoAction::RestoreFailed:
        return "echec";
    }
    return "";
}

} // namespace

int ReadJournalRun(const std::string& path, const std::string& runId,
                   std::vector<TJournalEntry>& entries) {
    entries.clear();
    std::string bytes;
    if (const int status = ReadWholeFile(path, bytes); status != 0) {
        return status;
    }
    std::map<std::pair<std::string, std::string>, std::size_t> byAccount;
    std::istringstream lines(bytes);
    std::string line;
    while (std::getline(lines, line)) {
        const nlohmann::json record = nlohmann::json::parse(line, nullptr, false);
        if (!record.is_object() || record.value("run", std::string()) != runId) {
            continue;
        }
        const std::string event = record.value("event", std::string());
        const std::pair key{Text(TextOf(record, "dn")), Text(TextOf(record, "login"))};
        if (event == "send") {
            TJournalEntry entry;
            entry.Dn = key.first;
            entry.Login = key.second;
            entry.OldFullName = TextOf(record, "old_full_name");
            entry.NewFullName = TextOf(record, "new_full_name");
            entry.OldComment = TextOf(record, "old_comment");
            entry.NewComment = TextOf(record, "new_comment");
            byAccount[key] = entries.size();
            entries.push_back(std::move(entry));
        } else if (event == "outcome") {
            const auto sent = byAccount.find(key);
            if (sent != byAccount.end()) {
                entries[sent->second].Outcome = record.value("outcome", std::string());
            }
        }
    }
    return entries.empty() ? ErrorFileNotFound : ErrorSuccess;
}

std::vector<TUndoStep> PlanUndo(TAccountDatabase& database,
                                const std::vector<TJournalEntry>& entries) {
    std::vector<TUndoStep> steps;
    std::vector<std::string> logins;
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        TUndoStep step;
        step.Entry = *entry;
        // A failed write changed nothing; an answer that never came, or a
        // crash before it, is judged by what the account holds.
        if (entry->Outcome != "failed") {
            logins.push_back(entry->Login);
        }
        steps.push_back(std::move(step));
    }
    std::vector<TUserInfo3> infos;
    std::vector<int> statuses;
    if (!logins.empty()) {
        database.UserGetInfos(logins, infos, statuses);
    }
    std::size_t read = 0;
    for (TUndoStep& step : steps) {
        if (step.Entry.Outcome == "failed") {
            step.Action = TUndoAction::NeverApplied;
            continue;
        }
        const std::size_t i = read++;
        step.Status = statuses[i];
        if (statuses[i] != ErrorSuccess) {
            step.Action = TUndoAction::NotFound;
            continue;
        }
        step.Current = std::move(infos[i]);
        step.CurrentFullName = step.Current.Read.FullName;
        step.CurrentComment = step.Current.Read.UsrComment;
        const TJournalEntry& entry = step.Entry;
        if (step.Current.Read.Key != entry.Dn) {
            step.Action = TUndoAction::ChangedSince; // another entry holds the login now
        } else if (step.CurrentFullName == entry.NewFullName &&
                   step.CurrentComment == entry.NewComment &&
                   (entry.NewFullName != entry.OldFullName ||
                    entry.NewComment != entry.OldComment)) {
            step.Action = TUndoAction::Restore;
        } else if (step.CurrentFullName == entry.OldFullName &&
                   step.CurrentComment == entry.OldComment) {
            step.Action = TUndoAction::AlreadyThere;
        } else {
            step.Action = TUndoAction::ChangedSince;
        }
    }
    return steps;
}

void ApplyUndo(TAccountDatabase& database, std::vector<TUndoStep>& steps,
               TWriteListener& listener) {
    std::vector<TAccountWrite> writes;
    std::vector<TUndoStep*> restored;
    for (TUndoStep& step : steps) {
        if (step.Action != TUndoAction::Restore) {
            continue;
        }
        TAccountWrite write;
        write.Login = step.Entry.Login;
        write.Info = step.Current;
        write.Info.FullName = step.Entry.OldFullName;
        write.Info.UsrComment = step.Entry.OldComment;
        writes.push_back(std::move(write));
        restored.push_back(&step);
    }
    // A run of writes stops at its first failure; the undo goes on past an
    // account changed in the meantime, which is left alone like the others.
    for (std::size_t start = 0; start < writes.size();) {
        database.UserSetInfos(std::span(writes).subspan(start), listener);
        std::size_t next = start;
        bool changedSince = false;
        while (next < writes.size() && writes[next].Status != WriteNotSent) {
            changedSince = changedSince || writes[next].Status == ErrorRevisionMismatch;
            ++next;
        }
        if (!changedSince || next == start) {
            break;
        }
        start = next;
    }
    for (std::size_t i = 0; i < writes.size(); ++i) {
        TUndoStep& step = *restored[i];
        step.Status = writes[i].Status;
        step.Action = writes[i].Status == ErrorSuccess            ? TUndoAction::Restored
                      : writes[i].Status == ErrorRevisionMismatch ? TUndoAction::ChangedSince
                                                                  : TUndoAction::RestoreFailed;
    }
}

std::string UndoReportCsv(const std::vector<TUndoStep>& steps) {
    std::string csv = "login,dn,restore_full_name,restore_comment,current_full_name,"
                      "current_comment,action\r\n";
    for (const TUndoStep& step : steps) {
        for (const std::string& field :
             {step.Entry.Login, step.Entry.Dn, Text(step.Entry.OldFullName),
              Text(step.Entry.OldComment), Text(step.CurrentFullName), Text(step.CurrentComment)}) {
            csv += CsvField(field);
            csv += ',';
        }
        csv += ActionName(step.Action);
        csv += "\r\n";
    }
    return csv;
}
