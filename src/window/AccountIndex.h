#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "window/Rows.h"

// The search of automatic pairing over the account list, answered from maps
// that hold, for each key, the first row in display order that has it:
// exact names, names with a-z folded, simplified names (with and without the
// birth date). Taken rows count like free ones, as the search wants.
class TAccountIndex {
public:
    // Indexes the rows as they stand, in their order.
    void Rebuild(const std::vector<TAccountRow>& rows);
    // Indexes a row appended at `index`, after every row already indexed.
    void Append(const TAccountRow& row, int index);

    // The row of the earliest pass that finds one, first in display order; -1 when none.
    int Find(std::string_view surname, std::string_view givenNames,
             std::string_view birthDate) const;

private:
    using TMap = std::unordered_map<std::string, int>;
    TMap Exact;          // surname, given names
    TMap Folded;         // both with a-z folded to A-Z
    TMap Simplified;     // both simplified
    TMap SimplifiedDate; // both simplified, and the birth date as it is
};
