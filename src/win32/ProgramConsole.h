// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

// The program is a console program, so that the batch mode writes to the
// console it was started from and the console waits for it. Started from the
// Start menu or Explorer, Windows gives it a console of its own: the window
// lets that one go, so that only the window stays on screen.
void LeaveOwnConsole();
