// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "qt/FChercheChamp.h"

#include <algorithm>

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include "forms/FormTexts.h"
#include "qt/QtText.h"
#include "qt/ScreenPlacement.h"

// Runs a modal choice of one name from a list, with the examples of the selected name beside it.
// The constructor places the controls at fixed pixel positions and connects them; ShowChoice then
// fills the list and runs the dialog, and a change of selection leads to ShowExamples, which reads
// the caller's object through Choice. That pointer is borrowed and set only during ShowChoice. The
// result is a zero-based position in Names(), or -1.
TFormChercheChampSansAAF::TFormChercheChampSansAAF(QWidget* parent)
    : QDialog(parent), LabelMess(new QLabel(this)),
      Label1(new QLabel(Fr(FormChercheChampTexts::Label1), this)), LabelTitre(new QLabel(this)),
      Label2(new QLabel(Fr(FormChercheChampTexts::Label2), this)),
      Label3(new QLabel(Fr(FormChercheChampTexts::Label3), this)),
      ListBoxNomChamps(new QListWidget(this)), ListBoxExemples(new QListWidget(this)),
      ButtonOk(new QPushButton(Fr(FormChercheChampTexts::ButtonOk), this)),
      ButtonAnnuler(new QPushButton(Fr(FormChercheChampTexts::ButtonAnnuler), this)) {
    setWindowTitle(Fr(FormChercheChampTexts::Caption));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    QFont font(Fr("MS Sans Serif"));
    font.setPixelSize(11);
    setFont(font);
    resize(336, 309);
    move(475, 71);

    // They show texts taken from the file: never read as markup.
    LabelMess->setTextFormat(Qt::PlainText);
    LabelTitre->setTextFormat(Qt::PlainText);
    LabelMess->setWordWrap(true);
    LabelMess->setGeometry(8, 8, 321, 42);
    Label1->setGeometry(8, 56, 257, 13);
    // Wide enough for its text in whatever face stands in for MS Sans Serif.
    Label1->resize(std::min(321, std::max(257, Label1->sizeHint().width())), 13);
    auto* bevel = new QFrame(this);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(8, 76, 321, 4);
    QFont titleFont = font;
    titleFont.setPixelSize(13);
    titleFont.setBold(true);
    LabelTitre->setFont(titleFont);
    LabelTitre->setAlignment(Qt::AlignCenter);
    LabelTitre->setGeometry(4, 84, 329, 21);
    Label2->setAlignment(Qt::AlignCenter);
    Label2->setGeometry(4, 108, 129, 13);
    Label3->setAlignment(Qt::AlignCenter);
    Label3->setGeometry(136, 108, 197, 13);
    ListBoxNomChamps->setGeometry(4, 124, 129, 141);
    ListBoxExemples->setGeometry(136, 124, 197, 141);
    ButtonOk->setGeometry(80, 276, 85, 21);
    ButtonOk->setDefault(true);
    ButtonAnnuler->setGeometry(172, 276, 85, 21);
    // Enter presses the focused button, as on Windows; elsewhere, "Ok".
    ButtonAnnuler->setAutoDefault(true);
    setTabOrder(ListBoxNomChamps, ListBoxExemples);
    setTabOrder(ListBoxExemples, ButtonOk);
    setTabOrder(ButtonOk, ButtonAnnuler);

    ShowError = [this](const std::string& text) {
        QMessageBox box(QMessageBox::Critical, windowTitle(), ToQString(text), QMessageBox::Ok,
                        this);
        // By default the box guesses the format and could read the text as markup.
        box.setTextFormat(Qt::PlainText);
        box.exec();
    };
    connect(ButtonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    connect(ListBoxNomChamps, &QListWidget::itemSelectionChanged, this, [this] { ShowExamples(); });
    FormCreate();
}

void TFormChercheChampSansAAF::FormCreate() {
    // Must come before the size is fixed below, which freezes whatever size this call leaves.
    FitWidgetToScreen(*this, false);
    // A dialog border: no resizing, no minimise or maximise box.
    setFixedSize(size());
}

int TFormChercheChampSansAAF::ShowChoice(const TFieldNameChoice& choice, const std::string& title,
                                         const std::string& helpText, int defaultRow) {
    // Set before the lists are touched: clearing or selecting rows can emit itemSelectionChanged,
    // whose handler reads it.
    Choice = &choice;
    LabelMess->setText(ToQString(helpText));
    LabelTitre->setText(ToQString(title));
    ListBoxExemples->clear();
    ListBoxNomChamps->clear();
    for (const std::string& name : choice.Names()) {
        ListBoxNomChamps->addItem(ToQString(name));
    }
    // A negative row preselects nothing; accepting with no selection then returns -1, the same as
    // cancelling.
    if (defaultRow >= 0) {
        ListBoxNomChamps->setCurrentRow(defaultRow);
    }
    const int chosen = exec() == QDialog::Accepted ? SelectedPosition() : -1;
    // The object belongs to the caller, so a selection change after the return must find null here
    // and not a pointer that may dangle.
    Choice = nullptr;
    return chosen;
}

void TFormChercheChampSansAAF::ShowExamples() {
    ListBoxExemples->clear();
    if (Choice == nullptr) {
        return;
    }
    // With no row selected, this asks for the examples of position -1, so Examples must accept
    // that value.
    for (const std::string& example : Choice->Examples(SelectedPosition())) {
        ListBoxExemples->addItem(ToQString(example));
    }
}

// Rows are added in the order of Names(), so the row is the position there: the third name gives
// 2. The selection is read, not currentRow(), because a current row need not be selected.
int TFormChercheChampSansAAF::SelectedPosition() const {
    const QList<QListWidgetItem*> selected = ListBoxNomChamps->selectedItems();
    return selected.isEmpty() ? -1 : ListBoxNomChamps->row(selected.first());
}
