// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "qt/FAidehtml.h"

#include <QApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(FAidehtmlTest, ThePageComesFromTheResourcesWithItsSections) {
    const QString page = TFormAideHtm::HelpPage();
    for (const char* text :
         {"charset=ISO-8859-1", "Présentation", "Récupérer le fichier à importer",
          "A partir de Sconet", "A partir d'autres logiciels", "Remarque", "#FFCC99", "#885533"}) {
        // The literals hold the source's UTF-8 bytes, so they go through fromUtf8 before the
        // search. The accented ones, such as "Présentation", match only if HelpPage() decoded its
        // own bytes to the right characters.
        EXPECT_TRUE(page.contains(QString::fromUtf8(text))) << text;
    }
    EXPECT_FALSE(page.contains(QStringLiteral("<img"))); // self-contained
}

TEST(FAidehtmlTest, NamesBothExportsAndTakesTheMainWindowsFace) {
    const QString page = TFormAideHtm::HelpPage();
    for (const char* text : {"Export élèves sans adresse", "ElevesSansAdresses.xml", "STSWeb",
                             "sts_emp_xxxxxxxxx_xxxx.xml"}) {
        EXPECT_TRUE(page.contains(QString::fromUtf8(text))) << text;
    }
    TFormAideHtm form;
    EXPECT_EQ(form.font().family(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(form.font().pixelSize(), 11);
}

TEST(FAidehtmlTest, OpensTwiceFromTheStart) {
    for (int i = 0; i < 2; ++i) {
        TFormAideHtm form;
        form.show();
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Aide Concordix."));
        EXPECT_TRUE(form.WebBrowser1->toPlainText().contains(QStringLiteral("KOVA")));
        EXPECT_EQ(form.WebBrowser1->verticalScrollBar()->value(), 0);
        // Leaves this window scrolled away from the top. A position kept from one window to the
        // next would then fail the check for 0 on the second pass.
        form.WebBrowser1->verticalScrollBar()->setValue(200);
    }
}

TEST(FAidehtmlTest, ButtonsFollowTheWidth) {
    TFormAideHtm form;
    form.show();
    form.resize(526, 607);
    QApplication::processEvents(); // the resize and the layout it asks for
    // Both expectations are derived from the panel's real width: for a panel of 526, (526 - 75) /
    // 2 = 225 for the centred button and 526 - 29 - 8 = 489 for the other.
    EXPECT_EQ(form.ButtonFermer->x(), (form.PanelBas->width() - 75) / 2);
    EXPECT_EQ(form.BitBtnImprimer->x(), form.PanelBas->width() - 29 - 8);
    EXPECT_EQ(form.StatusBar1->currentMessage(), QStringLiteral("Aide Concordix."));

    // Drops any explicit minimum width, which would otherwise stop the resize well before 60.
    form.setMinimumWidth(0);
    form.resize(60, 607);
    QApplication::processEvents(); // the resize and the layout it asks for
    // The layout may still hold the panel wider than asked, hence the condition. For a panel of
    // 60, centring would give a negative position, so 0 is expected, and 60 - 37 = 23 for the
    // print button.
    if (form.PanelBas->width() < 75) {
        EXPECT_EQ(form.ButtonFermer->x(), 0);
        EXPECT_EQ(form.BitBtnImprimer->x(), std::max(0, form.PanelBas->width() - 37));
    }
}

TEST(FAidehtmlTest, EscapeAndFermerClose) {
    TFormAideHtm form;
    // exec() does not return until the window closes, so the key press is queued first and runs
    // once the window's own event loop turns.
    QTimer::singleShot(0, &form, [&] { QTest::keyClick(&form, Qt::Key_Escape); });
    form.exec();
    EXPECT_FALSE(form.isVisible());

    TFormAideHtm other;
    QTimer::singleShot(0, &other, [&] { other.ButtonFermer->click(); });
    other.exec();
    EXPECT_FALSE(other.isVisible());
}

} // namespace
