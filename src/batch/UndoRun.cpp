// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "batch/UndoRun.h"

#include "batch/BatchModeReport.h"
#include "system/ErrorCodes.h"

namespace {

// Plans the undo of a journaled run, carries it out and renders it as CSV. PlanUndo reads the
// accounts again in one call and gives each step an action by comparing their present texts with
// the journal's old and new ones. ApplyUndo then takes the same steps, writes the old texts back
// where the action is Restore, and replaces that action with the outcome. The steps hold all that
// passes between the two, so the CSV can be made after either.
std::string Text(const TDirectoryText& text) {
    return text.value_or(std::string());
}

// The report's name of each action, in the order of TUndoAction.
constexpr const char* ActionNames[] = {
    "to_restore",
    "already_restored",
    "changed_since_left_alone",
    "not_found_left_alone",
    "never_written",
    "restored",
    "failed",
};
// Stops the build when the enum and the names differ in count, provided RestoreFailed stays last.
// It cannot see two names swapped.
static_assert(std::size(ActionNames) == static_cast<std::size_t>(TUndoAction::RestoreFailed) + 1);

const char* ActionName(TUndoAction action) {
    return ActionNames[static_cast<int>(action)];
}

} // namespace

std::vector<TUndoStep> PlanUndo(TAccountDatabase& database,
                                const std::vector<TJournalEntry>& entries) {
    std::vector<TUndoStep> steps;
    std::vector<std::string> logins;
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        TUndoStep step;
        step.Entry = *entry;
        // A failed write changed nothing; an answer that never came, or a
        // crash before it, is judged by what the account holds.
        if (entry->Outcome != TJournalOutcome::Failed) {
            // Gathered in the order of the steps, which the pairing below relies on.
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
        if (step.Entry.Outcome == TJournalOutcome::Failed) {
            step.Action = TUndoAction::NeverApplied;
            continue;
        }
        // Failed entries were not read, so the answers have an index of their own: with steps
        // failed, written, written, the second step takes answer 0 and the third answer 1.
        const std::size_t i = read++;
        step.Status = statuses[i];
        // Any status but success ends here; Status keeps the code itself.
        if (statuses[i] != ErrorSuccess) {
            step.Action = TUndoAction::NotFound;
            continue;
        }
        step.Current = std::move(infos[i]);
        step.CurrentFullName = step.Current.Read.FullName;
        step.CurrentComment = step.Current.Read.UsrComment;
        const TJournalEntry& entry = step.Entry;
        // Tested before the texts, which could match by chance on another entry.
        if (step.Current.Read.Key != entry.Dn) {
            step.Action = TUndoAction::ChangedSince; // another entry holds the login now
        } else if (step.CurrentFullName == entry.NewFullName &&
                   step.CurrentComment == entry.NewComment &&
                   (entry.NewFullName != entry.OldFullName ||
                    entry.NewComment != entry.OldComment)) {
            // Requires that the run changed at least one text. When old and new are the same, the
            // next test answers AlreadyThere and no useless write is planned.
            step.Action = TUndoAction::Restore;
        } else if (step.CurrentFullName == entry.OldFullName &&
                   step.CurrentComment == entry.OldComment) {
            step.Action = TUndoAction::AlreadyThere;
        } else {
            // Also reached when only one of the two texts was changed since: the account is left
            // alone whole, not half restored.
            step.Action = TUndoAction::ChangedSince;
        }
    }
    return steps;
}

void ApplyUndo(TAccountDatabase& database, std::vector<TUndoStep>& steps,
               TWriteListener& listener) {
    std::vector<TAccountWrite> writes;
    // Runs parallel to `writes`: restored[i] is the step behind writes[i]. The pointers hold
    // because `steps` is not resized here.
    std::vector<TUndoStep*> restored;
    for (TUndoStep& step : steps) {
        if (step.Action != TUndoAction::Restore) {
            continue;
        }
        TAccountWrite write;
        write.Login = step.Entry.Login;
        // Starts from the record as PlanUndo read it; only the texts and their lines are then
        // replaced by the journal's old ones.
        write.Info = ChangeOf(step.Current);
        write.Info.FullName = step.Entry.OldFullName;
        write.Info.UsrComment = step.Entry.OldComment;
        write.Info.FullNameLine = step.Entry.OldFullNameLine;
        write.Info.UsrCommentLine = step.Entry.OldCommentLine;
        writes.push_back(std::move(write));
        restored.push_back(&step);
    }
    // With nothing to restore, Prepare is not called at all.
    if (writes.empty() || !listener.Prepare()) {
        return; // a journal that cannot be kept stops the undo before the database is held
    }
    // A run of writes stops at its first failure; the undo goes on past an
    // account changed in the meantime, which is left alone like the others.
    for (std::size_t start = 0; start < writes.size();) {
        // The span views `writes` itself, so the statuses read below are those this call left
        // there.
        database.UserSetInfos(std::span(writes).subspan(start), listener);
        std::size_t next = start;
        bool changedSince = false;
        // With five writes and the third refused as changed, the statuses read success, success,
        // mismatch, not sent, not sent: `next` stops at 3, and the next pass starts with the
        // fourth.
        while (next < writes.size() && writes[next].Status != WriteNotSent) {
            changedSince = changedSince || writes[next].Status == ErrorRevisionMismatch;
            ++next;
        }
        // A failure of another kind ends the undo, as does a pass that sent nothing, which would
        // otherwise repeat for ever.
        if (!changedSince || next == start) {
            break;
        }
        start = next;
    }
    for (std::size_t i = 0; i < writes.size(); ++i) {
        // Writes left unsent after such a stop become RestoreFailed too, with WriteNotSent as
        // their status.
        TUndoStep& step = *restored[i];
        step.Status = writes[i].Status;
        step.Action = writes[i].Status == ErrorSuccess            ? TUndoAction::Restored
                      : writes[i].Status == ErrorRevisionMismatch ? TUndoAction::ChangedSince
                                                                  : TUndoAction::RestoreFailed;
    }
}

std::string UndoReportCsv(const std::vector<TUndoStep>& steps) {
    std::string csv = "login,dn,restore_full_name,restore_comment,current_full_name,"
                      "current_comment,action\n";
    for (const TUndoStep& step : steps) {
        // An absent text and an empty one give the same empty field.
        for (const std::string& field :
             {step.Entry.Login, step.Entry.Dn, Text(step.Entry.OldFullName),
              Text(step.Entry.OldComment), Text(step.CurrentFullName), Text(step.CurrentComment)}) {
            csv += CsvField(field);
            csv += ',';
        }
        // The names hold no comma or quote, so they need no CsvField.
        csv += ActionName(step.Action);
        csv += '\n';
    }
    return csv;
}
