// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <string>
#include <string_view>

#include "import/PersonFile.h"
#include "text/FileName.h"
#include "text/TextEncoding.h"

class TXMLNode;

// One person read from a school export.
struct TUserXML {
    std::string Surname;
    std::string GivenName1;
    std::string GivenName2;
    std::string GivenName3;
    std::string BirthDate;
};

// A staff birth date written YYYY-MM-DD becomes DD/MM/YYYY; any other text
// is kept. Student birth dates are read the same way.
std::string ReorderStaffDate(std::string_view date);

// How the text of an export is read: the encoding that its byte-order mark,
// or else its declaration, names (no declared encoding is UTF-8, as in XML;
// a file without one whose bytes are not UTF-8 is read in Windows-1252, as it
// always was), or why it is not read at all.
struct TExportEncoding {
    TextEncoding Encoding = EncodingUtf8;
    std::string Refusal; // the message of an encoding that is not read
    std::string Warning; // a doubt about the reading, which goes on
};

// `declared`: the declaration's encoding name; `utf8Mark`: the file began with
// UTF-8's byte-order mark; `text`: the file's bytes. Messages in Windows-1252.
TExportEncoding ExportEncodingOf(const std::string& fileName, std::string_view declared,
                                 bool utf8Mark, std::string_view text);

// The text of a field element, trimmed, in Windows-1252: its character data
// and CDATA sections from its first child on, read in `encoding`, each
// character reference being the Unicode character it names, converted once
// (a character that Windows-1252 lacks is dropped, as in the file's own
// text). Empty when the first child is neither.
std::string FieldText(const TXMLNode* field, TextEncoding encoding);

// Whether a student whose leaving date ("DATE_SORTIE") is `leavingDate` has
// left by `today` (LocalDateToday()'s form): a date of today or before, or a
// text that is not a date; a later date is a student still enrolled.
bool HasLeftSchool(std::string_view leavingDate, int today);

// Reads the persons of a school export: the student export when the file has
// its data and student list elements, otherwise the staff export. Fails with
// the file's system error code, or ErrorInvalidData when it is not
// acceptable XML, is in an encoding that is not read, or lacks the staff
// export's elements, and the message to show (where the XML is wrong, with
// its line). Counts the persons left out; `today` decides who has left.
TPersonFile ReadSchoolExportFile(const TFileName& fileName, int today);
// The same, today being today's date.
TPersonFile ReadSchoolExportFile(const TFileName& fileName);
