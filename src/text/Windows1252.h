// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <string>
#include <string_view>

// Conversions at the edges of the program (display, directory, reports):
// the full Windows-1252 table, 0x80-0x9F included. The five bytes that
// Windows-1252 leaves undefined (81, 8D, 8F, 90, 9D) stand for the C1
// control characters of the same value, as Windows itself maps them, so
// that every byte string survives the round trip through UTF-8.

// Unicode code point of one Windows-1252 byte.
char32_t Windows1252CodePoint(unsigned char byte);

// Windows-1252 byte of a code point, or -1 when Windows-1252 has none.
int Windows1252ByteOf(char32_t codePoint);

std::string Windows1252ToUtf8(std::string_view text);

// Each character that Windows-1252 lacks, and each malformed UTF-8 sequence,
// becomes `replacement`.
std::string Utf8ToWindows1252Exact(std::string_view utf8, char replacement = '?');

// Fixed French texts are written as UTF-8 literals and converted once.
inline std::string Win1252(std::string_view utf8Literal) {
    return Utf8ToWindows1252Exact(utf8Literal);
}

// Decodes one UTF-8 character at `pos`; returns false on a malformed sequence
// (overlong, surrogate, out of range, cut short) and advances `pos` by one.
bool DecodeUtf8(std::string_view utf8, std::size_t& pos, char32_t& codePoint);

void AppendUtf8(std::string& out, char32_t codePoint);

// Whether every byte sequence of `text` is well-formed UTF-8.
bool IsValidUtf8(std::string_view text);

// Whether `text` is plain ASCII: the same bytes in UTF-8 and Windows-1252.
bool IsAscii(std::string_view text);
