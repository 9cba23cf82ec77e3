// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <functional>
#include <memory>

#include "import/ImportQuestions.h"

class TFormProgression;

class QLabel;
class QMessageBox;
class QWidget;

// The user interface of the window: message boxes, the two import dialogs,
// the status bar's second panel and the hourglass. With `answers`, questions
// and messages go there instead of to dialogs (the widget tests script them);
// status texts and the cursor are shown either way.
// Lets a message box grow to its longest line rather than wrap it, so that
// a line of the program's messages stays one line.
void KeepLinesWhole(QMessageBox& box);

class TQtUserInterface : public TImportUserInterface {
public:
    TQtUserInterface(QWidget* window, QLabel* statusPanel, TImportUserInterface* answers = nullptr);

    void ShowMessage(const std::string& text) override;
    Answer AskConfirmation(const std::string& text) override;
    Answer AskOuiNonAnnuler(const std::string& text) override;
    bool ChooseEncoding(TextEncoding& encoding) override;
    std::string ChooseFieldName(const std::string& fileName, const std::string& title,
                                const std::string& helpText, const std::string& defaultName,
                                TextEncoding encoding) override;
    void ShowStatus(const std::string& text) override;
    void SetBusy(bool busy) override;
    void ShowChanges(const TChangeReport& changes) override;
    bool ShowProgress(const TProgress& progress) override;
    void EndProgress() override;
    ~TQtUserInterface() override;

    // Brings the window up to date with what an operation changed so far.
    std::function<void(const TChangeReport&)> ChangesShown;

private:
    QWidget* Window;
    QLabel* StatusPanel;
    TImportUserInterface* Answers;
    std::unique_ptr<TFormProgression> Progress;
};
