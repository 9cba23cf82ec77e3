// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include "reconcile/ChangeReport.h"

class TAccountDatabase;
class TUserInterface;
class TWorkState;
class TWriteListener;

// Where the corrections go: the account database, or none when it could not
// be opened (each read then fails with the status of the opening). The
// journal hears of each account before its change is sent (and stops the run
// when it cannot keep it), and of each outcome.
struct TWriteTarget {
    TAccountDatabase* Database = nullptr;
    int OpenStatus = 0;
    TWriteListener* Journal = nullptr;
};

// Writes every pending row in display order as one run of writes: the
// accounts are read together, then written; the run stops at the first
// failure (rows after it are not sent) or when the user cancels it. Written
// rows take their new names and turn green; each failure shows its message.
// Ends with the counts and the summary message. Every change was handed to
// the user interface; the outcome holds the status of the failure shown (0
// when none) and counts the accounts written.
TOutcome ApplyChanges(TWorkState& state, TUserInterface& ui, const TWriteTarget& target);

// "Effectuer les changements dans le serveur": asks first when rows are pending.
TOutcome ConfirmAndApplyChanges(TWorkState& state, TUserInterface& ui, const TWriteTarget& target);

// The close request: false keeps the window open. Asks, writes and asks again
// while rows are pending.
bool ConfirmClose(TWorkState& state, TUserInterface& ui, const TWriteTarget& target,
                  TChangeReport& report);
