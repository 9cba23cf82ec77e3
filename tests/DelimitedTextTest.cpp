// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "import/DelimitedText.h"
#include "import/ImportDriver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "import/HeaderFieldNames.h"
#include "reconcile/WorkState.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempFolder.h"
#include "text/Windows1252.h"

namespace {

// Checks how a file of persons is read, from cutting one line into columns to pairing its persons
// with accounts. The first tests call DelimitedFormatOf, FindColumn and ColumnValue on single
// lines. The others give real files to OpenPersonFile, with a scripted user interface that answers
// the questions and records the messages, and a TWorkState whose accounts' marks and not-found
// list show the result. Escaped bytes are Windows-1252, except in the files a test has read as
// UTF-8 and in paths.
TEST(DelimitedTextTest, FindColumn) {
    const struct {
        const char* name;
        std::string header;
        std::string searched;
        // Counted from 0, and -1 when no column has the name. Case is ignored for a-z only: \xC9
        // and \xE9, the capital and the small é, do not match.
        int expected;
    } cases[] = {
        {"first", "NOM;PRENOM;NE(E) LE", "NOM", 0},
        {"third", "NOM;PRENOM;NE(E) LE", "NE(E) LE", 2},
        {"case of a-z and spaces around", "x; nom ;y", "NOM", 1},
        {"capital accent does not match", "NOM;PR\xC9NOM 1", "Pr\xE9nom 1", -1},
        {"small accent matches", "NOM;PR\xE9NOM 1", "Pr\xE9nom 1", 1},
        {"semicolon wins over comma", "NOM,X;PRENOM", "PRENOM", 1},
        {"comma separator", "NOM,PRENOM", "PRENOM", 1},
        {"quoted header", "\"NOM\";\"PRENOM\"", "PRENOM", 1},
        {"final separator adds no column", "NOM;", "", -1},
        {"missing", "NOM;PRENOM", "NE(E) LE", -1},
        {"byte-order mark hides the first name", "\xEF\xBB\xBFNOM;PRENOM", "NOM", -1},
        {"empty header", "", "NOM", -1},
    };
    // The format comes from the header itself. "NOM,X;PRENOM" has a semicolon, so its comma is
    // part of the first name and PRENOM is column 1.
    for (const auto& c : cases) {
        EXPECT_EQ(FindColumn(c.header, c.searched, DelimitedFormatOf(c.header)), c.expected)
            << c.name;
    }
}

// A column past the end of the line, or the -1 that FindColumn gives for a missing one, reads as
// empty: the caller can pass the index on without testing it.
TEST(DelimitedTextTest, ColumnValue) {
    const TDelimitedFormat plain{';', false};
    const TDelimitedFormat quoted{';', true};
    EXPECT_EQ(ColumnValue("a; b ;c", 1, plain), "b");
    EXPECT_EQ(ColumnValue("a;b", 5, plain), "");
    EXPECT_EQ(ColumnValue("a;b", -1, plain), "");
    EXPECT_EQ(ColumnValue("abc", 0, plain), "abc");
    // Every field of a quoted file loses its ends, quotes or not; one character stays.
    EXPECT_EQ(ColumnValue("\"a\";xbcy;z", 1, quoted), "bc");
    EXPECT_EQ(ColumnValue("\"a\";xbcy;z", 2, quoted), "z");
    // A quoted separator still ends the field, which then loses its ends.
    EXPECT_EQ(ColumnValue("\"Dupont;Martin\";x", 0, quoted), "Dupon");
    // The ends go only when the format says that the file is quoted; otherwise the quotes are part
    // of the value.
    EXPECT_EQ(StripQuotes("\"\"", true), "");
    EXPECT_EQ(StripQuotes("\"ab\"", false), "\"ab\"");
}

// A header counts as quoted when it starts and ends with a quote and has something between them.
// Among separators the semicolon wins over the tab, and the tab over the comma, wherever they
// stand in the line.
TEST(DelimitedTextTest, Format) {
    EXPECT_TRUE(DelimitedFormatOf("\"NOM\"").Quoted);
    EXPECT_FALSE(DelimitedFormatOf("\"\"").Quoted);
    EXPECT_FALSE(DelimitedFormatOf("\"NOM").Quoted);
    EXPECT_EQ(DelimitedFormatOf("a,b;c").Separator, ';');
    EXPECT_EQ(DelimitedFormatOf("a,b").Separator, ',');
    // A spreadsheet's tab-separated text; the semicolon still wins.
    EXPECT_EQ(DelimitedFormatOf("a,b\tc").Separator, '\t');
    EXPECT_EQ(DelimitedFormatOf("a\tb;c").Separator, ';');
}

// Each test starts with three accounts and one person not found, OLD. OLD tells whether an import
// went through: a completed one replaces the list, one that stops early leaves OLD there.
class OpenTextFileTest : public testing::Test {
protected:
    TScriptedUserInterface ui;
    // Built from ui, which must therefore be declared before it.
    TWorkState state{ui};
    TTempFolder folder;

