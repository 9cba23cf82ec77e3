// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "qt/QtUserInterface.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "forms/FormTexts.h"
#include "qt/ElidedLabel.h"
#include "qt/FChercheChamp.h"
#include "qt/FChoixEncodage.h"
#include "qt/FProgression.h"
#include "qt/QtText.h"

// Answers the program's calls for messages, questions and import dialogs with Qt dialogs, and
// forwards status text and the busy state. A message box gets its converted text first, then
// KeepLinesWhole measures that text and widens the label, and only then does the box run; the
// button pressed becomes an Answer where one is asked for. The label is found by the object name
// Qt gives it, and a box without it keeps its own layout.
void KeepLinesWhole(QMessageBox& box) {
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (label == nullptr) {
        return;
    }
    const QFontMetrics metrics(label->font());
    int widest = 0;
    for (const QString& line : box.text().split(QLatin1Char('\n'))) {
        widest = std::max(widest, metrics.horizontalAdvance(line));
    }
    // A box wraps its text at 500 px (half a small screen), whatever its
    // lines, and turns wrapping back on at each layout: the label asks for
    // its longest line instead, up to the width the box allows itself on this
    // screen (all of a small one, else the screen less 480 px, at most 1000),
    // less the box's margins. Only a longer line wraps, as Windows wraps it.
    const QScreen* screen = box.screen() != nullptr ? box.screen() : QApplication::primaryScreen();
    const int screenWidth = screen != nullptr ? screen->availableGeometry().width() : 1024;
    // A screen 1366 pixels wide gives a limit of 886, so the label asks for at most 806; at 1920
    // the cap of 1000 applies and leaves 920.
    const int boxLimit = screenWidth <= 1024 ? screenWidth : std::min(screenWidth - 480, 1000);
    constexpr int BoxMargins = 80;
    label->setMinimumWidth(std::min(widest + 2, boxLimit - BoxMargins));
}

// Ownership of the progress form passes to the base, while Window and StatusPanel stay plain
// pointers that must outlive their use here.
TQtUserInterface::TQtUserInterface(QWidget* window, TElidedLabel* statusPanel,
                                   TImportUserInterface* answers)
    : TWindowUserInterface(answers, std::make_unique<TFormProgression>(window)), Window(window),
      StatusPanel(statusPanel) {}

TQtUserInterface::~TQtUserInterface() = default;

void TQtUserInterface::MessageDialog(const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), ToQString(text),
                    QMessageBox::Ok, Window);
    // Without this Qt guesses the format, and a text that looks like HTML would lose its tags.
    box.setTextFormat(Qt::PlainText);
    KeepLinesWhole(box);
    box.exec();
}

Answer TQtUserInterface::ConfirmationBox(const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, Fr(QuestionTexts::Confirmation), ToQString(text),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, Window);
    box.setTextFormat(Qt::PlainText);
    KeepLinesWhole(box);
    box.setDefaultButton(QMessageBox::Yes);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    // Escape and closing the box arrive here too, as Cancel.
    default:
        return Answer::Cancel;
    }
}

Answer TQtUserInterface::OuiNonAnnulerBox(const std::string& text) {
    QMessageBox box(QMessageBox::Question, Fr(QuestionTexts::Confirmation), ToQString(text),
                    QMessageBox::NoButton, Window);
    box.setTextFormat(Qt::PlainText);
    KeepLinesWhole(box);
    // The ampersand makes the label's first letter its keyboard shortcut.
    QPushButton* oui = box.addButton(Fr("&") + Fr(QuestionTexts::Oui), QMessageBox::YesRole);
    QPushButton* non = box.addButton(Fr("&") + Fr(QuestionTexts::Non), QMessageBox::NoRole);
    QPushButton* annuler = box.addButton(Fr(QuestionTexts::Annuler), QMessageBox::RejectRole);
    box.setDefaultButton(oui);
    box.setEscapeButton(annuler);
    box.exec();
    // These buttons are not standard ones, so exec's result does not name them and the clicked
    // pointer is compared instead.
    if (box.clickedButton() == oui) {
        return Answer::Yes;
    }
    return box.clickedButton() == non ? Answer::No : Answer::Cancel;
}

bool TQtUserInterface::EncodingDialog(TextEncoding& encoding) {
    TFormChoixEncodage formChoixEncodage(Window);
    formChoixEncodage.exec();
    // A dismissed dialog leaves the caller's encoding as it was.
    if (formChoixEncodage.Accepted) {
        encoding = formChoixEncodage.Encoding;
    }
    return formChoixEncodage.Accepted;
}

std::unique_ptr<TFieldNameDialog> TQtUserInterface::FieldNameDialog() {
    return std::make_unique<TFormChercheChampSansAAF>(Window);
}

void TQtUserInterface::StatusText(const std::string& text) {
    StatusPanel->SetFullText(ToQString(text));
}

void TQtUserInterface::BusyCursor(bool busy) {
    if (busy) {
        // Qt stacks override cursors: each call with true needs one with false, or the hourglass
        // stays.
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
}
