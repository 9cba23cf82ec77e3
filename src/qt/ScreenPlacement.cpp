// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "qt/ScreenPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

// Sizes and centres a form through device pixels: the frame and screen measures are multiplied by
// the screen's ratio, FitFormToScreen decides on them, and LogicalPixels turns its answer back for
// Qt. LogicalPixels starts from the largest candidate and steps down while rounding would exceed
// the target: at ratio 1.5, 4 device pixels first give 3, which rounds to 5, so the result is 2.
int LogicalPixels(int devicePixels, double ratio) {
    int logical = static_cast<int>(std::floor((devicePixels + 0.5) / ratio));
    while (logical > 0 && std::lround(logical * ratio) > devicePixels) {
        --logical;
    }
    return logical;
}

void FitWidgetToScreen(QWidget& form, bool centreFirstShow) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    // In device pixels: the form as designed at 96 dpi, the screen as it is.
    const double ratio = screen->devicePixelRatio();
    const auto device = [ratio](int logical) {
        return static_cast<int>(std::lround(logical * ratio));
    };
    // At a ratio of 1.25 a logical 96 dpi becomes 120.
    const int dpi = static_cast<int>(std::lround(screen->logicalDotsPerInch() * ratio));
    const QRect frame = form.frameGeometry();
    const TFormGeometry geometry{form.width(),
                                 form.height(),
                                 device(frame.width() - form.width()),
                                 device(frame.height() - form.height()),
                                 device(frame.left()),
                                 device(frame.top())};
    const QRect whole = screen->geometry();
    const TFormPlacement placement =
        FitFormToScreen(geometry, dpi, device(whole.width()), device(whole.height()));
    form.resize(LogicalPixels(placement.ClientWidth, ratio),
                LogicalPixels(placement.ClientHeight, ratio));
    if (placement.Centre || (centreFirstShow && !form.isVisible())) {
        // The centre is already logical, so only the outer size, borders included, is converted
        // before it is halved.
        form.move(whole.center() - QPoint(LogicalPixels(placement.OuterWidth, ratio) / 2,
                                          LogicalPixels(placement.OuterHeight, ratio) / 2));
    }
}
