// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "qt/FConcordix.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QTranslator>
#include <QVBoxLayout>
#include <iostream>

#include "accounts/AccountDatabase.h"
#include "app/StartUp.h"
#include "forms/FormTexts.h"
#include "forms/MainFormLayout.h"
#include "qt/ApplicationIcon.h"
#include "qt/FAidehtml.h"
#include "qt/FConnexion.h"
#include "qt/FFileDialog.h"
#include "qt/ListModels.h"
#include "qt/ListView.h"
#include "qt/MarkImages.h"
#include "qt/QtText.h"
#include "qt/QtUserInterface.h"
#include "qt/ScreenPlacement.h"
#include "reconcile/WorkState.h"

namespace {

namespace L = MainFormLayout;

// A control at its place in its band, which is its parent widget.
void PlaceInBand(QWidget* control, std::string_view name) {
    const TControlPlace& at = PlaceOf(name);
    control->setGeometry(at.Left, at.Top, at.Width, at.Height);
}

// The parent owns the label, so a caller that has no later use for the image can ignore the
// returned pointer.
QLabel* DotImage(QWidget* parent, int mark, std::string_view name) {
    auto* image = new QLabel(parent);
    image->setPixmap(MarkImage(mark));
    PlaceInBand(image, name);
    return image;
}

// A counter is as wide as its text.
QLabel* CounterLabel(QWidget* parent, std::string_view name) {
    auto* label = new QLabel(Fr(FormConcordixTexts::CounterAtStart), parent);
    label->setTextFormat(Qt::PlainText);
    label->move(PlaceOf(name).Left, PlaceOf(name).Top);
    // No layout manages this label, so it must take its text's size itself; SetText does the same
    // after each change of a counter.
    label->adjustSize();
    return label;
}

// A widget whose children are placed at fixed positions, with a fixed height.
QWidget* FixedPanel(QWidget* parent, int height) {
    auto* panel = new QWidget(parent);
    panel->setFixedHeight(height);
    return panel;
}

} // namespace

// The order of the steps matters. The controls come first, because Ui is given StatusPanel1 and
// the presenter is given this window as its view. CreateLists comes after the presenter, since
// State() reads through it, and ConnectCommands needs the buttons that CreateControls stored in
// Controls.
TFormConcordix::TFormConcordix(std::unique_ptr<TAccountDatabase> database, int openStatus,
                               TImportUserInterface* answers, QWidget* parent,
                               std::string openDetail)
    : QMainWindow(parent) {
    setWindowTitle(Fr(FormConcordixTexts::Caption));
    // MS Sans Serif 8 points is 11 pixels high; faces of the same width stand in.
    QFont::insertSubstitutions(Fr("MS Sans Serif"), {Fr("Liberation Sans"), Fr("Arial"),
                                                     Fr("Nimbus Sans"), Fr("Helvetica")});
    QFont font(Fr("MS Sans Serif"));
    font.setPixelSize(11);
    setFont(font);
    CreateControls();
    Ui = std::make_unique<TQtUserInterface>(this, StatusPanel1, answers);
    // The presenter takes over the database, which may be null when the opening failed; openStatus
    // and openDetail then tell it why.
    Presenter = std::make_unique<TMainForm>(*this, *Ui, std::move(database), openStatus,
                                            std::move(openDetail));
    CreateLists();
    ConnectCommands();
    SetTabOrder();
    resize(L::ClientWidth, L::ClientHeight);
    FitWidgetToScreen(*this, true); // placed in the centre when first shown
    // Start comes last, when the models, connections and sizes behind the view's methods are all
    // in place.
    Presenter->Start();
}

// Presenter and Ui are destroyed as soon as this body ends, but the window's child objects only
// later, in the base class destructor. Models left to that second step would outlive the work
// state they were built on, so they are deleted here by hand.
TFormConcordix::~TFormConcordix() {
    // The views and their models go before the state they show.
    ListViewUsers->setModel(nullptr);
    ListViewRebus->setModel(nullptr);
    // A deleted child leaves its parent's list of children, so the window does not delete the
    // model a second time.
    delete UsersModel;
    delete RebusModel;
}

