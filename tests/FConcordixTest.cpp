// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "qt/FConcordix.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QDragMoveEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFocusEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QTimerEvent>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "accounts/AccountDirectory.h"
#include "forms/MainFormLayout.h"
#include "qt/FFileDialog.h"
#include "qt/ListModels.h"
#include "qt/ListView.h"
#include "qt/MarkImages.h"
#include "qt/QtText.h"
#include "qt/QtUserInterface.h"
#include "reconcile/WorkState.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempFolder.h"

namespace {

const std::string Demo = std::string(CONCORDIX_FIXTURES) + "/../../demo/";

// One tick of a running timer, as the event loop would hand it over.
void Tick(QTimer& timer) {
    // QTimer answers only an event that carries its own id, and a stopped timer has no valid one,
    // so the timer must be running. sendEvent delivers at once, which lets a test count ticks
    // without waiting for real time.
    QTimerEvent tick(timer.timerId());
    QApplication::sendEvent(&timer, &tick);
}

std::string ReadFile(const std::string& path) {
    // Binary mode keeps the line ends and bytes of the file as they are. A file that cannot be
    // opened gives an empty string, not an error.
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Each test gets a form over its own copy of the demo directory, so nothing a test does reaches
// the demo file. The form takes ownership of the database but gets only a pointer to ui, which
// must outlive it: ui is declared before form, and TearDown destroys the form while ui still
// exists.
class FConcordixTest : public testing::Test {
protected:
    TTempFolder folder;
    TScriptedUserInterface ui;
    std::string directory;
    std::unique_ptr<TFormConcordix> form;
    std::unique_ptr<QAbstractItemModelTester> usersTester;
    std::unique_ptr<QAbstractItemModelTester> rebusTester;

    void SetUp() override {
        directory = folder.Write("annuaire.ldif", ReadFile(Demo + "annuaire-demo.ldif"));
        TDirectoryOptions options;
        options.Directory = directory;
        std::unique_ptr<TAccountDatabase> database;
        const int status = OpenAccountDatabase(options, database);
        ASSERT_EQ(status, 0);
        form = std::make_unique<TFormConcordix>(std::move(database), 0, &ui);
        // The testers listen to the models' signals for the whole test and check them again at
        // each change. In Fatal mode the first inconsistency, such as a row count that does not
        // match the announced insertions, aborts the program.
        usersTester = std::make_unique<QAbstractItemModelTester>(
            form->AccountsModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        rebusTester = std::make_unique<QAbstractItemModelTester>(
            form->NotFoundModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        form->show();
    }
    void TearDown() override {
        ui.DefaultAnswer = Answer::No; // close without writing
        form.reset();
    }
};

TEST(AccountsModelTest, DifferentBirthDatesStandOutWithTheirTooltip) {
    TScriptedUserInterface ui;
    TWorkState state(ui);
    // These become rows 0, 1 and 2: "same" is paired with an equal birth date, "other" with a
    // different one, and "free" stays unpaired. Only row 1 may stand out.
    state.AddAccount("same", "DUPONT", "Jean", "01/02/2004");
    state.AddAccount("other", "MARTIN", "Paul", "01/02/2004");
    state.AddAccount("free", "PETIT", "Lou", "01/02/2004");
    state.PairImportedPerson("DUPONT", "Jean", "01/02/2004");
    state.PairImportedPerson("Martin", "Paul", "05/06/2007"); // case pass: dates not looked at
    TAccountsModel model(state);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    for (int column = 0; column < 7; ++column) {
        // The background marks just the two date columns of the differing row, whereas its tooltip
        // is expected in all seven columns.
        const bool dateColumn = column == 3 || column == 6;
        EXPECT_EQ(model.data(model.index(1, column), Qt::BackgroundRole).isValid(), dateColumn)
            << column;
        EXPECT_FALSE(model.data(model.index(0, column), Qt::BackgroundRole).isValid()) << column;
        EXPECT_FALSE(model.data(model.index(2, column), Qt::BackgroundRole).isValid()) << column;
        EXPECT_EQ(model.data(model.index(1, column), Qt::ToolTipRole).toString(),
                  QString::fromUtf8("Dates de naissance différentes : 01/02/2004 pour le compte, "
                                    "05/06/2007 dans le fichier"));
        EXPECT_FALSE(model.data(model.index(0, column), Qt::ToolTipRole).isValid()) << column;
    }
}

TEST_F(FConcordixTest, AideOpensTheHelpWindowEachTime) {
    // The second pass shows that closing the window once does not keep it from opening again.
    for (int i = 0; i < 2; ++i) {
        QString title;
        // The click below blocks while the help window is open, so its reader is queued
        // beforehand. A failed ASSERT in the lambda leaves the lambda only, and the title then
        // stays empty for the check after the click.
        QTimer::singleShot(0, form.get(), [&] {
            QWidget* help = QApplication::activeModalWidget();
            ASSERT_NE(help, nullptr);
            title = help->windowTitle();
            QTest::keyClick(help, Qt::Key_Escape);
        });
        form->Button(THintedControl::Button4)->click();
        EXPECT_EQ(title, QStringLiteral("Aide Concordix."));
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

TEST_F(FConcordixTest, TabOrder) {
    const std::vector<QWidget*> expected{form->EditNomFich,
                                         form->Button(THintedControl::ButtonOuvrir),
                                         form->Button(THintedControl::Button3),
                                         form->Button(THintedControl::Button6),
                                         form->Button(THintedControl::ButtonNomsProches),
                                         form->ListViewRebus,
                                         form->ListViewUsers,
                                         form->Button(THintedControl::Button1),
                                         form->Button(THintedControl::Button2),
                                         form->Button(THintedControl::Button4)};
    std::vector<QWidget*> order;
    QWidget* widget = form->EditNomFich;
    do {
        // The focus chain also runs through labels, panels and inner child widgets, so only the
        // ten expected ones are recorded. The chain is a ring: the walk stops back at EditNomFich,
        // or as soon as ten are found. A control missing from the chain therefore makes the lists
        // differ instead of looping for ever.
        if (std::find(expected.begin(), expected.end(), widget) != expected.end()) {
            order.push_back(widget);
        }
        widget = widget->nextInFocusChain();
    } while (widget != form->EditNomFich && order.size() < expected.size());
    EXPECT_EQ(order, expected);
}

TEST_F(FConcordixTest, EachListAcceptsTheDropsItTakes) {
    // The not-found list refuses its own rows; the account list takes both.
    EXPECT_FALSE(form->ListViewRebus->DragOver(form->ListViewRebus));
    EXPECT_TRUE(form->ListViewRebus->DragOver(form->ListViewUsers));
    EXPECT_TRUE(form->ListViewUsers->DragOver(form->ListViewRebus));
    // A drag that starts from a widget other than the two lists is refused, here one from the file
    // name box.
    EXPECT_FALSE(form->ListViewUsers->DragOver(form->EditNomFich));
}

TEST_F(FConcordixTest, TheTitleAndTheNameReadAloud) {
    EXPECT_EQ(form->windowTitle(),
              QString::fromUtf8("Correction des noms et prénoms des utilisateurs KOVA"));
    EXPECT_EQ(form->Button(THintedControl::ButtonNomsProches)->accessibleName(),
              QStringLiteral("Rapprocher les noms proches"));
}

} // namespace

TEST_F(FConcordixTest, ADragNearTheEdgeOfAListScrollsIt) {
    TListView* list = form->ListViewUsers;
    // Events built by hand have no source widget, so the form's own rule could not accept them.
    // Accepting everything leaves only the scrolling under test.
    list->DragOver = [](QObject*) { return true; };
    QScrollBar* bar = list->verticalScrollBar();
    // The scroll checks need more rows than fit in the view. Without them the bar could not move,
    // and the values below would mean nothing.
    ASSERT_GT(bar->maximum(), 0);
    QMimeData mime;
    mime.setData(QStringLiteral("application/x-concordix-row"), "0");
    // Qt hands a drag-move only to a widget the drag entered.
    QDragEnterEvent enter(QPoint(50, 40), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &enter);
    const auto hover = [&](int y) {
        QDragMoveEvent move(QPoint(50, y), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &move);
    };
    // Two pixels above the lower edge: the move itself scrolls one step at once, from 0 to 1,
    // before the timer has ticked.
    hover(list->viewport()->height() - 2);
    EXPECT_EQ(bar->value(), 1);
    // It goes on, a row at each tick of its timer, while the drag stays there.
    auto* timer = list->findChild<QTimer*>(QStringLiteral("DragScrollTimer"));
    ASSERT_NE(timer, nullptr);
    ASSERT_TRUE(timer->isActive());
    // Two ticks, one step each, take the bar from 1 to 3 without a new mouse move.
    Tick(*timer);
    Tick(*timer);
    EXPECT_EQ(bar->value(), 3);
    hover(list->viewport()->height() / 2);
    EXPECT_FALSE(timer->isActive()) << "away from the edges it stops";
    EXPECT_EQ(bar->value(), 3);
    // One pixel from the top scrolls the other way, from 3 to 2, and sets the timer going again.
    hover(1);
    EXPECT_EQ(bar->value(), 2);
    // A drag that leaves the list sends no further moves, so the leave event has to stop the
    // timer. Otherwise the list would go on scrolling with nothing over it.
    QDragLeaveEvent leave;
    QApplication::sendEvent(list->viewport(), &leave);
    EXPECT_FALSE(timer->isActive());
}

TEST_F(FConcordixTest, MessagesShowTagLikeTextsAsTheyAre) {
    // With Qt's automatic format a text holding something like <CODE> may be taken for rich text,
    // and the tags would vanish from the message.
    const QString text = QStringLiteral("End of tag '<CODE>' missing (</CODE>).\nLigne: 3");
    QString shown;
    // Starts at a value the checks refuse, as shown starts empty, so the test cannot pass if the
    // lambda never met a message box.
    Qt::TextFormat format = Qt::AutoText;
    QTimer::singleShot(0, form.get(), [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        shown = box->text();
        format = box->textFormat();
        box->accept();
    });
    TQtUserInterface dialogs(form.get(), form->StatusPanel1);
    dialogs.ShowMessage(FromQString(text));
    EXPECT_EQ(shown, text);
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(form->StatusPanel1->textFormat(), Qt::PlainText);
}

// The third pairing command sits beside the other two, within the group's
// width: the upper panel keeps its 168 pixels and the account group its 169.
TEST_F(FConcordixTest, TheThirdButtonLeavesTheLayoutAsDesigned) {
    // Lets pending layout requests run first: the sizes read below are final only after that.
    QApplication::processEvents();
    EXPECT_EQ(form->PanelHaut->height(), 168);
    EXPECT_EQ(form->GroupBox1->height(), 169);
    EXPECT_EQ(form->StatusBar1->height(), 19);
    const QRect third = form->Button(THintedControl::ButtonNomsProches)->geometry();
    EXPECT_GT(third.left(), form->Button(THintedControl::Button3)->geometry().right());
    EXPECT_EQ(third.top(), form->Button(THintedControl::Button3)->geometry().top());
    EXPECT_EQ(third.bottom(), form->Button(THintedControl::Button6)->geometry().bottom());
    // geometry() is relative to the parent widget, so this compares with the group's width and not
    // with a place in the window. QRect's right() is the last pixel inside, left + width - 1.
    EXPECT_LE(third.right(), 461);
    EXPECT_EQ(form->GroupBox3->width(), 461);
}

// The controls of the one layout table stand where it says in the window as
// designed, the docked bands above and below them.
TEST_F(FConcordixTest, TheControlsStandWhereTheLayoutTableSays) {
    QApplication::processEvents();
    const struct {
        QWidget* control;
        const char* name;
    } cases[] = {{form->Label3, "Label3"},
                 {form->Bevel1, "Bevel1"},
                 {form->Button(THintedControl::Button3), "Button3"},
                 {form->Button(THintedControl::ButtonNomsProches), "ButtonNomsProches"},
                 {form->Button(THintedControl::Button1), "Button1"},
                 {form->Button(THintedControl::Button4), "Button4"}};
    for (const auto& c : cases) {
        // The table gives Left and Top relative to a band, so the band's own origin is added to
        // get a place in the window. mapTo brings the control's corner into the same coordinates
        // however deeply it is nested. The width is not compared, only the corner and the height.
        const TControlPlace& place = PlaceOf(c.name);
        const QPoint corner = c.control->mapTo(form.get(), QPoint(0, 0));
        EXPECT_EQ(corner,
                  QPoint(BandLeft(place.Band) + place.Left, BandTop(place.Band) + place.Top))
            << c.name;
        EXPECT_EQ(c.control->height(), place.Height) << c.name;
    }
}

// At its smallest the window still shows "Aide" whole.
TEST_F(FConcordixTest, TheSmallestWindowShowsTheThreeCommandsWhole) {
    form->resize(form->minimumSizeHint());
    QApplication::processEvents();
    // The point at x = width() lies one pixel past the button's last one, so a value equal to the
    // form's width still means the button is whole.
    const QPoint right =
        form->Button(THintedControl::Button4)
            ->mapTo(form.get(), QPoint(form->Button(THintedControl::Button4)->width(), 0));
    EXPECT_LE(right.x(), form->width());
    EXPECT_GE(form->StatusPanel1->width(), 300);
}

// At the designed width, with a long directory name, the hints keep their
// panel; the longest hint ends in "…" and shows whole in the tooltip.
TEST_F(FConcordixTest, TheStatusBarCutsNoHintSilently) {
    form->ShowDirectory("ldaps://controleur-de-domaine.college-jean-moulin.academie.example:636");
    form->resize(1600, form->height()); // then narrowed, as a user would
    QApplication::processEvents();
    form->resize(MainFormLayout::ClientWidth, form->height());
    QApplication::processEvents();
    EXPECT_EQ(form->StatusPanel0->width(), MainFormLayout::StatusPanel0Width);
    EXPECT_GE(form->StatusPanel1->width(), MainFormLayout::StatusPanel1Width);
    EXPECT_LE(form->StatusAnnuaire->geometry().right(), form->StatusBar1->width());

    const QString hint = Fr(FocusHint(THintedControl::Button3));
    // The form logic is told of the focus directly, so the test does not depend on the window
    // system giving this window the focus.
    form->MainForm().FocusEntered(THintedControl::Button3);
    EXPECT_EQ(form->StatusPanel1->FullText(), hint);
    const QFontMetrics metrics(form->StatusPanel1->font());
    // Checks the premise first: if the hint fitted the panel with this font, there would be
    // nothing to shorten and the ellipsis check would fail for the wrong reason.
    ASSERT_GT(metrics.horizontalAdvance(hint), form->StatusPanel1->contentsRect().width());
    EXPECT_TRUE(form->StatusPanel1->text().endsWith(QChar(0x2026)))
        << FromQString(form->StatusPanel1->text());
    EXPECT_EQ(form->StatusPanel1->toolTip(), hint);

    // Wide enough, the whole hint and no tooltip; a short directory name whole.
    form->resize(1600, form->height());
    form->ShowDirectory("/tmp/annuaire.ldif");
    QApplication::processEvents();
    // text() is what the panel displays and FullText() what it was given. After widening, the hint
    // must be restored from the full text, not left in its shortened form.
    EXPECT_EQ(form->StatusPanel1->text(), hint);
    EXPECT_EQ(form->StatusPanel1->toolTip(), QString());
    EXPECT_EQ(form->StatusAnnuaire->text(), form->StatusAnnuaire->FullText());
}

// The file types of "Ouvrir" read as written, and filter what they say.
TEST_F(FConcordixTest, TheOpenDialogsFileTypes) {
    QFileDialog dialog(form.get());
    SetUpPersonFileDialog(dialog);
    // "fileTypeCombo" is the object name Qt gives the box inside its own dialog. A native dialog
    // has no such child, so these lookups work only if the set-up chose Qt's dialog.
    const auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(types, nullptr);
    ASSERT_EQ(types->count(), 2);
    EXPECT_EQ(types->itemText(0), Fr("Fichiers Sconet (*.xml;*.csv;*.txt)"));
    EXPECT_EQ(types->itemText(1), Fr("Tous les fichiers"));
    const auto* files = dialog.findChild<QFileSystemModel*>();
    ASSERT_NE(files, nullptr);
    // The label shows the patterns joined by semicolons, while the model must hold three separate
    // ones. Kept as a single string, they would match no ordinary file name.
    EXPECT_EQ(files->nameFilters(), QStringList({Fr("*.xml"), Fr("*.csv"), Fr("*.txt")}));
}

// A message box grows to its longest line instead of wrapping it: each line
// of the write's question, the close question and a pairing's summary takes
// one line of the label.
TEST_F(FConcordixTest, MessageBoxesKeepTheirLinesWhole) {
    const char* texts[] = {
        "Les modifications vont être effecuées dans Active Directory de votre serveur KOVA",
        "Des modifications ont été faites, voulez-vous effectuer ces modifications dans votre "
        "serveur KOVA ?",
        "Nombre d'utilisateurs avec même nom et même premier prénom déplacés : 2\n"
        "Dont avec une date de naissance différente de celle du compte : 1\n"
        "Vérifiez-les dans la liste des comptes : ce sont les lignes avec un point rouge.",
    };
    for (const char* text : texts) {
        QMessageBox box(QMessageBox::NoIcon, QString(), QString::fromUtf8(text),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, form.get());
        box.setTextFormat(Qt::PlainText);
        KeepLinesWhole(box);
        box.show();
        QApplication::processEvents();
        // Qt's own object name for the label that carries the text of a message box.
        auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        const QFontMetrics metrics(label->font());
        // Each line is measured alone, since the label needs the width of the longest one. The
        // pairing summary has three.
        const QStringList lines = box.text().split(QLatin1Char('\n'));
        for (const QString& line : lines) {
            EXPECT_GE(label->contentsRect().width(), metrics.horizontalAdvance(line)) << text;
        }
        // heightForWidth() gives no positive value for a label that does not wrap, and sizeHint()
        // then supplies the height. The expected height comes from laying out the text in a
        // rectangle far too wide to wrap it, so that only the "\n" break lines. A single wrapped
        // line would make the label taller than that.
        EXPECT_EQ(label->heightForWidth(label->contentsRect().width()) > 0
                      ? label->heightForWidth(label->contentsRect().width())
                      : label->sizeHint().height(),
                  metrics.boundingRect(QRect(0, 0, 100000, 100000), 0, box.text()).height())
            << text;
        // The box grows with its text, but its right edge, frame included, must stay on the
        // screen.
        EXPECT_LE(box.frameGeometry().right(), box.screen()->availableGeometry().right()) << text;
    }
}

TEST_F(FConcordixTest, ControlsNeverOverlapAndLabelsShowTheirWholeText) {
    const auto bounds = [&](QWidget* widget) {
        // The controls have different parents, so their rectangles are comparable only once
        // brought into the form's coordinates.
        return QRect(widget->mapTo(form.get(), QPoint(0, 0)), widget->size());
    };
    // Run again after each resize, as the rules must hold at any of these sizes. SCOPED_TRACE adds
    // the size's name to failures until the lambda returns.
    const auto check = [&](const char* size) {
        QApplication::processEvents();
        SCOPED_TRACE(size);
        EXPECT_LE(bounds(form->Label1).right(), bounds(form->EditNomFich).left());
        EXPECT_GE(form->Label1->width(), form->Label1->sizeHint().width());
        EXPECT_LE(bounds(form->Button(THintedControl::ButtonNomsProches)).bottom(),
                  bounds(form->GroupBoxResume).top());
        EXPECT_EQ(form->Bevel1->width(), form->Panel2->width());
    };
    EXPECT_EQ(form->centralWidget()->height() + form->StatusBar1->height(), 497);
    check("as designed");
    form->resize(1200, 800);
    check("enlarged");
    EXPECT_GT(form->GroupBox1->height(), form->GroupBox4->height()); // the account list first
    form->resize(form->minimumSizeHint());
    // Asks for no height at all for the splitter's first pane and far too much for the second. The
    // splitter scales this to the room there is, so the check covers the tightest division of the
    // smallest window.
    form->Splitter1->setSizes({0, 10000});
    check("smallest");
}
