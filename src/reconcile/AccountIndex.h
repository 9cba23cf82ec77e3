// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <cstdint>
#include <optional>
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
    // person's own; -1 when none. `namesFound`, when given, tells whether any
    // row has the person's names (simplified): if none, Find finds none either.
    int FindOwn(const std::vector<TAccountRow>& rows, std::string_view surname,
                std::string_view givenNames, std::string_view birthDate,
                bool* namesFound = nullptr);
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
    // Each table is made at its first use: a file whose persons find their
    // own free row by the exact names never needs the others.
    enum class TNames { Exact, Folded, Simplified };
    // Only the rows of names that several rows share (homonyms) go into the
    // table with the date: a row alone with its names is looked at directly.
    // A few homonyms are walked row by row, taken rows included (Chain: the
    // next row of the names, as built); longer chains go through the tables.
    struct TPass {
        TNames Kind;
        TTable Names;
        TTable Dated;
        std::vector<bool> Homonym;
        std::vector<int> Chain;
    };
    TPass Exact{TNames::Exact, {}, {}, {}, {}};
    TPass Folded{TNames::Folded, {}, {}, {}, {}};
    TPass Simplified{TNames::Simplified, {}, {}, {}, {}};
    // Rows that hold a person, by the person's three texts, in no order;
    // made at the first search that needs it.
    TTable Persons;
    std::size_t HeldRows = 0;
    // Each row's simplified surname, then given names: row i's are the bytes
    // from KeyBounds[2i] to KeyBounds[2i + 1], then to KeyBounds[2i + 2].
    std::string KeyBytes;
    std::vector<std::uint32_t> KeyBounds;

    std::string_view SurnameKey(int row) const;
    std::string_view GivenNamesKey(int row) const;
    void MakeKeys(const std::vector<TAccountRow>& rows);
    // The pass's table of names, or of names and date, made if need be.
    TTable& Table(const std::vector<TAccountRow>& rows, TPass& pass, bool dated);
    std::uint64_t NamesHash(const std::vector<TAccountRow>& rows, int row, TNames kind) const;
    bool SameNames(const std::vector<TAccountRow>& rows, int a, int b, TNames kind) const;
    void InsertPerson(const std::vector<TAccountRow>& rows, int row);
    int Search(const std::vector<TAccountRow>& rows, std::string_view surname,
               std::string_view givenNames, std::string_view birthDate, bool ownOnly,
               bool* namesFound = nullptr);
    // The first row of one pass that can be the person's own: a free row of
    // the names with a compatible date (any date when the person has none;
    // else the same date or none), or one of `held`. `first` is the first
    // row of the names, -1 when none has them.
    // `held` is filled at the first need.
    template <class Names>
    int FirstOwn(const std::vector<TAccountRow>& rows, TPass& pass, int first,
                 std::uint64_t namesHash, Names sameNames, TPersonView person,
                 std::optional<std::vector<int>>& held);
    // The rows that hold this very person with a compatible birth date.
    std::vector<int> HeldBy(const std::vector<TAccountRow>& rows, TPersonView person);
};
