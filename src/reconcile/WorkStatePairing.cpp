// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// The two pairing commands of "Aide au rapprochement".
#include "reconcile/WorkState.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <new>
#include <string_view>
#include <unordered_map>

#include "reconcile/BirthDates.h"
#include "reconcile/PairingTexts.h"
#include "text/TextCompare.h"
#include "text/Windows1252.h"

namespace {

std::string NameKey(std::string_view surnameKey, std::string_view givenNamesKey) {
    // The surname's length first: no two different pairs give the same key.
    std::string key = std::to_string(surnameKey.size());
    key += ':';
    key += surnameKey;
    key += givenNamesKey;
    return key;
}

// Free rows grouped by a text key, each group in display order, in flat
// arrays: the keys in one buffer, a table of eight-byte slots, the rows of
// every group side by side. A directory of thousands of homonyms has as
// many keys of names and date: a node, a string and a vector each on the
// heap would make every look-up a few cache misses, and the command slower
// per row as the directory grows.
class TKeyedRows {
public:
    // Room for `rows` rows of `keys` keys or so, made at once rather than
    // doubled again and again, each time in new memory.
    void Reserve(std::size_t rows, std::size_t keys);
    // Rows are added in display order; then Seal, before any look-up.
    // Returns the key's group.
    int Add(std::string_view key, int row) {
        const int group = GroupOf(key);
        Added.push_back({group, row});
        return group;
    }
    void Seal();
    // The key's group; -1 when no row has the key.
    int Find(std::string_view key) const;
    // The first row of the group still free; -1 when none. Rows are only
    // taken during a command, so the front that is taken stays behind.
    int FirstFree(int group, const std::vector<TAccountRow>& rows);

private:
    struct TGroup {
        std::uint32_t KeyBegin = 0;
        std::uint32_t KeyEnd = 0;
        // The group's rows are Rows[Begin, End); Begin moves past the taken ones.
        std::uint32_t Begin = 0;
        std::uint32_t End = 0;
    };
    struct TSlot {
        std::uint32_t Tag = 0;
        int Group = -1;
    };
    struct TAdded {
        int Group;
        int Row;
    };
    std::string KeyBytes;
    std::vector<TGroup> Groups;
    std::vector<TSlot> Slots;
    std::vector<TAdded> Added;
    std::vector<int> Rows;

    static std::uint64_t Hash(std::string_view key) { return std::hash<std::string_view>()(key); }
    std::string_view KeyOf(const TGroup& group) const {
        return std::string_view(KeyBytes).substr(group.KeyBegin, group.KeyEnd - group.KeyBegin);
    }
    // The slot of the key: its group's, or the empty one where it would go.
    std::size_t SlotOf(std::string_view key, std::uint64_t hash) const;
    int GroupOf(std::string_view key);
    void Grow();
};

std::size_t TKeyedRows::SlotOf(std::string_view key, std::uint64_t hash) const {
    const std::size_t mask = Slots.size() - 1;
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const TSlot& slot = Slots[i];
        if (slot.Group < 0 ||
            (slot.Tag == tag && KeyOf(Groups[static_cast<std::size_t>(slot.Group)]) == key)) {
            return i;
        }
    }
}

int TKeyedRows::Find(std::string_view key) const {
    return Slots.empty() ? -1 : Slots[SlotOf(key, Hash(key))].Group;
}

int TKeyedRows::GroupOf(std::string_view key) {
    if (Slots.size() < 2 * (Groups.size() + 1)) {
        Grow(); // at most half full: probes stay short
    }
    const std::uint64_t hash = Hash(key);
    TSlot& slot = Slots[SlotOf(key, hash)];
    if (slot.Group < 0) {
        if (KeyBytes.size() + key.size() > std::numeric_limits<std::uint32_t>::max()) {
            throw std::bad_alloc(); // 4 GiB of keys: more than a directory holds
        }
        TGroup group;
        group.KeyBegin = static_cast<std::uint32_t>(KeyBytes.size());
        KeyBytes += key;
        group.KeyEnd = static_cast<std::uint32_t>(KeyBytes.size());
        slot = {static_cast<std::uint32_t>(hash >> 32), static_cast<int>(Groups.size())};
        Groups.push_back(group);
    }
    return slot.Group;
}

void TKeyedRows::Reserve(std::size_t rows, std::size_t keys) {
    Added.reserve(rows);
    Groups.reserve(keys);
    std::size_t size = 16;
    while (size < 2 * (keys + 1)) {
        size *= 2;
    }
    if (Groups.empty() && size > Slots.size()) {
        Slots.assign(size, TSlot{});
    }
}

