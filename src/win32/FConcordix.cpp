// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "win32/FConcordix.h"

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <climits>
#include <iostream>
#include <vector>

#include "accounts/AccountDatabase.h"
#include "forms/FormTexts.h"
#include "forms/MainFormLayout.h"
#include "reconcile/BirthDates.h"
#include "system/WideTextWindows.h"
#include "win32/Controls.h"
#include "win32/FAidehtml.h"
#include "win32/FConnexion.h"
#include "win32/FFileDialog.h"
#include "win32/FMotDePasse.h"
#include "win32/MarkImages.h"
#include "win32/Win32UserInterface.h"
#include "win32/WinText.h"

namespace {

// Runs the main window: it creates the controls, places them for the monitor's resolution and
// turns Windows messages into calls to Presenter, which calls back to show texts, rows and focus.
// The two lists store no rows; they ask for their cells when they draw, and GetDisplayInfo reads
// them from State(). The sizes that the splitters change are kept in pixels at 96 dpi, and Layout
// derives the positions from them. RunWindow opens the directory, creates the window and runs the
// message loop until the window is destroyed.
constexpr wchar_t ClassName[] = L"TFormConcordix";

// The identifier of a control of THintedControl.
constexpr int IdOf(THintedControl control) {
    // An enumerator of value 0 gives 1001, the next one 1002: clear of IDOK and IDCANCEL, which
    // the dialog keys send, and small enough for the 16 bits that WM_COMMAND has for an
    // identifier.
    return 1001 + static_cast<int>(control);
}
constexpr int IdEditNomFich = IdOf(THintedControl::EditNomFich);

constexpr UINT_PTR DragScrollTimer = 1;

// The window's client area at 96 dpi, and the heights of its docked parts.
constexpr int DesignWidth = MainFormLayout::ClientWidth;
constexpr int DesignHeight = MainFormLayout::ClientHeight;
constexpr int Panel1Height = MainFormLayout::Panel1Height;
constexpr int Panel2Height = MainFormLayout::Panel2Height;
// The height at the start is also the least one: MoveSplitter does not go below it, nor below
// GroupBox3WidthAtStart for the width.
constexpr int PanelHautHeightAtStart = MainFormLayout::PanelHautHeight;
constexpr int Panel3Height = MainFormLayout::Panel3Height;
constexpr int GroupBox3WidthAtStart = MainFormLayout::GroupBox3Width;

// Where a list sits inside its group box: below the caption, inside the frame.
RECT ListInGroup(RECT group, int dpi) {
    // At 96 dpi a group from (0, 0) to (200, 100) gives a list from (6, 15) to (194, 94).
    return RECT{group.left + Scaled(6, dpi), group.top + Scaled(15, dpi),
                group.right - Scaled(6, dpi), group.bottom - Scaled(6, dpi)};
}

void Place(HWND control, const RECT& rect) {
    MoveWindow(control, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
}

// The width of a control's text in `font`.
int TextWidth(HWND control, HFONT font) {
    const std::wstring text = WindowText(control);
    HDC dc = GetDC(control);
    // Text is measured with the font selected in the device context, not with the control's own.
    // The previous font is put back before the context is released.
    HGDIOBJ previous = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, previous);
    ReleaseDC(control, dc);
    return size.cx;
}

void CopyCell(LVITEMW& item, const std::wstring& text) {
    // Without a buffer there is nothing to write. The test also keeps cchTextMax - 1 from turning
    // into a huge unsigned count below.
    if (item.pszText == nullptr || item.cchTextMax <= 0) {
        return;
    }
    // One place is kept for the final null: a buffer of 5 characters takes "Mart" out of "Martin".
    const std::size_t length = std::min(text.size(), static_cast<std::size_t>(item.cchTextMax - 1));
    std::copy_n(text.data(), length, item.pszText);
    item.pszText[length] = L'\0';
}

// A list's number of rows, the rows on screen left as they are.
void SetRowCount(HWND list, std::size_t count) {
    // Set only when it changed: a count set again still sets the scroll bar
    // again, and under Wine each costs a round trip to the screen (a write
    // of 30 000 rows spent most of its time there).
    const int rows = static_cast<int>(count);
    if (ListView_GetItemCount(list) != rows) {
        ListView_SetItemCountEx(list, rows, LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
    }
}

// Draws again the rows of `rows` that are on screen, from the first to the
// last of them. The rows of a write are spread over the whole list: the rows
// between the first and the last changed one would cover the screen each
// time, and under Wine each row made to redraw is a call to its server.
void RedrawRowsOnScreen(HWND list, const std::vector<int>& rows) {
    const int top = ListView_GetTopIndex(list);
    // The row after the last whole one is included, as it may show in part. With row 10 at the top
    // and 20 rows a page, the changed rows 3, 12, 25 and 400 give a redraw from 12 to 25.
    const int bottom = top + ListView_GetCountPerPage(list);
    int first = INT_MAX;
    int last = -1;
    for (const int row : rows) {
        if (row >= top && row <= bottom) {
            first = std::min(first, row);
            last = std::max(last, row);
        }
    }
    if (last >= 0) {
        ListView_RedrawItems(list, first, last);
    }
}

} // namespace

// The order of the steps matters: the window exists before its resolution is read, the fonts
// before the controls, the status bar before Ui, and Ui before Presenter. Until Presenter is set,
// WindowProc leaves the messages to Windows, so none reaches a half-built form.
TFormConcordix::TFormConcordix(std::unique_ptr<TAccountDatabase> database, int openStatus,
                               TImportUserInterface* answers, std::string openDetail) {
    // Runs once for the whole program, at the first form: registering the same class name a second
    // time would fail.
    static const ATOM registered = [] {
        INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES |
                                                            ICC_PROGRESS_CLASS |
                                                            ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&controls);
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = WindowProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        // Windows accepts a system colour in place of a brush when it is given as the colour's
        // number plus one.
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        windowClass.lpszClassName = ClassName;
        return RegisterClassExW(&windowClass);
    }();
    (void)registered;
    // The last argument, this, comes back with WM_NCCREATE, where WindowProc stores it in the
    // window.
    Form = CreateWindowExW(WS_EX_CONTROLPARENT, ClassName, Fr(FormConcordixTexts::Caption).c_str(),
                           WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, DesignWidth,
                           DesignHeight, nullptr, nullptr, GetModuleHandleW(nullptr), this);
    Dpi = WindowDpi(Form);
    CreateFonts();
    CreateControls();
    Ui = std::make_unique<TWin32UserInterface>(Form, StatusBar1, answers);
    Presenter = std::make_unique<TMainForm>(*this, *Ui, std::move(database), openStatus,
                                            std::move(openDetail));
    CreateLists();
    // Presenter exists by now, so a WM_SIZE goes to HandleMessage and runs Layout, which needs the
    // controls, the fonts and the columns made above.
    FitFormToScreen(Form, DesignWidth, DesignHeight, true);
    Presenter->Start();
}

TFormConcordix::~TFormConcordix() {
    // Form is null when WM_DESTROY has already been handled. Otherwise the pointer is taken off
    // the window first, so that messages sent during its destruction go to DefWindowProcW and not
    // to a form that is being destroyed.
    if (Form != nullptr) {
        SetWindowLongPtrW(Form, GWLP_USERDATA, 0);
        DestroyWindow(Form);
    }
    // Deleted after the window, whose controls draw with it.
    DeleteObject(Font);
    if (MarkImages != nullptr) {
        ImageList_Destroy(MarkImages);
    }
    for (HICON icon : MarkIcons) {
        DestroyIcon(icon);
    }
}

