// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <functional>
#include <memory>
#include <string>

#include "forms/FieldNameChoice.h"
#include "forms/ProgressView.h"
#include "import/ImportQuestions.h"
#include "reconcile/ChangeReport.h"

// The user interface of a window: what a core operation asks or shows goes
// to the toolkit's dialogs, or, when the tests script the answers, to the
// script instead. Status texts, the cursor and the progress are shown by the
// window either way (a cancel can be scripted and the dialog still seen). A
// toolkit implements the dialogs and the rest of the window.
class TWindowUserInterface : public TImportUserInterface {
public:
    // `progress`: the toolkit's progress dialog, over the window.
    TWindowUserInterface(TImportUserInterface* answers, std::unique_ptr<TProgressView> progress)
        : Answers(answers), Progress(std::move(progress)) {}

    void ShowMessage(const std::string& text) final;
    Answer AskConfirmation(const std::string& text) final;
    Answer AskOuiNonAnnuler(const std::string& text) final;
    bool ChooseEncoding(TextEncoding& encoding) final;
    bool ReadAsUtf8Instead(const std::string& question) final;
    std::string ChooseFieldName(const TFileName& fileName, const std::string& title,
                                const std::string& helpText, const std::string& defaultName,
                                TextEncoding encoding) final;
    void ShowStatus(const std::string& text) final;
    void SetBusy(bool busy) final;
    void ShowChanges(const TChangeReport& changes) final;
    bool ShowProgress(const TProgress& progress) final;
    void EndProgress() final;

    // Brings the window up to date with what an operation changed so far.
    std::function<void(const TChangeReport&)> ChangesShown;

protected:
    // The toolkit's own dialogs and controls.
    virtual void MessageDialog(const std::string& text) = 0;
    virtual Answer ConfirmationBox(const std::string& text) = 0;
    virtual Answer OuiNonAnnulerBox(const std::string& text) = 0;
    virtual bool EncodingDialog(TextEncoding& encoding) = 0;
    virtual std::unique_ptr<TFieldNameDialog> FieldNameDialog() = 0;
    virtual void StatusText(const std::string& text) = 0;
    virtual void BusyCursor(bool busy) = 0;
    TProgressView& ProgressView() { return *Progress; }

private:
    TImportUserInterface* Answers;
    std::unique_ptr<TProgressView> Progress;
};
