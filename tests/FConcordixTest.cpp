// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "qt/FConcordix.h"

#include <QAbstractItemModelTester>
#include <QDragMoveEvent>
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
    QTimerEvent tick(timer.timerId());
    QApplication::sendEvent(&timer, &tick);
}

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Answers from a script and, at each question and message, first runs Check:
// what the window shows at that moment.
class TCheckingAnswers : public TScriptedUserInterface {
public:
    std::function<void()> Check = [] {};

    void ShowMessage(const std::string& text) override {
        Check();
        TScriptedUserInterface::ShowMessage(text);
    }
    Answer AskConfirmation(const std::string& text) override {
        Check();
        return TScriptedUserInterface::AskConfirmation(text);
    }
    Answer AskOuiNonAnnuler(const std::string& text) override {
        Check();
        return TScriptedUserInterface::AskOuiNonAnnuler(text);
    }
};

class FConcordixTest : public testing::Test {
protected:
    TTempFolder folder;
    TCheckingAnswers ui;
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

    QString Text(QLabel* label) const { return label->text(); }
    // The point of a row of a list, in its viewport, far from the left edge.
    QPoint RowPoint(TListView* list, int row) const {
        const QRect rect = list->visualRect(list->model()->index(row, 2));
        return rect.center();
    }
    int AccountRow(const std::string& login) const {
        const auto& rows = form->State().Accounts();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].Login == login) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    // The lists, counters and tooltips show exactly what the core holds.
    void ExpectWindowShowsTheState() const {
        const TWorkState& state = form->State();
        const TNotFoundModel* rebus = form->NotFoundModel();
        ASSERT_EQ(rebus->rowCount(), static_cast<int>(state.NotFound().size()));
        for (int row = 0; row < rebus->rowCount(); ++row) {
            const TNotFoundRow& person = state.NotFound()[static_cast<std::size_t>(row)];
            EXPECT_EQ(rebus->data(rebus->index(row, 0)).toString(), ToQString(person.Surname));
            EXPECT_EQ(rebus->data(rebus->index(row, 1)).toString(), ToQString(person.GivenNames));
        }
        const TAccountsModel* users = form->AccountsModel();
        ASSERT_EQ(users->rowCount(), static_cast<int>(state.Accounts().size()));
        for (int row = 0; row < users->rowCount(); ++row) {
            const TAccountRow& account = state.Accounts()[static_cast<std::size_t>(row)];
            EXPECT_EQ(users->data(users->index(row, 4)).toString(),
                      account.HasPerson ? ToQString(account.NewSurname) : QString());
            EXPECT_EQ(
                users->data(users->index(row, 0), Qt::DecorationRole).value<QPixmap>().cacheKey(),
                MarkImage(account.Mark).cacheKey());
        }
        EXPECT_EQ(Text(form->LabelRienAFaire), ToQString(state.LabelRienAFaire()));
        EXPECT_EQ(Text(form->LabelDejaBon), ToQString(state.LabelDejaBon()));
        EXPECT_EQ(Text(form->LabelAFaireMineur), ToQString(state.LabelAFaireMineur()));
        EXPECT_EQ(Text(form->LabelAFaire), ToQString(state.LabelAFaire()));
        EXPECT_EQ(form->ListViewUsers->toolTip(), ToQString(state.AccountsTooltip()));
        EXPECT_EQ(form->ListViewRebus->toolTip(), ToQString(state.NotFoundTooltip()));
    }
    void ImportStudents() {
        form->OpenFile(QString::fromStdString(Demo + "ElevesSansAdresses.xml"));
    }
};

