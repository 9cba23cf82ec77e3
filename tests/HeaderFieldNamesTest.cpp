// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "import/HeaderFieldNames.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Checks how the header line of a person table becomes a list of field names, and how the values
// under one column are gathered as examples. ListFieldNames gives either names or an error text,
// and the two messages expected here are spelled in Windows-1252 bytes. LoadFieldNameHelp does the
// same from a file, keeping its lines too, so that FieldExamples can be given such lines with a
// column index counted from 0.
const std::string EmptyNameError =
    "Table de type incorrect. La premi\xE8re ligne comporte un nom de champ vide";
const std::string TooFewError = "Table de type incorrect. La premi\xE8re ligne devrait contenir "
                                "le nom des champs s\xE9par\xE9s par un ; ou une ,";

TEST(HeaderFieldNamesTest, ListsTheHeaderNames) {
    // A first field in quotes makes the fields after it lose their first and last characters,
    // whatever these are: xPRENOMy gives PRENOM, while ab gives an empty name and so the error.
    const struct {
        const char* name;
        std::string header;
        std::vector<std::string> names;
        std::string error;
    } cases[] = {
        {"semicolons, capitals for a-z only",
         "Nom; Pr\xE9nom 2 ;NE(E) LE",
         {"NOM", "PR\xE9NOM 2", "NE(E) LE"},
         ""},
        {"comma when no semicolon", "nom,prenom", {"NOM", "PRENOM"}, ""},
        {"semicolon wins over comma", "nom,x;prenom", {"NOM,X", "PRENOM"}, ""},
        {"tab when no semicolon", "nom,x\tprenom", {"NOM,X", "PRENOM"}, ""},
        {"final separator adds no name", "NOM;PRENOM;", {"NOM", "PRENOM"}, ""},
        {"quoted: ends dropped whatever they are", "\"NOM\";xPRENOMy", {"NOM", "PRENOM"}, ""},
        {"quoted: two-character name becomes empty", "\"NOM\";ab", {}, EmptyNameError},
        {"leading separator", ";NOM;PRENOM", {}, EmptyNameError},
        {"two separators in a row", "NOM;;PRENOM", {}, EmptyNameError},
        {"single name", "NOM", {}, TooFewError},
        {"spaces only name", "NOM;  ", {}, EmptyNameError},
    };
    // The help is new for each case, so names or an error from the case before cannot make this
    // one pass.
    for (const auto& c : cases) {
        TFieldNameHelp help;
        ListFieldNames(c.header, help);
        EXPECT_EQ(help.Names, c.names) << c.name;
        EXPECT_EQ(help.ErrorText, c.error) << c.name;
    }
}

// An index past the last field and a field with nothing in it both give an empty string, so a
// caller cannot tell them apart by the result.
TEST(HeaderFieldNamesTest, NthField) {
    EXPECT_EQ(NthField("a;b;c", 0, ';'), "a");
    EXPECT_EQ(NthField("a;b;c", 2, ';'), "c");
    EXPECT_EQ(NthField("a;b;c", 5, ';'), "");
    EXPECT_EQ(NthField("a;;c", 1, ';'), "");
    EXPECT_EQ(NthField("abc", 0, ';'), "abc");
}

TEST(HeaderFieldNamesTest, ExamplesAreUntrimmedAndAtMost99) {
    std::vector<std::string> lines{"NOM;PRENOM"};
    for (int i = 0; i < 150; ++i) {
        lines.push_back("N" + std::to_string(i) + "; P" + std::to_string(i) + " ");
    }
    lines[3] = "Dupont";
    const std::vector<std::string> examples = FieldExamples(lines, 1, EncodingWindows1252);
    ASSERT_EQ(examples.size(), 99u);
    EXPECT_EQ(examples[0], " P0 ");
    EXPECT_EQ(examples[2], ""); // no such column: an empty entry
    EXPECT_EQ(examples[98], " P98 ");
}

TEST(HeaderFieldNamesTest, ExamplesOfAQuotedFileAreConverted) {
    // In the last line the second field is a lone quote and y: dropping both ends leaves an empty
    // example.
    const std::vector<std::string> lines{"\"NOM\";\"PRENOM\"",
                                         "\"Dupont\";\"H\xC3\xA9l\xC3\xA8ne\"", "\"x\";\"y"};
    EXPECT_EQ(FieldExamples(lines, 1, EncodingUtf8),
              (std::vector<std::string>{"H\xE9l\xE8ne", ""}));
}

TEST(HeaderFieldNamesTest, FindsTheDefaultNameExactly) {
    const std::vector<std::string> names{"NOM", "PR\xE9NOM 1"};
    EXPECT_EQ(FindFieldName(names, "PR\xE9NOM 1"), 1);
    EXPECT_EQ(FindFieldName(names, "Pr\xE9nom 1"), -1);
    EXPECT_EQ(FindFieldName(names, "PR\xC9NOM 1"), -1);
}

TEST(HeaderFieldNamesTest, FileErrors) {
    // The process id in the name keeps test programs running at the same time out of each other's
    // folder.
    const fs::path folder =
        fs::temp_directory_path() / ("concordix-fnh-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const std::string missing = (folder / "missing.csv").string();
    EXPECT_EQ(LoadFieldNameHelp(TFileName::FromSystemPath(missing), EncodingWindows1252).ErrorText,
              "Erreur en ouvrant la table " + missing +
                  "\nLe fichier sp\xE9"
                  "cifi\xE9 est introuvable");
    const std::string empty = (folder / "empty.csv").string();
    std::ofstream(empty).close();
    EXPECT_EQ(LoadFieldNameHelp(TFileName::FromSystemPath(empty), EncodingWindows1252).ErrorText,
              "Erreur en ouvrant la table " + empty + "\nFichier vide");
    const std::string good = (folder / "good.csv").string();
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before it is read. The three bytes in front are the UTF-8 byte order mark, which must not
    // end up in the first name.
    std::ofstream(good) << "\xEF\xBB\xBFNOM;PRENOM\nDupont;Jean\n";
    const TFieldNameHelp help = LoadFieldNameHelp(TFileName::FromSystemPath(good), EncodingUtf8);
    EXPECT_EQ(help.Names, (std::vector<std::string>{"NOM", "PRENOM"}));
    EXPECT_EQ(help.Lines.size(), 2u);
    fs::remove_all(folder);
}

} // namespace
