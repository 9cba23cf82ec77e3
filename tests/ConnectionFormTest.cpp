// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// How a window opens its directory with "Connexion à l'annuaire", whichever
// toolkit draws the dialog: a scripted dialog answers here.
#include "forms/ConnectionForm.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <thread>

#ifndef _WIN32
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include "accounts/AccountDatabase.h"
#include "support/TempFolder.h"
#include "text/Windows1252.h"

namespace {

#ifndef _WIN32
// The machine's ldap.conf must not name a directory here: these tests say
// what the dialog shows when nothing does.
const bool NoLdapSettings = setenv("LDAPNOINIT", "1", 1) == 0;
#endif

// One answer of the dialog: the fields chosen and the password typed, or
// a cancel.
struct TAnswer {
    bool Connect = true;
    TDirectoryChoice Chosen = {};
    std::string Password = {};
};

class TScriptedDialog : public TConnectionDialogView {
public:
    std::deque<TAnswer> Answers;
    std::vector<TDirectoryChoice> Shown;
    std::vector<std::string> Failures;
    std::vector<std::string> PasswordsTaken;

    bool Ask(const TDirectoryChoice& shown, const std::string& failure,
             TDirectoryChoice& chosen) override {
        Shown.push_back(shown);
        Failures.push_back(failure);
        if (Answers.empty()) {
            ADD_FAILURE() << "asked once more than scripted";
            return false;
        }
        Typed = Answers.front();
        Answers.pop_front();
        chosen = Typed.Chosen;
        return Typed.Connect;
    }
    void TakePassword(std::string& password) override {
        password.assign(Typed.Password);
        PasswordsTaken.push_back(Typed.Password);
    }

    // Whether the user waits while it connects; what it showed meanwhile.
    bool KeepWaiting = true;
    std::vector<std::string> Connecting;
    int ConnectingEnded = 0;

    std::unique_ptr<TProgressView> ConnectingProgress() override {
        return std::make_unique<TShownConnecting>(*this);
    }

private:
    // Notes in the dialog what it was asked to show.
    class TShownConnecting : public TProgressView {
    public:
        explicit TShownConnecting(TScriptedDialog& dialog) : Dialog(dialog) {}
        bool Show(const TProgress& progress) override {
            EXPECT_EQ(progress.Kind, TProgress::TKind::Connection);
            if (Dialog.Connecting.empty() || Dialog.Connecting.back() != progress.Login) {
                Dialog.Connecting.push_back(progress.Login);
            }
            return Dialog.KeepWaiting;
        }
        void End() override { ++Dialog.ConnectingEnded; }

    private:
        TScriptedDialog& Dialog;
    };

    TAnswer Typed;
};

class TKeptInMemory : public TKeptConnection {
public:
    TDirectoryChoice Kept;
    int Saves = 0;
    TDirectoryChoice Load() const override { return Kept; }
    void Save(const TDirectoryChoice& choice) override {
        Kept = choice;
        ++Saves;
    }
};

class ConnectionFormTest : public testing::Test {
protected:
    TTempFolder folder;
    TScriptedDialog dialog;
    TKeptInMemory kept;
    TCommandLine used;
    std::string good = folder / "annuaire.ldif";
    const TPasswordPrompt noPrompt = [](const std::string&, std::string&) {
        ADD_FAILURE() << "the command line's prompt, not the dialog";
        return false;
    };