// Gives each list its model, column widths, drag rules and header clicks. It reads State(), so the
// presenter must exist before the call.
void TFormConcordix::CreateLists() {
    UsersModel = new TAccountsModel(State(), this);
    RebusModel = new TNotFoundModel(State(), this);
    ListViewUsers->setModel(UsersModel);
    ListViewRebus->setModel(RebusModel);
    // The widths come after setModel because the header has no sections to resize until a model
    // supplies the columns. Position i in the table is also the section number that a header click
    // reports.
    for (std::size_t i = 0; i < AccountColumns.size(); ++i) {
        ListViewUsers->setColumnWidth(static_cast<int>(i), AccountColumns[i].Width);
    }
    for (std::size_t i = 0; i < NotFoundColumns.size(); ++i) {
        ListViewRebus->setColumnWidth(static_cast<int>(i), NotFoundColumns[i].Width);
    }
    // DragOver only answers whether a drag from that source may be dropped here; the move itself
    // is done by the presenter when Dropped is emitted.
    ListViewUsers->DragOver = [this](QObject* source) {
        return TWorkState::AcceptsDropOnAccounts(ListOf(source));
    };
    ListViewRebus->DragOver = [this](QObject* source) {
        return TWorkState::AcceptsDropOnNotFound(ListOf(source));
    };
    connect(ListViewUsers, &TListView::Dropped, this, &TFormConcordix::ListViewUsersDragDrop);
    connect(ListViewRebus, &TListView::Dropped, this, &TFormConcordix::ListViewRebusDragDrop);
    connect(ListViewUsers, &TListView::DeletePressed, this,
            [this] { Presenter->DeleteSelectedAccount(); });
    connect(ListViewUsers->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { Presenter->SortAccountsByColumn(column); });
    connect(ListViewRebus->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { Presenter->SortNotFoundByColumn(column); });
}

// Each table entry carries a pointer to a member function of TMainForm. It is copied into the
// lambda and called on the presenter at each click, so a new command needs a table entry and no
// code here.
void TFormConcordix::ConnectCommands() {
    for (const TMainFormCommand& command : MainFormCommands) {
        // The cast relies on CreateCommandButtons having put a QPushButton in the slot of each
        // command.
        auto* button = static_cast<QPushButton*>(ControlOf(command.Button));
        connect(button, &QPushButton::clicked, this,
                [this, run = command.Run] { (Presenter.get()->*run)(); });
    }
}

// Stacks the bands from top to bottom in a layout with no margins or spacing, so the order of the
// calls is the order on screen. The command buttons enter Controls while their bands are built;
// the three other hinted controls are added at the end.
void TFormConcordix::CreateControls() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setCentralWidget(central);

    Panel1 = FixedPanel(central, L::Panel1Height);
    auto* purpose = new QLabel(Fr(FormConcordixTexts::Purpose), Panel1);
    purpose->setAlignment(Qt::AlignCenter);
    auto* panel1Layout = new QHBoxLayout(Panel1);
    panel1Layout->setContentsMargins(0, 0, 0, 0);
    panel1Layout->addWidget(purpose);
    layout->addWidget(Panel1);
    layout->addWidget(CreateFilePanel(central));
    CreateListPanels(central, *layout);
    layout->addWidget(CreateCommandPanel(central));
    CreateStatusBar();
    Controls[static_cast<std::size_t>(THintedControl::EditNomFich)] = EditNomFich;
    Controls[static_cast<std::size_t>(THintedControl::ListViewRebus)] = ListViewRebus;
    Controls[static_cast<std::size_t>(THintedControl::ListViewUsers)] = ListViewUsers;
    // Every slot must be filled by now, since each pointer is used without a test. A value added
    // to THintedControl needs its control registered above, or a command in one of the bands that
    // are built.
    for (QWidget* control : Controls) {
        control->installEventFilter(this);
    }
}

// Walks the whole command table and keeps the entries of one band, so each band has to be asked
// for once: a second call would make new buttons and overwrite their slots in Controls.
std::vector<QPushButton*> TFormConcordix::CreateCommandButtons(TBand band, QWidget* parent) {
    std::vector<QPushButton*> buttons;
    for (const TMainFormCommand& command : MainFormCommands) {
        if (BandOf(command) != band) {
            continue;
        }
        auto* button = new QPushButton(Fr(command.Caption), parent);
        // A caption on two lines is read as one.
        button->setAccessibleName(button->text().replace(QLatin1Char('\n'), QLatin1Char(' ')));
        PlaceInBand(button, command.Place);
        Controls[static_cast<std::size_t>(command.Button)] = button;
        buttons.push_back(button);
    }
    return buttons;
}

