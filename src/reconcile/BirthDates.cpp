// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "reconcile/BirthDates.h"

#include "text/TextCompare.h"
#include "text/Windows1252.h"

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Where the first two runs of digits of a date lie: [FirstStart, FirstEnd)
// and [SecondStart, SecondEnd); Found is false when it has fewer than two.
struct TDayMonth {
    bool Found = false;
    std::size_t FirstStart = 0, FirstEnd = 0, SecondStart = 0, SecondEnd = 0;
};

TDayMonth FindDayMonth(std::string_view date) {
    TDayMonth at;
    std::size_t i = 0;
    const auto skip = [&](bool digits) {
        while (i < date.size() && IsDigit(date[i]) == digits) {
            ++i;
        }
    };
    skip(false);
    at.FirstStart = i;
    skip(true);
    at.FirstEnd = i;
    skip(false);
    at.SecondStart = i;
    skip(true);
    at.SecondEnd = i;
    at.Found = at.FirstStart < at.FirstEnd && at.SecondStart < at.SecondEnd;
    return at;
}

} // namespace

std::string SwapDayMonth(std::string_view date) {
    const TDayMonth at = FindDayMonth(date);
    if (!at.Found) {
        return std::string(date);
    }
    std::string swapped(date.substr(0, at.FirstStart));
    swapped += date.substr(at.SecondStart, at.SecondEnd - at.SecondStart);
    swapped += date.substr(at.FirstEnd, at.SecondStart - at.FirstEnd);
    swapped += date.substr(at.FirstStart, at.FirstEnd - at.FirstStart);
    swapped += date.substr(at.SecondEnd);
    return swapped;
}

double BirthDateCloseness(std::string_view a, std::string_view b) {
    a = Trim(a);
    b = Trim(b);
    if (a.empty() || b.empty()) {
        return 0.0;
    }
    if (a == b) {
        return 1.0;
    }
    if (a.size() != b.size()) {
        return 0.0; // swapping day and month keeps the length too
    }
    int differences = 0;
    bool digits = true;
    for (std::size_t i = 0; i < a.size() && differences < 2; ++i) {
        if (a[i] != b[i]) {
            ++differences;
            digits = digits && IsDigit(a[i]) && IsDigit(b[i]);
        }
    }
    if (differences == 1 && digits) {
        return 0.5;
    }
    return SwapDayMonth(a) == b ? 0.5 : 0.0;
}

bool BirthDatesAgree(std::string_view a, std::string_view b) {
    return Trim(a).empty() || Trim(b).empty() || BirthDateCloseness(a, b) > 0.0;
}

bool BirthDatesDiffer(const TAccountRow& row) {
    const std::string_view current = Trim(row.BirthDate);
    const std::string_view next = Trim(row.NewBirthDate);
    return row.HasPerson && !current.empty() && !next.empty() && current != next;
}

std::string BirthDatesDifferText(const TAccountRow& row) {
    if (!BirthDatesDiffer(row)) {
        return {};
    }
    return Win1252("Dates de naissance différentes : ") + std::string(Trim(row.BirthDate)) +
           Win1252(" pour le compte, ") + std::string(Trim(row.NewBirthDate)) +
           Win1252(" dans le fichier");
}
