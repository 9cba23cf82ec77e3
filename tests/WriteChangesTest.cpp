// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "reconcile/WriteChanges.h"

#include <gtest/gtest.h>

#include "reconcile/AccountCorrection.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "accounts/AccountDatabase.h"
#include "accounts/LdifAccountDatabase.h"
#include "reconcile/WorkState.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempFolder.h"
#include "text/SystemError.h"
#include "text/TextCompare.h"
#include "text/Windows1252.h"

namespace {

// Accounts in memory, written one at a time by the run of writes that every
// database has; a login may be made to fail its write.
class TMemoryDatabase : public TAccountDatabase {
public:
    std::map<std::string, std::string> fullNames;
    std::map<std::string, int> failingSets;
    std::map<std::string, int> lostAnswers; // the write is made, its answer lost
    std::vector<std::string> written;

    int UserEnum(std::unique_ptr<TUserBatch>&, std::uint32_t&, std::uint32_t&,
                 std::uint32_t&) override {
        return ErrorNotSupported;
    }
    int UserGetInfo(std::string_view login, TUserInfo3& info) override {
        const auto found = fullNames.find(std::string(login));
        if (found == fullNames.end()) {
            return NerrUserNotFound;
        }
        info = TUserInfo3{};
        info.Name = found->first;
        info.FullName = found->second;
        info.Read = {"CN=" + found->first, found->first, info.FullName, std::nullopt, {}, {}};
        return ErrorSuccess;
    }
    int UserSetInfo(std::string_view login, const TUserInfo3& info) override {
        const std::string name(login);
        if (const auto failing = failingSets.find(name); failing != failingSets.end()) {
            return failing->second;
        }
        fullNames[name] = *info.FullName;
        written.push_back(name);
        const auto lost = lostAnswers.find(name);
        return lost != lostAnswers.end() ? lost->second : ErrorSuccess;
    }
};

// Hears of every account before its change is sent, and may refuse.
class TRecordingJournal : public TWriteListener {
public:
    bool AboutToSend(std::span<const TAccountWrite* const> writes) override {
        for (const TAccountWrite* write : writes) {
            events.push_back("send " + write->Login + " " + *write->Info.Read.FullName + " -> " +
                             *write->Info.FullName);
        }
        return accept;
    }
    void Finished(const TAccountWrite& write) override {
        events.push_back("done " + write.Login + " " + std::to_string(write.Status));
    }
    std::vector<std::string> events;
    bool accept = true;
};

// Four pending rows a0..a3, each with its given names in capitals, over accounts that
// hold their current names.
struct TRun {
    TScriptedUserInterface Ui;
    TWorkState State{Ui};
    TMemoryDatabase Database;

