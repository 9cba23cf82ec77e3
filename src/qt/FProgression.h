// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <QPointer>
#include <QProgressDialog>

#include "forms/ProgressView.h"
#include "reconcile/ProgressPace.h"

class QWidget;

// The progress of a long run (reading or writing the accounts): a dialog that
// appears once the run has taken about half a second, with the count done
// and the total, the current login, the time left and "Annuler". Between two
// pieces of the run the window repaints and the dialog takes the click.
class TFormProgression : public TProgressView {
public:
    // `clock` paces the dialog (the tests move their own).
    explicit TFormProgression(QWidget* owner,
                              TProgressPace::TClock clock = std::chrono::steady_clock::now);
    ~TFormProgression() override;

    bool Show(const TProgress& progress) override;
    void End() override;
    // The dialog, once shown (for the tests).
    QProgressDialog* Dialog() const { return ProgressDialog; }

private:
    void Draw(const TProgress& progress);

    QWidget* Owner;
    QPointer<QProgressDialog> ProgressDialog;
    // Shown only for a run that lasts, its texts changed at most ten times a
    // second, when events are taken too.
    TProgressPace Pace;
    bool Cancelled = false;
};
