// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <windows.h>

#include <functional>
#include <memory>

#include "import/ImportQuestions.h"

class TFormProgression;

// The user interface of the Windows window: message boxes, the two import
// dialogs, the status bar's second panel, the hourglass and the progress.
// With `answers`, questions and messages go there instead of to dialogs (the
// tests script them); status texts, the cursor and the progress are shown
// either way.
class TWin32UserInterface : public TImportUserInterface {
public:
    TWin32UserInterface(HWND window, HWND statusBar, TImportUserInterface* answers = nullptr);
    ~TWin32UserInterface() override;

    void ShowMessage(const std::string& text) override;
    Answer AskConfirmation(const std::string& text) override;
    Answer AskOuiNonAnnuler(const std::string& text) override;
    bool ChooseEncoding(TextEncoding& encoding) override;
    std::string ChooseFieldName(const std::string& fileName, const std::string& title,
                                const std::string& helpText, const std::string& defaultName,
                                TextEncoding encoding) override;
    void ShowStatus(const std::string& text) override;
    void SetBusy(bool busy) override;
    void ShowChanges(const TChangeReport& changes) override;
    bool ShowProgress(const TProgress& progress) override;
    void EndProgress() override;

    // Brings the window up to date with what an operation changed so far.
    std::function<void(const TChangeReport&)> ChangesShown;
    // The hourglass is on.
    bool Busy() const { return BusyDepth > 0; }
    TFormProgression& Progress() { return *ProgressForm; }

private:
    HWND Window;
    HWND StatusBar;
    TImportUserInterface* Answers;
    std::unique_ptr<TFormProgression> ProgressForm;
    int BusyDepth = 0;
};

// The application's title, which the plain message boxes show.
const wchar_t* ApplicationTitle();
