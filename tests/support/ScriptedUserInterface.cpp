// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "support/ScriptedUserInterface.h"

// Answers the import's questions from queues that the test fills beforehand, and logs each
// message, question and status in Shown in the order of the calls. Both kinds of question draw on
// the one Answers queue, so its entries must follow the order in which the questions come.
void TScriptedUserInterface::ShowMessage(const std::string& text) {
    Shown.push_back("message: " + text);
    Messages.push_back(text);
}

Answer TScriptedUserInterface::AskConfirmation(const std::string& text) {
    Shown.push_back("confirmation: " + text);
    return NextAnswer();
}

Answer TScriptedUserInterface::AskOuiNonAnnuler(const std::string& text) {
    Shown.push_back("question: " + text);
    return NextAnswer();
}

bool TScriptedUserInterface::ChooseEncoding(TextEncoding& encoding) {
    Shown.push_back("encoding");
    bool accepted = true;
    if (!EncodingAccepted.empty()) {
        accepted = EncodingAccepted.front();
        EncodingAccepted.pop_front();
    }
    // A refusal leaves the caller's encoding as it was.
    if (accepted) {
        encoding = Encoding;
    }
    return accepted;
}

std::string TScriptedUserInterface::ChooseFieldName(const TFileName& /*fileName*/,
                                                    const std::string& title,
                                                    const std::string& /*helpText*/,
                                                    const std::string& defaultName,
                                                    TextEncoding /*encoding*/) {
    Shown.push_back("field: " + title);
    std::string name;
    if (!FieldNames.empty()) {
        name = FieldNames.front();
        FieldNames.pop_front();
    }
    // An exhausted queue and an empty entry both give the default name.
    return name.empty() ? defaultName : name;
}

void TScriptedUserInterface::ShowStatus(const std::string& text) {
    Shown.push_back("status: " + text);
    Status = text;
}

void TScriptedUserInterface::SetBusy(bool busy) {
    // Nested calls add up, and the depth is back at 0 once each true has had its false.
    BusyDepth += busy ? 1 : -1;
}

Answer TScriptedUserInterface::NextAnswer() {
    if (Answers.empty()) {
        return DefaultAnswer;
    }
    const Answer answer = Answers.front();
    Answers.pop_front();
    return answer;
}

void TScriptedUserInterface::ShowChanges(const TChangeReport& changes) {
    Changes.Merge(changes);
    if (!changes.Empty()) {
        // The number is also the index of the next entry in Shown: after three entries it is 3,
        // and the next one shown lands at index 3.
        ChangesShownAt.push_back(Shown.size());
    }
}

bool TScriptedUserInterface::ShowProgress(const TProgress& progress) {
    Progress.push_back(progress);
    // The call is counted before the comparison: with CancelAfter at 2, the first two calls return
    // true and the third returns false.
    return Progress.size() <= CancelAfter;
}

void TScriptedUserInterface::EndProgress() {
    ++ProgressEnded;
}
