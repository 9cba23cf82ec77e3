// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <string>

// Every path and text is UTF-8 inside the program; Windows takes and gives
// wide characters. Invalid UTF-8 becomes U+FFFD.
std::wstring WideText(const std::string& utf8);
std::string Utf8Text(const wchar_t* wide, std::size_t length);
std::string Utf8Text(const std::wstring& wide);
