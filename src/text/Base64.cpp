// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "text/Base64.h"

namespace {

// Converts between bytes and Base64 text, three bytes to four digits of 6 bits, through a 24-bit
// block filled from its high end. The decoder looks up each character here, where -1 marks one
// outside the alphabet, '=' included.
int Base64Digit(char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    return c == '+' ? 62 : c == '/' ? 63 : -1;
}

} // namespace

std::string EncodeBase64(std::string_view bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // The cast keeps a byte above 0x7F from being sign-extended over the rest of the block.
        unsigned block = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) {
            block |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        }
        if (i + 2 < bytes.size()) {
            block |= static_cast<unsigned char>(bytes[i + 2]);
        }
        text += digits[(block >> 18) & 63];
        text += digits[(block >> 12) & 63];
        // A missing byte becomes '='. The single byte "M" (0x4D) makes the block 0x4D0000, digits
        // 19 and 16, hence "TQ==".
        text += i + 1 < bytes.size() ? digits[(block >> 6) & 63] : '=';
        text += i + 2 < bytes.size() ? digits[block & 63] : '=';
    }
    return text;
}

bool DecodeBase64(std::string_view text, std::string& bytes) {
    bytes.clear();
    if (text.size() % 4 != 0) {
        return false;
    }
    for (std::size_t group = 0; group < text.size(); group += 4) {
        const bool last = group + 4 == text.size();
        unsigned bits = 0;
        int digits = 0;
        for (std::size_t i = group; i < group + 4; ++i) {
            const int digit = Base64Digit(text[i]);
            // The second test holds only while no '=' was met in this group, so "TQ=A" is refused:
            // at position 3 only 2 digits were counted.
            if (digit >= 0 && digits == static_cast<int>(i - group)) {
                bits |= static_cast<unsigned>(digit) << (18 - 6 * digits);
                ++digits;
            } else if (text[i] != '=' || !last || digits < 2) {
                return false; // a stray character, or padding before the end
            }
        }
        // n digits carry n - 1 whole bytes: "TQ==" has 2 digits and gives the one byte 0x4D. The
        // leftover low bits are not looked at.
        for (int byte = 0; byte < digits - 1; ++byte) {
            bytes.push_back(static_cast<char>((bits >> (16 - 8 * byte)) & 0xFF));
        }
    }
    return true;
}
