// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "import/ImportDriver.h"

#include <gtest/gtest.h>

#include <new>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "reconcile/WorkState.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempFolder.h"
#include "text/SystemError.h"

namespace {

// A user interface that runs out of memory when the import asks it
// something, as an allocation anywhere in the import could.
class TFailingUserInterface : public TScriptedUserInterface {
public:
    bool ChooseEncoding(TextEncoding&) override { throw std::bad_alloc(); }
};

class ImportDriverTest : public testing::Test {
protected:
    TTempFolder folder;

    template <class Ui> void ExpectUnchanged(Ui& ui, TWorkState& state) {
        EXPECT_EQ(state.Accounts()[0].Mark, MarkUnchanged);
        ASSERT_EQ(state.NotFound().size(), 1u);
        EXPECT_EQ(state.NotFound()[0].Surname, "OLD");
        EXPECT_EQ(ui.Messages.size(), 1u);
    }
};

#ifndef _WIN32 // Linux's own devices and pipes
// A device or a pipe is refused at once: no endless read, no hang.
TEST_F(ImportDriverTest, RefusesWhatIsNotARegularFile) {
    const std::string fifo = folder / "tube.csv";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {std::string("/dev/zero"), fifo, folder / "tube.xml"}) {
        SCOPED_TRACE(path);
        if (path.ends_with(".xml")) {
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        }
        TScriptedUserInterface ui;
        TWorkState state(ui);
        state.AddAccount("dupont.j", "DUPONT", "Jean", "01/02/2010");
        state.PairImportedPerson("OLD", "Person", "");
        OpenPersonFile(state, ui, TFileName::FromSystemPath(path));
        ExpectUnchanged(ui, state);
        ASSERT_FALSE(ui.Messages.empty());
        EXPECT_NE(ui.Messages[0].find(SystemErrorText(ErrorNotARegularFile)), std::string::npos)
            << ui.Messages[0];
    }
}
#endif

// Running out of memory ends the import with a message, never the program.
TEST_F(ImportDriverTest, RunningOutOfMemoryEndsTheImportOnly) {
    TFailingUserInterface ui;
    TWorkState state(ui);
    state.AddAccount("dupont.j", "DUPONT", "Jean", "01/02/2010");
    state.PairImportedPerson("OLD", "Person", "");
    const std::string file = folder.Write("personnes.csv", "NOM;PRENOM\nDupont;Jean\n");
    const TChangeReport report = OpenPersonFile(state, ui, TFileName::FromSystemPath(file));
    ExpectUnchanged(ui, state);
    EXPECT_EQ(ui.Messages, std::vector<std::string>{"Erreur en lisant le fichier " + file + " : " +
                                                    SystemErrorText(ErrorNotEnoughMemory)});
    EXPECT_TRUE(report.NotFoundReordered);
}

// The whole file is paired at once: the owner keeps the account a homonym
// earlier in the file would have taken, and the outcome counts the persons
// paired with an account of another birth date.
TEST_F(ImportDriverTest, OwnAccountsFirstAndDatesThatDifferCounted) {
    TScriptedUserInterface ui;
    TWorkState state(ui);
    state.AddAccount("dupont.j", "DUPONT", "Jean", "01/02/2010");
    state.AddAccount("martin.p", "MARTIN", "Paul", "03/04/2011");
    const std::string file = folder.Write("personnes.csv", "NOM;PRENOM;NE(E) LE\n"
                                                           "DUPONT;Jean;09/09/2012\n"
                                                           "DUPONT;Jean;01/02/2010\n"
                                                           "MARTIN;Paul;05/05/2011\n");
    const TOutcome outcome = OpenPersonFile(state, ui, TFileName::FromSystemPath(file));
    EXPECT_EQ(state.Accounts()[0].NewBirthDate, "01/02/2010");
    EXPECT_EQ(state.Accounts()[1].NewBirthDate, "05/05/2011");
    ASSERT_EQ(state.NotFound().size(), 1u);
    EXPECT_EQ(state.NotFound()[0].BirthDate, "09/09/2012");
    EXPECT_EQ(outcome.Count, 3);
    EXPECT_EQ(outcome.DatesDiffer, 1);
}

} // namespace
