// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <windows.h>

#include "text/TextEncoding.h"

// The encoding choice: a drop-down list of the four encodings, "Ok" (Enter)
// and "Abandonner". Escape is bound to no button; the close box abandons.
class TFormChoixEncodage {
public:
    // Shows the dialog over `owner` until it is closed.
    void ShowModal(HWND owner);

    TextEncoding Encoding = EncodingWindows1252;
    bool Accepted = false;

private:
    static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    void FormCreate(HWND dialog);
    void ButtonOkClick(HWND dialog);
    void ButtonAbandonClick(HWND dialog);

    HWND ComboBoxTypeEncodage = nullptr;
    HFONT Font = nullptr;
};
