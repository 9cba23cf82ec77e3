// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "import/DelimitedText.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "import/ImportQuestions.h"
#include "reconcile/BirthDates.h"
#include "text/NameText.h"
#include "text/SystemError.h"
#include "text/TextCompare.h"
#include "text/TextEncoding.h"
#include "text/TextFile.h"
#include "text/Windows1252.h"

namespace {

struct TFieldSearch {
    const char* Title;
    const char* HelpText;
};

const TFieldSearch SurnameSearch{"Champ des noms",
                                 "Aide pour trouver le nom du champ qui contient les noms"};
const TFieldSearch FirstSearch{
    "Champ des premiers prénoms",
    "Aide pour trouver le nom du champ qui contient les premiers prénoms"};
const TFieldSearch SecondSearch{
    "Champ des deuxièmes prénoms",
    "Aide pour trouver le nom du champ qui contient les deuxièmes prénoms"};
const TFieldSearch ThirdSearch{
    "Champ des troisièmes prénoms",
    "Aide pour trouver le nom du champ qui contient les troisièmes prénoms"};
const TFieldSearch BirthDateSearch{
    "Champ dates de naissance",
    "Aide pour trouver le nom du champ qui contient les dates de naissance"};

// The column of a field: the header name given in advance for it, else the
// first of its usual `names` that the header has, else the one the user
// chooses in the field-name help, whose default is `names`' last. -1 when
// none is found; NamedColumnMissing when the name given is not there.
constexpr int NamedColumnMissing = -2;

int FieldColumn(TImportQuestions& questions, const TFileName& fileName, std::string_view header,
                TDelimitedFormat format, TextEncoding encoding, const TFieldSearch& search,
                std::initializer_list<const char*> names) {
    const std::string defaultName = Win1252(*(names.end() - 1));
    if (const std::string preset = questions.PresetFieldName(fileName, defaultName);
        !preset.empty()) {
        const int column = FindColumn(header, preset, format);
        return column >= 0 ? column : NamedColumnMissing;
    }
    for (const char* name : names) {
        if (const int column = FindColumn(header, Win1252(name), format); column >= 0) {
            return column;
        }
    }
    const std::string chosen = questions.ChooseFieldName(
        fileName, Win1252(search.Title), Win1252(search.HelpText), defaultName, encoding);
    return FindColumn(header, chosen, format);
}

// The column of the usage name, which stands for an empty surname; never asked for.
int UsageNameColumn(std::string_view header, TDelimitedFormat format) {
    for (const char* name : {"Nom d'usage", "Nom d’usage", "NOM_USAGE"}) {
        if (const int column = FindColumn(header, Win1252(name), format); column >= 0) {
            return column;
        }
    }
    return -1;
}

// A line of nothing but blanks and separators (and quotes, in a quoted file)
// holds no person: skipped. An empty line stays an empty person, as ever.
bool IsBlankLine(std::string_view line, TDelimitedFormat format) {
    return !line.empty() && std::all_of(line.begin(), line.end(), [&](char c) {
        return static_cast<unsigned char>(c) <= 0x20 || c == format.Separator ||
               (format.Quoted && c == '"');
    });
}

// Why a file of fewer than two lines gives no person. Its text ends at its
// first NUL byte: a UTF-16 file reads as one line or none.
std::string TooShortReason(const std::string& fileName, std::string_view bytes,
                           std::size_t lineCount) {
    const std::string_view start = bytes.substr(0, 2);
    if (start == "\xFF\xFE" || start == "\xFE\xFF") {
        return Win1252("Le fichier ") + fileName +
               Win1252(" est en UTF-16 : enregistrez-le en UTF-8 ou en Windows-1252 pour "
                       "l'importer.");
    }
    if (bytes.find('\0') != std::string_view::npos) {
        return Win1252("Le fichier ") + fileName +
               Win1252(" contient des octets nuls : ce n'est pas un texte en UTF-8 ou en "
                       "Windows-1252 (UTF-16 ?).");
    }
    if (lineCount == 1) {
        return Win1252("Le fichier ") + fileName +
               Win1252(" n'a qu'une ligne : celle des noms de champs, sans personne après.");
    }
    return Win1252("Fichier vide");
}

// What may be wrong with reading `bytes` in `encoding`, or empty: a file in
// UTF-8 read as a Windows encoding shows "Ã©" for "é", and bytes that are not
// UTF-8 are dropped when read as UTF-8, with what follows them.
bool LooksLikeUtf8(std::string_view bytes) {
    return !IsAscii(bytes) && IsValidUtf8(bytes);
}

std::string Utf8Question(const std::string& fileName, TextEncoding encoding) {
    return Win1252("Le fichier ") + fileName + Win1252(" semble être en UTF-8 : lu en ") +
           EncodingName(encoding) +
           Win1252(", ses lettres accentuées seraient fausses (« Ã© » pour « é »).\n\nLe lire "
                   "en UTF-8 ?");
}

std::string EncodingDoubt(const std::string& fileName, std::string_view bytes,
                          TextEncoding encoding) {
    if (IsAscii(bytes)) {
        return {};
    }
    if (encoding != EncodingUtf8 && IsValidUtf8(bytes)) {
        return Win1252("Attention : le fichier ") + fileName +
               Win1252(" semble être en UTF-8 ; lu en ") + EncodingName(encoding) +
               Win1252(", ses lettres accentuées seront fausses (« Ã© » pour « é »). Essayez "
                       "--encoding UTF-8.");
    }
    if (encoding == EncodingUtf8) {
        TLineReader lines(bytes);
        std::size_t number = 1;
        for (std::string_view line; lines.Next(line); ++number) {
            if (!IsValidUtf8(line)) {
                return Win1252("Attention : le fichier ") + fileName +
                       Win1252(" n'est pas en UTF-8 (ligne ") + std::to_string(number) +
                       Win1252(") : lu en UTF-8, des octets y sont perdus avec ce qui les suit. "
                               "Essayez --encoding windows-1252.");
            }
        }
    }
    return {};
}

} // namespace