    void SetUp() override {
        // The tests reach the accounts by their index, 0 to 2 in the order added here.
        state.AddAccount("dupont.j", "DUPONT", "Jean", "01/02/2010");
        state.AddAccount("martin.m", "MARTIN", "Marie Claire", "");
        state.AddAccount("lefevre.h", "LEFEVRE", "Helene", "05/05/2009");
        state.PairImportedPerson("OLD", "Person", "");
    }

    std::string FileName() const { return folder / "personnes.csv"; }
    // Writes the bytes as they are, so that each test decides the encoding, the line ends and any
    // NUL, then opens the file under the path that FileName gives.
    TChangeReport Import(const std::string& bytes) {
        return OpenPersonFile(state, ui,
                              TFileName::FromSystemPath(folder.Write("personnes.csv", bytes)));
    }
    // Keeps the order of the list, so that comparing the result checks the sorting too.
    std::vector<std::string> NotFoundSurnames() const {
        std::vector<std::string> names;
        for (const auto& row : state.NotFound()) {
            names.emplace_back(row.Surname);
        }
        return names;
    }
};

TEST_F(OpenTextFileTest, PairsEveryLineAndSortsTheRest) {
    // The answer to the encoding question, which Import asks while it runs: it has to be set
    // first.
    ui.Encoding = EncodingUtf8;
    Import("NOM;PRENOM;Pr\xC3\xA9nom 2;Pr\xC3\xA9nom 3;NE(E) LE\r\n"
           "Dupont;Jean;;;01/02/2010\r\n"
           "martin;marie;claire;;\r\n"
           "Lef\xC3\xA8vre;H\xC3\xA9l\xC3\xA8ne;;;05/05/2009\r\n"
           "Zorro;Diego;;;\r\n"
           "\r\n"
           "Abel;Anne;;Paul;\r\n");
    EXPECT_TRUE(ui.Messages.empty());
    EXPECT_EQ(state.Accounts()[0].Mark, MarkAlreadyRight);
    // "marie" and "claire" come from two columns, joined with a space; they differ from "Marie
    // Claire" by case alone, hence a minor change.
    EXPECT_EQ(state.Accounts()[1].Mark, MarkMinorChange);
    EXPECT_EQ(state.Accounts()[1].NewSurname, "MARTIN");
    EXPECT_EQ(state.Accounts()[1].NewGivenNames, "marie claire");
    // The surname loses its accent and is put in capitals, while the given names keep theirs,
    // converted from UTF-8. The accents missing from "Helene" make this a major change.
    EXPECT_EQ(state.Accounts()[2].NewSurname, "LEFEVRE");
    EXPECT_EQ(state.Accounts()[2].NewGivenNames, "H\xE9l\xE8ne");
    EXPECT_EQ(state.Accounts()[2].Mark, MarkMajorChange);
    // The earlier not-found person is gone; the empty line is a person; sorted by surname.
    EXPECT_EQ(NotFoundSurnames(), (std::vector<std::string>{"", "ABEL", "ZORRO"}));
    EXPECT_EQ(state.NotFound()[1].GivenNames, "Anne"); // third given name dropped
    EXPECT_EQ(state.NotFoundTooltip(), "Nombre de personnes : 3");
}

TEST_F(OpenTextFileTest, AsksForMissingColumnsAndGoesOnAfterCancel) {
    // The header has no column for second or third given names. Only the second ones are asked
    // for: once that question is cancelled, none follows for the third.
    Import("NOM;PRENOM;NE(E) LE\nDupont;Jean;01/02/2010\n");
    // Cancelling leaves the default name, not found again; the sort shows no status text.
    EXPECT_EQ(ui.Shown,
              (std::vector<std::string>{"encoding", "field: Champ des deuxi\xE8mes pr\xE9noms"}));
    EXPECT_EQ(state.Accounts()[0].Mark, MarkAlreadyRight);
}

TEST_F(OpenTextFileTest, EarlyExitsLeaveTheListsAsTheyWere) {
    const struct {
        const char* name;
        // The rows with NULs give their length, because a string made from a plain literal would
        // end at the first one.
        std::string bytes;
        bool acceptEncoding;
        std::string message;
    } cases[] = {
        {"header only", "NOM;PRENOM\n", true,
         "Le fichier " + FileName() +
             " n'a qu'une ligne : celle des noms de champs, sans personne apr\xE8s."},
        {"empty file", "", true, "Fichier vide"},
        {"UTF-16 stops at its first NUL", std::string("\xFF\xFEN\0O\0M\0\n\0a\0", 12), true,
         "Le fichier " + FileName() +
             " est en UTF-16 : enregistrez-le en UTF-8 ou en "
             "Windows-1252 pour l'importer."},
        {"UTF-16 without its mark", std::string("N\0O\0M\0\n\0a\0", 10), true,
         "Le fichier " + FileName() +
             " contient des octets nuls : ce n'est pas un texte en UTF-8 ou en Windows-1252 "
             "(UTF-16 ?)."},
        {"encoding refused", "NOM;PRENOM\nDupont;Jean\n", false, "Abandon"},
        {"no surname column", "NAME;PRENOM\nDupont;Jean\n", true, "Abandon"},
        {"separators only", ";;;;\n;;\n", true, "Abandon"},
        {"binary", std::string("\x01\x02\xFF\n\x80\x81", 6), true, "Abandon"},
    };
    for (const auto& c : cases) {
        // The rows share one interface and one state: the messages of the row before must go, and
        // a row that changed the lists would make the following ones fail too.
        ui.Messages.clear();
        ui.EncodingAccepted = {c.acceptEncoding};
        Import(c.bytes);
        EXPECT_EQ(ui.Messages, std::vector<std::string>{c.message}) << c.name;
        EXPECT_EQ(NotFoundSurnames(), std::vector<std::string>{"OLD"}) << c.name;
        EXPECT_EQ(state.Accounts()[0].Mark, MarkUnchanged) << c.name;
    }
}

TEST_F(OpenTextFileTest, UnreadableFile) {
    const std::string missing = folder / "absent.csv";
    // Called directly, because Import would create the file.
    OpenPersonFile(state, ui, TFileName::FromSystemPath(missing));
    // The literal is cut after \xE9 because a hexadecimal escape takes all the digits that follow,
    // and the "c" of "cifi" is one.
    EXPECT_EQ(ui.Messages, std::vector<std::string>{"Erreur en lisant le fichier " + missing +
                                                    " : Le fichier sp\xE9"
                                                    "cifi\xE9 est introuvable"});
    EXPECT_EQ(NotFoundSurnames(), std::vector<std::string>{"OLD"});
    ui.Messages.clear();
    OpenPersonFile(state, ui, TFileName::FromSystemPath(""));
    EXPECT_TRUE(ui.Shown.empty() || ui.Messages.empty());
}

// Answers the field-name help as the window's dialog does: from the file's
// header, read again through the name the question carries.
class THeaderReadingUserInterface : public TScriptedUserInterface {
public:
    // The names read for the latest question; each question replaces them.
    std::vector<std::string> HeaderNames;

