// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The encodings a person file may come in; all text inside is Windows-1252.
enum TextEncoding : std::uint8_t {
    EncodingWindows1252 = 0,
    EncodingIso8859_1 = 1,
    EncodingIso8859_15 = 2,
    EncodingUtf8 = 3,
};

std::string EncodingName(TextEncoding encoding);
TextEncoding EncodingFromName(std::string_view name);
// The encoding of a name as files and users write it: the four names above
// and their usual aliases (utf8, latin1, latin-9, iso8859-15, cp1252, us-ascii
// read as Windows-1252...), case, '-' and '_' ignored. False for any other.
bool EncodingFromAlias(std::string_view name, TextEncoding& encoding);

// Position of the first entry equal to `text` with a-z folded to A-Z, or -1.
int IndexOfText(std::string_view text, const std::vector<std::string>& list);

// The conversion of one line read from a file in `encoding` to Windows-1252.
std::string ConvertToWindows1252(std::string_view line, TextEncoding encoding);
// The same, without a copy for the encodings read as they are: the line
// itself, or its conversion kept in `converted`.
std::string_view InWindows1252(std::string_view line, TextEncoding encoding,
                               std::string& converted);
