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
// it: exact names, names with a-z folded, simplified names, each alone and
// with the birth date. Behind each first row, the other rows with the same
// key follow in display order (homonyms), so that a person takes the first
// of them that can be its own: free or already holding it, and with a
// compatible birth date. Only when none can, the first row that matches
// answers, taken or not, whatever its date in the first two passes.
//
// A chain of homonyms may be thousands of rows long, most of them taken as
// an import goes on: each row's link skips the taken rows behind it, and
// the walks shorten the links they followed, so that a search reaches the
// first free row of a key in a few steps. A row freed again (a move, the
// Delete key) would be skipped wrongly: the index is then rebuilt, as it is
// when names or the order change. Rows that hold a person are found by that
// person's three texts.
//
// The tables hold row numbers: names are read from the rows themselves, and
// the simplified keys, which the rows do not keep, from the index's own copy.
class TAccountIndex {
public:
    // Indexes the rows as they stand, in their order.
    void Rebuild(const std::vector<TAccountRow>& rows);

    // The first row, in the earliest pass that has one, that can be this
    // person's own; -1 when none.
    int FindOwn(const std::vector<TAccountRow>& rows, std::string_view surname,
                std::string_view givenNames, std::string_view birthDate);
    // The same, or when no row can be the person's own, the first row that
    // matches, taken or not; -1 when none.
    int Find(const std::vector<TAccountRow>& rows, std::string_view surname,
             std::string_view givenNames, std::string_view birthDate);
    // Tells the index that `row`, free until now, holds a person.
    void Attached(const std::vector<TAccountRow>& rows, int row);

    // Open addressing; a slot holds the high half of a key's hash (the low
    // bits chose the slot) and its first row, -1 when empty. Eight bytes a
    // slot, at least two slots a row: probes stay short and end.
    struct TSlot {
        std::uint32_t Hash = 0;
        int Row = -1;
    };
    // A key's first rows, and for each row a later row of its key (-1:
    // none) with only taken rows between them.
    struct TTable {
        std::vector<TSlot> Slots;
        std::vector<int> Next;
    };

private:
    // One pass of the search: its names, alone and with the birth date.
    struct TPass {
        TTable Names;
        TTable Dated;
    };
    TPass Exact;
    TPass Folded;
    TPass Simplified;
    // Rows that hold a person, by the person's three texts, in no order.
    TTable Persons;
    std::size_t HeldRows = 0;
    // Each row's simplified surname, then given names: row i's are the bytes
    // from KeyBounds[2i] to KeyBounds[2i + 1], then to KeyBounds[2i + 2].
    std::string KeyBytes;
    std::vector<std::uint32_t> KeyBounds;

    std::string_view SurnameKey(int row) const;
    std::string_view GivenNamesKey(int row) const;
    void MakeKeys(const std::vector<TAccountRow>& rows);
    void InsertNames(const std::vector<TAccountRow>& rows);
    void InsertPerson(const std::vector<TAccountRow>& rows, int row);
    // The rows that hold this very person with a compatible birth date.
    std::vector<int> HeldBy(const std::vector<TAccountRow>& rows, std::string_view surname,
                            std::string_view givenNames, std::string_view birthDate) const;
};
