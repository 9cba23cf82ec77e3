// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <cstddef>

// Keeping a secret (the directory's password) out of what the process leaves
// behind.

// No dump of the process while it holds a secret: core dumps off, and with
// them the attaching of a debugger by another process of the same user, on
// Linux; on Windows no Windows Error Reporting dump and no crash dialog.
// Calling it again does nothing more.
void KeepProcessOutOfDumps();

// Overwrites the bytes in a way the compiler cannot leave out.
void WipeBytes(void* bytes, std::size_t size);