void TFormConcordix::CreateCommandButtons(TBand band) {
    // Buttons are made in the order of MainFormCommands, which is then their Tab order within the
    // band. Each goes into Controls at its enumerator's position and gets the matching identifier;
    // OnCommand needs both to find the command again.
    for (const TMainFormCommand& command : MainFormCommands) {
        if (BandOf(command) != band) {
            continue;
        }
        // A caption with a line break needs BS_MULTILINE to show on two lines. BS_NOTIFY, given to
        // all of these buttons, makes them report focus changes, which OnCommand passes on to
        // Presenter.
        const bool twoLines =
            std::string_view(command.Caption).find('\n') != std::string_view::npos;
        Controls[static_cast<std::size_t>(command.Button)] =
            CreateControl(Form, L"BUTTON", Fr(command.Caption),
                          BS_PUSHBUTTON | BS_NOTIFY | WS_TABSTOP | (twoLines ? BS_MULTILINE : 0),
                          IdOf(command.Button), Font);
    }
}

void TFormConcordix::CreateFonts() {
    // A later call replaces the font of the previous resolution. Controls keep the handle they
    // were given, so the new one has to be sent to those that exist, as ChangeDpi does.
    if (Font != nullptr) {
        DeleteObject(Font);
    }
    Font = CreateFormFont(Dpi);
}

