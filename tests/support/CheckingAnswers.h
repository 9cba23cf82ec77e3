// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <functional>
#include <string>

#include "support/ScriptedUserInterface.h"

// Answers from a script and, at each question and message, first runs Check:
// what the window shows at that moment.
class TCheckingAnswers : public TScriptedUserInterface {
public:
    std::function<void()> Check = [] {};

    void ShowMessage(const std::string& text) override {
        Check();
        TScriptedUserInterface::ShowMessage(text);
    }
    Answer AskConfirmation(const std::string& text) override {
        Check();
        return TScriptedUserInterface::AskConfirmation(text);
    }
    Answer AskOuiNonAnnuler(const std::string& text) override {
        Check();
        return TScriptedUserInterface::AskOuiNonAnnuler(text);
    }
};
