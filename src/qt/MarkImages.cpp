// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "qt/MarkImages.h"

#include <QPainter>

// Draws a 16 by 16 coloured dot for marks 0 to 3 when first asked for, then returns the kept
// image; any other mark gives a null pixmap.
QPixmap MarkImage(int mark) {
    static const QColor colours[] = {QColor(192, 192, 192), QColor(0, 128, 0), QColor(255, 0, 255),
                                     QColor(255, 0, 0)};
    static QPixmap images[4];
    if (mark < 0 || mark > 3) {
        return {};
    }
    if (images[mark].isNull()) {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colours[mark]);
        // Spans 3 to 13, leaving 3 clear pixels on each side.
        painter.drawEllipse(QRectF(3, 3, 10, 10));
        images[mark] = pixmap;
    }
    return images[mark];
}
