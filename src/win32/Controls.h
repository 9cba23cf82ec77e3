// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <windows.h>

#include <string>

// What every form of the Windows window builds with: sizes designed at 96
// dpi scaled to the window's, the forms' font, controls and modal dialogs.

// `pixels` at 96 dpi, at `dpi` (the product first, the quotient truncated).
int Scaled(int pixels, int dpi);
// The resolution of the monitor a window is on (96 when unknown).
int WindowDpi(HWND window);
// Declares the process aware of each monitor's resolution, before any window.
void BecomeDpiAware();

// Tahoma (what stands for MS Sans Serif on today's Windows) at `pixels` high
// at 96 dpi, scaled. The caller deletes it.
HFONT CreateFormFont(int dpi, int pixels = 11, bool bold = false);

// A child control with the form's font.
HWND CreateControl(HWND parent, const wchar_t* className, const std::wstring& text, DWORD style,
                   int id, HFONT font, DWORD exStyle = 0);
// Places a control at its 96-dpi position and size, scaled.
void PlaceControl(HWND control, int left, int top, int width, int height, int dpi);
std::wstring WindowText(HWND window);
// Copies the password typed in `edit` into `password` as UTF-8, within the
// room it already has, and wipes every other copy: the wide buffer and the
// edit box's own text.
void TakeTypedPassword(HWND edit, std::string& password);

// Sizes a form's client area to `width` x `height` at 96 dpi, scaled, and
// keeps it on the screen (FitFormToScreen); with `centre`, centred on it.
void FitFormToScreen(HWND form, int width, int height, bool centre);

// A modal dialog over `owner` without a resource: `procedure` creates its
// controls on WM_INITDIALOG (with `parameter`). Enter presses the default
// button, Escape and the close box send IDCANCEL, Tab moves between controls.
INT_PTR RunModalDialog(HWND owner, DWORD style, DLGPROC procedure, LPARAM parameter);

// A form shown as a modal dialog without a resource, with the form's font
// while it shows. Its controls are made on WM_INITDIALOG, FormShown runs
// once the dialog is on screen (where tests take the user's place), buttons
// and notifications go to Command, every other message to OtherMessage.
class TModalForm {
public:
    virtual ~TModalForm() = default;

protected:
    // The dialog's answer: what EndDialog was given.
    INT_PTR RunModal(HWND owner, DWORD style, const std::wstring& caption);

    virtual void FormCreate(HWND dialog, int dpi) = 0;
    virtual void FormShown(HWND /*dialog*/) {}
    // WM_COMMAND: a control's identifier and its notification code.
    virtual void Command(HWND dialog, int id, int code) = 0;
    // Answers as a dialog procedure does: FALSE leaves the message to the dialog.
    virtual INT_PTR OtherMessage(HWND /*dialog*/, UINT /*message*/, WPARAM /*wParam*/,
                                 LPARAM /*lParam*/) {
        return FALSE;
    }

    HFONT Font = nullptr;

private:
    static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

    std::wstring Caption;
};