// The cast is unchecked: `command` must name a button, not the edit box or one of the two lists,
// which share the same table.
QPushButton* TFormConcordix::Button(THintedControl command) const {
    return static_cast<QPushButton*>(ControlOf(command));
}

QWidget* TFormConcordix::CreateFilePanel(QWidget* central) {
    // The file name's row, the hint and the line under them span the width;
    // the edit box starts where the label's text ends in whatever face stands
    // in for MS Sans Serif.
    Panel2 = FixedPanel(central, L::Panel2Height);
    Label1 = new QLabel(Fr(FormConcordixTexts::Label1), Panel2);
    EditNomFich = new QLineEdit(Panel2);
    EditNomFich->setFixedHeight(PlaceOf("EditNomFich").Height);
    EditNomFich->setMinimumWidth(120);
    EditNomFich->setMaximumWidth(PlaceOf("EditNomFich").Width);
    auto* fileRow = new QHBoxLayout;
    fileRow->setSpacing(L::EditNomFichGap);
    fileRow->addWidget(Label1);
    // The edit box takes the free width of the row between its minimum of 120 and its maximum from
    // the layout table; past that, the space goes to the stretch at the end of the row.
    fileRow->addWidget(EditNomFich, 1);
    for (QPushButton* button : CreateCommandButtons(TBand::Panel2, Panel2)) {
        // The row's layout overrides the position set by PlaceInBand. Fixing the size keeps at
        // least the width and height of the layout table.
        button->setFixedSize(button->size());
        fileRow->addWidget(button);
    }
    fileRow->addStretch(0);
    // The hint and the line under it are placed by hand, across the width
    // (see eventFilter).
    Label3 = new QLabel(Fr(FormConcordixTexts::Label3), Panel2);
    Label3->setWordWrap(true);
    Label3->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Bevel1 = new QFrame(Panel2);
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    // Panel2 is not in Controls, so the loop in CreateControls does not reach it; without this
    // filter the hint and the line would not follow the window's width.
    Panel2->installEventFilter(this);
    auto* panel2Layout = new QVBoxLayout(Panel2);
    panel2Layout->setContentsMargins(0, PlaceOf("EditNomFich").Top, 0, 0);
    panel2Layout->setSpacing(0);
    panel2Layout->addLayout(fileRow);
    // The stretch holds the file row at the top and leaves the rest of the panel to the hint and
    // the line, which are in no layout.
    panel2Layout->addStretch(1);
    return Panel2;
}

// Nests two splitters: Splitter1 puts the upper panel over the account list, and Splitter2, inside
// that panel, puts the commands to the left of the not-found list.
void TFormConcordix::CreateListPanels(QWidget* central, QVBoxLayout& layout) {
    Splitter1 = new QSplitter(Qt::Vertical, central);
    Splitter1->setHandleWidth(3);
    Splitter1->setChildrenCollapsible(false);
    layout.addWidget(Splitter1, 1);

    PanelHaut = new QWidget(Splitter1);
    auto* hautLayout = new QHBoxLayout(PanelHaut);
    hautLayout->setContentsMargins(0, 0, 0, 0);
    Splitter2 = new QSplitter(Qt::Horizontal, PanelHaut);
    Splitter2->setHandleWidth(3);
    Splitter2->setChildrenCollapsible(false);
    hautLayout->addWidget(Splitter2);
    // A widget created with a splitter as its parent joins it at once, at the end. The command
    // group must therefore be made before GroupBox4 to be index 0, on the left, as the sizes and
    // stretch factors below assume.
    CreateCommandGroup();
    GroupBox4 = new QGroupBox(Fr(FormConcordixTexts::GroupBox4), Splitter2);
    ListViewRebus = new TListView(GroupBox4);
    auto* group4Layout = new QVBoxLayout(GroupBox4);
    group4Layout->setContentsMargins(2, 2, 2, 2);
    group4Layout->addWidget(ListViewRebus);
    Splitter2->setSizes({L::GroupBox3Width, L::ClientWidth - L::GroupBox3Width - L::SplitterSize});
    // When the window widens, the command group keeps its width and the not-found list takes the
    // gain.
    Splitter2->setStretchFactor(0, 0);
    Splitter2->setStretchFactor(1, 1);

    GroupBox1 = new QGroupBox(Fr(FormConcordixTexts::GroupBox1), Splitter1);
    ListViewUsers = new TListView(GroupBox1);
    auto* group1Layout = new QVBoxLayout(GroupBox1);
    group1Layout->setContentsMargins(2, 2, 2, 2);
    group1Layout->addWidget(ListViewUsers);
    // A taller window gives its height to the account list: the upper panel
    // would only grow the empty space between the buttons and the summary.
    // The splitter gives the not-found list more when the user wants it.
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    // The account list starts with what the client height leaves once the fixed bands, the upper
    // panel, the splitter's handle and the status bar are taken off.
    Splitter1->setSizes({L::PanelHautHeight, L::ClientHeight - L::Panel1Height - L::Panel2Height -
                                                 L::PanelHautHeight - L::Panel3Height -
                                                 L::SplitterSize - L::StatusBarHeight});
}

