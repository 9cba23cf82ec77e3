// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "qt/FChercheChamp.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class FChercheChampTest : public testing::Test {
protected:
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folder.
    fs::path folder = fs::temp_directory_path() / ("concordix-fcc-" + std::to_string(getpid()));
    std::string file;
    void SetUp() override {
        fs::create_directories(folder);
        file = (folder / "eleves.csv").string();
        // \xE9 is "é" as a single Windows-1252 byte, the encoding Ask passes on. The unnamed
        // stream closes at the end of the statement, so the file is complete before a test reads
        // it. Martin's first name is empty on purpose: it must still give an example.
        std::ofstream(file) << "Nom;Pr\xE9nom 1;NE(E) LE\nDupont;Jean;01/02/2010\nMartin;;\n";
    }
    void TearDown() override { fs::remove_all(folder); }

    // Asks with `defaultName`; `action` runs while the dialog is shown.
    std::string Ask(TFormChercheChampSansAAF& form, const std::string& defaultName,
                    const std::function<void()>& action) {
        // Queued before the call below, which blocks while the dialog is open. The action has to
        // close the dialog, or the test never ends.
        QTimer::singleShot(0, &form, action);
        return AskFieldName(form, TFileName::FromSystemPath(file), "Champ des noms", "Aide",
                            defaultName, EncodingWindows1252);
    }
};

TEST_F(FChercheChampTest, TheDefaultNameIsSelectedWithItsExamples) {
    TFormChercheChampSansAAF form;
    QStringList examples;
    const std::string chosen = Ask(form, "PR\xE9NOM 1", [&] {
        for (int i = 0; i < form.ListBoxExemples->count(); ++i) {
            examples << form.ListBoxExemples->item(i)->text();
        }
        form.ButtonOk->click();
    });
    // The default differs from the header's "Pr\xE9nom 1" in case, yet its column is found. What
    // comes back is the spelling of the default, not the header's.
    EXPECT_EQ(chosen, "PR\xE9NOM 1");
    // One example for each data row, in file order: "Jean" for Dupont, then an empty text for
    // Martin.
    EXPECT_EQ(examples, (QStringList{QStringLiteral("Jean"), QString()}));
}

// A dialog border: a fixed size (no resizing, no maximise box), and Enter on
// the focused "Annuler" cancels.
TEST_F(FChercheChampTest, FixedSizeAndEnterPressesTheFocusedButton) {
    TFormChercheChampSansAAF form;
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(Ask(form, "X",
                  [&] {
                      // Another name is selected before cancelling, so that getting "X" back shows
                      // the selection was dropped. "X" is no column of the file either.
                      form.ListBoxNomChamps->setCurrentRow(2);
                      form.ButtonAnnuler->setFocus();
                      QTest::keyClick(form.ButtonAnnuler, Qt::Key_Return);
                  }),
              "X");
}

TEST_F(FChercheChampTest, OkTakesTheSelectedNameAndAnnulerTheDefault) {
    TFormChercheChampSansAAF form;
    EXPECT_EQ(Ask(form, "X",
                  [&] {
                      form.ListBoxNomChamps->setCurrentRow(2);
                      form.ButtonOk->click();
                  }),
              "NE(E) LE");
    TFormChercheChampSansAAF other;
    EXPECT_EQ(Ask(other, "X",
                  [&] {
                      other.ListBoxNomChamps->setCurrentRow(0);
                      other.ButtonAnnuler->click();
                  }),
              "X");
    TFormChercheChampSansAAF none;
    EXPECT_EQ(Ask(none, "Pr\xE9nom 1", [&] { none.ButtonOk->click(); }), "Pr\xE9nom 1");
}

TEST_F(FChercheChampTest, ErrorsShowTheErrorBoxAndReturnTheDefault) {
    // Replaces the file from SetUp with one that has a single column and no separator.
    std::ofstream(file) << "NOM\nDupont\n";
    TFormChercheChampSansAAF form;
    std::vector<std::string> errors;
    form.ShowError = [&](const std::string& text) { errors.push_back(text); };
    // No action is queued for these two calls: a dialog opened here would wait for ever. Both must
    // return the default by themselves, and the count below allows one error between them.
    EXPECT_EQ(
        AskFieldName(form, TFileName::FromSystemPath(file), "t", "h", "NOM", EncodingWindows1252),
        "NOM");
    EXPECT_EQ(AskFieldName(form, TFileName(), "t", "h", "NOM", EncodingWindows1252), "NOM");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Table de type incorrect"), std::string::npos);
}

} // namespace