    void SetUp() override {
        std::ifstream in(std::string(CONCORDIX_FIXTURES) + "/accounts.ldif", std::ios::binary);
        std::ofstream(good, std::ios::binary) << in.rdbuf();
    }
};

// A directory that does not open brings the dialog back, showing it and
// saying why; the next choice opens, and is kept for the next run.
TEST_F(ConnectionFormTest, AFailureAsksAgainUntilItOpens) {
    TCommandLine commandLine;
    commandLine.Directory.Directory = folder / "absent.ldif";
    dialog.Answers = {{.Chosen = {.Directory = good}}};
    TOpenedDirectory opened = OpenWithConnectionDialog(commandLine, dialog, kept, noPrompt, used);
    ASSERT_EQ(opened.Outcome, TOpenOutcome::Opened);
    EXPECT_NE(opened.Database, nullptr);
    EXPECT_EQ(used.Directory.Directory, good);
    ASSERT_EQ(dialog.Shown.size(), 1u);
    EXPECT_EQ(dialog.Shown[0].Directory, commandLine.Directory.Directory);
    EXPECT_EQ(
        dialog.Failures[0].rfind("Erreur lors de la lecture des utilisateurs du domaine.\n", 0), 0u)
        << dialog.Failures[0];
    EXPECT_EQ(kept.Kept.Directory, good);
}

// Nothing names a directory: the dialog asks first, with the last choices;
// cancelled, nothing opens and nothing is kept.
TEST_F(ConnectionFormTest, NothingNamedAsksWithTheLastChoices) {
    kept.Kept = {"ldaps://dc.ecole.lan", "DC=ecole,DC=lan", "CN=Admin,DC=ecole,DC=lan", "ca.pem"};
    dialog.Answers = {{.Connect = false}};
    TOpenedDirectory opened = OpenWithConnectionDialog({}, dialog, kept, noPrompt, used);
    EXPECT_EQ(opened.Outcome, TOpenOutcome::Declined);
    EXPECT_EQ(opened.Database, nullptr);
    ASSERT_EQ(dialog.Shown.size(), 1u);
    EXPECT_EQ(dialog.Shown[0].Directory, "ldaps://dc.ecole.lan");
    EXPECT_EQ(dialog.Shown[0].BindDn, "CN=Admin,DC=ecole,DC=lan");
    EXPECT_EQ(dialog.Shown[0].TlsCaFile, "ca.pem");
    EXPECT_TRUE(dialog.Failures[0].empty());
    EXPECT_EQ(kept.Saves, 0);
}

// An identity chosen in the dialog binds with the password typed there,
// taken from it once for each try; the kept choices hold no password. The
// failure is worded for the dialog: its fields, not command-line options.
TEST_F(ConnectionFormTest, ThePasswordComesFromTheDialog) {
    const TDirectoryChoice refused{"ldap://127.0.0.1:1", "DC=ecole,DC=lan", "CN=Admin", {}};
    dialog.Answers = {{.Chosen = refused, .Password = "Secret-1"}, {.Chosen = {.Directory = good}}};
    TOpenedDirectory opened = OpenWithConnectionDialog({}, dialog, kept, noPrompt, used);
    ASSERT_EQ(opened.Outcome, TOpenOutcome::Opened);
    EXPECT_EQ(dialog.PasswordsTaken, std::vector<std::string>{"Secret-1"});
    ASSERT_EQ(dialog.Shown.size(), 2u);
    EXPECT_EQ(dialog.Shown[1].Directory, refused.Directory); // what failed, to correct
    EXPECT_EQ(dialog.Shown[1].BindDn, refused.BindDn);
    EXPECT_FALSE(dialog.Failures[1].empty());
    EXPECT_EQ(dialog.Failures[1].find("--"), std::string::npos) << dialog.Failures[1];
}

#ifndef _WIN32
// A server that takes connections and never answers: the window shows that
// it connects, and to which server; the user may stop waiting and correct
// the dialog, or wait for the timeout and read why in it.
TEST_F(ConnectionFormTest, ASilentServerShowsThatItConnectsAndCanBeLeft) {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(listen(listener, 8), 0);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string silent = "ldap://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    TCommandLine commandLine;
    commandLine.Directory.TimeoutSeconds = 1;

    for (const bool wait : {false, true}) {
        SCOPED_TRACE(wait ? "waited for" : "left");
        TScriptedDialog asked;
        asked.KeepWaiting = wait;
        asked.Answers = {{.Chosen = {.Directory = silent, .BindDn = "CN=Admin"}, .Password = "x"},
                         {.Connect = false}};
        TOpenedDirectory opened =
            OpenWithConnectionDialog(commandLine, asked, kept, noPrompt, used);
        EXPECT_EQ(opened.Outcome, TOpenOutcome::Declined);
        EXPECT_EQ(asked.Connecting, std::vector<std::string>{silent});
        EXPECT_EQ(asked.ConnectingEnded, 1);
        ASSERT_EQ(asked.Failures.size(), 2u);
        EXPECT_EQ(asked.Failures[1].find(Win1252("a été arrêtée")) != std::string::npos, !wait)
            << asked.Failures[1];
        EXPECT_EQ(asked.Shown[1].Directory, silent);
    }
    // The try left behind ends within its timeout, its connection closed.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    close(listener);
}
#endif

} // namespace
