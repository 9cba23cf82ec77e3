#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "reconcile/Rows.h"

// The search of automatic pairing over the account list, answered from hash
// tables that hold, for each key, the first row in display order that has
// it: exact names, names with a-z folded, simplified names (with and without
// the birth date). Taken rows count like free ones, as the search wants.
// The tables hold row numbers only: keys are read from the rows themselves.
class TAccountIndex {
public:
    // Indexes the rows as they stand, in their order.
    void Rebuild(const std::vector<TAccountRow>& rows);
    // Indexes the row appended last to `rows`, after every row already indexed.
    void Append(const std::vector<TAccountRow>& rows);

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

private:
    TTable Exact;
    TTable Folded;
    TTable Simplified;
    TTable SimplifiedDate;
    std::size_t Count = 0;

    void Insert(const std::vector<TAccountRow>& rows, int row);
    void Grow(const std::vector<TAccountRow>& rows, std::size_t capacity);
};
