// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "reconcile/ChangeReport.h"

#include <algorithm>
#include <cstddef>
#include <vector>

bool TChangeReport::Empty() const {
    return AccountRows.empty() && AccountEdits.empty() && NotFoundEdits.empty() &&
           !AccountsReordered && !NotFoundReordered && !CountsRefreshed;
}

void TChangeReport::Merge(const TChangeReport& later) {
    AccountRows.insert(AccountRows.end(), later.AccountRows.begin(), later.AccountRows.end());
    AccountEdits.insert(AccountEdits.end(), later.AccountEdits.begin(), later.AccountEdits.end());
    NotFoundEdits.insert(NotFoundEdits.end(), later.NotFoundEdits.begin(),
                         later.NotFoundEdits.end());
    AccountsReordered = AccountsReordered || later.AccountsReordered;
    NotFoundReordered = NotFoundReordered || later.NotFoundReordered;
    CountsRefreshed = CountsRefreshed || later.CountsRefreshed;
}

void TChangeReport::Normalize() {
    // Thousands of rows over a span not much wider (a command that paired a
    // directory's homonyms) are put in order by marking them and reading the
    // marks back: linear, where a sort of rows in the file's order is not.
    if (AccountRows.size() >= 64) {
        const auto [low, high] = std::minmax_element(AccountRows.begin(), AccountRows.end());
        const auto first = static_cast<long long>(*low);
        const auto span = static_cast<std::size_t>(static_cast<long long>(*high) - first + 1);
        if (span / 16 <= AccountRows.size()) {
            std::vector<bool> marked(span, false);
            for (const int row : AccountRows) {
                marked[static_cast<std::size_t>(row - first)] = true;
            }
            AccountRows.clear();
            for (std::size_t i = 0; i < span; ++i) {
                if (marked[i]) {
                    AccountRows.push_back(static_cast<int>(first + static_cast<long long>(i)));
                }
            }
            return;
        }
    }
    std::sort(AccountRows.begin(), AccountRows.end());
    AccountRows.erase(std::unique(AccountRows.begin(), AccountRows.end()), AccountRows.end());
}
