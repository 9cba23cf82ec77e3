// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <string>
#include <vector>

#include "accounts/AccountDatabase.h"
#include "reconcile/JournalRecord.h"

// The undo of a journaled run, from its entries as the journal gives them
// (`ReadJournalRun`, reconcile/JournalRecord.h).

// What the undo does to one account.
enum class TUndoAction {
    Restore,       // holds what was written: the old texts go back
    AlreadyThere,  // already holds the old texts
    ChangedSince,  // holds something else, or another entry: left alone
    NotFound,      // the account is no longer there: left alone
    NeverApplied,  // the write had failed: nothing to undo
    Restored,      // with --apply: done
    RestoreFailed, // with --apply: the write failed (Status)
};

struct TUndoStep {
    TJournalEntry Entry;
    TDirectoryText CurrentFullName, CurrentComment;
    TUndoAction Action = TUndoAction::NeverApplied;
    int Status = 0;
    TUserInfo3 Current; // as read, for the restoring write
};

// The undo of a run, last account first: each account read again and judged
// by what it holds now.
std::vector<TUndoStep> PlanUndo(TAccountDatabase& database,
                                const std::vector<TJournalEntry>& entries);

// Restores every step planned as Restore, in order, each guarded as every
// write is (an account changed since its reading is refused), through
// `listener` (the undo's own journal run).
void ApplyUndo(TAccountDatabase& database, std::vector<TUndoStep>& steps, TWriteListener& listener);

// The plan or its outcome as CSV, UTF-8, with the batch report's conventions:
// login,dn,restore_full_name,restore_comment,current_full_name,current_comment,action
std::string UndoReportCsv(const std::vector<TUndoStep>& steps);
