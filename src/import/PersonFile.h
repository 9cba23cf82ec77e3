// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <string>
#include <vector>

#include "reconcile/Rows.h"

// What reading a person file gave: its persons, in the file's order, or the
// failure that stopped the reading (nothing is then to change in the lists).
struct TPersonFile {
    int Status = 0;      // 0, or the Windows status of the failure
    std::string Message; // what to tell the user of the failure (Windows-1252)
    TPersonList Persons;

    bool Failed() const { return Status != 0; }
};

// A failure of the reading, and its message.
TPersonFile PersonFileFailure(int status, std::string message);
