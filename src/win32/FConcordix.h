// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <windows.h>

#include <commctrl.h>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "app/StartUp.h"
#include "reconcile/ChangeReport.h"
#include "reconcile/WorkState.h"
#include "reconcile/WriteChanges.h"

class TAccountDatabase;
class TImportUserInterface;
class TWin32UserInterface;

// Opens the window on the directory of the command line and runs it until
// it closes; the program's exit status.
int RunWindow(const TCommandLine& commandLine);

// The reconciliation window, with Windows' own controls: the account list
// and the not-found list are owner-data list views that read the working
// state's rows when they draw them (the mark as the row's image), so 100 000
// rows cost nothing until seen.
class TFormConcordix {
public:
    // The window over an open account database, or the status of its failed
    // opening (`database` null) and what more there is to say of it.
    // `answers`, when given, answers every question and message box in place
    // of the dialogs (tests). The window is created hidden.
    TFormConcordix(std::unique_ptr<TAccountDatabase> database, int openStatus,
                   TImportUserInterface* answers = nullptr, std::string openDetail = {});
    ~TFormConcordix();
    TFormConcordix(const TFormConcordix&) = delete;
    TFormConcordix& operator=(const TFormConcordix&) = delete;

    HWND Handle() const { return Form; }
    TWorkState& State() { return *WorkState; }
    TWin32UserInterface& UserInterface() { return *Ui; }

    // The window's events, as the controls trigger them.
    void ButtonOuvrirClick();
    void OpenFile(const std::wstring& path); // what follows the file dialog
    void Button3Click();
    void Button6Click();
    void ButtonNomsProchesClick();
    void Button1Click();
    void Button2Click();
    void Button4Click();
    // A drop on a list at a point of its client area; `source` is the list
    // the drag came from, or any other window.
    void ListViewUsersDragDrop(HWND source, POINT point);
    void ListViewRebusDragDrop(HWND source, POINT point);
    bool ListViewUsersDragOver(HWND source) const;
    bool ListViewRebusDragOver(HWND source) const;
    void ListViewUsersKeyDown();
    void ListViewUsersColumnClick(int column);
    void ListViewRebusColumnClick(int column);
    // The close request: false keeps the window open.
    bool FormCloseQuery();

    // Where each run of writes is journaled, and the directory it names
    // there. Without it nothing is journaled (tests).
    void SetJournal(std::string path, std::string directory);
    // Names the directory the lists come from in the status bar (UTF-8).
    void ShowDirectory(const std::string& name);
    // A plain message box: the message, a line feed, the system text of `code`.
    void ShowSystemError(const std::string& message, int code);

    // The selected row of a list (-1: none), and selecting one.
    static int SelectedRow(HWND list);
    static void SelectRow(HWND list, int row);
    // The row of a list under a point of its client area, probed near the
    // left edge so that any column counts; -1 when there is none.
    int RowAtDropPoint(HWND list, POINT point) const;
    // The text of a status bar panel and of a list's tooltip.
    std::wstring StatusText(int panel) const;
    std::wstring ToolTipText(HWND list) const;

    HWND Panel1 = nullptr; // the purpose line
    HWND Label1 = nullptr;
    HWND EditNomFich = nullptr;
    HWND ButtonOuvrir = nullptr;
    HWND Label3 = nullptr;
    HWND Bevel1 = nullptr;
    HWND GroupBox3 = nullptr;
    HWND Button3 = nullptr;
    HWND Button6 = nullptr;
    HWND ButtonNomsProches = nullptr;
    HWND GroupBoxResume = nullptr;
    std::array<HWND, 4> Images{}; // Image2, Image4, Image5, Image3: the four dots
    HWND LabelRienAFaire = nullptr;
    HWND LabelDejaBon = nullptr;
    HWND LabelAFaireMineur = nullptr;
    HWND LabelAFaire = nullptr;
    HWND GroupBox4 = nullptr;
    HWND ListViewRebus = nullptr;
    HWND GroupBox1 = nullptr;
    HWND ListViewUsers = nullptr;
    HWND Button1 = nullptr;
    HWND Button2 = nullptr;
    HWND Button4 = nullptr;
    HWND StatusBar1 = nullptr;
    HWND ToolTip = nullptr;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void FormCreate();
    void LoadAccounts();
    void CreateControls();
    void CreateFonts();
    void CreateLists();
    void ScaleImages();
    // Places every control for the client size and the resolution.
    void Layout();
    void PaintPanel3(HDC dc);
    // Which splitter the mouse is over: 1 Splitter1, 2 Splitter2, 0 none.
    int SplitterUnderCursor() const;
    void MoveSplitter(int x, int y);
    void OnCommand(int id, int code);
    LRESULT OnNotify(NMHDR& header);
    // The text a list view asks for when it draws a cell.
    void GetDisplayInfo(HWND list, LVITEMW& item);
    LRESULT CustomDraw(NMLVCUSTOMDRAW& draw);
    void FocusEntered(HWND control);
    void ButtonExitEffaceStatusbar();
    // Runs an operation on the working state, then brings both lists, the
    // counters and the tooltips up to date, keeping the selected rows.
    void Perform(const std::function<TChangeReport()>& operation);
    void ShowChanges(const TChangeReport& report);
    void RememberView();
    void ShowCounts();
    // The tooltip of a list, for the row under the mouse (-1: none).
    void ShowToolTip(HWND list, int row);
    static LRESULT CALLBACK ListMouseProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam,
                                          UINT_PTR id, DWORD_PTR data);
    void WithJournal(const std::function<void(const TWriteTarget&)>& writes);
    void RunPairingCommand(HWND button, const std::function<TChangeReport()>& command);
    TWorkState::TList ListOf(HWND source) const;
    // Drag and drop between the lists, with the mouse captured.
    void BeginDrag(HWND list);
    void DragMove();
    void EndDrag(bool drop);
    HWND ListUnderCursor() const;
    void DragScrollStep();

    HWND Form = nullptr;
    std::unique_ptr<TWin32UserInterface> Ui;
    std::unique_ptr<TWorkState> WorkState;
    std::unique_ptr<TAccountDatabase> Database;
    int OpenStatus;
    std::string OpenDetail;
    TWriteTarget Write;
    int Dpi = 96;
    HFONT Font = nullptr;
    HIMAGELIST MarkImages = nullptr; // ImageListRougeVertGris
    std::array<HICON, 4> MarkIcons{};
    std::wstring CellBuffer; // the text handed to a list view, kept while it draws

    struct TViewMemory {
        std::string Login;  // the selected account
        int PersonRow = -1; // the selected person, and its texts
        std::array<std::string, 3> Person;
    };
    TViewMemory Remembered;
    HWND FocusedControl = nullptr;
    int HoveredRow = -1; // the account row under the mouse
    bool HintsFrozen = false;
    bool Deactivated = false; // the window lost the activation: its focus comes back
    // The splitters' places, and the sizes they set (pixels at 96 dpi).
    RECT Splitter1{};
    RECT Splitter2{};
    int DraggedSplitter = 0;
    int PanelHautHeight = 168;
    int GroupBox3Width = 461;
    static constexpr int GroupBoxResumeWidth = 457;
    HWND DragSource = nullptr;
    int DragScrollDirection = 0;
    HWND DragScrollList = nullptr;
    std::string JournalPath;
    std::string DirectoryName;
};
