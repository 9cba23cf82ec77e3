// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "win32/Controls.h"

// The help window: the program's help page, rendered by a RichEdit control
// from the page kept in the program (resource AIDECONCORDIX), "Fermer"
// (Escape) and a print button.
class TFormAideHtm : private TModalForm {
public:
    void ShowModal(HWND owner);

    // The page as the window shows it: RTF made from the resource's HTML
    // (empty when the program holds no page).
    static std::string PageRtf();

    // The page shown in place of the program's (tests).
    std::string Page;
    // Runs once the window is on screen and its page at its start, in place
    // of the user (tests): it may look, then close the window with EndDialog.
    std::function<void(HWND dialog, HWND page)> WhileShown;

private:
    void FormCreate(HWND dialog, int dpi) override;
    void FormShown(HWND dialog) override;
    void Command(HWND dialog, int id, int code) override;
    INT_PTR OtherMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) override;
    void FormResize(HWND dialog);
    void BitBtnImprimerClick(HWND dialog);

    HWND WebBrowser1 = nullptr; // the RichEdit that stands for the browser
    HWND ButtonFermer = nullptr;
    HWND BitBtnImprimer = nullptr;
    HWND StatusBar1 = nullptr;
    HICON PrinterIcon = nullptr;
};
