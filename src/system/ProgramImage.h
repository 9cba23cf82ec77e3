// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <string>

// Linux only: the window is a program of its own there, which the program
// the user starts runs in its place. The batch mode then starts without
// loading the toolkit's libraries (a tenth of a large run's memory).

// The folder of this program's own file, from the system and not from the
// command line; empty when the system does not say.
std::string OwnProgramFolder();

// Runs the program `path` in place of this one: the same process, arguments
// (argv[0] included), environment and standard streams. Returns only when it
// could not, with the Windows error code of the reason.
int RunInstead(const std::string& path, char* argv[]);
