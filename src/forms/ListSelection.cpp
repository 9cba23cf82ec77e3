// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "forms/ListSelection.h"

// Replays the edits in order, each row number counting after the edits before it. Row 3 becomes 2
// when row 1 is removed, then 3 again when a row is inserted at 2, since an insertion at the row
// itself also pushes it down.
int NotFoundRowAfterEdits(int row, const TChangeReport& report) {
    for (const TRowEdit& edit : report.NotFoundEdits) {
        if (edit.What == TRowEdit::Remove) {
            if (edit.Row == row) {
                return -1;
            }
            if (edit.Row < row) {
                --row;
            }
        } else if (edit.Row <= row) {
            ++row;
        }
    }
    return row;
}
