// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "win32/WinText.h"

#include "system/WideTextWindows.h"
#include "text/Windows1252.h"

std::wstring WideOf1252(std::string_view windows1252) {
    std::wstring result;
    result.reserve(windows1252.size());
    for (char c : windows1252) {
        // Every Windows-1252 character is in the basic plane: one wchar_t.
        result.push_back(static_cast<wchar_t>(Windows1252CodePoint(static_cast<unsigned char>(c))));
    }
    return result;
}

std::string FromWide(const std::wstring& text) {
    return Utf8ToWindows1252Exact(Utf8Text(text));
}

std::wstring Fr(const char* utf8) {
    return WideText(utf8);
}
