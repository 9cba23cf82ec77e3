// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// Sorting the lists by their column headers.
#include "reconcile/WorkState.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "system/PageMemory.h"
#include "text/TextCompare.h"
#include "text/Windows1252.h"

namespace {

// Each order of RowCompare.h as one byte string per row, so that a sort
// compares short contiguous strings instead of reaching into the large rows.
// A simplified key holds no byte 0, so "first key, 0, second key" orders as
// the first key and then the second.
void AppendPair(std::string& out, std::string_view first, std::string_view second) {
    AppendSimplifiedKey(out, first);
    out += '\0';
    AppendSimplifiedKey(out, second);
}
// The login with a-z folded to A-Z.
void AppendLoginKey(std::string& out, std::string_view login) {
    for (const char c : login) {
        out += AsciiUpper(c);
    }
}

void KeyByMark(const TAccountRow& row, std::string& out) {
    out += static_cast<char>('0' + row.Mark);
    AppendPair(out, row.Surname, row.GivenNames);
}
void KeyByLogin(const TAccountRow& row, std::string& out) {
    AppendLoginKey(out, row.Login);
}
void KeyByCurrentSurname(const TAccountRow& row, std::string& out) {
    AppendPair(out, row.Surname, row.GivenNames);
}
void KeyByCurrentGivenNames(const TAccountRow& row, std::string& out) {
    AppendPair(out, row.GivenNames, row.Surname);
}
// Free rows first, by login.
void KeyByNewSurname(const TAccountRow& row, std::string& out) {
    if (!row.HasPerson) {
        out += '\0';
        AppendLoginKey(out, row.Login);
        return;
    }
    out += '\1';
    AppendPair(out, row.NewSurname, row.NewGivenNames);
}
void KeyByNewGivenNames(const TAccountRow& row, std::string& out) {
    if (!row.HasPerson) {
        out += '\0';
        AppendLoginKey(out, row.Login);
        return;
    }
    out += '\1';
    AppendPair(out, row.NewGivenNames, row.NewSurname);
}
// Not-found rows keep no keys (Rows.h): each sort makes them once per row.
void KeyBySurname(TNotFoundRow row, std::string& out) {
    AppendSimplifiedKey(out, row.Surname);
    out += '\0';
    AppendSimplifiedKey(out, row.GivenNames);
}
void KeyByGivenNames(TNotFoundRow row, std::string& out) {
    AppendSimplifiedKey(out, row.GivenNames);
    out += '\0';
    AppendSimplifiedKey(out, row.Surname);
}

// Sorts the rows of [begin, end), in row order, by their whole keys; equal
// keys keep their order.
template <class TIterator, class TAppendKey>
void SortRunByWholeKeys(TIterator begin, TIterator end, const TAppendKey& appendKey) {
    std::string keys;
    std::vector<std::size_t> starts{0};
    for (TIterator at = begin; at != end; ++at) {
        appendKey(at->row, keys);
        starts.push_back(keys.size());
    }
    const auto keyOf = [&keys, &starts](std::size_t i) {
        return std::string_view(keys).substr(starts[i], starts[i + 1] - starts[i]);
    };
    std::vector<std::size_t> runOrder(starts.size() - 1);
    for (std::size_t i = 0; i < runOrder.size(); ++i) {
        runOrder[i] = i;
    }
    std::stable_sort(runOrder.begin(), runOrder.end(),
                     [&keyOf](std::size_t a, std::size_t b) { return keyOf(a) < keyOf(b); });
    std::vector<typename std::iterator_traits<TIterator>::value_type> run(begin, end);
    for (std::size_t i = 0; i < runOrder.size(); ++i) {
        begin[static_cast<std::ptrdiff_t>(i)] = run[runOrder[i]];
    }
}

// The bytes of `text` from `from` on, the first one highest, 0 after the end.
std::uint64_t BytesAt(std::string_view text, std::size_t from) {
    std::uint64_t number = 0;
    for (std::size_t i = from; i < from + 8; ++i) {
        number = (number << 8) | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0u);
    }
    return number;
}

