// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "reconcile/Rows.h"

// The search of automatic pairing over the account list, answered from hash
// tables that hold, for each key, the first row in display order that has
// it: exact names, names with a-z folded, simplified names (with and without
// the birth date). Behind each first row of the names' tables, the other rows
// with the same names follow in display order (homonyms), so that a person
// takes the first of them that can be its own: free or already holding it,
// and with a compatible birth date. Only when none can, the first row that
// matches answers, taken or not, whatever its date in the first two passes.
// The tables hold row numbers: names are read from the rows themselves, and
// the simplified keys, which the rows do not keep, from the index's own copy.
class TAccountIndex {
public:
    // Indexes the rows as they stand, in their order.
    void Rebuild(const std::vector<TAccountRow>& rows);

    // The row of the earliest pass that finds one, first in display order; -1 when none.
    int Find(const std::vector<TAccountRow>& rows, std::string_view surname,
             std::string_view givenNames, std::string_view birthDate) const;

    // Open addressing; a slot holds the high half of a key's hash (the low
    // bits chose the slot) and its first row, -1 when empty. Eight bytes a
    // slot: the four tables of 100 000 rows take 8 MB.
    struct TSlot {
        std::uint32_t Hash = 0;
        int Row = -1;
    };
    // At least twice as many slots as rows: probes stay short and end.
    struct TTable {
        std::vector<TSlot> Slots;
    };

    // For each row, the next row in display order with the same key (-1:
    // none); for the first row of a key, the last one so far.
    struct TChains {
        std::vector<int> Next;
        std::vector<int> Last;
    };

private:
    TTable Exact;
    TTable Folded;
    TTable Simplified;
    TTable SimplifiedDate;
    TChains ExactChains;
    TChains FoldedChains;
    TChains SimplifiedChains;
    // Each row's simplified surname, then given names: row i's are the bytes
    // from KeyBounds[2i] to KeyBounds[2i + 1], then to KeyBounds[2i + 2].
    std::string KeyBytes;
    std::vector<std::uint32_t> KeyBounds;

    std::string_view SurnameKey(int row) const;
    std::string_view GivenNamesKey(int row) const;
    void MakeKeys(const std::vector<TAccountRow>& rows);
    void Insert(const std::vector<TAccountRow>& rows, int row);
};
