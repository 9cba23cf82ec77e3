// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <ostream>
#include <string>

// Reads one line from the terminal on standard input without echoing it,
// keeping at most MaxPasswordLength bytes; the prompt goes to `err`. False
// when standard input is not a terminal.
bool PromptPasswordOnConsole(const std::string& prompt, std::ostream& err, std::string& password);
