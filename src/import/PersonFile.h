// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <string>
#include <vector>

#include "reconcile/ChangeReport.h"
#include "reconcile/Rows.h"

// What reading a person file gave: its persons, in the file's order, or the
// failure that stopped the reading (nothing is then to change in the lists).
struct TPersonFile {
    int Status = 0;      // 0, or the Windows status of the failure
    std::string Message; // what to tell the user of the failure (Windows-1252)
    TPersonList Persons;
    TLeftOutPersons LeftOut; // the persons of the file not in Persons, and why
    // A doubt to tell the user before the persons are paired (Windows-1252):
    // the file is read, but perhaps not as its author meant.
    std::string Warning;

    bool Failed() const { return Status != 0; }
};

// A failure of the reading, and its message.
TPersonFile PersonFileFailure(int status, std::string message);

// What the user is told of the persons an import left out: how many, and
// why; empty when it took them all (Windows-1252).
std::string LeftOutText(const TLeftOutPersons& leftOut);
