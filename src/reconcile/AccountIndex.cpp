// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "reconcile/AccountIndex.h"

#include <algorithm>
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

// The first slot of a hash. FNV's low bits depend only on the low bits of
// the bytes: keys that differ by a digit or two (birth dates) would crowd
// into runs of slots, so the bits are mixed first (MurmurHash3's finalizer).
std::uint64_t Spread(std::uint64_t hash) {
    hash ^= hash >> 33;
    hash *= 0xFF51AFD7ED558CCDULL;
    hash ^= hash >> 33;
    hash *= 0xC4CEB9FE1A85EC53ULL;
    return hash ^ (hash >> 33);
}

// What a slot keeps of a hash: its high half.
std::uint32_t Tag(std::uint64_t hash) {
    return static_cast<std::uint32_t>(hash >> 32);
}

// How many rows of a chain are walked one by one before the tables answer.
constexpr int ShortChain = 8;

// At least twice as many slots as rows, a power of two: probes stay short and end.
std::size_t SlotCount(std::size_t rows) {
    std::size_t size = 16;
    while (size < rows * 2) {
        size *= 2;
    }
    return size;
}

// Inserts `row` unless a row with the same key is there already (the first
// in display order wins); returns the key's first row. `same(other)` tells
// whether `other` has row's key.
template <class Same>
int Put(TAccountIndex::TTable& table, std::uint64_t hash, int row, Same same) {
    const std::size_t mask = table.Slots.size() - 1;
    for (std::size_t i = Spread(hash) & mask;; i = (i + 1) & mask) {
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

// Doubles the slots of `table`; each key goes back by its first row's hash.
void Grow(TAccountIndex::TTable& table, const std::vector<std::uint64_t>& hashes) {
    const std::vector<TAccountIndex::TSlot> old = std::move(table.Slots);
    table.Slots.assign(2 * old.size(), TAccountIndex::TSlot{});
    const std::size_t mask = table.Slots.size() - 1;
    for (const TAccountIndex::TSlot& slot : old) {
        if (slot.Row >= 0) {
            std::size_t i = Spread(hashes[static_cast<std::size_t>(slot.Row)]) & mask;
            while (table.Slots[i].Row >= 0) {
                i = (i + 1) & mask;
            }
            table.Slots[i] = slot;
        }
    }
}

// Fills `table` with the rows 0 to count - 1 that are `wanted`, in display
// order, each behind the rows of its key before it. `last` (count ints) keeps
// the last row of each key so far. The slots start few and double when half
// are used: thousands of homonyms may have a few dates, or none, and the
// searches of dates they do not have then stay in a few cache lines.
template <class HashOf, class Same, class Wanted>
void Build(TAccountIndex::TTable& table, std::size_t count, std::vector<int>& last, HashOf hashOf,
           Same same, Wanted wanted) {
    table.Slots.assign(SlotCount(0), TAccountIndex::TSlot{});
    table.Next.assign(count, -1);
    std::vector<std::uint64_t> hashes(count);
    std::size_t keys = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const int row = static_cast<int>(i);
        if (!wanted(row)) {
            continue;
        }
        if (2 * (keys + 1) > table.Slots.size()) {
            Grow(table, hashes);
        }
        hashes[i] = hashOf(row);
        const int first = Put(table, hashes[i], row, [&](int other) { return same(row, other); });
        if (first != row) {
            table.Next[static_cast<std::size_t>(last[static_cast<std::size_t>(first)])] = row;
        } else {
            ++keys;
        }
        last[static_cast<std::size_t>(first)] = row;
    }
}

template <class Matches>
int Get(const TAccountIndex::TTable& table, std::uint64_t hash, Matches matches) {
    if (table.Slots.empty()) {
        return -1;
    }
    const std::size_t mask = table.Slots.size() - 1;
    for (std::size_t i = Spread(hash) & mask;; i = (i + 1) & mask) {
        const TAccountIndex::TSlot& slot = table.Slots[i];
        if (slot.Row < 0) {
            return -1;
        }
        if (slot.Hash == Tag(hash) && matches(slot.Row)) {
            return slot.Row;
        }
    }
}

// The first free row from `start` on along its key's rows; -1 when none.
// Every taken row walked over then leads straight to it: rows are only
// taken while the index lives, so the rows skipped stay taken.
int FirstFree(TAccountIndex::TTable& table, int start, const std::vector<TAccountRow>& rows) {
    int row = start;
    while (row >= 0 && rows[static_cast<std::size_t>(row)].HasPerson) {
        row = table.Next[static_cast<std::size_t>(row)];
    }
    for (int at = start; at != row;) {
        const int next = table.Next[static_cast<std::size_t>(at)];
        table.Next[static_cast<std::size_t>(at)] = row;
        at = next;
    }
    return row;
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

bool DatesCompatible(std::string_view a, std::string_view b) {
    return a.empty() || b.empty() || a == b;
}

} // namespace

void TAccountIndex::Rebuild(const std::vector<TAccountRow>& rows) {
    MakeKeys(rows);
    for (TPass* pass : {&Exact, &Folded, &Simplified}) {
        pass->Names = TTable();
        pass->Dated = TTable();
    }
    Persons = TTable();
    HeldRows = 0;
    for (const TAccountRow& row : rows) {
        HeldRows += row.HasPerson ? 1 : 0;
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

std::uint64_t TAccountIndex::NamesHash(const std::vector<TAccountRow>& rows, int row,
                                       TNames kind) const {
    const TAccountRow& r = rows[static_cast<std::size_t>(row)];
    switch (kind) {
    case TNames::Exact:
        return HashPair(r.Surname, r.GivenNames, false);
    case TNames::Folded:
        return HashPair(r.Surname, r.GivenNames, true);
    case TNames::Simplified:
        break;
    }
    return HashPair(SurnameKey(row), GivenNamesKey(row), false);
}

bool TAccountIndex::SameNames(const std::vector<TAccountRow>& rows, int a, int b,
                              TNames kind) const {
    const TAccountRow& x = rows[static_cast<std::size_t>(a)];
    const TAccountRow& y = rows[static_cast<std::size_t>(b)];
    switch (kind) {
    case TNames::Exact:
        return x.Surname == y.Surname && x.GivenNames == y.GivenNames;
    case TNames::Folded:
        return SameTextAscii(x.Surname, y.Surname) && SameTextAscii(x.GivenNames, y.GivenNames);
    case TNames::Simplified:
        break;
    }
    return SurnameKey(a) == SurnameKey(b) && GivenNamesKey(a) == GivenNamesKey(b);
}

TAccountIndex::TTable& TAccountIndex::Table(const std::vector<TAccountRow>& rows, TPass& pass,
                                            bool dated) {
    TTable& table = dated ? pass.Dated : pass.Names;
    if (!table.Slots.empty()) {
        return table;
    }
    const auto at = [&rows](int index) -> const TAccountRow& {
        return rows[static_cast<std::size_t>(index)];
    };
    // With the date, the names' hash goes on over it.
    const auto hashOf = [&](int row) {
        const std::uint64_t hash = NamesHash(rows, row, pass.Kind);
        return dated ? Mix(hash, at(row).BirthDate, false) : hash;
    };
    const auto same = [&](int a, int b) {
        return SameNames(rows, a, b, pass.Kind) && (!dated || at(a).BirthDate == at(b).BirthDate);
    };
    std::vector<int> last(rows.size(), -1);
    if (!dated) {
        Build(table, rows.size(), last, hashOf, same, [](int) { return true; });
        // The rows of chains longer than one, before any row is skipped.
        pass.Chain = table.Next;
        pass.Homonym.assign(rows.size(), false);
        for (const TSlot& slot : table.Slots) {
            if (slot.Row >= 0 && table.Next[static_cast<std::size_t>(slot.Row)] >= 0) {
                for (int row = slot.Row; row >= 0;
                     row = table.Next[static_cast<std::size_t>(row)]) {
                    pass.Homonym[static_cast<std::size_t>(row)] = true;
                }
            }
        }
        return table;
    }
    const auto homonym = [&pass](int row) { return pass.Homonym[static_cast<std::size_t>(row)]; };
    Build(table, rows.size(), last, hashOf, same, homonym);
    return table;
}

template <class Names>
int TAccountIndex::FirstOwn(const std::vector<TAccountRow>& rows, TPass& pass, int first,
                            std::uint64_t namesHash, Names sameNames, TPersonView person,
                            std::optional<std::vector<int>>& held) {
    if (first < 0) {
        return -1;
    }
    const auto at = [&rows](int index) -> const TAccountRow& {
        return rows[static_cast<std::size_t>(index)];
    };
    const auto own = [&](int index) {
        const TAccountRow& row = at(index);
        return (!row.HasPerson ||
                (row.NewSurname == person.Surname && row.NewGivenNames == person.GivenNames &&
                 row.NewBirthDate == person.BirthDate)) &&
               DatesCompatible(row.BirthDate, person.BirthDate);
    };
    // Most names have a row or a few: walking them costs less than the tables.
    int walked = first;
    for (int steps = 0; walked >= 0 && steps < ShortChain; ++steps) {
        if (own(walked)) {
            return walked;
        }
        walked = pass.Chain[static_cast<std::size_t>(walked)];
    }
    if (walked < 0) {
        return -1;
    }
    // The rows this person may hold are among the rows searched here (the
    // names' chain, or its chains of the two compatible dates): only when a
    // chain's first row is taken can one of them come before the free row.
    bool headTaken = false;
    const auto firstFree = [&](TTable& table, int head) {
        const int free = FirstFree(table, head, rows);
        headTaken = headTaken || free != head;
        return free;
    };
    int found = -1;
    if (person.BirthDate.empty()) {
        found = firstFree(pass.Names, first);
    } else {
        TTable& dated = Table(rows, pass, true);
        const auto firstDated = [&](std::string_view date) {
            return firstFree(dated, Get(dated, Mix(namesHash, date, false), [&](int o) {
                                 return sameNames(o) && at(o).BirthDate == date;
                             }));
        };
        found = Earlier(firstDated(person.BirthDate), firstDated({}));
    }
    if (!headTaken) {
        return found;
    }
    if (!held) {
        held = HeldRows == 0 ? std::vector<int>() : HeldBy(rows, person);
    }
    for (const int row : *held) {
        if (sameNames(row)) {
            found = Earlier(found, row);
        }
    }
    return found;
}

void TAccountIndex::InsertPerson(const std::vector<TAccountRow>& rows, int row) {
    const TAccountRow& r = rows[static_cast<std::size_t>(row)];
    const std::uint64_t hash = HashTriple(r.NewSurname, r.NewGivenNames, r.NewBirthDate);
    const std::size_t mask = Persons.Slots.size() - 1;
    for (std::size_t i = Spread(hash) & mask;; i = (i + 1) & mask) {
        TSlot& slot = Persons.Slots[i];
        if (slot.Row < 0) {
            slot = {Tag(hash), row};
            break;
        }
        const TAccountRow& other = rows[static_cast<std::size_t>(slot.Row)];
        if (slot.Hash == Tag(hash) && other.NewSurname == r.NewSurname &&
            other.NewGivenNames == r.NewGivenNames && other.NewBirthDate == r.NewBirthDate) {
            // In front of the rows of the same person: their order is not kept.
            Persons.Next[static_cast<std::size_t>(row)] = slot.Row;
            slot.Row = row;
            break;
        }
    }
}

void TAccountIndex::Attached(const std::vector<TAccountRow>& rows, int row) {
    ++HeldRows;
    if (!Persons.Slots.empty() && Simplified.Homonym[static_cast<std::size_t>(row)]) {
        InsertPerson(rows, row);
    }
}

std::vector<int> TAccountIndex::HeldBy(const std::vector<TAccountRow>& rows, TPersonView person) {
    // Only homonyms' rows are looked for here, and the rows of names shared
    // in an earlier pass share their simplified names too.
    if (Persons.Slots.empty()) {
        const std::vector<bool>& homonym = Simplified.Homonym;
        Persons.Slots.assign(
            SlotCount(static_cast<std::size_t>(std::count(homonym.begin(), homonym.end(), true))),
            TSlot{});
        Persons.Next.assign(rows.size(), -1);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].HasPerson && homonym[i]) {
                InsertPerson(rows, static_cast<int>(i));
            }
        }
    }
    std::vector<int> held;
    const auto holds = [&](int o) {
        const TAccountRow& row = rows[static_cast<std::size_t>(o)];
        return row.NewSurname == person.Surname && row.NewGivenNames == person.GivenNames &&
               row.NewBirthDate == person.BirthDate;
    };
    for (int row =
             Get(Persons, HashTriple(person.Surname, person.GivenNames, person.BirthDate), holds);
         row >= 0; row = Persons.Next[static_cast<std::size_t>(row)]) {
        if (DatesCompatible(rows[static_cast<std::size_t>(row)].BirthDate, person.BirthDate)) {
            held.push_back(row);
        }
    }
    return held;
}

