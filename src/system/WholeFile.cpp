// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// What reads the same on either system.
#include "system/WholeFile.h"

#include <iostream>
#include <sstream>

#include "system/ErrorCodes.h"

int ReadStandardInput(std::string& bytes) {
    std::ostringstream read;
    read << std::cin.rdbuf(); // sets read's failbit when there is nothing to read
    if (std::cin.bad()) {
        bytes.clear();
        return ErrorReadFault;
    }
    bytes = std::move(read).str();
    return ErrorSuccess;
}
