// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// The Windows window, driven through its events and its controls' own
// messages as the user's clicks would send them, over the demo directory.
#include "win32/FConcordix.h"

#include <windows.h>

#include <commctrl.h>
#include <richedit.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string_view>
#include <vector>

#include "accounts/AccountDirectory.h"
#include "app/CommandLine.h"
#include "forms/FormTexts.h"
#include "forms/HelpPage.h"
#include "forms/MainFormLayout.h"
#include "reconcile/BirthDates.h"
#include "reconcile/WorkState.h"
#include "reconcile/WriteChanges.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempFolder.h"
#include "system/WideTextWindows.h"
#include "text/Windows1252.h"
#include "win32/Controls.h"
#include "win32/FAidehtml.h"
#include "win32/FChercheChamp.h"
#include "win32/FMotDePasse.h"
#include "win32/FProgression.h"
#include "win32/Win32UserInterface.h"
#include "win32/WinText.h"

namespace {

// Opens real Win32 windows on the test's own thread and checks what their controls hold after
// messages or direct calls. The fixture builds the main form over a temporary copy of the demo
// directory, with a scripted user interface answering in place of message boxes. The later tests
// open modal dialogs, whose call does not return until they close, so whatever will inspect and
// close the dialog has to be in place beforehand. That is either a `WhileShown` callback or a
// thread timer that the dialog's own message loop runs. A timer procedure receives no context of
// its own, so the timer tests exchange their data with it through the globals `Typed`, `Cancel`
// and `Box`.
const std::string Demo = std::string(CONCORDIX_FIXTURES) + "/../../demo/";

// Binary mode keeps the bytes as they are, line ends included. A file that cannot be opened gives
// an empty string, not an error.
std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The form is given the address of `ui`, so `ui` is declared before it and outlives it. `folder`
// comes first for the same reason: the directory file stays on disk until the form is gone.
class FConcordixWindowsTest : public testing::Test {
protected:
    TTempFolder folder;
    TScriptedUserInterface ui;
    std::string directory;
    std::unique_ptr<TFormConcordix> form;

    void SetUp() override {
        // The form works on a copy, so whatever a test changes stays out of the demo file.
        directory = folder.Write("annuaire.ldif", ReadFile(Demo + "annuaire-demo.ldif"));
        TDirectoryOptions options;
        options.Directory = directory;
        std::unique_ptr<TAccountDatabase> database;
        // A fatal failure in SetUp skips the test's body but still runs TearDown, where resetting
        // a null `form` does no harm.
        ASSERT_EQ(OpenAccountDatabase(options, database), 0);
        form = std::make_unique<TFormConcordix>(std::move(database), 0, &ui);
        ASSERT_NE(form->Handle(), nullptr);
    }
    void TearDown() override {
        ui.DefaultAnswer = Answer::No; // close without writing
        form.reset();
    }

    // Finds the login's index in the state's accounts, which the tests use as the row number in
    // ListViewUsers: this holds as long as the list shows the accounts in the state's order. An
    // unknown login gives -1, and the index should be looked up again once the accounts have
    // changed.
    int AccountRow(const std::string& login) const {
        const auto& rows = form->State().Accounts();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].Login == login) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    // The middle of a row of a list, in its client area.
    POINT RowPoint(HWND list, int row) const {
        // Scrolling comes first because the rectangle is relative to the current scroll position:
        // a row out of view would give a point outside the client area. The point is good only
        // until the list scrolls again, so take it just before use.
        ListView_EnsureVisible(list, row, FALSE);
        RECT rect{};
        ListView_GetItemRect(list, row, &rect, LVIR_BOUNDS);
        return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }
    std::wstring Text(HWND control) const {
        // A longer text is cut to 511 characters and the terminating null.
        wchar_t text[512] = L"";
        GetWindowTextW(control, text, 512);
        return text;
    }
    void ImportStudents() { form->OpenFile(Fr((Demo + "ElevesSansAdresses.xml").c_str())); }
};

