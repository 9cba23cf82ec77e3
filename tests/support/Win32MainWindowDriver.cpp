// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// The Windows window under the main form's suite: the notifications and
// messages its controls send when the user clicks, types and moves the
// focus, read back from the controls themselves.
#include <windows.h>

#include <commctrl.h>

#include "accounts/AccountDatabase.h"
#include "support/MainWindowDriver.h"
#include "win32/Controls.h"
#include "win32/FConcordix.h"
#include "win32/WinText.h"

namespace {

// Owns one window and plays its user by sending it the messages and notifications its controls
// would send, by moving the real focus, or by calling its drop handlers directly. What is sent is
// handled before the call returns, but what the window posts waits in the queue until Pump()
// empties it. All of this belongs on the thread that created the window, since focus, activation
// and the message queue are kept per thread.
class TWin32MainWindowDriver final : public TMainWindowDriver {
public:
    TWin32MainWindowDriver(std::unique_ptr<TAccountDatabase> database, int openStatus,
                           TImportUserInterface& answers, const std::string& openDetail)
        : Window(std::move(database), openStatus, &answers, openDetail) {
        ShowWindow(Window.Handle(), SW_SHOW);
        SetForegroundWindow(Window.Handle());
        // Handles what showing and activating have posted, so that the first step finds the window
        // settled.
        Pump();
    }

    TMainForm& Form() override { return Window.MainForm(); }

    std::string Shown(TShownText what) override {
        switch (what) {
        case TShownText::LabelRienAFaire:
            return FromWide(WindowText(Window.LabelRienAFaire));
        case TShownText::LabelDejaBon:
            return FromWide(WindowText(Window.LabelDejaBon));
        case TShownText::LabelAFaireMineur:
            return FromWide(WindowText(Window.LabelAFaireMineur));
        case TShownText::LabelAFaire:
            return FromWide(WindowText(Window.LabelAFaire));
        case TShownText::StatusPanel0:
            return FromWide(Window.StatusText(0));
        case TShownText::StatusPanel1:
            return FromWide(Window.StatusText(1));
        case TShownText::ListViewUsersToolTip:
            return FromWide(Window.ToolTipText(Window.ListViewUsers));
        case TShownText::ListViewRebusToolTip:
            return FromWide(Window.ToolTipText(Window.ListViewRebus));
        }
        // Reached only for a value outside those listed; without a default, a compiler that checks
        // enum switches can point out a missing case.
        return {};
    }
    int RowCount(TList list) override { return ListView_GetItemCount(View(list)); }
    std::string Cell(TList list, int row, int column) override {
        // Holds 255 characters and the terminating null; the control cuts a longer text to fit.
        wchar_t text[256] = L"";
        ListView_GetItemText(View(list), row, column, text, 256);
        return FromWide(text);
    }
    // The image index that the list holds for the row is taken as the mark's number, so the image
    // list must keep the marks in that order.
    int MarkShown(int accountRow) override {
        LVITEMW item{};
        item.mask = LVIF_IMAGE;
        item.iItem = accountRow;
        ListView_GetItem(Window.ListViewUsers, &item);
        return item.iImage;
    }
    int SelectedRow(TList list) override { return TFormConcordix::SelectedRow(View(list)); }
    bool Enabled(THintedControl control) override { return IsWindowEnabled(Control(control)); }
    // GetFocus() sees only the windows of the calling thread, and gives null when none of them has
    // the focus.
    bool HasFocus(THintedControl control) override { return GetFocus() == Control(control); }
    // Closing destroys the native window while this driver's object lives on, so the handle itself
    // has to be asked.
    bool Open() override { return IsWindow(Window.Handle()) && Window.Handle() != nullptr; }

