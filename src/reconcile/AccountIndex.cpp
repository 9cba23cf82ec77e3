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

// Fills `table` with the rows 0 to count - 1, in display order, each behind
// the rows of its key before it. `last` (count ints) keeps the last row of
// each key so far.
template <class HashOf, class Same>
void Build(TAccountIndex::TTable& table, std::size_t slots, std::size_t count,
           std::vector<int>& last, HashOf hashOf, Same same) {
    table.Slots.assign(slots, TAccountIndex::TSlot{});
    table.Next.assign(count, -1);
    for (std::size_t i = 0; i < count; ++i) {
        const int row = static_cast<int>(i);
        const int first = Put(table, hashOf(row), row, [&](int other) { return same(row, other); });
        if (first != row) {
            table.Next[static_cast<std::size_t>(last[static_cast<std::size_t>(first)])] = row;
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

// The first row of one pass that can be the person's own: a free row of the
// names with a compatible date (any date when the person has none; else
// the same date or none), or a row that holds this person already.
template <class Names>
int FirstOwn(TAccountIndex::TTable& names, TAccountIndex::TTable& dated, std::uint64_t namesHash,
             Names sameNames, const std::vector<TAccountRow>& rows, std::string_view birthDate,
             const std::vector<int>& held) {
    int found = -1;
    if (birthDate.empty()) {
        found = FirstFree(names, Get(names, namesHash, sameNames), rows);
    } else {
        const auto firstDated = [&](std::string_view date) {
            const int first = Get(dated, Mix(namesHash, date, false), [&](int o) {
                return sameNames(o) && rows[static_cast<std::size_t>(o)].BirthDate == date;
            });
            return FirstFree(dated, first, rows);
        };
        found = Earlier(firstDated(birthDate), firstDated({}));
    }
    for (const int row : held) {
        if (sameNames(row)) {
            found = Earlier(found, row);
        }
    }
    return found;
}

} // namespace

void TAccountIndex::Rebuild(const std::vector<TAccountRow>& rows) {
    MakeKeys(rows);
    InsertNames(rows);
    Persons.Slots.assign(SlotCount(rows.size()), TSlot{});
    Persons.Next.assign(rows.size(), -1);
    HeldRows = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].HasPerson) {
            InsertPerson(rows, static_cast<int>(i));
        }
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

void TAccountIndex::InsertNames(const std::vector<TAccountRow>& rows) {
    const std::size_t size = SlotCount(rows.size());
    const auto at = [&rows](int index) -> const TAccountRow& {
        return rows[static_cast<std::size_t>(index)];
    };
    const auto exact = [&](int a, int b) {
        return at(a).Surname == at(b).Surname && at(a).GivenNames == at(b).GivenNames;
    };
    const auto folded = [&](int a, int b) {
        return SameTextAscii(at(a).Surname, at(b).Surname) &&
               SameTextAscii(at(a).GivenNames, at(b).GivenNames);
    };
    const auto simplified = [&](int a, int b) {
        return SurnameKey(a) == SurnameKey(b) && GivenNamesKey(a) == GivenNamesKey(b);
    };
    const auto exactHash = [&](int r) { return HashPair(at(r).Surname, at(r).GivenNames, false); };
    const auto foldedHash = [&](int r) { return HashPair(at(r).Surname, at(r).GivenNames, true); };
    const auto simplifiedHash = [&](int r) {
        return HashPair(SurnameKey(r), GivenNamesKey(r), false);
    };
    // The same key with the birth date: the names' hash goes on over it.
    const auto dated = [&](auto hash) {
        return [&, hash](int r) { return Mix(hash(r), at(r).BirthDate, false); };
    };
    const auto sameDate = [&](auto same) {
        return [&, same](int a, int b) { return same(a, b) && at(a).BirthDate == at(b).BirthDate; };
    };
    std::vector<int> last(rows.size(), -1);
    Build(Exact.Names, size, rows.size(), last, exactHash, exact);
    Build(Exact.Dated, size, rows.size(), last, dated(exactHash), sameDate(exact));
    Build(Folded.Names, size, rows.size(), last, foldedHash, folded);
    Build(Folded.Dated, size, rows.size(), last, dated(foldedHash), sameDate(folded));
    Build(Simplified.Names, size, rows.size(), last, simplifiedHash, simplified);
    Build(Simplified.Dated, size, rows.size(), last, dated(simplifiedHash), sameDate(simplified));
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
    ++HeldRows;
}

void TAccountIndex::Attached(const std::vector<TAccountRow>& rows, int row) {
    if (!Persons.Slots.empty()) {
        InsertPerson(rows, row);
    }
}

std::vector<int> TAccountIndex::HeldBy(const std::vector<TAccountRow>& rows,
                                       std::string_view surname, std::string_view givenNames,
                                       std::string_view birthDate) const {
    std::vector<int> held;
    const auto holds = [&](int o) {
        const TAccountRow& row = rows[static_cast<std::size_t>(o)];
        return row.NewSurname == surname && row.NewGivenNames == givenNames &&
               row.NewBirthDate == birthDate;
    };
    for (int row = Get(Persons, HashTriple(surname, givenNames, birthDate), holds); row >= 0;
         row = Persons.Next[static_cast<std::size_t>(row)]) {
        if (DatesCompatible(rows[static_cast<std::size_t>(row)].BirthDate, birthDate)) {
            held.push_back(row);
        }
    }
    return held;
}

int TAccountIndex::FindOwn(const std::vector<TAccountRow>& rows, std::string_view surname,
                           std::string_view givenNames, std::string_view birthDate) {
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
    if (Get(Simplified.Names, simplifiedHash, sameKeys) < 0) {
        return -1;
    }
    const auto exact = [&](int o) {
        return at(o).Surname == surname && at(o).GivenNames == givenNames;
    };
    const std::uint64_t exactHash = HashPair(surname, givenNames, false);
    // Most names have one account: its row, free, answers at once.
    const int first = Get(Exact.Names, exactHash, exact);
    if (first >= 0 && !at(first).HasPerson && DatesCompatible(at(first).BirthDate, birthDate)) {
        return first;
    }
    const std::vector<int> held =
        HeldRows == 0 ? std::vector<int>() : HeldBy(rows, surname, givenNames, birthDate);
    if (const int row = FirstOwn(Exact.Names, Exact.Dated, exactHash, exact, rows, birthDate, held);
        row >= 0) {
        return row;
    }
    const auto folded = [&](int o) {
        return SameTextAscii(at(o).Surname, surname) && SameTextAscii(at(o).GivenNames, givenNames);
    };
    if (const int row = FirstOwn(Folded.Names, Folded.Dated, HashPair(surname, givenNames, true),
                                 folded, rows, birthDate, held);
        row >= 0) {
        return row;
    }
    return FirstOwn(Simplified.Names, Simplified.Dated, simplifiedHash, sameKeys, rows, birthDate,
                    held);
}

int TAccountIndex::Find(const std::vector<TAccountRow>& rows, std::string_view surname,
                        std::string_view givenNames, std::string_view birthDate) {
    if (const int row = FindOwn(rows, surname, givenNames, birthDate); row >= 0) {
        return row;
    }
    const auto at = [&rows](int index) -> const TAccountRow& {
        return rows[static_cast<std::size_t>(index)];
    };
    // No row can be this person's own: the first row that matches, as
    // the passes find it, taken or not.
    const int exact = Get(Exact.Names, HashPair(surname, givenNames, false), [&](int o) {
        return at(o).Surname == surname && at(o).GivenNames == givenNames;
    });
    if (exact >= 0) {
        return exact;
    }
    const int folded = Get(Folded.Names, HashPair(surname, givenNames, true), [&](int o) {
        return SameTextAscii(at(o).Surname, surname) && SameTextAscii(at(o).GivenNames, givenNames);
    });
    if (folded >= 0) {
        return folded;
    }
    const std::string surnameKey = SimplifiedKey(surname);
    const std::string givenNamesKey = SimplifiedKey(givenNames);
    const auto sameKeys = [&](int o) {
        return SurnameKey(o) == surnameKey && GivenNamesKey(o) == givenNamesKey;
    };
    const std::uint64_t simplifiedHash = HashPair(surnameKey, givenNamesKey, false);
    if (birthDate.empty()) {
        // Every birth date is compatible with an empty one.
        return Get(Simplified.Names, simplifiedHash, sameKeys);
    }
    // Compatible: the same date, or a row without one.
    const auto firstDated = [&](std::string_view date) {
        return Get(Simplified.Dated, Mix(simplifiedHash, date, false),
                   [&](int o) { return sameKeys(o) && at(o).BirthDate == date; });
    };
    return Earlier(firstDated(birthDate), firstDated({}));
}
