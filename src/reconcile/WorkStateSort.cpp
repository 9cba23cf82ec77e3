// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// Sorting the lists by their column headers.
#include "reconcile/WorkState.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>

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

// The order of `count` rows by their keys, each row's key appended to a
// string by `appendKey(row, out)`: order[i] is the row that goes to i.
// `keyBytes` foresees the size of all the keys, so that their buffer is not
// copied as it grows.
template <class TAppendKey>
std::vector<std::uint32_t> SortedOrder(std::size_t count, std::size_t keyBytes,
                                       const TAppendKey& appendKey) {
    // Every row's key in one buffer: row i's runs from starts[i] to starts[i + 1].
    std::string keys;
    keys.reserve(keyBytes);
    AdviseHugePages(keys.data(), keys.capacity());
    std::vector<std::size_t> starts(count + 1, 0);
    for (std::size_t i = 0; i < count; ++i) {
        appendKey(i, keys);
        starts[i + 1] = keys.size();
    }
    const auto keyOf = [&keys, &starts](std::uint32_t row) {
        return std::string_view(keys).substr(starts[row], starts[row + 1] - starts[row]);
    };
    // A list of millions of rows sorts as row numbers of 32 bits (rows are
    // counted in int everywhere), each beside the first 16 bytes of its key
    // as two numbers: most comparisons end there, without reaching into the
    // keys. Equal keys keep their order, as a stable sort would, without the
    // buffer std::stable_sort takes. std::string_view compares bytes as
    // unsigned values, as the key order wants.
    // The bytes from `from` on, the first one highest, 0 after the end.
    const auto bytesAt = [](std::string_view text, std::size_t from) {
        std::uint64_t number = 0;
        for (std::size_t i = from; i < from + 8; ++i) {
            number = (number << 8) | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0u);
        }
        return number;
    };
    struct TSorted {
        std::uint64_t first, second; // bytes 0 to 7, 8 to 15
        std::uint32_t row;
        std::uint32_t size; // of the key, up to 17: only whether it goes past 16 matters
    };
    std::vector<TSorted> sorted;
    sorted.reserve(count);
    AdviseHugePages(sorted.data(), count * sizeof(TSorted));
    sorted.resize(count);
    for (std::uint32_t row = 0; row < sorted.size(); ++row) {
        const std::string_view text = keyOf(row);
        sorted[row] = {bytesAt(text, 0), bytesAt(text, 8), row,
                       static_cast<std::uint32_t>(std::min<std::size_t>(text.size(), 17))};
    }
    std::sort(sorted.begin(), sorted.end(), [&keyOf](const TSorted& a, const TSorted& b) {
        if (a.first != b.first || a.second != b.second) {
            // The keys differ in their first 16 bytes.
            return a.first < b.first || (a.first == b.first && a.second < b.second);
        }
        if (a.size <= 16 || b.size <= 16) {
            // The keys' first bytes are the whole of one of them: the shorter
            // is the other's beginning.
            return a.size < b.size || (a.size == b.size && a.row < b.row);
        }
        const int compared = keyOf(a.row).compare(keyOf(b.row));
        return compared < 0 || (compared == 0 && a.row < b.row);
    });
    std::string().swap(keys);
    std::vector<std::size_t>().swap(starts);
    std::vector<std::uint32_t> order(count);
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        order[i] = sorted[i].row;
    }
    return order;
}

void SortRows(std::vector<TAccountRow>& rows, void (*key)(const TAccountRow&, std::string&)) {
    const std::vector<std::uint32_t> order = SortedOrder(
        rows.size(), 0, [&rows, key](std::size_t row, std::string& out) { key(rows[row], out); });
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
    // A key is about as long as the names it is made of, and one byte more.
    const std::size_t keyBytes = NotFoundRows.TextBytes() + NotFoundRows.size();
    NotFoundRows.Reorder(
        SortedOrder(NotFoundRows.size(), keyBytes, [this, key](std::size_t row, std::string& out) {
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
