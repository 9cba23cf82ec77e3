// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "win32/FChoixEncodage.h"

#include "forms/FormTexts.h"
#include "win32/Controls.h"
#include "win32/WinText.h"

namespace {
// Asks for a text encoding in a modal dialog and leaves the answer in Accepted and Encoding, to be
// read after ShowModal. Ok converts the selected name back to an encoding; the other button and
// the close box both go through ButtonAbandonClick, and Encoding then keeps its default.
constexpr int IdComboBox = 100;
constexpr int IdButtonAbandon = 101;
} // namespace

void TFormChoixEncodage::ShowModal(HWND owner) {
    // Reset at each showing, so that an answer from an earlier use cannot pass for a new one; only
    // ButtonOkClick sets Accepted to true.
    Accepted = false;
    Encoding = EncodingWindows1252;
    RunModal(owner, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
             Fr(FormChoixEncodageTexts::Caption));
}

void TFormChoixEncodage::Command(HWND dialog, int id, int /*code*/) {
    if (id == IDOK) {
        ButtonOkClick(dialog);
    } else if (id == IdButtonAbandon) {
        ButtonAbandonClick(dialog);
    }
    // IDCANCEL is Escape, bound to no button.
}

INT_PTR TFormChoixEncodage::OtherMessage(HWND dialog, UINT message, WPARAM /*wParam*/,
                                         LPARAM /*lParam*/) {
    if (message != WM_CLOSE) {
        return FALSE;
    }
    // Windows' own dialog handling turns WM_CLOSE into IDCANCEL, which Command ignores: without
    // this call the close box would do nothing.
    ButtonAbandonClick(dialog);
    return TRUE;
}

void TFormChoixEncodage::FormCreate(HWND dialog, int dpi) {
    ComboBoxTypeEncodage = CreateControl(
        dialog, L"COMBOBOX", L"", CBS_DROPDOWNLIST | WS_TABSTOP | WS_VSCROLL, IdComboBox, Font);
    HWND ok = CreateControl(dialog, L"BUTTON", Fr(FormChoixEncodageTexts::ButtonOk),
                            BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK, Font);
    HWND abandon = CreateControl(dialog, L"BUTTON", Fr(FormChoixEncodageTexts::ButtonAbandon),
                                 BS_PUSHBUTTON | WS_TABSTOP, IdButtonAbandon, Font);
    // The list's height is the field's and its drop-down's together.
    PlaceControl(ComboBoxTypeEncodage, 52, 29, 167, 21 + 4 * 16, dpi);
    PlaceControl(ok, 52, 64, 75, 25, dpi);
    PlaceControl(abandon, 144, 64, 75, 25, dpi);
    // Counts through the enumerators from first to last, so their values must be consecutive. Row
    // 0 is then EncodingWindows1252, the default set in ShowModal.
    for (int encoding = EncodingWindows1252; encoding <= EncodingUtf8; ++encoding) {
        const std::wstring name = WideOf1252(EncodingName(static_cast<TextEncoding>(encoding)));
        SendMessageW(ComboBoxTypeEncodage, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    }
    SendMessageW(ComboBoxTypeEncodage, CB_SETCURSEL, 0, 0);
    FitFormToScreen(dialog, 283, 114, true);
    SetFocus(ComboBoxTypeEncodage);
}

void TFormChoixEncodage::ButtonOkClick(HWND dialog) {
    Accepted = true;
    // Read by name, not by row: EncodingFromName has to know each name that EncodingName gave to
    // the list.
    Encoding = EncodingFromName(FromWide(WindowText(ComboBoxTypeEncodage)));
    EndDialog(dialog, IDOK);
}

void TFormChoixEncodage::ButtonAbandonClick(HWND dialog) {
    Accepted = false;
    EndDialog(dialog, IdButtonAbandon);
}
