// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "import/PersonFile.h"
#include "text/FileName.h"

class TImportQuestions;

// How the fields of a delimited text file are cut, judged on its converted
// header line.
struct TDelimitedFormat {
    char Separator = ',';
    bool Quoted = false;
};

TDelimitedFormat DelimitedFormatOf(std::string_view header);

// The separator of a header line: the semicolon when it has one, else the
// tab (a spreadsheet's tab-separated text), else the comma.
char SeparatorOf(std::string_view header);

// The text without its first and last character when `quoted` and it has at
// least two characters.
std::string_view StripQuotes(std::string_view text, bool quoted);

// The column whose header name equals `name` (a-z folded, trimmed), or -1.
int FindColumn(std::string_view header, std::string_view name, TDelimitedFormat format);

// The field at `column` of `line`, quotes stripped and trimmed; empty when the
// column is -1 or the line has no such column.
std::string ColumnValue(std::string_view line, int column, TDelimitedFormat format);

// The fields of one line, cut once up to the last column wanted: the values of
// several columns are then read without walking the line again for each.
class TLineFields {
public:
    void Split(std::string_view line, TDelimitedFormat format, int lastColumn);
    // As ColumnValue, viewing the line given to Split.
    std::string_view Value(int column) const;

private:
    std::vector<std::string_view> fields_;
    bool quoted_ = false;
};

// Reads the persons of a delimited text file, asking for its encoding and for
// the columns its header lacks. Fails on a read error, a file of fewer than
// two lines ("Fichier vide" when empty, otherwise why), a refused encoding or no surname column
// ("Abandon").
TPersonFile ReadDelimitedTextFile(TImportQuestions& questions, const TFileName& fileName);
