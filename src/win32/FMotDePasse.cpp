// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "win32/FMotDePasse.h"

#include "forms/FormTexts.h"
#include "system/WideTextWindows.h"
#include "win32/Controls.h"
#include "win32/WinText.h"

namespace {

constexpr int IdEditMotDePasse = 100;

struct TPasswordDialog {
    std::wstring Label;
    std::string* Password;
    HFONT Font = nullptr;
};

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* state = reinterpret_cast<TPasswordDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        state = reinterpret_cast<TPasswordDialog*>(lParam);
        const int dpi = WindowDpi(dialog);
        state->Font = CreateFormFont(dpi);
        SetWindowTextW(dialog, Fr(PasswordTexts::Caption).c_str());
        HWND label =
            CreateControl(dialog, L"STATIC", state->Label, SS_LEFT | SS_NOPREFIX, -1, state->Font);
        HWND edit = CreateControl(dialog, L"EDIT", L"", ES_PASSWORD | ES_AUTOHSCROLL | WS_TABSTOP,
                                  IdEditMotDePasse, state->Font, WS_EX_CLIENTEDGE);
        SendMessageW(edit, EM_LIMITTEXT, 4096, 0);
        HWND ok = CreateControl(dialog, L"BUTTON", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK,
                                state->Font);
        HWND annuler = CreateControl(dialog, L"BUTTON", Fr(QuestionTexts::Annuler),
                                     BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL, state->Font);
        PlaceControl(label, 12, 12, 336, 28, dpi);
        PlaceControl(edit, 12, 44, 336, 21, dpi);
        PlaceControl(ok, 192, 78, 75, 25, dpi);
        PlaceControl(annuler, 273, 78, 75, 25, dpi);
        FitFormToScreen(dialog, 360, 115, true);
        SetFocus(edit);
        return FALSE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            TakeTypedPassword(GetDlgItem(dialog, IdEditMotDePasse), *state->Password);
            EndDialog(dialog, IDOK);
        } else if (LOWORD(wParam) == IDCANCEL) {
            SetWindowTextW(GetDlgItem(dialog, IdEditMotDePasse), L"");
            EndDialog(dialog, IDCANCEL);
        }
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

bool AskPassword(HWND owner, const std::string& bindDn, std::string& password) {
    TPasswordDialog state{Fr(PasswordTexts::Label) + WideText(bindDn), &password};
    const INT_PTR answer = RunModalDialog(owner, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                          DialogProc, reinterpret_cast<LPARAM>(&state));
    DeleteObject(state.Font);
    return answer == IDOK;
}
