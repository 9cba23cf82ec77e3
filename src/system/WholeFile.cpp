// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// What reads the same on either system.
#include "system/WholeFile.h"

#include <iostream>

#include "system/ErrorCodes.h"

bool AddToFirstLine(std::string& line, char c, std::size_t maxLength, int& status) {
    if (c == '\n' || c == '\r') {
        status = ErrorSuccess;
        return false;
    }
    if (line.size() == maxLength || c == '\0') {
        status = ErrorInvalidData;
        return false;
    }
    line.push_back(c);
    return true;
}

int ReadStandardInput(std::string& bytes) {
    // A NUL byte ends the text, as in a file: what follows is never read,
    // so an endless input (/dev/zero) ends there too.
    bytes.clear();
    std::string piece(std::size_t{1} << 16, '\0');
    for (;;) {
        std::cin.read(piece.data(), static_cast<std::streamsize>(piece.size()));
        const auto got = static_cast<std::size_t>(std::cin.gcount());
        const std::size_t end = piece.find('\0');
        if (end < got) {
            bytes.append(piece, 0, end);
            return ErrorSuccess;
        }
        bytes.append(piece, 0, got);
        if (std::cin.bad()) {
            bytes.clear();
            return ErrorReadFault;
        }
        if (!std::cin) {
            std::cin.clear(); // the end of the input
            return ErrorSuccess;
        }
    }
}
