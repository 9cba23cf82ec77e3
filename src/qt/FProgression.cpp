#include "qt/FProgression.h"

#include <QCoreApplication>
#include <QProgressDialog>

#include "qt/QtText.h"
#include "reconcile/ProgressText.h"

namespace {

// Shown only for a run that lasts: a short one never flashes a dialog.
constexpr qint64 ShowAfterMilliseconds = 500;
// The texts change at most this often; events are taken at each piece.
constexpr qint64 RefreshMilliseconds = 100;

} // namespace

TFormProgression::TFormProgression(QWidget* owner) : owner_(owner) {}

TFormProgression::~TFormProgression() {
    End();
}

bool TFormProgression::Show(const TProgress& progress) {
    if (!running_) {
        running_ = true;
        cancelled_ = false;
        started_.start();
        refreshed_.invalidate();
    }
    if (dialog_ == nullptr && started_.elapsed() >= ShowAfterMilliseconds) {
        dialog_ = new QProgressDialog(owner_);
        dialog_->setWindowModality(Qt::WindowModal);
        dialog_->setCancelButtonText(Fr("Annuler"));
        dialog_->setMinimumDuration(0);
        dialog_->setAutoClose(false);
        dialog_->setAutoReset(false);
        dialog_->setMinimumWidth(360);
        dialog_->show();
    }
    if (dialog_ != nullptr &&
        (!refreshed_.isValid() || refreshed_.elapsed() >= RefreshMilliseconds)) {
        refreshed_.start();
        const TProgressText text =
            DescribeProgress(progress, static_cast<double>(started_.elapsed()) / 1000.0);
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
    running_ = false;
    if (dialog_ != nullptr) {
        dialog_->hide();
        dialog_->deleteLater();
        dialog_ = nullptr;
    }
}
