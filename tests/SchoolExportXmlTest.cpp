// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "import/SchoolExportXml.h"

#include <gtest/gtest.h>

#include "import/ImportDriver.h"
#include "reconcile/WorkState.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempFolder.h"
#include "xml/XMLParser.h"

namespace {

// CONCORDIX_FIXTURES is a macro the build has to define as the path of the fixtures folder.
const std::string Fixtures = std::string(CONCORDIX_FIXTURES) + "/import/";
// The literal is split after \xE9 because a hex escape takes in each hex digit that follows:
// "\xE9e" would be read as one escape too large for a char. The other split literals below have
// the same reason. Expected texts are in Windows-1252, where é is the byte E9.
const std::string NoDonnees = "Type de fichier incorrect, Balise \"DONNEES\" non trouv\xE9"
                              "e.";

class SchoolExportXmlTest : public testing::Test {
protected:
    // Must be declared before state, which is built from it: members are constructed in the order
    // of their declaration and destroyed in reverse.
    TScriptedUserInterface ui;
    TWorkState state{ui};
    TTempFolder folder;

    // The tests reach accounts by position, from 0 for LEFEVRE to 4 for ROUX, so a new account
    // belongs at the end, and the count expected in the tooltip changes with it.
    void SetUp() override {
        state.AddAccount("lefevre.h", "LEFEVRE", "Helene Marie", "12/05/2010");
        state.AddAccount("oeillet.j", "OEILLET", "Jean-Luc", "03/11/2011");
        state.AddAccount("dupont.p", "DUPONT", "Paul", "");
        state.AddAccount("garnier.f", "GARNIER", "Fran\xE7ois", "31/01/1970");
        state.AddAccount("roux.a", "ROUX", "Anne", "");
        // This person matches no account and so becomes a not-found row. It serves as a marker: an
        // import that goes through replaces it, one that fails has to leave it there.
        state.PairImportedPerson("EARLIER", "Person", "");
    }

    // Joins each row as surname/given names/birth date, so that one comparison checks fields,
    // number of rows and order. An empty date leaves the last slash, as in "EARLIER/Person/".
    std::vector<std::string> NotFound() const {
        std::vector<std::string> rows;
        for (const auto& row : state.NotFound()) {
            rows.push_back(std::string(row.Surname) + "/" + std::string(row.GivenNames) + "/" +
                           std::string(row.BirthDate));
        }
        return rows;
    }

