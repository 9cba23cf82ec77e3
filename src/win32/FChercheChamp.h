// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "forms/FieldNameChoice.h"
#include "win32/Controls.h"

// The field-name help: lists the header's field names of a delimited text
// file with examples of the selected one, for a column not found under its
// usual name.
class TFormChercheChampSansAAF : public TFieldNameDialog, private TModalForm {
public:
    explicit TFormChercheChampSansAAF(HWND owner);

    int ShowChoice(const TFieldNameChoice& choice, const std::string& title,
                   const std::string& helpText, int defaultRow) override;
    void ShowLoadError(const std::string& text) override { ShowError(text); }

    // Shows the error box; tests replace it.
    std::function<void(const std::string&)> ShowError;
    // Runs once the dialog is on screen, in place of the user (tests): it
    // may select, then close the dialog with EndDialog.
    std::function<void(HWND dialog)> WhileShown;

    HWND ListBoxNomChamps = nullptr;
    HWND ListBoxExemples = nullptr;

private:
    void FormCreate(HWND dialog, int dpi) override;
    void FormShown(HWND dialog) override;
    void Command(HWND dialog, int id, int code) override;
    void ShowExamples();
    int SelectedPosition() const;

    HWND Owner;
    HFONT TitleFont = nullptr;
    const TFieldNameChoice* Choice = nullptr; // while shown
    std::string Title;
    std::string HelpText;
    int DefaultRow = -1;
};
