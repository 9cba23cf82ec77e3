// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "win32/Controls.h"

#include <vector>

#include "forms/FormPlacement.h"

// Wraps the Win32 calls that forms designed at 96 dpi need: the window's resolution, scaled fonts
// and controls, text, placement and modal dialogs. Scaled turns a design size into pixels, 11 at
// 144 dpi giving 16, and the other sizes follow from it and WindowDpi. TModalForm::RunModal passes
// the form as the dialog's parameter; DialogProc stores it in the dialog and turns later messages
// into virtual calls. The font is made on WM_INITDIALOG and deleted once the dialog has ended, so
// a form uses it only in between.
int Scaled(int pixels, int dpi) {
    return pixels * dpi / 96;
}

int WindowDpi(HWND window) {
    // GetDpiForWindow exists from Windows 10 1607 on: looked up, not linked.
    using TGetDpiForWindow = UINT(WINAPI*)(HWND);
    // Looked up once, on the first call; null where user32 lacks the function, and the screen's
    // resolution then serves.
    static const auto getDpiForWindow = reinterpret_cast<TGetDpiForWindow>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (getDpiForWindow != nullptr && window != nullptr) {
        const UINT dpi = getDpiForWindow(window);
        if (dpi != 0) {
            return static_cast<int>(dpi);
        }
    }
    HDC screen = GetDC(nullptr);
    const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen != nullptr) {
        ReleaseDC(nullptr, screen);
    }
    return dpi > 0 ? dpi : 96;
}

void BecomeDpiAware() {
    using TSetContext = BOOL(WINAPI*)(HANDLE);
    const auto setContext = reinterpret_cast<TSetContext>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext")));
    // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2, then the older system-wide awareness.
    if (setContext == nullptr || !setContext(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4)))) {
        // Reached when the function is absent as well as when it refuses the context.
        SetProcessDPIAware();
    }
}

HFONT CreateFormFont(int dpi, int pixels, bool bold) {
    // A negative height asks for the height of the characters; a positive one would be that of the
    // cell, which includes the internal leading.
    return CreateFontW(-Scaled(pixels, dpi), 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE,
                       FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Tahoma");
}

HWND CreateControl(HWND parent, const wchar_t* className, const std::wstring& text, DWORD style,
                   int id, HFONT font, DWORD exStyle) {
    // Created with no size, so nothing shows until it is placed. For a child window the menu
    // argument carries the control's identifier.
    HWND control = CreateWindowExW(
        exStyle, className, text.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    // The control uses the font without owning it: the font must last as long as the control does.
    if (control != nullptr && font != nullptr) {
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    return control;
}

void PlaceControl(HWND control, int left, int top, int width, int height, int dpi) {
    MoveWindow(control, Scaled(left, dpi), Scaled(top, dpi), Scaled(width, dpi),
               Scaled(height, dpi), TRUE);
}

std::wstring WindowText(HWND window) {
    const int length = GetWindowTextLengthW(window);
    // One more character for the closing NUL. The text is then cut to what was really copied, as
    // the length announced may be larger.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), length + 1)));
    return text;
}

void TakeTypedPassword(HWND edit, std::string& password) {
    const int length = GetWindowTextLengthW(edit);
    std::vector<wchar_t> wide(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(edit, wide.data(), length + 1);
    // This first call only measures. The count is in bytes, not characters: an "é" takes two.
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    password.clear();
    // Staying within the capacity keeps the string from moving to a new block and leaving a copy
    // in the old one. The caller reserves the room beforehand; a password that does not fit leaves
    // `password` empty.
    if (bytes > 0 && static_cast<std::size_t>(bytes) <= password.capacity()) {
        password.resize(static_cast<std::size_t>(bytes));
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, password.data(), bytes, nullptr,
                            nullptr);
    }
    // Unlike a plain memset before the buffer is freed, this call is not optimised away.
    SecureZeroMemory(wide.data(), wide.size() * sizeof(wchar_t));
    SetWindowTextW(edit, L"");
}

void FitFormToScreen(HWND form, int width, int height, bool centre) {
    const int dpi = WindowDpi(form);
    RECT outer{};
    RECT client{};
    GetWindowRect(form, &outer);
    GetClientRect(form, &client);
    // What the borders and caption add around the client area: an outer width of 416 with a client
    // width of 400 gives 16.
    const int frameWidth = (outer.right - outer.left) - (client.right - client.left);
    const int frameHeight = (outer.bottom - outer.top) - (client.bottom - client.top);
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    const TFormPlacement placement = FitFormToScreen(
        TFormGeometry{width, height, frameWidth, frameHeight, outer.left, outer.top}, dpi,
        screenWidth, screenHeight);
    int left = outer.left;
    int top = outer.top;
    // The form keeps its position unless the placement or the caller asks for the centre: 800 wide
    // on a screen of 1920, it starts at 560.
    if (placement.Centre || centre) {
        left = (screenWidth - placement.OuterWidth) / 2;
        top = (screenHeight - placement.OuterHeight) / 2;
    }
    SetWindowPos(form, nullptr, left, top, placement.OuterWidth, placement.OuterHeight,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR RunModalDialog(HWND owner, DWORD style, DLGPROC procedure, LPARAM parameter) {
    // An empty template: no controls, no title, no font; the procedure makes them.
    std::vector<WORD> words(sizeof(DLGTEMPLATE) / sizeof(WORD) + 3, 0);
    // The three words after the structure, all zero, stand for no menu, the standard dialog class
    // and an empty title. `style` must not hold DS_SETFONT, which would call for font data after
    // them.
    auto* dialog = reinterpret_cast<DLGTEMPLATE*>(words.data());
    dialog->style = style;
    dialog->cdit = 0;
    return DialogBoxIndirectParamW(GetModuleHandleW(nullptr), dialog, owner, procedure, parameter);
}

namespace {
// Posted by the dialog to itself: what comes after it finds the dialog shown.
constexpr UINT FormShownMessage = WM_APP + 0x100;
} // namespace

INT_PTR TModalForm::RunModal(HWND owner, DWORD style, const std::wstring& caption) {
    Caption = caption;
    const INT_PTR answer = RunModalDialog(owner, style, DialogProc, reinterpret_cast<LPARAM>(this));
    // Only now are the controls that draw with the font gone.
    DeleteObject(Font);
    Font = nullptr;
    return answer;
}

INT_PTR CALLBACK TModalForm::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        // Stored before anything else, so that messages sent while FormCreate runs already reach
        // the form. Command and OtherMessage may therefore be called before all controls exist.
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        auto* form = reinterpret_cast<TModalForm*>(lParam);
        const int dpi = WindowDpi(dialog);
        form->Font = CreateFormFont(dpi);
        SetWindowTextW(dialog, form->Caption.c_str());
        form->FormCreate(dialog, dpi);
        PostMessageW(dialog, FormShownMessage, 0, 0);
        return FALSE; // the form set the focus
    }
    auto* form = reinterpret_cast<TModalForm*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (form == nullptr) {
        return FALSE; // messages before WM_INITDIALOG
    }
    switch (message) {
    case FormShownMessage:
        form->FormShown(dialog);
        return TRUE;
    case WM_COMMAND:
        // Nothing here closes the dialog: the form calls EndDialog itself, for IDCANCEL too.
        form->Command(dialog, LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    default:
        return form->OtherMessage(dialog, message, wParam, lParam);
    }
}
