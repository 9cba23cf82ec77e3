// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <string>

#include "system/ErrorCodes.h"

// The French system text of a code, Windows-1252, with trailing spaces, line
// breaks and periods removed.
std::string SystemErrorText(int code);
