// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "forms/WindowUserInterface.h"

#include "forms/WindowMessages.h"

// A message that tells to give a command-line option names what the window
// offers instead.
void TWindowUserInterface::ShowMessage(const std::string& text) {
    // Reworded before the choice below, so that a script gets the same text as the dialog would
    // show.
    const std::string shown = MessageForTheWindow(text);
    if (Answers != nullptr) {
        Answers->ShowMessage(shown);
        return;
    }
    MessageDialog(shown);
}

// Unlike ShowMessage, a question is passed on word for word: command-line options in it are not
// replaced.
Answer TWindowUserInterface::AskConfirmation(const std::string& text) {
    return Answers != nullptr ? Answers->AskConfirmation(text) : ConfirmationBox(text);
}

Answer TWindowUserInterface::AskOuiNonAnnuler(const std::string& text) {
    return Answers != nullptr ? Answers->AskOuiNonAnnuler(text) : OuiNonAnnulerBox(text);
}

bool TWindowUserInterface::ChooseEncoding(TextEncoding& encoding) {
    return Answers != nullptr ? Answers->ChooseEncoding(encoding) : EncodingDialog(encoding);
}

// A file in UTF-8 read as Windows-1252 would put "Ã©" into the directory:
// the window asks, where the batch mode only warns.
bool TWindowUserInterface::ReadAsUtf8Instead(const std::string& question) {
    // Goes through AskConfirmation, so a script answers this one too; any answer but Yes keeps the
    // encoding as it was.
    return AskConfirmation(question) == Answer::Yes;
}

std::string TWindowUserInterface::ChooseFieldName(const TFileName& fileName,
                                                  const std::string& title,
                                                  const std::string& helpText,
                                                  const std::string& defaultName,
                                                  TextEncoding encoding) {
    if (Answers != nullptr) {
        return Answers->ChooseFieldName(fileName, title, helpText, defaultName, encoding);
    }
    // The dialog is a temporary that lives until AskFieldName has returned its choice, then is
    // destroyed; the toolkit must return one, since the pointer is not tested.
    return AskFieldName(*FieldNameDialog(), fileName, title, helpText, defaultName, encoding);
}

void TWindowUserInterface::ShowStatus(const std::string& text) {
    StatusText(text);
    if (Answers != nullptr) {
        Answers->ShowStatus(text);
    }
}

void TWindowUserInterface::SetBusy(bool busy) {
    BusyCursor(busy);
    if (Answers != nullptr) {
        Answers->SetBusy(busy);
    }
}

void TWindowUserInterface::ShowChanges(const TChangeReport& changes) {
    // Empty until someone sets it, and calling an empty std::function throws.
    if (ChangesShown) {
        ChangesShown(changes);
    }
    if (Answers != nullptr) {
        Answers->ShowChanges(changes);
    }
}

bool TWindowUserInterface::ShowProgress(const TProgress& progress) {
    // The dialog is updated first, whatever the script will say, and either of them can stop the
    // run: a script's false with the dialog's true gives false. The script is called even when the
    // dialog has already asked to stop.
    const bool keepGoing = Progress->Show(progress);
    return Answers != nullptr ? Answers->ShowProgress(progress) && keepGoing : keepGoing;
}

void TWindowUserInterface::EndProgress() {
    Progress->End();
    if (Answers != nullptr) {
        Answers->EndProgress();
    }
}