char SeparatorOf(std::string_view header) {
    for (const char separator : {';', '\t'}) {
        if (header.find(separator) != std::string_view::npos) {
            return separator;
        }
    }
    return ',';
}

TDelimitedFormat DelimitedFormatOf(std::string_view header) {
    TDelimitedFormat format;
    format.Separator = SeparatorOf(header);
    format.Quoted = header.size() >= 3 && header.front() == '"' && header.back() == '"';
    return format;
}

std::string_view StripQuotes(std::string_view text, bool quoted) {
    if (quoted && text.size() >= 2) {
        return text.substr(1, text.size() - 2);
    }
    return text;
}

int FindColumn(std::string_view header, std::string_view name, TDelimitedFormat format) {
    int index = 0;
    while (!header.empty()) {
        const auto at = header.find(format.Separator);
        const std::string_view field = Trim(StripQuotes(header.substr(0, at), format.Quoted));
        if (SameTextAscii(field, name)) {
            return index;
        }
        if (at == std::string_view::npos) {
            break;
        }
        header.remove_prefix(at + 1);
        ++index;
    }
    return -1;
}

std::string ColumnValue(std::string_view line, int column, TDelimitedFormat format) {
    TLineFields fields;
    fields.Split(line, format, column);
    return std::string(fields.Value(column));
}

void TLineFields::Split(std::string_view line, TDelimitedFormat format, int lastColumn) {
    fields_.clear();
    quoted_ = format.Quoted;
    while (static_cast<int>(fields_.size()) <= lastColumn) {
        const auto at = line.find(format.Separator);
        fields_.push_back(line.substr(0, at));
        if (at == std::string_view::npos) {
            break;
        }
        line.remove_prefix(at + 1);
    }
}

std::string_view TLineFields::Value(int column) const {
    if (column < 0 || static_cast<std::size_t>(column) >= fields_.size()) {
        return {};
    }
    return Trim(StripQuotes(fields_[static_cast<std::size_t>(column)], quoted_));
}

namespace {

// The columns of the fields, -1 for those the file lacks.
struct TColumns {
    int Surname = -1;
    int UsageName = -1;
    int First = -1;
    int Second = -1;
    int Third = -1;
    int BirthDate = -1;

