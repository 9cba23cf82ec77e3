// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <string>

#include "reconcile/UserInterface.h"

// The words of a long run's progress, shared by the window and the batch
// mode (Windows-1252).
struct TProgressText {
    std::string Title;    // "Lecture des comptes", "Écriture des comptes"...
    std::string Count;    // "120 comptes sur 2000"
    std::string Current;  // "Compte : jdupont", empty before the first
    std::string TimeLeft; // "Temps restant : environ 12 s", empty while unknown
};

// `elapsedSeconds` since the run began, to estimate the time left from the
// pace so far.
TProgressText DescribeProgress(const TProgress& progress, double elapsedSeconds);