void TKeyedRows::Grow() {
    Slots.assign(std::max<std::size_t>(16, 2 * Slots.size()), TSlot{});
    for (std::size_t g = 0; g < Groups.size(); ++g) {
        const std::string_view key = KeyOf(Groups[g]);
        const std::uint64_t hash = Hash(key);
        Slots[SlotOf(key, hash)] = {static_cast<std::uint32_t>(hash >> 32), static_cast<int>(g)};
    }
}

void TKeyedRows::Seal() {
    // Each group's count, then where its rows begin, then the rows in the
    // order they came.
    for (const TAdded& added : Added) {
        ++Groups[static_cast<std::size_t>(added.Group)].End;
    }
    std::uint32_t begin = 0;
    for (TGroup& group : Groups) {
        const std::uint32_t count = group.End;
        group.Begin = group.End = begin;
        begin += count;
    }
    Rows.resize(Added.size());
    for (const TAdded& added : Added) {
        Rows[Groups[static_cast<std::size_t>(added.Group)].End++] = added.Row;
    }
    Added = std::vector<TAdded>();
}

int TKeyedRows::FirstFree(int found, const std::vector<TAccountRow>& rows) {
    TGroup& group = Groups[static_cast<std::size_t>(found)];
    while (group.Begin < group.End && rows[static_cast<std::size_t>(Rows[group.Begin])].HasPerson) {
        ++group.Begin;
    }
    return group.Begin < group.End ? Rows[group.Begin] : -1;
}

int Earlier(int a, int b) {
    return a < 0 || (b >= 0 && b < a) ? b : a;
}

// The free rows of each name key by their birth date (trimmed), for the
// rule that dates must agree: a person takes a row of its own date first,
// then the first row, in display order, whose date agrees (BirthDates.h):
// none, one digit away, or day and month swapped. Those dates are looked
// up rather than every row of the names compared.
//
// A directory of thousands of homonyms has as many keys of names and date,
// each looked up by the file's persons in another order. A slot holds the
// names' group and the key's first row not yet seen taken; the date is read
// from that row, the one the person takes in the common case. A search
// then reads a slot and a row, not a slot, a group, a key and a list, each
// elsewhere in memory, and the table is a third of the size: what it
// misses in the cache, and the fresh pages the system zeroes for it at
// each command, made the command slower per row as the directory grew.
class TRowsByDate {
public:
    explicit TRowsByDate(const std::vector<TAccountRow>& rows) : Rows(rows) {}
    // Before rows are added; the slots start few and double, so that a few
    // dates (or none) stay in a few cache lines.
    void Reserve() { Next.assign(Rows.size(), -1); }
    // Rows are added in reverse display order, so that each key's list,
    // made by putting each row in front, runs in display order.
    void AddInFront(int nameGroup, std::string_view date, int row);

    // For a person with a date (trimmed, not empty).
    int Find(int nameGroup, std::string_view date) {
        if (const int same = FirstOf(nameGroup, date); same >= 0) {
            return same;
        }
        int found = FirstOf(nameGroup, {});
        std::string near(date);
        for (std::size_t i = 0; i < near.size(); ++i) {
            const char digit = near[i];
            if (digit < '0' || digit > '9') {
                continue;
            }
            for (char other = '0'; other <= '9'; ++other) {
                if (other != digit) {
                    near[i] = other;
                    found = Earlier(found, FirstOf(nameGroup, near));
                }
            }
            near[i] = digit;
        }
        const std::string swapped = SwapDayMonth(date);
        if (swapped != date) {
            found = Earlier(found, FirstOf(nameGroup, swapped));
        }
        return found;
    }

private:
    struct TSlot {
        int NameGroup = -1; // -1: an empty slot
        // The key's first row not yet seen taken; -1 once all are.
        int Free = -1;
        std::uint32_t Hash = 0; // where the slot goes, and most other keys told apart
    };
    const std::vector<TAccountRow>& Rows;
    std::vector<TSlot> Slots;
    std::size_t Used = 0;
    std::vector<int> Next; // per row, the next row of its key; -1 at the end

    static std::uint32_t Hash(int nameGroup, std::string_view date) {
        const std::uint64_t hash = std::hash<std::string_view>()(date) ^
                                   (static_cast<std::uint64_t>(nameGroup) * 0x9E3779B97F4A7C15ULL);
        return static_cast<std::uint32_t>(hash ^ (hash >> 32));
    }
    // The key's slot, or the empty one where it would go. A slot whose rows
    // are all taken has no row left to say its date: it is passed over, and
    // a search of its key ends, as it should, with no free row.
    TSlot& SlotOf(int nameGroup, std::string_view date, std::uint32_t hash);
    void Grow();
    int FirstOf(int nameGroup, std::string_view date);
};

TRowsByDate::TSlot& TRowsByDate::SlotOf(int nameGroup, std::string_view date, std::uint32_t hash) {
    const std::size_t mask = Slots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        TSlot& slot = Slots[i];
        if (slot.NameGroup < 0) {
            return slot;
        }
        if (slot.Hash == hash && slot.NameGroup == nameGroup && slot.Free >= 0 &&
            Trim(Rows[static_cast<std::size_t>(slot.Free)].BirthDate) == date) {
            return slot;
        }
    }
}

