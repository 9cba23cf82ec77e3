// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "qt/FProgression.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QWidget>

#include "qt/QtText.h"
#include "support/FakeClock.h"

namespace {

using std::chrono::milliseconds;

// No dialog for a short run; after half a second the dialog with the count,
// the login, the time left at the pace so far and "Annuler", whose click ends
// the sends. Its texts follow the run a few times a second.
TEST(FProgressionTest, AppearsAfterHalfASecondAndCancels) {
    QWidget window;
    window.show();
    TFakeClock clock;
    TFormProgression progression(&window, clock.Clock());
    TProgress progress{TProgress::TKind::Writes, 120, 2000, "jdupont"};
    EXPECT_TRUE(progression.Show(progress));
    clock.Advance(milliseconds(499));
    EXPECT_TRUE(progression.Show(progress));
    EXPECT_EQ(progression.Dialog(), nullptr);

    clock.Advance(milliseconds(1));
    EXPECT_TRUE(progression.Show(progress));
    ASSERT_NE(progression.Dialog(), nullptr);
    EXPECT_TRUE(progression.Dialog()->isVisible());
    EXPECT_EQ(progression.Dialog()->windowTitle(), Fr("Écriture des comptes"));
    EXPECT_EQ(progression.Dialog()->labelText(),
              Fr("120 comptes sur 2000\nCompte : jdupont\nTemps restant : environ 8 s"));
    EXPECT_EQ(progression.Dialog()->value(), 120);
    EXPECT_EQ(progression.Dialog()->maximum(), 2000);

    progress.Done = 240;
    clock.Advance(milliseconds(50));
    EXPECT_TRUE(progression.Show(progress));
    EXPECT_EQ(progression.Dialog()->value(), 120) << "not redrawn within 100 ms";
    clock.Advance(milliseconds(50));
    EXPECT_TRUE(progression.Show(progress));
    EXPECT_EQ(progression.Dialog()->labelText(),
              Fr("240 comptes sur 2000\nCompte : jdupont\nTemps restant : environ 5 s"));
    EXPECT_EQ(progression.Dialog()->value(), 240);

    // Once the changes are in place, "Annuler" can stop nothing: disabled.
    const auto* annuler = progression.Dialog()->findChild<QPushButton*>();
    ASSERT_NE(annuler, nullptr);
    EXPECT_TRUE(annuler->isEnabled());
    progress.CanStop = false;
    clock.Advance(milliseconds(100));
    EXPECT_TRUE(progression.Show(progress));
    EXPECT_FALSE(annuler->isEnabled());
    progress.CanStop = true;
    clock.Advance(milliseconds(100));
    EXPECT_TRUE(progression.Show(progress));

    progression.Dialog()->cancel();
    EXPECT_FALSE(progression.Show(progress));
    progression.End();
    EXPECT_EQ(progression.Dialog(), nullptr);

    // The next run starts afresh: no dialog before its own half second.
    EXPECT_TRUE(progression.Show(progress));
    EXPECT_EQ(progression.Dialog(), nullptr);
    progression.End();
}

} // namespace
