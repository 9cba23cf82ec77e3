// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "win32/Win32UserInterface.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "forms/FormTexts.h"
#include "win32/Controls.h"
#include "win32/FChercheChamp.h"
#include "win32/FChoixEncodage.h"
#include "win32/FProgression.h"
#include "win32/WinText.h"

namespace {

// Message boxes take CR LF; the program's messages break lines with LF alone.
std::wstring BoxText(const std::string& text) {
    std::wstring wide;
    for (wchar_t c : WideOf1252(text)) {
        if (c == L'\n') {
            wide += L'\r';
        }
        wide += c;
    }
    return wide;
}

// The control that shows a box's text: a static control with text (the
// icon is one without).
HWND BoxTextControl(HWND box) {
    HWND found = nullptr;
    EnumChildWindows(
        box,
        [](HWND control, LPARAM result) -> BOOL {
            wchar_t className[8] = L"";
            GetClassNameW(control, className, 8);
            if (_wcsicmp(className, L"Static") == 0 && GetWindowTextLengthW(control) > 0) {
                *reinterpret_cast<HWND*>(result) = control;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// A child's rectangle in its parent's client area.
RECT ChildRect(HWND child) {
    RECT rect{};
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// The size `text` takes in `control`'s font: unbroken, or broken to `width`.
SIZE TextSize(HWND control, const std::wstring& text, int width = 0) {
    HDC dc = GetDC(control);
    HGDIOBJ previous =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    RECT rect{0, 0, width, 0};
    DrawTextW(dc, text.c_str(), -1, &rect,
              DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS | (width > 0 ? DT_WORDBREAK : 0));
    SelectObject(dc, previous);
    ReleaseDC(control, dc);
    return SIZE{rect.right, rect.bottom};
}

// Whether a control of the box shows something (the box itself is not shown
// yet): a box holds every button it may have, those it does not use hidden,
// and Wine's keeps its icon's control when it has no icon.
bool Shown(HWND control) {
    if ((GetWindowLongPtrW(control, GWL_STYLE) & WS_VISIBLE) == 0) {
        return false;
    }
    wchar_t className[8] = L"";
    GetClassNameW(control, className, 8);
    return _wcsicmp(className, L"Static") != 0 || GetWindowTextLengthW(control) > 0 ||
           SendMessageW(control, STM_GETICON, 0, 0) != 0;
}

// Moves the controls below the text (the buttons) down by `dy`, and across
// as the box grows by `grow`: they are centred (Wine) or on the right
// (Windows), and stay so.
void MoveButtons(HWND box, HWND text, int grow, int dy) {
    RECT client{};
    GetClientRect(box, &client);
    const LONG textBottom = ChildRect(text).bottom;
    std::vector<HWND> buttons;
    LONG left = client.right;
    LONG right = 0;
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        const RECT rect = ChildRect(child);
        if (child != text && Shown(child) && rect.top >= textBottom) {
            buttons.push_back(child);
            left = std::min(left, rect.left);
            right = std::max(right, rect.right);
        }
    }
    // Centred give or take a border, or on the right with a small margin.
    const LONG leftMargin = left;
    const LONG rightMargin = client.right - right;
    const bool centred =
        std::abs(leftMargin - rightMargin) * 3 <= std::max(leftMargin, rightMargin);
    for (HWND button : buttons) {
        const RECT rect = ChildRect(button);
        SetWindowPos(button, nullptr, rect.left + (centred ? grow / 2 : grow), rect.top + dy, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// Widens a message box to its longest line, up to its screen's width, where
// it would break the line (Wine breaks at a width of its own): each line of
// a message takes one line of the box.
void KeepLinesWhole(HWND box) {
    HWND text = BoxTextControl(box);
    if (text == nullptr) {
        return;
    }
    const std::wstring message = WindowText(text);
    const RECT room = ChildRect(text);
    RECT frame{};
    GetWindowRect(box, &frame);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(box, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& work = monitor.rcWork;
    const int besideText = (frame.right - frame.left) - (room.right - room.left);
    const int width =
        std::min<int>(TextSize(text, message).cx, work.right - work.left - besideText);
    const int grow = width - (room.right - room.left);
    if (grow <= 0) {
        return;
    }
    // The text's new height, and what it moves below it: the icon beside it
    // may be the taller.
    const int height = TextSize(text, message, width).cy;
    LONG tallest = 0;
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        if (child != text && Shown(child) && ChildRect(child).top < room.bottom) {
            tallest = std::max(tallest, ChildRect(child).bottom);
        }
    }
    const int dy = static_cast<int>(std::max<LONG>(room.top + height, tallest) -
                                    std::max(room.bottom, tallest));
    MoveButtons(box, text, grow, dy);
    SetWindowPos(text, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Centred where it was, on the screen.
    const int boxWidth = frame.right - frame.left + grow;
    const int boxHeight = frame.bottom - frame.top + dy;
    const int x = std::clamp<int>((frame.left + frame.right - boxWidth) / 2, work.left,
                                  std::max<int>(work.left, work.right - boxWidth));
    SetWindowPos(box, nullptr, x, frame.top, boxWidth, boxHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The box is widened once it has laid itself out (WM_INITDIALOG), before it
// shows.
LRESULT CALLBACK BoxProcedure(HWND box, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                              DWORD_PTR) {
    const LRESULT result = DefSubclassProc(box, message, wParam, lParam);
    if (message == WM_INITDIALOG) {
        RemoveWindowSubclass(box, BoxProcedure, 0);
        KeepLinesWhole(box);
    }
    return result;
}

// The hook of ShowBox: it hears of the box as it is created.
thread_local HHOOK BoxHook = nullptr;

LRESULT CALLBACK BoxCreationHook(int code, WPARAM wParam, LPARAM lParam) {
    const HHOOK hook = BoxHook;
    if (code == HCBT_CREATEWND && hook != nullptr) {
        const auto window = reinterpret_cast<HWND>(wParam);
        wchar_t className[8] = L"";
        GetClassNameW(window, className, 8);
        if (wcscmp(className, L"#32770") == 0) {
            BoxHook = nullptr;
            UnhookWindowsHookEx(hook);
            SetWindowSubclass(window, BoxProcedure, 0, 0);
        }
    }
    return CallNextHookEx(hook, code, wParam, lParam);
}

Answer AnswerOf(int button) {
    switch (button) {
    case IDYES:
        return Answer::Yes;
    case IDNO:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
}

} // namespace

int ShowBox(HWND owner, const std::string& text, const wchar_t* title, UINT type) {
    BoxHook = SetWindowsHookExW(WH_CBT, BoxCreationHook, nullptr, GetCurrentThreadId());
    const int button = MessageBoxW(owner, BoxText(text).c_str(), title, type);
    if (BoxHook != nullptr) {
        UnhookWindowsHookEx(BoxHook);
        BoxHook = nullptr;
    }
    return button;
}

const wchar_t* ApplicationTitle() {
    return L"Concordix";
}

TWin32UserInterface::TWin32UserInterface(HWND window, HWND statusBar, TImportUserInterface* answers)
    : TWindowUserInterface(answers, std::make_unique<TFormProgression>(window)), Window(window),
      StatusBar(statusBar) {}

TWin32UserInterface::~TWin32UserInterface() = default;

void TWin32UserInterface::MessageDialog(const std::string& text) {
    ShowBox(Window, text, ApplicationTitle(), MB_OK);
}

Answer TWin32UserInterface::ConfirmationBox(const std::string& text) {
    return AnswerOf(ShowBox(Window, text, Fr(QuestionTexts::Confirmation).c_str(), MB_YESNOCANCEL));
}

Answer TWin32UserInterface::OuiNonAnnulerBox(const std::string& text) {
    // The buttons are Windows' own: "Oui", "Non", "Annuler" on a French system.
    return AnswerOf(ShowBox(Window, text, Fr(QuestionTexts::Confirmation).c_str(),
                            MB_YESNOCANCEL | MB_ICONQUESTION));
}

bool TWin32UserInterface::EncodingDialog(TextEncoding& encoding) {
    TFormChoixEncodage formChoixEncodage;
    formChoixEncodage.ShowModal(Window);
    if (formChoixEncodage.Accepted) {
        encoding = formChoixEncodage.Encoding;
    }
    return formChoixEncodage.Accepted;
}

std::unique_ptr<TFieldNameDialog> TWin32UserInterface::FieldNameDialog() {
    return std::make_unique<TFormChercheChampSansAAF>(Window);
}

void TWin32UserInterface::StatusText(const std::string& text) {
    const std::wstring shown = WideOf1252(text);
    SendMessageW(StatusBar, SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(shown.c_str()));
    // Shown when the part cuts the text short.
    SendMessageW(StatusBar, SB_SETTIPTEXTW, 1, reinterpret_cast<LPARAM>(shown.c_str()));
}

void TWin32UserInterface::BusyCursor(bool busy) {
    BusyDepth += busy ? 1 : -1;
    SetCursor(LoadCursorW(nullptr, BusyDepth > 0 ? IDC_WAIT : IDC_ARROW));
}
