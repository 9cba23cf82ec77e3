// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "text/Windows1252.h"

#include <algorithm>
#include <array>

namespace {

// Code points of 80 to 9F; the undefined bytes keep their own value.
constexpr std::array<char32_t, 32> High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98-9F
};

} // namespace

char32_t Windows1252CodePoint(unsigned char byte) {
    // Outside this range a byte and its code point have the same value; 0x80 takes High[0],
    // U+20AC.
    if (byte >= 0x80 && byte <= 0x9F) {
        return High[byte - 0x80];
    }
    return byte;
}

int Windows1252ByteOf(char32_t codePoint) {
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) {
        return static_cast<int>(codePoint);
    }
    // Code points 0x80 to 0x9F come here too, and only those High keeps as they are have a byte:
    // U+0081 gives 0x81, U+0080 gives -1. U+0153 is found at index 28 and gives 0x9C.
    for (std::size_t i = 0; i < High.size(); ++i) {
        if (High[i] == codePoint) {
            return static_cast<int>(0x80 + i);
        }
    }
    return -1;
}

// The lead byte carries the length and the top bits, each following byte six more bits: U+20AC
// becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string Windows1252ToUtf8(std::string_view text) {
    std::string out;
    // A starting guess: ASCII takes one byte and other characters two or three, so the string may
    // still grow.
    out.reserve(text.size() + text.size() / 4);
    for (char c : text) {
        AppendUtf8(out, Windows1252CodePoint(static_cast<unsigned char>(c)));
    }
    return out;
}

// `pos` must be inside the text. On failure `codePoint` is left as it was, and `pos` moves by one
// byte only, so a caller's loop goes on and tries the next byte as a lead.
bool DecodeUtf8(std::string_view s, std::size_t& pos, char32_t& codePoint) {
    const auto lead = static_cast<unsigned char>(s[pos]);
    int extra = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        codePoint = lead;
        pos += 1;
        return true;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        cp = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        cp = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        cp = lead & 0x07;
        minimum = 0x10000;
    } else {
        // A continuation byte cannot lead, C0 and C1 could only begin overlong forms, and F5 and
        // above would pass U+10FFFF.
        pos += 1;
        return false;
    }
    // The last byte needed is at pos + extra: E2 82 at the end of the text stops here, before the
    // loop reads past it.
    if (pos + extra >= s.size()) {
        pos += 1;
        return false;
    }
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(s[pos + k]);
        if ((b & 0xC0) != 0x80) {
            pos += 1;
            return false;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // E0 80 80 decodes to 0, below the minimum of 0x800, so it is overlong; ED A0 80 gives the
    // surrogate U+D800.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        pos += 1;
        return false;
    }
    codePoint = cp;
    pos += extra + 1;
    return true;
}

std::string Utf8ToWindows1252Exact(std::string_view utf8, char replacement) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        if (static_cast<unsigned char>(utf8[pos]) < 0x80) {
            out += utf8[pos++];
            continue;
        }
        char32_t cp = 0;
        // One replacement for each byte refused: a text ending in E2 82 gets two.
        if (!DecodeUtf8(utf8, pos, cp)) {
            out += replacement;
            continue;
        }
        const int byte = Windows1252ByteOf(cp);
        out += byte < 0 ? replacement : static_cast<char>(byte);
    }
    return out;
}

bool IsAscii(std::string_view text) {
    // The cast matters where char is signed: 0xE9 would be negative there and pass as below 0x80.
    // An empty text counts as ASCII.
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool IsValidUtf8(std::string_view text) {
    char32_t codePoint = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        if (!DecodeUtf8(text, pos, codePoint)) {
            return false;
        }
    }
    return true;
}