int TAccountIndex::FindOwn(const std::vector<TAccountRow>& rows, std::string_view surname,
                           std::string_view givenNames, std::string_view birthDate,
                           bool* namesFound) {
    return Search(rows, surname, givenNames, birthDate, true, namesFound);
}

int TAccountIndex::Find(const std::vector<TAccountRow>& rows, std::string_view surname,
                        std::string_view givenNames, std::string_view birthDate) {
    return Search(rows, surname, givenNames, birthDate, false);
}

int TAccountIndex::Search(const std::vector<TAccountRow>& rows, std::string_view surname,
                          std::string_view givenNames, std::string_view birthDate, bool ownOnly,
                          bool* namesFound) {
    const auto at = [&rows](int index) -> const TAccountRow& {
        return rows[static_cast<std::size_t>(index)];
    };
    // Names that are equal, or equal but for the case of A-Z, have equal
    // simplified keys: a person whom no row matches by the keys matches no row
    // at all, as most persons of a large file do, and costs one search.
    const std::string surnameKey = SimplifiedKey(surname);
    const std::string givenNamesKey = SimplifiedKey(givenNames);
    const auto sameKeys = [&](int o) {
        return SurnameKey(o) == surnameKey && GivenNamesKey(o) == givenNamesKey;
    };
    const std::uint64_t simplifiedHash = HashPair(surnameKey, givenNamesKey, false);
    const int simplified = Get(Table(rows, Simplified, false), simplifiedHash, sameKeys);
    if (namesFound != nullptr) {
        *namesFound = simplified >= 0;
    }
    if (simplified < 0) {
        return -1;
    }
    const auto exact = [&](int o) {
        return at(o).Surname == surname && at(o).GivenNames == givenNames;
    };
    const std::uint64_t exactHash = HashPair(surname, givenNames, false);
    const int exactFirst = Get(Table(rows, Exact, false), exactHash, exact);
    // Most names have one account: its row, free, answers at once.
    if (exactFirst >= 0 && !at(exactFirst).HasPerson &&
        DatesCompatible(at(exactFirst).BirthDate, birthDate)) {
        return exactFirst;
    }
    const TPersonView person{surname, givenNames, birthDate};
    std::optional<std::vector<int>> held;
    if (const int row = FirstOwn(rows, Exact, exactFirst, exactHash, exact, person, held);
        row >= 0) {
        return row;
    }
    const auto folded = [&](int o) {
        return SameTextAscii(at(o).Surname, surname) && SameTextAscii(at(o).GivenNames, givenNames);
    };
    const std::uint64_t foldedHash = HashPair(surname, givenNames, true);
    const int foldedFirst = Get(Table(rows, Folded, false), foldedHash, folded);
    if (const int row = FirstOwn(rows, Folded, foldedFirst, foldedHash, folded, person, held);
        row >= 0) {
        return row;
    }
    if (const int row =
            FirstOwn(rows, Simplified, simplified, simplifiedHash, sameKeys, person, held);
        row >= 0 || ownOnly) {
        return row;
    }
    // No row can be this person's own: the first row that matches, as
    // the passes find it, taken or not.
    if (exactFirst >= 0) {
        return exactFirst;
    }
    if (foldedFirst >= 0) {
        return foldedFirst;
    }
    if (birthDate.empty()) {
        // Every birth date is compatible with an empty one.
        return simplified;
    }
    if (!Simplified.Homonym[static_cast<std::size_t>(simplified)]) {
        return DatesCompatible(at(simplified).BirthDate, birthDate) ? simplified : -1;
    }
    // Compatible: the same date, or a row without one.
    const auto firstDated = [&](std::string_view date) {
        return Get(Table(rows, Simplified, true), Mix(simplifiedHash, date, false),
                   [&](int o) { return sameKeys(o) && at(o).BirthDate == date; });
    };
    return Earlier(firstDated(birthDate), firstDated({}));
}
