// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "qt/QtText.h"

#include "text/Windows1252.h"

// Converts the program's Windows-1252 bytes to Qt's UTF-16 one character at a time, and back by
// way of UTF-8.
QString ToQString(std::string_view windows1252) {
    QString result;
    result.reserve(static_cast<qsizetype>(windows1252.size()));
    for (char c : windows1252) {
        // The unsigned cast keeps é (0xE9) from becoming negative where char is signed.
        result.append(
            QChar(static_cast<char16_t>(Windows1252CodePoint(static_cast<unsigned char>(c)))));
    }
    return result;
}

std::string FromQString(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return Utf8ToWindows1252Exact(
        std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}
