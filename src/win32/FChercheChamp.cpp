// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "win32/FChercheChamp.h"

#include "forms/FormTexts.h"
#include "win32/Controls.h"
#include "win32/Win32UserInterface.h"
#include "win32/WinText.h"

namespace {
// Builds and runs a modal dialog in which the user picks one name from a list while seeing
// examples for the selected one. ShowChoice keeps what the dialog needs, runs it and returns the
// chosen position, or -1. FormCreate creates the controls and fills the list of names; after that,
// each change of selection reaches Command, which has ShowExamples refill the second list.
constexpr int IdListBoxNomChamps = 100;
constexpr int IdListBoxExemples = 101;
} // namespace

TFormChercheChampSansAAF::TFormChercheChampSansAAF(HWND owner) : Owner(owner) {
    // The lambda holds this and reads Owner when it is called, so it must not outlive the form.
    ShowError = [this](const std::string& text) {
        ShowBox(Owner, text, Fr(FormChercheChampTexts::Caption).c_str(), MB_OK | MB_ICONERROR);
    };
}

int TFormChercheChampSansAAF::ShowChoice(const TFieldNameChoice& choice, const std::string& title,
                                         const std::string& helpText, int defaultRow) {
    // Set before RunModal, since FormCreate reads them. Choice points to the caller's object, not
    // to a copy: that object has to live until the dialog closes, and the pointer is cleared
    // afterwards.
    Choice = &choice;
    Title = title;
    HelpText = helpText;
    DefaultRow = defaultRow;
    const INT_PTR chosen = RunModal(Owner, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                    Fr(FormChercheChampTexts::Caption));
    // The font goes only now, when the title label no longer uses it; it and the list handles are
    // reset so that a second ShowChoice starts afresh.
    DeleteObject(TitleFont);
    TitleFont = nullptr;
    ListBoxNomChamps = ListBoxExemples = nullptr;
    Choice = nullptr;
    return static_cast<int>(chosen);
}

void TFormChercheChampSansAAF::FormShown(HWND dialog) {
    // An empty function counts as none: when WhileShown is not set, the dialog simply waits for
    // the user.
    if (WhileShown) {
        WhileShown(dialog);
    }
}

void TFormChercheChampSansAAF::Command(HWND dialog, int id, int code) {
    // The list sends LBN_SELCHANGE only because FormCreate gives it LBS_NOTIFY; it comes for the
    // mouse and the arrow keys alike.
    if (id == IdListBoxNomChamps && code == LBN_SELCHANGE) {
        ShowExamples();
    } else if (id == IDOK) {
        // The position chosen, or -1 for none: the default name stays.
        EndDialog(dialog, SelectedPosition());
    } else if (id == IDCANCEL) {
        EndDialog(dialog, -1);
    }
}

void TFormChercheChampSansAAF::FormCreate(HWND dialog, int dpi) {
    TitleFont = CreateFormFont(dpi, 13, true);
    struct TPlaced {
        HWND Control;
        int Left, Top, Width, Height;
    };
    // Texts from the file are shown as they are (SS_NOPREFIX: an & stays an &).
    HWND labelMess =
        CreateControl(dialog, L"STATIC", WideOf1252(HelpText), SS_LEFT | SS_NOPREFIX, -1, Font);
    HWND label1 =
        CreateControl(dialog, L"STATIC", Fr(FormChercheChampTexts::Label1), SS_LEFT, -1, Font);
    HWND bevel1 = CreateControl(dialog, L"STATIC", L"", SS_ETCHEDHORZ, -1, nullptr);
    HWND labelTitre =
        CreateControl(dialog, L"STATIC", WideOf1252(Title), SS_CENTER | SS_NOPREFIX, -1, TitleFont);
    HWND label2 =
        CreateControl(dialog, L"STATIC", Fr(FormChercheChampTexts::Label2), SS_CENTER, -1, Font);
    HWND label3 =
        CreateControl(dialog, L"STATIC", Fr(FormChercheChampTexts::Label3), SS_CENTER, -1, Font);
    ListBoxNomChamps = CreateControl(dialog, L"LISTBOX", L"",
                                     LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP,
                                     IdListBoxNomChamps, Font, WS_EX_CLIENTEDGE);
    ListBoxExemples = CreateControl(dialog, L"LISTBOX", L"",
                                    LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP,
                                    IdListBoxExemples, Font, WS_EX_CLIENTEDGE);
    HWND ok = CreateControl(dialog, L"BUTTON", Fr(FormChercheChampTexts::ButtonOk),
                            BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK, Font);
    HWND annuler = CreateControl(dialog, L"BUTTON", Fr(FormChercheChampTexts::ButtonAnnuler),
                                 BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL, Font);
    // Label1 is a little wider than designed: its text is, in Tahoma.
    const TPlaced placed[] = {{labelMess, 8, 8, 321, 42},
                              {label1, 8, 56, 321, 13},
                              {bevel1, 8, 76, 321, 4},
                              {labelTitre, 4, 84, 329, 21},
                              {label2, 4, 108, 129, 13},
                              {label3, 136, 108, 197, 13},
                              {ListBoxNomChamps, 4, 124, 129, 141},
                              {ListBoxExemples, 136, 124, 197, 141},
                              {ok, 80, 276, 85, 21},
                              {annuler, 172, 276, 85, 21}};
    for (const TPlaced& control : placed) {
        PlaceControl(control.Control, control.Left, control.Top, control.Width, control.Height,
                     dpi);
    }
    // The list box has no sorting style: rows stay in the order of Names(), which is what makes a
    // row number usable as a position in Examples().
    for (const std::string& name : Choice->Names()) {
        SendMessageW(ListBoxNomChamps, LB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(WideOf1252(name).c_str()));
    }
    // Selecting by message sends no LBN_SELCHANGE, so the examples are asked for here. With a
    // negative DefaultRow nothing is selected, the examples stay empty, and Ok pressed at once
    // gives -1.
    if (DefaultRow >= 0) {
        SendMessageW(ListBoxNomChamps, LB_SETCURSEL, static_cast<WPARAM>(DefaultRow), 0);
        ShowExamples();
    }
    SetWindowPos(dialog, nullptr, 475, 71, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    FitFormToScreen(dialog, 336, 309, false);
    SetFocus(ListBoxNomChamps);
}

void TFormChercheChampSansAAF::ShowExamples() {
    // Emptied first: LB_ADDSTRING adds to the list, and the examples of the previous name would
    // stay among the new ones.
    SendMessageW(ListBoxExemples, LB_RESETCONTENT, 0, 0);
    for (const std::string& example : Choice->Examples(SelectedPosition())) {
        SendMessageW(ListBoxExemples, LB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(WideOf1252(example).c_str()));
    }
}

int TFormChercheChampSansAAF::SelectedPosition() const {
    const LRESULT selected = SendMessageW(ListBoxNomChamps, LB_GETCURSEL, 0, 0);
    // LB_ERR, no row selected, becomes -1, the same value that Cancel gives, so the caller has a
    // single answer to test for both.
    return selected == LB_ERR ? -1 : static_cast<int>(selected);
}
