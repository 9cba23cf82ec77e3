// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "reconcile/Rows.h"

// The near-name candidate suggested for a not-found row (NearNames.h): an
// empty login when it has none. A suggestion only: nothing pairs them.
struct TSuggestion {
    std::string Login;
    int Score = 0;
};
// One per not-found row, among the free account rows: the best scores first,
// each account suggested to one person at most, each person its best account
// left.
std::vector<TSuggestion> SuggestNearNames(const std::vector<TAccountRow>& accounts,
                                          const TPersonList& notFound);

// The report of the batch mode: the two lists as they stand, as CSV (RFC
// 4180's comma, but lines ended by a line feed alone, as the tools that read
// it line by line expect; fields quoted when they hold a comma, a quote or a line
// break, quotes doubled), in UTF-8, after one header line. A field that a
// spreadsheet would run as a formula (first character = + - @, tab or
// carriage return) gets a leading apostrophe. First every
// account row in display order, then every not-found row in its list's order.
// Columns: list (account or not-found), login, surname, given_names,
// birth_date (the account's current values), new_surname, new_given_names,
// new_birth_date (the person's), mark (0 to 3) and birth_dates_differ (1 when
// the account's and the person's dates are both given and differ, 0
// otherwise; empty on not-found rows).
// With `suggestions` (one per not-found row), two more columns,
// suggested_login and suggestion_score, filled on the not-found rows.
void WriteReportCsv(std::ostream& out, const std::vector<TAccountRow>& accounts,
                    const TPersonList& notFound,
                    const std::vector<TSuggestion>* suggestions = nullptr);

// The same report for a French spreadsheet: the fields separated by
// semicolons (quoted when they hold one), a UTF-8 byte order mark first, so
// that the accents and the columns come out right when the file is opened.
std::string SpreadsheetCsv(const std::string& csv);

// One CSV field of UTF-8 text, with the report's conventions above.
std::string CsvField(std::string text);

// Writes `content` to the file `path` (UTF-8, as given on the command line)
// whole or not at all, as ReplaceFileAtomically does: a new report is
// readable by its owner alone, an existing one keeps its owner, group and
// mode. 0 or a Windows error code.
int WriteReportFile(const std::string& path, const std::string& content);
// The same with the content that `write` streams into the stream it is
// given, never held whole.
int WriteReportFile(const std::string& path, const std::function<void(std::ostream&)>& write);
