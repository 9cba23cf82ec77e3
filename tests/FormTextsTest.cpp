// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "forms/FormTexts.h"

#include <gtest/gtest.h>

#include "text/Windows1252.h"

namespace {

// Checks that the status about differing birth dates is empty for 0 and, for 3, is the
// Windows-1252 sentence ending in that count.
TEST(FormTextsTest, ImportDatesDifferStatusOnlyWhenSomeDiffer) {
    EXPECT_EQ(ImportDatesDifferStatus(0), "");
    EXPECT_EQ(ImportDatesDifferStatus(3),
              Win1252("Personnes rapprochées d'un compte dont la date de naissance est "
                      "différente : 3"));
}

} // namespace
