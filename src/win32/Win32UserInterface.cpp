// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "win32/Win32UserInterface.h"

#include <commctrl.h>

#include "forms/FormTexts.h"
#include "win32/FChercheChamp.h"
#include "win32/FChoixEncodage.h"
#include "win32/FProgression.h"
#include "win32/WinText.h"

namespace {

// Message boxes take CR LF; the program's messages break lines with LF alone.
std::wstring BoxText(const std::string& text) {
    std::wstring wide;
    for (wchar_t c : WideOf1252(text)) {
        if (c == L'\n') {
            wide += L'\r';
        }
        wide += c;
    }
    return wide;
}

Answer AnswerOf(int button) {
    switch (button) {
    case IDYES:
        return Answer::Yes;
    case IDNO:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
}

} // namespace

const wchar_t* ApplicationTitle() {
    return L"Concordix";
}

TWin32UserInterface::TWin32UserInterface(HWND window, HWND statusBar, TImportUserInterface* answers)
    : Window(window), StatusBar(statusBar), Answers(answers),
      ProgressForm(std::make_unique<TFormProgression>(window)) {}

TWin32UserInterface::~TWin32UserInterface() = default;

void TWin32UserInterface::ShowMessage(const std::string& text) {
    if (Answers != nullptr) {
        Answers->ShowMessage(text);
        return;
    }
    MessageBoxW(Window, BoxText(text).c_str(), ApplicationTitle(), MB_OK);
}

Answer TWin32UserInterface::AskConfirmation(const std::string& text) {
    if (Answers != nullptr) {
        return Answers->AskConfirmation(text);
    }
    return AnswerOf(MessageBoxW(Window, BoxText(text).c_str(),
                                Fr(QuestionTexts::Confirmation).c_str(), MB_YESNOCANCEL));
}

Answer TWin32UserInterface::AskOuiNonAnnuler(const std::string& text) {
    if (Answers != nullptr) {
        return Answers->AskOuiNonAnnuler(text);
    }
    // The buttons are Windows' own: "Oui", "Non", "Annuler" on a French system.
    return AnswerOf(MessageBoxW(Window, BoxText(text).c_str(),
                                Fr(QuestionTexts::Confirmation).c_str(),
                                MB_YESNOCANCEL | MB_ICONQUESTION));
}

bool TWin32UserInterface::ChooseEncoding(TextEncoding& encoding) {
    if (Answers != nullptr) {
        return Answers->ChooseEncoding(encoding);
    }
    TFormChoixEncodage formChoixEncodage;
    formChoixEncodage.ShowModal(Window);
    if (formChoixEncodage.Accepted) {
        encoding = formChoixEncodage.Encoding;
    }
    return formChoixEncodage.Accepted;
}

std::string TWin32UserInterface::ChooseFieldName(const std::string& fileName,
                                                 const std::string& title,
                                                 const std::string& helpText,
                                                 const std::string& defaultName,
                                                 TextEncoding encoding) {
    if (Answers != nullptr) {
        return Answers->ChooseFieldName(fileName, title, helpText, defaultName, encoding);
    }
    TFormChercheChampSansAAF formChercheChamp(Window);
    return formChercheChamp.ChooseFieldName(fileName, title, helpText, defaultName, encoding);
}

void TWin32UserInterface::ShowStatus(const std::string& text) {
    SendMessageW(StatusBar, SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(WideOf1252(text).c_str()));
    if (Answers != nullptr) {
        Answers->ShowStatus(text);
    }
}

void TWin32UserInterface::SetBusy(bool busy) {
    BusyDepth += busy ? 1 : -1;
    SetCursor(LoadCursorW(nullptr, BusyDepth > 0 ? IDC_WAIT : IDC_ARROW));
    if (Answers != nullptr) {
        Answers->SetBusy(busy);
    }
}

void TWin32UserInterface::ShowChanges(const TChangeReport& changes) {
    if (ChangesShown) {
        ChangesShown(changes);
    }
    if (Answers != nullptr) {
        Answers->ShowChanges(changes);
    }
}

// Shown even when the tests script the answers, so that a cancel can be
// scripted and the window still seen.
bool TWin32UserInterface::ShowProgress(const TProgress& progress) {
    const bool keepGoing = ProgressForm->Show(progress);
    return Answers != nullptr ? Answers->ShowProgress(progress) && keepGoing : keepGoing;
}

void TWin32UserInterface::EndProgress() {
    ProgressForm->End();
    if (Answers != nullptr) {
        Answers->EndProgress();
    }
}
