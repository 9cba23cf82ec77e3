// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "qt/FConnexion.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/stat.h>

#include "accounts/AccountDatabase.h"
#include "qt/FConcordix.h"
#include "support/TempFolder.h"

namespace {

const std::string Fixtures = CONCORDIX_FIXTURES;

// Runs `answer` on the next connection dialog once it is shown modally.
void AnswerNextDialog(std::function<void(TFormConnexion&)> answer) {
    QTimer::singleShot(0, [answer = std::move(answer)]() mutable {
        if (auto* dialog = qobject_cast<TFormConnexion*>(QApplication::activeModalWidget())) {
            answer(*dialog);
        } else {
            AnswerNextDialog(std::move(answer));
        }
    });
}

void Fill(TFormConnexion& dialog, const TDirectoryChoice& choice, const QString& password) {
    dialog.EditServeur->setText(QString::fromStdString(choice.Directory));
    dialog.EditBase->setText(QString::fromStdString(choice.BaseDn));
    dialog.EditIdentite->setText(QString::fromStdString(choice.BindDn));
    dialog.EditAutorite->setText(QString::fromStdString(choice.TlsCaFile));
    dialog.EditMotDePasse->setText(password);
}

class FConnexionTest : public testing::Test {
protected:
    TTempFolder folder;
    std::string settingsFile = folder / "concordix.conf";
    QSettings settings{QString::fromStdString(settingsFile), QSettings::IniFormat};
};

// The dialog shows what it is given, says why it is back, and gives the
// typed password into its room, leaving the field empty.
TEST_F(FConnexionTest, ShowsTheChoiceAndGivesThePassword) {
    const TDirectoryChoice chosen{"ldaps://dc.ecole.lan", "DC=ecole,DC=lan",
                                  "CN=Administrateur,CN=Users,DC=ecole,DC=lan", "/etc/ca.pem"};
    TFormConnexion dialog({}, {});
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Connexion à l'annuaire"));
    EXPECT_FALSE(dialog.LabelEchec->isVisibleTo(&dialog));
    AnswerNextDialog([&](TFormConnexion& shown) {
        Fill(shown, chosen, QStringLiteral("Secret-123"));
        shown.ButtonConnexion->click();
    });
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    const TDirectoryChoice choice = dialog.Choice();
    EXPECT_EQ(choice.Directory, chosen.Directory);
    EXPECT_EQ(choice.BaseDn, chosen.BaseDn);
    EXPECT_EQ(choice.BindDn, chosen.BindDn);
    EXPECT_EQ(choice.TlsCaFile, chosen.TlsCaFile);
    std::string password;
    password.reserve(64);
    dialog.TakePassword(password);
    EXPECT_EQ(password, "Secret-123");
    EXPECT_TRUE(dialog.EditMotDePasse->text().isEmpty());

    TFormConnexion again(chosen, "Erreur lors de la lecture des utilisateurs du domaine.");
    EXPECT_EQ(again.EditServeur->text(), QStringLiteral("ldaps://dc.ecole.lan"));
    EXPECT_EQ(again.EditIdentite->text(), QString::fromStdString(chosen.BindDn));
    EXPECT_EQ(again.EditAutorite->text(), QStringLiteral("/etc/ca.pem"));
    EXPECT_TRUE(again.EditMotDePasse->text().isEmpty());
    EXPECT_TRUE(again.LabelEchec->isVisibleTo(&again));
    EXPECT_EQ(again.focusWidget(), again.EditMotDePasse); // what is left to type
}

// The last choices are kept in the settings, never the password; the
// settings say which directory, as whom: they are the user's alone, and so
// is a folder made for them.
TEST_F(FConnexionTest, TheKeptChoicesAreTheUsersAlone) {
    const std::string inNewFolder = folder / "nouveau/concordix.conf";
    const TDirectoryChoice chosen{"ldaps://dc.ecole.lan", "DC=ecole,DC=lan", "CN=Admin", "ca.pem"};
    for (const std::string& file : {settingsFile, inNewFolder}) {
        SCOPED_TRACE(file);
        QSettings kept{QString::fromStdString(file), QSettings::IniFormat};
        TSettingsKeptConnection(kept).Save(chosen);
        struct stat info {};
        ASSERT_EQ(stat(file.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        const TDirectoryChoice loaded = TSettingsKeptConnection(kept).Load();
        EXPECT_EQ(loaded.Directory, chosen.Directory);
        EXPECT_EQ(loaded.BaseDn, chosen.BaseDn);
        EXPECT_EQ(loaded.BindDn, chosen.BindDn);
        EXPECT_EQ(loaded.TlsCaFile, chosen.TlsCaFile);
    }
    struct stat info {};
    ASSERT_EQ(stat((folder / "nouveau").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(FConnexionTest, NoServerKeepsTheDialogOpen) {
    TFormConnexion dialog({}, {});
    AnswerNextDialog([](TFormConnexion& shown) {
        shown.ButtonConnexion->click();
        EXPECT_TRUE(shown.isVisible());
        EXPECT_TRUE(shown.LabelEchec->isVisible());
        shown.ButtonAnnuler->click();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
}

// A connection that fails brings the dialog back with what went wrong,
// instead of an error box and an empty window; the next choice opens.
TEST_F(FConnexionTest, AFailedConnectionAsksAgain) {
    const std::string good = folder / "annuaire.ldif";
    {
        std::ifstream in(Fixtures + "/directory.ldif", std::ios::binary);
        std::ofstream(good, std::ios::binary) << in.rdbuf();
    }
    TCommandLine commandLine;
    commandLine.Directory.Directory = folder / "absent.ldif";
    QString failure;
    AnswerNextDialog([&](TFormConnexion& shown) {
        failure = shown.LabelEchec->text();
        EXPECT_EQ(shown.EditServeur->text(),
                  QString::fromStdString(commandLine.Directory.Directory));
        Fill(shown, {.Directory = good}, {});
        shown.ButtonConnexion->click();
    });
    TCommandLine used;
    TOpenedDirectory opened = OpenWithDialog(commandLine, settings, used);
    EXPECT_TRUE(failure.startsWith(
        QStringLiteral("Erreur lors de la lecture des utilisateurs du domaine.\n")))
        << failure.toStdString();
    ASSERT_EQ(opened.Outcome, TOpenOutcome::Opened);
    EXPECT_NE(opened.Database, nullptr);
    EXPECT_EQ(used.Directory.Directory, good);

    // Cancelled: nothing opens, and the window is not shown.
    AnswerNextDialog([](TFormConnexion& shown) { shown.ButtonAnnuler->click(); });
    opened = OpenWithDialog(commandLine, settings, used);
    EXPECT_EQ(opened.Outcome, TOpenOutcome::Declined);
}

} // namespace
