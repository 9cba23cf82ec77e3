// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#ifndef _WIN32
#include <sys/stat.h>
#endif
#include <thread>

#include "support/TempFolder.h"
#include "system/StateFolder.h"
#include "text/SystemError.h"

namespace {

// Checks the command line's parsing and the texts that go with it. Tables of argument lists run
// through ParseCommandLine: good ones are compared member by member, bad ones by their exact
// message. Other tests read password files from a temporary folder, compare the help, manual page
// and completion with the table of options, and check how long lines wrap. TGoodCase pairs one
// list of arguments with the values it must give; a row names only what differs from the defaults,
// in declaration order, as designated initializers require. The tests share no state.
struct TGoodCase {
    const char* Name = "";
    std::vector<std::string> Arguments = {};
    // What the parse must give; the other members keep their defaults.
    std::string Directory = {};
    std::string BindDn = {};
    TBindMechanism Mechanism = TBindMechanism::Automatic;
    // True in each row with a bind DN, including those where -y already names the password file.
    bool PasswordNeeded = false;
    std::string ImportFile = {};
    // Windows-1252 is also what a row without --encoding must give, so the row that names
    // WINDOWS-1252 only shows that the name is accepted.
    TextEncoding Encoding = EncodingWindows1252;
    bool PairFirstGivenName = false;
    std::string ReportFile = {};
    bool Suggest = false;
    bool Apply = false;
};

TEST(CommandLineTest, GoodCommandLines) {
    const TGoodCase cases[] = {
        {.Name = "nothing: the window on libldap's defaults"},
        {.Name = "an LDIF file", .Arguments = {"demo.ldif"}, .Directory = "demo.ldif"},
        {.Name = "bind DN: simple bind, password needed",
         .Arguments = {"ldaps://dc", "--bind-dn", "cn=admin"},
         .Directory = "ldaps://dc",
         .BindDn = "cn=admin",
         .PasswordNeeded = true},
        {.Name = "option=value form",
         .Arguments = {"--mechanism=external", "ldapi://%2Frun%2Fldapi"},
         .Directory = "ldapi://%2Frun%2Fldapi",
         .Mechanism = TBindMechanism::External},
        {.Name = "batch mode, every option",
         .Arguments = {"a.ldif", "--import", "eleves.csv", "--encoding", "utf-8",
                       "--pair-first-given-name", "--report", "-", "--suggest", "--apply"},
         .Directory = "a.ldif",
         .ImportFile = "eleves.csv",
         .Encoding = EncodingUtf8,
         .PairFirstGivenName = true,
         .ReportFile = "-",
         .Suggest = true,
         .Apply = true},
        {.Name = "persons on standard input",
         .Arguments = {"ldaps://dc", "-D", "cn=admin", "-y", "mdp", "--import", "-"},
         .Directory = "ldaps://dc",
         .BindDn = "cn=admin",
         .PasswordNeeded = true,
         .ImportFile = "-"},
        {.Name = "encoding names in any case",
         .Arguments = {"--import", "f.csv", "--encoding=iso-8859-15"},
         .ImportFile = "f.csv",
         .Encoding = EncodingIso8859_15},
        {.Name = "Windows-1252 named",
         .Arguments = {"--import", "f.csv", "--encoding", "WINDOWS-1252"},
         .ImportFile = "f.csv"},
        {.Name = "ldapsearch's short options and an abbreviation",
         .Arguments = {"-H", "ldaps://dc", "-D", "cn=admin", "-y", "mdp", "--imp", "f.csv", "--enc",
                       "latin1"},
         .Directory = "ldaps://dc",
         .BindDn = "cn=admin",
         .PasswordNeeded = true,
         .ImportFile = "f.csv",
         .Encoding = EncodingIso8859_1},
        {.Name = "encoding aliases",
         .Arguments = {"--import", "f.csv", "--encoding", "utf8"},
         .ImportFile = "f.csv",
         .Encoding = EncodingUtf8},
        {.Name = "a directory after --",
         .Arguments = {"--import", "f.csv", "--", "-annuaire.ldif"},
         .Directory = "-annuaire.ldif",
         .ImportFile = "f.csv"},
        {.Name = "a file name starting with a hyphen",
         .Arguments = {"--import", "-x.csv", "--report", "rapport.csv"},
         .ImportFile = "-x.csv",
         .ReportFile = "rapport.csv"},
    };
    for (const TGoodCase& test : cases) {
        // Puts the row's name in the failures below, which would otherwise point at the same lines
        // whichever row failed.
        SCOPED_TRACE(test.Name);
        // New for each row, so that a value set by one row cannot satisfy the next.
        TCommandLine commandLine;
        std::string error;
        // A refused row ends the whole test here: the members compared below mean nothing after a
        // failed parse.
        ASSERT_TRUE(ParseCommandLine(test.Arguments, commandLine, error)) << error;
        // The outer Directory groups the connection's settings; the inner one is the URL or the
        // LDIF file.
        EXPECT_EQ(commandLine.Directory.Directory, test.Directory);
        EXPECT_EQ(commandLine.Directory.BindDn, test.BindDn);
        EXPECT_EQ(commandLine.Directory.Mechanism, test.Mechanism);
        EXPECT_EQ(commandLine.PasswordNeeded, test.PasswordNeeded);
        EXPECT_EQ(commandLine.ImportFile, test.ImportFile);
        // The table has no member for the batch mode: it is expected exactly when an import file
        // is named, "-" for standard input included.
        EXPECT_EQ(commandLine.Batch(), !test.ImportFile.empty());
        EXPECT_EQ(commandLine.Encoding, test.Encoding);
        EXPECT_EQ(commandLine.PairFirstGivenName, test.PairFirstGivenName);
        EXPECT_EQ(commandLine.ReportFile, test.ReportFile);
        EXPECT_EQ(commandLine.Suggest, test.Suggest);
        EXPECT_EQ(commandLine.Apply, test.Apply);
        EXPECT_FALSE(commandLine.Help);
    }
}

// Without --timeout the directory keeps ldap.conf's timeouts (0 here).
TEST(CommandLineTest, TimeoutSetsTheDirectoryWait) {
    // The messages in BadCommandLines give the range as 1 to 86400 seconds; 86400 is its upper end
    // and must still pass. Both ways of giving the value are tried, as a separate argument and
    // after '='.
    const struct {
        std::vector<std::string> Arguments;
        // 0 can only mean that no --timeout was given, since BadCommandLines has "--timeout 0"
        // refused.
        int Seconds;
    } cases[] = {{{}, 0}, {{"--timeout", "5"}, 5}, {{"--timeout=86400"}, 86400}};
    for (const auto& test : cases) {
        TCommandLine commandLine;
        std::string error;
        ASSERT_TRUE(ParseCommandLine(test.Arguments, commandLine, error)) << error;
        EXPECT_EQ(commandLine.Directory.TimeoutSeconds, test.Seconds);
    }
}

// Each row must be refused with exactly its message. Where several checks could refuse a line, the
// row also fixes which one speaks: changing a wording or the order of the checks in the parser can
// break a row.
TEST(CommandLineTest, BadCommandLines) {
    const struct {
        const char* Name;
        std::vector<std::string> Arguments;
        // Compared whole, with the argument at fault quoted at the end where the message names
        // one: "--column Nom*" has no '=', so its message ends with "Nom*".
        std::string Error;
    } cases[] = {
        {"unknown option", {"--verbose"}, "option inconnue : --verbose"},
        {"value missing", {"--import"}, "l'option --import attend une valeur"},
        {"empty import file name", {"--import="}, "l'option --import attend un nom de fichier"},
        {"empty report file name",
         {"--import", "f.csv", "--report", ""},
         "l'option --report attend un nom de fichier"},
        {"value given to a flag",
         {"--import", "f.csv", "--apply=oui"},
         "l'option --apply ne prend pas de valeur"},
        {"unknown encoding: would read the file as Windows-1252",
         {"--import", "f.csv", "--encoding", "ebcdic"},
         "encodage inconnu : ebcdic (Windows-1252, ISO-8859-1, ISO-8859-15 ou UTF-8)"},
        {"--column without a field",
         {"--import", "f.csv", "--column", "Nom*"},
         "l'option --column attend CHAMP=EN-TÊTE, le champ étant NOM, PRENOM, PRENOM2, PRENOM3 "
         "ou \"NE(E) LE\" : Nom*"},
        {"--column of an unknown field",
         {"--import", "f.csv", "--column", "ADRESSE=Rue"},
         "l'option --column attend CHAMP=EN-TÊTE, le champ étant NOM, PRENOM, PRENOM2, PRENOM3 "
         "ou \"NE(E) LE\" : ADRESSE=Rue"},
        {"--column with an empty header",
         {"--import", "f.csv", "--column", "NOM="},
         "l'option --column attend CHAMP=EN-TÊTE, le champ étant NOM, PRENOM, PRENOM2, PRENOM3 "
         "ou \"NE(E) LE\" : NOM="},
        {"--column twice for one field",
         {"--import", "f.csv", "--column", "PRENOM=a", "--column", "Prénom 1=b"},
         "la colonne du champ PRENOM est donnée deux fois par --column"},
        {"--column without --import",
         {"a.ldif", "--column", "NOM=a"},
         "--column nomme une colonne du fichier de --import : il va avec --import"},
        {"an abbreviation of two options", {"--p", "x"}, "option ambiguë : --p"},
        {"an unknown short option", {"-Z"}, "option inconnue : -Z"},
        {"two directories, one by -H",
         {"-H", "ldap://a", "b.ldif"},
         "un seul annuaire peut être donné : b.ldif"},
        {"a second directory after --",
         {"a.ldif", "--", "b.ldif"},
         "un seul annuaire peut être donné : b.ldif"},
        {"batch options without --import",
         {"--apply"},
         "--encoding, --pair-first-given-name, --report, --suggest et --apply vont avec --import "
         "ou "
         "--undo"},
        {"birth dates ignored without pairing by first given name",
         {"--import", "f.csv", "--ignore-birth-dates"},
         "--ignore-birth-dates va avec --pair-first-given-name"},
        {"suggestions without a report",
         {"--import", "f.csv", "--suggest"},
         "--suggest ajoute deux colonnes au rapport : il va avec --report"},
        {"--open with the batch mode",
         {"--import", "f.csv", "--open", "g.csv"},
         "--open ouvre un fichier dans la fenêtre ; le mode lot prend --import seul"},
        {"password on the command line",
         {"--password", "secret"},
         "le mot de passe ne se donne jamais sur la ligne de commande : il est demandé, ou lu "
         "dans le fichier de --password-file"},
        {"simple bind without DN",
         {"ldaps://dc", "--mechanism", "simple"},
         "une connexion simple demande --bind-dn"},
        {"persons on standard input, password from the terminal",
         {"ldaps://dc", "-D", "cn=admin", "--import", "-"},
         "--import - lit les personnes sur l'entrée standard : le mot de passe vient alors de "
         "--password-file (-y)"},
        {"unknown mechanism",
         {"--mechanism", "ntlm"},
         "mécanisme inconnu : ntlm (simple, external, gssapi ou anonymous)"},
        {"two directories", {"a.ldif", "b.ldif"}, "un seul annuaire peut être donné : b.ldif"},
        {"a timeout of zero seconds",
         {"--timeout", "0"},
         "l'option --timeout attend un nombre de secondes entre 1 et 86400 : 0"},
        {"a timeout that is not a number",
         {"--timeout=-5"},
         "l'option --timeout attend un nombre de secondes entre 1 et 86400 : -5"},
        {"a timeout beyond a day",
         {"--timeout", "99999"},
         "l'option --timeout attend un nombre de secondes entre 1 et 86400 : 99999"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Name);
        TCommandLine commandLine;
        std::string error;
        // Not an ASSERT: the rows are independent, and one that fails leaves the others to run.
        EXPECT_FALSE(ParseCommandLine(test.Arguments, commandLine, error));
        EXPECT_EQ(error, test.Error);
    }
}

// The password is what comes before the first line break, a CR before the LF being dropped too.
// Spaces belong to it: "Secret 1 " keeps its nine characters. An empty file is no error and gives
// an empty password.
TEST(CommandLineTest, PasswordFileGivesItsFirstLine) {
    TTempFolder folder;
    const struct {
        const char* Name;
        std::string Bytes;
        std::string Password;
    } cases[] = {
        {"line feed", "Secret1!\nsecond line\n", "Secret1!"},
        {"CR LF", "Secret1!\r\nsecond\r\n", "Secret1!"},
        {"no line break", "Secret 1 ", "Secret 1 "},
        {"empty file", "", ""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Name);
        // Not empty at the start, so that the empty file's row shows that the old value is
        // replaced and not just left alone.
        std::string password = "left over";
        // 0 means success; a failure gives a system error code instead, as the checks after the
        // loop expect.
        EXPECT_EQ(ReadPasswordFile(folder.Write("pw", test.Bytes), password), 0);
        EXPECT_EQ(password, test.Password);
    }
    // A read that fails must clear the password as well as return its error, so that a value from
    // before cannot be taken for the file's.
    std::string password = "left over";
    EXPECT_EQ(ReadPasswordFile(folder / "absent", password), ErrorFileNotFound);
    EXPECT_EQ(password, "");
    // Any error will do for a folder, whereas the absent file above must give one precise code.
    EXPECT_NE(ReadPasswordFile(folder.path.string(), password), 0); // a folder
    EXPECT_EQ(password, "");
}

// A password file is read up to its first line break and no further than
// MaxPasswordLength: /dev/zero ends at once, a pipe still works.
TEST(CommandLineTest, PasswordFileReadingIsBounded) {
    TTempFolder folder;
    // The same string goes through all the reads below, so each one must also replace or clear
    // what the one before left.
    std::string password = "left over";
#ifndef _WIN32
    // /dev/zero has neither an end nor a line break: without a limit on the length this call would
    // never return.
    EXPECT_EQ(ReadPasswordFile("/dev/zero", password), ErrorInvalidData);
    EXPECT_EQ(password, "");
#endif
    // The limit counts the password alone, without its line break: MaxPasswordLength characters
    // followed by "\n" must pass.
    const std::string longest(MaxPasswordLength, 'x');
    EXPECT_EQ(ReadPasswordFile(folder.Write("pw", longest + "\n"), password), 0);
    EXPECT_EQ(password, longest);
    // One character over the limit. The line must be refused and not cut to MaxPasswordLength,
    // which would give a wrong password without saying so.
    EXPECT_EQ(ReadPasswordFile(folder.Write("pw", longest + "x"), password), ErrorInvalidData);
    EXPECT_EQ(password, "");

#ifndef _WIN32
    const std::string fifo = folder / "tube";
    // Stops the test if the pipe cannot be made: the writer would then create an ordinary file
    // under this name and nothing would be shown about pipes. It has to come before the thread
    // starts, since leaving the test with a thread not joined ends the program.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opening a pipe for writing waits until a reader opens it, so the writer needs a thread of
    // its own; done in this one, it would wait for the read below, which would never start.
    std::thread writer([&] { std::ofstream(fifo) << "Secret1!\nrest\n"; });
    EXPECT_EQ(ReadPasswordFile(fifo, password), 0);
    // The thread holds fifo by reference, so it must end before fifo goes out of scope.
    writer.join();
    EXPECT_EQ(password, "Secret1!");
#endif
}

// Each field once, by any of its names; the header as given, '=' included.
TEST(CommandLineTest, ColumnNamesTheHeadersOfFields) {
    TCommandLine commandLine;
    std::string error;
    // The first '=' of the value ends the field and the rest is the header. "--column=Prénom
    // 2=a=b" holds three: one ends the option's name, one the field, and the last stays in the
    // header "a=b". The fields are given here in small letters or with an accent, and --col is an
    // abbreviation of --column.
    ASSERT_TRUE(ParseCommandLine({"a.ldif", "--import", "f.csv", "--column", "nom=Nom de famille*",
                                  "--column=Prénom 2=a=b", "--col", "ne(e) le=Date de naissance"},
                                 commandLine, error))
        << error;
    // Guards the indexing below, which would read past the end of a shorter list.
    ASSERT_EQ(commandLine.Columns.size(), 3U);
    // In the order of the command line, each field under its name in the table and not as it was
    // typed: "Prénom 2" becomes PRENOM2.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"NOM", "Nom de famille*"}, {"PRENOM2", "a=b"}, {"NE(E) LE", "Date de naissance"}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(commandLine.Columns[i].Field, expected[i].first);
        EXPECT_EQ(commandLine.Columns[i].Header, expected[i].second);
    }
}