    int Last() const { return std::max({Surname, UsageName, First, Second, Third, BirthDate}); }
};

// Finds the columns of the header, asking for those it lacks; false when the
// surname's is not found or a name given in advance is not there.
bool FindColumns(TImportQuestions& questions, const TFileName& fileName, std::string_view header,
                 TDelimitedFormat format, TextEncoding encoding, TColumns& columns) {
    const auto find = [&](const TFieldSearch& search, std::initializer_list<const char*> names) {
        return FieldColumn(questions, fileName, header, format, encoding, search, names);
    };
    columns.Surname = find(SurnameSearch, {"NOM"});
    if (columns.Surname < 0) {
        return false;
    }
    columns.UsageName = UsageNameColumn(header, format);
    columns.First = find(FirstSearch, {"PRENOM", "Prénom 1"});
    if (columns.First >= 0) {
        columns.Second = find(SecondSearch, {"Prénom 2"});
    }
    if (columns.Second >= 0) {
        columns.Third = find(ThirdSearch, {"Prénom 3"});
    }
    columns.BirthDate = find(BirthDateSearch, {"NE(E) LE"});
    return std::min({columns.First, columns.Second, columns.Third, columns.BirthDate}) !=
           NamedColumnMissing;
}

// The persons of the data lines, after the header of `headerSize` bytes.
TPersonFile ReadPersons(std::string_view bytes, std::size_t headerSize, std::size_t lineCount,
                        TextEncoding encoding, TDelimitedFormat format, const TColumns& columns) {
    TPersonFile file;
    // The persons' texts take no more than their lines, but for the rare
    // letter that a surname spells in two (Æ).
    file.Persons.reserve(lineCount - 1, bytes.size() - headerSize);
    TLineReader reader(bytes);
    std::string_view text;
    reader.Next(text); // the header
    std::string converted;
    TLineFields fields;
    while (reader.Next(text)) {
        const std::string_view line = InWindows1252(text, encoding, converted);
        if (IsBlankLine(line, format)) {
            continue;
        }
        fields.Split(line, format, columns.Last());
        const std::string givenNames = JoinGivenNames(CleanName(fields.Value(columns.First), true),
                                                      CleanName(fields.Value(columns.Second), true),
                                                      CleanName(fields.Value(columns.Third), true));
        std::string surname = NameToUpperAscii(fields.Value(columns.Surname), ImportSurnameOptions);
        if (surname.empty()) {
            surname = NameToUpperAscii(fields.Value(columns.UsageName), ImportSurnameOptions);
        }
        file.Persons.push_back(
            {surname, givenNames, DayMonthYearDate(fields.Value(columns.BirthDate))});
    }
    return file;
}

} // namespace

TPersonFile ReadDelimitedTextFile(TImportQuestions& questions, const TFileName& fileName) {
    // The file's bytes, walked line by line: a large file is not held twice.
    std::string bytes;
    // "-" is the standard input, as for the tools of the command line.
    const int error =
        fileName.Path == "-" ? ReadStandardInput(bytes) : ReadWholeFile(fileName.Path, bytes);
    if (error != 0) {
        return PersonFileFailure(error, Win1252("Erreur en lisant le fichier ") + fileName.Shown +
                                            " : " + SystemErrorText(error));
    }
    std::size_t lineCount = 0;
    std::string_view headerLine;
    {
        TLineReader counter(bytes);
        for (std::string_view line; counter.Next(line); ++lineCount) {
            if (lineCount == 0) {
                headerLine = line;
            }
        }
    }
    if (lineCount < 2) {
        return PersonFileFailure(ErrorInvalidData,
                                 TooShortReason(fileName.Shown, bytes, lineCount));
    }
    TextEncoding encoding = EncodingWindows1252;
    if (!questions.ChooseEncoding(encoding)) {
        return PersonFileFailure(ErrorCancelled, Win1252("Abandon"));
    }
    if (encoding != EncodingUtf8 && LooksLikeUtf8(bytes) &&
        questions.ReadAsUtf8Instead(Utf8Question(fileName.Shown, encoding))) {
        encoding = EncodingUtf8;
    }
    if (const std::string doubt = EncodingDoubt(fileName.Shown, bytes, encoding); !doubt.empty()) {
        questions.WarnAboutEncoding(doubt);
    }

    const std::string header = ConvertToWindows1252(headerLine, encoding);
    const TDelimitedFormat format = DelimitedFormatOf(header);
    TColumns columns;
    if (!FindColumns(questions, fileName, header, format, encoding, columns)) {
        return PersonFileFailure(ErrorCancelled, Win1252("Abandon"));
    }
    TPersonFile file = ReadPersons(bytes, headerLine.size(), lineCount, encoding, format, columns);
    if (columns.BirthDate < 0) { // the dates would be empty without a word
        file.Warning = Win1252("Attention : aucune colonne de dates de naissance (« NE(E) LE ») "
                               "dans la première ligne du fichier ") +
                       fileName.Shown +
                       Win1252(" : les dates restent vides. Si elles sont sous un autre en-tête, "
                               "donnez-le avec --column \"NE(E) LE\"=EN-TÊTE.");
    }
    return file;
}
