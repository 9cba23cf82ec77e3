// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// The mistakes administrators make, one row each: the command, the words the
// message must hold (what happened and what to do), and the exit status. The
// same table runs on Linux and, under Wine, on Windows, where a case exists.
#include "batch/BatchMode.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "system/Console.h"
#endif

#include "app/CommandLine.h"
#include "support/TempFolder.h"

namespace {

// Runs batch mode in-process with the arguments a user would type, then checks the exit status and
// the text on the error stream. Batch parses the arguments, hands them to RunBatch and returns
// both results in a TRun. The fixture gives each test its own copy of the directory, so the
// shipped one is not the target of a run. The table covers the messages, and a separate test
// replaces standard output with a pipe that has no reader.
const std::string Fixtures = std::string(CONCORDIX_FIXTURES);

struct TRun {
    // Stays -1 when the command line is refused and RunBatch is not reached.
    int Exit = -1;
    std::string Err;
};

TRun Batch(const std::vector<std::string>& arguments, std::ostream& out) {
    TCommandLine commandLine;
    std::string error;
    TRun run;
    // The tests are about what RunBatch says, so a refusal by the parser is a mistake in the test
    // itself. ADD_FAILURE records it without leaving the function, which has to return a value.
    if (!ParseCommandLine(arguments, commandLine, error)) {
        ADD_FAILURE() << "command line refused: " << error;
        return run;
    }
    std::ostringstream err;
    run.Exit = RunBatch(commandLine, out, err);
    run.Err = err.str();
    return run;
}

// For tests that look only at errors; normal output is collected and dropped.
TRun Batch(const std::vector<std::string>& arguments) {
    std::ostringstream out;
    return Batch(arguments, out);
}

class BatchMessagesTest : public testing::Test {
protected:
    TTempFolder folder;
    std::string csv = Fixtures + "/batch/persons.csv";
    // Needs folder, which is therefore declared first. The copy is made in binary so that its line
    // breaks match the fixture on each system.
    std::string ldif = folder.Write("annuaire.ldif", [] {
        std::ifstream in(Fixtures + "/batch/directory.ldif", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }());
    std::string password = folder.Write("mdp", "secret\n");
};

TEST_F(BatchMessagesTest, EachMistakeSaysWhatHappenedAndWhatToDo) {
    const std::string readOnly = folder.Write("lecture-seule.ldif", [&] {
        std::ifstream in(ldif, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }());
    // The default option replaces the whole mode, so no write permission is left for anyone.
    std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read |
                                               std::filesystem::perms::group_read |
                                               std::filesystem::perms::others_read);
    // The only entry is a computer. The file reads without error, so the run succeeds and the
    // message is a warning.
    const std::string noAccount =
        folder.Write("ordinateurs.ldif", "version: 1\n\ndn: CN=PC01,CN=Computers,DC=ecole,DC=test\n"
                                         "objectClass: computer\nsAMAccountName: PC01$\n"
                                         "userAccountControl: 4096\n");
    // The dates are there, but under a heading the program does not take for a date column, so the
    // message has to point to --column.
    const std::string noDate =
        folder.Write("naissance.csv", "NOM;PRENOM;Naissance\nMARTIN;Jean;01/02/2010\n");
    const std::string der = Fixtures + "/ca/autorite.cer";
    // Only the path is needed: nothing is written there, and the name has neither a scheme nor the
    // .ldif ending.
    const std::string notAnAddress = folder / "annuaire.txt";
    // An XML element name cannot start with a digit. The faulty tag is on the fourth line, after
    // the declaration, DONNEES and ELEVES, hence the expected Ligne: 4.
    const std::string cutXml =
        folder.Write("coupe.xml", "<?xml version=\"1.0\"?>\n<DONNEES>\n<ELEVES>\n<1ELEVE>\n");

    struct TCase {
        const char* Name;
        std::vector<std::string> Arguments;
        std::vector<std::string> Words; // each in the message (UTF-8)
        int Exit;
    };
    // Port 1 on the loopback address is expected to have no listener, so connections fail without
    // any outside network. Names under .invalid are reserved and never resolve. The cases stay
    // apart by exit status too: an unreadable directory, a failed import and a failed write each
    // have their own, and warnings keep BatchSuccess.
    const std::vector<TCase> cases = {
        {"a base that is not a DN",
         {"ldap://127.0.0.1:1", "--base", "ecole.lan", "--import", csv},
         {"La base ecole.lan n'est pas un DN", "DC=ecole,DC=lan", "--base"},
         BatchDirectoryUnreadable},
        {"an address without a scheme is ldap://",
         {"127.0.0.1:1", "--import", csv},
         {"ldap://127.0.0.1:1"}, // what each system says of it next is its own
         BatchDirectoryUnreadable},
        {"neither an address nor an LDIF file",
         {notAnAddress, "--import", csv},
         {"n'est ni une adresse d'annuaire ni un fichier .ldif", "ldap://serveur"},
         BatchDirectoryUnreadable},
        {"a CA file in DER form is read",
         {"ldaps://127.0.0.1:1", "--bind-dn", "cn=admin,dc=ecole,dc=test", "--password-file",
          password, "--ca-file", der, "--import", csv},
         {"ne répond pas"},
         BatchDirectoryUnreadable},
        {"a read-only LDIF file on --apply",
         {readOnly, "--import", csv, "--encoding", "UTF-8", "--apply"},
         {"Le fichier annuaire " + readOnly + " ne peut pas être réécrit", "Accès refusé",
          "Rien n'a été écrit", "donnez-vous le droit d'écrire"},
         BatchWriteFailed},
        {"a directory that holds no account",
         {noAccount, "--import", csv, "--encoding", "UTF-8"},
         {"ne contient aucun compte d'utilisateur", "« non trouvées »"},
         BatchSuccess},
        {"a CSV without a date column",
         {ldif, "--import", noDate},
         {"aucune colonne de dates de naissance", noDate, "--column \"NE(E) LE\"=EN-TÊTE"},
         BatchSuccess},
        {"an XML export that cannot be read names its file",
         {ldif, "--import", cutXml},
         {"Ligne: 4", "Le fichier " + cutXml + " n'est pas un XML lisible"},
         BatchImportFailed},
        {"a host name that does not resolve",
         {"dc.ecole.invalid", "--import", csv},
         {"Le nom dc.ecole.invalid est inconnu", "donnez l'adresse IP du serveur"},
         BatchDirectoryUnreadable},
#ifndef _WIN32
        {"an ldapi:// socket that is not there, its path written as it is",
         {"ldapi:///nonexistent/ldapi", "--import", csv},
         {"Le socket /nonexistent/ldapi n'existe pas"},
         BatchDirectoryUnreadable},
        {"the library's own words in French",
         {"ldap://127.0.0.1:1", "--import", csv},
         {"(serveur injoignable)"},
         BatchDirectoryUnreadable},
#endif
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Name);
        const TRun run = Batch(test.Arguments);
        EXPECT_EQ(run.Exit, test.Exit) << run.Err;
        for (const std::string& words : test.Words) {
            EXPECT_NE(run.Err.find(words), std::string::npos) << words << "\n" << run.Err;
        }
        // These fragments must not appear in any case: they are signs of untranslated library text
        // or of sentences badly joined from pieces.
        for (const char* never : {"((", "Can't contact", "auprès de du", "PEM lisibles"}) {
            EXPECT_EQ(run.Err.find(never), std::string::npos) << never << "\n" << run.Err;
        }
    }
    // Windows removes no read-only file with its folder.
    std::filesystem::permissions(readOnly, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
}

#ifndef _WIN32
// `--report - | head -1`: the reader has gone once it had its line; the rest
// of the report is for no one, and that is no error of the program.
TEST_F(BatchMessagesTest, AClosedPipeOnTheReportIsNoError) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]); // the reader is gone
    // Kept so that standard output can be put back for the tests that follow.
    const int saved = dup(STDOUT_FILENO);
    // Text still buffered would otherwise be written to the pipe and lost.
    std::cout.flush();
    dup2(ends[1], STDOUT_FILENO);
    // Descriptor 1 now holds the write end, so this second reference is no longer needed.
    close(ends[1]);
    PrepareStandardStreams(); // as the program does: no SIGPIPE
    // The report goes to the real std::cout, not to a string stream, because only a write to the
    // descriptor meets the closed pipe.
    const TRun run =
        Batch({ldif, "--import", csv, "--encoding", "UTF-8", "--report", "-"}, std::cout);
    // The failed write leaves an error state on std::cout, which would silence later output even
    // with the descriptor restored.
    std::cout.clear();
    dup2(saved, STDOUT_FILENO);
    close(saved);
    EXPECT_EQ(run.Exit, BatchSuccess);
    EXPECT_EQ(run.Err, "");
}
#endif

} // namespace
