// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/FileName.h"
#include "text/TextEncoding.h"

// What the field-name help shows: the field names of a delimited text file's
// header line, and example values of one field taken from the data lines.

// The raw text of field `n` (zero-based) of `line`.
std::string NthField(std::string_view line, int n, char separator);

struct TFieldNameHelp {
    std::string ErrorText;          // the error box's text; empty when the names are listed
    std::vector<std::string> Lines; // the file's lines as read
    std::vector<std::string> Names; // the header's field names, in column order
};

// Reads the file and lists the field names of its header line converted by
// `encoding`. On failure ErrorText holds the message and nothing is listed.
TFieldNameHelp LoadFieldNameHelp(const TFileName& fileName, TextEncoding encoding);

// Lists the field names of a converted header line, or sets ErrorText.
void ListFieldNames(std::string_view header, TFieldNameHelp& help);

// At most 99 example values of the field at `position`, one per data line in
// file order, untrimmed, empty ones included.
std::vector<std::string> FieldExamples(const std::vector<std::string>& lines, int position,
                                       TextEncoding encoding);

// The position of the first name equal to `name` byte for byte, or -1.
int FindFieldName(const std::vector<std::string>& names, std::string_view name);
