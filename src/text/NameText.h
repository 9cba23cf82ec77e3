// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <string>
#include <string_view>

// Name simplification and the conversions of file text to Windows-1252.
// Every text here is a string of Windows-1252 bytes.

// Option bits: each lets one class of optional characters survive.
enum NameOption : unsigned {
    KeepSpaces = 0x01,    // every space; ignored when SqueezeSpaces is set
    SqueezeSpaces = 0x02, // spaces, but not first, last or before another space
    KeepDigits = 0x04,
    KeepHyphen = 0x08,
    KeepUnderscore = 0x10,
    KeepPeriod = 0x20,
    KeepApostrophe = 0x40, // the ASCII apostrophe only
    KeepBrackets = 0x80,   // honoured by NameToUpperAscii only
};

// The option set of every name comparison (pairing and sorting).
inline constexpr unsigned CompareOptions =
    SqueezeSpaces | KeepDigits | KeepHyphen | KeepUnderscore | KeepPeriod | KeepApostrophe;
// The option set applied to every imported surname.
inline constexpr unsigned ImportSurnameOptions = CompareOptions | KeepBrackets;

std::string NameToUpperAscii(std::string_view text, unsigned options);
std::string NameToAscii(std::string_view text, unsigned options);
std::string CleanName(std::string_view text, bool squeezeSpaces);

std::string Utf8ToWindows1252(std::string_view utf8);
std::string Latin9ToWindows1252(std::string_view latin9);

std::string JoinGivenNames(std::string_view first, std::string_view second, std::string_view third);