    // The default declaration names no encoding, so the reader has to choose one from the bytes.
    std::string Xml(const std::string& body,
                    const std::string& declaration = "<?xml version=\"1.0\"?>") {
        return folder.Write("export.xml", declaration + body);
    }
};

TEST_F(SchoolExportXmlTest, StudentExportEndToEnd) {
    OpenPersonFile(state, ui, TFileName::FromSystemPath(Fixtures + "ElevesSansAdresses.xml"));
    EXPECT_TRUE(ui.Messages.empty());
    const auto& rows = state.Accounts();
    // ISO-8859-15 declared: È folded, the byte BC read as Œ and expanded.
    EXPECT_EQ(rows[0].NewSurname, "LEFEVRE");
    // Surnames are simplified but given names keep their accents. "Hélène" therefore differs from
    // the account's "Helene", which makes the mark below a major change.
    EXPECT_EQ(rows[0].NewGivenNames, "H\xE9l\xE8ne Marie");
    EXPECT_EQ(rows[0].Mark, MarkMajorChange);
    EXPECT_EQ(rows[1].NewSurname, "OEILLET");
    EXPECT_EQ(rows[1].Mark, MarkAlreadyRight);
    // NOM wins over NOM_DE_FAMILLE; PRENOM3 is dropped after an empty PRENOM2.
    EXPECT_EQ(rows[2].NewSurname, "DUPONT");
    EXPECT_EQ(rows[2].NewGivenNames, "Paul");
    EXPECT_EQ(rows[2].NewBirthDate, "12/05/2008"); // day first, as the account's
    // The student who left and the one without a surname are not imported at all;
    // the earlier not-found person is gone; the list keeps file order.
    EXPECT_EQ(NotFound(), std::vector<std::string>{"NOUVEAU/Arthur/09/09/2012"});
    // Still the five accounts of SetUp: an import pairs persons with accounts and adds none.
    EXPECT_EQ(state.AccountsTooltip(), "Nombre de personnes : 5");
}

TEST_F(SchoolExportXmlTest, StaffExportEndToEnd) {
    OpenPersonFile(state, ui, TFileName::FromSystemPath(Fixtures + "sts_emp_0000000A_2026.xml"));
    EXPECT_TRUE(ui.Messages.empty());
    EXPECT_EQ(state.Accounts()[3].NewSurname, "GARNIER");
    EXPECT_EQ(state.Accounts()[3].NewBirthDate, "31/01/1970");
    EXPECT_EQ(state.Accounts()[3].Mark, MarkAlreadyRight);
    // The month has a single digit, so the text is not in the form ReorderStaffDate turns round
    // and it stays as written.
    EXPECT_EQ(state.Accounts()[4].NewBirthDate, "1970-1-31");
    // Each person imported found an account, and the marker row from SetUp went with the old list.
    EXPECT_TRUE(NotFound().empty());
}

// Only a full year-month-day text is turned round; other texts come back unchanged, so a date
// already day first can pass through again.
TEST_F(SchoolExportXmlTest, ReorderStaffDate) {
    EXPECT_EQ(ReorderStaffDate("1970-01-31"), "31/01/1970");
    EXPECT_EQ(ReorderStaffDate("31/01/1970"), "31/01/1970");
    EXPECT_EQ(ReorderStaffDate("1970-1-31"), "1970-1-31");
    // The dashes stand at the 5th and 8th bytes, as in 1970-01-31, but the slashes at the 3rd and
    // 6th mark a day-first text, and they win.
    EXPECT_EQ(ReorderStaffDate("12/4-/7-90"), "12/4-/7-90"); // 3rd and 6th bytes both slashes
    EXPECT_EQ(ReorderStaffDate(""), "");
}

TEST_F(SchoolExportXmlTest, FieldsAndEncodings) {
    // The same byte shows which encoding was used. BD is œ in ISO-8859-15 and comes out as "oe",
    // but without a declaration it is kept as it is. BC is a fraction sign in ISO-8859-1, which
    // leaves no usable surname, so the person is dropped.
    const struct {
        const char* name;
        std::string declaration;
        std::string eleve;
        std::string expected; // the not-found row, or "" when dropped
    } cases[] = {
        {"lower-case names", "<?xml version=\"1.0\"?>",
         "<eleve><nom>Abc</nom><prenom>x</prenom></eleve>", "ABC/x/"},
        {"UTF-8 declared", "<?xml version=\"1.0\" encoding=\"utf-8\"?>",
         "<ELEVE><NOM>\xC3\x89tienne</NOM></ELEVE>", "ETIENNE//"},
        {"ISO-8859-1 declared keeps bytes", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>",
         "<ELEVE><NOM>\xBC</NOM><PRENOM>\xBC"
         "a</PRENOM></ELEVE>",
         ""},
        {"no declaration", "",
         "<ELEVE><NOM>Zed</NOM><PRENOM>\xBD"
         "a</PRENOM></ELEVE>",
         "ZED/\xBD"
         "a/"},
        {"Latin-9 given name", "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>",
         "<ELEVE><NOM>Zed</NOM><PRENOM>\xBD"
         "il</PRENOM></ELEVE>",
         "ZED/oeil/"},
        {"CDATA is read as text", "", "<ELEVE><NOM><![CDATA[Abc]]></NOM></ELEVE>", "ABC//"},
        {"comment first is read as empty", "", "<ELEVE><NOM><!--c-->Abc</NOM></ELEVE>", ""},
        {"empty NOM falls back", "",
         "<ELEVE><NOM> </NOM><NOM_DE_FAMILLE>Martin</NOM_DE_FAMILLE></ELEVE>", "MARTIN//"},
        {"last occurrence wins", "", "<ELEVE><NOM>A</NOM><NOM>B</NOM></ELEVE>", "B//"},
        {"empty DATE_SORTIE", "", "<ELEVE><NOM>A</NOM><DATE_SORTIE/></ELEVE>", "A//"},
        {"student ISO birth date read day first", "",
         "<ELEVE><NOM>A</NOM><DATE_NAISS>2008-05-12</DATE_NAISS></ELEVE>", "A//12/05/2008"},
    };
    for (const auto& c : cases) {
        ui.Messages.clear();
        // A state without accounts: nobody can be paired, so a person who is imported has to show
        // up in the not-found list.
        TWorkState empty(ui);
        OpenPersonFile(empty, ui,
                       TFileName::FromSystemPath(
                           folder.Write("case.xml", c.declaration + "<DONNEES><ELEVES>" + c.eleve +
                                                        "</ELEVES></DONNEES>")));
        EXPECT_TRUE(ui.Messages.empty()) << c.name;
        std::string got;
        // A dropped person leaves the list empty, where reading row 0 would be out of range; got
        // then stays "", as the table expects.
        if (!empty.NotFound().empty()) {
            const auto& row = empty.NotFound()[0];
            got = std::string(row.Surname) + "/" + std::string(row.GivenNames) + "/" +
                  std::string(row.BirthDate);
        }
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

// The cases share one state, so the marker row and the unmarked account must survive each failure
// in turn. In the cut file a surname has already been read when the error comes, and even that
// must not reach the lists.
TEST_F(SchoolExportXmlTest, FailuresLeaveTheListsUnchanged) {
    const struct {
        const char* name;
        // The binary body gives its length, 5, because it begins with a zero byte, where a plain
        // literal would end.
        std::string body;
        std::string message; // the start of the message
        int line;            // 0: no "Ligne: " expected
    } cases[] = {
        {"data element too deep", "<A><B><DONNEES><ELEVES/></DONNEES></B></A>", NoDonnees, 0},
        {"another kind of file", "<html><body/></html>", NoDonnees, 0},
        {"staff without INDIVIDUS", "<DONNEES><X><INDIVIDUS/></X></DONNEES>",
         "Type de fichier incorrect, Balise \"INDIVIDUS\" non trouv\xE9"
         "e.",
         0},
        {"cut in the middle", "<BEE_ELEVES>\n<DONNEES>\n<ELEVES>\n<ELEVE><NOM>A</NOM>", "", 4},
        {"binary", std::string("\x00\x01\xFF<<", 5), "", -1},
    };
    for (const auto& c : cases) {
        ui.Messages.clear();
        OpenPersonFile(state, ui, TFileName::FromSystemPath(Xml(c.body)));
        // An assertion, not an expectation, because the lines below read Messages[0].
        ASSERT_EQ(ui.Messages.size(), 1u) << c.name;
        // Searching backwards from position 0 can match only there, so this tests how the message
        // begins. An empty expected text accepts whatever the message says.
        EXPECT_EQ(ui.Messages[0].rfind(c.message, 0), 0u) << c.name << ": " << ui.Messages[0];
        if (c.line > 0) {
            EXPECT_NE(ui.Messages[0].find("\nLigne: " + std::to_string(c.line)), std::string::npos)
                << c.name << ": " << ui.Messages[0];
        }
        EXPECT_EQ(NotFound(), std::vector<std::string>{"EARLIER/Person/"}) << c.name;
        EXPECT_EQ(state.Accounts()[0].Mark, MarkUnchanged) << c.name;
    }
}

// A well-formed export with no persons counts as a success, unlike the failures above, so it
// clears the marker row.
TEST_F(SchoolExportXmlTest, AnEmptyListEmptiesTheNotFoundList) {
    OpenPersonFile(state, ui,
                   TFileName::FromSystemPath(Xml("<DONNEES><ELEVES></ELEVES></DONNEES>")));
    EXPECT_TRUE(ui.Messages.empty());
    EXPECT_TRUE(NotFound().empty());
}

TEST_F(SchoolExportXmlTest, MissingFileIsReportedWithoutLine) {
    OpenPersonFile(state, ui, TFileName::FromSystemPath(folder / "absent.XML"));
    ASSERT_EQ(ui.Messages.size(), 1u);
    // Nothing was parsed, so there is no line to point at.
    EXPECT_EQ(ui.Messages[0].find("Ligne"), std::string::npos);
    EXPECT_EQ(NotFound(), std::vector<std::string>{"EARLIER/Person/"});
}

// What the window shows of exports as schools have them: refusals and doubts
// in a message, the persons left out in the status text.
TEST_F(SchoolExportXmlTest, RealExportsInTheWindow) {
    // Kept as a string of its own because the expected messages quote the full path of the file.
    const std::string exports = std::string(CONCORDIX_FIXTURES) + "/exports/";
    const struct {
        const char* name;
        const char* file;
        std::string message; // empty: none
        // The marker row stays when a file is refused, as for UTF-16 or an unknown encoding. A
        // doubt only warns and the import goes on: in the mislabelled file the UTF-8 bytes of é,
        // C3 A9, reach the given names as two characters.
        std::vector<std::string> notFound;
        // The empty defaults let the cases that leave nobody out stop after notFound.
        std::string status = {};
        TLeftOutPersons leftOut = {};
    } cases[] = {
        {"UTF-8 byte-order mark", "bom-utf8.xml", "", {"LEFEVRE/H\xE9l\xE8ne/12/05/2010"}},
        {"no declared encoding", "no-encoding.xml", "", {"LEFEVRE/H\xE9l\xE8ne/12/05/2010"}},
        {"UTF-16",
         "bom-utf16.xml",
         "Le fichier " + exports +
             "bom-utf16.xml est en UTF-16 : enregistrez-le en UTF-8 pour "
             "l'importer.",
         {"EARLIER/Person/"}},
        {"unknown encoding",
         "unknown-encoding.xml",
         "Le fichier " + exports +
             "unknown-encoding.xml d\xE9"
             "clare l'encodage \xAB x-macthai "
             "\xBB, que Concordix ne sait pas lire : enregistrez-le en UTF-8, ISO-8859-15 ou "
             "Windows-1252.",
         {"EARLIER/Person/"}},
        {"UTF-8 declared ISO-8859-15",
         "mislabelled.xml",
         "Attention : le fichier " + exports +
             "mislabelled.xml d\xE9"
             "clare l'encodage \xAB "
             "ISO-8859-15 \xBB mais semble \xEAtre en UTF-8 ; ses lettres accentu\xE9"
             "es seront "
             "fausses (\xAB \xC3\xA9 \xBB pour \xAB \xE9 \xBB). Corrigez sa d\xE9"
             "claration en "
             "encoding=\"UTF-8\".",
         {"LEFAVRE/H\xC3\xA9l\xC3\xA8ne/12/05/2010"}},
        {"usage name and leaving dates",
         "usage-name-and-leaving.xml",
         "",
         {"MOREAU/Anne/05/05/2012", "MARTIN/Jean/01/02/2010"},
         "2 personnes du fichier laiss\xE9"
         "es de c\xF4t\xE9 : 1 a quitt\xE9 l'\xE9tablissement, "
         "1 sans nom utilisable",
         {1, 1}},
    };
    for (const auto& c : cases) {
        // New for each case, so that messages, status text and rows cannot carry over from the
        // file before.
        TScriptedUserInterface window;
        TWorkState fresh(window);
        fresh.PairImportedPerson("EARLIER", "Person", "");
        const TOutcome outcome =
            OpenPersonFile(fresh, window, TFileName::FromSystemPath(exports + c.file));
        EXPECT_EQ(window.Messages, c.message.empty() ? std::vector<std::string>{}
                                                     : std::vector<std::string>{c.message})
            << c.name;
        std::vector<std::string> rows;
        for (const auto& row : fresh.NotFound()) {
            rows.push_back(std::string(row.Surname) + "/" + std::string(row.GivenNames) + "/" +
                           std::string(row.BirthDate));
        }
        EXPECT_EQ(rows, c.notFound) << c.name;
        EXPECT_EQ(window.Status, c.status) << c.name;
        // The counts returned must agree with the status text: 1 who left and 1 without a surname
        // make the "2 personnes" shown.
        EXPECT_EQ(outcome.LeftOut.LeftSchool, c.leftOut.LeftSchool) << c.name;
        EXPECT_EQ(outcome.LeftOut.NoSurname, c.leftOut.NoSurname) << c.name;
    }
}

// A reference is the character it names, converted once, whatever the file's
// encoding; CDATA is text as written.
TEST(SchoolExportFieldTest, FieldText) {
    const struct {
        const char* name;
        std::string content;
        TextEncoding encoding;
        // In Windows-1252, whatever the encoding of the input: reference 339 is œ, byte 9C there,
        // and the Latin-9 byte BC, Œ, becomes 8C. Spaces at the ends are trimmed even inside
        // CDATA, while references in it stay unread.
        std::string expected;
    } cases[] = {
        {"decimal reference in UTF-8", "Am&#233;lie", EncodingUtf8, "Am\xE9lie"},
        {"hexadecimal reference in Latin-9", "Am&#xe9;lie", EncodingIso8859_15, "Am\xE9lie"},
        {"oe ligature beyond one byte", "&#339;il", EncodingWindows1252, "\x9Cil"},
        {"euro sign", "&#x20AC;", EncodingUtf8, "\x80"},
        {"a character Windows-1252 lacks is dropped", "a&#12354;b", EncodingUtf8, "ab"},
        {"beyond Unicode is dropped", "a&#1114112;b", EncodingUtf8, "ab"},
        {"text around references converted", "\xC3\xA9&amp;\xC3\xA8", EncodingUtf8, "\xE9&\xE8"},
        {"Latin-9 text around a reference", "\xBC&#233;", EncodingIso8859_15, "\x8C\xE9"},
        {"unknown entity as written", "a&nbsp;b", EncodingUtf8, "a&nbsp;b"},
        {"CDATA as written", "<![CDATA[ &#233;<b> ]]>", EncodingUtf8, "&#233;<b>"},
        {"text and CDATA joined", "Du<![CDATA[pont]]>", EncodingUtf8, "Dupont"},
        {"a comment first", "<!--c-->Abc", EncodingUtf8, ""},
        {"text up to a comment", "Ab<!--c-->c", EncodingUtf8, "Ab"},
    };
    for (const auto& c : cases) {
        TXMLDoc doc;
        std::string message;
        // Loading returns 0 on success. The assertion stops the test before Items(0) is asked for
        // a root element that was not read.
        ASSERT_EQ(doc.LoadFromBytes("<NOM>" + c.content + "</NOM>", message), 0) << c.name;
        EXPECT_EQ(FieldText(doc.Nodes().Items(0), c.encoding), c.expected) << c.name;
    }
}

TEST(SchoolExportFieldTest, ExportEncodingOf) {
    const std::string utf8 = "<a>\xC3\xA9</a>";
    // Not valid UTF-8: E9 opens a sequence of three bytes, but "<" follows it. That is how a text
    // with no declaration is told from the one above.
    const std::string latin = "<a>\xE9</a>";
    // A byte-order mark beats the declaration, and the declaration beats the bytes; a conflict
    // gives a warning. With neither mark nor declaration, the bytes choose between UTF-8 and
    // Windows-1252. An unknown name is refused only when there is no mark.
    const struct {
        const char* name;
        std::string declared;
        bool mark;
        std::string text;
        TextEncoding encoding;
        const char* outcome; // "", "warning" or "refusal"
    } cases[] = {
        {"none, UTF-8 bytes", "", false, utf8, EncodingUtf8, ""},
        {"none, other bytes: as always", "", false, latin, EncodingWindows1252, ""},
        {"utf8 alias", "utf8", false, utf8, EncodingUtf8, ""},
        {"latin1 alias", "latin1", false, latin, EncodingIso8859_1, ""},
        {"latin-9 alias", "latin-9", false, latin, EncodingIso8859_15, ""},
        {"iso8859-15 alias", "iso8859-15", false, latin, EncodingIso8859_15, ""},
        {"cp1252 alias", "CP1252", false, latin, EncodingWindows1252, ""},
        {"ASCII text declared Latin-9", "ISO-8859-15", false, "<a>e</a>", EncodingIso8859_15, ""},
        {"UTF-8 bytes declared Latin-9", "ISO-8859-15", false, utf8, EncodingIso8859_15, "warning"},
        {"unknown name", "x-macthai", false, latin, EncodingUtf8, "refusal"},
        {"UTF-16 without its mark", "UTF-16", false, latin, EncodingUtf8, "refusal"},
        {"mark and UTF-8", "UTF-8", true, utf8, EncodingUtf8, ""},
        {"mark and no declaration", "", true, utf8, EncodingUtf8, ""},
        {"mark against the declaration", "ISO-8859-1", true, utf8, EncodingUtf8, "warning"},
        {"mark against an unknown name", "x-macthai", true, utf8, EncodingUtf8, "warning"},
    };
    for (const auto& c : cases) {
        const TExportEncoding reading = ExportEncodingOf("f.xml", c.declared, c.mark, c.text);
        const std::string outcome = !reading.Refusal.empty()   ? "refusal"
                                    : !reading.Warning.empty() ? "warning"
                                                               : "";
        EXPECT_EQ(outcome, c.outcome) << c.name;
        // A refused file is not read, so the encoding in its row of the table is only a filler.
        if (outcome != "refusal") {
            EXPECT_EQ(reading.Encoding, c.encoding) << c.name;
        }
        if (outcome != "") {
            // Joining the two texts checks whichever is set: the user has to be told which file is
            // meant.
            EXPECT_NE((reading.Refusal + reading.Warning).find("f.xml"), std::string::npos)
                << c.name;
        }
    }
}

TEST(SchoolExportFieldTest, HasLeftSchool) {
    // Year, month and day as one number, 2026 * 10000 + 12 * 100 + 18, so that comparing numbers
    // compares dates.
    const int today = 20261218;
    // The day of leaving already counts as left. A blank date means still present, but a text that
    // is no date counts as left: "31/13/2999" has no such month, so its far year does not help.
    const struct {
        const char* date;
        bool left;
    } cases[] = {
        {"", false},          {"  ", false},         {"17/12/2026", true},
        {"18/12/2026", true}, {"19/12/2026", false}, {"2027-01-01", false},
        {"2026-12-18", true}, {"juin 2026", true},   {"31/13/2999", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HasLeftSchool(c.date, today), c.left) << c.date;
    }
}

// The total is the sum of both counts, 3 + 1 = 4 in the last case. A count of zero drops its part,
// two zeros give an empty text, and the words agree with their own number: "1 a quitté" but "3 ont
// quitté".
TEST(SchoolExportFieldTest, LeftOutText) {
    const struct {
        TLeftOutPersons leftOut;
        std::string text;
    } cases[] = {
        {{0, 0}, ""},
        {{1, 0},
         "1 personne du fichier laiss\xE9"
         "e de c\xF4t\xE9 : 1 a quitt\xE9 "
         "l'\xE9tablissement"},
        {{0, 2},
         "2 personnes du fichier laiss\xE9"
         "es de c\xF4t\xE9 : 2 sans nom utilisable"},
        {{3, 1},
         "4 personnes du fichier laiss\xE9"
         "es de c\xF4t\xE9 : 3 ont quitt\xE9 "
         "l'\xE9tablissement, 1 sans nom utilisable"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LeftOutText(c.leftOut), c.text);
    }
}

TEST(ImportDriverTest, FileExtension) {
    EXPECT_EQ(FileExtension("/home/a/eleves.Xml"), ".Xml");
    EXPECT_EQ(FileExtension("/home/a.b/eleves"), "");
    EXPECT_EQ(FileExtension("C:\\a.b\\eleves"), "");
    EXPECT_EQ(FileExtension("eleves.csv.xml"), ".xml");
    EXPECT_EQ(FileExtension("noext"), "");
}

} // namespace
