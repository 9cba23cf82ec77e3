// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <windows.h>

#include <commctrl.h>

#include <array>
#include <memory>
#include <string>

#include "app/StartUp.h"
#include "forms/MainForm.h"
#include "forms/MainFormLayout.h"
#include "forms/MainFormView.h"
#include "reconcile/ChangeReport.h"
#include "reconcile/WorkState.h"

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
class TFormConcordix : public TMainFormView {
public:
    // The window over an open account database, or the status of its failed
    // opening (`database` null) and what more there is to say of it.
    // `answers`, when given, answers every question and message box in place
    // of the dialogs (tests). The window is created hidden.
    TFormConcordix(std::unique_ptr<TAccountDatabase> database, int openStatus,
                   TImportUserInterface* answers = nullptr, std::string openDetail = {});
    ~TFormConcordix() override;
    TFormConcordix(const TFormConcordix&) = delete;
    TFormConcordix& operator=(const TFormConcordix&) = delete;

    HWND Handle() const { return Form; }
    TMainForm& MainForm() { return *Presenter; }
    TWorkState& State() { return Presenter->State(); }
    TWin32UserInterface& UserInterface() { return *Ui; }

    // Imports a file, as after the file dialog.
    void OpenFile(const std::wstring& path);
    // A drop on a list at a point of its client area; `source` is the list
    // the drag came from, or any other window.
    void ListViewUsersDragDrop(HWND source, POINT point);
    void ListViewRebusDragDrop(HWND source, POINT point);
    bool ListViewUsersDragOver(HWND source) const;
    bool ListViewRebusDragOver(HWND source) const;
    // The close request: false keeps the window open.
    bool FormCloseQuery();

    // The view of the main form.
    void ShowAllRows() override;
    void ShowRows(const TChangeReport& report) override;
    int SelectedRow(TWorkState::TList list) const override;
    void SelectRow(TWorkState::TList list, int row) override;
    int ScrollPosition(TWorkState::TList list) const override;
    void ScrollTo(TWorkState::TList list, int position) override;
    void SetText(TShownText what, const std::string& text) override;
    void ShowDirectory(const std::string& utf8Name) override;
    std::string FileName() const override;
    void SetFileName(const std::string& utf8Path) override;
    void Enable(THintedControl control, bool enabled) override;
    void Focus(THintedControl control) override;
    std::string ChoosePersonFile(const std::string& utf8Path) override;
    void ShowHelp() override;
    void RequestClose() override;

    // The selected row of a list (-1: none), and selecting one.
    static int SelectedRow(HWND list);
    static void SelectRow(HWND list, int row);
    // The row of a list under a point of its client area, probed near the
    // left edge so that any column counts; -1 when there is none.
    int RowAtDropPoint(HWND list, POINT point) const;
    // The text of a status bar panel and of a list's tooltip.
    std::wstring StatusText(int panel) const;
    void FitStatusParts();
    int AccountListLeastHeight() const;
    std::wstring ToolTipText(HWND list) const;

    HWND Panel1 = nullptr; // the purpose line
    HWND Label1 = nullptr;
    HWND EditNomFich = nullptr;
    HWND Label3 = nullptr;
    HWND Bevel1 = nullptr;
    HWND GroupBox3 = nullptr;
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
    HWND StatusBar1 = nullptr;
    HWND ToolTip = nullptr;
    // The control behind a name of the form, and the button of a command of
    // MainFormCommands.
    HWND ControlOf(THintedControl control) const;
    HWND Button(THintedControl command) const { return ControlOf(command); }

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void CreateControls();
    // The buttons of the commands placed in a band, in the table's order.
    void CreateCommandButtons(TBand band);
    void CreateFonts();
    void CreateLists();
    void ScaleImages();
    // Places every control for the client size and the resolution.
    void Layout();
    void PaintPanel3(HDC dc);
    // Which splitter the mouse is over: 1 Splitter1, 2 Splitter2, 0 none.
    int SplitterUnderCursor() const;
    void MoveSplitter(int x, int y);
    // Moved to a monitor of `dpi`, the window to take the `suggested` place.
    void ChangeDpi(int dpi, const RECT& suggested);
    // The mouse over the window itself: the splitters, and a drag between the lists.
    void MouseMessage(UINT message, LPARAM lParam);
    void OnCommand(int id, int code);
    LRESULT OnNotify(NMHDR& header);
    // The text a list view asks for when it draws a cell.
    void GetDisplayInfo(HWND list, LVITEMW& item);
    LRESULT CustomDraw(NMLVCUSTOMDRAW& draw);
    // The tooltip of a list, for the row under the mouse (-1: none).
    void ShowToolTip(HWND list, int row);
    static LRESULT CALLBACK ListMouseProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam,
                                          UINT_PTR id, DWORD_PTR data);
    // The name of the form behind a control (false: none).
    bool HintedControlOf(HWND window, THintedControl& control) const;
    TWorkState::TList ListOf(HWND source) const;
    HWND ListViewOf(TWorkState::TList list) const;
    // Drag and drop between the lists, with the mouse captured.
    void BeginDrag(HWND list);
    void DragMove();
    void EndDrag(bool drop);
    HWND ListUnderCursor() const;
    void DragScrollStep();

    HWND Form = nullptr;
    // Every control of THintedControl, in its order.
    std::array<HWND, HintedControlCount> Controls{};
    std::unique_ptr<TWin32UserInterface> Ui;
    std::unique_ptr<TMainForm> Presenter;
    int Dpi = 96;
    HFONT Font = nullptr;
    HIMAGELIST MarkImages = nullptr; // ImageListRougeVertGris
    std::array<HICON, 4> MarkIcons{};
    std::array<std::wstring, 2> ListToolTips; // the person counts of each list
    std::wstring DirectoryText;               // the status bar's last part
    int HoveredRow = -1;                      // the account row under the mouse
    // The splitters' places, and the sizes they set (pixels at 96 dpi).
    RECT Splitter1{};
    RECT Splitter2{};
    int DraggedSplitter = 0;
    int PanelHautHeight = MainFormLayout::PanelHautHeight;
    int GroupBox3Width = MainFormLayout::GroupBox3Width;
    HWND DragSource = nullptr;
    int DragScrollDirection = 0;
    HWND DragScrollList = nullptr;
};
