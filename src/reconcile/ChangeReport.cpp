// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "reconcile/ChangeReport.h"

#include <algorithm>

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
    std::sort(AccountRows.begin(), AccountRows.end());
    AccountRows.erase(std::unique(AccountRows.begin(), AccountRows.end()), AccountRows.end());
}
