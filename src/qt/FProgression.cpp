// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "qt/FProgression.h"

#include <utility>

#include <QCoreApplication>
#include <QProgressDialog>
#include <QPushButton>

#include "forms/FormTexts.h"
#include "qt/QtText.h"
#include "reconcile/ProgressText.h"

TFormProgression::TFormProgression(QWidget* owner, TProgressPace::TClock clock)
    : Owner(owner), Pace(std::chrono::milliseconds(100), std::move(clock)) {}

TFormProgression::~TFormProgression() {
    End();
}

bool TFormProgression::Show(const TProgress& progress) {
    // Drawn, and events taken, a few times a second only: a run of many
    // rows is called here at each one.
    if (Pace.DrawNow()) {
        Draw(progress);
        // The window repaints; the modal dialog lets the click on "Annuler"
        // through, and nothing else of the window.
        QCoreApplication::processEvents();
    }
    if (ProgressDialog != nullptr && ProgressDialog->wasCanceled()) {
        Cancelled = true;
    }
    return !Cancelled;
}

void TFormProgression::Draw(const TProgress& progress) {
    if (ProgressDialog == nullptr) {
        ProgressDialog = new QProgressDialog(Owner);
        ProgressDialog->setWindowModality(Qt::WindowModal);
        ProgressDialog->setCancelButtonText(Fr(QuestionTexts::Annuler));
        ProgressDialog->setMinimumDuration(0);
        ProgressDialog->setAutoClose(false);
        ProgressDialog->setAutoReset(false);
        ProgressDialog->setMinimumWidth(360);
        ProgressDialog->show();
    }
    const TProgressText text = DescribeProgress(progress, Pace.ElapsedSeconds());
    ProgressDialog->setWindowTitle(ToQString(text.Title));
    QString label = ToQString(text.Count);
    for (const std::string* line : {&text.Current, &text.TimeLeft}) {
        if (!line->empty()) {
            label += QLatin1Char('\n') + ToQString(*line);
        }
    }
    ProgressDialog->setLabelText(label);
    // An unknown total shows a busy bar.
    const int total = static_cast<int>(std::min<std::size_t>(progress.Total, INT_MAX));
    ProgressDialog->setMaximum(total);
    ProgressDialog->setValue(static_cast<int>(std::min(progress.Done, progress.Total)));
    if (auto* annuler = ProgressDialog->findChild<QPushButton*>()) {
        annuler->setEnabled(progress.CanStop);
    }
}

void TFormProgression::End() {
    Pace.End();
    Cancelled = false;
    if (ProgressDialog != nullptr) {
        ProgressDialog->hide();
        ProgressDialog->deleteLater();
        ProgressDialog = nullptr;
    }
}
