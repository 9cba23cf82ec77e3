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

TFormProgression::TFormProgression(QWidget* owner) : Owner(owner) {}

TFormProgression::~TFormProgression() {
    End();
}

bool TFormProgression::Show(const TProgress& progress) {
    if (!Running) {
        Running = true;
        Cancelled = false;
        Started.start();
        Refreshed.invalidate();
    }
    if (ProgressDialog == nullptr && Started.elapsed() >= ShowAfterMilliseconds) {
        ProgressDialog = new QProgressDialog(Owner);
        ProgressDialog->setWindowModality(Qt::WindowModal);
        ProgressDialog->setCancelButtonText(Fr("Annuler"));
        ProgressDialog->setMinimumDuration(0);
        ProgressDialog->setAutoClose(false);
        ProgressDialog->setAutoReset(false);
        ProgressDialog->setMinimumWidth(360);
        ProgressDialog->show();
    }
    if (ProgressDialog != nullptr &&
        (!Refreshed.isValid() || Refreshed.elapsed() >= RefreshMilliseconds)) {
        Refreshed.start();
        const TProgressText text =
            DescribeProgress(progress, static_cast<double>(Started.elapsed()) / 1000.0);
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
    }
    // The window repaints; once the modal dialog shows, the click on
    // "Annuler" comes through too, and nothing else of the window does.
    QCoreApplication::processEvents(ProgressDialog != nullptr ? QEventLoop::AllEvents
                                                              : QEventLoop::ExcludeUserInputEvents);
    if (ProgressDialog != nullptr && ProgressDialog->wasCanceled()) {
        Cancelled = true;
    }
    return !Cancelled;
}

void TFormProgression::End() {
    Running = false;
    if (ProgressDialog != nullptr) {
        ProgressDialog->hide();
        ProgressDialog->deleteLater();
        ProgressDialog = nullptr;
    }
}
