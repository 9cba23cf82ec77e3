// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "win32/FProgression.h"

#include <commctrl.h>

#include <algorithm>
#include <climits>
#include <utility>

#include "forms/FormTexts.h"
#include "reconcile/ProgressText.h"
#include "win32/Controls.h"
#include "win32/WinText.h"

namespace {
// Shows how far a long run has come, from the run's own thread. The run calls Show at each step;
// when the pace allows, Show creates the window if needed, redraws what changed and handles the
// waiting messages. A click on the button only sets a flag, which Show hands back as false so that
// the run can stop itself. End removes the window, gives the owner its input back and resets the
// state for another run.
constexpr wchar_t ClassName[] = L"ConcordixProgression";
// Being IDCANCEL, it is also the command IsDialogMessageW sends for the Escape key, so Escape and
// the button act alike.
constexpr int IdButtonAnnuler = IDCANCEL;
} // namespace

TFormProgression::TFormProgression(HWND owner, TProgressPace::TClock clock)
    : Owner(owner), Pace(std::chrono::milliseconds(100), std::move(clock)) {}

TFormProgression::~TFormProgression() {
    // Gives the owner its input back even when the run is left by an exception. End checks each
    // thing before releasing it, so a second call does no harm.
    End();
}

void TFormProgression::Create() {
    // A static local, so the window class is registered once per process, however many windows are
    // made.
    static const ATOM registered = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = WindowProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        windowClass.lpszClassName = ClassName;
        return RegisterClassExW(&windowClass);
    }();
    (void)registered;
    // Created hidden and without a size, since the dpi is read from the window itself. The `this`
    // passed last reaches WindowProc with WM_NCCREATE.
    Form = CreateWindowExW(WS_EX_DLGMODALFRAME, ClassName, L"", WS_POPUP | WS_CAPTION | WS_SYSMENU,
                           CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, Owner, nullptr,
                           GetModuleHandleW(nullptr), this);
    const int dpi = WindowDpi(Form);
    Font = CreateFormFont(dpi);
    Label = CreateControl(Form, L"STATIC", L"", SS_LEFT | SS_NOPREFIX, -1, Font);
    Bar = CreateControl(Form, PROGRESS_CLASSW, L"", 0, -1, nullptr);
    Annuler = CreateControl(Form, L"BUTTON", Fr(QuestionTexts::Annuler),
                            BS_DEFPUSHBUTTON | WS_TABSTOP, IdButtonAnnuler, Font);
    PlaceControl(Label, 12, 10, 336, 42, dpi);
    PlaceControl(Bar, 12, 58, 336, 16, dpi);
    PlaceControl(Annuler, 273, 84, 75, 23, dpi);
    // Centred over its owner.
    RECT client{0, 0, Scaled(360, dpi), Scaled(117, dpi)};
    // Turns the client area into the outer frame. Left and top become negative, so the size has to
    // be taken as a difference.
    AdjustWindowRectEx(&client, WS_POPUP | WS_CAPTION | WS_SYSMENU, FALSE, WS_EX_DLGMODALFRAME);
    RECT owner{};
    GetWindowRect(Owner != nullptr ? Owner : GetDesktopWindow(), &owner);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    SetWindowPos(Form, nullptr, (owner.left + owner.right - width) / 2,
                 (owner.top + owner.bottom - height) / 2, width, height, SWP_NOZORDER);
    // Only an owner found enabled is disabled and noted, so End does not enable a window that
    // something else had disabled.
    if (Owner != nullptr && IsWindowEnabled(Owner)) {
        EnableWindow(Owner, FALSE);
        OwnerDisabled = true;
    }
    ShowWindow(Form, SW_SHOW);
    SetFocus(Annuler);
}

