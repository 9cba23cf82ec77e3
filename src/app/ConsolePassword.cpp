// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "app/ConsolePassword.h"

#include "app/CommandLine.h"
#include "system/Console.h"

bool PromptPasswordOnConsole(const std::string& prompt, std::ostream& err, std::string& password) {
    return PromptWithoutEcho(prompt, err, MaxPasswordLength, password);
}
