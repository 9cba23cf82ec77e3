// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include "reconcile/ChangeReport.h"

// Where a selected not-found row goes through the insertions and removals of
// a report, so that the selection follows its person; -1 when it was removed.
int NotFoundRowAfterEdits(int row, const TChangeReport& report);
