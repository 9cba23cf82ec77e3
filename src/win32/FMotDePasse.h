// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <windows.h>

#include <string>

// The password of a simple bind as `bindDn` (UTF-8), typed unseen, into
// `password`, which has its room already: no copy of it is left behind.
// False when the dialog was cancelled.
bool AskPassword(HWND owner, const std::string& bindDn, std::string& password);
