// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <QString>
#include <string>
#include <string_view>

// The edge between the program's Windows-1252 strings and Qt's text.
QString ToQString(std::string_view windows1252);
std::string FromQString(const QString& text);
// A fixed French text written as a UTF-8 literal.
inline QString Fr(const char* utf8) {
    return QString::fromUtf8(utf8);
}
