// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "system/LocalDate.h"

#include <ctime>

// Packs the local date into one number, with tm_year counted from 1900 and tm_mon from 0: 126, 8
// and 1 give 20260901; a failed conversion gives 0.
int LocalDateToday() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) {
        return 0;
    }
    return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}
