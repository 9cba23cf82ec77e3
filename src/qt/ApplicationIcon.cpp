// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "qt/ApplicationIcon.h"

QIcon ApplicationIcon() {
    Q_INIT_RESOURCE(concordix); // the images live in the static library's resources
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/icons/concordix-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

QString DesktopFileName() {
    return QStringLiteral("org.concordix.Concordix");
}