void TFormConcordix::CreateControls() {
    namespace T = FormConcordixTexts;
    // In the order of the Tab key, each group box before what it holds.
    Panel1 = CreateControl(Form, L"STATIC", Fr(T::Purpose), SS_CENTER | SS_CENTERIMAGE, -1, Font);
    Label1 = CreateControl(Form, L"STATIC", Fr(T::Label1), SS_LEFT, -1, Font);
    EditNomFich = CreateControl(Form, L"EDIT", L"", ES_AUTOHSCROLL | WS_TABSTOP, IdEditNomFich,
                                Font, WS_EX_CLIENTEDGE);
    CreateCommandButtons(TBand::Panel2);
    Label3 = CreateControl(Form, L"STATIC", Fr(T::Label3), SS_LEFT, -1, Font);
    Bevel1 = CreateControl(Form, L"STATIC", L"", SS_ETCHEDHORZ, -1, nullptr);
    GroupBox3 = CreateControl(Form, L"BUTTON", Fr(T::GroupBox3), BS_GROUPBOX, -1, Font);
    CreateCommandButtons(TBand::GroupBox3);
    GroupBoxResume = CreateControl(Form, L"BUTTON", Fr(T::GroupBoxResume), BS_GROUPBOX, -1, Font);
    for (HWND& image : Images) {
        image = CreateControl(Form, L"STATIC", L"", SS_ICON | SS_REALSIZEIMAGE, -1, nullptr);
    }
    for (HWND* label : {&LabelRienAFaire, &LabelDejaBon, &LabelAFaireMineur, &LabelAFaire}) {
        *label =
            CreateControl(Form, L"STATIC", Fr(T::CounterAtStart), SS_LEFT | SS_NOPREFIX, -1, Font);
    }
    GroupBox4 = CreateControl(Form, L"BUTTON", Fr(T::GroupBox4), BS_GROUPBOX, -1, Font);
    // LVS_OWNERDATA makes a list keep only its number of rows and ask for the cells with
    // LVN_GETDISPINFOW. LVS_SINGLESEL is what lets SelectedRow stop at the first row it finds.
    const DWORD listStyle = LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL | LVS_SHOWSELALWAYS |
                            WS_TABSTOP | WS_CLIPSIBLINGS;
    ListViewRebus = CreateControl(Form, WC_LISTVIEWW, L"", listStyle,
                                  IdOf(THintedControl::ListViewRebus), Font, WS_EX_CLIENTEDGE);
    GroupBox1 = CreateControl(Form, L"BUTTON", Fr(T::GroupBox1), BS_GROUPBOX, -1, Font);
    ListViewUsers = CreateControl(Form, WC_LISTVIEWW, L"", listStyle,
                                  IdOf(THintedControl::ListViewUsers), Font, WS_EX_CLIENTEDGE);
    CreateCommandButtons(TBand::Panel3);
    // These three are not commands, so CreateCommandButtons has not entered them; HintedControlOf
    // recognises a control only by its place in this array.
    Controls[static_cast<std::size_t>(THintedControl::EditNomFich)] = EditNomFich;
    Controls[static_cast<std::size_t>(THintedControl::ListViewRebus)] = ListViewRebus;
    Controls[static_cast<std::size_t>(THintedControl::ListViewUsers)] = ListViewUsers;
    // Placed by Layout at its designed height; a text cut short shows whole
    // in the part's tooltip.
    StatusBar1 =
        CreateControl(Form, STATUSCLASSNAMEW, L"",
                      SBARS_SIZEGRIP | SBT_TOOLTIPS | CCS_NORESIZE | CCS_NOPARENTALIGN, -1, Font);

    // The lists' tooltips: the person counts.
    ToolTip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                              WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, Form, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    for (HWND list : {ListViewUsers, ListViewRebus}) {
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof(tool);
        // TTF_IDISHWND says that uId is a window, here the whole list, and TTF_SUBCLASS lets the
        // tooltip watch that list's mouse messages by itself. ShowToolTip and ToolTipText find the
        // tool again by the same pair of hwnd and uId.
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = Form;
        tool.uId = reinterpret_cast<UINT_PTR>(list);
        tool.lpszText = const_cast<wchar_t*>(L"");
        SendMessageW(ToolTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    // Setting a greatest width also allows a tooltip to run over several lines.
    SendMessageW(ToolTip, TTM_SETMAXTIPWIDTH, 0, Scaled(400, Dpi));
    // The account list's tooltip follows the row under the mouse.
    SetWindowSubclass(ListViewUsers, ListMouseProc, 0, reinterpret_cast<DWORD_PTR>(this));
    // The group boxes under what they hold, and drawing only around it.
    // The last one goes lowest: "Travail à faire" stays above the group holding it.
    for (HWND group : {GroupBoxResume, GroupBox3, GroupBox4, GroupBox1}) {
        SetWindowLongPtrW(group, GWL_STYLE, GetWindowLongPtrW(group, GWL_STYLE) | WS_CLIPSIBLINGS);
        SetWindowPos(group, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
}

void TFormConcordix::ScaleImages() {
    // The dots of the counters and the lists at the window's resolution.
    const int size = Scaled(16, Dpi);
    // The same index serves the icon, its picture control and, in Layout, the counter label beside
    // it. The control gets its new icon before the old one is destroyed, so it does not refer to
    // one that is gone.
    for (std::size_t mark = 0; mark < 4; ++mark) {
        HICON previous = MarkIcons[mark];
        MarkIcons[mark] = CreateMarkIcon(static_cast<int>(mark), size);
        SendMessageW(Images[mark], STM_SETICON, reinterpret_cast<WPARAM>(MarkIcons[mark]), 0);
        if (previous != nullptr) {
            DestroyIcon(previous);
        }
    }
    // Null on the first call, from CreateLists. Later the list view is given the new images before
    // the old ones are destroyed.
    HIMAGELIST previous = MarkImages;
    MarkImages = CreateMarkImages(size, false);
    // The marks are the rows' images, which the window gives with their texts.
    ListView_SetImageList(ListViewUsers, MarkImages, LVSIL_SMALL);
    if (previous != nullptr) {
        ImageList_Destroy(previous);
    }
}

void TFormConcordix::CreateLists() {
    for (HWND list : {ListViewUsers, ListViewRebus}) {
        ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    }
    const auto addColumns = [this](HWND list, const auto& columns) {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            // Not const, because LVCOLUMNW takes a writable pointer. The string has to live only
            // until the column is inserted, as the list copies the text.
            std::wstring header = Fr(columns[i].Header);
            LVCOLUMNW column{};
            column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
            column.pszText = header.data();
            column.cx = Scaled(columns[i].Width, Dpi);
            // This number comes back as iSubItem when the list asks for a cell, draws one or
            // reports a click on a header. The order of the column tables must therefore match the
            // texts in GetDisplayInfo and the date columns in CustomDraw.
            column.iSubItem = static_cast<int>(i);
            ListView_InsertColumn(list, static_cast<int>(i), &column);
        }
    };
    addColumns(ListViewUsers, AccountColumns);
    addColumns(ListViewRebus, NotFoundColumns);
    ScaleImages();
    Layout();
}

// Works out the positions afresh from the client area, Dpi and the two sizes that the splitters
// change, so it can be called again after a change to any of them. It also refreshes Splitter1 and
// Splitter2, the rectangles against which SplitterUnderCursor tests the mouse.
void TFormConcordix::Layout() {
    namespace L = MainFormLayout;
    RECT client{};
    GetClientRect(Form, &client);
    const int width = client.right;
    const int d = Dpi;
    const auto s = [d](int pixels) { return Scaled(pixels, d); };
    // A control of the table, from the top-left corner of its band.
    const auto place = [this, s](HWND control, std::string_view name, POINT band) {
        const TControlPlace& at = PlaceOf(name);
        Place(control, RECT{band.x + s(at.Left), band.y + s(at.Top), band.x + s(at.Left + at.Width),
                            band.y + s(at.Top + at.Height)});
    };
    const int statusHeight = s(L::StatusBarHeight);
    Place(StatusBar1, RECT{0, client.bottom - statusHeight, width, client.bottom});
    // Called once the bar is in place, since its parts are computed from its width.
    FitStatusParts();

    Place(Panel1, RECT{0, 0, width, s(L::Panel1Height)});
    const POINT panel2{0, s(L::Panel1Height)};
    // The edit box starts where the label's text ends, when Tahoma makes it
    // longer than designed; the button keeps its place beside the box.
    const TControlPlace& edit = PlaceOf("EditNomFich");
    const int labelWidth = TextWidth(Label1, Font);
    // The shift goes only to the right: a label of 150 pixels, a gap of 8 and a box designed at
    // 140 give 18. With a label of 120 the difference is -12 and the shift stays 0.
    const int shift = std::max(0, labelWidth + s(L::EditNomFichGap) - s(edit.Left));
    Place(Label1, RECT{0, panel2.y + s(8), labelWidth, panel2.y + s(8 + 13)});
    place(EditNomFich, "EditNomFich", POINT{panel2.x + shift, panel2.y});
    for (const auto& [control, name] : {std::pair{Label3, "Label3"}, std::pair{Bevel1, "Bevel1"}}) {
        // Across the whole width.
        const TControlPlace& at = PlaceOf(name);
        Place(control, RECT{0, panel2.y + s(at.Top), width, panel2.y + s(at.Top + at.Height)});
    }

    const int haut = panel2.y + s(L::Panel2Height);
    // The member PanelHautHeight is the current height, which Splitter1 changes;
    // L::PanelHautHeight, used below for the summary, is the designed one.
    const int hautBottom = haut + s(PanelHautHeight);
    const RECT groupBox3{0, haut, s(GroupBox3Width), hautBottom};
    Splitter2 = RECT{groupBox3.right, haut, groupBox3.right + s(L::SplitterSize), hautBottom};
    Place(GroupBox3, groupBox3);
    // The work summary stays at the bottom of its group when the splitter
    // makes the group taller.
    const TControlPlace& summary = PlaceOf("GroupBoxResume");
    // The distance to the bottom stays as designed: with a designed height of 200 and a top of
    // 120, the summary starts 80 pixels above hautBottom, whatever the current height.
    const POINT resume{s(summary.Left), hautBottom - s(L::PanelHautHeight - summary.Top)};
    Place(GroupBoxResume,
          RECT{resume.x, resume.y, resume.x + s(summary.Width), resume.y + s(summary.Height)});
    // Matched by position with Images and the counter labels. The numbers in these names do not
    // follow each other, and putting them in order would set dots beside the wrong counters.
    const char* dots[] = {"Image2", "Image4", "Image5", "Image3"};
    const char* counters[] = {"LabelRienAFaire", "LabelDejaBon", "LabelAFaireMineur",
                              "LabelAFaire"};
    const HWND counterLabels[] = {LabelRienAFaire, LabelDejaBon, LabelAFaireMineur, LabelAFaire};
    for (std::size_t i = 0; i < 4; ++i) {
        place(Images[i], dots[i], resume);
        place(counterLabels[i], counters[i], resume);
    }
    const RECT groupBox4{s(GroupBox3Width + L::SplitterSize), haut, width, hautBottom};
    Place(GroupBox4, groupBox4);
    Place(ListViewRebus, ListInGroup(groupBox4, d));

    // The bottom band is counted upwards from the status bar, and the account list's group gets
    // what is left between it and Splitter1: a taller window makes that list taller, not the upper
    // panel.
    const POINT panel3{0, client.bottom - statusHeight - s(L::Panel3Height)};
    Splitter1 = RECT{0, hautBottom, width, hautBottom + s(L::SplitterSize)};
    const RECT groupBox1{0, hautBottom + s(L::SplitterSize), width, panel3.y};
    Place(GroupBox1, groupBox1);
    Place(ListViewUsers, ListInGroup(groupBox1, d));
    // The commands' buttons: those of the file's row move with the edit box.
    for (const TMainFormCommand& command : MainFormCommands) {
        const TBand band = BandOf(command);
        // Places in the table count from the top-left corner of the command's band, so the same
        // left and top mean another spot in each band.
        const POINT origin = band == TBand::Panel2      ? POINT{panel2.x + shift, panel2.y}
                             : band == TBand::GroupBox3 ? POINT{0, haut}
                                                        : panel3;
        place(Button(command.Button), command.Place, origin);
    }
    // The bevel of the bottom band is painted on the window itself and has to be drawn again where
    // the band now is, its old trace erased.
    InvalidateRect(Form, nullptr, TRUE);
}

// Gives 1 for the bar above the account list, 2 for the one between the two upper groups and 0 for
// neither; MouseMessage keeps this number during the drag. The bars are areas of the window, not
// controls, hence the test on rectangles.
int TFormConcordix::SplitterUnderCursor() const {
    POINT cursor{};
    GetCursorPos(&cursor);
    ScreenToClient(Form, &cursor);
    if (PtInRect(&Splitter1, cursor)) {
        return 1;
    }
    return PtInRect(&Splitter2, cursor) ? 2 : 0;
}

void TFormConcordix::MoveSplitter(int x, int y) {
    // In pixels at 96 dpi, never smaller than what shows the buttons and the
    // work summary whole, and leaving room for the other side.
    RECT client{};
    GetClientRect(Form, &client);
    // Back to 96 dpi, the unit of the stored sizes: 1500 pixels at 144 dpi give 1000.
    const int width96 = client.right * 96 / Dpi;
    const int height96 = client.bottom * 96 / Dpi;
    if (DraggedSplitter == 1) {
        const int top96 = Panel1Height + Panel2Height;
        // The height is counted from the top of the upper panel, so top96 is taken off the mouse
        // position. The std::max keeps the upper limit from falling below the lower one in a small
        // window, which std::clamp does not allow.
        PanelHautHeight =
            std::clamp(y * 96 / Dpi - top96, PanelHautHeightAtStart,
                       std::max(PanelHautHeightAtStart, height96 - top96 - Panel3Height - 19 - 80));
    } else {
        // In a window 1000 pixels wide, with a starting width below 880, a drag to 950 stops at
        // 880. When the window is too narrow for that, both limits are the starting width and the
        // splitter does not move.
        GroupBox3Width = std::clamp(x * 96 / Dpi, GroupBox3WidthAtStart,
                                    std::max(GroupBox3WidthAtStart, width96 - 120));
    }
    Layout();
}

// The account list's height with its header, two rows and a horizontal
// scroll bar (its columns are wider than the smallest window).
int TFormConcordix::AccountListLeastHeight() const {
    RECT header{};
    GetWindowRect(ListView_GetHeader(ListViewUsers), &header);
    // The estimate for a number of rows includes parts that do not depend on it. The difference
    // between two rows and one leaves the height of a single row: 17 for estimates of 61 and 44.
    // HIWORD takes the height, the low word being the width.
    const auto heightFor = [this](int rows) {
        return static_cast<int>(HIWORD(ListView_ApproximateViewRect(ListViewUsers, -1, -1, rows)));
    };
    const int row = heightFor(2) - heightFor(1);
    // The header's rectangle is in screen coordinates, so only its height is used. The last term
    // is the sunken border, above and below.
    return (header.bottom - header.top) + 2 * row + GetSystemMetrics(SM_CYHSCROLL) +
           2 * GetSystemMetrics(SM_CYEDGE);
}

void TFormConcordix::PaintPanel3(HDC dc) {
    RECT client{};
    GetClientRect(Form, &client);
    RECT status{};
    GetWindowRect(StatusBar1, &status);
    // The same band as panel3 in Layout, worked out from the status bar's actual height. The bar's
    // rectangle is in screen coordinates, which does not matter as only a difference is taken.
    RECT panel3{0, client.bottom - (status.bottom - status.top) - Scaled(Panel3Height, Dpi),
                client.right, client.bottom - (status.bottom - status.top)};
    DrawEdge(dc, &panel3, BDR_RAISEDINNER, BF_RECT); // a raised bevel
}

LRESULT CALLBACK TFormConcordix::WindowProc(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
    // From this message on the window knows its form. Those that Windows sends earlier, such as a
    // first WM_GETMINMAXINFO, find a null pointer and take the default path below.
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* form = reinterpret_cast<TFormConcordix*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (form == nullptr || form->Presenter == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return form->HandleMessage(message, wParam, lParam);
}

LRESULT TFormConcordix::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE:
        Layout();
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(Form, &paint);
        PaintPanel3(dc);
        EndPaint(Form, &paint);
        return 0;
    }
    case WM_GETMINMAXINFO: {
        // No narrower than the three commands, no lower than the fixed parts
        // and two rows of the account list.
        auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
        // Computed for the client area, then widened by AdjustWindowRectEx, because ptMinTrackSize
        // counts the frame and the caption too. The 15 and 6 are the margins that ListInGroup
        // takes above and below the list. PanelHautHeight is the current height, so pulling
        // Splitter1 down also raises this minimum.
        RECT minimum{0, 0, Scaled(700, Dpi),
                     Scaled(Panel1Height + Panel2Height + PanelHautHeight +
                                MainFormLayout::SplitterSize + Panel3Height +
                                MainFormLayout::StatusBarHeight + 15 + 6,
                            Dpi) +
                         AccountListLeastHeight()};
        AdjustWindowRectEx(&minimum, WS_OVERLAPPEDWINDOW, FALSE, WS_EX_CONTROLPARENT);
        limits->ptMinTrackSize = POINT{minimum.right - minimum.left, minimum.bottom - minimum.top};
        return 0;
    }
    case WM_DPICHANGED:
        // The new resolution comes in wParam, and lParam points to the window rectangle that
        // Windows proposes for it.
        ChangeDpi(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
        return 0;
    case WM_COMMAND:
        OnCommand(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_NOTIFY:
        return OnNotify(*reinterpret_cast<NMHDR*>(lParam));
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            // The focus leaves with the window and comes back with it: the
            // status bar keeps what it shows.
            Presenter->WindowDeactivated();
        } else if (HWND focused = ControlOf(Presenter->FocusedControl());
                   IsWindowEnabled(focused)) {
            // Returning here skips DefWindowProcW, which would give the focus to the window
            // itself. When the control is disabled, that default is what happens.
            SetFocus(focused);
            return 0;
        }
        break;
    case WM_SETCURSOR:
        // The hourglass while the directory is written, over every control.
        if (Ui->Busy()) {
            // Child controls pass WM_SETCURSOR to their parent before acting on it, and TRUE stops
            // them from setting a cursor of their own.
            SetCursor(LoadCursorW(nullptr, IDC_WAIT));
            return TRUE;
        }
        if (reinterpret_cast<HWND>(wParam) == Form && LOWORD(lParam) == HTCLIENT &&
            SplitterUnderCursor() != 0) {
            SetCursor(LoadCursorW(nullptr, SplitterUnderCursor() == 1 ? IDC_SIZENS : IDC_SIZEWE));
            return TRUE;
        }
        break;
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        MouseMessage(message, lParam);
        return 0;
    case WM_TIMER:
        if (wParam == DragScrollTimer) {
            DragScrollStep();
        }
        return 0;
    case WM_CLOSE:
        // A refusal from CloseQuery leaves the window open. Otherwise DestroyWindow sends
        // WM_DESTROY before it returns, and the case below runs inside this one.
        if (Presenter->CloseQuery()) {
            DestroyWindow(Form);
        }
        return 0;
    case WM_DESTROY:
        // Cleared so that the destructor does not destroy the window a second time;
        // PostQuitMessage then ends the message loop of RunWindow.
        Form = nullptr;
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(Form, message, wParam, lParam);
}

void TFormConcordix::ChangeDpi(int dpi, const RECT& suggested) {
    // Moved to a monitor of another resolution: fonts, images and the
    // columns (as the user left them) scaled to it.
    const int previousDpi = Dpi;
    Dpi = dpi;
    for (HWND list : {ListViewUsers, ListViewRebus}) {
        const int columns = Header_GetItemCount(ListView_GetHeader(list));
        for (int column = 0; column < columns; ++column) {
            // From 96 to 144 dpi a column of 120 pixels becomes 180. The division comes last: in
            // whole numbers 144 / 96 alone would give 1 and leave the width unchanged.
            ListView_SetColumnWidth(list, column,
                                    ListView_GetColumnWidth(list, column) * Dpi / previousDpi);
        }
    }
    ScaleImages();
    CreateFonts();
    EnumChildWindows(
        Form,
        [](HWND child, LPARAM font) {
            // FALSE asks for no redraw yet, as Layout redraws at the end.
            SendMessageW(child, WM_SETFONT, static_cast<WPARAM>(font), FALSE);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(Font));
    SetWindowPos(Form, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    // Called even though a change of size already runs it through WM_SIZE: when the suggested
    // rectangle has the size the window had, no WM_SIZE comes.
    Layout();
}

void TFormConcordix::MouseMessage(UINT message, LPARAM lParam) {
    switch (message) {
    case WM_LBUTTONDOWN:
        // A splitter: Splitter1 moves the bottom of the upper panel,
        // Splitter2 the right edge of "Aide au rapprochement".
        DraggedSplitter = SplitterUnderCursor();
        if (DraggedSplitter != 0) {
            // The capture keeps the mouse messages coming when the cursor leaves the window during
            // the drag.
            SetCapture(Form);
        }
        break;
    case WM_MOUSEMOVE:
        if (DragSource != nullptr) {
            DragMove();
        } else if (DraggedSplitter != 0) {
            // Through short, because the cursor can be to the left of the window or above it:
            // LOWORD gives 65531 for -5, and the cast brings the sign back.
            MoveSplitter(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        }
        break;
    case WM_LBUTTONUP:
        if (DragSource != nullptr) {
            EndDrag(true);
        } else if (DraggedSplitter != 0) {
            DraggedSplitter = 0;
            ReleaseCapture();
        }
        break;
    case WM_CAPTURECHANGED:
        // The capture was lost before the button was released, so the drag ends without a drop.
        if (DragSource != nullptr) {
            EndDrag(false);
        }
        DraggedSplitter = 0;
        break;
    default:
        break;
    }
}

void TFormConcordix::OnCommand(int id, int code) {
    THintedControl control{};
    // An identifier without a control in Controls is ignored. This is the case of Escape, which
    // IsDialogMessageW sends as IDCANCEL.
    if (!HintedControlOf(GetDlgItem(Form, id), control)) {
        return;
    }
    // A notification code has a meaning only within its class of control, so the edit box's EN_
    // codes are tested together with its identifier. The last branch needs an entry in the command
    // table, and runs the member function that the entry names on Presenter.
    if (code == BN_SETFOCUS || (id == IdEditNomFich && code == EN_SETFOCUS)) {
        Presenter->FocusEntered(control);
    } else if (code == BN_KILLFOCUS || (id == IdEditNomFich && code == EN_KILLFOCUS)) {
        Presenter->FocusLeft();
    } else if (const TMainFormCommand* command = CommandOf(control);
               command != nullptr && code == BN_CLICKED) {
        (Presenter.get()->*command->Run)();
    }
}

LRESULT TFormConcordix::OnNotify(NMHDR& header) {
    const HWND list = header.hwndFrom;
    if (list != ListViewUsers && list != ListViewRebus) {
        return 0;
    }
    switch (header.code) {
    case LVN_GETDISPINFOW:
        // NMHDR is the first field of each of the larger notification structures, so the reference
        // can be cast once the code tells which one it is.
        GetDisplayInfo(list, reinterpret_cast<NMLVDISPINFOW&>(header).item);
        return 0;
    case NM_CUSTOMDRAW:
        return list == ListViewUsers ? CustomDraw(reinterpret_cast<NMLVCUSTOMDRAW&>(header))
                                     : CDRF_DODEFAULT;
    case NM_SETFOCUS:
        Presenter->FocusEntered(list == ListViewUsers ? THintedControl::ListViewUsers
                                                      : THintedControl::ListViewRebus);
        return 0;
    case NM_KILLFOCUS:
        Presenter->FocusLeft();
        return 0;
    case LVN_BEGINDRAG:
        BeginDrag(list);
        return 0;
    case LVN_KEYDOWN:
        // The Delete key acts on the account list only; in the other list it has no effect here.
        if (list == ListViewUsers && reinterpret_cast<NMLVKEYDOWN&>(header).wVKey == VK_DELETE) {
            Presenter->DeleteSelectedAccount();
        }
        return 0;
    case LVN_COLUMNCLICK: {
        const int column = reinterpret_cast<NMLISTVIEW&>(header).iSubItem;
        if (list == ListViewUsers) {
            Presenter->SortAccountsByColumn(column);
        } else {
            Presenter->SortNotFoundByColumn(column);
        }
        return 0;
    }
    default:
        return 0;
    }
}

void TFormConcordix::GetDisplayInfo(HWND list, LVITEMW& item) {
    if (item.iItem < 0) {
        return;
    }
    const auto row = static_cast<std::size_t>(item.iItem);
    if (list == ListViewUsers) {
        // Rows are read live from State(), while the list knows only the count last given to it.
        // Between a change and the next ShowRows it may ask for a row that is gone, and the item
        // is then left as it came.
        if (row >= State().Accounts().size()) {
            return;
        }
        const TAccountRow& account = State().Accounts()[row];
        if ((item.mask & LVIF_IMAGE) != 0) {
            // The numeric value of Mark is the position in MarkImages, so the enumerators and the
            // images must keep the same order. Only the first column gets a mark.
            item.iImage = item.iSubItem == 0 ? static_cast<int>(account.Mark) : -1;
        }
        if ((item.mask & LVIF_TEXT) != 0) {
            // In column order: 0 to 3 describe the account, 4 to 6 the person paired with it. In a
            // row without a person the last three cells are written as empty text.
            const TRowText* texts[] = {&account.Login,       &account.Surname,
                                       &account.GivenNames,  &account.BirthDate,
                                       &account.NewSurname,  &account.NewGivenNames,
                                       &account.NewBirthDate};
            if (item.iSubItem >= 0 && item.iSubItem < 7) {
                const bool personColumn = item.iSubItem >= 4;
                CopyCell(item, personColumn && !account.HasPerson
                                   ? std::wstring()
                                   : WideOf1252(*texts[item.iSubItem]));
            }
        }
        return;
    }
    // This list has no marks, so a request that does not ask for text has nothing to fill in.
    if (row >= State().NotFound().size() || (item.mask & LVIF_TEXT) == 0) {
        return;
    }
    const TNotFoundRow person = State().NotFound()[row];
    const std::string_view texts[] = {person.Surname, person.GivenNames, person.BirthDate};
    if (item.iSubItem >= 0 && item.iSubItem < 3) {
        CopyCell(item, WideOf1252(texts[item.iSubItem]));
    }
}

LRESULT TFormConcordix::CustomDraw(NMLVCUSTOMDRAW& draw) {
    switch (draw.nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
        // The control goes stage by stage, and each answer opens the next one: without this return
        // and the one below, the sub-item stage, where the colour is chosen, would not come.
        return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT:
        return CDRF_NOTIFYSUBITEMDRAW;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
        // A person paired with an account of another birth date: both dates
        // stand out in orange, a warning, not the red of the marks.
        const auto row = static_cast<std::size_t>(draw.nmcd.dwItemSpec);
        const bool dateColumn = draw.iSubItem == 3 || draw.iSubItem == 6;
        // Set for each cell and not only for the dates, because the colour would otherwise carry
        // over to the cells drawn next. Columns 3 and 6 are BirthDate and NewBirthDate in
        // GetDisplayInfo. CDRF_NEWFONT makes the control take up the change.
        draw.clrTextBk = dateColumn && row < State().Accounts().size() &&
                                 BirthDatesDiffer(State().Accounts()[row])
                             ? RGB(255, 200, 120)
                             : CLR_DEFAULT;
        return CDRF_NEWFONT;
    }
    default:
        return CDRF_DODEFAULT;
    }
}

void TFormConcordix::ShowToolTip(HWND list, int row) {
    // A person paired with an account of another birth date: the row says
    // which dates they are; elsewhere the list gives its person count.
    std::string text;
    // Row -1, when the mouse is over no row, and the other list skip this step; text then stays
    // empty and the general text is used.
    if (list == ListViewUsers && row >= 0 &&
        static_cast<std::size_t>(row) < State().Accounts().size()) {
        text = BirthDatesDifferText(State().Accounts()[static_cast<std::size_t>(row)]);
    }
    // Index 0 is the account list and 1 the other one, as SetText stores them. The string is not
    // const because lpszText is a writable pointer.
    std::wstring wide =
        text.empty() ? ListToolTips[list == ListViewUsers ? 0 : 1] : WideOf1252(text);
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.hwnd = Form;
    tool.uId = reinterpret_cast<UINT_PTR>(list);
    tool.lpszText = wide.data();
    SendMessageW(ToolTip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

LRESULT CALLBACK TFormConcordix::ListMouseProc(HWND list, UINT message, WPARAM wParam,
                                               LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    if (message == WM_MOUSEMOVE) {
        auto* form = reinterpret_cast<TFormConcordix*>(data);
        LVHITTESTINFO hit{};
        hit.pt = POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        const int row = ListView_HitTest(list, &hit);
        const int hovered = (hit.flags & LVHT_ONITEM) != 0 ? row : -1;
        // Mouse moves come in great numbers, so the tooltip is updated only when the row changes.
        // Leaving the rows gives -1, which brings the general text back.
        if (hovered != form->HoveredRow) {
            form->HoveredRow = hovered;
            form->ShowToolTip(list, hovered);
        }
    } else if (message == WM_NCDESTROY) {
        // WM_NCDESTROY is the list's last message, the time to take the subclass off. Like the
        // others, it still goes on to the list's own procedure.
        RemoveWindowSubclass(list, ListMouseProc, 0);
    }
    return DefSubclassProc(list, message, wParam, lParam);
}

int TFormConcordix::SelectedRow(HWND list) {
    // One row at most is selected, and it is the last one clicked or set;
    // a search for it would walk every row before it (under Wine, every row
    // of the list when none is selected).
    if (ListView_GetSelectedCount(list) == 0) {
        return -1;
    }
    // The mark can stay on a row that is no longer selected, so the row's state is checked before
    // the mark is used. The search below is the last resort.
    const int mark = ListView_GetSelectionMark(list);
    if (mark >= 0 && ListView_GetItemState(list, mark, LVIS_SELECTED) != 0) {
        return mark;
    }
    return ListView_GetNextItem(list, -1, LVNI_SELECTED);
}

void TFormConcordix::SelectRow(HWND list, int row) {
    // Index -1 means all rows. With a negative row the method stops after this, and nothing stays
    // selected.
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    if (row >= 0) {
        ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED,
                              LVIS_SELECTED | LVIS_FOCUSED);
        // SelectedRow looks at the mark first, so setting it here spares the search.
        ListView_SetSelectionMark(list, row);
    }
}

int TFormConcordix::RowAtDropPoint(HWND list, POINT point) const {
    LVHITTESTINFO hit{};
    // Only the height of the point counts: a fixed spot near the left edge stands for the whole
    // row, so a drop to the right of the text still finds it. Below the last row the result is -1.
    hit.pt = POINT{Scaled(10, Dpi), point.y};
    const int row = ListView_HitTest(list, &hit);
    return (hit.flags & LVHT_ONITEM) != 0 ? row : -1;
}

std::wstring TFormConcordix::StatusText(int panel) const {
    const auto length = LOWORD(SendMessageW(StatusBar1, SB_GETTEXTLENGTHW, panel, 0));
    // One character more than the length, for the null that SB_GETTEXTW writes; the resize below
    // takes it off again.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    SendMessageW(StatusBar1, SB_GETTEXTW, panel, reinterpret_cast<LPARAM>(text.data()));
    text.resize(length);
    return text;
}

std::wstring TFormConcordix::ToolTipText(HWND list) const {
    std::wstring text(1024, L'\0');
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.hwnd = Form;
    tool.uId = reinterpret_cast<UINT_PTR>(list);
    tool.lpszText = text.data();
    // For this message wParam is the room in the buffer, in characters. The length of the text is
    // then found from its final null.
    SendMessageW(ToolTip, TTM_GETTEXTW, text.size(), reinterpret_cast<LPARAM>(&tool));
    text.resize(wcslen(text.c_str()));
    return text;
}

HWND TFormConcordix::ControlOf(THintedControl control) const {
    return Controls[static_cast<std::size_t>(control)];
}

bool TFormConcordix::HintedControlOf(HWND window, THintedControl& control) const {
    const auto found = std::find(Controls.begin(), Controls.end(), window);
    // GetDlgItem gives null for an unknown identifier, and null must not match an entry of
    // Controls that has not been filled. The position found is the enumerator's value, the reverse
    // of ControlOf.
    if (window == nullptr || found == Controls.end()) {
        return false;
    }
    control = static_cast<THintedControl>(found - Controls.begin());
    return true;
}

TWorkState::TList TFormConcordix::ListOf(HWND source) const {
    if (source == ListViewUsers) {
        return TWorkState::TList::Accounts;
    }
    // Any other window becomes Other. ListViewOf does not undo this: there, whatever is not
    // Accounts gives ListViewRebus.
    return source == ListViewRebus ? TWorkState::TList::NotFound : TWorkState::TList::Other;
}

HWND TFormConcordix::ListViewOf(TWorkState::TList list) const {
    return list == TWorkState::TList::Accounts ? ListViewUsers : ListViewRebus;
}

void TFormConcordix::OpenFile(const std::wstring& path) {
    // Presenter takes paths in UTF-8 and Windows in UTF-16; here and in the file name methods
    // below, the text is converted on the way.
    Presenter->OpenFile(Utf8Text(path));
}

bool TFormConcordix::ListViewUsersDragOver(HWND source) const {
    return TWorkState::AcceptsDropOnAccounts(ListOf(source));
}

bool TFormConcordix::ListViewRebusDragOver(HWND source) const {
    return TWorkState::AcceptsDropOnNotFound(ListOf(source));
}

void TFormConcordix::ListViewUsersDragDrop(HWND source, POINT point) {
    // The point is in the list's client coordinates, as EndDrag converts it. A drop below the last
    // row still goes to Presenter, with -1 as its row.
    Presenter->DropOnAccounts(ListOf(source), RowAtDropPoint(ListViewUsers, point));
}

void TFormConcordix::ListViewRebusDragDrop(HWND source, POINT point) {
    Presenter->DropOnNotFound(ListOf(source), RowAtDropPoint(ListViewRebus, point));
}

bool TFormConcordix::FormCloseQuery() {
    return Presenter->CloseQuery();
}

void TFormConcordix::ShowAllRows() {
    // Given without the flags of SetRowCount, and without its test for a changed count: both lists
    // are redrawn whole.
    ListView_SetItemCountEx(ListViewUsers, static_cast<int>(State().Accounts().size()), 0);
    ListView_SetItemCountEx(ListViewRebus, static_cast<int>(State().NotFound().size()), 0);
}

void TFormConcordix::ShowRows(const TChangeReport& report) {
    // The lists read the rows when they draw them: the counts and a redraw
    // are all they need, the scroll position kept. Only the rows on screen
    // that changed are drawn again: a long write shows its rows a few times
    // a second, and under Wine each whole list drawn again costs more than
    // the rows' writing.
    SetRowCount(ListViewUsers, State().Accounts().size());
    SetRowCount(ListViewRebus, State().NotFound().size());
    // After a reorder or with any entry in AccountEdits, the whole list is redrawn; with
    // AccountRows alone, the rows on screen are enough. The other list has no such shorter path.
    if (report.AccountsReordered || !report.AccountEdits.empty()) {
        InvalidateRect(ListViewUsers, nullptr, FALSE);
    } else if (!report.AccountRows.empty()) {
        RedrawRowsOnScreen(ListViewUsers, report.AccountRows);
    }
    if (report.NotFoundReordered || !report.NotFoundEdits.empty()) {
        InvalidateRect(ListViewRebus, nullptr, FALSE);
    }
}

int TFormConcordix::SelectedRow(TWorkState::TList list) const {
    return SelectedRow(ListViewOf(list));
}

void TFormConcordix::SelectRow(TWorkState::TList list, int row) {
    SelectRow(ListViewOf(list), row);
}

int TFormConcordix::ScrollPosition(TWorkState::TList list) const {
    return ListView_GetTopIndex(ListViewOf(list));
}

void TFormConcordix::ScrollTo(TWorkState::TList list, int position) {
    // In rows: a list view scrolls by pixels, a row's height at a time.
    HWND view = ListViewOf(list);
    // Going from top row 25 to 40 with rows 17 pixels high scrolls 15 * 17 = 255 pixels; a smaller
    // position gives a negative distance and scrolls up. Row 0 is measured for the height of all
    // rows, and in an empty list that fails, so nothing moves.
    const int rows = position - ListView_GetTopIndex(view);
    RECT row{};
    if (rows != 0 && ListView_GetItemRect(view, 0, &row, LVIR_BOUNDS)) {
        ListView_Scroll(view, 0, rows * (row.bottom - row.top));
    }
}

void TFormConcordix::SetText(TShownText what, const std::string& text) {
    const std::wstring shown = WideOf1252(text);
    switch (what) {
    case TShownText::LabelRienAFaire:
    case TShownText::LabelDejaBon:
    case TShownText::LabelAFaireMineur:
    case TShownText::LabelAFaire: {
        // The enumerator's value is the index here, so these four must have the values 0 to 3, in
        // the order of the labels.
        const HWND counters[] = {LabelRienAFaire, LabelDejaBon, LabelAFaireMineur, LabelAFaire};
        SetWindowTextW(counters[static_cast<int>(what)], shown.c_str());
        break;
    }
    case TShownText::StatusPanel0:
    case TShownText::StatusPanel1:
        SendMessageW(StatusBar1, SB_SETTEXTW, what == TShownText::StatusPanel0 ? 0 : 1,
                     reinterpret_cast<LPARAM>(shown.c_str()));
        SendMessageW(StatusBar1, SB_SETTIPTEXTW, what == TShownText::StatusPanel0 ? 0 : 1,
                     reinterpret_cast<LPARAM>(shown.c_str()));
        break;
    case TShownText::ListViewUsersToolTip:
        ListToolTips[0] = shown;
        // Asked for the row under the mouse, so that a birth date warning is not replaced by the
        // general text. The other list has no text for single rows, hence the -1 below.
        ShowToolTip(ListViewUsers, HoveredRow);
        break;
    case TShownText::ListViewRebusToolTip:
        ListToolTips[1] = shown;
        ShowToolTip(ListViewRebus, -1);
        break;
    }
}

void TFormConcordix::ShowDirectory(const std::string& utf8Name) {
    // Kept in a member because FitStatusParts measures it again at each later Layout. The name is
    // in UTF-8, unlike the texts that SetText converts with WideOf1252.
    DirectoryText = Fr(FormConcordixTexts::DirectoryPrefix) + WideText(utf8Name);
    SendMessageW(StatusBar1, SB_SETTEXTW, 2, reinterpret_cast<LPARAM>(DirectoryText.c_str()));
    SendMessageW(StatusBar1, SB_SETTIPTEXTW, 2, reinterpret_cast<LPARAM>(DirectoryText.c_str()));
    FitStatusParts();
}

// The directory's part as wide as its name, as long as the hints keep their
// width; they take the rest.
void TFormConcordix::FitStatusParts() {
    namespace L = MainFormLayout;
    RECT bar{};
    GetClientRect(StatusBar1, &bar);
    SIZE text{};
    // Without a device context the text counts as 0 pixels wide, and only the margins are asked
    // for.
    if (HDC dc = GetDC(StatusBar1); dc != nullptr) {
        const HGDIOBJ old = SelectObject(dc, Font);
        GetTextExtentPoint32W(dc, DirectoryText.c_str(), static_cast<int>(DirectoryText.size()),
                              &text);
        SelectObject(dc, old);
        ReleaseDC(StatusBar1, dc);
    }
    // The text's margins in its part, and the size grip.
    const int margins = Scaled(8, Dpi) + GetSystemMetrics(SM_CXVSCROLL);
    const L::TStatusWidths widths =
        L::StatusWidths(bar.right, Scaled(L::StatusPanel0Width, Dpi),
                        Scaled(L::StatusPanel1Width, Dpi), text.cx + margins);
    // SB_SETPARTS takes right edges, not widths: parts of 300 and 200 pixels give 300 and 500, and
    // -1 carries the last part to the end of the bar.
    const int parts[] = {widths.Panel0, widths.Panel0 + widths.Panel1, -1};
    SendMessageW(StatusBar1, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(parts));
}

std::string TFormConcordix::FileName() const {
    return Utf8Text(WindowText(EditNomFich));
}

void TFormConcordix::SetFileName(const std::string& utf8Path) {
    SetWindowTextW(EditNomFich, WideText(utf8Path).c_str());
}

void TFormConcordix::Enable(THintedControl control, bool enabled) {
    EnableWindow(ControlOf(control), enabled ? TRUE : FALSE);
}

void TFormConcordix::Focus(THintedControl control) {
    // The change of focus comes back through OnCommand or OnNotify, so Presenter can get FocusLeft
    // and FocusEntered while this call is still running.
    SetFocus(ControlOf(control));
}

std::string TFormConcordix::ChoosePersonFile(const std::string& utf8Path) {
    // The leading :: reaches the free function of the same name; without it the method's own name
    // would hide that function.
    return Utf8Text(::ChoosePersonFile(Form, WideText(utf8Path)));
}

void TFormConcordix::ShowHelp() {
    TFormAideHtm formAideHtm;
    formAideHtm.ShowModal(Form);
}

void TFormConcordix::RequestClose() {
    // Posted, not sent: the caller finishes first, then the message loop brings WM_CLOSE, and
    // CloseQuery is asked as for the close box.
    PostMessageW(Form, WM_CLOSE, 0, 0);
}

void TFormConcordix::BeginDrag(HWND list) {
    if (SelectedRow(list) < 0) {
        return;
    }
    // Set before DragMove, which tests the source against the list under the cursor. With the
    // capture on the window, MouseMessage gets the moves and the release whichever control the
    // cursor is over.
    DragSource = list;
    SetCapture(Form);
    DragMove();
}

HWND TFormConcordix::ListUnderCursor() const {
    POINT cursor{};
    GetCursorPos(&cursor);
    HWND under = WindowFromPoint(cursor);
    for (HWND list : {ListViewUsers, ListViewRebus}) {
        // A list's header is a child window of it and counts as the list itself, so the cursor
        // over the header is still over a target.
        if (under == list || (under != nullptr && GetParent(under) == list)) {
            return list;
        }
    }
    return under;
}

void TFormConcordix::DragMove() {
    HWND target = ListUnderCursor();
    const bool accepted = (target == ListViewUsers && ListViewUsersDragOver(DragSource)) ||
                          (target == ListViewRebus && ListViewRebusDragOver(DragSource));
    SetCursor(LoadCursorW(nullptr, accepted ? IDC_ARROW : IDC_NO));
    // Near the top or bottom edge of a list the list scrolls a row at a
    // time towards it, so that any row can be reached without letting go.
    int direction = 0;
    if (accepted) {
        POINT cursor{};
        GetCursorPos(&cursor);
        ScreenToClient(target, &cursor);
        RECT client{};
        GetClientRect(target, &client);
        RECT header{};
        GetWindowRect(ListView_GetHeader(target), &header);
        // The list's client area begins with the header, so the upper edge is counted from below
        // it. With a header of 24 pixels and an edge of 16, y under 40 scrolls up; in a list 300
        // pixels high, y over 284 scrolls down.
        const int top = header.bottom - header.top;
        const int edge = Scaled(16, Dpi);
        if (cursor.y < top + edge) {
            direction = -1;
        } else if (cursor.y > client.bottom - edge) {
            direction = 1;
        }
    }
    DragScrollDirection = direction;
    DragScrollList = direction != 0 ? target : nullptr;
    if (direction != 0) {
        // Setting the same timer again only restarts it, so the moves do not pile up timers. It
        // keeps the list scrolling while the mouse rests near the edge, when no WM_MOUSEMOVE
        // comes.
        SetTimer(Form, DragScrollTimer, 60, nullptr);
    } else {
        KillTimer(Form, DragScrollTimer);
    }
}

void TFormConcordix::DragScrollStep() {
    // A WM_TIMER already queued can still arrive after KillTimer. EndDrag leaves DragScrollList
    // null, and such a late step scrolls nothing.
    if (DragScrollList == nullptr || DragScrollDirection == 0) {
        KillTimer(Form, DragScrollTimer);
        return;
    }
    RECT row{};
    ListView_GetItemRect(DragScrollList, 0, &row, LVIR_BOUNDS);
    // If the rectangle cannot be read, row stays at zero and the step is still one pixel.
    const int rowHeight = std::max(1L, row.bottom - row.top);
    ListView_Scroll(DragScrollList, 0, DragScrollDirection * rowHeight);
}

void TFormConcordix::EndDrag(bool drop) {
    // The source is copied and the member cleared before ReleaseCapture, which sends
    // WM_CAPTURECHANGED at once: with DragSource still set, MouseMessage would end the drag a
    // second time, from inside this one.
    HWND source = DragSource;
    DragSource = nullptr;
    KillTimer(Form, DragScrollTimer);
    DragScrollList = nullptr;
    // When the drag ends because another window has taken the capture, there is none of our own to
    // release.
    if (GetCapture() == Form) {
        ReleaseCapture();
    }
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    if (!drop) {
        return;
    }
    // The target is looked up again at the release and tested by the same rules as in DragMove; a
    // drop anywhere else changes nothing.
    HWND target = ListUnderCursor();
    POINT cursor{};
    GetCursorPos(&cursor);
    if (target == ListViewUsers && ListViewUsersDragOver(source)) {
        ScreenToClient(ListViewUsers, &cursor);
        ListViewUsersDragDrop(source, cursor);
    } else if (target == ListViewRebus && ListViewRebusDragOver(source)) {
        ScreenToClient(ListViewRebus, &cursor);
        ListViewRebusDragDrop(source, cursor);
    }
}

namespace {

// Opens the directory of the command line for the window. When nothing names
// one (a machine outside a domain), or when the connection fails,
// "Connexion à l'annuaire" asks for it (again), with what went wrong, until
// it opens or is cancelled; `used` is then the command line that opened it.
TOpenedDirectory OpenWithDialog(const TCommandLine& commandLine, TCommandLine& used) {
    TFormConnexion dialog;
    TRegistryKeptConnection kept(L"Software\\Concordix\\Connexion");
    const TPasswordPrompt askPassword = [](const std::string& bindDn, std::string& password) {
        // No owner window: RunWindow comes here before the main window is created.
        return AskPassword(nullptr, bindDn, password);
    };
    return OpenWithConnectionDialog(commandLine, dialog, kept, askPassword, used);
}

} // namespace

int RunWindow(const TCommandLine& commandLine) {
    // Done before the first window or message box, as the resolution mode of a window is settled
    // when it is created.
    BecomeDpiAware();
    // A non-empty result is the message to show; the program then ends with 1, before any
    // directory is opened.
    if (const std::string clash = FileClash(commandLine); !clash.empty()) {
        ShowBox(nullptr, clash, ApplicationTitle(), MB_OK);
        return 1;
    }
    TCommandLine used;
    TOpenedDirectory opened = OpenWithDialog(commandLine, used);
    if (opened.Outcome != TOpenOutcome::Opened) {
        return 0; // the dialog was cancelled, or no password given
    }
    TFormConcordix formConcordix(std::move(opened.Database), opened.Status, nullptr, opened.Detail);
    // The journal and the name in the status bar come from used, not from commandLine: the
    // connection dialog may have led to another directory than the one first asked for.
    formConcordix.MainForm().SetJournal(used);
    formConcordix.ShowDirectory(DirectoryShownName(used));
    ShowWindow(formConcordix.Handle(), SW_SHOWDEFAULT);
    UpdateWindow(formConcordix.Handle());
    // By now the window is on screen, and the path is in the edit box before Presenter opens the
    // file.
    if (!commandLine.OpenFile.empty()) {
        formConcordix.SetFileName(commandLine.OpenFile);
        formConcordix.MainForm().OpenFile(commandLine.OpenFile);
    }
    if (CloseWhenShown()) {
        PostMessageW(formConcordix.Handle(), WM_CLOSE, 0, 0);
    }
    MSG message;
    // GetMessageW gives 0 for WM_QUIT and -1 for an error; the loop ends on both.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // IsDialogMessageW gives this ordinary window the keys of a dialog, Tab among them, and a
        // message that it has handled must not be dispatched again. Once the window is destroyed
        // Handle() is null, and what is left in the queue is dispatched directly.
        if (formConcordix.Handle() == nullptr ||
            !IsDialogMessageW(formConcordix.Handle(), &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return 0;
}
