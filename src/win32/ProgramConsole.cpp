// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "win32/ProgramConsole.h"

#include <windows.h>

void LeaveOwnConsole() {
    DWORD processes[2];
    // Only this program in its console: the console was made for it.
    if (GetConsoleProcessList(processes, 2) == 1) {
        FreeConsole();
    }
}