QWidget* TFormConcordix::CreateCommandPanel(QWidget* central) {
    Panel3 = new QFrame(central);
    Panel3->setFrameShape(QFrame::Panel);
    Panel3->setFrameShadow(QFrame::Raised);
    Panel3->setFixedHeight(L::Panel3Height);
    // The returned buttons are not needed here: they are already placed, owned by Panel3 and
    // recorded in Controls.
    CreateCommandButtons(TBand::Panel3, Panel3);
    // The window gets no narrower than what shows the commands whole, with
    // the margin they have above them on their right.
    const TCommandsCover commands = CommandsCover(TBand::Panel3);
    Panel3->setMinimumWidth(commands.Right + commands.Top);
    return Panel3;
}

void TFormConcordix::CreateStatusBar() {
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(true);
    StatusBar1->setFixedHeight(L::StatusBarHeight);
    StatusPanel0 = new QLabel(StatusBar1);
    StatusPanel0->setFixedWidth(L::StatusPanel0Width);
    StatusPanel0->setTextFormat(Qt::PlainText);
    // The hints take what the directory's name leaves, never less than their
    // width; the name gives way only then.
    StatusPanel1 = new TElidedLabel(StatusBar1);
    StatusPanel1->setMinimumWidth(L::StatusPanel1Width);
    // With the Ignored policy the length of a hint does not count in the layout, so a long one
    // cannot push the window wider.
    StatusPanel1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    StatusAnnuaire = new TElidedLabel(StatusBar1);
    StatusBar1->addWidget(StatusPanel0);
    StatusBar1->addWidget(StatusPanel1, 1);
    // A permanent widget sits at the right end of the bar, and temporary messages do not cover it.
    StatusBar1->addPermanentWidget(StatusAnnuaire);
    setStatusBar(StatusBar1);
}

// Builds the left group: command buttons placed by hand at the top, the work summary held at the
// bottom by a layout. It needs Splitter2, which becomes the group's parent.
void TFormConcordix::CreateCommandGroup() {
    GroupBox3 = new QGroupBox(Fr(FormConcordixTexts::GroupBox3), Splitter2);
    CreateCommandButtons(TBand::GroupBox3, GroupBox3);
    GroupBoxResume = new QGroupBox(Fr(FormConcordixTexts::GroupBoxResume), GroupBox3);
    auto* group3Layout = new QVBoxLayout(GroupBox3);
    group3Layout->setContentsMargins(0, 0, 0, 0);
    // The layout knows nothing of the buttons; this stretch takes up the height above the summary,
    // which is where they stand.
    group3Layout->addStretch(1);
    group3Layout->addWidget(GroupBoxResume);
    GroupBoxResume->setFixedHeight(PlaceOf("GroupBoxResume").Height);
    // Marks 0 to 3 go to Image2, Image4, Image5 and Image3. The numbers in the names do not follow
    // the marks, so pairing them by name order would show the wrong dots.
    DotImage(GroupBoxResume, 0, "Image2");
    DotImage(GroupBoxResume, 1, "Image4");
    DotImage(GroupBoxResume, 2, "Image5");
    DotImage(GroupBoxResume, 3, "Image3");
    LabelRienAFaire = CounterLabel(GroupBoxResume, "LabelRienAFaire");
    LabelDejaBon = CounterLabel(GroupBoxResume, "LabelDejaBon");
    LabelAFaireMineur = CounterLabel(GroupBoxResume, "LabelAFaireMineur");
    LabelAFaire = CounterLabel(GroupBoxResume, "LabelAFaire");
    // The buttons are placed by hand: the group never gets smaller than what
    // shows them whole above the work summary.
    const TCommandsCover commands = CommandsCover(TBand::GroupBox3);
    // If the buttons reached 130 across and 200 down and the summary were 100 high, the group
    // would be at least 142 wide and 304 high.
    GroupBox3->setMinimumSize(commands.Right + 12, commands.Bottom + 4 + GroupBoxResume->height());
}