    TRun() {
        for (const std::string login : {"a0", "a1", "a2", "a3"}) {
            State.AddAccount(login, "NOM" + login, "Jean", "01/01/2001");
            Database.fullNames[login] = "NOM" + login + " Jean";
            State.PairImportedPerson("NOM" + login, "JEAN", "01/01/2001");
        }
        EXPECT_EQ(State.PendingRows().size(), 4u);
    }
    std::vector<std::string> PendingLogins() const {
        std::vector<std::string> logins;
        for (const int row : State.PendingRows()) {
            logins.push_back(State.Accounts()[static_cast<std::size_t>(row)].Login.Str());
        }
        return logins;
    }
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string Summary(std::size_t written) {
    return Win1252("0 suppression effectuée\n") + std::to_string(written) +
           (written > 1 ? Win1252(" changements de nom effectués")
                        : Win1252(" changement de nom effectué"));
}

const std::vector<std::string> AllLogins = {"a0", "a1", "a2", "a3"};

std::vector<std::string> Logins(std::size_t from, std::size_t to) {
    return {AllLogins.begin() + static_cast<long>(from), AllLogins.begin() + static_cast<long>(to)};
}

// Cancelling in the middle: the rows written are exactly those done, the
// rest stay pending, and the summary counts them.
TEST(WriteChangesTest, CancelInTheMiddleLeavesExactlyTheDoneRowsWritten) {
    // The first progress comes before any write, then one after each: the
    // user cancels at the progress after `done` writes.
    for (std::size_t done = 0; done <= 4; ++done) {
        TRun run;
        run.Ui.CancelAfter = done;
        ApplyChanges(run.State, run.Ui, TWriteTarget{&run.Database});
        EXPECT_EQ(run.Database.written, Logins(0, done)) << done;
        EXPECT_EQ(run.PendingLogins(), Logins(done, 4)) << done;
        EXPECT_EQ(run.Ui.Messages, std::vector<std::string>{Summary(done)}) << done;
        EXPECT_EQ(run.Ui.Progress.back().Total, 4u);
        EXPECT_EQ(run.Ui.Progress.back().Done, done);
        EXPECT_EQ(run.Ui.ProgressEnded, 1);
    }
}

// A failure stops the run: rows before it are written, it and the rows after
// it stay pending, and its message comes before the summary.
TEST(WriteChangesTest, TheFirstFailureEndsTheRunWithItsMessage) {
    const struct {
        const char* name;
        bool readFails; // a2 cannot be read, or cannot be written
        std::size_t written;
        std::string message;
    } cases[] = {
        {"read", true, 2, "Erreur  2221 en obtenant le compte a2"},
        {"write", false, 2,
         "Erreur 1306 en modifiant le compte a2" + WriteFailureAdvice(ErrorRevisionMismatch)},
    };
    for (const auto& c : cases) {
        TRun run;
        if (c.readFails) {
            run.Database.fullNames.erase("a2");
        } else {
            run.Database.failingSets["a2"] = ErrorRevisionMismatch;
        }
        ApplyChanges(run.State, run.Ui, TWriteTarget{&run.Database});
        EXPECT_EQ(run.Database.written, Logins(0, c.written)) << c.name;
        EXPECT_EQ(run.PendingLogins(), Logins(c.written, 4)) << c.name;
        EXPECT_EQ(run.Ui.Messages, (std::vector<std::string>{c.message, Summary(c.written)}))
            << c.name;
    }
}

// The journal hears of each account, old and new values, before it is sent
// and of its outcome after; when it refuses, nothing is sent.
TEST(WriteChangesTest, JournalHearsEachWriteAndMayRefuse) {
    TRun run;
    run.Database.failingSets["a1"] = ErrorAccessDenied;
    TRecordingJournal journal;
    ApplyChanges(run.State, run.Ui, TWriteTarget{&run.Database, 0, &journal});
    EXPECT_EQ(journal.events, (std::vector<std::string>{
                                  "send a0 NOMa0 Jean -> NOMa0 JEAN",
                                  "done a0 0",
                                  "send a1 NOMa1 Jean -> NOMa1 JEAN",
                                  "done a1 5",
                              }));

    TRun refused;
    TRecordingJournal refusing;
    refusing.accept = false;
    ApplyChanges(refused.State, refused.Ui, TWriteTarget{&refused.Database, 0, &refusing});
    EXPECT_TRUE(refused.Database.written.empty());
    EXPECT_EQ(refused.PendingLogins(), AllLogins);
    EXPECT_EQ(refused.Ui.Messages, std::vector<std::string>{Summary(0)});
}

// A write without an answer (a server that timed out or went away) is read
// again: made, it is written like the others and the journal hears it; not
// seen, it stays pending and the summary counts and names it as unanswered.
TEST(WriteChangesTest, WritesWithoutAnAnswerAreSettledByReadingThemAgain) {
    const std::string unanswered =
        Win1252("\n1 changement de nom sans réponse du serveur : à vérifier dans l'annuaire (a1)");
    const struct {
        const char* name;
        bool made; // whether a1's change reached the directory
        std::vector<std::string> pending;
        std::vector<std::string> journal;
        std::vector<std::string> messages;
    } cases[] = {
        {"made",
         true,
         Logins(2, 4),
         {"done a0 0", "done a1 1460", "done a1 0"},
         {"Erreur 1460 en modifiant le compte a2" + WriteFailureAdvice(ErrorTimeout), Summary(2)}},
        {"not seen",
         false,
         Logins(1, 4),
         {"done a0 0", "done a1 1460"},
         {"Erreur 1460 en modifiant le compte a1" + WriteFailureAdvice(ErrorTimeout),
          Summary(1) + unanswered}},
    };
    for (const auto& c : cases) {
        TRun run;
        (c.made ? run.Database.lostAnswers : run.Database.failingSets)["a1"] = ErrorTimeout;
        TRecordingJournal journal;
        const TOutcome outcome =
            ApplyChanges(run.State, run.Ui, TWriteTarget{&run.Database, 0, &journal});
        std::vector<std::string> outcomes;
        std::copy_if(journal.events.begin(), journal.events.end(), std::back_inserter(outcomes),
                     [](const std::string& event) { return event.starts_with("done"); });
        EXPECT_EQ(outcomes, c.journal) << c.name;
        EXPECT_EQ(run.PendingLogins(), c.pending) << c.name;
        EXPECT_EQ(run.Ui.Messages, c.messages) << c.name;
        EXPECT_EQ(outcome.Status, ErrorTimeout) << c.name;
        EXPECT_EQ(outcome.Count, static_cast<long long>(4 - c.pending.size())) << c.name;
    }
}

// A database that keeps the run waiting after each answer, as a slow server
// does.
class TSlowDatabase : public TMemoryDatabase {
public:
    std::function<void()> whileWaiting;
    void UserSetInfos(std::span<TAccountWrite> writes, TWriteListener& listener) override {
        for (TAccountWrite& write : writes) {
            const TAccountWrite* sending[] = {&write};
            if (!listener.AboutToSend(sending)) {
                return;
            }
            write.Status = UserSetInfo(write.Login, RecordOf(write.Info));
            write.Answered = true;
            listener.Finished(write);
            listener.StillWaiting();
            whileWaiting();
        }
    }
};

// The rows written turn green while the run goes on, not only at its end.
TEST(WriteChangesTest, RowsTurnGreenAsTheirAnswersCome) {
    TRun run;
    TSlowDatabase slow;
    slow.fullNames = run.Database.fullNames;
    std::vector<std::size_t> greenWhileWaiting;
    slow.whileWaiting = [&] {
        std::size_t green = 0;
        for (const int row : run.Ui.Changes.AccountRows) {
            green += run.State.Accounts()[static_cast<std::size_t>(row)].Mark == MarkAlreadyRight;
        }
        greenWhileWaiting.push_back(green);
    };
    ApplyChanges(run.State, run.Ui, TWriteTarget{&slow});
    EXPECT_EQ(greenWhileWaiting, (std::vector<std::size_t>{1, 2, 3, 4}));
    EXPECT_TRUE(run.PendingLogins().empty());
    EXPECT_EQ(run.Ui.Messages, std::vector<std::string>{Summary(4)});
}

// An LDIF directory is read, then copied with the changes, then put in
// place at once: "Annuler" at any moment before that leaves the file as it
// was and no row written; after it, every row is written and the progress
// says that it is too late.
TEST(WriteChangesTest, CancellingAnLdifRunBeforeTheSwapWritesNothing) {
    TTempFolder folder;
    std::string ldif;
    const std::pair<const char*, const char*> accounts[] = {
        {"a0", "Luc"}, {"a1", "Lea"}, {"a2", "Leo"}};
    for (const auto& [login, givenName] : accounts) {
        ldif += "dn: CN=" + std::string(login) + ",DC=t\nsAMAccountName: " + login +
                "\nuserAccountControl: 512\ndisplayName: DAVID " + givenName + "\n\n";
    }
    const std::string path = folder.Write("annuaire.ldif", ldif);
    const auto run = [&](std::size_t cancelAfter) {
        std::unique_ptr<TAccountDatabase> database;
        EXPECT_EQ(TLdifAccountDatabase::Open(path, 10, database), 0);
        TScriptedUserInterface ui;
        ui.CancelAfter = cancelAfter;
        TWorkState state(ui);
        for (const auto& [login, givenName] : accounts) {
            state.AddAccount(login, "DAVID", givenName, "");
            state.PairImportedPerson("DAVID", UpperAscii(givenName), "");
        }
        EXPECT_EQ(state.PendingRows().size(), 3u);
        ApplyChanges(state, ui, TWriteTarget{database.get()});
        return ui;
    };
    const std::vector<TProgress> progress = run(SIZE_MAX).Progress;
    const std::string written = ReadFile(path);
    ASSERT_NE(written, ldif);
    const auto committed = std::find_if(progress.begin(), progress.end(),
                                        [](const TProgress& p) { return !p.CanStop; });
    ASSERT_NE(committed, progress.end());
    const auto swapAt = static_cast<std::size_t>(committed - progress.begin());
    EXPECT_EQ(progress[swapAt - 1].Kind, TProgress::TKind::FileRewrite);
    EXPECT_EQ(progress[swapAt - 1].Done, 1000u);

    for (std::size_t cancelAfter = 0; cancelAfter < progress.size(); ++cancelAfter) {
        folder.Write("annuaire.ldif", ldif);
        const TScriptedUserInterface ui = run(cancelAfter);
        const bool stopped = cancelAfter < swapAt;
        EXPECT_EQ(ReadFile(path), stopped ? ldif : written) << cancelAfter;
        EXPECT_EQ(ui.Messages, std::vector<std::string>{Summary(stopped ? 0 : 3)}) << cancelAfter;
    }
}

// Two logins that differ only by case in an LDIF directory: the correction
// planned for one is never written into the other; the run says why.
TEST(WriteChangesTest, LdifLoginsDifferingByCaseAreNotWritten) {
    TTempFolder folder;
    const std::string ldif = "dn: CN=a,DC=t\nsAMAccountName: david.l\nuserAccountControl: 512\n"
                             "displayName: DAVID Luc\n\n"
                             "dn: CN=b,DC=t\nsAMAccountName: DAVID.L\nuserAccountControl: 512\n"
                             "displayName: DAVID Lea\n\n";
    const std::string path = folder.Write("annuaire.ldif", ldif);
    std::unique_ptr<TAccountDatabase> database;
    ASSERT_EQ(TLdifAccountDatabase::Open(path, 10, database), 0);
    TScriptedUserInterface ui;
    TWorkState state(ui);
    state.AddAccount("david.l", "DAVID", "Luc", "");
    state.AddAccount("DAVID.L", "DAVID", "Lea", "");
    state.PairImportedPerson("DAVID", "LEA", "");
    ASSERT_EQ(state.PendingRows(), std::vector<int>{1});
    ApplyChanges(state, ui, TWriteTarget{database.get()});
    EXPECT_EQ(ui.Messages,
              (std::vector<std::string>{
                  Win1252("Erreur  8468 en obtenant le compte DAVID.L\nPlusieurs comptes portent "
                          "ce nom de connexion (majuscules et minuscules confondues) : aucun "
                          "n'est modifié."),
                  Summary(0)}));
    EXPECT_EQ(ReadFile(path), ldif);
}

} // namespace
