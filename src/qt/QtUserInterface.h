// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <functional>
#include <memory>

#include "forms/WindowUserInterface.h"

class TElidedLabel;
class QMessageBox;
class QWidget;

// Lets a message box grow to its longest line rather than wrap it, so that
// a line of the program's messages stays one line.
void KeepLinesWhole(QMessageBox& box);

// The Qt window's dialogs: message boxes, the two import dialogs, the status
// bar's second panel, the hourglass and the progress.

class TQtUserInterface : public TWindowUserInterface {
public:
    TQtUserInterface(QWidget* window, TElidedLabel* statusPanel,
                     TImportUserInterface* answers = nullptr);
    ~TQtUserInterface() override;

protected:
    void MessageDialog(const std::string& text) override;
    Answer ConfirmationBox(const std::string& text) override;
    Answer OuiNonAnnulerBox(const std::string& text) override;
    bool EncodingDialog(TextEncoding& encoding) override;
    std::unique_ptr<TFieldNameDialog> FieldNameDialog() override;
    void StatusText(const std::string& text) override;
    void BusyCursor(bool busy) override;

private:
    QWidget* Window;
    TElidedLabel* StatusPanel;
};