TEST_F(FConcordixWindowsTest, TheTextsAndTheColumns) {
    EXPECT_EQ(Text(form->Handle()), Fr(FormConcordixTexts::Caption));
    EXPECT_EQ(Text(form->Button(THintedControl::Button1)),
              Fr("Effectuer les changements dans le serveur"));
    EXPECT_EQ(Text(form->GroupBoxResume), Fr("Travail à faire"));
    // The columns' headers and widths at the window's resolution.
    wchar_t header[64] = L"";
    LVCOLUMNW column{};
    // The mask names the fields the list is to fill in. The header's text is copied into the
    // buffer supplied here, so `pszText` and `cchTextMax` must be set before the call.
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = header;
    column.cchTextMax = 64;
    ListView_GetColumn(form->ListViewUsers, 2, &column);
    EXPECT_EQ(std::wstring(header), Fr("Prénoms actuels"));
    EXPECT_EQ(column.cx, Scaled(180, WindowDpi(form->Handle())));
}

// The status bar at its designed height; at the designed width, with a long
// directory name, the hints keep their part and the longest one has its
// whole text as the part's tooltip.
TEST_F(FConcordixWindowsTest, TheStatusBarsPartsAndTheirTooltips) {
    const int dpi = WindowDpi(form->Handle());
    form->ShowDirectory("ldaps://controleur-de-domaine.college-jean-moulin.academie.example:636");
    // The designed size is that of the client area, while SetWindowPos takes the outer size.
    // AdjustWindowRectEx adds the borders and caption that the window's own styles call for, which
    // moves `left` and `top` below zero: hence the subtractions.
    RECT frame{0, 0, Scaled(MainFormLayout::ClientWidth, dpi),
               Scaled(MainFormLayout::ClientHeight, dpi)};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(form->Handle(), GWL_STYLE)),
                       FALSE, static_cast<DWORD>(GetWindowLongPtrW(form->Handle(), GWL_EXSTYLE)));
    SetWindowPos(form->Handle(), nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER);
    RECT bar{};
    GetWindowRect(form->StatusBar1, &bar);
    EXPECT_EQ(bar.bottom - bar.top, Scaled(MainFormLayout::StatusBarHeight, dpi));
    // SB_GETPARTS gives the right edge of each part, not its width. The first edge is therefore
    // the first part's width, and the second part's width is the difference of two edges. With
    // edges at 300 and 700, for example, the second part is 400 wide.
    int parts[3] = {};
    ASSERT_EQ(SendMessageW(form->StatusBar1, SB_GETPARTS, 3, reinterpret_cast<LPARAM>(parts)), 3);
    EXPECT_EQ(parts[0], Scaled(MainFormLayout::StatusPanel0Width, dpi));
    EXPECT_GE(parts[1] - parts[0], Scaled(MainFormLayout::StatusPanel1Width, dpi));

    // The hint is triggered by telling the main form directly that Button3 was entered; the
    // keyboard focus itself does not move.
    form->MainForm().FocusEntered(THintedControl::Button3);
    wchar_t tip[256] = L"";
    // The low word is the index of the part, the high word the size of the buffer in characters.
    SendMessageW(form->StatusBar1, SB_GETTIPTEXTW, MAKEWPARAM(1, 256),
                 reinterpret_cast<LPARAM>(tip));
    EXPECT_EQ(std::wstring(tip), Fr(FocusHint(THintedControl::Button3)));
}