void TRowsByDate::Grow() {
    if (Slots.size() > std::numeric_limits<std::uint32_t>::max() / 2) {
        throw std::bad_alloc(); // billions of keys: more than a directory holds
    }
    std::vector<TSlot> old = std::move(Slots);
    Slots.assign(std::max<std::size_t>(16, 2 * old.size()), TSlot{});
    const std::size_t mask = Slots.size() - 1;
    for (const TSlot& slot : old) {
        if (slot.NameGroup >= 0) {
            std::size_t i = slot.Hash & mask;
            while (Slots[i].NameGroup >= 0) {
                i = (i + 1) & mask;
            }
            Slots[i] = slot;
        }
    }
}

void TRowsByDate::AddInFront(int nameGroup, std::string_view date, int row) {
    if (4 * (Used + 1) > 3 * Slots.size()) {
        Grow(); // at most three quarters full: probes stay short
    }
    const std::uint32_t hash = Hash(nameGroup, date);
    TSlot& slot = SlotOf(nameGroup, date, hash);
    if (slot.NameGroup < 0) {
        slot.NameGroup = nameGroup;
        slot.Hash = hash;
        ++Used;
    }
    Next[static_cast<std::size_t>(row)] = slot.Free;
    slot.Free = row;
}

int TRowsByDate::FirstOf(int nameGroup, std::string_view date) {
    if (Slots.empty()) {
        return -1;
    }
    TSlot& slot = SlotOf(nameGroup, date, Hash(nameGroup, date));
    // Rows are only taken during a command: the front that is taken stays behind.
    while (slot.Free >= 0 && Rows[static_cast<std::size_t>(slot.Free)].HasPerson) {
        slot.Free = Next[static_cast<std::size_t>(slot.Free)];
    }
    return slot.Free;
}

} // namespace

TChangeReport TWorkState::PairBySurnameAndFirstGivenName(TBirthDateRule rule,
                                                         long long* leftForBirthDates) {
    TChangeReport report;
    if (NotFoundRows.empty()) {
        Ui.ShowMessage(Win1252(EmptyListMessage));
        return report;
    }
    // Keys are the simplified names with a-z folded; FirstGivenName cuts at
    // the same place in either case, so cutting the key is the same as
    // cutting the simplified text and folding afterwards.
    TKeyedRows freeRows;
    TRowsByDate freeRowsByDate(AccountRows);
    const auto free = static_cast<std::size_t>(
        std::count_if(AccountRows.begin(), AccountRows.end(),
                      [](const TAccountRow& row) { return !row.HasPerson; }));
    freeRows.Reserve(free, 0);
    std::vector<int> nameGroups; // of the free rows, in display order
    nameGroups.reserve(free);
    for (std::size_t i = 0; i < AccountRows.size(); ++i) {
        const TAccountRow& row = AccountRows[i];
        if (!row.HasPerson) {
            const std::string key =
                NameKey(SimplifiedKey(row.Surname), FirstGivenName(SimplifiedKey(row.GivenNames)));
            nameGroups.push_back(freeRows.Add(key, static_cast<int>(i)));
        }
    }
    freeRows.Seal();
    if (rule == TBirthDateRule::MustAgree) {
        freeRowsByDate.Reserve();
        auto group = nameGroups.rbegin();
        for (std::size_t i = AccountRows.size(); i-- > 0;) {
            const TAccountRow& row = AccountRows[i];
            if (!row.HasPerson) {
                freeRowsByDate.AddInFront(*group++, Trim(row.BirthDate), static_cast<int>(i));
            }
        }
    }
    long long moved = 0;
    long long datesDiffer = 0;
    long long leftForDates = 0;
    std::vector<bool> removed(NotFoundRows.size(), false);
    for (std::size_t i = 0; i < NotFoundRows.size(); ++i) {
        const TNotFoundRow& person = NotFoundRows[i];
        const std::string givenNamesKey = SimplifiedKey(person.GivenNames);
        if (givenNamesKey.empty()) {
            continue; // never paired by this command
        }
        const int group =
            freeRows.Find(NameKey(SimplifiedKey(person.Surname), FirstGivenName(givenNamesKey)));
        if (group < 0) {
            continue;
        }
        // The first free row, or with the rule and a date, the row of the
        // same date first, then the first whose date agrees.
        const int first = freeRows.FirstFree(group, AccountRows);
        const std::string_view date = Trim(person.BirthDate);
        const int target = rule == TBirthDateRule::Ignored || first < 0 || date.empty()
                               ? first
                               : freeRowsByDate.Find(group, date);
        if (target < 0) {
            leftForDates += first >= 0 ? 1 : 0;
            continue;
        }
        TAccountRow& account = AccountRows[static_cast<std::size_t>(target)];
        AttachPerson(account, person);
        datesDiffer += BirthDatesDiffer(account) ? 1 : 0;
        SetMark(target, report);
        removed[i] = true;
        ++moved;
    }
    RemoveNotFound(removed, report);
    PersonsMoved();
    if (leftForBirthDates != nullptr) {
        *leftForBirthDates = leftForDates;
    }
    std::string more;
    if (rule == TBirthDateRule::MustAgree) {
        more = Win1252(LeftForBirthDates) + std::to_string(leftForDates);
    }
    return EndPairingCommand(
        report, "Nombre d'utilisateurs avec même nom et même premier prénom déplacés : ", moved,
        datesDiffer, more);
}

