// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <ostream>

struct TCommandLine;

// Exit statuses of the batch mode.
enum TBatchExit : int {
    BatchSuccess = 0,
    BatchBadCommandLine = 1,
    BatchImportFailed = 2,
    BatchDirectoryUnreadable = 3,
    BatchWriteFailed = 4,
    BatchUndoIncomplete = 5, // accounts changed since the run were left alone
};

// The batch mode: loads the accounts, imports the person file, optionally
// pairs by surname and first given name, writes the report and, with --apply,
// the corrections. With --undo, undoes a run of the journal instead.
// Messages go to `err`, a report to "-" goes to `out`.
int RunBatch(const TCommandLine& commandLine, std::ostream& out, std::ostream& err);