TEST(AccountsModelTest, DifferentBirthDatesStandOutWithTheirTooltip) {
    TScriptedUserInterface ui;
    TWorkState state(ui);
    state.AddAccount("same", "DUPONT", "Jean", "01/02/2004");
    state.AddAccount("other", "MARTIN", "Paul", "01/02/2004");
    state.AddAccount("free", "PETIT", "Lou", "01/02/2004");
    state.PairImportedPerson("DUPONT", "Jean", "01/02/2004");
    state.PairImportedPerson("Martin", "Paul", "05/06/2007"); // case pass: dates not looked at
    TAccountsModel model(state);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    for (int column = 0; column < 7; ++column) {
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

TEST_F(FConcordixTest, StartUpShowsTheAccountsAndTheCounters) {
    EXPECT_EQ(form->windowTitle(),
              QString::fromUtf8("Correction des noms et prénoms des utilisateurs KOVA"));
    EXPECT_EQ(form->AccountsModel()->rowCount(), 39);
    EXPECT_EQ(Text(form->LabelRienAFaire), QString::fromUtf8("39 comptes à ne pas changer"));
    EXPECT_EQ(Text(form->LabelDejaBon), QString::fromUtf8("0 compte déjà bon"));
    EXPECT_EQ(Text(form->LabelAFaire), QString::fromUtf8("0 modification importante"));
    EXPECT_EQ(form->ListViewUsers->toolTip(), QStringLiteral("Aucun nom"));
    EXPECT_TRUE(form->ListViewRebus->toolTip().isEmpty());
    EXPECT_TRUE(form->StatusPanel0->text().isEmpty());
    EXPECT_TRUE(ui.Messages.empty());

    ImportStudents();
    EXPECT_EQ(form->ListViewUsers->toolTip(), QStringLiteral("Nombre de personnes : 39"));
    EXPECT_EQ(form->ListViewRebus->toolTip(),
              QString::fromUtf8("Nombre de personnes : ") +
                  QString::number(form->NotFoundModel()->rowCount()));
    EXPECT_GT(form->NotFoundModel()->rowCount(), 0);
    EXPECT_EQ(form->AccountsModel()->data(form->AccountsModel()->index(0, 4)).toString(),
              QStringLiteral("ADAM"));
}

TEST_F(FConcordixTest, AFailedOpeningShowsOneBoxAndTheWindowStillOpens) {
    TScriptedUserInterface failed;
    TFormConcordix window(nullptr, 1722, &failed);
    ASSERT_EQ(failed.Messages.size(), 1u);
    EXPECT_EQ(failed.Messages[0], "Erreur lors de la lecture des utilisateurs du domaine.\n"
                                  "Le serveur RPC n\x92"
                                  "est pas disponible");
    EXPECT_EQ(window.AccountsModel()->rowCount(), 0);
    EXPECT_EQ(window.LabelRienAFaire->text(), QString::fromUtf8("0 compte à ne pas changer"));
}

TEST_F(FConcordixTest, AMalformedLdifDirectorySaysWhichLine) {
    TDirectoryOptions options;
    options.Directory = folder.Write("faux.ldif", "version: 1\n\ndn: cn=a\nsans deux-points\n");
    std::unique_ptr<TAccountDatabase> database;
    std::string detail;
    const int status = OpenAccountDatabase(options, database, detail);
    ASSERT_NE(status, 0);
    TScriptedUserInterface failed;
    TFormConcordix window(nullptr, status, &failed, nullptr, detail);
    ASSERT_EQ(failed.Messages.size(), 1u);
    EXPECT_NE(failed.Messages[0].find("Ligne 4"), std::string::npos) << failed.Messages[0];
}

TEST_F(FConcordixTest, FocusHints) {
    const struct {
        QWidget* control;
        const char* hint;
    } cases[] = {
        {form->EditNomFich, "Tapez le chemin ou cliquez sur \"Ouvrir\" pour choisir un fichier "
                            "à importer"},
        {form->Button1, "Effectue les modifications des noms dans dans votre serveur KOVA"},
        {form->ButtonNomsProches, "Compare les noms, prénoms et dates proches et vous demande "
                                  "confirmation, les plus ressemblants d'abord."},
        {form->ListViewRebus, "Faites glissez vers la liste des utilisateurs KOVA"},
        {form->Button4, "Donne une fenêtre d'aide et de conseils sur l'utilisation de ce "
                        "programme"},
    };
    form->activateWindow();
    for (const auto& c : cases) {
        c.control->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        EXPECT_EQ(form->StatusPanel1->text(), QString::fromUtf8(c.hint));
    }
    form->Button4->clearFocus();
    QApplication::processEvents();
    EXPECT_TRUE(form->StatusPanel1->text().isEmpty());
    EXPECT_TRUE(form->StatusPanel0->text().isEmpty());
}

TEST_F(FConcordixTest, AideOpensTheHelpWindowEachTime) {
    for (int i = 0; i < 2; ++i) {
        QString title;
        QTimer::singleShot(0, form.get(), [&] {
            QWidget* help = QApplication::activeModalWidget();
            ASSERT_NE(help, nullptr);
            title = help->windowTitle();
            QTest::keyClick(help, Qt::Key_Escape);
        });
        form->Button4->click();
        EXPECT_EQ(title, QStringLiteral("Aide Concordix."));
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

TEST_F(FConcordixTest, TabOrder) {
    const std::vector<QWidget*> expected{
        form->EditNomFich,       form->ButtonOuvrir,  form->Button3,       form->Button6,
        form->ButtonNomsProches, form->ListViewRebus, form->ListViewUsers, form->Button1,
        form->Button2,           form->Button4};
    std::vector<QWidget*> order;
    QWidget* widget = form->EditNomFich;
    do {
        if (std::find(expected.begin(), expected.end(), widget) != expected.end()) {
            order.push_back(widget);
        }
        widget = widget->nextInFocusChain();
    } while (widget != form->EditNomFich && order.size() < expected.size());
    EXPECT_EQ(order, expected);
}

TEST_F(FConcordixTest, DropsBetweenTheLists) {
    ImportStudents();
    const int rebusRows = form->NotFoundModel()->rowCount();
    // From the not-found list onto a free account row.
    const int free = AccountRow("henry.a");
    form->ListViewRebus->SelectRow(0);
    form->ListViewUsersDragDrop(form->ListViewRebus, RowPoint(form->ListViewUsers, free));
    EXPECT_TRUE(form->State().Accounts()[static_cast<std::size_t>(free)].HasPerson);
    EXPECT_EQ(form->NotFoundModel()->rowCount(), rebusRows - 1);
    EXPECT_TRUE(form->StatusPanel1->text().endsWith(QString::fromUtf8(" vient d'être déplacé.")));

    // From one account row to another free one.
    const int other = AccountRow("michel.a");
    form->ListViewUsers->SelectRow(free);
    form->ListViewUsersDragDrop(form->ListViewUsers, RowPoint(form->ListViewUsers, other));
    EXPECT_FALSE(form->State().Accounts()[static_cast<std::size_t>(free)].HasPerson);
    EXPECT_TRUE(form->State().Accounts()[static_cast<std::size_t>(other)].HasPerson);

    // Onto a taken row: only the status text.
    form->ListViewRebus->SelectRow(0);
    form->ListViewUsersDragDrop(form->ListViewRebus, RowPoint(form->ListViewUsers, other));
    EXPECT_EQ(form->StatusPanel1->text(), QStringLiteral("Supprimez avant d'en placer un autre"));

    // From the account list onto the second not-found row: inserted there.
    form->ListViewUsers->SelectRow(other);
    form->ListViewRebusDragDrop(form->ListViewUsers, RowPoint(form->ListViewRebus, 1));
    EXPECT_EQ(form->NotFoundModel()->rowCount(), rebusRows);
    EXPECT_FALSE(form->State().Accounts()[static_cast<std::size_t>(other)].HasPerson);
    EXPECT_FALSE(form->StatusPanel1->text().endsWith(QStringLiteral(".")));

    // The not-found list refuses its own rows; the account list takes both.
    EXPECT_FALSE(form->ListViewRebus->DragOver(form->ListViewRebus));
    EXPECT_TRUE(form->ListViewUsers->DragOver(form->ListViewRebus));
    EXPECT_FALSE(form->ListViewUsers->DragOver(form->EditNomFich));
}

TEST_F(FConcordixTest, DeleteKeyFreesTheSelectedRow) {
    ImportStudents();
    const int row = AccountRow("adam.l");
    const int rebusRows = form->NotFoundModel()->rowCount();
    form->ListViewUsers->setFocus();
    form->ListViewUsers->SelectRow(row);
    QTest::keyClick(form->ListViewUsers, Qt::Key_Delete);
    EXPECT_FALSE(form->State().Accounts()[static_cast<std::size_t>(row)].HasPerson);
    EXPECT_EQ(form->NotFoundModel()->rowCount(), rebusRows + 1);
    EXPECT_EQ(form->ListViewUsers->SelectedRow(), row); // the selection stays
}

TEST_F(FConcordixTest, HeaderClicksSortAndKeepTheSelection) {
    ImportStudents();
    form->ListViewUsers->SelectRow(AccountRow("thomas.j"));
    form->ListViewUsers->header()->sectionClicked(0);
    EXPECT_EQ(form->StatusPanel1->text(),
              QString::fromUtf8("La liste des utilisateurs KOVA vient d'être rangée suivant les "
                                "icônes"));
    EXPECT_EQ(form->State().Accounts().front().Mark, MarkUnchanged);
    EXPECT_EQ(form->State().Accounts().back().Mark, MarkMajorChange);
    EXPECT_EQ(form->ListViewUsers->SelectedRow(), AccountRow("thomas.j"));
    form->ListViewUsers->header()->sectionClicked(0);
    EXPECT_EQ(form->State().Accounts().front().Login, "adam.l");
    form->ListViewRebus->header()->sectionClicked(2);
    EXPECT_EQ(form->StatusPanel1->text(), QStringLiteral("Pas de tri en fonction des dates"));
}

TEST_F(FConcordixTest, CloseRequestWithPendingRows) {
    ImportStudents();
    ASSERT_TRUE(form->State().HasPendingChanges());
    ui.Answers = {Answer::Cancel};
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    EXPECT_NE(ui.Shown.back().find("confirmation: Des modifications ont "), std::string::npos);

    ui.Answers = {Answer::Yes};
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(form->State().HasPendingChanges());
    // The corrections reached the LDIF directory.
    EXPECT_NE(ReadFile(directory).find("displayName:: REFWSUQgTMOpYQ=="), std::string::npos)
        << "DAVID Léa";
    EXPECT_EQ(ui.Messages.back().rfind("0 suppression effectu\xE9"
                                       "e\n",
                                       0),
              0u);
}

TEST_F(FConcordixTest, CloseRequestNoClosesWithoutWriting) {
    ImportStudents();
    const std::string before = ReadFile(directory);
    ui.Answers = {Answer::No};
    EXPECT_TRUE(form->close());
    EXPECT_EQ(ReadFile(directory), before);
}

TEST_F(FConcordixTest, PairingButtonsAndTheWriteButton) {
    ImportStudents();
    ui.DefaultAnswer = Answer::No;
    form->Button3->click();
    EXPECT_TRUE(form->Button3->isEnabled());
    EXPECT_EQ(form->State().Accounts()[static_cast<std::size_t>(AccountRow("dubois.n"))].Mark,
              MarkMajorChange);
    form->Button6->click();
    ui.Answers = {Answer::Yes};
    form->Button1->click();
    EXPECT_FALSE(form->State().HasPendingChanges());
    EXPECT_TRUE(Text(form->LabelAFaire).startsWith(QStringLiteral("0 ")));
}

TEST_F(FConcordixTest, TheWriteIsJournaledAndItsRunNamedInTheStatusBar) {
    const std::string journal = folder / "journal.jsonl";
    form->SetJournal(journal, directory);
    ImportStudents();
    ui.Answers = {Answer::Yes};
    form->Button1->click();
    EXPECT_FALSE(form->State().HasPendingChanges());
    const QString status = form->StatusPanel1->text();
    ASSERT_TRUE(status.startsWith(QStringLiteral("Journal : "))) << status.toStdString();
    const std::string run = status.mid(10).toStdString();
    const std::string records = ReadFile(journal);
    EXPECT_NE(records.find("\"run\":\"" + run + "\""), std::string::npos);
    EXPECT_NE(records.find("\"outcome\":\"applied\""), std::string::npos);
}

TEST_F(FConcordixTest, AJournalThatCannotBeWrittenStopsTheWriteWithAMessage) {
    form->SetJournal("/dev/full", directory);
    ImportStudents();
    const std::string before = ReadFile(directory);
    ui.Answers = {Answer::Yes};
    form->Button1->click();
    ASSERT_GE(ui.Messages.size(), 2u);
    EXPECT_EQ(ui.Messages[ui.Messages.size() - 2].rfind("Le journal des modifications /dev/full "
                                                        "ne peut pas \xEAtre \xE9"
                                                        "crit.\n",
                                                        0),
              0u)
        << ui.Messages[ui.Messages.size() - 2];
    EXPECT_EQ(ReadFile(directory), before);
    EXPECT_TRUE(form->State().HasPendingChanges());
}

TEST_F(FConcordixTest, NomsProchesAsksBestFirstAndPairsOnOui) {
    EXPECT_EQ(form->ButtonNomsProches->accessibleName(),
              QStringLiteral("Rapprocher les noms proches"));

    ImportStudents();
    const int rebusRows = form->NotFoundModel()->rowCount();
    // DUBOIS Nathan Paul: Oui; DURAND Inès: Non; FONTAINE-ROY Jules: Annuler.
    ui.Answers = {Answer::Yes, Answer::No, Answer::Cancel};
    ui.Shown.clear();
    form->ButtonNomsProches->click();
    EXPECT_TRUE(form->ButtonNomsProches->isEnabled());
    ASSERT_EQ(ui.Shown.size(), 4U);
    EXPECT_NE(ui.Shown[0].find("(ressemblance : 91 sur 100)"), std::string::npos);
    EXPECT_NE(ui.Shown[0].find("DUBOIS Nathan 25/12/2010"), std::string::npos);
    EXPECT_NE(ui.Shown[2].find("FONTAINE-ROY Jules"), std::string::npos);
    EXPECT_EQ(
        ui.Messages.back().rfind("Nombre d'utilisateurs trouv\xE9s par les noms proches : 1\n", 0),
        0U);
    const TAccountRow& dubois =
        form->State().Accounts()[static_cast<std::size_t>(AccountRow("dubois.n"))];
    EXPECT_EQ(dubois.NewGivenNames, "Nathan Paul");
    EXPECT_EQ(dubois.Mark, MarkMajorChange);
    EXPECT_EQ(form->NotFoundModel()->rowCount(), rebusRows - 1);
    EXPECT_EQ(form->ListViewRebus->toolTip(),
              QStringLiteral("Nombre de personnes : ") + QString::number(rebusRows - 1));
}

} // namespace

TEST_F(FConcordixTest, EveryQuestionAndMessageFindsTheWindowUpToDate) {
    ImportStudents();
    // Each "Oui" takes its person out of the not-found list before the next
    // question; the counters are refreshed before each final message.
    std::vector<int> notFoundAtEachBox;
    ui.Check = [&] {
        ExpectWindowShowsTheState();
        notFoundAtEachBox.push_back(form->NotFoundModel()->rowCount());
    };
    ui.DefaultAnswer = Answer::Yes;
    form->Button6->click();
    ASSERT_GE(notFoundAtEachBox.size(), 3u); // two questions at least, then the message
    for (std::size_t i = 1; i < notFoundAtEachBox.size(); ++i) {
        EXPECT_EQ(notFoundAtEachBox[i], notFoundAtEachBox[i - 1] - 1) << "box " << i;
    }

    notFoundAtEachBox.clear();
    form->Button3->click();
    form->Button1->click(); // the confirmation, then the summary with the rows green
    EXPECT_EQ(ui.Messages.back().rfind("0 suppression effectu\xE9"
                                       "e\n",
                                       0),
              0u);
    EXPECT_TRUE(Text(form->LabelAFaire).startsWith(QStringLiteral("0 ")));
}

TEST_F(FConcordixTest, APairingCommandGivesTheFocusBackToItsButton) {
    ImportStudents();
    ui.DefaultAnswer = Answer::No;
    form->activateWindow();
    for (QPushButton* button : {form->Button3, form->Button6}) {
        button->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        QTest::keyClick(button, Qt::Key_Space);
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), button) << button->text().toStdString();
    }
}

TEST_F(FConcordixTest, LeavingTheWindowKeepsAMoveOrSortText) {
    ImportStudents();
    form->activateWindow();
    form->ListViewUsers->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    form->ListViewUsers->header()->sectionClicked(0);
    const QString sorted = form->StatusPanel1->text();
    ASSERT_FALSE(sorted.isEmpty());
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(form->ListViewUsers, &out);
    QFocusEvent in(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(form->ListViewUsers, &in);
    EXPECT_EQ(form->StatusPanel1->text(), sorted);
}

TEST_F(FConcordixTest, TheNotFoundSelectionFollowsItsPerson) {
    ImportStudents();
    ASSERT_GE(form->NotFoundModel()->rowCount(), 3);
    const int last = form->NotFoundModel()->rowCount() - 1;
    form->ListViewRebus->SelectRow(last);
    const QString surname =
        form->NotFoundModel()->data(form->NotFoundModel()->index(last, 0)).toString();
    const QString givenNames =
        form->NotFoundModel()->data(form->NotFoundModel()->index(last, 1)).toString();

    form->ListViewRebus->header()->sectionClicked(1); // by given names: the person moves
    const int moved = form->ListViewRebus->SelectedRow();
    ASSERT_GE(moved, 0);
    EXPECT_EQ(form->NotFoundModel()->data(form->NotFoundModel()->index(moved, 0)).toString(),
              surname);
    EXPECT_EQ(form->NotFoundModel()->data(form->NotFoundModel()->index(moved, 1)).toString(),
              givenNames);

    // Dropped on a free account: gone from the list, and nothing selected there.
    int free = 0;
    while (form->State().Accounts()[static_cast<std::size_t>(free)].HasPerson) {
        ++free;
    }
    form->ListViewUsersDragDrop(form->ListViewRebus, RowPoint(form->ListViewUsers, free));
    EXPECT_EQ(form->ListViewRebus->SelectedRow(), -1);
    EXPECT_FALSE(form->ListViewRebus->currentIndex().isValid());
}

TEST_F(FConcordixTest, ADragNearTheEdgeOfAListScrollsIt) {
    TListView* list = form->ListViewUsers;
    list->DragOver = [](QObject*) { return true; };
    QScrollBar* bar = list->verticalScrollBar();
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
    hover(list->viewport()->height() - 2);
    EXPECT_EQ(bar->value(), 1);
    // It goes on, a row at each tick of its timer, while the drag stays there.
    auto* timer = list->findChild<QTimer*>(QStringLiteral("DragScrollTimer"));
    ASSERT_NE(timer, nullptr);
    ASSERT_TRUE(timer->isActive());
    Tick(*timer);
    Tick(*timer);
    EXPECT_EQ(bar->value(), 3);
    hover(list->viewport()->height() / 2);
    EXPECT_FALSE(timer->isActive()) << "away from the edges it stops";
    EXPECT_EQ(bar->value(), 3);
    hover(1);
    EXPECT_EQ(bar->value(), 2);
    QDragLeaveEvent leave;
    QApplication::sendEvent(list->viewport(), &leave);
    EXPECT_FALSE(timer->isActive());
}

TEST_F(FConcordixTest, MessagesShowTagLikeTextsAsTheyAre) {
    const QString text = QStringLiteral("End of tag '<CODE>' missing (</CODE>).\nLigne: 3");
    QString shown;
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

TEST_F(FConcordixTest, OpensAFileWhosePathWindows1252CannotSpell) {
    const std::filesystem::path folderName =
        folder.path / std::filesystem::u8path("Łódź ΑΒΓ 🙂");
    std::filesystem::create_directories(folderName);
    const std::filesystem::path file = folderName / "eleves.xml";
    std::filesystem::copy_file(Demo + "ElevesSansAdresses.xml", file);
    form->OpenFile(QString::fromUtf8(file.string().c_str()));
    EXPECT_TRUE(ui.Messages.empty()) << (ui.Messages.empty() ? "" : ui.Messages[0]);
    EXPECT_GT(form->NotFoundModel()->rowCount(), 0);
}

// The third pairing command sits beside the other two, within the group's
// width: the upper panel keeps its 168 pixels and the account group its 169.
TEST_F(FConcordixTest, TheThirdButtonLeavesTheLayoutAsDesigned) {
    QApplication::processEvents();
    EXPECT_EQ(form->PanelHaut->height(), 168);
    EXPECT_EQ(form->GroupBox1->height(), 169);
    EXPECT_EQ(form->StatusBar1->height(), 19);
    const QRect third = form->ButtonNomsProches->geometry();
    EXPECT_GT(third.left(), form->Button3->geometry().right());
    EXPECT_EQ(third.top(), form->Button3->geometry().top());
    EXPECT_EQ(third.bottom(), form->Button6->geometry().bottom());
    EXPECT_LE(third.right(), 461);
    EXPECT_EQ(form->GroupBox3->width(), 461);
}

// At its smallest the window still shows "Aide" whole.
TEST_F(FConcordixTest, TheSmallestWindowShowsTheThreeCommandsWhole) {
    form->resize(form->minimumSizeHint());
    QApplication::processEvents();
    const QPoint right = form->Button4->mapTo(form.get(), QPoint(form->Button4->width(), 0));
    EXPECT_LE(right.x(), form->width());
    EXPECT_GE(form->StatusPanel1->width(), 300);
}

// While a command asks, the status bar keeps that command's hint, though
// disabling its button moved the focus on.
TEST_F(FConcordixTest, ACommandsQuestionsKeepItsHint) {
    ImportStudents();
    QApplication::processEvents();
    form->Button6->setFocus();
    QApplication::processEvents();
    QStringList shownDuringQuestions;
    ui.Check = [&] { shownDuringQuestions << form->StatusPanel1->text(); };
    ui.DefaultAnswer = Answer::Cancel;
    form->Button6->click();
    ui.Check = [] {};
    ASSERT_FALSE(shownDuringQuestions.isEmpty());
    for (const QString& shown : shownDuringQuestions) {
        EXPECT_EQ(shown, QStringLiteral("Compare les dates de naissance et vous demande "
                                        "confirmation."));
    }
}

// A message box grows to its longest line instead of wrapping it.
TEST_F(FConcordixTest, MessageBoxesKeepTheirLinesWhole) {
    QMessageBox box(QMessageBox::NoIcon, QString(),
                    QString::fromUtf8("Nombre d'utilisateurs trouvés par le nom et le premier "
                                      "prénom : 3\nVérifiez les lignes en rouge."),
                    QMessageBox::Ok);
    KeepLinesWhole(box);
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(label, nullptr);
    EXPECT_FALSE(label->wordWrap());
}

TEST_F(FConcordixTest, ControlsNeverOverlapAndLabelsShowTheirWholeText) {
    const auto bounds = [&](QWidget* widget) {
        return QRect(widget->mapTo(form.get(), QPoint(0, 0)), widget->size());
    };
    const auto check = [&](const char* size) {
        QApplication::processEvents();
        SCOPED_TRACE(size);
        EXPECT_LE(bounds(form->Label1).right(), bounds(form->EditNomFich).left());
        EXPECT_GE(form->Label1->width(), form->Label1->sizeHint().width());
        EXPECT_LE(bounds(form->ButtonNomsProches).bottom(), bounds(form->GroupBoxResume).top());
        EXPECT_EQ(form->Bevel1->width(), form->Panel2->width());
    };
    EXPECT_EQ(form->centralWidget()->height() + form->StatusBar1->height(), 497);
    check("as designed");
    form->resize(1200, 800);
    check("enlarged");
    EXPECT_GT(form->GroupBox1->height(), form->GroupBox4->height()); // the account list first
    form->resize(form->minimumSizeHint());
    form->Splitter1->setSizes({0, 10000});
    check("smallest");
}