TChangeReport TWorkState::PairByBirthDate() {
    TChangeReport report;
    if (NotFoundRows.empty()) {
        Ui.ShowMessage(Win1252(EmptyListMessage));
        return report;
    }
    std::unordered_map<std::string_view, std::vector<int>> freeRowsByDate;
    for (std::size_t i = 0; i < AccountRows.size(); ++i) {
        const TAccountRow& row = AccountRows[i];
        const std::string_view date = Trim(row.BirthDate);
        if (!row.HasPerson && !date.empty()) {
            freeRowsByDate[date].push_back(static_cast<int>(i));
        }
    }
    const std::string intro =
        Win1252("Les deux personnes suivantes ont la même date de naissance\n\nUtilisateur KOVA "
                "existant déjà :\n");
    const std::string inFiles = Win1252(PersonInFiles);
    const std::string question = Win1252(SamePersonQuestion);

    long long datesDiffer = 0;
    const long long paired = AskPersonByPerson([&](std::size_t position) {
        const TNotFoundRow& person = NotFoundRows[position];
        const std::string_view date = Trim(person.BirthDate);
        const auto candidates =
            date.empty() ? freeRowsByDate.end() : freeRowsByDate.find(date); // empty: never offered
        if (candidates == freeRowsByDate.end()) {
            return Answer::No;
        }
        for (const int candidate : candidates->second) {
            TAccountRow& account = AccountRows[static_cast<std::size_t>(candidate)];
            if (account.HasPerson) {
                continue; // taken by an earlier person of this run
            }
            std::string text = intro;
            text += account.Surname + " " + account.GivenNames + " ";
            text += Trim(account.BirthDate);
            text += inFiles;
            text += person.Surname;
            text += ' ';
            text += person.GivenNames;
            text += ' ';
            text += date;
            text += question;
            const Answer answer = AskToPair(text, candidate, position, report, datesDiffer);
            if (answer != Answer::No) {
                return answer;
            }
        }
        return Answer::No;
    });
    return EndPairingCommand(
        report, "Nombre d'utilisateurs trouvés par la date de naissance : ", paired, datesDiffer);
}

long long TWorkState::AskPersonByPerson(const std::function<Answer(std::size_t position)>& offer) {
    long long paired = 0;
    std::size_t position = 0;
    while (position < NotFoundRows.size()) {
        const Answer answer = offer(position);
        if (answer == Answer::Cancel) {
            break;
        }
        if (answer == Answer::Yes) {
            ++paired; // the next person now stands at this position
        } else {
            ++position;
        }
    }
    return paired;
}

TChangeReport TWorkState::EndPairingCommand(TChangeReport& report, std::string_view found,
                                            long long count, long long datesDiffer,
                                            const std::string& more) {
    RefreshCounts(report);
    ShowChangesSoFar(report);
    // The line of the dates only where some differ: pairing by birth date
    // never pairs other dates, and a count of 0 says nothing.
    std::string message = Win1252(found) + std::to_string(count) + "\n";
    if (datesDiffer > 0) {
        message += Win1252(DatesDifferCount) + std::to_string(datesDiffer) + "\n";
    }
    message += Win1252(CheckRedRows);
    if (!more.empty()) {
        message += "\n" + more;
    }
    Ui.ShowMessage(message);
    return report;
}

Answer TWorkState::AskToPair(const std::string& question, int accountRow, std::size_t notFoundRow,
                             TChangeReport& report, long long& datesDiffer) {
    ShowChangesSoFar(report);
    const Answer answer = Ui.AskOuiNonAnnuler(question);
    if (answer == Answer::Yes) {
        const TNotFoundRow& person = NotFoundRows[notFoundRow];
        TAccountRow& account = AccountRows[static_cast<std::size_t>(accountRow)];
        AttachPerson(account, person);
        datesDiffer += BirthDatesDiffer(account) ? 1 : 0;
        SetMark(accountRow, report);
        PersonsMoved();
        RemoveNotFoundRow(notFoundRow, report);
    }
    return answer;
}