// The order of `count` rows by their keys, each row's key appended to a
// string by `appendKey(row, out)`: order[i] is the row that goes to i.
template <class TAppendKey>
std::vector<std::uint32_t> SortedOrder(std::size_t count, const TAppendKey& appendKey) {
    // A list of millions of rows sorts as row numbers of 32 bits (rows are
    // counted in int everywhere), each beside the first 16 bytes of its key
    // as two numbers and its length up to 17: no copy of the keys is kept.
    // Equal keys keep their order, as a stable sort would, without the
    // buffer std::stable_sort takes. std::string_view compares bytes as
    // unsigned values, as the key order wants.
    struct TSorted {
        std::uint64_t first, second; // bytes 0 to 7, 8 to 15
        std::uint32_t size;          // of the key, up to 17: past 16 or not
        std::uint32_t row;
        bool operator<(const TSorted& other) const {
            return std::tie(first, second, size, row) <
                   std::tie(other.first, other.second, other.size, other.row);
        }
    };
    std::vector<TSorted> sorted;
    sorted.reserve(count);
    AdviseHugePages(sorted.data(), count * sizeof(TSorted));
    std::string key;
    for (std::size_t row = 0; row < count; ++row) {
        key.clear();
        appendKey(row, key);
        sorted.push_back({BytesAt(key, 0), BytesAt(key, 8),
                          static_cast<std::uint32_t>(std::min<std::size_t>(key.size(), 17)),
                          static_cast<std::uint32_t>(row)});
    }
    // A key of 16 bytes or fewer is whole in its numbers, and comes before
    // the longer keys that begin with it.
    std::sort(sorted.begin(), sorted.end());
    // Keys longer than 16 bytes that begin alike are still in row order:
    // each such run is sorted by its whole keys, made again for it alone.
    const auto sameStart = [](const TSorted& a, const TSorted& b) {
        return a.size > 16 && b.size > 16 && a.first == b.first && a.second == b.second;
    };
    for (std::size_t i = 0; i < sorted.size();) {
        std::size_t end = i + 1;
        while (end < sorted.size() && sameStart(sorted[i], sorted[end])) {
            ++end;
        }
        if (end - i > 1) {
            SortRunByWholeKeys(sorted.begin() + static_cast<std::ptrdiff_t>(i),
                               sorted.begin() + static_cast<std::ptrdiff_t>(end), appendKey);
        }
        i = end;
    }
    std::vector<std::uint32_t> order(count);
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        order[i] = sorted[i].row;
    }
    return order;
}

void SortRows(std::vector<TAccountRow>& rows, void (*key)(const TAccountRow&, std::string&)) {
    const std::vector<std::uint32_t> order = SortedOrder(
        rows.size(), [&rows, key](std::size_t row, std::string& out) { key(rows[row], out); });
    // Rows move in place, cycle by cycle: a second vector of large rows would
    // cost more in fresh memory than the sort itself.
    std::vector<bool> placed(rows.size(), false);
    for (std::size_t start = 0; start < rows.size(); ++start) {
        if (placed[start] || order[start] == start) {
            continue;
        }
        TAccountRow held = std::move(rows[start]);
        std::size_t at = start;
        while (order[at] != start) {
            rows[at] = std::move(rows[order[at]]);
            placed[at] = true;
            at = order[at];
        }
        rows[at] = std::move(held);
        placed[at] = true;
    }
}

const char* const NoDateSort = "Pas de tri en fonction des dates";

} // namespace

void TWorkState::SortAccounts(void (*key)(const TAccountRow&, std::string&)) {
    SortRows(AccountRows, key);
    IndexStale = true; // the first row of each key may have changed
}

void TWorkState::SortNotFound(void (*key)(TNotFoundRow, std::string&)) {
    NotFoundRows.Reorder(
        SortedOrder(NotFoundRows.size(), [this, key](std::size_t row, std::string& out) {
            key(NotFoundRows[row], out);
        }));
}

TChangeReport TWorkState::SortNotFoundBySurname() {
    TChangeReport report;
    SortNotFound(KeyBySurname);
    report.NotFoundReordered = true;
    return report;
}

TChangeReport TWorkState::SortAccountsByColumn(int column) {
    TChangeReport report;
    const std::string prefix =
        Win1252("La liste des utilisateurs KOVA vient d'être rangée suivant les ");
    std::string status;
    switch (column) {
    case 0:
        if (!LoginFlag) {
            SortAccounts(KeyByMark);
            status = prefix + Win1252("icônes");
        } else {
            SortAccounts(KeyByLogin);
            status = prefix + "noms de login";
        }
        LoginFlag = !LoginFlag;
        break;
    case 1:
        SortAccounts(KeyByCurrentSurname);
        status = prefix + "noms actuels";
        break;
    case 2:
        SortAccounts(KeyByCurrentGivenNames);
        status = prefix + Win1252("prénoms actuels");
        break;
    case 4:
        SortAccounts(KeyByNewSurname);
        status = prefix + "Nouveaux noms";
        break;
    case 5:
        SortAccounts(KeyByNewGivenNames);
        status = prefix + Win1252("Nouveaux prénoms");
        break;
    case 3:
    case 6:
        Ui.ShowStatus(NoDateSort);
        return report;
    default:
        return report;
    }
    report.AccountsReordered = true;
    Ui.ShowStatus(status);
    return report;
}

TChangeReport TWorkState::SortNotFoundByColumn(int column) {
    TChangeReport report;
    const std::string prefix =
        Win1252("La liste des utilisateurs non trouvés vient d'être rangée suivant les ");
    std::string status;
    switch (column) {
    case 0:
        SortNotFound(KeyBySurname);
        status = prefix + "noms";
        break;
    case 1:
        SortNotFound(KeyByGivenNames);
        status = prefix + Win1252("prénoms");
        break;
    case 2:
        Ui.ShowStatus(NoDateSort);
        return report;
    default:
        return report;
    }
    report.NotFoundReordered = true;
    Ui.ShowStatus(status);
    return report;
}
