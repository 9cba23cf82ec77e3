// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "reconcile/BirthDates.h"

#include "text/TextCompare.h"
#include "text/Windows1252.h"

namespace {

// Compares birth dates kept as text, trimming blanks and working on the characters themselves
// rather than on a calendar. One path goes through DayMonthYearDate, which brings both accepted
// layouts to day-first, and on to DateNumber, which turns that into a sortable integer. The other
// goes from FindDayMonth through SwapDayMonth to BirthDateCloseness, whose score BirthDatesAgree
// reads as a yes or no. The row functions use plain inequality instead, so even a one-digit typo
// counts as a difference there.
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
    // Moves i past the run of characters that are digits, or that are not, and stops at the end of
    // the text; a missing run thus comes out empty, with start equal to end.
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

// The number of `text`, all of whose bytes are digits; -1 when one is not.
int DigitsValue(std::string_view text) {
    int value = 0;
    for (const char c : text) {
        if (!IsDigit(c)) {
            return -1;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

std::string DayMonthYearDate(std::string_view date) {
    // The length is tested first, so the fixed positions read after it exist.
    if (date.size() != 10 || date[4] != '-' || date[7] != '-' ||
        (date[2] == '/' && date[5] == '/')) {
        return std::string(date);
    }
    std::string reordered;
    reordered.reserve(10);
    reordered.append(date.substr(8, 2)).append("/");
    reordered.append(date.substr(5, 2)).append("/");
    reordered.append(date.substr(0, 4));
    return reordered;
}

int DateNumber(std::string_view date) {
    const std::string dayFirst = DayMonthYearDate(Trim(date));
    // Both layouts have their slashes here by now, so one test covers them and makes the substr
    // calls below stay in range.
    if (dayFirst.size() != 10 || dayFirst[2] != '/' || dayFirst[5] != '/') {
        return 0;
    }
    const int day = DigitsValue(std::string_view(dayFirst).substr(0, 2));
    const int month = DigitsValue(std::string_view(dayFirst).substr(3, 2));
    const int year = DigitsValue(std::string_view(dayFirst).substr(6, 4));
    // A part with a non-digit came back as -1 and is refused here. The day is not checked against
    // its month: 31/02/2010 passes and gives 20100231.
    if (day < 1 || day > 31 || month < 1 || month > 12 || year < 0) {
        return 0;
    }
    // 05/03/2010 gives 20100305, so comparing two numbers orders the dates.
    return year * 10000 + month * 100 + day;
}

std::string SwapDayMonth(std::string_view date) {
    const TDayMonth at = FindDayMonth(date);
    if (!at.Found) {
        return std::string(date);
    }
    // Rebuilt piece by piece because the runs may differ in length: 5/12/2010 becomes 12/5/2010.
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
    // Stops at the second difference, which already rules out a single typo.
    for (std::size_t i = 0; i < a.size() && differences < 2; ++i) {
        if (a[i] != b[i]) {
            ++differences;
            digits = digits && IsDigit(a[i]) && IsDigit(b[i]);
        }
    }
    if (differences == 1 && digits) {
        return 0.5;
    }
    // 05/03/2010 and 03/05/2010 differ at two places and match only here.
    return SwapDayMonth(a) == b ? 0.5 : 0.0;
}

bool BirthDatesAgree(std::string_view a, std::string_view b) {
    // Empty dates are tested apart, since their closeness is 0.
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
