// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "reconcile/ProgressText.h"

#include <gtest/gtest.h>

#include "text/Windows1252.h"

namespace {

// Feeds progress records and an elapsed time in seconds to DescribeProgress and compares the four
// French texts it returns: title, count, current item and time left. The cases share one table and
// one loop, so a new situation needs only a new row. The time left extrapolates the pace so far,
// and stays empty while the pace is too young or the total is unknown. When the work can no longer
// be cancelled, or a connection is awaited, that last text carries a message instead.
TEST(ProgressTextTest, CountsLoginAndTimeLeft) {
    using TKind = TProgress::TKind;
    // The estimate is elapsed × remaining / done: 6 s × 1880 / 120 gives 94 s, and 6 s × 1990 / 10
    // gives 1194 s, told as 20 min. For 30 accounts a twentieth is 1.5, so 2 are enough: 1 s × 28
    // / 2 gives 14 s. One of 64 is not.
    const struct {
        const char* name;
        TProgress progress;
        double elapsed;
        TProgressText expected;
    } cases[] = {
        {"writes under way",
         {TKind::Writes, 120, 2000, "jdupont"},
         6.0,
         {Win1252("Écriture des comptes"), "120 comptes sur 2000", "Compte : jdupont",
          "Temps restant : environ 94 s"}},
        {"minutes left",
         {TKind::Writes, 10, 2000, "a"},
         6.0,
         {Win1252("Écriture des comptes"), "10 comptes sur 2000", "Compte : a",
          "Temps restant : environ 20 min"}},
        {"one account is no pace yet",
         {TKind::Writes, 1, 64, "a"},
         1.5,
         {Win1252("Écriture des comptes"), "1 compte sur 64", "Compte : a", ""}},
        {"a small run goes by its twentieth",
         {TKind::Writes, 2, 30, "a"},
         1.0,
         {Win1252("Écriture des comptes"), "2 comptes sur 30", "Compte : a",
          "Temps restant : environ 14 s"}},
        {"before the first answer",
         {TKind::Writes, 0, 5, ""},
         1.0,
         {Win1252("Écriture des comptes"), "0 compte sur 5", "", ""}},
        {"reading, total unknown",
         {TKind::Enumeration, 1, 0, "b"},
         3.0,
         {"Lecture des comptes", "1 compte", "Compte : b", ""}},
        {"all done",
         {TKind::Enumeration, 400, 400, "c"},
         3.0,
         {"Lecture des comptes", "400 comptes sur 400", "Compte : c", ""}},
        // A file goes by the bytes read and copied, whatever the accounts.
        {"file being rewritten",
         {TKind::FileRewrite, 250, 1000, ""},
         5.0,
         {Win1252("Écriture des comptes"), Win1252("Réécriture du fichier : 25 %"), "",
          "Temps restant : environ 15 s"}},
        // Waiting for a server: no count, no time, the way back.
        {"connecting",
         {TKind::Connection, 0, 0, "ldaps://dc.ecole.lan"},
         12.0,
         {Win1252("Connexion à l'annuaire"), Win1252("Connexion à ldaps://dc.ecole.lan…"), "",
          Win1252("Annuler pour revenir à la connexion.")}},
        {"file just begun",
         {TKind::FileRewrite, 10, 1000, ""},
         0.5,
         {Win1252("Écriture des comptes"), Win1252("Réécriture du fichier : 1 %"), "", ""}},
        {"file written, outcomes still told",
         {TKind::Writes, 10, 30000, "a", false},
         20.0,
         {Win1252("Écriture des comptes"), "10 comptes sur 30000", "Compte : a",
          Win1252("Le fichier est écrit : il est trop tard pour annuler.")}},
    };
    for (const auto& c : cases) {
        // Nothing is carried from one row to the next: the result depends on the record and the
        // elapsed time passed here.
        const TProgressText text = DescribeProgress(c.progress, c.elapsed);
        EXPECT_EQ(text.Title, c.expected.Title) << c.name;
        EXPECT_EQ(text.Count, c.expected.Count) << c.name;
        EXPECT_EQ(text.Current, c.expected.Current) << c.name;
        EXPECT_EQ(text.TimeLeft, c.expected.TimeLeft) << c.name;
    }
}

} // namespace
