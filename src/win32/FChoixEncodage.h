// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <windows.h>

#include "text/TextEncoding.h"
#include "win32/Controls.h"

// The encoding choice: a drop-down list of the four encodings, "Ok" (Enter)
// and "Abandonner". Escape is bound to no button; the close box abandons.
class TFormChoixEncodage : private TModalForm {
public:
    // Shows the dialog over `owner` until it is closed.
    void ShowModal(HWND owner);

    TextEncoding Encoding = EncodingWindows1252;
    bool Accepted = false;

private:
    void FormCreate(HWND dialog, int dpi) override;
    void Command(HWND dialog, int id, int code) override;
    INT_PTR OtherMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) override;
    void ButtonOkClick(HWND dialog);
    void ButtonAbandonClick(HWND dialog);

    HWND ComboBoxTypeEncodage = nullptr;
};