LRESULT CALLBACK TFormProgression::WindowProc(HWND window, UINT message, WPARAM wParam,
                                              LPARAM lParam) {
    // The object is tied to the window here. Messages that come earlier find a null pointer and
    // must reach DefWindowProcW without using it.
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* form = reinterpret_cast<TFormProgression*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if ((message == WM_COMMAND && LOWORD(wParam) == IdButtonAnnuler) || message == WM_CLOSE) {
        form->ButtonAnnulerClick();
        // WM_CLOSE stops here too: the window stays until End destroys it, and the handles remain
        // valid meanwhile.
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool TFormProgression::Show(const TProgress& progress) {
    // Drawn, and messages taken, a few times a second only: a run of many
    // rows is called here at each one, and under Wine each look at the
    // message queue is a round trip to its server.
    if (Pace.DrawNow()) {
        Draw(progress);
        TakeMessages();
    }
    // Returned at every call, drawn or not; once cancelled, it stays false until End.
    return !Cancelled;
}

void TFormProgression::Draw(const TProgress& progress) {
    if (Form == nullptr) {
        Create();
    }
    const TProgressText text = DescribeProgress(progress, Pace.ElapsedSeconds());
    std::string label = text.Count;
    for (const std::string* line : {&text.Current, &text.TimeLeft}) {
        if (!line->empty()) {
            label += "\r\n" + *line;
        }
    }
    // A text set again is drawn again, and a caption drawn again costs Wine
    // the whole frame: only what changed is set.
    SetTextIfChanged(Form, text.Title, ShownTitle);
    SetTextIfChanged(Label, label, ShownLabel);
    // An unknown total shows a moving bar.
    const LONG_PTR style = GetWindowLongPtrW(Bar, GWL_STYLE);
    const bool moving = (style & PBS_MARQUEE) != 0;
    if (progress.Total == 0) {
        if (!moving) {
            SetWindowLongPtrW(Bar, GWL_STYLE, style | PBS_MARQUEE);
            SendMessageW(Bar, PBM_SETMARQUEE, TRUE, 50);
        }
    } else {
        if (moving) {
            SetWindowLongPtrW(Bar, GWL_STYLE, style & ~static_cast<LONG_PTR>(PBS_MARQUEE));
        }
        // The bar takes a 32-bit range, so a larger total is cut to INT_MAX. The position is held
        // to the total: 120 done of 100 shows as 100.
        const int total = static_cast<int>(std::min<std::size_t>(progress.Total, INT_MAX));
        SendMessageW(Bar, PBM_SETRANGE32, 0, total);
        SendMessageW(Bar, PBM_SETPOS, static_cast<WPARAM>(std::min(progress.Done, progress.Total)),
                     0);
    }
    EnableWindow(Annuler, progress.CanStop ? TRUE : FALSE);
}

void TFormProgression::SetTextIfChanged(HWND control, const std::string& text, std::string& shown) {
    if (text != shown) {
        SetWindowTextW(control, WideOf1252(text).c_str());
        shown = text;
    }
}

// The window repaints; the owner is disabled while the progress shows, so
// only "Annuler" takes a click.
void TFormProgression::TakeMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        // PeekMessageW has taken WM_QUIT off the queue, so it is posted again for the outer
        // message loop. Without the break, this loop would keep fetching it.
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        // Handles the dialog keys, such as Tab, Enter and Escape, which a plain window would not
        // get.
        if (!IsDialogMessageW(Form, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

void TFormProgression::End() {
    Pace.End();
    Cancelled = false;
    // The owner is enabled before the window goes; otherwise Windows could not activate it and
    // might bring another program forward.
    if (OwnerDisabled) {
        EnableWindow(Owner, TRUE);
        OwnerDisabled = false;
    }
    if (Form != nullptr) {
        DestroyWindow(Form);
        Form = nullptr;
        // The controls were destroyed along with their parent.
        Label = Bar = Annuler = nullptr;
        // A new window starts with empty texts; a remembered one would keep the same text from
        // being set again.
        ShownTitle.clear();
        ShownLabel.clear();
    }
    if (Font != nullptr) {
        // Deleted last, once no control uses it.
        DeleteObject(Font);
        Font = nullptr;
    }
}
