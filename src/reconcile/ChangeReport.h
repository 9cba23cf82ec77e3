// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <vector>

// What one operation changed in the two lists, so that a view can update just
// those rows.
struct TRowEdit {
    enum Kind { Insert, Remove };
    Kind What;
    int Row; // valid at the moment the edit is applied, edits taken in order
};

struct TChangeReport {
    // Account rows whose texts or mark changed (indexes after the operation).
    std::vector<int> AccountRows;
    // Rows inserted into or removed from each list, in the order to apply them.
    std::vector<TRowEdit> AccountEdits;
    std::vector<TRowEdit> NotFoundEdits;
    // The whole list was reordered or replaced: redraw it whole; its edits and
    // row numbers above then need no replay.
    bool AccountsReordered = false;
    bool NotFoundReordered = false;
    // The counters and the tooltips were recomputed.
    bool CountsRefreshed = false;

    bool Empty() const;
    // Appends what a later operation changed. AccountRows may then repeat and
    // lose their order until Normalize.
    void Merge(const TChangeReport& later);
    // AccountRows ascending, each once. Every operation returns it so.
    void Normalize();
};

// The persons of a file that an import did not take, by reason.
struct TLeftOutPersons {
    long long LeftSchool = 0; // a leaving date of today or before
    long long NoSurname = 0;  // no usable surname in any of the surname fields

    long long Total() const { return LeftSchool + NoSurname; }
};

// What an operation did and how it ended, for a caller that must know more
// than what to redraw (the batch mode): a failure the user was told of, and
// what it counted (the persons a file gave, the accounts written).
struct TOutcome : TChangeReport {
    int Status = 0; // 0, or the Windows status of the failure
    long long Count = 0;
    // An import: the persons of the file it did not take.
    TLeftOutPersons LeftOut;
    // Persons paired with an account whose birth date is another (both
    // given): their date cells stand out, and the window says how many.
    long long DatesDiffer = 0;

    bool Failed() const { return Status != 0; }
};
