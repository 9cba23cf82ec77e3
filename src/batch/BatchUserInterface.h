// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "import/ImportQuestions.h"
#include "reconcile/ProgressPace.h"

// The user interface of the batch mode: no window, no one to ask. Each
// message box becomes one block of text on the error stream (UTF-8, a blank
// line between blocks); the encoding is the one of the command line; a column
// is first looked for under the header that --column gives it, then under its
// usual names; one not found keeps its default name, as when the field-name
// help is cancelled, and an import that stops for want of it says which
// column it was and which option names it. Status texts and the hourglass are dropped; the
// progress of a long run is one line on a terminal, nothing otherwise.
// The batch mode never asks a confirmation: should a question come anyway,
// it is answered Cancel, so that nothing is written on its account.
class TBatchUserInterface : public TImportUserInterface {
public:
    // `clock` paces the progress line (the tests move their own).
    TBatchUserInterface(std::ostream& err, TextEncoding encoding,
                        TProgressPace::TClock clock = std::chrono::steady_clock::now);

    // The headers of --column.
    void NameColumns(const std::vector<TColumnName>& columns) { Columns = columns; }

    void ShowMessage(const std::string& text) override;
    Answer AskConfirmation(const std::string& text) override;
    Answer AskOuiNonAnnuler(const std::string& text) override;
    bool ChooseEncoding(TextEncoding& encoding) override;
    std::string ChooseFieldName(const TFileName& fileName, const std::string& title,
                                const std::string& helpText, const std::string& defaultName,
                                TextEncoding encoding) override;
    std::string PresetFieldName(const TFileName& fileName, const std::string& defaultName) override;
    // One line on the error stream, which the run goes on after.
    void WarnAboutEncoding(const std::string& text) override;
    void ShowStatus(const std::string& text) override;
    void SetBusy(bool busy) override;
    // One line on the error stream, redrawn in place, when ProgressOnTerminal.
    bool ShowProgress(const TProgress& progress) override;
    void EndProgress() override;
    // No deletion to speak of: the summary says the changes only.
    bool SaysNoDeletion() const override { return false; }

    bool ProgressOnTerminal = false;

private:
    std::ostream& Err;
    TextEncoding Encoding;
    int Messages = 0;
    std::vector<TColumnName> Columns;
    std::string FieldAsked;  // the last column looked for, by its default name or header
    std::string FieldOption; // the field of --column that gave that header, if one did
    std::string FieldFile;
    // Half a second before the first line, then a few redraws a second.
    TProgressPace Pace;
};
