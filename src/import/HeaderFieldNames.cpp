// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "import/HeaderFieldNames.h"

#include "import/DelimitedText.h"

#include "text/SystemError.h"
#include "text/TextCompare.h"
#include "text/TextFile.h"
#include "text/Windows1252.h"

namespace {

// Deletes the first character, if any, then the last, if any.
void DropEnds(std::string& text) {
    // A one-character text is emptied by this erase, so the second test is needed: pop_back on an
    // empty string is undefined.
    if (!text.empty()) {
        text.erase(0, 1);
    }
    if (!text.empty()) {
        text.pop_back();
    }
}

} // namespace

// Each pass cuts the line after its next separator, so what remains starts at the wanted field.
// With "a;b;c" and n = 1 the line becomes "b;c" and "b" is returned. Once the separators run out
// the line turns empty and stays so, hence a field past the end is an empty string, not an error.
std::string NthField(std::string_view line, int n, char separator) {
    for (int i = 0; i < n; ++i) {
        const auto at = line.find(separator);
        line = at == std::string_view::npos ? std::string_view() : line.substr(at + 1);
    }
    return std::string(line.substr(0, line.find(separator)));
}

// Names must be empty whenever ErrorText is set, so both failures below clear what was already
// listed. A separator at the very end of the header adds no name: "A;B;" lists A and B, while
// "A;;B" fails on its empty middle name.
void ListFieldNames(std::string_view header, TFieldNameHelp& help) {
    help.Names.clear();
    const char separator = SeparatorOf(header);
    const bool quoted = !header.empty() && header.front() == '"';
    while (!header.empty()) {
        const auto at = header.find(separator);
        // Trim returns a view of the temporary upper-case string, so the copy into a std::string
        // has to be made in this same statement.
        std::string name(Trim(UpperAscii(header.substr(0, at))));
        if (quoted) {
            DropEnds(name);
        }
        if (name.empty()) {
            help.Names.clear();
            help.ErrorText =
                Win1252("Table de type incorrect. La première ligne comporte un nom de champ vide");
            return;
        }
        help.Names.push_back(name);
        header = at == std::string_view::npos ? std::string_view() : header.substr(at + 1);
    }
    // An empty header skips the loop and ends up here too, as does a line without any of the
    // separators, which gives a single name.
    if (help.Names.size() < 2) {
        help.Names.clear();
        help.ErrorText = Win1252("Table de type incorrect. La première ligne devrait contenir le "
                                 "nom des champs séparés par un ; ou une ,");
    }
}

TFieldNameHelp LoadFieldNameHelp(const TFileName& fileName, TextEncoding encoding) {
    TFieldNameHelp help;
    const int error = ReadTextFile(fileName.Path, help.Lines);
    if (error != 0) {
        help.ErrorText =
            Win1252("Erreur en ouvrant la table ") + fileName.Shown + "\n" + SystemErrorText(error);
    } else if (help.Lines.empty()) {
        help.ErrorText = Win1252("Erreur en ouvrant la table ") + fileName.Shown + "\n" +
                         Win1252("Fichier vide");
    } else {
        ListFieldNames(ConvertToWindows1252(help.Lines[0], encoding), help);
    }
    // Covers the errors set by ListFieldNames as well: with Lines emptied, FieldExamples has
    // nothing to show for a file whose names were refused.
    if (!help.ErrorText.empty()) {
        help.Lines.clear();
    }
    return help;
}

std::vector<std::string> FieldExamples(const std::vector<std::string>& lines, int position,
                                       TextEncoding encoding) {
    std::vector<std::string> examples;
    if (lines.empty() || position < 0) {
        return examples;
    }
    // The separator and the quotes are judged on the header as read, unconverted.
    const char separator = SeparatorOf(lines[0]);
    const bool quoted = !lines[0].empty() && lines[0].front() == '"';
    // Starts at 1 to pass over the header; stopping after index 99 gives the 99 examples.
    for (std::size_t i = 1; i < lines.size() && i <= 99; ++i) {
        // A line too short for the position still adds an empty value, so example k comes from
        // line k + 1 of the file.
        std::string value = NthField(ConvertToWindows1252(lines[i], encoding), position, separator);
        if (quoted) {
            DropEnds(value);
        }
        examples.push_back(std::move(value));
    }
    return examples;
}

// No case folding here, whereas ListFieldNames stores its names with a-z in upper case: a name in
// lower case is not found among them.
int FindFieldName(const std::vector<std::string>& names, std::string_view name) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}
