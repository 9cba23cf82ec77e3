#include "qt/FProgression.h"

#include <gtest/gtest.h>

#include <QThread>
#include <QWidget>

#include "qt/QtText.h"

namespace {

// Shows a run's progress for `milliseconds`, one piece every 10 ms.
bool RunFor(TFormProgression& progression, int milliseconds, const TProgress& progress) {
    bool keepGoing = true;
    for (int waited = 0; waited < milliseconds && keepGoing; waited += 10) {
        keepGoing = progression.Show(progress);
        QThread::msleep(10);
    }
    return keepGoing;
}

// No dialog for a short run; after half a second the dialog with the count,
// the login and "Annuler", whose click ends the sends.
TEST(FProgressionTest, AppearsAfterHalfASecondAndCancels) {
    QWidget window;
    window.show();
    TFormProgression progression(&window);
    const TProgress progress{TProgress::TKind::Writes, 120, 2000, "jdupont"};
    EXPECT_TRUE(RunFor(progression, 300, progress));
    EXPECT_EQ(progression.Dialog(), nullptr);
    EXPECT_TRUE(RunFor(progression, 400, progress));
    ASSERT_NE(progression.Dialog(), nullptr);
    EXPECT_TRUE(progression.Dialog()->isVisible());
    EXPECT_EQ(progression.Dialog()->windowTitle(), Fr("Écriture des comptes"));
    EXPECT_TRUE(progression.Dialog()->labelText().startsWith(
        Fr("120 comptes sur 2000\nCompte : jdupont\nTemps restant : environ")))
        << progression.Dialog()->labelText().toStdString();
    EXPECT_EQ(progression.Dialog()->value(), 120);
    EXPECT_EQ(progression.Dialog()->maximum(), 2000);

    progression.Dialog()->cancel();
    EXPECT_FALSE(progression.Show(progress));
    progression.End();
    EXPECT_EQ(progression.Dialog(), nullptr);

    // The next run starts afresh.
    EXPECT_TRUE(progression.Show(progress));
    progression.End();
}

} // namespace
