// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// The program's console: its arguments, its standard streams, the terminal.

// The command line's arguments after the program's name, in UTF-8 (on
// Windows, from the wide command line, whatever the code page).
std::vector<std::string> CommandArguments(int argc, char* argv[]);

// Standard input and output carry bytes as they are (no CR added before LF,
// none taken away, on Windows); a Windows console is written with its
// wide-character calls, so that it shows the UTF-8 written to it whatever its
// code page (850, 65001), and a redirected stream gets the UTF-8 itself. A write to a pipe whose
// reader has gone fails rather than ending the program (SIGPIPE), so that the run finishes what it
// started.
void PrepareStandardStreams();

// How many bytes of `utf8` end on a whole character: what may be written now
// when the rest of a character comes with the next write.
std::size_t CompleteUtf8Length(std::string_view utf8);

// Whether standard output is a pipe whose reader has gone (`| head`): what
// is left to write there is for no one, which is no error of the program.
bool StandardOutputReaderGone();

// Whether standard error shows on a terminal (and not in a log or a pipe).
bool StandardErrorIsTerminal();

// Reads one line from the terminal on standard input without echoing it, at
// most `maxLength` bytes kept (UTF-8) in a buffer that never moves; the
// prompt goes to `err`. The terminal's settings come back even when the
// program is interrupted meanwhile. False when standard input is not a
// terminal.
bool PromptWithoutEcho(const std::string& prompt, std::ostream& err, std::size_t maxLength,
                       std::string& line);
