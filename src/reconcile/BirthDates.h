// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <string>
#include <string_view>

#include "reconcile/Rows.h"

// Birth dates are texts, never parsed; these tell how far two of them are.

// A date written year-month-day (YYYY-MM-DD) as the exports' other dates are
// written: DD/MM/YYYY. Any other text is kept as it is.
std::string DayMonthYearDate(std::string_view date);

// A date written DD/MM/YYYY or YYYY-MM-DD as year * 10000 + month * 100 +
// day, to compare with LocalDateToday(); 0 for any other text.
int DateNumber(std::string_view date);

// How close two dates are, trimmed: 1 when equal, 0.5 when they differ by one
// digit at one place or by day and month swapped (the first two runs of
// digits exchanged), 0 otherwise or when either is empty.
double BirthDateCloseness(std::string_view a, std::string_view b);

// The date with its first two runs of digits exchanged; the date itself when
// it has fewer than two.
std::string SwapDayMonth(std::string_view date);

// Whether two dates may be one person's: either empty (trimmed), equal, or
// close as above (a typo).
bool BirthDatesAgree(std::string_view a, std::string_view b);

// Whether the row holds a person whose birth date is not the account's: both
// non-empty and different once trimmed.
bool BirthDatesDiffer(const TAccountRow& row);

// For such a row, the text that says so (Windows-1252); empty otherwise.
std::string BirthDatesDifferText(const TAccountRow& row);

// Whether a pairing command looks at the birth dates: the window leaves them
// to the user (the red rows are checked); the batch mode, where nobody checks,
// pairs only persons whose dates agree with the account's.
enum class TBirthDateRule { Ignored, MustAgree };
