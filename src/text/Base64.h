// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <string>
#include <string_view>

// Base64 as LDIF and the journal write it.
std::string EncodeBase64(std::string_view bytes);

// Base64 as libldap reads it: whole groups of four, padding only at the end.
// False on anything else.
bool DecodeBase64(std::string_view text, std::string& bytes);
