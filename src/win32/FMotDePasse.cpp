// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "win32/FMotDePasse.h"

#include "forms/FormTexts.h"
#include "system/WideTextWindows.h"
#include "win32/Controls.h"
#include "win32/WinText.h"

namespace {

// Asks for a password in a small modal dialog built in code. AskPassword makes the dialog for a
// single question, and its answer is true only when the dialog ends with IDOK. The typed text goes
// from the edit control straight into the caller's string, which the dialog holds by reference, so
// that string must outlive the call.
constexpr int IdEditMotDePasse = 100;

class TPasswordDialog : public TModalForm {
public:
    TPasswordDialog(std::wstring label, std::string& password)
        : Label(std::move(label)), Password(password) {}

    bool Ask(HWND owner) {
        return RunModal(owner, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                        Fr(PasswordTexts::Caption)) == IDOK;
    }

private:
    void FormCreate(HWND dialog, int dpi) override {
        HWND label = CreateControl(dialog, L"STATIC", Label, SS_LEFT | SS_NOPREFIX, -1, Font);
        HWND edit = CreateControl(dialog, L"EDIT", L"", ES_PASSWORD | ES_AUTOHSCROLL | WS_TABSTOP,
                                  IdEditMotDePasse, Font, WS_EX_CLIENTEDGE);
        // Limits what can be typed or pasted to 4096 characters.
        SendMessageW(edit, EM_LIMITTEXT, 4096, 0);
        HWND ok =
            CreateControl(dialog, L"BUTTON", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK, Font);
        HWND annuler = CreateControl(dialog, L"BUTTON", Fr(QuestionTexts::Annuler),
                                     BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL, Font);
        PlaceControl(label, 12, 12, 336, 28, dpi);
        PlaceControl(edit, 12, 44, 336, 21, dpi);
        PlaceControl(ok, 192, 78, 75, 25, dpi);
        PlaceControl(annuler, 273, 78, 75, 25, dpi);
        FitFormToScreen(dialog, 360, 115, true);
        SetFocus(edit);
    }

    void Command(HWND dialog, int id, int /*code*/) override {
        if (id == IDOK) {
            // The field is read before EndDialog, while the control still exists.
            TakeTypedPassword(GetDlgItem(dialog, IdEditMotDePasse), Password);
            EndDialog(dialog, IDOK);
        } else if (id == IDCANCEL) {
            // Empties the field before the dialog closes, so the control no longer holds what was
            // typed. The caller's string is not written on this path.
            SetWindowTextW(GetDlgItem(dialog, IdEditMotDePasse), L"");
            EndDialog(dialog, IDCANCEL);
        }
    }

    std::wstring Label;
    std::string& Password;
};

} // namespace

bool AskPassword(HWND owner, const std::string& bindDn, std::string& password) {
    return TPasswordDialog(Fr(PasswordTexts::Label) + WideText(bindDn), password).Ask(owner);
}
