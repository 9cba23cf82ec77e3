// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <string>

#include "forms/FormTexts.h"
#include "reconcile/ChangeReport.h"
#include "reconcile/WorkState.h"

// The texts of the reconciliation window that the main form writes.
enum class TShownText {
    LabelRienAFaire,
    LabelDejaBon,
    LabelAFaireMineur,
    LabelAFaire,
    StatusPanel0,
    StatusPanel1,         // the hints and what a command tells
    ListViewUsersToolTip, // the person counts
    ListViewRebusToolTip,
};

// What the main form asks of a window toolkit: show the lists and the texts,
// move the selection and the focus, run its own dialogs. Every text is
// Windows-1252 but where the name says UTF-8 (paths and directory names,
// which Windows-1252 cannot always spell).
class TMainFormView {
public:
    virtual ~TMainFormView() = default;

    // Both lists again, whole (after the accounts are read).
    virtual void ShowAllRows() = 0;
    // The rows an operation changed, inserted or removed.
    virtual void ShowRows(const TChangeReport& report) = 0;

    // The selected row of a list, -1 for none; selecting one (-1 clears).
    virtual int SelectedRow(TWorkState::TList list) const = 0;
    virtual void SelectRow(TWorkState::TList list, int row) = 0;
    // The scroll position of a list, in the toolkit's own unit.
    virtual int ScrollPosition(TWorkState::TList list) const = 0;
    virtual void ScrollTo(TWorkState::TList list, int position) = 0;

    virtual void SetText(TShownText what, const std::string& text) = 0;
    // The directory the lists come from, at the right of the status bar.
    virtual void ShowDirectory(const std::string& utf8Name) = 0;
    // The file name box.
    virtual std::string FileName() const = 0;
    virtual void SetFileName(const std::string& utf8Path) = 0;

    virtual void Enable(THintedControl control, bool enabled) = 0;
    virtual void Focus(THintedControl control) = 0;

    // The file dialog of "Ouvrir", starting from `utf8Path`: the chosen path,
    // empty when cancelled.
    virtual std::string ChoosePersonFile(const std::string& utf8Path) = 0;
    virtual void ShowHelp() = 0;
    // Asks the window to close: the toolkit's close request then comes back
    // to the form's CloseQuery.
    virtual void RequestClose() = 0;
};
