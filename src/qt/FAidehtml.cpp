// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "qt/FAidehtml.h"

#include <QEvent>
#include <QFile>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStatusBar>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "forms/FormTexts.h"
#include "qt/QtText.h"

namespace {

// The 16 x 14 printer picture of the print button.
QIcon PrinterIcon() {
    QPixmap pixmap(16, 14);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    painter.drawRect(4, 0, 7, 4); // paper in
    painter.setBrush(QColor(192, 192, 192));
    // With the one-pixel pen, drawRect covers one pixel more than the width and height given: 15 x
    // 6 paints 16 x 7, the full width of the pixmap.
    painter.drawRect(0, 4, 15, 6); // body
    painter.setBrush(Qt::white);
    painter.drawRect(3, 9, 9, 4); // paper out
    painter.fillRect(12, 6, 2, 1, Qt::green);
    return QIcon(pixmap);
}

} // namespace

// Members are initialised in the order the header declares them, so PanelBas must stay declared
// before the two buttons that take it as parent.
TFormAideHtm::TFormAideHtm(QWidget* parent)
    : QDialog(parent), WebBrowser1(new QTextBrowser(this)), PanelBas(new QWidget(this)),
      ButtonFermer(new QPushButton(Fr(FormAideHtmTexts::ButtonFermer), PanelBas)),
      BitBtnImprimer(new QPushButton(PanelBas)), StatusBar1(new QStatusBar(this)) {
    setWindowTitle(Fr(FormAideHtmTexts::Caption));
    setWindowFlags(Qt::Window);
    // The main window's face: a window of its own does not inherit it.
    QFont font(Fr("MS Sans Serif"));
    font.setPixelSize(11);
    setFont(font);
    resize(526, 607);

    WebBrowser1->setOpenLinks(false);
    PanelBas->setFixedHeight(41);
    ButtonFermer->setGeometry(200, 8, 75, 25);
    // A push button in a QDialog is auto-default, so Enter could press it; turning this off on
    // both buttons keeps the key from closing or printing.
    ButtonFermer->setAutoDefault(false);
    BitBtnImprimer->setGeometry(492, 8, 29, 25);
    BitBtnImprimer->setIcon(PrinterIcon());
    BitBtnImprimer->setIconSize(QSize(16, 14));
    BitBtnImprimer->setAutoDefault(false);
    BitBtnImprimer->setToolTip(Fr(FormAideHtmTexts::BitBtnImprimer));
    StatusBar1->setFixedHeight(19);
    StatusBar1->setSizeGripEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(WebBrowser1, 1);
    layout->addWidget(PanelBas);
    layout->addWidget(StatusBar1);

    // Escape closes the window through QDialog's own reject.
    connect(ButtonFermer, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtnImprimer, &QPushButton::clicked, this, &TFormAideHtm::BitBtnImprimerClick);
    // PanelBas has no layout, so its buttons are placed by hand each time the panel's size
    // changes.
    PanelBas->installEventFilter(this);
    LoadHelpPage();
    FormResize();
}

// The resources are registered before the file is opened because they live in a static library. A
// page that cannot be opened gives an empty string, hence a blank browser.
QString TFormAideHtm::HelpPage() {
    Q_INIT_RESOURCE(concordix);
    QFile page(Fr(":/AIDECONCORDIX"));
    if (!page.open(QIODevice::ReadOnly)) {
        return {};
    }
    // Each byte becomes the code point of the same value, so a page saved in UTF-8 would show
    // wrong accents.
    return QString::fromLatin1(page.readAll());
}

void TFormAideHtm::LoadHelpPage() {
    WebBrowser1->setHtml(HelpPage());
    WebBrowser1->moveCursor(QTextCursor::Start);
}

bool TFormAideHtm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == PanelBas && event->type() == QEvent::Resize) {
        FormResize();
    }
    return QDialog::eventFilter(watched, event);
}

void TFormAideHtm::FormResize() {
    const int panelWidth = PanelBas->width();
    // With the panel 526 wide, ButtonFermer goes to (526 - 75) / 2 = 225 and BitBtnImprimer to 526
    // - 29 - 8 = 489; in a panel too narrow for them, both stop at 0.
    ButtonFermer->move(std::max(0, (panelWidth - ButtonFermer->width()) / 2), 8);
    BitBtnImprimer->move(std::max(0, panelWidth - BitBtnImprimer->width() - 8), 8);
    StatusBar1->showMessage(Fr(FormAideHtmTexts::Caption));
}

void TFormAideHtm::BitBtnImprimerClick() {
    // Whatever the print dialog or the printer reports, the window stays usable.
    QPrinter printer;
    // The dialog writes the user's settings into `printer`, which print() then uses; cancelling
    // prints nothing.
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted) {
        WebBrowser1->document()->print(&printer);
    }
}
