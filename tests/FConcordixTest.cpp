#include "gui/FConcordix.h"

#include <QAbstractItemModelTester>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "accounts/AccountDirectory.h"
#include "gui/FListModels.h"
#include "gui/FListView.h"
#include "reconcile/ScriptedUserInterface.h"
#include "reconcile/WorkState.h"
#include "support/TempFolder.h"

namespace {

const std::string Demo = std::string(CONCORDIX_FIXTURES) + "/../../demo/";

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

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
    void ImportStudents() { form->OpenFile(Demo + "ElevesSansAdresses.xml"); }
};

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

TEST_F(FConcordixTest, NomsProchesAsksBestFirstAndPairsOnOui) {
    // The third button sits between the second and the counters.
    EXPECT_GT(form->ButtonNomsProches->geometry().top(), form->Button6->geometry().bottom());
    EXPECT_LT(form->ButtonNomsProches->geometry().bottom(), form->GroupBoxResume->geometry().top());
    EXPECT_EQ(form->ButtonNomsProches->text(), QStringLiteral("Rapprocher les noms proches"));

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
