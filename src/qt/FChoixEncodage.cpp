// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "qt/FChoixEncodage.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>

#include "forms/FormTexts.h"
#include "qt/QtText.h"

// Asks which encoding a text file is in and keeps the answer for the caller. The constructor
// builds a window of fixed size, wires the two buttons and has FormCreate fill the list; the click
// handlers then store the result in Encoding and Accepted, to be read after closing. The title
// bar's close button runs neither handler, so a dialog closed that way still holds its initial
// Accepted, false.
TFormChoixEncodage::TFormChoixEncodage(QWidget* parent)
    : QDialog(parent), ComboBoxTypeEncodage(new QComboBox(this)),
      ButtonOk(new QPushButton(Fr(FormChoixEncodageTexts::ButtonOk), this)),
      ButtonAbandon(new QPushButton(Fr(FormChoixEncodageTexts::ButtonAbandon), this)) {
    setWindowTitle(Fr(FormChoixEncodageTexts::Caption));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QFont font(Fr("Tahoma"));
    font.setPixelSize(11);
    setFont(font);
    setFixedSize(283, 114);
    // Centred on the screen, not over the window that asks.
    if (const QScreen* screen =
            parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen()) {
        // On a 1920 by 1080 screen at the origin, the centre (959, 539) less the dialog's own
        // (141, 56) puts its corner at (818, 483).
        move(screen->geometry().center() - rect().center());
    }

    ComboBoxTypeEncodage->setEditable(false);
    ComboBoxTypeEncodage->setGeometry(52, 29, 167, 21);
    ButtonOk->setGeometry(52, 64, 75, 25);
    ButtonOk->setDefault(true);
    ButtonOk->setAutoDefault(true);
    ButtonAbandon->setGeometry(144, 64, 75, 25);
    // Enter presses the focused button, as on Windows; elsewhere, "Ok".
    ButtonAbandon->setAutoDefault(true);

    connect(ButtonOk, &QPushButton::clicked, this, &TFormChoixEncodage::ButtonOkClick);
    connect(ButtonAbandon, &QPushButton::clicked, this, &TFormChoixEncodage::ButtonAbandonClick);
    FormCreate();
}

void TFormChoixEncodage::FormCreate() {
    // The loop needs the encodings to have consecutive values between these two; index 0 is then
    // EncodingWindows1252, the initial value of Encoding.
    for (int encoding = EncodingWindows1252; encoding <= EncodingUtf8; ++encoding) {
        ComboBoxTypeEncodage->addItem(ToQString(EncodingName(static_cast<TextEncoding>(encoding))));
    }
    ComboBoxTypeEncodage->setCurrentIndex(0);
}

void TFormChoixEncodage::ButtonOkClick() {
    Accepted = true;
    // The choice is read back from the name shown, not from its index, so EncodingFromName must
    // know each name that FormCreate adds.
    Encoding = EncodingFromName(FromQString(ComboBoxTypeEncodage->currentText()));
    accept();
}

void TFormChoixEncodage::ButtonAbandonClick() {
    Accepted = false;
    reject();
}

void TFormChoixEncodage::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // QDialog's own handler would reject the dialog on Escape, so the key stops here.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
