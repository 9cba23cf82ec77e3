// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// "Connexion à l'annuaire" in the Windows window, answered through its
// controls as the user's typing and clicks would.
#include "win32/FConnexion.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "app/CommandLine.h"
#include "forms/WindowMessages.h"
#include "system/WideTextWindows.h"
#include "text/Windows1252.h"
#include "win32/Controls.h"
#include "win32/WinText.h"

namespace {

using F = TFormConnexion;

void Type(HWND dialog, int id, const std::wstring& text) {
    SetDlgItemTextW(dialog, id, text.c_str());
}

std::wstring Shown(HWND dialog, int id) {
    return WindowText(GetDlgItem(dialog, id));
}

// Whether a control is shown (its dialog may not be on screen yet).
bool Visible(HWND dialog, int id) {
    return (GetWindowLongPtrW(GetDlgItem(dialog, id), GWL_STYLE) & WS_VISIBLE) != 0;
}

// The fields typed come back as the choice, without spaces around them; the
// password, as UTF-8, into its room, once.
TEST(FConnexionWindowsTest, TheChoiceAndThePasswordTyped) {
    TFormConnexion form;
    form.WhileShown = [](HWND dialog) {
        EXPECT_EQ(WindowText(dialog), Fr(FormConnexionTexts::Caption));
        EXPECT_FALSE(Visible(dialog, F::IdLabelEchec));
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, F::IdEditServeur));
        EXPECT_NE(
            GetWindowLongPtrW(GetDlgItem(dialog, F::IdEditMotDePasse), GWL_STYLE) & ES_PASSWORD, 0);
        Type(dialog, F::IdEditServeur, L"  dc.ecole.lan ");
        Type(dialog, F::IdEditBase, L"DC=ecole,DC=lan");
        Type(dialog, F::IdEditIdentite, L"ECOLE\\Administrateur");
        Type(dialog, F::IdEditMotDePasse, Fr("sécret"));
        Type(dialog, F::IdEditAutorite, L"C:\\ca.cer");
        SendMessageW(dialog, WM_COMMAND, IDOK, 0);
    };
    TDirectoryChoice chosen;
    ASSERT_TRUE(form.Ask({}, {}, chosen));
    EXPECT_EQ(chosen.Directory, "dc.ecole.lan");
    EXPECT_EQ(chosen.BaseDn, "DC=ecole,DC=lan");
    EXPECT_EQ(chosen.BindDn, "ECOLE\\Administrateur");
    EXPECT_EQ(chosen.TlsCaFile, "C:\\ca.cer");
    std::string password;
    password.reserve(MaxPasswordLength);
    const char* room = password.data();
    form.TakePassword(password);
    EXPECT_EQ(password, "s\xC3\xA9"
                        "cret");
    EXPECT_EQ(password.data(), room); // never moved: no copy left behind
    form.TakePassword(password);
    EXPECT_EQ(password, ""); // taken once
}

// Back after a failure: what failed in the fields, why above them (whole, in
// as many lines as it needs), and the focus on the password still to type.
TEST(FConnexionWindowsTest, BackAfterAFailure) {
    const std::string failure = "Erreur lors de la lecture des utilisateurs du domaine.\n"
                                "Le serveur ldap://dc.ecole.lan ne répond pas : vérifiez son nom "
                                "et son port, et qu'il est démarré.\nTroisième ligne.";
    TFormConnexion form;
    form.WhileShown = [&](HWND dialog) {
        EXPECT_TRUE(Visible(dialog, F::IdLabelEchec));
        EXPECT_EQ(Shown(dialog, F::IdLabelEchec), WideText(failure));
        EXPECT_EQ(Shown(dialog, F::IdEditServeur), L"ldap://dc.ecole.lan");
        EXPECT_EQ(Shown(dialog, F::IdEditIdentite), L"CN=Admin");
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, F::IdEditMotDePasse));
        // The label reaches the first field's top, no further.
        RECT label{};
        RECT server{};
        GetWindowRect(GetDlgItem(dialog, F::IdLabelEchec), &label);
        GetWindowRect(GetDlgItem(dialog, F::IdEditServeur), &server);
        EXPECT_LE(label.bottom, server.top);
        EXPECT_GE(label.bottom - label.top, 3 * 12); // three lines at least
        SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    };
    TDirectoryChoice chosen;
    EXPECT_FALSE(form.Ask({.Directory = "ldap://dc.ecole.lan", .BindDn = "CN=Admin"},
                          Win1252(failure), chosen));
}

// "Se connecter" without a server keeps the dialog open (only Annuler ends
// it here) and says why.
TEST(FConnexionWindowsTest, NoServerKeepsTheDialogOpen) {
    TFormConnexion form;
    form.WhileShown = [](HWND dialog) {
        SendMessageW(dialog, WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(Visible(dialog, F::IdLabelEchec));
        EXPECT_EQ(Shown(dialog, F::IdLabelEchec), Fr(FormConnexionTexts::NoServer));
        SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    };
    TDirectoryChoice chosen;
    EXPECT_FALSE(form.Ask({}, {}, chosen));
}

// The last choices come back from the user's registry key; the password is
// never there.
TEST(FConnexionWindowsTest, TheChoicesAreKeptInTheUsersRegistry) {
    const std::wstring key = L"Software\\Concordix-tests\\Connexion";
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Concordix-tests");
    const TDirectoryChoice chosen{"ldaps://dc.ecole.lan", "DC=ecole,DC=lan",
                                  "ECOLE\\Administrateur", "C:\\autorités\\ca.cer"};
    EXPECT_EQ(TRegistryKeptConnection(key).Load().Directory, "");
    TRegistryKeptConnection(key).Save(chosen);
    const TDirectoryChoice kept = TRegistryKeptConnection(key).Load();
    EXPECT_EQ(kept.Directory, chosen.Directory);
    EXPECT_EQ(kept.BaseDn, chosen.BaseDn);
    EXPECT_EQ(kept.BindDn, chosen.BindDn);
    EXPECT_EQ(kept.TlsCaFile, chosen.TlsCaFile);
    DWORD values = 0;
    HKEY opened = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &opened), ERROR_SUCCESS);
    RegQueryInfoKeyW(opened, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr,
                     nullptr, nullptr, nullptr);
    RegCloseKey(opened);
    EXPECT_EQ(values, 4u); // the four fields, no password
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Concordix-tests");
}

} // namespace
