// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "qt/ElidedLabel.h"

#include <QSizePolicy>

TElidedLabel::TElidedLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText); // names and messages, never markup
    // Its width is the status bar's to give; the text follows it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void TElidedLabel::SetFullText(const QString& text, const QString& tip) {
    Full = text;
    Tip = tip;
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
