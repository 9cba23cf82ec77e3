// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "reconcile/AccountIndex.h"

#include <limits>
#include <new>

#include "text/TextCompare.h"

namespace {

constexpr std::uint64_t FnvOffset = 14695981039346656037ULL;
constexpr std::uint64_t FnvPrime = 1099511628211ULL;

// FNV-1a over the bytes, then the length, so that ("AB", "C") and ("A", "BC") differ.
std::uint64_t Mix(std::uint64_t hash, std::string_view text, bool fold) {
    for (const char c : text) {
        hash = (hash ^ static_cast<unsigned char>(fold ? AsciiUpper(c) : c)) * FnvPrime;
    }
    return (hash ^ (text.size() + 0x9E3779B97F4A7C15ULL)) * FnvPrime;
}

std::uint64_t HashPair(std::string_view a, std::string_view b, bool fold) {
    return Mix(Mix(FnvOffset, a, fold), b, fold);
}

std::uint64_t HashTriple(std::string_view a, std::string_view b, std::string_view c) {
    return Mix(HashPair(a, b, false), c, false);
}

// What a slot keeps of a hash: its high half.
std::uint32_t Tag(std::uint64_t hash) {
    return static_cast<std::uint32_t>(hash >> 32);
}

// Inserts `row` unless a row with the same key is there already (the first
// in display order wins); returns the key's first row. `same(other)` tells
// whether `other` has row's key.
template <class Same>
int Put(TAccountIndex::TTable& table, std::uint64_t hash, int row, Same same) {
    const std::size_t mask = table.Slots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        TAccountIndex::TSlot& slot = table.Slots[i];
        if (slot.Row < 0) {
            slot = {Tag(hash), row};
            return row;
        }
        if (slot.Hash == Tag(hash) && same(slot.Row)) {
            return slot.Row;
        }
    }
}

// Puts `row` at the end of the rows that share the key whose first row is `first`.
void Link(TAccountIndex::TChains& chains, int first, int row) {
    const auto at = static_cast<std::size_t>(row);
    chains.Next[at] = -1;
    if (first != row) {
        chains.Next[static_cast<std::size_t>(chains.Last[static_cast<std::size_t>(first)])] = row;
    }
    chains.Last[static_cast<std::size_t>(first)] = row;
}

// The first row from `first` on, along its key's rows, that `usable` accepts; -1 when none.
template <class Usable>
int FirstUsable(const TAccountIndex::TChains& chains, int first, Usable usable) {
    for (int row = first; row >= 0; row = chains.Next[static_cast<std::size_t>(row)]) {
        if (usable(row)) {
            return row;
        }
    }
    return -1;
}

template <class Matches>
int Get(const TAccountIndex::TTable& table, std::uint64_t hash, Matches matches) {
    if (table.Slots.empty()) {
        return -1;
    }
    const std::size_t mask = table.Slots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const TAccountIndex::TSlot& slot = table.Slots[i];
        if (slot.Row < 0) {
            return -1;
        }
        if (slot.Hash == Tag(hash) && matches(slot.Row)) {
            return slot.Row;
        }
    }
}

int Earlier(int a, int b) {
    if (a < 0) {
        return b;
    }
    if (b < 0) {
        return a;
    }
    return a < b ? a : b;
}

} // namespace

void TAccountIndex::Rebuild(const std::vector<TAccountRow>& rows) {
    // At least twice as many slots as rows: probes stay short and end.
    std::size_t size = 16;
    while (size < rows.size() * 2) {
        size *= 2;
    }
    for (TTable* table : {&Exact, &Folded, &Simplified, &SimplifiedDate}) {
        table->Slots.assign(size, TSlot{});
    }
    for (TChains* chains : {&ExactChains, &FoldedChains, &SimplifiedChains}) {
        chains->Next.assign(rows.size(), -1);
        chains->Last.assign(rows.size(), -1);
    }
    MakeKeys(rows);
    // Rows are inserted in display order: the first of each key wins.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        Insert(rows, static_cast<int>(i));
    }
}

void TAccountIndex::MakeKeys(const std::vector<TAccountRow>& rows) {
    KeyBytes.clear();
    KeyBounds.clear();
    KeyBounds.reserve(2 * rows.size() + 1);
    const auto bound = [this] {
        if (KeyBytes.size() > std::numeric_limits<std::uint32_t>::max()) {
            throw std::bad_alloc(); // 4 GiB of names: more than a directory holds
        }
        KeyBounds.push_back(static_cast<std::uint32_t>(KeyBytes.size()));
    };
    for (const TAccountRow& row : rows) {
        bound();
        AppendSimplifiedKey(KeyBytes, row.Surname);
        bound();
        AppendSimplifiedKey(KeyBytes, row.GivenNames);
    }
    bound();
}

