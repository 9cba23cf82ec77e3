// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "import/SchoolExportXml.h"

#include <gtest/gtest.h>

#include "import/ImportDriver.h"
#include "reconcile/WorkState.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempFolder.h"

namespace {

const std::string Fixtures = std::string(CONCORDIX_FIXTURES) + "/import/";
const std::string NoDonnees = "Type de fichier incorrect, Balise \"DONNEES\" non trouv\xE9"
                              "e.";

class SchoolExportXmlTest : public testing::Test {
protected:
    TScriptedUserInterface ui;
    TWorkState state{ui};
    TTempFolder folder;

    void SetUp() override {
        state.AddAccount("lefevre.h", "LEFEVRE", "Helene Marie", "12/05/2010");
        state.AddAccount("oeillet.j", "OEILLET", "Jean-Luc", "03/11/2011");
        state.AddAccount("dupont.p", "DUPONT", "Paul", "");
        state.AddAccount("garnier.f", "GARNIER", "Fran\xE7ois", "31/01/1970");
        state.AddAccount("roux.a", "ROUX", "Anne", "");
        state.PairImportedPerson("EARLIER", "Person", "");
    }

    std::vector<std::string> NotFound() const {
        std::vector<std::string> rows;
        for (const auto& row : state.NotFound()) {
            rows.push_back(std::string(row.Surname) + "/" + std::string(row.GivenNames) + "/" +
                           std::string(row.BirthDate));
        }
        return rows;
    }

    std::string Xml(const std::string& body,
                    const std::string& declaration = "<?xml version=\"1.0\"?>") {
        return folder.Write("export.xml", declaration + body);
    }
};

TEST_F(SchoolExportXmlTest, StudentExportEndToEnd) {
    OpenPersonFile(state, ui, Fixtures + "ElevesSansAdresses.xml");
    EXPECT_TRUE(ui.Messages.empty());
    const auto& rows = state.Accounts();
    // ISO-8859-15 declared: È folded, the byte BC read as Œ and expanded.
    EXPECT_EQ(rows[0].NewSurname, "LEFEVRE");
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
    EXPECT_EQ(state.AccountsTooltip(), "Nombre de personnes : 5");
}

TEST_F(SchoolExportXmlTest, StaffExportEndToEnd) {
    OpenPersonFile(state, ui, Fixtures + "sts_emp_0000000A_2026.xml");
    EXPECT_TRUE(ui.Messages.empty());
    EXPECT_EQ(state.Accounts()[3].NewSurname, "GARNIER");
    EXPECT_EQ(state.Accounts()[3].NewBirthDate, "31/01/1970");
    EXPECT_EQ(state.Accounts()[3].Mark, MarkAlreadyRight);
    EXPECT_EQ(state.Accounts()[4].NewBirthDate, "1970-1-31");
    EXPECT_TRUE(NotFound().empty());
}

TEST_F(SchoolExportXmlTest, ReorderStaffDate) {
    EXPECT_EQ(ReorderStaffDate("1970-01-31"), "31/01/1970");
    EXPECT_EQ(ReorderStaffDate("31/01/1970"), "31/01/1970");
    EXPECT_EQ(ReorderStaffDate("1970-1-31"), "1970-1-31");
    EXPECT_EQ(ReorderStaffDate("12/4-/7-90"), "12/4-/7-90"); // 3rd and 6th bytes both slashes
    EXPECT_EQ(ReorderStaffDate(""), "");
}

TEST_F(SchoolExportXmlTest, FieldsAndEncodings) {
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
        TWorkState empty(ui);
        OpenPersonFile(empty, ui,
                       folder.Write("case.xml", c.declaration + "<DONNEES><ELEVES>" + c.eleve +
                                                    "</ELEVES></DONNEES>"));
        EXPECT_TRUE(ui.Messages.empty()) << c.name;
        std::string got;
        if (!empty.NotFound().empty()) {
            const auto& row = empty.NotFound()[0];
            got = std::string(row.Surname) + "/" + std::string(row.GivenNames) + "/" +
                  std::string(row.BirthDate);
        }
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST_F(SchoolExportXmlTest, FailuresLeaveTheListsUnchanged) {
    const struct {
        const char* name;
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
        OpenPersonFile(state, ui, Xml(c.body));
        ASSERT_EQ(ui.Messages.size(), 1u) << c.name;
        EXPECT_EQ(ui.Messages[0].rfind(c.message, 0), 0u) << c.name << ": " << ui.Messages[0];
        if (c.line > 0) {
            EXPECT_NE(ui.Messages[0].find("\nLigne: " + std::to_string(c.line)), std::string::npos)
                << c.name << ": " << ui.Messages[0];
        }
        EXPECT_EQ(NotFound(), std::vector<std::string>{"EARLIER/Person/"}) << c.name;
        EXPECT_EQ(state.Accounts()[0].Mark, MarkUnchanged) << c.name;
    }
}

TEST_F(SchoolExportXmlTest, AnEmptyListEmptiesTheNotFoundList) {
    OpenPersonFile(state, ui, Xml("<DONNEES><ELEVES></ELEVES></DONNEES>"));
    EXPECT_TRUE(ui.Messages.empty());
    EXPECT_TRUE(NotFound().empty());
}

TEST_F(SchoolExportXmlTest, MissingFileIsReportedWithoutLine) {
    OpenPersonFile(state, ui, folder / "absent.XML");
    ASSERT_EQ(ui.Messages.size(), 1u);
    EXPECT_EQ(ui.Messages[0].find("Ligne"), std::string::npos);
    EXPECT_EQ(NotFound(), std::vector<std::string>{"EARLIER/Person/"});
}

TEST(ImportDriverTest, FileExtension) {
    EXPECT_EQ(FileExtension("/home/a/eleves.Xml"), ".Xml");
    EXPECT_EQ(FileExtension("/home/a.b/eleves"), "");
    EXPECT_EQ(FileExtension("C:\\a.b\\eleves"), "");
    EXPECT_EQ(FileExtension("eleves.csv.xml"), ".xml");
    EXPECT_EQ(FileExtension("noext"), "");
}

} // namespace