// Reads a whole file of the packaging folder, found from the fixtures' folder. CONCORDIX_FIXTURES
// must be a string literal, since it is joined to the next one at compile time. A file that does
// not open gives an empty text and no error; the searches for option names then fail.
std::string PackagingFile(const std::string& name) {
    std::ifstream file(CONCORDIX_FIXTURES "/../../packaging/" + name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// --help, the manual page and the bash completion name the same options: the
// options' table's (roff writes a hyphen as \-).
TEST(CommandLineTest, HelpManualPageAndCompletionNameTheSameOptions) {
    std::string roff = PackagingFile("concordix.1");
    // Turns "\-\-import" into "--import". Going on from the same place is enough, because the
    // hyphen put there cannot start another "\-".
    for (std::size_t at = roff.find("\\-"); at != std::string::npos; at = roff.find("\\-", at)) {
        roff.replace(at, 2, "-");
    }
    const std::string completion = PackagingFile("concordix.bash-completion");
    const std::string usage = UsageText();
    const std::vector<std::string> names = CommandLineOptionNames();
    // An empty or shortened table would let the loop below pass after checking little or nothing.
    EXPECT_GE(names.size(), 20U);
    for (const std::string& name : names) {
        EXPECT_NE(usage.find("--" + name.substr(2)), std::string::npos) << name << " not in --help";
        EXPECT_NE(roff.find(name), std::string::npos) << name << " not in packaging/concordix.1";
        EXPECT_NE(completion.find(name), std::string::npos)
            << name << " not in packaging/concordix.bash-completion";
    }
    // The other direction: a long option written in the help or the completion must be in the
    // table, so one removed from the table cannot linger there. The manual page is checked only in
    // the first direction.
    const std::regex option("--[a-z][a-z-]*");
    // Pointers, because a braced list of strings would hold copies of both texts.
    for (const std::string* text : {&usage, &completion}) {
        for (auto it = std::sregex_iterator(text->begin(), text->end(), option);
             it != std::sregex_iterator(); ++it) {
            EXPECT_NE(std::find(names.begin(), names.end(), it->str()), names.end())
                << it->str() << " is no option of the table";
        }
    }
}

// --help fits a console of 80 columns, and names this system's journal.
TEST(CommandLineTest, HelpFitsEightyColumns) {
    const std::string usage = UsageText();
    std::istringstream lines(usage);
    for (std::string line; std::getline(lines, line);) {
        std::size_t characters = 0;
        for (const char c : line) {
            // Counts characters and not bytes: the continuation bytes of UTF-8 have the form
            // 10xxxxxx and add nothing, so "é" (C3 A9) counts once.
            characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
        }
        EXPECT_LE(characters, 80U) << line;
    }
    std::string journal = DefaultJournalShown();
    // The journal's text may break its lines elsewhere than the help does, so both are brought to
    // single spaces before one is searched in the other.
    std::replace(journal.begin(), journal.end(), '\n', ' ');
    std::string joined = usage;
    for (std::size_t at = joined.find("\n "); at != std::string::npos;
         at = joined.find("\n ", at)) {
        // Replaces a line break and the indentation after it with one space. In "a\n    b" the
        // break is at 1 and "b" at 6, so five characters go and "a b" is left. A break with no
        // space after it stays.
        joined.replace(at, joined.find_first_not_of(' ', at + 1) - at, " ");
    }
    EXPECT_NE(joined.find(journal), std::string::npos) << journal;
}

// A line may fill the width exactly: "un deux trois" has 13 characters and stays whole at 13. What
// follows a break starts under the text: in the option's row the text begins after 12 + 13 = 25
// characters, "aa bb" ends at 30, and " cc" would reach 33, beyond 31. Before " :" no break is
// allowed, so "bb" moves down with it although "aa bb" would fit in 6.
TEST(CommandLineTest, LongLinesAreWrappedAtTheirTextColumn) {
    const struct {
        const char* Name;
        std::string Text;
        // In characters: "é é é" fills a width of 5 although it takes 8 bytes.
        std::size_t Width;
        std::string Wrapped;
    } cases[] = {
        {"short enough", "un deux trois\n", 13, "un deux trois\n"},
        {"at the last space", "un deux trois\n", 12, "un deux\ntrois\n"},
        {"an option's text column", "  -x, --xx  " + std::string(13, ' ') + "aa bb cc\n", 31,
         "  -x, --xx  " + std::string(13, ' ') + "aa bb\n" + std::string(25, ' ') + "cc\n"},
        {"a paragraph's indentation", "    aa bb cc\n", 9, "    aa bb\n    cc\n"},
        {"characters, not bytes", "é é é é\n", 5, "é é é\né\n"},
        {"never before French punctuation", "aa bb : cc\n", 6, "aa\nbb :\ncc\n"},
        {"a word longer than the width", "abcdefghij\n", 4, "abcdefghij\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WrappedAt(c.Text, c.Width), c.Wrapped) << c.Name;
    }
}

} // namespace