// At its smallest the window still shows two rows of the account list.
TEST_F(FConcordixWindowsTest, TheSmallestWindowShowsTwoAccountRows) {
    // Starting from zeros lets the assertion below catch a window that sets no minimum. Without
    // it, the window would be resized to nothing and the row count would mean little.
    MINMAXINFO limits{};
    SendMessageW(form->Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    ASSERT_GT(limits.ptMinTrackSize.y, 0);
    SetWindowPos(form->Handle(), nullptr, 0, 0, limits.ptMinTrackSize.x, limits.ptMinTrackSize.y,
                 SWP_NOMOVE | SWP_NOZORDER);
    // Only rows that are entirely visible are counted.
    EXPECT_GE(ListView_GetCountPerPage(form->ListViewUsers), 2);
}

TEST_F(FConcordixWindowsTest, AMonitorOfAnotherResolutionScalesTheWindow) {
    const int dpi = WindowDpi(form->Handle());
    // A quarter more than the current resolution, whatever the machine's own is: 96 becomes 120,
    // and 144 becomes 180.
    const int moved = dpi * 5 / 4;
    // The message must carry a pointer to the window's proposed rectangle. Its size is arbitrary
    // here, as the checks concern only the controls inside.
    RECT suggested{0, 0, 1200, 800};
    SendMessageW(form->Handle(), WM_DPICHANGED, MAKEWPARAM(moved, moved),
                 reinterpret_cast<LPARAM>(&suggested));
    // The column is expected to grow from the width it had, not to be computed afresh from the
    // design: a column of 180 at 96 dpi becomes 180 * 120 / 96 = 225. The button and the icons
    // below are compared with their designed sizes at the new resolution.
    EXPECT_EQ(ListView_GetColumnWidth(form->ListViewUsers, 2), Scaled(180, dpi) * moved / dpi);
    RECT button{};
    GetWindowRect(form->Button(THintedControl::Button1), &button);
    EXPECT_EQ(button.right - button.left, Scaled(277, moved));
    int width = 0;
    int height = 0;
    ImageList_GetIconSize(ListView_GetImageList(form->ListViewUsers, LVSIL_SMALL), &width, &height);
    EXPECT_EQ(width, Scaled(16, moved));
}

TEST_F(FConcordixWindowsTest, DifferentBirthDatesStandOutInTheRowsTooltip) {
    ImportStudents();
    // NOUVEAU Arthur, born 09/09/2012, onto a free account of another date.
    int person = -1;
    // The loop does not stop at a match, so the last NOUVEAU would win if there were several. The
    // index is also the row selected in ListViewRebus below.
    for (std::size_t i = 0; i < form->State().NotFound().size(); ++i) {
        if (form->State().NotFound()[i].Surname == "NOUVEAU") {
            person = static_cast<int>(i);
        }
    }
    ASSERT_GE(person, 0);
    const int free = AccountRow("henry.a");
    // The drop handler receives only the source list and a point, so the person being dragged has
    // to be the selected row beforehand.
    TFormConcordix::SelectRow(form->ListViewRebus, person);
    form->ListViewUsersDragDrop(form->ListViewRebus, RowPoint(form->ListViewUsers, free));
    const TAccountRow& row = form->State().Accounts()[static_cast<std::size_t>(free)];
    // Guards the premise: if the two dates agreed, the tooltip check below would prove nothing.
    ASSERT_TRUE(BirthDatesDiffer(row));

    const POINT point = RowPoint(form->ListViewUsers, free);
    // The message is sent to the list directly, so the real pointer plays no part and the text can
    // be read at once, without waiting for a tooltip to appear.
    SendMessageW(form->ListViewUsers, WM_MOUSEMOVE, 0, MAKELPARAM(point.x, point.y));
    EXPECT_EQ(form->ToolTipText(form->ListViewUsers), WideOf1252(BirthDatesDifferText(row)));
    // Moving to a row without differing dates must bring back the list's general tooltip, so the
    // warning does not linger from the row before.
    const POINT other = RowPoint(form->ListViewUsers, AccountRow("adam.l"));
    SendMessageW(form->ListViewUsers, WM_MOUSEMOVE, 0, MAKELPARAM(other.x, other.y));
    EXPECT_EQ(form->ToolTipText(form->ListViewUsers), WideOf1252(form->State().AccountsTooltip()));
}

TEST_F(FConcordixWindowsTest, TabOrder) {
    const std::vector<HWND> expected{form->EditNomFich,
                                     form->Button(THintedControl::ButtonOuvrir),
                                     form->Button(THintedControl::Button3),
                                     form->Button(THintedControl::Button6),
                                     form->Button(THintedControl::ButtonNomsProches),
                                     form->ListViewRebus,
                                     form->ListViewUsers,
                                     form->Button(THintedControl::Button1),
                                     form->Button(THintedControl::Button2),
                                     form->Button(THintedControl::Button4)};
    std::vector<HWND> order{form->EditNomFich};
    // Walks forward from the file name box until as many controls as expected are collected, or
    // until the walk comes back to its start. A missing tab stop thus gives a shorter or different
    // list and fails the comparison instead of looping for ever. GetNextDlgTabItem skips hidden
    // and disabled controls, so the ten must also be visible and enabled here.
    for (HWND next = form->EditNomFich; order.size() < expected.size();) {
        next = GetNextDlgTabItem(form->Handle(), next, FALSE);
        if (next == form->EditNomFich) {
            break;
        }
        order.push_back(next);
    }
    EXPECT_EQ(order, expected);
}

TEST_F(FConcordixWindowsTest, EachListAcceptsTheDropsItTakes) {
    // The not-found list refuses its own rows; the account list takes both.
    EXPECT_FALSE(form->ListViewRebusDragOver(form->ListViewRebus));
    EXPECT_TRUE(form->ListViewRebusDragOver(form->ListViewUsers));
    EXPECT_TRUE(form->ListViewUsersDragOver(form->ListViewRebus));
    // A source that is neither of the two lists is refused.
    EXPECT_FALSE(form->ListViewUsersDragOver(form->EditNomFich));
}

TEST_F(FConcordixWindowsTest, TheProgressOfALongRunCanBeCancelled) {
    // The clock moves a second at each look: the window shows at once.
    auto now = std::chrono::steady_clock::now();
    // Each call of the clock first moves `now` on and then returns it, so two looks are at least a
    // second apart without any real waiting. `now` is captured by reference and must outlive
    // `progress`.
    TFormProgression progress(form->Handle(), [&now] { return now += std::chrono::seconds(1); });
    TProgress step;
    step.Total = 10;
    step.Login = "adam.l";
    EXPECT_TRUE(progress.Show(step)); // the run starts
    EXPECT_EQ(progress.Window(), nullptr);
    EXPECT_TRUE(progress.Show(step)); // it lasts: the window shows
    ASSERT_NE(progress.Window(), nullptr);
    // While the progress window is up its owner is disabled, as under a modal dialog, though Show
    // returns to the run each time.
    EXPECT_FALSE(IsWindowEnabled(form->Handle()));
    // The click cannot stop the run by itself: it is remembered, and the next Show reports it by
    // returning false.
    SendMessageW(progress.Window(), WM_COMMAND, IDCANCEL, 0);
    step.Done = 1;
    EXPECT_FALSE(progress.Show(step));
    // End both removes the window and enables the owner again; without the latter the main window
    // would stay dead to the user.
    progress.End();
    EXPECT_EQ(progress.Window(), nullptr);
    EXPECT_TRUE(IsWindowEnabled(form->Handle()));
}

TEST(FChercheChampWindowsTest, ListsTheFieldsWithExamplesAndReturnsTheChoice) {
    TTempFolder folder;
    const std::string file = folder.Write("personnes.csv", "NOM;Prénom 2;NAISSANCE\n"
                                                           "DUPONT;Jean;01/02/2003\n"
                                                           "MARTIN; Léa ;04/05/2006\n");
    TFormChercheChampSansAAF dialog(nullptr);
    std::vector<std::wstring> names;
    std::vector<std::wstring> examples;
    // AskFieldName returns only after the dialog has closed, when the list boxes can no longer be
    // read. Their contents are therefore copied out here, and the callback ends by pressing OK so
    // that the call can return.
    dialog.WhileShown = [&](HWND shown) {
        const int count =
            static_cast<int>(SendMessageW(dialog.ListBoxNomChamps, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            // LB_GETTEXT takes no buffer size, so the buffer must be large enough for the longest
            // entry of the test file.
            wchar_t text[64] = L"";
            SendMessageW(dialog.ListBoxNomChamps, LB_GETTEXT, static_cast<WPARAM>(i),
                         reinterpret_cast<LPARAM>(text));
            names.push_back(text);
        }
        // The default name is selected and its examples shown, with their spaces.
        const int shownExamples =
            static_cast<int>(SendMessageW(dialog.ListBoxExemples, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < shownExamples; ++i) {
            wchar_t text[64] = L"";
            SendMessageW(dialog.ListBoxExemples, LB_GETTEXT, static_cast<WPARAM>(i),
                         reinterpret_cast<LPARAM>(text));
            examples.push_back(text);
        }
        SendMessageW(shown, WM_COMMAND, IDOK, 0);
    };
    // The file is UTF-8, while the names passed in and returned are Windows-1252. Field names are
    // compared in capitals, with accented letters left as they are: the header "Prénom 2" is
    // listed as "PRéNOM 2", which is why the default is spelled that way.
    EXPECT_EQ(AskFieldName(dialog, TFileName::FromSystemPath(file), "Titre", "Aide",
                           Win1252("PRéNOM 2"), EncodingUtf8),
              Win1252("PRéNOM 2"));
    EXPECT_EQ(names, (std::vector<std::wstring>{L"NOM", Fr("PRéNOM 2"), L"NAISSANCE"}));
    EXPECT_EQ(examples, (std::vector<std::wstring>{L"Jean", Fr(" Léa ")}));

    // Annuler: the default name.
    dialog.WhileShown = [](HWND shown) { SendMessageW(shown, WM_COMMAND, IDCANCEL, 0); };
    // The same dialog object is shown a second time, now with the replaced callback.
    EXPECT_EQ(
        AskFieldName(dialog, TFileName::FromSystemPath(file), "Titre", "Aide", "NOM", EncodingUtf8),
        "NOM");
}

TEST(FAidehtmlWindowsTest, ThePageOfTheProgramIsShownAsRtf) {
    // The test program holds no page: the window shows an empty one.
    EXPECT_EQ(TFormAideHtm::PageRtf(), "");
}

// At every opening the page shows its first line, nothing selected, though
// the dialog gives it the focus.
TEST(FAidehtmlWindowsTest, ThePageOpensAtItsStartWithNothingSelected) {
    std::string html = "<body>";
    // Enough paragraphs to overflow the window, so that the first visible line being 0 really says
    // something about the scroll position.
    for (int i = 0; i < 300; ++i) {
        html += "<p>Paragraphe " + std::to_string(i) + "</p>";
    }
    for (int opening = 0; opening < 2; ++opening) {
        TFormAideHtm formAideHtm;
        formAideHtm.Page = HelpPageRtf(html + "</body>");
        // The expectations sit inside the callback; this flag makes the test fail if the callback
        // is never called.
        bool looked = false;
        formAideHtm.WhileShown = [&](HWND dialog, HWND page) {
            looked = true;
            EXPECT_EQ(SendMessageW(page, EM_GETFIRSTVISIBLELINE, 0, 0), 0) << opening;
            // The initial -1 values make the checks fail if the control does not fill in the
            // range. Equal ends mean that only a caret stands there, and 0 is the start of the
            // text.
            CHARRANGE selection{-1, -1};
            SendMessageW(page, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
            EXPECT_EQ(selection.cpMin, 0) << opening;
            EXPECT_EQ(selection.cpMax, 0) << opening;
            EXPECT_EQ(GetFocus(), page);
            // Ends the modal loop; without it ShowModal would not return.
            EndDialog(dialog, IDCANCEL);
        };
        formAideHtm.ShowModal(nullptr);
        EXPECT_TRUE(looked);
    }
}

} // namespace

namespace {

// Types `Typed` into the password dialog once it shows, then presses OK
// (or Annuler when `Cancel`).
std::wstring Typed;
bool Cancel = false;

// Runs every 10 ms from the dialog's message loop. A tick that finds no window with the dialog's
// caption returns and leaves the timer running, so the next one tries again.
void CALLBACK AnswerPasswordDialog(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND dialog = FindWindowW(nullptr, Fr(PasswordTexts::Caption).c_str());
    if (dialog == nullptr) {
        return;
    }
    // A timer without a window is identified by the number Windows gave it, which arrives here as
    // `timer`. Stopping it before the dialog closes keeps it from answering the next pass's
    // dialog.
    KillTimer(nullptr, timer);
    HWND edit = FindWindowExW(dialog, nullptr, L"EDIT", nullptr);
    EXPECT_NE(GetWindowLongPtrW(edit, GWL_STYLE) & ES_PASSWORD, 0);
    SetWindowTextW(edit, Typed.c_str());
    SendMessageW(dialog, WM_COMMAND, Cancel ? IDCANCEL : IDOK, 0);
}

TEST(FMotDePasseWindowsTest, TheTypedPasswordLandsInItsRoomAsUtf8) {
    for (const bool cancel : {false, true}) {
        Typed = Fr("sécret");
        Cancel = cancel;
        std::string password;
        // The room is reserved before the address is noted, since reserving may itself move the
        // buffer. From then on, any growth within `MaxPasswordLength` stays in place.
        password.reserve(MaxPasswordLength);
        const char* before = password.data();
        // Must be started before AskPassword, which blocks until the dialog is answered.
        SetTimer(nullptr, 0, 10, AnswerPasswordDialog);
        EXPECT_EQ(AskPassword(nullptr, "cn=admin", password), !cancel);
        // The é becomes the two bytes C3 A9. The literal is split after them because the "c" that
        // follows is a hexadecimal digit and would otherwise be read as part of the escape. After
        // Annuler the password must be empty, although text had been typed.
        EXPECT_EQ(password, cancel ? ""
                                   : "s\xC3\xA9"
                                     "cret");
        EXPECT_EQ(password.data(), before); // never moved: no copy left behind
    }
}

} // namespace

namespace {

// What the open message box shows: the width of its text's room and, in the
// text's font, the width of each line and the height of the whole text as
// the box breaks it in that room and unbroken.
struct TBoxLines {
    bool Seen = false;
    std::wstring Text;
    int RoomWidth = 0;
    int RoomHeight = 0;
    std::vector<int> LineWidths;
    int BrokenHeight = 0;
    int WholeHeight = 0;
    bool WithinScreen = false;
};
// Reset before each box, since MeasureBox appends to `LineWidths` and would otherwise mix in the
// lines of the previous one.
TBoxLines Box;

// Returning FALSE stops the enumeration at the first static control that has text; its handle goes
// back through the pointer in `found`.
BOOL CALLBACK FindBoxText(HWND control, LPARAM found) {
    wchar_t className[16] = L"";
    GetClassNameW(control, className, 16);
    const int length = GetWindowTextLengthW(control);
    // The icon is a static control too, without text.
    if (_wcsicmp(className, L"Static") == 0 && length > 0) {
        *reinterpret_cast<HWND*>(found) = control;
        return FALSE;
    }
    return TRUE;
}

// A failed assertion leaves only this function, so the caller still goes on to close the box and
// the test does not hang.
void MeasureBox(HWND box) {
    HWND label = nullptr;
    EnumChildWindows(box, FindBoxText, reinterpret_cast<LPARAM>(&label));
    ASSERT_NE(label, nullptr);
    // GetWindowTextW writes a terminating null, hence one character more than the length, removed
    // again afterwards.
    Box.Text.assign(static_cast<std::size_t>(GetWindowTextLengthW(label)) + 1, L'\0');
    GetWindowTextW(label, Box.Text.data(), static_cast<int>(Box.Text.size()));
    Box.Text.pop_back();
    RECT room{};
    GetClientRect(label, &room);
    Box.RoomWidth = room.right;
    Box.RoomHeight = room.bottom;
    HDC dc = GetDC(label);
    // A fresh device context holds the system's default font. Measuring with the label's own font
    // is what makes the widths comparable with its room. The previous font is put back before the
    // context is released.
    HGDIOBJ previous =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
    constexpr UINT Flags = DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS;
    std::wstring_view rest = Box.Text;
    while (!rest.empty()) {
        // Without a further line break `find` gives npos, which the minimum turns into the rest's
        // length; the second minimum below keeps the skip of two from running past the end. For
        // "ab\r\ncd" the first pass measures "ab" and removes four characters, the second measures
        // "cd" and leaves nothing.
        const std::size_t end = std::min(rest.find(L"\r\n"), rest.size());
        RECT line{0, 0, 0, 0};
        DrawTextW(dc, rest.data(), static_cast<int>(end), &line, Flags | DT_SINGLELINE);
        Box.LineWidths.push_back(line.right);
        rest.remove_prefix(std::min(end + 2, rest.size()));
    }
    RECT broken{0, 0, Box.RoomWidth, 0};
    // With DT_CALCRECT nothing is drawn and the height of the text is returned. Wrapping at the
    // room's width adds height for each extra line, so it equals the unwrapped height below only
    // when no line was broken: three lines of 16 give 48 both ways, but 64 if one of them wraps.
    Box.BrokenHeight = DrawTextW(dc, Box.Text.c_str(), -1, &broken, Flags | DT_WORDBREAK);
    RECT whole{0, 0, 0, 0};
    Box.WholeHeight = DrawTextW(dc, Box.Text.c_str(), -1, &whole, Flags);
    SelectObject(dc, previous);
    ReleaseDC(label, dc);
    RECT frame{};
    GetWindowRect(box, &frame);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(box, MONITOR_DEFAULTTONEAREST), &monitor);
    // Only the left and right edges are compared, as it is long lines that would widen the box.
    // The work area leaves out the taskbar.
    Box.WithinScreen = frame.left >= monitor.rcWork.left && frame.right <= monitor.rcWork.right;
}

// Measures the message box once it shows, then closes it: "Annuler" where
// it has one, "OK" otherwise.
void CALLBACK MeasureAndCloseBox(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND box = nullptr;
    // Searching only this thread's windows keeps dialogs of other programs out of reach. "#32770"
    // is the window class that Windows gives to dialogs and message boxes.
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM found) -> BOOL {
            wchar_t className[16] = L"";
            GetClassNameW(window, className, 16);
            if (wcscmp(className, L"#32770") == 0 && IsWindowVisible(window)) {
                *reinterpret_cast<HWND*>(found) = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&box));
    if (box == nullptr) {
        return;
    }
    KillTimer(nullptr, timer);
    Box.Seen = true;
    MeasureBox(box);
    // Closing the box is what lets the blocked `show()` in the test return.
    SendMessageW(box, WM_COMMAND, GetDlgItem(box, IDCANCEL) != nullptr ? IDCANCEL : IDOK, 0);
}

// Each line of a box's text takes one line of its room: none is broken,
// whatever its length, and the box stays on the screen. The write's
// question and the close question are shown as the window shows them, with
// changes pending; a pairing's question has an icon, its summary several
// lines.
TEST(Win32UserInterfaceWindowsTest, MessageBoxesKeepTheirLinesWhole) {
    TWin32UserInterface ui(nullptr, nullptr);
    TWorkState state(ui);
    // An account and an imported person whose given names differ only in capitals: pairing them
    // leaves a change pending, without which the write and close questions would have nothing to
    // ask.
    state.AddAccount("adam.l", "DAVID", "Luc", "");
    state.PairImportedPerson("DAVID", "LUC", ""); // the given name in capitals
    ASSERT_TRUE(state.HasPendingChanges());
    TChangeReport report;
    // Each entry opens one box and blocks until the timer has closed it. Annuler at the close
    // question must make ConfirmClose return false, that is, keep the window open.
    const std::function<void()> boxes[] = {
        [&] { ConfirmAndApplyChanges(state, ui, TWriteTarget{}); },
        [&] { EXPECT_FALSE(ConfirmClose(state, ui, TWriteTarget{}, report)); },
        [&] {
            // A question with its icon beside the text.
            ui.AskOuiNonAnnuler(Win1252("Le compte DAVID Luc 01/02/2010 de l'annuaire et la "
                                        "personne DAVID Luc Marie 01/02/2010 des fichiers sont "
                                        "sans doute la même personne : les rapprocher ?"));
        },
        [&] {
            ui.ShowMessage(Win1252("Nombre d'utilisateurs avec même nom et même premier prénom "
                                   "déplacés : 2\nVérifiez-les dans la liste des comptes : ce "
                                   "sont les lignes avec un point rouge."));
        },
    };
    for (const auto& show : boxes) {
        Box = TBoxLines();
        SetTimer(nullptr, 0, 10, MeasureAndCloseBox);
        show();
        // Stops at the first box that was not measured, as the checks below would otherwise
        // compare the zeros of a fresh `Box` and pass.
        ASSERT_TRUE(Box.Seen);
        const std::string text = Utf8Text(Box.Text);
        for (const int width : Box.LineWidths) {
            EXPECT_LE(width, Box.RoomWidth) << text;
        }
        EXPECT_EQ(Box.BrokenHeight, Box.WholeHeight) << text;
        EXPECT_GE(Box.RoomHeight, Box.WholeHeight) << text;
        EXPECT_TRUE(Box.WithinScreen) << text;
    }
    EXPECT_TRUE(state.HasPendingChanges()); // "Annuler" wrote nothing
}

} // namespace
