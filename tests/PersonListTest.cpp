// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "reconcile/PersonList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The rows as "surname/given names/birth date", in order.
std::vector<std::string> Shown(const TPersonList& list) {
    std::vector<std::string> rows;
    for (const TPersonView person : list) {
        rows.push_back(std::string(person.Surname) + "/" + std::string(person.GivenNames) + "/" +
                       std::string(person.BirthDate));
    }
    return rows;
}

using Rows = std::vector<std::string>;

TEST(PersonListTest, RowsKeepTheirTextsThroughEveryChange) {
    TPersonList list{{"DUPONT", "Jean Paul", "01/02/2003"}, {"MARTIN", "", ""}, {"", "Anne", ""}};
    EXPECT_EQ(Shown(list), (Rows{"DUPONT/Jean Paul/01/02/2003", "MARTIN//", "/Anne/"}));

    list.insert(1, {"ROUX", "Léa", "3/4/2005"});
    list.erase(0);
    EXPECT_EQ(Shown(list), (Rows{"ROUX/Léa/3/4/2005", "MARTIN//", "/Anne/"}));

    list.RemoveFlagged({false, true, false});
    EXPECT_EQ(Shown(list), (Rows{"ROUX/Léa/3/4/2005", "/Anne/"}));

    list.push_back({"BLANC", "Eve", ""});
    list.Reorder({2, 0, 1});
    EXPECT_EQ(Shown(list), (Rows{"BLANC/Eve/", "ROUX/Léa/3/4/2005", "/Anne/"}));

    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.TextBytes(), 0u);
}

// A row given back to its own list (a drag within it) while the texts'
// buffer grows: the texts are copied before they move.
TEST(PersonListTest, ARowOfTheListGivenAgainSurvivesTheBufferGrowing) {
    TPersonList list;
    const std::string longName(1000, 'X');
    list.push_back({longName, "Prénom", "01/01/2001"});
    for (int i = 0; i < 20; ++i) {
        list.push_back(list[0]);
        list.insert(0, list[list.size() - 1]);
    }
    ASSERT_EQ(list.size(), 41u);
    for (const TPersonView person : list) {
        EXPECT_EQ(person.Surname, longName);
        EXPECT_EQ(person.GivenNames, "Prénom");
        EXPECT_EQ(person.BirthDate, "01/01/2001");
    }
}

} // namespace
