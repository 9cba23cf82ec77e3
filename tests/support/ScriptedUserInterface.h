// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "import/ImportQuestions.h"

// A user interface that answers from a script and records what was shown:
// for the tests, and for the batch mode (no script: every question is
// answered as if the user had cancelled it, or with `DefaultAnswer`).
class TScriptedUserInterface : public TImportUserInterface {
public:
    // What was shown, in order; each entry starts with its kind:
    // "message: ", "confirmation: ", "question: ", "encoding", "field: ", "status: ".
    std::vector<std::string> Shown;
    std::vector<std::string> Messages; // the plain messages alone
    std::string Status;                // the last status text

    std::deque<Answer> Answers;            // for both kinds of question
    Answer DefaultAnswer = Answer::Cancel; // when Answers is empty
    std::deque<bool> EncodingAccepted;     // default true
    TextEncoding Encoding = EncodingWindows1252;
    std::deque<std::string> FieldNames; // empty entry: the default name
    int BusyDepth = 0;
    // Every change handed over before a question or message, merged, and how
    // many entries Shown held at each hand-over.
    TChangeReport Changes;
    std::vector<std::size_t> ChangesShownAt;
    std::vector<TProgress> Progress;    // every progress shown
    std::size_t CancelAfter = SIZE_MAX; // progress calls answered before "Annuler"
    int ProgressEnded = 0;

    void ShowMessage(const std::string& text) override;
    Answer AskConfirmation(const std::string& text) override;
    Answer AskOuiNonAnnuler(const std::string& text) override;
    bool ChooseEncoding(TextEncoding& encoding) override;
    std::string ChooseFieldName(const TFileName& fileName, const std::string& title,
                                const std::string& helpText, const std::string& defaultName,
                                TextEncoding encoding) override;
    void ShowStatus(const std::string& text) override;
    void SetBusy(bool busy) override;
    void ShowChanges(const TChangeReport& changes) override;
    bool ShowProgress(const TProgress& progress) override;
    void EndProgress() override;

private:
    Answer NextAnswer();
};