    std::string ChooseFieldName(const TFileName& fileName, const std::string& title,
                                const std::string& helpText, const std::string& defaultName,
                                TextEncoding encoding) override {
        // Called only to record the question as usual; its answer is not used.
        TScriptedUserInterface::ChooseFieldName(fileName, title, helpText, defaultName, encoding);
        HeaderNames = LoadFieldNameHelp(fileName, encoding).Names;
        // The surname is the first column; the other names are not there.
        return defaultName == "NOM" && !HeaderNames.empty() ? HeaderNames.front() : defaultName;
    }
};

// A folder named in Polish and Greek: the file opens, and so does the
// field-name help's second reading of its header; messages name the file with
// "?" where Windows-1252 has no letter.
TEST(DelimitedTextPathTest, APathWindows1252CannotSpellOpensTwice) {
    TTempFolder temp;
    // Built from UTF-8 and cut before the "d", which would otherwise be read as a digit of the
    // escape before it.
    const std::filesystem::path folder =
        temp.path / std::filesystem::u8path("\xC5\x81\xC3\xB3"
                                            "d\xC5\xBA \xCE\x91\xCE\x92\xCE\x93");
    std::filesystem::create_directories(folder);
    const auto write = [&](const char* name, const std::string& bytes) {
        const std::filesystem::path file = folder / name;
        // The stream is a temporary, closed at the end of this statement, so the bytes are in the
        // file before it is opened for reading.
        std::ofstream(file, std::ios::binary) << bytes;
        // UTF-8 on each system; string() would go through the narrow code page on Windows, which
        // may lack these letters.
        const std::u8string path = file.u8string();
        return TFileName::FromSystemPath(std::string(path.begin(), path.end()));
    };
    THeaderReadingUserInterface ui;
    TWorkState state(ui);
    state.AddAccount("dupont.j", "DUPONT", "Jean", "01/02/2010");

    // The header says FAMILLE where NOM is expected, which forces the question about the surname
    // and with it the second reading of the file.
    OpenPersonFile(state, ui,
                   write("eleves.csv", "FAMILLE;PRENOM;NE(E) LE\nDupont;Jean;01/02/2010\n"));
    // The message is only fetched when the check fails, so [0] is not read from an empty list.
    EXPECT_TRUE(ui.Messages.empty()) << ui.Messages[0];
    EXPECT_EQ(ui.HeaderNames, (std::vector<std::string>{"FAMILLE", "PRENOM", "NE(E) LE"}));
    EXPECT_TRUE(state.NotFound().empty());

    const TFileName headerOnly = write("entete.csv", "NOM;PRENOM\n");
    EXPECT_NE(headerOnly.Shown.find("?\xF3"
                                    "d? ???"),
              std::string::npos)
        << headerOnly.Shown;
    OpenPersonFile(state, ui, headerOnly);
    EXPECT_EQ(ui.Messages,
              std::vector<std::string>{"Le fichier " + headerOnly.Shown +
                                       Win1252(" n'a qu'une ligne : celle des noms de champs, sans "
                                               "personne après.")});
}

TEST_F(OpenTextFileTest, RaggedLinesAndAHugeLine) {
    // "Dupont" has fewer fields than the header and Martin's line more: missing ones read as empty
    // and extra ones are ignored. The last line, of two million characters, must come through as
    // one more person.
    Import("NOM;PRENOM;Pr\xE9nom 2;Pr\xE9nom 3;NE(E) LE\nDupont\nMartin;Marie Claire;;;;;;;\n" +
           std::string(2'000'000, 'x') + ";y\n");
    EXPECT_TRUE(ui.Messages.empty());
    EXPECT_EQ(state.Accounts()[1].Mark, MarkAlreadyRight);
    ASSERT_EQ(state.NotFound().size(), 2u);
    EXPECT_EQ(state.NotFound()[0].Surname, "DUPONT"); // no given names: not Jean's row
}

TEST_F(OpenTextFileTest, QuotedFileWithAByteOrderMarkReadAsUtf8) {
    ui.Encoding = EncodingUtf8;
    // The mark stands before the first quote and, as FindColumn shows, hides the first name; it
    // must be gone before the header is examined, or the surname's column would be asked for.
    Import("\xEF\xBB\xBF\"NOM\";\"PRENOM\";\"Pr\xC3\xA9nom 2\";\"Pr\xC3\xA9nom 3\";\"NE(E) LE\"\n"
           "\"Dupont\";\"Jean\";\"\";\"\";\"01/02/2010\"\n");
    EXPECT_TRUE(ui.Messages.empty());
    EXPECT_EQ(state.Accounts()[0].Mark, MarkAlreadyRight);
}

} // namespace
