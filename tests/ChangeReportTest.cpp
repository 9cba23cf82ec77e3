// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "reconcile/ChangeReport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// `count` rows from `first` on, each `step` apart, shuffled, every third twice.
std::vector<int> Shuffled(int first, int count, int step) {
    std::vector<int> rows;
    for (int i = 0; i < count; ++i) {
        rows.push_back(first + i * step);
        if (i % 3 == 0) {
            rows.push_back(first + i * step);
        }
    }
    std::shuffle(rows.begin(), rows.end(), std::mt19937(7));
    return rows;
}

std::vector<int> Ascending(int first, int count, int step) {
    std::vector<int> rows;
    for (int i = 0; i < count; ++i) {
        rows.push_back(first + i * step);
    }
    return rows;
}

struct TNormalizeCase {
    std::string Name;
    std::vector<int> Rows;
    std::vector<int> Expected;
};

// A few rows, thousands close together (from the first row, or far from
// it), and rows spread far apart: ascending and each once whatever the way.
TEST(ChangeReportTest, NormalizeGivesEachRowOnceAscending) {
    const TNormalizeCase cases[] = {
        {"empty", {}, {}},
        {"few", {5, 2, 5, 0, 9, 2}, {0, 2, 5, 9}},
        {"threshold", Shuffled(0, 63, 1), Ascending(0, 63, 1)},
        {"dense", Shuffled(0, 5000, 1), Ascending(0, 5000, 1)},
        {"denseFarFromTheFirstRow", Shuffled(700000, 5000, 1), Ascending(700000, 5000, 1)},
        {"oneInSixteen", Shuffled(3, 1000, 16), Ascending(3, 1000, 16)},
        {"sparse", Shuffled(0, 1000, 1000), Ascending(0, 1000, 1000)},
    };
    for (const TNormalizeCase& test : cases) {
        SCOPED_TRACE(test.Name);
        TChangeReport report;
        report.AccountRows = test.Rows;
        report.Normalize();
        EXPECT_EQ(report.AccountRows, test.Expected);
    }
}

} // namespace
