// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "forms/WindowUserInterface.h"
#include "win32/FProgression.h"

// Windows' own message box of `text` (Windows-1252), its lines kept whole:
// the box is widened to its longest line, up to its screen. The button
// pressed, as MessageBoxW gives it.
int ShowBox(HWND owner, const std::string& text, const wchar_t* title, UINT type);

// The Windows window's dialogs: message boxes, the two import dialogs, the
// status bar's second panel, the hourglass and the progress.
class TWin32UserInterface : public TWindowUserInterface {
public:
    TWin32UserInterface(HWND window, HWND statusBar, TImportUserInterface* answers = nullptr);
    ~TWin32UserInterface() override;

    // The hourglass is on.
    bool Busy() const { return BusyDepth > 0; }
    TFormProgression& Progress() { return static_cast<TFormProgression&>(ProgressView()); }

protected:
    void MessageDialog(const std::string& text) override;
    Answer ConfirmationBox(const std::string& text) override;
    Answer OuiNonAnnulerBox(const std::string& text) override;
    bool EncodingDialog(TextEncoding& encoding) override;
    std::unique_ptr<TFieldNameDialog> FieldNameDialog() override;
    void StatusText(const std::string& text) override;
    void BusyCursor(bool busy) override;

private:
    HWND Window;
    HWND StatusBar;
    int BusyDepth = 0;
};

// The application's title, which the plain message boxes show.
const wchar_t* ApplicationTitle();
