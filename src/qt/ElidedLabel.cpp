// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "qt/ElidedLabel.h"

#include <QFontMetricsF>
#include <cmath>

TElidedLabel::TElidedLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText); // names and messages, never markup
}

QSize TElidedLabel::sizeHint() const {
    const QMargins margins = contentsMargins();
    // The advance in fractions of a pixel, rounded up: what the eliding
    // compares with the width it is given.
    const auto advance = static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(Full)));
    return {advance + margins.left() + margins.right(), QLabel::sizeHint().height()};
}

QSize TElidedLabel::minimumSizeHint() const {
    return {0, QLabel::minimumSizeHint().height()};
}

void TElidedLabel::SetFullText(const QString& text, const QString& tip) {
    Full = text;
    Tip = tip;
    updateGeometry();
    ShowElided();
}

void TElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    ShowElided();
}

void TElidedLabel::ShowElided() {
    const QString shown = fontMetrics().elidedText(Full, Qt::ElideRight, contentsRect().width());
    setText(shown);
    setToolTip(!Tip.isEmpty() ? Tip : shown != Full ? Full : QString());
}
