// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "forms/ConnectionForm.h"
#include "win32/Controls.h"
#include "win32/FProgression.h"

// "Connexion à l'annuaire": where the directory is and who connects, asked
// when nothing names a directory (a machine outside a domain) or when the
// connection failed.
class TFormConnexion : public TConnectionDialogView, private TModalForm {
public:
    explicit TFormConnexion(HWND owner = nullptr);
    ~TFormConnexion() override;
    TFormConnexion(const TFormConnexion&) = delete;
    TFormConnexion& operator=(const TFormConnexion&) = delete;

    bool Ask(const TDirectoryChoice& shown, const std::string& failure,
             TDirectoryChoice& chosen) override;
    void TakePassword(std::string& password) override;
    std::unique_ptr<TProgressView> ConnectingProgress() override;

    // Run once the dialog is shown, with its handle: how a test answers it.
    std::function<void(HWND dialog)> WhileShown;

    // The controls' identifiers, for the tests.
    enum : int {
        IdLabelEchec = 100,
        IdEditServeur,
        IdEditBase,
        IdEditIdentite,
        IdEditMotDePasse,
        IdEditAutorite,
        IdButtonAutorite,
    };

private:
    void FormCreate(HWND dialog, int dpi) override;
    void FormShown(HWND dialog) override;
    void Command(HWND dialog, int id, int code) override;
    INT_PTR OtherMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) override;
    bool ButtonConnexionClick(HWND dialog);
    void ButtonAutoriteClick(HWND dialog);
    void WipePassword();

    HWND Owner;
    TDirectoryChoice Shown;
    std::string Failure;
    TDirectoryChoice Chosen;
    // The password typed, from the click on "Se connecter" (the dialog and
    // its field are gone then) until it is taken; wiped, never moved.
    std::string Password;
};

// The last choices in the user's own registry key (HKEY_CURRENT_USER\`key`).
class TRegistryKeptConnection : public TKeptConnection {
public:
    explicit TRegistryKeptConnection(std::wstring key) : Key(std::move(key)) {}
    TDirectoryChoice Load() const override;
    void Save(const TDirectoryChoice& choice) override;

private:
    std::wstring Key;
};
