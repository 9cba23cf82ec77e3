// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "text/TextEncoding.h"

#include "text/NameText.h"
#include "text/TextCompare.h"

// Turns encoding names into TextEncoding values and back, and brings lines of text to
// Windows-1252. EncodingFromName accepts only full names, looked up through IndexOfText, while
// EncodingFromAlias folds the name and searches a table of short forms. Windows-1252 and
// ISO-8859-1 lines pass through byte for byte, so only ISO-8859-15 and UTF-8 lines reach a
// converter; InWindows1252 relies on this to return the line without a copy.
std::string EncodingName(TextEncoding encoding) {
    switch (encoding) {
    case EncodingWindows1252:
        return "Windows-1252";
    case EncodingIso8859_1:
        return "ISO-8859-1";
    case EncodingIso8859_15:
        return "ISO-8859-15";
    case EncodingUtf8:
        return "UTF-8";
    }
    return "Windows-1252";
}

TextEncoding EncodingFromName(std::string_view name) {
    // The position of each name is the case number below, so the two change together.
    // "Windows-1252" itself is not listed: it takes the default, as an unknown name does.
    static const std::vector<std::string> names{"ISO-8859-1", "ISO-8859-15", "UTF-8"};
    switch (IndexOfText(name, names)) {
    case 0:
        return EncodingIso8859_1;
    case 1:
        return EncodingIso8859_15;
    case 2:
        return EncodingUtf8;
    default:
        return EncodingWindows1252;
    }
}

bool EncodingFromAlias(std::string_view name, TextEncoding& encoding) {
    // "ISO_8859-15" folds to "iso885915". Other characters, spaces included, stay and prevent a
    // match.
    std::string folded;
    for (const char c : name) {
        if (c != '-' && c != '_') {
            folded += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        }
    }
    static const struct {
        const char* Name;
        TextEncoding Encoding;
    } aliases[] = {
        {"windows1252", EncodingWindows1252}, {"cp1252", EncodingWindows1252},
        {"win1252", EncodingWindows1252},     {"usascii", EncodingWindows1252},
        {"ascii", EncodingWindows1252},       {"iso88591", EncodingIso8859_1},
        {"latin1", EncodingIso8859_1},        {"l1", EncodingIso8859_1},
        {"cp819", EncodingIso8859_1},         {"iso885915", EncodingIso8859_15},
        {"latin9", EncodingIso8859_15},       {"l9", EncodingIso8859_15},
        {"latin0", EncodingIso8859_15},       {"utf8", EncodingUtf8},
    };
    for (const auto& alias : aliases) {
        if (folded == alias.Name) {
            encoding = alias.Encoding;
            return true;
        }
    }
    // `encoding` keeps the caller's value here.
    return false;
}

int IndexOfText(std::string_view text, const std::vector<std::string>& list) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (SameTextAscii(text, list[i])) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::string_view InWindows1252(std::string_view line, TextEncoding encoding,
                               std::string& converted) {
    // The view returned points into the caller's line or into `converted`, so it lasts no longer
    // than the one it came from.
    if (encoding != EncodingIso8859_15 && encoding != EncodingUtf8) {
        return line;
    }
    converted = ConvertToWindows1252(line, encoding);
    return converted;
}

std::string ConvertToWindows1252(std::string_view line, TextEncoding encoding) {
    switch (encoding) {
    case EncodingIso8859_15:
        return Latin9ToWindows1252(line);
    case EncodingUtf8:
        return Utf8ToWindows1252(line);
    default:
        return std::string(line);
    }
}
