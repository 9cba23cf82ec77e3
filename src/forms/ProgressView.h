// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include "reconcile/UserInterface.h"

// A window's progress of a long run (reading or writing the accounts,
// connecting): a dialog with "Annuler", shown while the run calls Show.
class TProgressView {
public:
    TProgressView() = default;
    virtual ~TProgressView() = default;
    TProgressView(const TProgressView&) = delete;
    TProgressView& operator=(const TProgressView&) = delete;

    // False once the user asked to stop.
    virtual bool Show(const TProgress& progress) = 0;
    // The run is over: the dialog goes.
    virtual void End() = 0;
};
