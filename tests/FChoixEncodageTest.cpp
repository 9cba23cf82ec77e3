// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "qt/FChoixEncodage.h"

#include <QComboBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Runs `action` once the dialog is shown modally, then returns after it closes.
void ExecWith(TFormChoixEncodage& dialog, const std::function<void()>& action) {
    // The dialog is the timer's context object, so the action is dropped if the dialog is
    // destroyed first. It must be queued before exec(), which blocks until something closes the
    // dialog.
    QTimer::singleShot(0, &dialog, action);
    dialog.exec();
}

TEST(FChoixEncodageTest, ListsTheFourEncodingsWithWindows1252First) {
    TFormChoixEncodage dialog;
    ASSERT_EQ(dialog.ComboBoxTypeEncodage->count(), 4);
    EXPECT_EQ(dialog.ComboBoxTypeEncodage->currentText(), QStringLiteral("Windows-1252"));
    EXPECT_EQ(dialog.ComboBoxTypeEncodage->itemText(3), QStringLiteral("UTF-8"));
    EXPECT_FALSE(dialog.Accepted);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Choix de l'encodage"));
}

TEST(FChoixEncodageTest, EnterAcceptsWindows1252AtOnce) {
    TFormChoixEncodage dialog;
    // The key goes to the dialog itself, with nothing selected or focused by the test, so this
    // covers the defaults as they stand when it opens.
    ExecWith(dialog, [&] { QTest::keyClick(&dialog, Qt::Key_Return); });
    EXPECT_TRUE(dialog.Accepted);
    EXPECT_EQ(dialog.Encoding, EncodingWindows1252);
}

TEST(FChoixEncodageTest, OkTakesTheSelectedEncoding) {
    TFormChoixEncodage dialog;
    ExecWith(dialog, [&] {
        // Ties a row to its constant: index 2 must give EncodingIso8859_15, so reordering the list
        // without the mapping fails here.
        dialog.ComboBoxTypeEncodage->setCurrentIndex(2);
        dialog.ButtonOk->click();
    });
    EXPECT_TRUE(dialog.Accepted);
    EXPECT_EQ(dialog.Encoding, EncodingIso8859_15);
}

TEST(FChoixEncodageTest, AbandonAndCloseBoxLeaveItNotAccepted) {
    TFormChoixEncodage abandoned;
    ExecWith(abandoned, [&] { abandoned.ButtonAbandon->click(); });
    EXPECT_FALSE(abandoned.Accepted);

    TFormChoixEncodage closed;
    ExecWith(closed, [&] { closed.close(); });
    EXPECT_FALSE(closed.Accepted);
}

// As on Windows, Enter presses the button that has the focus.
TEST(FChoixEncodageTest, EnterOnAFocusedButtonPressesThatButton) {
    TFormChoixEncodage abandoned;
    ExecWith(abandoned, [&] {
        abandoned.ButtonAbandon->setFocus();
        QTest::keyClick(abandoned.ButtonAbandon, Qt::Key_Return);
    });
    EXPECT_FALSE(abandoned.Accepted);

    TFormChoixEncodage accepted;
    ExecWith(accepted, [&] {
        accepted.ButtonAbandon->setFocus();
        // The focus passes over "Abandon" first, so the key must follow the button focused now and
        // not one that had the focus earlier.
        accepted.ButtonOk->setFocus();
        QTest::keyClick(accepted.ButtonOk, Qt::Key_Return);
    });
    EXPECT_TRUE(accepted.Accepted);
}

TEST(FChoixEncodageTest, EscapeIsBoundToNoButton) {
    TFormChoixEncodage dialog;
    ExecWith(dialog, [&] {
        QTest::keyClick(&dialog, Qt::Key_Escape);
        // A plain QDialog is rejected by Escape, so this has to be checked while exec() is still
        // running. The click that follows is what ends exec().
        EXPECT_TRUE(dialog.isVisible());
        dialog.ButtonAbandon->click();
    });
    EXPECT_FALSE(dialog.Accepted);
}

TEST(FChoixEncodageTest, CentredOnTheScreenNotOverTheWindowThatAsks) {
    QWidget window;
    // A small window near the corner, its centre at about (159, 109), lies far from the screen's
    // centre. A dialog centred over it would miss the tolerance below.
    window.setGeometry(10, 10, 300, 200);
    window.show();
    TFormChoixEncodage dialog(&window);
    QPoint centre;
    ExecWith(dialog, [&] {
        // Read while the dialog is shown, since its final place is known only then.
        centre = dialog.geometry().center();
        dialog.ButtonAbandon->click();
    });
    const QPoint screenCentre = window.screen()->geometry().center();
    // manhattanLength() adds the horizontal and vertical distances, so the 10 pixels are shared
    // between both directions.
    EXPECT_LE((centre - screenCentre).manhattanLength(), 10); // frame rounding
}

} // namespace
