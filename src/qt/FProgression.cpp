#include "qt/FProgression.h"

#include <utility>

#include <QCoreApplication>
#include <QProgressDialog>

#include "qt/QtText.h"
#include "reconcile/ProgressText.h"

TFormProgression::TFormProgression(QWidget* owner, TProgressPace::TClock clock)
    : owner_(owner), pace_(std::chrono::milliseconds(100), std::move(clock)) {}

TFormProgression::~TFormProgression() {
    End();
}

bool TFormProgression::Show(const TProgress& progress) {
    const bool draw = pace_.DrawNow();
    if (draw && dialog_ == nullptr) {
        dialog_ = new QProgressDialog(owner_);
        dialog_->setWindowModality(Qt::WindowModal);
        dialog_->setCancelButtonText(Fr("Annuler"));
        dialog_->setMinimumDuration(0);
        dialog_->setAutoClose(false);
        dialog_->setAutoReset(false);
        dialog_->setMinimumWidth(360);
        dialog_->show();
    }
    if (draw) {
        const TProgressText text = DescribeProgress(progress, pace_.ElapsedSeconds());
        dialog_->setWindowTitle(ToQString(text.Title));
        QString label = ToQString(text.Count);
        for (const std::string* line : {&text.Current, &text.TimeLeft}) {
            if (!line->empty()) {
                label += QLatin1Char('\n') + ToQString(*line);
            }
        }
        dialog_->setLabelText(label);
        // An unknown total shows a busy bar.
        const int total = static_cast<int>(std::min<std::size_t>(progress.Total, INT_MAX));
        dialog_->setMaximum(total);
        dialog_->setValue(static_cast<int>(std::min(progress.Done, progress.Total)));
    }
    // The window repaints; once the modal dialog shows, the click on
    // "Annuler" comes through too, and nothing else of the window does.
    QCoreApplication::processEvents(dialog_ != nullptr ? QEventLoop::AllEvents
                                                       : QEventLoop::ExcludeUserInputEvents);
    if (dialog_ != nullptr && dialog_->wasCanceled()) {
        cancelled_ = true;
    }
    return !cancelled_;
}

void TFormProgression::End() {
    pace_.End();
    cancelled_ = false;
    if (dialog_ != nullptr) {
        dialog_->hide();
        dialog_->deleteLater();
        dialog_ = nullptr;
    }
}
