// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "reconcile/RowText.h"

namespace {

// Either side of the 15 bytes kept in place, bytes 0 and 0xFF included (the
// last in-place byte holds the size, or the mark of a text on the heap).
const std::string Texts[] = {
    "",
    "a",
    std::string("\0\xFF", 2),
    "DUPONT-MARTIN 1",  // 15 bytes: the longest kept in place
    "DUPONT-MARTIN 12", // 16 bytes: the shortest on the heap
    std::string(300, '\xFF'),
};

TEST(RowTextTest, KeepsEveryTextAcrossCopiesMovesAndAssignments) {
    for (const std::string& text : Texts) {
        for (const std::string& other : Texts) {
            SCOPED_TRACE(text.size() * 1000 + other.size());
            TRowText original(text);
            EXPECT_EQ(original.View(), text);
            EXPECT_EQ(original.size(), text.size());
            EXPECT_EQ(original.empty(), text.empty());

            TRowText copy(original);
            TRowText assigned(other);
            assigned = original;
            TRowText moved(std::move(copy));
            EXPECT_TRUE(copy.empty()); // NOLINT: a moved-from text is empty
            TRowText moveAssigned(other);
            moveAssigned = std::move(moved);
            EXPECT_EQ(assigned, original);
            EXPECT_EQ(moveAssigned.View(), text);

            TRowText replaced(other);
            replaced = text;
            EXPECT_EQ(replaced.Str(), text);
            replaced.clear();
            EXPECT_TRUE(replaced.empty());
        }
    }
}

TEST(RowTextTest, TakesAPartOfItsOwnText) {
    for (const std::string& text : Texts) {
        TRowText self(text);
        self = self.View().substr(text.size() / 2);
        EXPECT_EQ(self.View(), std::string_view(text).substr(text.size() / 2));
        TRowText& same = self;
        self = same;
        EXPECT_EQ(self.View(), std::string_view(text).substr(text.size() / 2));
    }
}

TEST(RowTextTest, ComparesAsItsBytesUnsigned) {
    EXPECT_EQ(TRowText("MARTIN"), "MARTIN");
    EXPECT_NE(TRowText("MARTIN"), std::string("MARTINE"));
    EXPECT_LT(TRowText("MARTIN"), TRowText("MARTINE"));
    EXPECT_LT(TRowText("Z"), TRowText("\xC9")); // É after Z, as in the sorts
    EXPECT_EQ(TRowText("NOM") + " Jean", "NOM Jean");
}

} // namespace
