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
    : TWindowUserInterface(answers), Window(window), StatusBar(statusBar),
      ProgressForm(std::make_unique<TFormProgression>(window)) {}

TWin32UserInterface::~TWin32UserInterface() = default;

void TWin32UserInterface::MessageDialog(const std::string& text) {
    MessageBoxW(Window, BoxText(text).c_str(), ApplicationTitle(), MB_OK);
}

Answer TWin32UserInterface::ConfirmationBox(const std::string& text) {
    return AnswerOf(MessageBoxW(Window, BoxText(text).c_str(),
                                Fr(QuestionTexts::Confirmation).c_str(), MB_YESNOCANCEL));
}

Answer TWin32UserInterface::OuiNonAnnulerBox(const std::string& text) {
    // The buttons are Windows' own: "Oui", "Non", "Annuler" on a French system.
    return AnswerOf(MessageBoxW(Window, BoxText(text).c_str(),
                                Fr(QuestionTexts::Confirmation).c_str(),
                                MB_YESNOCANCEL | MB_ICONQUESTION));
}

bool TWin32UserInterface::EncodingDialog(TextEncoding& encoding) {
    TFormChoixEncodage formChoixEncodage;
    formChoixEncodage.ShowModal(Window);
    if (formChoixEncodage.Accepted) {
        encoding = formChoixEncodage.Encoding;
    }
    return formChoixEncodage.Accepted;
}

std::string TWin32UserInterface::FieldNameDialog(const std::string& fileName,
                                                 const std::string& title,
                                                 const std::string& helpText,
                                                 const std::string& defaultName,
                                                 TextEncoding encoding) {
    TFormChercheChampSansAAF formChercheChamp(Window);
    return formChercheChamp.ChooseFieldName(fileName, title, helpText, defaultName, encoding);
}

void TWin32UserInterface::StatusText(const std::string& text) {
    const std::wstring shown = WideOf1252(text);
    SendMessageW(StatusBar, SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(shown.c_str()));
    // Shown when the part cuts the text short.
    SendMessageW(StatusBar, SB_SETTIPTEXTW, 1, reinterpret_cast<LPARAM>(shown.c_str()));
}

void TWin32UserInterface::BusyCursor(bool busy) {
    BusyDepth += busy ? 1 : -1;
    SetCursor(LoadCursorW(nullptr, BusyDepth > 0 ? IDC_WAIT : IDC_ARROW));
}

bool TWin32UserInterface::ProgressDialog(const TProgress& progress) {
    return ProgressForm->Show(progress);
}

void TWin32UserInterface::EndProgressDialog() {
    ProgressForm->End();
}
