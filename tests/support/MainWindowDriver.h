// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <memory>
#include <string>

#include "forms/MainForm.h"
#include "forms/MainFormView.h"
#include "reconcile/WorkState.h"

class TAccountDatabase;
class TImportUserInterface;

// A reconciliation window of one toolkit, driven as its user drives it (its
// own clicks, keys, focus moves and drops) and read from its own controls, so
// that one suite of the main form's behaviour runs on each toolkit's window.
// Texts are Windows-1252.
class TMainWindowDriver {
public:
    using TList = TWorkState::TList;

    virtual ~TMainWindowDriver() = default;

    virtual TMainForm& Form() = 0;
    TWorkState& State() { return Form().State(); }

    // What the window shows.
    virtual std::string Shown(TShownText what) = 0;
    virtual int RowCount(TList list) = 0;
    virtual std::string Cell(TList list, int row, int column) = 0;
    virtual int MarkShown(int accountRow) = 0;
    virtual int SelectedRow(TList list) = 0;
    virtual bool Enabled(THintedControl control) = 0;
    // The control that has the keyboard focus.
    virtual bool HasFocus(THintedControl control) = 0;
    // Whether the window is still open.
    virtual bool Open() = 0;

    // What the user does.
    virtual void SelectRow(TList list, int row) = 0;
    virtual void Click(THintedControl button) = 0;
    virtual void MoveFocusTo(THintedControl control) = 0; // as with the Tab key
    virtual void MoveFocusAway() = 0;    // onto the window itself, out of the controls
    virtual void LeaveAndComeBack() = 0; // another window activated, then this one
    // A row of `source` dragged onto row `row` of `target`.
    virtual void Drop(TList source, TList target, int row) = 0;
    virtual void PressDelete() = 0;
    virtual void ClickColumn(TList list, int column) = 0;
    virtual void RequestClose() = 0;
    virtual void OpenFile(const std::string& utf8Path) = 0;
};

// The window of this build's toolkit over `database` (null: its opening failed
// with `openStatus`), answering through `answers`, shown.
std::unique_ptr<TMainWindowDriver> OpenMainWindow(std::unique_ptr<TAccountDatabase> database,
                                                  int openStatus, TImportUserInterface& answers,
                                                  const std::string& openDetail = {});
