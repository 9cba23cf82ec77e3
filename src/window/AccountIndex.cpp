#include "window/AccountIndex.h"

#include <cstdint>
#include <cstring>

#include "text/TextCompare.h"

namespace {

// Several texts as one map key: each preceded by its length, so that no two
// different lists of texts give the same key, whatever bytes they hold.
void AddPart(std::string& key, std::string_view part) {
    const auto size = static_cast<std::uint32_t>(part.size());
    char bytes[sizeof size];
    std::memcpy(bytes, &size, sizeof size);
    key.append(bytes, sizeof size);
    key.append(part);
}

std::string Key(std::string_view a, std::string_view b) {
    std::string key;
    key.reserve(a.size() + b.size() + 8);
    AddPart(key, a);
    AddPart(key, b);
    return key;
}

std::string Key(std::string_view a, std::string_view b, std::string_view c) {
    std::string key = Key(a, b);
    AddPart(key, c);
    return key;
}

int Lookup(const std::unordered_map<std::string, int>& map, const std::string& key) {
    const auto found = map.find(key);
    return found == map.end() ? -1 : found->second;
}

} // namespace

void TAccountIndex::Rebuild(const std::vector<TAccountRow>& rows) {
    Exact.clear();
    Folded.clear();
    Simplified.clear();
    SimplifiedDate.clear();
    Exact.reserve(rows.size());
    Folded.reserve(rows.size());
    Simplified.reserve(rows.size());
    SimplifiedDate.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        Append(rows[i], static_cast<int>(i));
    }
}

void TAccountIndex::Append(const TAccountRow& row, int index) {
    // try_emplace keeps the earlier row: the first in display order wins.
    Exact.try_emplace(Key(row.Surname, row.GivenNames), index);
    Folded.try_emplace(Key(UpperAscii(row.Surname), UpperAscii(row.GivenNames)), index);
    Simplified.try_emplace(Key(row.SurnameKey, row.GivenNamesKey), index);
    SimplifiedDate.try_emplace(Key(row.SurnameKey, row.GivenNamesKey, row.BirthDate), index);
}

int TAccountIndex::Find(std::string_view surname, std::string_view givenNames,
                        std::string_view birthDate) const {
    int row = Lookup(Exact, Key(surname, givenNames));
    if (row >= 0) {
        return row;
    }
    row = Lookup(Folded, Key(UpperAscii(surname), UpperAscii(givenNames)));
    if (row >= 0) {
        return row;
    }
    const std::string surnameKey = SimplifiedKey(surname);
    const std::string givenNamesKey = SimplifiedKey(givenNames);
    if (birthDate.empty()) {
        // Every birth date is compatible with an empty one.
        return Lookup(Simplified, Key(surnameKey, givenNamesKey));
    }
    // Compatible: the same date, or a row without one.
    const int sameDate = Lookup(SimplifiedDate, Key(surnameKey, givenNamesKey, birthDate));
    const int noDate = Lookup(SimplifiedDate, Key(surnameKey, givenNamesKey, std::string_view()));
    if (sameDate < 0) {
        return noDate;
    }
    if (noDate < 0) {
        return sameDate;
    }
    return sameDate < noDate ? sameDate : noDate;
}
