// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <string>
#include <string_view>

// The edge between the program's Windows-1252 strings and Windows' wide
// characters, as QtText.h is for Qt.
std::wstring WideOf1252(std::string_view windows1252);
std::string FromWide(const std::wstring& text);
// A fixed French text written as a UTF-8 literal (forms/FormTexts.h).
std::wstring Fr(const char* utf8);
