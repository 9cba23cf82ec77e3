// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <string>

// For the POSIX implementations: the Windows error code of an errno value,
// so that every message keeps its meaning on both systems.

// The Windows error code for a POSIX errno value.
int WindowsErrorOf(int posixError, const std::string& path);

// The same for a failed write: a full disk is a full disk, and any other
// fault of the device is a write fault, not a read fault.
int WindowsWriteErrorOf(int posixError, const std::string& path);
