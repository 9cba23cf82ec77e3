#pragma once

#include <string>
#include <string_view>

#include "reconcile/ChangeReport.h"

class TUserInterface;
class TWorkState;

// How the fields of a delimited text file are cut, judged on its converted
// header line.
struct TDelimitedFormat {
    char Separator = ',';
    bool Quoted = false;
};

TDelimitedFormat DelimitedFormatOf(std::string_view header);

// The text without its first and last character when `quoted` and it has at
// least two characters.
std::string_view StripQuotes(std::string_view text, bool quoted);

// The column whose header name equals `name` (a-z folded, trimmed), or -1.
int FindColumn(std::string_view header, std::string_view name, TDelimitedFormat format);

// The field at `column` of `line`, quotes stripped and trimmed; empty when the
// column is -1 or the line has no such column.
std::string ColumnValue(std::string_view line, int column, TDelimitedFormat format);

// Reads a delimited text file of persons and pairs each with its account.
// The early exits (read error, empty file, "Abandon") leave both lists as they
// were; otherwise the not-found list is refilled. Ends, but for an empty file
// name, with the not-found list sorted and the counts refreshed.
TChangeReport ImportTextFile(TWorkState& state, TUserInterface& ui, const std::string& fileName);
