// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "system/WideTextWindows.h"

#include <climits>
#include <windows.h>

// Converts between UTF-8 and UTF-16 in two calls each way, the first to measure and the second to
// fill a string of that exact size.
std::wstring WideText(const std::string& utf8) {
    // The API counts in int and fails on a size of 0, so both cases give an empty text.
    if (utf8.empty() || utf8.size() > INT_MAX) {
        return {};
    }
    const int size = static_cast<int>(utf8.size());
    // The explicit size leaves out the terminator: "é", 2 bytes, gives a length of 1.
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
    return wide;
}

std::string Utf8Text(const wchar_t* wide, std::size_t length) {
    if (length == 0 || length > INT_MAX) {
        return {};
    }
    const int size = static_cast<int>(length);
    // CP_UTF8 requires the last two arguments to be null.
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, size, utf8.data(), bytes, nullptr, nullptr);
    return utf8;
}

std::string Utf8Text(const std::wstring& wide) {
    return Utf8Text(wide.data(), wide.size());
}