    void SelectRow(TList list, int row) override { TFormConcordix::SelectRow(View(list), row); }
    void Click(THintedControl button) override {
        HWND control = Control(button);
        // Built as a button tells its parent of a click: the control's identifier in the low word,
        // BN_CLICKED in the high word and the button's handle in lParam. The handler has finished
        // when SendMessageW returns, and Pump() then takes care of what it posted.
        SendMessageW(Window.Handle(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), BN_CLICKED),
                     reinterpret_cast<LPARAM>(control));
        Pump();
    }
    void MoveFocusTo(THintedControl control) override {
        SetFocus(Control(control));
        Pump();
    }
    void MoveFocusAway() override {
        // The main window takes the focus itself, so the control that had it receives its loss of
        // focus while the window stays active.
        SetFocus(Window.Handle());
        Pump();
    }
    void LeaveAndComeBack() override {
        // The activation goes to another window of the program, then back.
        HWND other = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10,
                                     nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        // SetActiveWindow() works on windows of the calling thread, hence a small popup of this
        // program. Each change is pumped before the next, so that the window sees a full departure
        // and then a full return.
        SetActiveWindow(other);
        Pump();
        SetActiveWindow(Window.Handle());
        Pump();
        // Destroyed only once the main window is active again, so that its end does not move the
        // activation by itself.
        DestroyWindow(other);
        Pump();
    }
    void Drop(TList source, TList target, int row) override {
        HWND onto = View(target);
        // Must come before the rectangle is read: the coordinates are relative to the list's
        // client area and change when it scrolls. FALSE asks for the whole row to be visible, not
        // just a part of it.
        ListView_EnsureVisible(onto, row, FALSE);
        RECT rect{};
        ListView_GetItemRect(onto, row, &rect, LVIR_BOUNDS);
        // The middle of the whole row: a rectangle from 0 to 200 across and from 40 to 60 down
        // gives the point (100, 50).
        const POINT point{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
        if (target == TList::Accounts) {
            Window.ListViewUsersDragDrop(View(source), point);
        } else {
            Window.ListViewRebusDragDrop(View(source), point);
        }
    }
    // Plays the notification by which a list tells its parent of a key, without moving the focus
    // to the list first.
    void PressDelete() override {
        NMLVKEYDOWN key{};
        key.wVKey = VK_DELETE;
        Notify(Window.ListViewUsers, LVN_KEYDOWN, key.hdr);
    }
    void ClickColumn(TList list, int column) override {
        NMLISTVIEW click{};
        // A click on a header concerns no row, which the notification expresses with -1; the
        // column travels in iSubItem.
        click.iItem = -1;
        click.iSubItem = column;
        Notify(View(list), LVN_COLUMNCLICK, click.hdr);
    }
    void RequestClose() override {
        // The window may refuse WM_CLOSE and stay open, which Open() then shows.
        SendMessageW(Window.Handle(), WM_CLOSE, 0, 0);
        Pump();
    }
    void OpenFile(const std::string& utf8Path) override { Window.MainForm().OpenFile(utf8Path); }

private:
    HWND View(TList list) {
        return list == TList::Accounts ? Window.ListViewUsers : Window.ListViewRebus;
    }
    HWND Control(THintedControl control) { return Window.ControlOf(control); }
    // Fills in the header and sends it as the control would. `header` must be the first member of
    // its notification structure, because the receiver casts the pointer back to the whole
    // structure to read the key or column. That structure may live on the caller's stack, as
    // SendMessageW returns only after the handling.
    void Notify(HWND control, UINT code, NMHDR& header) {
        header.hwndFrom = control;
        header.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(control));
        header.code = code;
        SendMessageW(Window.Handle(), WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
    }
    // The messages the window posted to itself, handled; the program's quit
    // message is left for nobody.
    static void Pump() {
        MSG message;
        // The null handle takes the messages of every window of the thread, and PeekMessageW
        // returns at once when the queue is empty, so this never waits for new ones.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                continue;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }

    TFormConcordix Window;
};

} // namespace

// The database passes through the driver into the window, and a null one is handed on with the
// status and detail of its failed opening.
std::unique_ptr<TMainWindowDriver> OpenMainWindow(std::unique_ptr<TAccountDatabase> database,
                                                  int openStatus, TImportUserInterface& answers,
                                                  const std::string& openDetail) {
    return std::make_unique<TWin32MainWindowDriver>(std::move(database), openStatus, answers,
                                                    openDetail);
}