std::string_view TAccountIndex::SurnameKey(int row) const {
    const auto at = 2 * static_cast<std::size_t>(row);
    return std::string_view(KeyBytes).substr(KeyBounds[at], KeyBounds[at + 1] - KeyBounds[at]);
}

std::string_view TAccountIndex::GivenNamesKey(int row) const {
    const auto at = 2 * static_cast<std::size_t>(row) + 1;
    return std::string_view(KeyBytes).substr(KeyBounds[at], KeyBounds[at + 1] - KeyBounds[at]);
}

void TAccountIndex::Insert(const std::vector<TAccountRow>& rows, int row) {
    const TAccountRow& r = rows[static_cast<std::size_t>(row)];
    const auto other = [&rows](int index) -> const TAccountRow& {
        return rows[static_cast<std::size_t>(index)];
    };
    Link(ExactChains,
         Put(Exact, HashPair(r.Surname, r.GivenNames, false), row,
             [&](int o) {
                 return other(o).Surname == r.Surname && other(o).GivenNames == r.GivenNames;
             }),
         row);
    Link(FoldedChains,
         Put(Folded, HashPair(r.Surname, r.GivenNames, true), row,
             [&](int o) {
                 return SameTextAscii(other(o).Surname, r.Surname) &&
                        SameTextAscii(other(o).GivenNames, r.GivenNames);
             }),
         row);
    const std::string_view surnameKey = SurnameKey(row);
    const std::string_view givenNamesKey = GivenNamesKey(row);
    const auto sameKeys = [&](int o) {
        return SurnameKey(o) == surnameKey && GivenNamesKey(o) == givenNamesKey;
    };
    Link(SimplifiedChains,
         Put(Simplified, HashPair(surnameKey, givenNamesKey, false), row, sameKeys), row);
    Put(SimplifiedDate, HashTriple(surnameKey, givenNamesKey, r.BirthDate), row,
        [&](int o) { return sameKeys(o) && other(o).BirthDate == r.BirthDate; });
}

int TAccountIndex::Find(const std::vector<TAccountRow>& rows, std::string_view surname,
                        std::string_view givenNames, std::string_view birthDate) const {
    const auto at = [&rows](int index) -> const TAccountRow& {
        return rows[static_cast<std::size_t>(index)];
    };
    // A row that can be this person's own: free or holding this very person,
    // with a compatible birth date.
    const auto usable = [&](int o) {
        const TAccountRow& row = at(o);
        return (!row.HasPerson || (row.NewSurname == surname && row.NewGivenNames == givenNames &&
                                   row.NewBirthDate == birthDate)) &&
               (row.BirthDate.empty() || birthDate.empty() || row.BirthDate == birthDate);
    };
    // Names that are equal, or equal but for the case of A-Z, have equal
    // simplified keys: a person whom no row matches by the keys matches no row
    // at all, as most persons of a large file do, and costs one search.
    const std::string surnameKey = SimplifiedKey(surname);
    const std::string givenNamesKey = SimplifiedKey(givenNames);
    const auto sameNames = [&](int o) {
        return SurnameKey(o) == surnameKey && GivenNamesKey(o) == givenNamesKey;
    };
    const int simplified = Get(Simplified, HashPair(surnameKey, givenNamesKey, false), sameNames);
    if (simplified < 0) {
        return -1;
    }
    const int exact = Get(Exact, HashPair(surname, givenNames, false), [&](int o) {
        return at(o).Surname == surname && at(o).GivenNames == givenNames;
    });
    if (const int row = exact < 0 ? -1 : FirstUsable(ExactChains, exact, usable); row >= 0) {
        return row;
    }
    const int folded = Get(Folded, HashPair(surname, givenNames, true), [&](int o) {
        return SameTextAscii(at(o).Surname, surname) && SameTextAscii(at(o).GivenNames, givenNames);
    });
    if (const int row = folded < 0 ? -1 : FirstUsable(FoldedChains, folded, usable); row >= 0) {
        return row;
    }
    if (const int row = FirstUsable(SimplifiedChains, simplified, usable); row >= 0) {
        return row;
    }
    // No row can be this person's own: the first row that matches, as
    // the passes find it, taken or not.
    if (exact >= 0) {
        return exact;
    }
    if (folded >= 0) {
        return folded;
    }
    if (birthDate.empty()) {
        // Every birth date is compatible with an empty one.
        return simplified;
    }
    // Compatible: the same date, or a row without one.
    const int sameDate = Get(SimplifiedDate, HashTriple(surnameKey, givenNamesKey, birthDate),
                             [&](int o) { return sameNames(o) && at(o).BirthDate == birthDate; });
    const int noDate = Get(SimplifiedDate, HashTriple(surnameKey, givenNamesKey, {}),
                           [&](int o) { return sameNames(o) && at(o).BirthDate.empty(); });
    return Earlier(sameDate, noDate);
}