void TFormConcordix::SetTabOrder() {
    // THintedControl's order.
    for (std::size_t i = 1; i < Controls.size(); ++i) {
        QWidget::setTabOrder(Controls[i - 1], Controls[i]);
    }
}

// The enum value is the index into Controls, so the enum and the array have to keep the same
// order.
QWidget* TFormConcordix::ControlOf(THintedControl control) const {
    return Controls[static_cast<std::size_t>(control)];
}

// The reverse of ControlOf: looks for the pointer in Controls and turns its position into the enum
// value, so a widget found at index 3 gives the value 3. When it returns false, `control` is left
// as it was.
bool TFormConcordix::HintedControlOf(const QObject* widget, THintedControl& control) const {
    const auto found = std::find(Controls.begin(), Controls.end(), widget);
    if (found == Controls.end()) {
        return false;
    }
    control = static_cast<THintedControl>(found - Controls.begin());
    return true;
}

// Does two separate jobs: it lays out the hint and the line when Panel2 changes size, and reports
// focus changes of the hinted controls to the presenter. It consumes nothing itself; each event
// goes on to the base class.
bool TFormConcordix::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Panel2 && event->type() == QEvent::Resize) {
        for (QWidget* control : {static_cast<QWidget*>(Label3), static_cast<QWidget*>(Bevel1)}) {
            const TControlPlace& at = PlaceOf(control == Label3 ? "Label3" : "Bevel1");
            // Qt has already given the panel its new size when it sends the resize event, so
            // width() is the new width.
            control->setGeometry(0, at.Top, Panel2->width(), at.Height);
        }
    }
    THintedControl control{};
    const bool focusIn = event->type() == QEvent::FocusIn;
    // The type is tested before the lookup, which spares a search for other events and makes the
    // cast to QFocusEvent below valid.
    if ((focusIn || event->type() == QEvent::FocusOut) && HintedControlOf(watched, control)) {
        // Leaving the window and coming back keeps a move or sort text.
        const bool window =
            static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason;
        // The reason counts only when focus is lost; focus that returns with the window is
        // reported like any other entry.
        if (focusIn) {
            Presenter->FocusEntered(control);
        } else if (window) {
            Presenter->WindowDeactivated();
        } else {
            Presenter->FocusLeft();
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Anything that is neither of the two lists, a null source included, is Other, and the drop rules
// of TWorkState decide what becomes of it.
TWorkState::TList TFormConcordix::ListOf(const QObject* source) const {
    if (source == ListViewUsers) {
        return TWorkState::TList::Accounts;
    }
    return source == ListViewRebus ? TWorkState::TList::NotFound : TWorkState::TList::Other;
}

// Every value but Accounts leads to the not-found list, Other included, so callers should pass
// only one of the two real lists.
TListView* TFormConcordix::ListViewOf(TWorkState::TList list) const {
    return list == TWorkState::TList::Accounts ? ListViewUsers : ListViewRebus;
}

// Paths and names pass between the window and the presenter as UTF-8 in std::string, whatever the
// session's locale.
void TFormConcordix::OpenFile(const QString& path) {
    Presenter->OpenFile(path.toUtf8().toStdString());
}

// Translates the drop into the presenter's terms: the source widget becomes a kind of list, and
// the point a row of the list that received it.
void TFormConcordix::ListViewUsersDragDrop(QObject* source, const QPoint& point) {
    Presenter->DropOnAccounts(ListOf(source), ListViewUsers->RowAtDropPoint(point));
}

void TFormConcordix::ListViewRebusDragDrop(QObject* source, const QPoint& point) {
    Presenter->DropOnNotFound(ListOf(source), ListViewRebus->RowAtDropPoint(point));
}

// Both the title bar's button and RequestClose come through here, so the presenter can refuse
// either. An ignored event leaves the window open.
void TFormConcordix::closeEvent(QCloseEvent* event) {
    if (Presenter->CloseQuery()) {
        event->accept();
    } else {
        event->ignore();
    }
}

void TFormConcordix::ShowAllRows() {
    UsersModel->Reload();
    RebusModel->Reload();
}

// Both models get the same report, so neither list can lag behind the other after a change.
void TFormConcordix::ShowRows(const TChangeReport& report) {
    UsersModel->Apply(report);
    RebusModel->Apply(report);
}

int TFormConcordix::SelectedRow(TWorkState::TList list) const {
    return ListViewOf(list)->SelectedRow();
}

void TFormConcordix::SelectRow(TWorkState::TList list, int row) {
    if (row >= 0) {
        ListViewOf(list)->SelectRow(row);
    } else {
        // A negative row means no selection. clear() drops the current row as well as the
        // highlighted one, which clearSelection() would keep.
        ListViewOf(list)->selectionModel()->clear();
    }
}

// The value is in the scroll bar's own units, not necessarily pixels or rows; it is meant to be
// handed back to ScrollTo.
int TFormConcordix::ScrollPosition(TWorkState::TList list) const {
    return ListViewOf(list)->verticalScrollBar()->value();
}

void TFormConcordix::ScrollTo(TWorkState::TList list, int position) {
    // Qt limits the value to the bar's range, so a position kept from a longer list ends at the
    // bottom of a shorter one.
    ListViewOf(list)->verticalScrollBar()->setValue(position);
}

void TFormConcordix::SetText(TShownText what, const std::string& text) {
    const QString shown = ToQString(text);
    switch (what) {
    case TShownText::LabelRienAFaire:
    case TShownText::LabelDejaBon:
    case TShownText::LabelAFaireMineur:
    case TShownText::LabelAFaire: {
        // The enum value is the index here, so the four counters must be the first four values of
        // TShownText, numbered 0 to 3 in this same order.
        QLabel* counters[] = {LabelRienAFaire, LabelDejaBon, LabelAFaireMineur, LabelAFaire};
        QLabel* label = counters[static_cast<int>(what)];
        label->setText(shown);
        label->adjustSize();
        break;
    }
    case TShownText::StatusPanel0:
        StatusPanel0->setText(shown);
        break;
    case TShownText::StatusPanel1:
        StatusPanel1->SetFullText(shown);
        break;
    case TShownText::ListViewUsersToolTip:
        ListViewUsers->setToolTip(shown);
        break;
    case TShownText::ListViewRebusToolTip:
        ListViewRebus->setToolTip(shown);
        break;
    }
}

void TFormConcordix::ShowDirectory(const std::string& utf8Name) {
    const QString shown =
        QString::fromUtf8(utf8Name.data(), static_cast<qsizetype>(utf8Name.size()));
    StatusAnnuaire->SetFullText(Fr(FormConcordixTexts::DirectoryPrefix) + shown, shown);
}

// Gives the text as typed, without trimming it; an empty box gives an empty string.
std::string TFormConcordix::FileName() const {
    return EditNomFich->text().toUtf8().toStdString();
}

void TFormConcordix::SetFileName(const std::string& utf8Path) {
    EditNomFich->setText(
        QString::fromUtf8(utf8Path.data(), static_cast<qsizetype>(utf8Path.size())));
}

void TFormConcordix::Enable(THintedControl control, bool enabled) {
    ControlOf(control)->setEnabled(enabled);
}

// Qt gives no focus to a disabled control, so one that is being brought back must go through
// Enable first.
void TFormConcordix::Focus(THintedControl control) {
    ControlOf(control)->setFocus();
}

std::string TFormConcordix::ChoosePersonFile(const std::string& utf8Path) {
    // The leading :: reaches the free function; inside the class, the plain name would find this
    // method instead.
    return ::ChoosePersonFile(this, QString::fromUtf8(utf8Path.c_str())).toUtf8().toStdString();
}

void TFormConcordix::ShowHelp() {
    TFormAideHtm formAideHtm;
    // exec blocks until the help is closed, so the form can live on the stack.
    formAideHtm.exec();
}

void TFormConcordix::RequestClose() {
    close();
}

namespace {

// The password of a simple bind given on the command line, in a box.
bool AskPassword(const std::string& bindDn, std::string& password) {
    bool ok = false;
    // The box has no parent because the password is asked before the main window exists.
    QString typed =
        QInputDialog::getText(nullptr, Fr(PasswordTexts::Caption),
                              Fr(PasswordTexts::Label) + QString::fromUtf8(bindDn.c_str()),
                              QLineEdit::Password, QString(), &ok);
    // The caller must reserve room in `password` beforehand. At most capacity() bytes are taken,
    // counted in UTF-8, where an accented letter such as é uses two: with a capacity of 64, an
    // entry of 70 bytes loses the last 6.
    QByteArray bytes = typed.toUtf8();
    // Within the room already made, so that no copy is left behind.
    password.assign(bytes.constData(),
                    std::min(static_cast<std::size_t>(bytes.size()), password.capacity()));
    bytes.fill('\0');
    typed.fill(QChar(0));
    // This tells an empty password that was confirmed from a cancelled box, as both give an empty
    // text.
    return ok;
}

} // namespace

// Supplies only the Qt side: the connection box, the kept settings and the password prompt. The
// asking and retrying are left to OpenWithConnectionDialog, and the dialog object lives through
// all its attempts.
TOpenedDirectory OpenWithDialog(const TCommandLine& commandLine, QSettings& settings,
                                TCommandLine& used) {
    TQtConnectionDialog dialog;
    TSettingsKeptConnection kept(settings);
    return OpenWithConnectionDialog(commandLine, dialog, kept, AskPassword, used);
}

// Runs the checks that can end the program before any directory is opened, then connects, then
// shows the window. It returns 1 without a display or on a file clash, 0 when no connection was
// made, and otherwise the event loop's result.
int RunWindow(int argc, char* argv[], const TCommandLine& commandLine) {
    // Without a display Qt would abort with a message of its own, in English.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::cerr << "concordix : aucun affichage graphique (ni DISPLAY ni WAYLAND_DISPLAY). "
                     "Lancez la fenêtre dans une session graphique, ou le mode lot avec --import "
                     "(concordix --help).\n";
        return 1;
    }
    QApplication application(argc, argv);
    QApplication::setWindowIcon(ApplicationIcon());
    QGuiApplication::setDesktopFileName(DesktopFileName());
    // The whole window speaks French, the file dialog's sizes and file types
    // included, whatever the session's locale.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    // installTranslator does not take ownership, so the translator is a local of this function and
    // lasts as long as the event loop. If no translation is found, Qt's own texts stay
    // untranslated and the program goes on.
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::French), Fr("qt"), Fr("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(&qtTranslator);
    }
    if (const std::string clash = FileClash(commandLine); !clash.empty()) {
        QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), ToQString(clash),
                        QMessageBox::Ok);
        box.exec();
        return 1;
    }
    QSettings settings(Fr("Concordix"), Fr("concordix"));
    // Starts as a copy because the dialog may replace the connection; the journal and the
    // directory's name below must describe what was really opened.
    TCommandLine used = commandLine;
    TOpenedDirectory opened = OpenWithDialog(commandLine, settings, used);
    if (opened.Outcome != TOpenOutcome::Opened) {
        return 0; // the dialog was cancelled, or no password given
    }
    TFormConcordix formConcordix(std::move(opened.Database), opened.Status, nullptr, nullptr,
                                 opened.Detail);
    formConcordix.MainForm().SetJournal(used);
    formConcordix.ShowDirectory(DirectoryShownName(used));
    formConcordix.show();
    // The name is put in the box before the import, and both come after show(), so the window is
    // already up when the presenter opens the file.
    if (!commandLine.OpenFile.empty()) {
        formConcordix.SetFileName(commandLine.OpenFile);
        formConcordix.MainForm().OpenFile(commandLine.OpenFile);
    }
    if (CloseWhenShown()) {
        // A timer of 0 fires once exec runs the event loop, so the window closes through
        // closeEvent like one closed by the user.
        QTimer::singleShot(0, &formConcordix, &QWidget::close);
    }
    return QApplication::exec();
}
