// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// The batch mode end to end over LDIF directories: command line, accounts,
// import, pairing, report, writes and exit statuses. Tests whose name holds
// "Directory" run against the Samba AD DC named by CONCORDIX_TEST_DC.
#include "batch/BatchMode.h"
#include "batch/BatchModeReport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <poll.h>
#include <random>
#include <sstream>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "app/CommandLine.h"
#include "reconcile/WriteJournal.h"
#include "support/TempFolder.h"
#include "system/ErrorCodes.h"
#include "system/ReplacedFile.h"
#include "text/SystemError.h"
#include "text/TextFile.h"
#include "text/Windows1252.h"

namespace {

namespace fs = std::filesystem;

// CONCORDIX_FIXTURES is a string macro given at build time. The tests read their reference files
// from here and work on copies in a temporary folder whenever a run is expected to write.
const std::string Fixtures = std::string(CONCORDIX_FIXTURES) + "/batch";
// Ten columns. An account row fills the first five from the directory and the next three from the
// person paired with it, or leaves those three empty and shows mark 0 when nobody was paired. A
// not-found row leaves columns two to five empty, and the last two as well.
const std::string Header = "list,login,surname,given_names,birth_date,new_surname,new_given_names,"
                           "new_birth_date,mark,birth_dates_differ";
// Zero takes the singular in French, hence two full strings rather than a number put in front of
// one text.
const std::string Summary4 = "4 changements de nom effectués\n";
const std::string Summary0 = "0 changement de nom effectué\n";

// The journal of the runs' writes goes to a folder of the tests' own, never
// to the user's.
const TTempFolder StateHome;
// Runs while static objects are set up, before any test body. It must stay below StateHome, since
// objects of one source file are built in the order they are defined and this one reads its path.
// The programs that the tests start inherit the variable too.
const bool StateHomeSet = ::setenv("XDG_STATE_HOME", StateHome.path.c_str(), 1) == 0;

// What one run inside the test process gave back. Exit keeps -1 when the command line itself was
// refused, so a comparison with BatchSuccess fails then too.
struct TRun {
    int Exit = -1;
    std::string Out;
    std::string Err;     // without the journal's last line
    std::string Journal; // the id of the run's journal, when it wrote one
};

// Runs the batch mode inside the test process, with string streams in place of the standard ones.
// This is what lets a test hook such as SetBeforeSwapForTesting act on the run, and what lets a
// test swap the process's standard input under it. A refused command line fails the calling test
// and gives back an untouched TRun.
TRun Batch(const std::vector<std::string>& arguments) {
    TCommandLine commandLine;
    std::string error;
    TRun run;
    if (!ParseCommandLine(arguments, commandLine, error)) {
        ADD_FAILURE() << "command line refused: " << error;
        return run;
    }
    std::ostringstream out;
    std::ostringstream err;
    run.Exit = RunBatch(commandLine, out, err);
    run.Out = out.str();
    run.Err = err.str();
    // The journal's id changes with each run, so its line is taken off Err and kept apart: the
    // tests can then compare the rest of the error text exactly, and hand the id to --undo.
    const std::size_t journal = run.Err.rfind("Journal : ");
    // The line is taken only when it is the very last one: the text ends with a line feed, and the
    // first line feed after "Journal : " is that final one. Otherwise Err stays whole and Journal
    // stays empty.
    if (journal != std::string::npos && run.Err.ends_with("\n") &&
        run.Err.find('\n', journal) == run.Err.size() - 1) {
        // "Journal : " is 10 characters long, and the final line feed makes 11 to leave out. For
        // "Journal : ab\n" at position 0 the size is 13, so 13 - 0 - 11 = 2 characters are kept:
        // "ab".
        run.Journal = run.Err.substr(journal + 10, run.Err.size() - journal - 11);
        run.Err.erase(journal);
    }
    return run;
}

// ReadWholeFile returns 0 on success. A failure is recorded without ending the test, because the
// fatal ASSERT macros cannot be used in a function that returns a value; the caller then goes on
// with whatever bytes were read.
std::string ReadFile(const std::string& path) {
    std::string bytes;
    EXPECT_EQ(ReadWholeFile(path, bytes), 0) << path;
    return bytes;
}

// The records of a CSV report; every line must end with a line feed alone,
// as awk, grep and read expect.
std::vector<std::string> CsvLines(const std::string& text) {
    // Cuts at each line feed without looking at quotes, which suits reports whose fields hold no
    // line break.
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            // Leaving the loop here matters: npos + 1 wraps to 0, so going on would start again
            // from the first line and never end.
            ADD_FAILURE() << "report line without a line feed: " << text.substr(start);
            break;
        }
        // The test on end > start keeps an empty first line from reading the character before the
        // text.
        EXPECT_FALSE(end > start && text[end - 1] == '\r') << "a CR before the line feed";
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Each character adds 6 bits at the low end, and a byte leaves as soon as 8 are waiting. For
// "S09W" the values 18, 52, 61 and 22 make 24 bits, which come out as the three bytes "KOV". With
// one or two padding signs, the 2 or 4 bits left at the end are dropped.
std::string Base64Decode(const std::string& text) {
    static const std::string alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    unsigned bits = 0;
    int count = 0;
    for (const char c : text) {
        const auto value = alphabet.find(c);
        if (value == std::string::npos) {
            continue; // padding and spaces
        }
        // Bits already given out are pushed upwards and finally off the top, which is well defined
        // for an unsigned number. At most 12 of the low bits are still waiting at any time, so
        // none of those is lost.
        bits = (bits << 6) | static_cast<unsigned>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes.push_back(static_cast<char>((bits >> count) & 0xFF));
        }
    }
    return bytes;
}

// Takes three bytes at a time as one 24-bit block and writes it as four characters of 6 bits. The
// directory tests need it for an attribute whose value holds NUL bytes, which plain LDIF text
// cannot carry.
std::string Base64Encode(const std::string& bytes) {
    static const char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // The cast to unsigned char comes before the shift because a plain char may be signed: a
        // byte such as 0xC5 would otherwise spread its sign bit over the whole block.
        unsigned block = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) {
            block |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        }
        if (i + 2 < bytes.size()) {
            block |= static_cast<unsigned char>(bytes[i + 2]);
        }
        text += alphabet[(block >> 18) & 63];
        text += alphabet[(block >> 12) & 63];
        // The first two characters are due for any block, the other two only when there is a
        // second and a third byte. One byte alone, "K", gives "Sw==".
        text += i + 1 < bytes.size() ? alphabet[(block >> 6) & 63] : '=';
        text += i + 2 < bytes.size() ? alphabet[block & 63] : '=';
    }
    return text;
}

// Attributes of the entries of LDIF text (ldapsearch output or an LDIF
// file), read here without the project's own parser: login -> name -> value.
using TEntries = std::map<std::string, std::map<std::string, std::string>>;

// Works in two passes: folded lines are joined first, then the lines are gathered into entries
// separated by empty lines. Being independent of the program's own reader, it does not share a
// mistake with the code under test. When an attribute occurs several times in an entry, its last
// value stays.
TEntries ReadLdif(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // getline stops at the line feed, so a file with CR LF endings would leave the CR at the
        // end of each value, and an "empty" line would no longer end an entry.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty() && line[0] == ' ' && !lines.empty()) {
            // Only the first space marks the fold; a second one belongs to the value.
            // "displayName: DUPONT" followed by "  paul" gives "displayName: DUPONT paul".
            lines.back() += line.substr(1); // folded line
        } else {
            lines.push_back(line);
        }
    }
    // An empty line closes an entry, so one is added at the end: without it, the last entry of a
    // text that does not end with an empty line would be dropped.
    lines.emplace_back();
    TEntries entries;
    std::map<std::string, std::string> entry;
    for (const std::string& line : lines) {
        if (line.empty()) {
            // Blocks without a login, such as the "version: 1" line that opens a file, are left
            // out. A login met twice keeps its later entry.
            if (entry.count("sAMAccountName") != 0) {
                entries[entry["sAMAccountName"]] = entry;
            }
            entry.clear();
            continue;
        }
        // Checked after the folds are joined, so the continuation of a folded comment goes away
        // with it.
        if (line[0] == '#') {
            continue;
        }
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        const std::string name = line.substr(0, colon);
        // Two colons announce a base64 value. The decoder passes over the space that follows them.
        if (colon + 1 < line.size() && line[colon + 1] == ':') {
            entry[name] = Base64Decode(line.substr(colon + 2));
        } else {
            // Skips spaces only, so a tab after the colon stays in the value. A name followed by
            // nothing gives an empty value, which is not the same as an attribute that is absent.
            const std::size_t start = line.find_first_not_of(' ', colon + 1);
            entry[name] = start == std::string::npos ? "" : line.substr(start);
        }
    }
    return entries;
}

// The lines of LDIF text other than the full names and comments.
std::vector<std::string> OtherLines(const std::string& text) {
    // What a run must leave alone: the order of the lines, the LDIF comments, the empty lines and
    // the other attributes. The prefix test also catches the base64 form, with its two colons.
    // Continuation lines are kept, so the comparison suits files whose full names and comments
    // each hold on one line.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("displayName:", 0) != 0 && line.rfind("comment:", 0) != 0) {
            lines.push_back(line);
        }
    }
    return lines;
}

// GoogleTest builds this object anew for each test, so every test starts with its own folder and a
// fresh copy of the directory. The person files are read where they are and must never be written
// by a run that succeeds in what it is asked.
class BatchModeTest : public testing::Test {
protected:
    // Declared first because the members below are initialised in order and the copy of the
    // directory is written into it.
    TTempFolder folder;
    // Also the reference for "nothing was written": tests compare the file's bytes with this text,
    // which was read before any run.
    std::string original = ReadFile(Fixtures + "/directory.ldif");
    std::string ldif = folder.Write("annuaire.ldif", original);
    std::string csv = Fixtures + "/persons.csv";
    std::string xml = Fixtures + "/ElevesSansAdresses.xml";
};

// The report of the CSV fixture, before any write.
const std::vector<std::string> CsvReport = {
    Header,
    "account,jmartin,MARTIN,Jean,01/02/2010,MARTIN,Jean,01/02/2010,1,0",
    "account,pdupont,DUPONT,paul,03/04/2011,DUPONT,Paul,03/04/2011,2,0",
    "account,joeillet,ŒILLET,Jean-Luc,03/11/2011,OEILLET,Jean-Luc,03/11/2011,3,0",
    "account,hlefevre,LEFEVRE,Helene,12/05/2010,LEFEVRE,Hélène,12/05/2010,3,0",
    "account,amoreau,MOREAU,Anne,05/05/2012,,,,0,0",
    "account,lbernard,BERNARD,Luc,01/01/2013,,,,0,0",
    "not-found,,,,,MOREAU,Anne Sophie,05/05/2012,,",
    R"(not-found,,,,,NOUVEAU,Arthur,"vers 2012, ""été""",,)",
};

// A run without --apply is a dry run: the report goes out, the error stream stays empty without
// even the count of changes, and the directory keeps its bytes. The encoding's name is given in
// lower case here and in capitals elsewhere.
TEST_F(BatchModeTest, CsvReportToStandardOutputWritesNothing) {
    const TRun run = Batch({ldif, "--import", csv, "--encoding", "utf-8", "--report", "-"});
    EXPECT_EQ(run.Exit, BatchSuccess);
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(CsvLines(run.Out), CsvReport);
    EXPECT_EQ(ReadFile(ldif), original);
}

// A file that does not look like the encoding it is read in gets a warning on
// the error stream, and the run goes on; a file that does gets none.
TEST_F(BatchModeTest, EncodingWarnings) {
    // The accented letters are written as byte escapes so that the content does not depend on the
    // encoding of this source file. "\xC3\xA9" is é in UTF-8, and "\xE9" is é in Windows-1252.
    const std::string utf8 =
        folder.Write("utf8.csv", "NOM;PRENOM;NE(E) LE\nL\xC3\xA9vy;Chlo\xC3\xA9;03/04/2011\n");
    const std::string windows = folder.Write("cp1252.csv", "NOM;PRENOM;NE(E) LE\n"
                                                           "MARTIN;Jean;01/02/2010\n"
                                                           "L\xE9vy;Chlo\xE9;03/04/2011\n");
    // Pure ASCII has the same bytes in all the encodings tried here, so nothing can tell a wrong
    // one and no warning is due.
    const std::string ascii =
        folder.Write("ascii.csv", "NOM;PRENOM;NE(E) LE\nMARTIN;Jean;01/02/2010\n");
    // The warning is compared whole, so an empty one requires a silent error stream. The "latin9"
    // case also checks that the message uses the encoding's usual name and not the alias that was
    // typed.
    const struct {
        const char* Name;
        std::string File;
        std::string Encoding;
        std::string Warning; // empty: none
    } cases[] = {
        {"UTF-8 read as Windows-1252", utf8, "windows-1252",
         "Attention : le fichier " + utf8 +
             " semble être en UTF-8 ; lu en Windows-1252, ses lettres accentuées seront fausses "
             "(« Ã© » pour « é »). Essayez --encoding UTF-8.\n"},
        {"UTF-8 read as ISO-8859-15", utf8, "latin9",
         "Attention : le fichier " + utf8 +
             " semble être en UTF-8 ; lu en ISO-8859-15, ses lettres accentuées seront fausses "
             "(« Ã© » pour « é »). Essayez --encoding UTF-8.\n"},
        {"Windows-1252 read as UTF-8", windows, "UTF-8",
         "Attention : le fichier " + windows +
             " n'est pas en UTF-8 (ligne 3) : lu en UTF-8, des octets y sont perdus avec ce qui "
             "les suit. Essayez --encoding windows-1252.\n"},
        {"UTF-8 read as UTF-8", utf8, "UTF-8", ""},
        {"Windows-1252 read as Windows-1252", windows, "windows-1252", ""},
        {"ASCII read as UTF-8", ascii, "UTF-8", ""},
        {"ASCII read as Windows-1252", ascii, "windows-1252", ""},
    };
    for (const auto& c : cases) {
        const TRun run =
            Batch({ldif, "--import", c.File, "--encoding", c.Encoding, "--report", "-"});
        // A warning leaves the exit status at success: the user is told, but the run is not
        // stopped.
        EXPECT_EQ(run.Exit, BatchSuccess) << c.Name << ": " << run.Err;
        EXPECT_EQ(run.Err, c.Warning) << c.Name;
    }
}

// A spreadsheet runs no cell of the report as a formula.
TEST_F(BatchModeTest, ReportCellsAreNeverFormulas) {
    const std::string persons = folder.Write(
        "formules.csv", "NOM;PRENOM;NE(E) LE\nZorro;=HYPERLINK(\"http://x\");@SUM(1+1)\n"
                        "Zaza;-2;+1\nZuzu;Paul;=1,\"é\"\n");
    const TRun run = Batch({ldif, "--import", persons, "--encoding", "UTF-8", "--report", "-"});
    ASSERT_EQ(run.Exit, BatchSuccess) << run.Err;
    const std::vector<std::string> lines = CsvLines(run.Out);
    // Looks for a whole line and not for a part of one, so that a cell without its apostrophe, or
    // with something more before it, does not pass.
    const auto has = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    // The apostrophe goes in front of the cell, which a spreadsheet then takes as text. The quotes
    // and slashes of the given name are already gone when it reaches the report, while a birth
    // date that is no date is shown as it was typed.
    EXPECT_TRUE(has("not-found,,,,,ZORRO,'=HYPERLINK(http:x),'@SUM(1+1),,")) << run.Out;
    EXPECT_TRUE(has("not-found,,,,,ZAZA,'-2,'+1,,")) << run.Out;
    // Quoted, guarded and converted at once.
    EXPECT_TRUE(has("not-found,,,,,ZUZU,Paul,\"'=1,\"\"é\"\"\",,")) << run.Out;
    // The apostrophe changes what a script reads from the report, so the help text has to mention
    // it.
    EXPECT_NE(UsageText().find("apostrophe"), std::string::npos);
}

// A new report is its owner's alone; an existing one keeps its mode; a full
// disk is said as such.
TEST_F(BatchModeTest, ReportModeAndFullDisk) {
    // The same path serves for two runs: the first creates the file, the second finds it there
    // with another mode.
    const std::string report = folder / "plan.csv";
    ASSERT_EQ(Batch({ldif, "--import", csv, "--report", report}).Exit, BatchSuccess);
    // The mask keeps the nine permission bits and leaves out the special ones. The first check
    // expects 0600, the second 0640.
    EXPECT_EQ(fs::status(report).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // Group reading is a right that the program would not give by itself, so finding it after the
    // second run shows that the mode of the old file was kept.
    fs::permissions(report, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_EQ(Batch({ldif, "--import", csv, "--report", report}).Exit, BatchSuccess);
    EXPECT_EQ(fs::status(report).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // On Linux, /dev/full accepts being opened and answers each write with "no space left", which
    // gives a full disk without filling one.
    const TRun full =
        Batch({ldif, "--import", csv, "--encoding", "UTF-8", "--report", "/dev/full"});
    EXPECT_EQ(full.Exit, BatchWriteFailed);
    EXPECT_EQ(full.Err, "Erreur en écrivant le fichier /dev/full : " +
                            Windows1252ToUtf8(SystemErrorText(ErrorDiskFull)) + "\n");
}

// A run that takes a password turns core dumps off before reading it.
TEST_F(BatchModeTest, NoCoreDumpOnceAPasswordIsRead) {
    const std::string password = folder.Write("mdp", "Secret1!\n");
    // Done in a child process because both settings belong to the whole process: made here, they
    // would stay in force for the tests that follow.
    const pid_t child = fork();
    if (child == 0) {
        // The result of the run does not matter and is not looked at: the connection goes to a
        // local port where no server is expected. What counts is the state of the process once the
        // password file has been read.
        Batch({"ldap://127.0.0.1:1", "--bind-dn", "cn=admin", "--password-file", password,
               "--import", csv});
        rlimit core{};
        getrlimit(RLIMIT_CORE, &core);
        // Both locks are asked for: the process is marked as not dumpable and its soft core limit
        // is 0. _exit leaves without running the destructors of static objects or writing out
        // buffers copied from the parent, which still needs what they stand for.
        _exit(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0 && core.rlim_cur == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // WIFEXITED comes first because a child killed by a signal has no exit status to read.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// --report naming a file that the run reads is refused before anything is read.
TEST_F(BatchModeTest, ReportNeverReplacesAnInput) {
    // A copy rather than the shared file: if the refusal failed, the report would overwrite the
    // copy and not the reference of the other tests.
    const std::string persons = folder.Write("personnes.csv", ReadFile(csv));
    const std::string password = folder.Write("mdp", "secret\n");
    const std::string link = folder / "lien.ldif";
    // The link has another name but leads to the directory file, so a comparison of paths as text
    // would let it through.
    fs::create_symlink(ldif, link);
    // Input is the file that the message must name. For the link it is the directory file and not
    // the link: the user learns which input would have been replaced.
    const struct {
        const char* Name;
        std::vector<std::string> Arguments;
        std::string Input;
    } cases[] = {
        {"directory", {ldif, "--import", persons, "--report", ldif, "--apply"}, ldif},
        {"directory by a link", {ldif, "--import", persons, "--report", link}, ldif},
        {"person file", {ldif, "--import", persons, "--report", persons}, persons},
        {"password file",
         {"ldap://127.0.0.1:1", "--bind-dn", "cn=admin", "--password-file", password, "--import",
          persons, "--report", password},
         password},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Name);
        const TRun run = Batch(test.Arguments);
        EXPECT_EQ(run.Exit, BatchBadCommandLine);
        EXPECT_TRUE(run.Err.starts_with("Le rapport ne peut pas être écrit dans ")) << run.Err;
        EXPECT_NE(run.Err.find(test.Input), std::string::npos) << run.Err;
    }
    // Checked once, after all the cases: the files are the same ones throughout, so damage done by
    // any case would still show here.
    EXPECT_EQ(ReadFile(ldif), original);
    EXPECT_EQ(ReadFile(persons), ReadFile(csv));
    EXPECT_EQ(ReadFile(password), "secret\n");
}

// Standard input is an input too: the report and the journal are refused
// when they are the file open on it, whatever name reaches it.
TEST_F(BatchModeTest, ReportAndJournalNeverReplaceStandardInput) {
    // The file that gets opened as standard input, kept in the test's folder because a report
    // written to it would destroy it.
    const std::string persons = folder.Write("personnes.csv", ReadFile(csv));
    const struct {
        const char* Name;
        std::vector<std::string> Arguments;
        const char* Refused;
    } cases[] = {
        {"report on /dev/stdin",
         {ldif, "--import", "-", "--report", "/dev/stdin"},
         "Le rapport ne peut pas être écrit dans "},
        {"report on /proc/self/fd/0",
         {ldif, "--import", "-", "--report", "/proc/self/fd/0"},
         "Le rapport ne peut pas être écrit dans "},
        {"report on the file's own name",
         {ldif, "--import", "-", "--report", persons},
         "Le rapport ne peut pas être écrit dans "},
        {"report on standard input that nothing reads",
         {ldif, "--import", csv, "--report", "/dev/stdin"},
         "Le rapport ne peut pas être écrit dans "},
        {"journal on /dev/stdin",
         {ldif, "--import", "-", "--journal", "/dev/stdin", "--apply"},
         "Le journal des modifications ne peut pas être tenu dans "},
    };
    // Standard input belongs to the whole test process, so the original is put aside here and set
    // back after the loop.
    const int saved = dup(STDIN_FILENO);
    ASSERT_GE(saved, 0);
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Name);
        // Opened anew for each case: a run may have read the input to its end, and the next must
        // find it at its beginning. dup2 makes it descriptor 0, after which the first descriptor
        // is no longer needed.
        const int input = open(persons.c_str(), O_RDONLY);
        ASSERT_GE(input, 0);
        ASSERT_EQ(dup2(input, STDIN_FILENO), STDIN_FILENO);
        close(input);
        const TRun run = Batch(test.Arguments);
        EXPECT_EQ(run.Exit, BatchBadCommandLine);
        EXPECT_TRUE(run.Err.starts_with(test.Refused)) << run.Err;
        // The message speaks of the standard input whatever name was typed, as /dev/stdin,
        // /proc/self/fd/0 and the file's own name all lead to the same open file.
        EXPECT_NE(run.Err.find("entrée standard"), std::string::npos) << run.Err;
        EXPECT_EQ(ReadFile(persons), ReadFile(csv));
        EXPECT_EQ(ReadFile(ldif), original);
    }
    dup2(saved, STDIN_FILENO);
    close(saved);
}

// Another program saving the directory file in place, or moving a file
// into its place, just before the run's rewrite takes the name: its work
// stays, the run fails and says so, and nothing of the run is written.
TEST_F(BatchModeTest, ApplyKeepsWhatAnotherProgramSavedJustBefore) {
    // The added line is an LDIF comment, so the file stays readable as a directory: the run has to
    // stop because the file changed, not because it can no longer be read.
    const std::string theirs = original + "\n# saved by another program\n";
    // The two ways differ in what the run can see. Saving in place keeps the same file with other
    // content, and is reported as a revision mismatch. Renaming puts another file under the name,
    // and is reported as a replaced file.
    const struct {
        const char* Name;
        std::function<void(const std::string&)> Act;
        int Status;
    } cases[] = {
        {"saved in place",
         [&](const std::string& path) {
             // The stream is a temporary object, destroyed at the end of the statement: the bytes
             // are in the file before the run goes on.
             std::ofstream(path, std::ios::binary | std::ios::trunc) << theirs;
         },
         ErrorRevisionMismatch},
        {"moved into its place",
         [&](const std::string& path) { fs::rename(folder.Write("autre.ldif", theirs), path); },
         ErrorFileReplaced},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Name);
        // The case before left the other program's text in the file, so the starting state is
        // written again.
        std::ofstream(ldif, std::ios::binary | std::ios::trunc) << original;
        // The hook is called with the path inside the run, at the moment before its copy takes the
        // name. Being global, it is removed right after the run so that no later run is disturbed.
        SetBeforeSwapForTesting(test.Act);
        const TRun run = Batch({ldif, "--import", csv, "--encoding", "UTF-8", "--apply"});
        SetBeforeSwapForTesting(nullptr);
        EXPECT_EQ(run.Exit, BatchWriteFailed);
        EXPECT_NE(run.Err.find("Erreur " + std::to_string(test.Status) + " en modifiant le compte"),
                  std::string::npos)
            << run.Err;
        EXPECT_EQ(ReadFile(ldif), theirs);
    }
}

TEST_F(BatchModeTest, ImportPathWithAccentsAndSpaces) {
    // The name mixes accents, spaces and an apostrophe, all of them characters that Windows-1252
    // has. A name with a letter outside it is refused, as ExitStatusesAndTheirMessages checks.
    const std::string path = folder.Write("élèves de l'été.csv", ReadFile(csv));
    const TRun run = Batch({ldif, "--import", path, "--encoding", "UTF-8", "--report", "-"});
    EXPECT_EQ(run.Exit, BatchSuccess) << run.Err;
    EXPECT_EQ(CsvLines(run.Out), CsvReport);
}

// Runs with --suggest and --apply together, to show that a suggestion only adds two columns to the
// report and never becomes a change in the directory.
TEST_F(BatchModeTest, SuggestAddsTheBestNearNameToNotFoundRows) {
    const std::string report = folder / "plan.csv";
    const TRun run = Batch(
        {ldif, "--import", csv, "--encoding", "UTF-8", "--report", report, "--suggest", "--apply"});
    EXPECT_EQ(run.Exit, BatchSuccess) << run.Err;
    std::vector<std::string> expected = CsvReport;
    expected[0] += ",suggested_login,suggestion_score";
    // Rows 1 to 6 are the accounts. Suggestions concern the persons who were not found, so these
    // rows get two empty fields, which keeps all the lines at twelve columns.
    for (std::size_t i = 1; i < 7; ++i) {
        expected[i] += ",,";
    }
    // MOREAU Anne Sophie: the free MOREAU Anne, same date, one given name more.
    expected[7] += ",amoreau,91";
    expected[8] += ",,";
    EXPECT_EQ(CsvLines(ReadFile(report)), expected);
    // Never applied: amoreau's entry is as it was.
    EXPECT_EQ(ReadLdif(ReadFile(ldif)).at("amoreau"), ReadLdif(original).at("amoreau"));
}

// The weaker candidate stands first in the file on purpose: giving out accounts in the order of
// the persons would hand amoreau to the wrong one.
TEST_F(BatchModeTest, EachAccountIsSuggestedToOnePersonAtMost) {
    // Both are near the free MOREAU Anne: the better one (one given name
    // more, same date: 91) gets it, the other (a letter and a digit away: 79) nothing.
    const std::string persons = folder.Write(
        "proches.csv",
        "NOM;PRENOM;NE(E) LE\nMOREAU;Anna;05/05/2013\nMOREAU;Anne Sophie;05/05/2012\n");
    const TRun run = Batch({ldif, "--import", persons, "--report", "-", "--suggest"});
    EXPECT_EQ(run.Exit, BatchSuccess) << run.Err;
    const std::vector<std::string> lines = CsvLines(run.Out);
    const auto has = [&lines](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_TRUE(has("not-found,,,,,MOREAU,Anne Sophie,05/05/2012,,,amoreau,91")) << run.Out;
    // The person who lost the account shows two empty fields and no second choice: BERNARD Luc is
    // free too, but is not offered.
    EXPECT_TRUE(has("not-found,,,,,MOREAU,Anna,05/05/2013,,,,")) << run.Out;
}

// Two persons share a surname and a first given name with an account, and differ only in how far
// their birth date is from it. 05/05/2013 against 05/05/2012 is one digit away; 09/09/2009 against
// 01/02/2010 is another date altogether.
TEST_F(BatchModeTest, PairFirstGivenNameLeavesOtherBirthDatesUnlessIgnored) {
    const std::string persons =
        folder.Write("dates.csv", "NOM;PRENOM;NE(E) LE\nMOREAU;Anne Sophie;05/05/2013\n"
                                  "MARTIN;Jean Pierre;09/09/2009\n");
    // MOREAU: one digit away, paired; MARTIN: another date, left and counted.
    const TRun safe =
        Batch({ldif, "--import", persons, "--pair-first-given-name", "--report", "-"});
    EXPECT_EQ(safe.Exit, BatchSuccess) << safe.Err;
    // The error stream gives three counts: the pairs made, those among them whose dates differ,
    // and the persons left because the dates were too far apart. Here each of them is 1.
    EXPECT_NE(safe.Err.find("déplacés : 1\nDont avec une date de naissance différente de celle "
                            "du compte : 1\n"),
              std::string::npos)
        << safe.Err;
    EXPECT_NE(safe.Err.find("ne concordant pas avec celle du compte : 1"), std::string::npos)
        << safe.Err;
    std::vector<std::string> lines = CsvLines(safe.Out);
    const auto has = [&lines](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    // Mark 3 is shown for a change to check, and the final 1 says that the two birth dates differ
    // even though the pair was made.
    EXPECT_TRUE(has("account,amoreau,MOREAU,Anne,05/05/2012,MOREAU,Anne Sophie,05/05/2013,3,1"))
        << safe.Out;
    // A pair that was refused leaves a trace on both sides: the account stays unpaired with mark
    // 0, and the person stays in the not-found list on the line checked next.
    EXPECT_TRUE(has("account,jmartin,MARTIN,Jean,01/02/2010,,,,0,0")) << safe.Out;
    EXPECT_TRUE(has("not-found,,,,,MARTIN,Jean Pierre,09/09/2009,,")) << safe.Out;

    // As the window pairs them: whatever the dates.
    const TRun window = Batch({ldif, "--import", persons, "--pair-first-given-name",
                               "--ignore-birth-dates", "--report", "-"});
    // With --ignore-birth-dates nobody is left for a date, so the sentence that counts such
    // persons disappears altogether rather than giving 0.
    EXPECT_EQ(window.Exit, BatchSuccess) << window.Err;
    EXPECT_EQ(window.Err.find("ne concordant pas"), std::string::npos) << window.Err;
    lines = CsvLines(window.Out);
    EXPECT_TRUE(has("account,jmartin,MARTIN,Jean,01/02/2010,MARTIN,Jean Pierre,09/09/2009,3,1"))
        << window.Out;
}

// Follows one correction from end to end: the plan in the report, the values in the directory, and
// then a second run on the result that must find nothing to do. The second run comes without
// --pair-first-given-name, since the pair made by the first now matches by its full name.
TEST_F(BatchModeTest, CsvPairApplyThenSecondRunHasNothingPending) {
    const std::string report = folder / "plan.csv";
    const TRun first = Batch({ldif, "--import", csv, "--encoding", "UTF-8",
                              "--pair-first-given-name", "--report", report, "--apply"});
    EXPECT_EQ(first.Exit, BatchSuccess);
    EXPECT_EQ(first.Out, "");
    EXPECT_EQ(first.Err, "Nombre d'utilisateurs avec même nom et même premier prénom déplacés : "
                         "1\nPrenez le temps de vérifier dans la liste des utilisateurs KOVA les "
                         "lignes avec un point rouge.\nLaissés dans la liste des non trouvés, "
                         "leur date de naissance ne concordant pas avec celle du compte : 0\n\n" +
                             Summary4);
    // The report is the plan, written before the changes.
    std::vector<std::string> expected = CsvReport;
    expected[5] = "account,amoreau,MOREAU,Anne,05/05/2012,MOREAU,Anne Sophie,05/05/2012,3,0";
    // Row 5 is the account amoreau and row 7 the person MOREAU Anne Sophie. Once paired, the
    // person moves into the account's row and leaves the not-found list, so row 7 goes away and
    // NOUVEAU moves up.
    expected.erase(expected.begin() + 7);
    EXPECT_EQ(CsvLines(ReadFile(report)), expected);
    // No temporary file left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path), fs::directory_iterator()), 2);

    // The directory read back: the full names, and field 6 of the comments
    // only, every other character and line kept.
    const std::string written = ReadFile(ldif);
    // Not const because accounts[login] is used below. For an account that had vanished it gives
    // an empty entry, which then fails the comparison.
    TEntries accounts = ReadLdif(written);
    const TEntries before = ReadLdif(original);
    // Fields are counted from 0, with KOVA as field 0. In these comments field 6 equals the number
    // of characters of the surname in the full name: DUPONT has 6 and LEFEVRE 7. ŒILLET has 6 but
    // OEILLET 7, which is why joeillet's comment changes with its name.
    const std::map<std::string, std::pair<std::string, std::string>> changed = {
        {"pdupont", {"DUPONT Paul", "KOVA;a;b;c;d;e;6;f;03/04/2011"}},
        {"joeillet", {"OEILLET Jean-Luc", "KOVA;Łukasz;b;c;d;e;7;f;03/11/2011;g"}},
        {"hlefevre", {"LEFEVRE Hélène", "KOVA;a;b;c;d;e;7;f;12/05/2010"}},
        {"amoreau", {"MOREAU Anne Sophie", "KOVA;a;b;c;d;e;6;f;05/05/2012"}},
    };
    // Goes through the accounts as they were before, so that those the run had no reason to touch
    // are checked too, attribute by attribute.
    for (const auto& [login, attributes] : before) {
        SCOPED_TRACE(login);
        const auto found = changed.find(login);
        if (found == changed.end()) {
            EXPECT_EQ(accounts[login], attributes);
            continue;
        }
        // Starts from the old entry and replaces only the two values that may change: a difference
        // in any other attribute makes the comparison fail.
        auto expectedEntry = attributes;
        expectedEntry["displayName"] = found->second.first;
        expectedEntry["comment"] = found->second.second;
        EXPECT_EQ(accounts[login], expectedEntry);
    }
    // Comparing the entries says nothing of the order of the lines, the LDIF comments or the empty
    // lines. This comparison does.
    EXPECT_EQ(OtherLines(written), OtherLines(original));

    // The same file again: every paired row is green, nothing is written.
    const TRun second =
        Batch({ldif, "--import", csv, "--encoding", "UTF-8", "--report", "-", "--apply"});
    EXPECT_EQ(second.Exit, BatchSuccess);
    // The count is printed even when it is zero, as the run was asked to apply. Without --apply
    // there is no count at all.
    EXPECT_EQ(second.Err, Summary0);
    EXPECT_EQ(CsvLines(second.Out),
              (std::vector<std::string>{
                  Header,
                  "account,jmartin,MARTIN,Jean,01/02/2010,MARTIN,Jean,01/02/2010,1,0",
                  "account,pdupont,DUPONT,Paul,03/04/2011,DUPONT,Paul,03/04/2011,1,0",
                  "account,joeillet,OEILLET,Jean-Luc,03/11/2011,OEILLET,Jean-Luc,03/11/2011,1,0",
                  "account,hlefevre,LEFEVRE,Hélène,12/05/2010,LEFEVRE,Hélène,12/05/2010,1,0",
                  "account,amoreau,MOREAU,Anne Sophie,05/05/2012,MOREAU,Anne Sophie,05/05/2012,1,0",
                  "account,lbernard,BERNARD,Luc,01/01/2013,,,,0,0",
                  R"(not-found,,,,,NOUVEAU,Arthur,"vers 2012, ""été""",,)",
              }));
    EXPECT_EQ(ReadFile(ldif), written);
}

// The journal's records of a run, as JSON objects.
std::vector<nlohmann::json> JournalRecords(const std::string& path, const std::string& run) {
    // Journals hold the runs one after the other in the same file, one JSON object on each line,
    // so the records are picked by the id of their run. A line that is not JSON makes parse throw,
    // which fails the test; each record is expected to hold a "run" key.
    std::vector<nlohmann::json> records;
    std::istringstream in(ReadFile(path));
    for (std::string line; std::getline(in, line);) {
        const nlohmann::json record = nlohmann::json::parse(line);
        if (record["run"] == run) {
            records.push_back(record);
        }
    }
    return records;
}

// The life of a journal: a run writes it, --undo alone shows the plan, --undo with --apply puts
// the old values back. The undo is journaled in its turn, so it can be undone the same way.
TEST_F(BatchModeTest, ApplyIsJournaledAndUndoRestoresTheFileByteForByte) {
    const std::string journal = folder / "journal.jsonl";
    const TRun apply = Batch({ldif, "--import", csv, "--encoding", "UTF-8",
                              "--pair-first-given-name", "--journal", journal, "--apply"});
    ASSERT_EQ(apply.Exit, BatchSuccess) << apply.Err;
    ASSERT_FALSE(apply.Journal.empty());
    EXPECT_EQ(fs::status(journal).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    const std::vector<nlohmann::json> records = JournalRecords(journal, apply.Journal);
    // The count must be exact before the records are used: 4 accounts times 2 records make 8.
    ASSERT_EQ(records.size(), 8u); // each of the 4 accounts: before its write, then its outcome
    for (const nlohmann::json& record : records) {
        EXPECT_EQ(record["version"], 1);
        EXPECT_EQ(record["directory"], ldif);
    }
    // value() with a default is used because not every record has to hold every key, and
    // operator[] on a constant object requires the key to be there.
    const auto oeillet = std::find_if(records.begin(), records.end(), [](const auto& r) {
        return r.value("event", "") == "send" && r.value("login", "") == "joeillet";
    });
    // Fatal, since the lines below dereference the iterator.
    ASSERT_NE(oeillet, records.end());
    // Exactly as the directory held them, characters outside Windows-1252 included.
    EXPECT_EQ((*oeillet)["old_comment"], "KOVA;Łukasz;b;c;d;e;6;f;03/11/2011;g");
    EXPECT_EQ((*oeillet)["new_comment"], "KOVA;Łukasz;b;c;d;e;7;f;03/11/2011;g");
    EXPECT_EQ((*oeillet)["old_full_name"], "ŒILLET Jean-Luc");
    // Each of the 4 accounts has its outcome recorded as applied, so the other 4 records are the
    // ones made before the writes.
    EXPECT_EQ(std::count_if(records.begin(), records.end(),
                            [](const auto& r) { return r.value("outcome", "") == "applied"; }),
              4);

    // Without --apply, the plan only.
    const std::string written = ReadFile(ldif);
    // No --report is given, and the plan still goes to standard output: showing it is the purpose
    // of an undo without --apply.
    const TRun plan = Batch({ldif, "--undo", apply.Journal, "--journal", journal});
    EXPECT_EQ(plan.Exit, BatchSuccess) << plan.Err;
    const std::vector<std::string> lines = CsvLines(plan.Out);
    // The header and one line for each of the 4 accounts. Fatal because lines[0] and lines[1] are
    // read next.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "login,dn,restore_full_name,restore_comment,current_full_name,"
                        "current_comment,action");
    // Undoing goes backwards through the run, so the account that was written last comes first.
    EXPECT_TRUE(lines[1].starts_with("amoreau,")) << "last written, first undone";
    EXPECT_TRUE(lines[1].ends_with(",MOREAU Anne Sophie,KOVA;a;b;c;d;e;6;f;05/05/2012,to_restore"))
        << lines[1];
    EXPECT_EQ(ReadFile(ldif), written);

    // With --apply: the file as it was, byte for byte; the undo is a run of its own.
    const TRun undo = Batch({ldif, "--undo", apply.Journal, "--journal", journal, "--apply"});
    EXPECT_EQ(undo.Exit, BatchSuccess) << undo.Err;
    EXPECT_EQ(ReadFile(ldif), original);
    ASSERT_FALSE(undo.Journal.empty());
    EXPECT_NE(undo.Journal, apply.Journal);
    // The first record of the undo names the run it reverses, which links the two runs in the
    // journal.
    EXPECT_EQ(JournalRecords(journal, undo.Journal).front()["undoes"], apply.Journal);

    // And the undo undone: the corrections again.
    EXPECT_EQ(Batch({ldif, "--undo", undo.Journal, "--journal", journal, "--apply"}).Exit,
              BatchSuccess);
    EXPECT_EQ(ReadFile(ldif), written);
}

// Values the file spelled its own way (folded, in base64 without need, after
// a tab) come back from an undo spelled as they were: the file byte for
// byte.
TEST_F(BatchModeTest, UndoWritesBackTheFilesOwnSpellings) {
    std::string spelled = original;
    // Replaces the first occurrence of a line by another spelling of the same value. The check
    // that the line was found keeps a changed fixture from silently turning this into a test of
    // nothing.
    const auto respell = [&spelled](const std::string& from, const std::string& to) {
        const std::size_t at = spelled.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        spelled.replace(at, from.size(), to);
    };
    // The line is cut between the surname and the given name: the first space of the second line
    // marks the fold, and the second one is the space of the value.
    respell("displayName: DUPONT paul\n", "displayName: DUPONT\n  paul\n");
    respell("displayName: LEFEVRE Helene\n", "displayName:: TEVGRVZSRSBIZWxlbmU=\n");
    respell("displayName: MOREAU Anne\n", "displayName:\tMOREAU Anne\n");
    // Here the fold falls inside the base64 text, so the lines have to be joined before the value
    // is decoded.
    respell("displayName:: xZJJTExFVCBKZWFuLUx1Yw==\n",
            "displayName:: xZJJTExFVCBK\n ZWFuLUx1Yw==\n");
    // Nothing of the value stands on the first line: it begins on the continuation line.
    respell("comment:: S09WQTvFgXVrYXN6O2I7YztkO2U7NjtmOzAzLzExLzIwMTE7Zw==\n",
            "comment::\n  S09WQTvFgXVrYXN6O2I7YztkO2U7NjtmOzAzLzExLzIwMTE7Zw==\n");
    std::ofstream(ldif, std::ios::binary | std::ios::trunc) << spelled;
    const std::string journal = folder / "journal.jsonl";
    const TRun apply = Batch({ldif, "--import", csv, "--encoding", "UTF-8",
                              "--pair-first-given-name", "--journal", journal, "--apply"});
    ASSERT_EQ(apply.Exit, BatchSuccess) << apply.Err;
    // Without this, an --apply that did nothing would let the comparison at the end pass with
    // nothing undone.
    ASSERT_NE(ReadFile(ldif), spelled);
    const TRun undo = Batch({ldif, "--undo", apply.Journal, "--journal", journal, "--apply"});
    EXPECT_EQ(undo.Exit, BatchSuccess) << undo.Err;
    EXPECT_EQ(ReadFile(ldif), spelled);
}

// An undo gives back the old values only to accounts that still hold what the run wrote. One
// changed since then is left alone, the others are restored, and the exit status tells the two
// situations apart.
TEST_F(BatchModeTest, UndoLeavesAnAccountChangedSinceAndSaysSo) {
    const std::string journal = folder / "journal.jsonl";
    const TRun apply =
        Batch({ldif, "--import", csv, "--encoding", "UTF-8", "--journal", journal, "--apply"});
    ASSERT_EQ(apply.Exit, BatchSuccess) << apply.Err;
    // Someone changes one of the written accounts afterwards.
    std::string text = ReadFile(ldif);
    // The run has just written this name, with a capital P. Finding it also shows that the account
    // was corrected before the outside change is made.
    const std::size_t at = text.find("displayName: DUPONT Paul");
    ASSERT_NE(at, std::string::npos);
    // "displayName: DUPONT Paul" is 24 characters long: 13 up to the surname, 6 for DUPONT, 1
    // space and 4 for Paul. The replacement keeps the line feed that follows.
    text.replace(at, 24, "displayName: DUPONT Paul-Henri");
    std::ofstream(ldif, std::ios::binary | std::ios::trunc) << text;

    const TRun undo =
        Batch({ldif, "--undo", apply.Journal, "--journal", journal, "--apply", "--report", "-"});
    // This status is neither success nor a failed write: what could be restored was, and someone
    // has to look at the rest.
    EXPECT_EQ(undo.Exit, BatchUndoIncomplete);
    EXPECT_EQ(undo.Err, "Le compte pdupont a changé depuis la série " + apply.Journal +
                            " : il est laissé tel quel.\n");
    // The report shows the name as it is now and the action as left alone, so the reader can see
    // what stood in the way.
    EXPECT_NE(
        undo.Out.find(",DUPONT Paul-Henri,KOVA;a;b;c;d;e;6;f;03/04/2011,changed_since_left_alone"),
        std::string::npos)
        << undo.Out;
    // pdupont keeps the later change, while the two other accounts of the run are compared with
    // their original entries. Without --pair-first-given-name the run had written three accounts.
    const TEntries after = ReadLdif(ReadFile(ldif));
    const TEntries before = ReadLdif(original);
    EXPECT_EQ(after.at("pdupont").at("displayName"), "DUPONT Paul-Henri");
    EXPECT_EQ(after.at("hlefevre"), before.at("hlefevre")); // the others restored
    EXPECT_EQ(after.at("joeillet"), before.at("joeillet"));
}

TEST_F(BatchModeTest, AJournalThatCannotBeWrittenStopsTheWritesBeforeAnything) {
    // Two ways for a journal to fail: a folder that does not exist, and a device that refuses what
    // is written to it. Both give the same message, the same status and an untouched directory.
    for (const std::string& journal : {folder / "absent/journal.jsonl", std::string("/dev/full")}) {
        SCOPED_TRACE(journal);
        const TRun run =
            Batch({ldif, "--import", csv, "--encoding", "UTF-8", "--journal", journal, "--apply"});
        EXPECT_EQ(run.Exit, BatchWriteFailed);
        EXPECT_TRUE(run.Err.starts_with("Le journal des modifications " + journal +
                                        " ne peut pas être écrit.\n"))
            << run.Err;
        // An account is changed only once its old values are on record. Without a journal the run
        // therefore says that nothing was modified and counts 0 changes.
        EXPECT_NE(run.Err.find("Rien n'a été modifié dans l'annuaire.\n\n" + Summary0),
                  std::string::npos)
            << run.Err;
        EXPECT_EQ(ReadFile(ldif), original);
    }
}

TEST_F(BatchModeTest, UndoWorksFromAJournalCutBeforeTheAnswers) {
    // As if the program died between the journal's flush and the answers:
    // the records of what was sent, none of the outcomes.
    const std::string journal = folder / "journal.jsonl";
    const TRun apply =
        Batch({ldif, "--import", csv, "--encoding", "UTF-8", "--journal", journal, "--apply"});
    ASSERT_EQ(apply.Exit, BatchSuccess) << apply.Err;
    // Keeps the records made before the writes and drops the rest, outcomes included. The old and
    // new values stand in the former, and that is enough to undo. The search relies on the journal
    // being written without spaces around the colons.
    std::string sends;
    std::istringstream in(ReadFile(journal));
    for (std::string line; std::getline(in, line);) {
        if (line.find("\"event\":\"send\"") != std::string::npos) {
            sends += line + "\n";
        }
    }
    // Adds half a record without its line feed, as a write cut short would leave. It must count as
    // an interrupted end and not as a damaged record that stops the undo.
    std::ofstream(journal, std::ios::binary | std::ios::trunc) << sends << "{\"version\":1,\"ru";

    const TRun undo = Batch({ldif, "--undo", apply.Journal, "--journal", journal, "--apply"});
    EXPECT_EQ(undo.Exit, BatchSuccess) << undo.Err;
    EXPECT_EQ(ReadFile(ldif), original);
    // An id that the journal does not hold is an error and not an empty plan, so a mistyped id
    // does not look like a success.
    EXPECT_EQ(Batch({ldif, "--undo", "20990101T000000Z-000000", "--journal", journal}).Exit,
              BatchImportFailed);
}

// The spreadsheet form of the report: semicolons, a byte order mark, the
// fields that hold a semicolon or were quoted quoted again.
TEST_F(BatchModeTest, ReportForASpreadsheet) {
    // Fields that were quoted keep their quotes although the comma no longer separates, while f;g
    // gains some because the semicolon now does. The second line has two empty fields. Lines end
    // with CR LF here, unlike the plain form. In the expected text the byte order mark is a
    // literal of its own: followed directly by "a", its last escape would take that letter as one
    // more hexadecimal digit.
    EXPECT_EQ(SpreadsheetCsv("a,\"b,c\",\"d\"\"e\",f;g\n,\n"),
              "\xEF\xBB\xBF"
              "a;\"b,c\";\"d\"\"e\";\"f;g\"\r\n;\r\n");
    const TRun run = Batch({ldif, "--import", csv, "--encoding", "UTF-8", "--report", "-",
                            "--report-format", "tableur"});
    ASSERT_EQ(run.Exit, BatchSuccess) << run.Err;
    // The UTF-8 byte order mark comes before the first column name, since that is what makes a
    // spreadsheet read the accents as UTF-8.
    EXPECT_TRUE(run.Out.starts_with("\xEF\xBB\xBFlist;login;surname;")) << run.Out;
    EXPECT_NE(run.Out.find("account;joeillet;ŒILLET;Jean-Luc;"), std::string::npos) << run.Out;
}

// A damaged record of the run is never read as "absent": the undo writes
// nothing, names the damaged line and ends with 5.
TEST_F(BatchModeTest, ADamagedJournalRecordStopsTheUndo) {
    // Each case spoils one key of a record in another way: undecodable, of the wrong type, absent,
    // of an unknown kind, or far too long. The last one holds 20 × 1,048,576 = 20,971,520
    // characters.
    const struct {
        const char* Name;
        const char* Key;
        nlohmann::json Value; // null: the key removed
    } damages[] = {
        {"invalid base64", "old_full_name", nlohmann::json{{"base64", "@@@"}}},
        {"a number for a text", "old_comment", 12},
        {"a missing key", "old_full_name", nullptr},
        {"an unknown event", "event", "sent"},
        {"a login that is no text", "login", nlohmann::json::array()},
        {"an over-long record", "old_comment", std::string(std::size_t{20} << 20, 'x')},
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.Name);
        // A journal for each case, so that it holds a single run and a single damaged record.
        const std::string journal = folder / (std::string(damage.Name) + ".jsonl");
        const TRun apply =
            Batch({ldif, "--import", csv, "--encoding", "UTF-8", "--journal", journal, "--apply"});
        ASSERT_EQ(apply.Exit, BatchSuccess) << apply.Err;
        const std::string written = ReadFile(ldif);
        std::istringstream in(ReadFile(journal));
        std::string lines;
        // Counted from 1, as the message does. The damaged line is found by looking rather than
        // assumed, because the run may write other records before the first one that is changed.
        int number = 0;
        int damagedLine = 0;
        for (std::string line; std::getline(in, line);) {
            ++number;
            nlohmann::json record = nlohmann::json::parse(line);
            // Only the first such record is spoiled. The ones after it stay valid, and the undo
            // must still not restore their accounts.
            if (damagedLine == 0 && record["event"] == "send") {
                if (damage.Value.is_null()) {
                    record.erase(damage.Key);
                } else {
                    record[damage.Key] = damage.Value;
                }
                damagedLine = number;
            }
            // All the records are written out again, the untouched ones too, each as one line of
            // compact JSON.
            lines += record.dump() + "\n";
        }
        std::ofstream(journal, std::ios::binary | std::ios::trunc) << lines;

        const TRun undo = Batch({ldif, "--undo", apply.Journal, "--journal", journal, "--apply"});
        EXPECT_EQ(undo.Exit, BatchImportFailed);
        EXPECT_NE(undo.Err.find("endommagé : ligne " + std::to_string(damagedLine) + "."),
                  std::string::npos)
            << undo.Err;
        EXPECT_EQ(ReadFile(ldif), written);
        // The plan without --apply is refused as well: a plan that left out the damaged account
        // would look complete.
        ASSERT_EQ(Batch({ldif, "--undo", apply.Journal, "--journal", journal}).Exit,
                  BatchImportFailed);
        // The next case starts from the original directory, while this one left the corrections in
        // place.
        std::ofstream(ldif, std::ios::binary | std::ios::trunc) << original;
    }
}

// Journals users already hold still undo. The fixture is a journal as the
// program wrote it: a run of writes over an LDIF file that spelled values its
// own way (folded, base64 without need, after a tab), then that run's undo.
// Each run is undone from the state the other left, byte for byte.
TEST_F(BatchModeTest, AJournalAsWrittenBeforeStillUndoes) {
    const std::string journalFixtures = std::string(CONCORDIX_FIXTURES) + "/journal";
    const std::string before = ReadFile(journalFixtures + "/directory.ldif");
    const std::string written = ReadFile(journalFixtures + "/directory-written.ldif");
    // Copied because an undo with --apply adds its own records to the journal, and the fixture
    // must stay as it is.
    const std::string journal =
        folder.Write("journal.jsonl", ReadFile(journalFixtures + "/journal.jsonl"));
    // The order matters: the first undo takes the directory from written to before, the second
    // takes it back. From and To are references to the two texts above, which outlive the table.
    const struct {
        const char* Run;
        const std::string& From;
        const std::string& To;
    } undos[] = {
        {"20261218T132817Z-a57616", written, before}, // the writes
        {"20261218T132823Z-7df1d1", before, written}, // their undo
    };
    for (const auto& undo : undos) {
        SCOPED_TRACE(undo.Run);
        // Written again for each run, so that it starts from the exact bytes of the fixture and
        // not from what the case before produced.
        const std::string directory = folder.Write("directory.ldif", undo.From);
        const TRun plan = Batch({directory, "--undo", undo.Run, "--journal", journal});
        EXPECT_EQ(plan.Exit, BatchSuccess) << plan.Err;
        const std::vector<std::string> lines = CsvLines(plan.Out);
        // Fatal, because the loop below would check nothing if the plan held the header alone.
        ASSERT_EQ(lines.size(), 5u) << plan.Out; // the four accounts of the run
        for (std::size_t line = 1; line < lines.size(); ++line) {
            EXPECT_TRUE(lines[line].ends_with(",to_restore")) << lines[line];
        }
        const TRun applied =
            Batch({directory, "--undo", undo.Run, "--journal", journal, "--apply"});
        EXPECT_EQ(applied.Exit, BatchSuccess) << applied.Err;
        EXPECT_EQ(ReadFile(directory), undo.To);
    }
}

// A last line cut short (a full disk, a crash) never swallows the next run's
// first record: that run is undone whole.
TEST_F(BatchModeTest, AJournalCutMidLineKeepsTheNextRunWhole) {
    const std::string journal = folder / "journal.jsonl";
    // The beginning of a record with neither its end nor a line feed. A record appended directly
    // to it would form one unreadable line with it, and its old values would be lost for an undo.
    const std::string torn = "{\"version\":1,\"run\":\"x\",\"ev";
    std::ofstream(journal, std::ios::binary) << torn;
    // Gives the file made by hand the mode 0600, the one a journal created by the program has.
    fs::permissions(journal, fs::perms::owner_read | fs::perms::owner_write);
    const TRun apply =
        Batch({ldif, "--import", csv, "--encoding", "UTF-8", "--journal", journal, "--apply"});
    ASSERT_EQ(apply.Exit, BatchSuccess) << apply.Err;
    // The torn text stays as it was. A line feed is put after it, and the first record of the new
    // run starts on a line of its own.
    EXPECT_TRUE(ReadFile(journal).starts_with(torn + "\n{\"base\"")) << ReadFile(journal);
    const TRun undo = Batch({ldif, "--undo", apply.Journal, "--journal", journal, "--apply"});
    EXPECT_EQ(undo.Exit, BatchSuccess) << undo.Err;
    EXPECT_EQ(ReadFile(ldif), original);
}

// The journal, given or default, is never one of the run's other files, and
// is only ever a regular file reached without a symbolic link.
TEST_F(BatchModeTest, TheJournalIsNeitherAnInputNorALinkNorAPipe) {
    const std::string defaultJournal = DefaultJournalPath();
    fs::create_directories(fs::path(defaultJournal).parent_path());
    // Makes sure the file exists. Opening it in append mode creates it when needed and leaves
    // alone the records that other runs of this process may have put there.
    std::ofstream(defaultJournal, std::ios::binary | std::ios::app) << "";
    // Neither --journal nor --apply is given: the default journal is protected from a report even
    // by a run that would not write to it.
    const TRun report = Batch({ldif, "--import", csv, "--report", defaultJournal});
    EXPECT_EQ(report.Exit, BatchBadCommandLine);
    EXPECT_TRUE(report.Err.starts_with("Le rapport ne peut pas être écrit dans ")) << report.Err;
    // An input named as journal is found from the command line, before anything is read, hence
    // another status than for the link and the pipe below.
    for (const std::string& input : {ldif, csv}) {
        const TRun run = Batch({ldif, "--import", csv, "--journal", input, "--apply"});
        EXPECT_EQ(run.Exit, BatchBadCommandLine);
        EXPECT_TRUE(run.Err.starts_with("Le journal des modifications ne peut pas être tenu dans "))
            << run.Err;
    }
    EXPECT_EQ(ReadFile(ldif), original);
    // The person file is the shared fixture. It holds no brace, so finding one would mean that a
    // journal record had been written to it.
    EXPECT_EQ(ReadFile(csv).find("{"), std::string::npos);

    const std::string target = folder / "cible.jsonl";
    std::ofstream(target, std::ios::binary) << "";
    const std::string link = folder / "lien.jsonl";
    fs::create_symlink(target, link);
    const std::string fifo = folder / "tube.jsonl";
    // A pipe without a reader makes a plain opening for writing wait for ever, so a journal opened
    // without care would hang this test rather than fail it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& journal : {link, fifo}) {
        SCOPED_TRACE(journal);
        const TRun run =
            Batch({ldif, "--import", csv, "--encoding", "UTF-8", "--journal", journal, "--apply"});
        EXPECT_EQ(run.Exit, BatchWriteFailed);
        EXPECT_TRUE(run.Err.starts_with("Le journal des modifications " + journal +
                                        " ne peut pas être écrit.\n"))
            << run.Err;
        EXPECT_EQ(ReadFile(ldif), original);
    }
    // The link was not followed: the file it leads to is still empty.
    EXPECT_EQ(ReadFile(target), "");
}

// The same path as for the CSV file, but with the student export in XML: one person has left the
// school, one is not in the directory and two correct an account. The count of persons left out is
// printed whether or not the run applies, ahead of the count of changes.
TEST_F(BatchModeTest, XmlStudentExportReportAndApply) {
    const std::vector<std::string> expected = {
        Header,
        "account,jmartin,MARTIN,Jean,01/02/2010,,,,0,0",
        "account,pdupont,DUPONT,paul,03/04/2011,DUPONT,Paul,03/04/2011,2,0",
        "account,joeillet,ŒILLET,Jean-Luc,03/11/2011,OEILLET,Jean-Luc,03/11/2011,3,0",
        "account,hlefevre,LEFEVRE,Helene,12/05/2010,,,,0,0",
        "account,amoreau,MOREAU,Anne,05/05/2012,,,,0,0",
        "account,lbernard,BERNARD,Luc,01/01/2013,,,,0,0",
        "not-found,,,,,ZEBRE,Zoé Ève,09/09/2012,,", // read day first, as the others
    };
    // The student who left is counted, never lost unseen.
    const std::string leftOut =
        "1 personne du fichier laissée de côté : 1 a quitté l'établissement\n";
    // --encoding is for text files only; the XML declaration decides.
    const TRun run = Batch({ldif, "--import", xml, "--encoding", "UTF-8", "--report", "-"});
    EXPECT_EQ(run.Exit, BatchSuccess);
    EXPECT_EQ(run.Err, leftOut);
    EXPECT_EQ(CsvLines(run.Out), expected);
    EXPECT_EQ(ReadFile(ldif), original);

    const TRun apply = Batch({ldif, "--import", xml, "--apply"});
    EXPECT_EQ(apply.Exit, BatchSuccess);
    EXPECT_EQ(apply.Out, "");
    // An empty line separates the remarks about the import from the count of changes.
    EXPECT_EQ(apply.Err, leftOut + "\n2 changements de nom effectués\n");
    TEntries accounts = ReadLdif(ReadFile(ldif));
    EXPECT_EQ(accounts["joeillet"]["displayName"], "OEILLET Jean-Luc");
    EXPECT_EQ(accounts["joeillet"]["comment"], "KOVA;Łukasz;b;c;d;e;7;f;03/11/2011;g");
    EXPECT_EQ(accounts["pdupont"]["displayName"], "DUPONT Paul");
    // An account that the export does not mention keeps its entry whole.
    EXPECT_EQ(accounts["hlefevre"], ReadLdif(original)["hlefevre"]);

    const TRun second = Batch({ldif, "--import", xml, "--report", "-", "--apply"});
    EXPECT_EQ(second.Exit, BatchSuccess);
    // The person who left is counted on every run, as this comes from the file and not from what
    // was changed.
    EXPECT_EQ(second.Err, leftOut + "\n" + Summary0);
    for (const std::string& line : CsvLines(second.Out)) {
        EXPECT_FALSE(line.ends_with(",2") || line.ends_with(",3")) << line;
    }
}

// Exports as schools have them (tests/fixtures/exports): what the report
// shows of each, and what the error stream says.
TEST_F(BatchModeTest, RealExportsAsTheyCome) {
    const std::string exports = std::string(CONCORDIX_FIXTURES) + "/exports/";
    const std::string lefevre = "account,hlefevre,LEFEVRE,Helene,12/05/2010,LEFEVRE,Hélène,"
                                "12/05/2010,3,0";
    const std::string martin = "account,jmartin,MARTIN,Jean,01/02/2010,MARTIN,Jean,01/02/2010,1,0";
    const std::string bernard =
        "account,lbernard,BERNARD,Luc,01/01/2013,BERNARD,Luc,01/01/2013,1,0";
    const std::string moreau = "account,amoreau,MOREAU,Anne,05/05/2012,MOREAU,Anne,05/05/2012,1,0";
    const std::string noColumn = " (vérifiez aussi l'encodage donné par --encoding)\n";
    // A star at the end of a heading stands for the rest of it, so the option does not need the
    // exact text of the column. The third heading is given in full.
    const std::vector<std::string> columns = {
        "--encoding", "UTF-8",          "--column", "NOM=nom de famille*",
        "--column",   "PRENOM=Prénom*", "--column", "NE(E) LE=Date de naissance"};
    // One row for each export. Err is compared whole, while Lines only have to be among the lines
    // of the report: a case names what it is about and leaves the other accounts out.
    struct TCase {
        const char* Name;
        std::string File;
        std::vector<std::string> Options;
        int Exit;
        std::string Err;
        std::vector<std::string> Lines; // report lines there among others
        int NotFound;                   // not-found lines, -1: not counted
    };
    const std::vector<TCase> cases = {
        {"UTF-8 byte-order mark", "bom-utf8.xml", {}, BatchSuccess, "", {lefevre}, 0},
        {"UTF-16 byte-order mark",
         "bom-utf16.xml",
         {},
         BatchImportFailed,
         "Le fichier " + exports +
             "bom-utf16.xml est en UTF-16 : enregistrez-le en UTF-8 pour "
             "l'importer.\n",
         {},
         -1},
        {"no declared encoding is UTF-8", "no-encoding.xml", {}, BatchSuccess, "", {lefevre}, 0},
        {"an encoding that is not read",
         "unknown-encoding.xml",
         {},
         BatchImportFailed,
         "Le fichier " + exports +
             "unknown-encoding.xml déclare l'encodage « x-macthai », que "
             "Concordix ne sait pas lire : enregistrez-le en UTF-8, ISO-8859-15 ou Windows-1252.\n",
         {},
         -1},
        {"UTF-8 declared ISO-8859-15",
         "mislabelled.xml",
         {},
         BatchSuccess,
         "Attention : le fichier " + exports +
             "mislabelled.xml déclare l'encodage « ISO-8859-15 » "
             "mais semble être en UTF-8 ; ses lettres accentuées seront fausses (« Ã© » pour « é "
             "»). "
             "Corrigez sa déclaration en encoding=\"UTF-8\".\n",
         {},
         1},
        {"character references",
         "references.xml",
         {},
         BatchSuccess,
         "",
         {"account,joeillet,ŒILLET,Jean-Luc,03/11/2011,OEILLET,Jean-Luc,03/11/2011,3,0", lefevre},
         0},
        {"CDATA",
         "cdata.xml",
         {},
         BatchSuccess,
         "",
         {"account,pdupont,DUPONT,paul,03/04/2011,DUPONT,Paul,03/04/2011,2,0"},
         0},
        {"DOCTYPE internal subset, never expanded",
         "doctype-subset.xml",
         {},
         BatchSuccess,
         "",
         {martin},
         0},
        {"ISO birth date in XML", "iso-dates.xml", {}, BatchSuccess, "", {bernard}, 0},
        {"usage name, future and past leaving dates",
         "usage-name-and-leaving.xml",
         {},
         BatchSuccess,
         "2 personnes du fichier laissées de côté : 1 a quitté l'établissement, 1 sans nom "
         "utilisable\n",
         {moreau, martin},
         0},
        {"blank CSV lines", "blank-lines.csv", {}, BatchSuccess, "", {martin, bernard}, 0},
        {"ISO birth date in CSV", "iso-dates.csv", {}, BatchSuccess, "", {bernard}, 0},
        {"CSV usage name", "usage-name.csv", {}, BatchSuccess, "", {moreau, martin}, 0},
        {"columns named by --column",
         "headed.csv",
         columns,
         BatchSuccess,
         "",
         {martin, bernard},
         0},
        {"no surname column: the option that names it",
         "headed.csv",
         {"--encoding", "UTF-8"},
         BatchImportFailed,
         "Abandon : la colonne « NOM » est introuvable dans la première ligne du fichier " +
             exports + "headed.csv : donnez son en-tête avec --column NOM=EN-TÊTE" + noColumn,
         {},
         -1},
        {"a column --column names that is not there",
         "headed.csv",
         {"--encoding", "UTF-8", "--column", "NOM=Nom de famille*", "--column",
          "ne(e) le=Naissance"},
         BatchImportFailed,
         "Abandon : la colonne « Naissance » que donne --column \"NE(E) LE\" est introuvable "
         "dans la première ligne du fichier " +
             exports + "headed.csv" + noColumn,
         {},
         -1},
        {"tab-separated", "tab.txt", {}, BatchSuccess, "", {martin, bernard}, 0},
    };
    for (const TCase& c : cases) {
        // The options of the case come after the common ones. They are either absent or an
        // encoding with column names.
        std::vector<std::string> arguments = {ldif, "--import", exports + c.File, "--report", "-"};
        arguments.insert(arguments.end(), c.Options.begin(), c.Options.end());
        const TRun run = Batch(arguments);
        EXPECT_EQ(run.Exit, c.Exit) << c.Name;
        EXPECT_EQ(run.Err, c.Err) << c.Name;
        const std::vector<std::string> lines = CsvLines(run.Out);
        for (const std::string& line : c.Lines) {
            EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end())
                << c.Name << ": " << line << "\n"
                << run.Out;
        }
        // A negative count means that the case does not look at it, as when the import failed and
        // there is no report to count in.
        if (c.NotFound >= 0) {
            EXPECT_EQ(std::count_if(
                          lines.begin(), lines.end(),
                          [](const std::string& line) { return line.starts_with("not-found,"); }),
                      c.NotFound)
                << c.Name << "\n"
                << run.Out;
        }
    }
    // No case asks for --apply, so one check after the loop covers them all.
    EXPECT_EQ(ReadFile(ldif), original);
}

TEST_F(BatchModeTest, ExitStatusesAndTheirMessages) {
    const std::string missing = folder / "absent.csv";
    // A header that ends with CR LF and nothing after it: the message must speak of a file with
    // one line, not of a column that was not found.
    const std::string headerOnly = folder.Write("entete.csv", "NOM;PRENOM\r\n");
    const std::string noSurname = folder.Write("sansnom.csv", "NAME;PRENOM\nMARTIN;Jean\n");
    // Without --encoding the file is read as Windows-1252, where the three bytes of the mark count
    // as letters. The first heading is then no longer NOM, so the warning about the encoding comes
    // before the error about the column and explains it.
    const std::string byteOrderMark =
        folder.Write("bom.csv", "\xEF\xBB\xBFNOM;PRENOM\nMARTIN;Jean\n"); // read as Windows-1252
    // The byte E9 alone is é in Windows-1252 but not valid UTF-8. Linux allows it in a file name,
    // and the message shows a question mark in its place so that the error stream stays valid
    // UTF-8.
    const std::string latin1Name = folder.Write("caf\xE9.csv", "NOM\nMARTIN\n");
    const std::string cutXml =
        folder.Write("coupe.xml", "<?xml version=\"1.0\"?>\n<DONNEES>\n<ELEVES>\n<ELEVE>\n");
    const std::string otherXml = folder.Write("autre.xml", "<?xml version=\"1.0\"?>\n<AUTRE/>\n");
    const std::string notLdif = folder.Write("faux.ldif", "ceci n'est pas du LDIF\n");
    const std::string missingLdif = folder / "absent.ldif";
    // Readable, but no file can be written beside it: its temporary name
    // would be longer than a file name may be.
    const std::string longLdif = folder.Write(std::string(245, 'a') + ".ldif", original);
    // A valid UTF-8 name whose first letter, ł, does not exist in Windows-1252. It is another
    // refusal than the one for a name that is not UTF-8, with its own message.
    const std::string outsideWindows1252 = folder.Write("\xC5\x82ukasz.csv", "NOM\nMARTIN\n");
    const std::string badReport = (folder.path / "absent" / "plan.csv").string();
    const std::string missingPassword = folder / "absent.pw";

    // One row for each way to fail, with the exact status and text that a script or a user would
    // see. Several rows ask for --apply, to show that a failure before the writes leaves the
    // directory as it was.
    struct TCase {
        const char* Name;
        std::vector<std::string> Arguments;
        int Exit;
        std::string Err; // exact, or the beginning when it ends with "..."
    };
    const std::vector<TCase> cases = {
        {"import file missing",
         {ldif, "--import", missing, "--apply"},
         BatchImportFailed,
         "Erreur en lisant le fichier " + missing + " : " +
             Windows1252ToUtf8(SystemErrorText(ErrorFileNotFound)) + "\n"},
        {"header line only",
         {ldif, "--import", headerOnly},
         BatchImportFailed,
         "Le fichier " + headerOnly +
             " n'a qu'une ligne : celle des noms de champs, sans personne après.\n"},
        {"no surname column",
         {ldif, "--import", noSurname},
         BatchImportFailed,
         "Abandon : la colonne « NOM » est introuvable dans la première ligne du fichier " +
             noSurname +
             " : donnez son en-tête avec --column NOM=EN-TÊTE (vérifiez aussi l'encodage donné "
             "par --encoding)\n"},
        {"byte-order mark read as Windows-1252",
         {ldif, "--import", byteOrderMark},
         BatchImportFailed,
         "Attention : le fichier " + byteOrderMark +
             " semble être en UTF-8 ; lu en Windows-1252, ses lettres accentuées seront fausses "
             "(« Ã© » pour « é »). Essayez --encoding UTF-8.\n"
             "Abandon : la colonne « NOM » est introuvable ..."},
        {"file name not UTF-8",
         {ldif, "--import", latin1Name},
         BatchImportFailed,
         "Le nom du fichier " + (folder / "caf?.csv") +
             " n'est pas de l'UTF-8 valide : renommez le fichier\n"},
        {"XML cut short", {ldif, "--import", cutXml}, BatchImportFailed, "..."},
        {"XML of another kind",
         {ldif, "--import", otherXml, "--apply"},
         BatchImportFailed,
         "Type de fichier incorrect, Balise \"DONNEES\" non trouvée.\n"},
        {"file name outside Windows-1252",
         {ldif, "--import", outsideWindows1252},
         BatchImportFailed,
         "Le nom du fichier " + (folder / "?ukasz.csv") +
             " contient des caractères que Windows-1252 ne connaît pas\n"},
        {"directory file missing",
         {missingLdif, "--import", csv},
         BatchDirectoryUnreadable,
         "Erreur lors de la lecture des utilisateurs du domaine.\n" +
             Windows1252ToUtf8(SystemErrorText(ErrorFileNotFound)) + "\n"},
        {"directory file not LDIF",
         {notLdif, "--import", csv},
         BatchDirectoryUnreadable,
         "Erreur lors de la lecture des utilisateurs du domaine.\n" +
             Windows1252ToUtf8(SystemErrorText(ErrorInvalidData)) +
             "\nLigne 1 : il manque le deux-points entre le nom de l’attribut et sa valeur\n"},
        {"password file missing",
         {"ldap://127.0.0.1:1", "--bind-dn", "cn=admin", "--password-file", missingPassword,
          "--import", csv},
         BatchDirectoryUnreadable,
         "Erreur en lisant le fichier " + missingPassword + " : " +
             Windows1252ToUtf8(SystemErrorText(ErrorFileNotFound)) + "\n"},
        {"report not writable: nothing applied",
         {ldif, "--import", csv, "--encoding", "UTF-8", "--report", badReport, "--apply"},
         BatchWriteFailed,
         "Erreur en écrivant le fichier " + badReport + " : ..."},
        {"write refused",
         {longLdif, "--import", csv, "--encoding", "UTF-8", "--apply"},
         BatchWriteFailed,
         "Erreur 206 en modifiant le compte pdupont\n\n" + Summary0},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Name);
        const TRun run = Batch(test.Arguments);
        EXPECT_EQ(run.Exit, test.Exit);
        // A run that fails puts nothing on standard output, so a script that reads the report from
        // there never takes an error message for data.
        EXPECT_EQ(run.Out, "");
        // Text ending in "..." is compared up to the three dots. For the text "..." alone nothing
        // is left, and any message passes: such a case checks the status only, and the message is
        // checked after the loop.
        if (test.Err.ends_with("...")) {
            EXPECT_TRUE(run.Err.starts_with(test.Err.substr(0, test.Err.size() - 3))) << run.Err;
        } else {
            EXPECT_EQ(run.Err, test.Err);
        }
        // Both directories are checked after each case, so the trace names the case that changed
        // one.
        EXPECT_EQ(ReadFile(ldif), original);
        EXPECT_EQ(ReadFile(longLdif), original);
    }
    // The parser's own message, then the line where it stopped.
    const TRun cut = Batch({ldif, "--import", cutXml});
    EXPECT_NE(cut.Err.find("\nLigne: 5\n"), std::string::npos) << cut.Err;
}

// The built program itself: what a script sees.
#ifdef CONCORDIX_EXECUTABLE
struct TProcess {
    // The same default as TRun: -1 says that no exit status was obtained, for instance because a
    // signal ended the program.
    int Exit = -1;
    std::string Out;
    std::string Err;
};

// Starts the program through the shell, with both outputs in fixed files of the folder, so each
// call replaces those of the one before. `arguments` is shell text as it stands: the caller puts
// the quotes around paths. Standard input is /dev/null, so the program can neither wait for a
// password nor ask for one.
TProcess RunProgram(const TTempFolder& folder, const std::string& arguments) {
    const std::string out = folder / "stdout";
    const std::string err = folder / "stderr";
    const std::string command = std::string("'") + CONCORDIX_EXECUTABLE + "' " + arguments +
                                " </dev/null >'" + out + "' 2>'" + err + "'";
    const int status = std::system(command.c_str());
    TProcess process;
    process.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    process.Out = ReadFile(out);
    process.Err = ReadFile(err);
    return process;
}

// "--import -" reads the persons from the standard input, as the tools of
// the command line read "-".
TEST_F(BatchModeTest, ImportFromStandardInput) {
    const std::string out = folder / "stdout";
    // The shell's printf turns the \n of the command into line feeds. The status of a pipeline is
    // that of its last command, here the program and not printf.
    const std::string command = "printf 'NOM;PRENOM;NE(E) LE\\nNOUVEAU;Arthur;01/01/2012\\n' | '" +
                                std::string(CONCORDIX_EXECUTABLE) + "' '" + ldif +
                                "' --import - --report - >'" + out + "' 2>/dev/null";
    const int status = std::system(command.c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, BatchSuccess);
    const std::vector<std::string> lines = CsvLines(ReadFile(out));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "not-found,,,,,NOUVEAU,Arthur,01/01/2012,,"),
              lines.end())
        << ReadFile(out);
}

// A NUL byte ends the persons read from standard input, as it ends a file:
// what follows is never read, an endless input included.
TEST_F(BatchModeTest, ImportFromStandardInputStopsAtANulByte) {
    const std::string out = folder / "stdout";
    // The single quote opened here is left open: each of the two endings below closes it in its
    // own way.
    const std::string persons = "printf 'NOM;PRENOM;NE(E) LE\\nNOUVEAU;Arthur;01/01/2012\\n";
    // The first ending puts a NUL byte and then one more person, who must not show up. The second
    // sends NUL bytes without end: a program that read up to the end of its input would never
    // finish, so the test ending at all is part of what it checks. Once the program is gone, cat
    // is stopped by the broken pipe.
    for (const std::string& after :
         {std::string("\\000AUTRE;Zoe;02/02/2012\\n'"), std::string("'; cat /dev/zero")}) {
        SCOPED_TRACE(after);
        // The braces make both commands of the second ending write into the same pipe.
        const std::string command = "{ " + persons + after + "; } | '" +
                                    std::string(CONCORDIX_EXECUTABLE) + "' '" + ldif +
                                    "' --import - --report - >'" + out + "' 2>/dev/null";
        const int status = std::system(command.c_str());
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, BatchSuccess);
        const std::string report = ReadFile(out);
        EXPECT_NE(report.find("not-found,,,,,NOUVEAU,Arthur,01/01/2012,,"), std::string::npos)
            << report;
        EXPECT_EQ(report.find("AUTRE"), std::string::npos) << report;
    }
}

// Checks with plain numbers what scripts rely on: 0 for success, 1 for a bad command line or a
// window that cannot be opened, 3 for a directory that cannot be read.
TEST_F(BatchModeTest, ProgramExitStatuses) {
    const TProcess report =
        RunProgram(folder, "'" + ldif + "' --import '" + csv + "' --encoding UTF-8 --report -");
    EXPECT_EQ(report.Exit, 0) << report.Err;
    EXPECT_EQ(CsvLines(report.Out), CsvReport);

    const TProcess usage = RunProgram(folder, "'" + ldif + "' --import");
    EXPECT_EQ(usage.Exit, 1);
    EXPECT_EQ(usage.Err,
              "concordix : l'option --import attend une valeur. Essayez « concordix --help »\n");

    // No display for the window: a French message and 1, not Qt's abort.
    const std::string noDisplay =
        std::string("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '") +
        CONCORDIX_EXECUTABLE + "' '" + ldif + "' </dev/null >/dev/null 2>'" + (folder / "display") +
        "'";
    const int displayStatus = std::system(noDisplay.c_str());
    // WIFEXITED is part of the check: an abort ends the program by a signal and leaves no exit
    // status.
    EXPECT_TRUE(WIFEXITED(displayStatus) && WEXITSTATUS(displayStatus) == 1);
    EXPECT_TRUE(ReadFile(folder / "display").starts_with("concordix : aucun affichage graphique"));

    // The window is a program of its own: without it, a message and 1.
    const fs::path alone = fs::path(folder / "seul") / "concordix";
    fs::create_directories(alone.parent_path());
    // Only this one file is copied. The window program is looked for relative to the folder of the
    // executable, so nothing can be found from here. The copy keeps the permissions, so it can be
    // executed.
    fs::copy_file(CONCORDIX_EXECUTABLE, alone);
    const int aloneStatus =
        std::system(("'" + alone.string() + "' '" + ldif + "' </dev/null >/dev/null 2>'" +
                     (folder / "seul.txt") + "'")
                        .c_str());
    EXPECT_TRUE(WIFEXITED(aloneStatus) && WEXITSTATUS(aloneStatus) == 1);
    EXPECT_TRUE(ReadFile(folder / "seul.txt")
                    .starts_with("concordix : la fenêtre n'a pas pu être lancée (" +
                                 (folder / "seul") +
                                 "/../libexec/concordix/"
                                 "concordix-window) : "))
        << ReadFile(folder / "seul.txt");

    // A password file others can read is signalled, as ldapsearch does.
    const std::string password = folder.Write("mdp", "secret\n");
    // Mode 0644. The files that the other tests write for passwords are read by runs whose
    // warnings are either not looked at or avoided by a stricter mode.
    fs::permissions(password, fs::perms::owner_read | fs::perms::owner_write |
                                  fs::perms::group_read | fs::perms::others_read);
    // Uses the short options that ldapsearch knows, -D and -y. The warning does not stop the run:
    // it goes on and fails on the connection, hence the status 3.
    const TProcess readable = RunProgram(folder, "ldap://127.0.0.1:1 -D cn=admin -y '" + password +
                                                     "' --import '" + csv + "'");
    EXPECT_EQ(readable.Exit, 3);
    EXPECT_TRUE(readable.Err.starts_with("Attention : le fichier de mot de passe " + password))
        << readable.Err;

    // Standard input is not a terminal here, so the password cannot be asked for, and the run
    // stops as for a bad command line before trying to connect.
    const TProcess noPassword =
        RunProgram(folder, "ldap://127.0.0.1:1 --bind-dn cn=admin --import '" + csv + "' --apply");
    EXPECT_EQ(noPassword.Exit, 1);
    EXPECT_EQ(noPassword.Err, "Une connexion simple demande un mot de passe : donnez "
                              "--password-file FICHIER, ou lancez le programme depuis un "
                              "terminal.\n");

    const TProcess unreadable =
        RunProgram(folder, "'" + (folder / "absent.ldif") + "' --import '" + csv + "'");
    EXPECT_EQ(unreadable.Exit, 3);
    EXPECT_EQ(ReadFile(ldif), original);
}
#endif

#ifdef CONCORDIX_EXECUTABLE
// --- Another program writing the LDIF during --apply ---
// It does not take the lock: it rewrites the file in place (as cp, an editor
// or a script do) or moves another file into its place, at a random moment
// of the run. Nothing may be lost: either its file stays and the run fails
// with nothing written, or it came before the run read the file and the run
// wrote its corrections into it.

// A directory of `count` pupils whose given names the persons' file spells
// with a capital (the run corrects them all), and a service account, out of
// the run's way, that the other program edits.
struct TGeneratedDirectory {
    // The two texts go together: each pupil of the directory has a line in the persons' file with
    // the same surname and birth date.
    std::string Ldif;
    std::string Persons;
};

// Builds the two files from numbers alone, so that each call with the same count gives the same
// bytes and the outcomes of two runs can be compared whole.
TGeneratedDirectory GeneratedDirectory(int count) {
    TGeneratedDirectory made{"version: 1\n\n", "NOM;PRENOM;NE(E) LE\n"};
    for (int i = 0; i < count; ++i) {
        std::string surname = "NOM";
        // Writes i in base 26 with four letters, the lowest digit first: 0 gives NOMAAAA and 27
        // gives NOMBBAA. Surnames are thus distinct up to 26 to the fourth, 456,976 pupils, and
        // all have 7 characters, the number that their comment holds in field 6.
        for (int rest = i, letter = 0; letter < 4; ++letter, rest /= 26) {
            surname += static_cast<char>('A' + rest % 26);
        }
        char birth[16];
        // Days stop at 28 so that any month has them. Pupil 30 gets day 1 + 2 = 3, month 1 + 1 = 2
        // and year 2008 + 2 = 2010: "03/02/2010". The ten characters and the final NUL fit in the
        // buffer.
        std::snprintf(birth, sizeof birth, "%02d/%02d/%d", 1 + i % 28, 1 + i / 28 % 12,
                      2008 + i % 7);
        made.Ldif += "dn: CN=" + surname + " jean,OU=Eleves,DC=ecole,DC=test\nobjectClass: user\n" +
                     "sAMAccountName: u" + std::to_string(i) + "\ndisplayName: " + surname +
                     " jean\ncomment: KOVA;a;b;c;d;e;7;f;" + birth +
                     "\nuserAccountControl: 512\n\n";
        // "Jean" here against "jean" in the directory: one correction for each pupil.
        made.Persons += surname + ";Jean;" + birth + "\n";
    }
    // This account is not among the persons and has no KOVA comment, so the run leaves it alone.
    // Its description is what shows whether the other program's save is still there.
    made.Ldif += "dn: CN=Service Impression,OU=Services,DC=ecole,DC=test\nobjectClass: user\n"
                 "sAMAccountName: impression\ndisplayName: Service Impression\n"
                 "description: version 1\nuserAccountControl: 512\n";
    return made;
}

// What the other program does to the LDIF: the service account's
// description it saves, and how.
struct TOutsideWrite {
    // Used in traces and as the key of the expected results, so each way needs a name of its own.
    const char* name;
    std::string description;
    bool moved; // into its place, else rewritten in place
};

// The first way keeps the length of the file, "version 2" having as many characters as "version
// 1": a check on the size alone would not see it. The second changes the size, the third the file
// itself.
const TOutsideWrite OutsideWrites[] = {
    {"rewritten in place, same size", "version 2", false},
    {"rewritten in place, longer", "version 1, edited elsewhere", false},
    {"moved into its place", "version 1, edited elsewhere", true},
};

// The text of the directory once the other program has changed the description.
std::string Saved(const TOutsideWrite& how, const std::string& ldif) {
    std::string edited = ldif;
    // "version 1" has 9 characters and is found in the description of the service account only:
    // the first line of the file reads "version: 1", with a colon.
    edited.replace(edited.find("version 1"), 9, how.description);
    return edited;
}

void SaveAsOtherProgram(const TOutsideWrite& how, const std::string& path,
                        const std::string& bytes) {
    if (how.moved) {
        // Written in the same folder, so that the rename stays on one file system and replaces the
        // name in a single step. The stream is closed at the end of its statement, before the
        // rename.
        const std::string beside = path + ".edited";
        std::ofstream(beside, std::ios::binary) << bytes;
        fs::rename(beside, path);
        return;
    }
    // O_TRUNC empties the file first, so for an instant it is there without its content. O_CREAT
    // matters when the name happens to be free at that moment.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644); // as cp does
    ASSERT_GE(fd, 0) << path;
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
}

// The program under test: the Linux one, or the Windows one under Wine.
struct TProgramUnderTest {
    // A list rather than one path because Wine needs its own name in front of the program's.
    std::vector<std::string> Command;                    // before the arguments
    std::function<std::string(const std::string&)> Path; // a path as the program takes it
};

// Starts a run of --apply on `ldif`, its output and errors into `outputs`.
pid_t StartApply(const TProgramUnderTest& program, const std::string& ldif,
                 const std::string& persons, const TTempFolder& outputs) {
    std::vector<std::string> arguments = program.Command;
    for (const std::string& argument :
         {program.Path(ldif), std::string("--import"), program.Path(persons),
          std::string("--encoding"), std::string("UTF-8"), std::string("--apply"),
          std::string("--journal"), program.Path(outputs / "journal.jsonl")}) {
        // The journal goes to the outputs' folder and not beside the LDIF, whose folder is watched
        // for the lock and must hold nothing but the LDIF at the end.
        arguments.push_back(argument);
    }
    const std::string out = outputs / "stdout";
    const std::string err = outputs / "stderr";
    const pid_t child = fork();
    // From here on this is the child. It leaves either by becoming the program or by _exit, and
    // never returns into the test.
    if (child == 0) {
        // execvp wants pointers to writable characters and a null pointer after the last. They
        // point into `arguments`, which lives until the program takes over.
        std::vector<char*> argv;
        for (std::string& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        const int in = open("/dev/null", O_RDONLY);
        const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || outFd < 0 || errFd < 0 || dup2(in, 0) < 0 || dup2(outFd, 1) < 0 ||
            dup2(errFd, 2) < 0) {
            // 126 and 127 are the numbers a shell gives when a command cannot be run or found,
            // which sets a failed start apart from the statuses the tests expect of the program.
            _exit(126);
        }
        // Searches PATH when the name has no slash, as "wine" has none. It returns only when it
        // fails.
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return child;
}

// -1 for a process ended by a signal, which no expected status equals.
int ExitStatus(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Sees the lock file of "annuaire.ldif" appear in a folder: the run has
// taken the lock and reads the file a last time, then swaps in its copy.
class TLockWatch {
public:
    // The watch has to exist before the run is started, or the lock could come and go unseen.
    // Names moved in count as well as names created. IN_CLOEXEC keeps the descriptor out of the
    // program that the test starts.
    explicit TLockWatch(const fs::path& folder) : Fd(inotify_init1(IN_CLOEXEC)) {
        EXPECT_GE(inotify_add_watch(Fd, folder.c_str(), IN_CREATE | IN_MOVED_TO), 0);
    }
    ~TLockWatch() { close(Fd); }
    // A copy would close the same descriptor twice.
    TLockWatch(const TLockWatch&) = delete;
    TLockWatch& operator=(const TLockWatch&) = delete;

    // Waits for it while `child` runs: whether it came.
    bool Wait(pid_t child) const {
        // The kernel fills this buffer with inotify_event records, which are then read in place:
        // hence the alignment.
        alignas(inotify_event) char events[4096];
        pollfd watched{Fd, POLLIN, 0};
        for (;;) {
            // Waits 10 ms at most, so that the end of the child is noticed too: a run that ends
            // without taking the lock must not leave the test waiting for ever.
            if (poll(&watched, 1, 10) == 1) {
                const ssize_t got = read(Fd, events, sizeof events);
                for (ssize_t at = 0; at < got;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                    if (event->len > 0 &&
                        std::string(event->name) == ".annuaire.ldif.concordix-lock") {
                        return true;
                    }
                    // The records have no fixed size: the name that follows the fixed part takes
                    // event->len bytes, padding included. That padding is made of NULs, so the
                    // comparison above stops at the end of the name.
                    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                }
                continue;
            }
            siginfo_t ended{};
            // WNOHANG makes this a question and not a wait. WNOWAIT leaves the ended child to be
            // collected, since the caller still calls waitpid for its status. While the child
            // runs, si_pid stays 0 from the initialisation above.
            if (waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 ||
                ended.si_pid == child) {
                return false;
            }
        }
    }

private:
    int Fd;
};

// A run alone on `ldif`: the LDIF it leaves, how long it lasted, and how
// long from its lock to its end.
struct TRunAlone {
    // Locked is the end part of Length: from the moment the lock was seen to the end of the
    // process.
    std::string Ldif;
    std::chrono::microseconds Length{};
    std::chrono::microseconds Locked{};
};

// Gives the reference for the frozen runs: the bytes that an undisturbed run produces, and the
// times from which the random moments are drawn. The run must succeed.
TRunAlone RunAlone(const TProgramUnderTest& program, const std::string& ldif,
                   const std::string& persons) {
    using Clock = std::chrono::steady_clock;
    TTempFolder folder;
    const std::string path = folder.Write("annuaire.ldif", ldif);
    // A folder apart, so that the output files and the journal do not appear in the folder that is
    // watched.
    TTempFolder outputs;
    const TLockWatch watch(folder.path);
    const auto started = Clock::now();
    const pid_t child = StartApply(program, path, persons, outputs);
    // Returns as soon as the lock file shows up, so the clock read on the next line marks the
    // start of the locked part.
    EXPECT_TRUE(watch.Wait(child)) << "no lock taken";
    const auto locked = Clock::now();
    int status = 0;
    waitpid(child, &status, 0);
    const auto ended = Clock::now();
    EXPECT_EQ(ExitStatus(status), BatchSuccess) << ReadFile(outputs / "stderr");
    return {ReadFile(path), std::chrono::duration_cast<std::chrono::microseconds>(ended - started),
            std::chrono::duration_cast<std::chrono::microseconds>(ended - locked)};
}

// `runs` runs, each with the other program saving at a random moment: the
// run is frozen (SIGSTOP) while it saves, so that the save falls between two
// of the run's own steps, wherever the run is. Every other moment is drawn
// from the run's lock on: the time from its last reading to its swap is
// short beside the start of a process.
void OutsideWritesLoseNothing(const TProgramUnderTest& program, int runs) {
    const TGeneratedDirectory directory = GeneratedDirectory(100);
    TTempFolder inputs;
    const std::string persons = inputs.Write("eleves.csv", directory.Persons);
    std::map<std::string, std::string> applied; // what a run alone makes of each save
    std::vector<long> lengths;
    std::vector<long> locked;
    // Also collects the two times of each call. It is called four times, for the three saves and
    // for the directory as it was.
    const auto runAlone = [&](const std::string& ldif) {
        TRunAlone alone = RunAlone(program, ldif, persons);
        lengths.push_back(alone.Length.count());
        locked.push_back(alone.Locked.count());
        return alone.Ldif;
    };
    for (const TOutsideWrite& how : OutsideWrites) {
        applied[how.name] = runAlone(Saved(how, directory.Ldif));
        // A run that comes after the save must keep the new description next to its own
        // corrections. The comparisons below rest on this text, so it is checked first.
        ASSERT_NE(applied[how.name].find("description: " + how.description + "\n"),
                  std::string::npos);
    }
    const std::string ours = runAlone(directory.Ldif);
    // The branches below tell the old file from the run's by their bytes, which works only if the
    // two differ.
    ASSERT_TRUE(ours != directory.Ldif) << "the run alone wrote nothing";
    // Over a little more than a whole run, or than its locked part, as long
    // as the middle one of these runs (the machine may be busy).
    const auto middle = [](std::vector<long> values) {
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        return values[values.size() / 2] * 11 / 10;
    };
    std::mt19937 random(std::random_device{}());
    // Starts at 0, before the program has read anything, and goes a little past its usual end, so
    // that saves after the run are tried as well.
    std::uniform_int_distribution<long> moment(0, middle(lengths));
    std::uniform_int_distribution<long> lockedMoment(0, middle(locked));
    std::map<std::string, int> outcomes;
    for (int run = 0; run < runs; ++run) {
        // Three ways in turn, and every second run aimed at the lock: after six runs each way has
        // been tried with both kinds of moment.
        const TOutsideWrite& how = OutsideWrites[run % std::size(OutsideWrites)];
        SCOPED_TRACE(std::string("run ") + std::to_string(run) + ", " + how.name);
        TTempFolder folder;
        TTempFolder outputs;
        const std::string path = folder.Write("annuaire.ldif", directory.Ldif);
        const std::string saved = Saved(how, directory.Ldif);
        const TLockWatch watch(folder.path);
        const pid_t child = StartApply(program, path, persons, outputs);
        // A run that ends without taking the lock gives false here and falls back on a moment
        // drawn over the whole run.
        const bool aimed = run % 2 == 1 && watch.Wait(child);
        const long wait = aimed ? lockedMoment(random) : moment(random);
        SCOPED_TRACE(std::string("frozen ") + std::to_string(wait) + " µs after " +
                     (aimed ? "its lock" : "its start"));
        std::this_thread::sleep_for(std::chrono::microseconds(wait));
        int status = 0;
        kill(child, SIGSTOP);
        // WUNTRACED also returns for a child that was stopped. If the run had ended before the
        // signal, this call collects it, and `status` then holds its exit and not a stop.
        waitpid(child, &status, WUNTRACED);
        const bool running = WIFSTOPPED(status);
        // The old file, or the run's; under Windows, none for a moment: the
        // old one is moved aside before the new one is moved in.
        std::string before;
        // Read while the run is frozen, so the content cannot change between this look and the
        // save just below.
        const bool absent = ReadWholeFile(path, before) == ErrorFileNotFound;
        SaveAsOtherProgram(how, path, saved);
        if (running) {
            kill(child, SIGCONT);
            // Only for a run that was stopped: one that had ended was collected by the first
            // waitpid, and its status must not be asked for again.
            waitpid(child, &status, 0);
        }
        const int exit = ExitStatus(status);
        const std::string after = ReadFile(path);
        const std::string err = ReadFile(outputs / "stderr");
        // Names a content for the trace, as printing whole directories of 100 pupils would hide
        // what went wrong.
        const auto named = [&](const std::string& bytes) {
            return bytes == directory.Ldif      ? "the old file"
                   : bytes == saved             ? "the save"
                   : bytes == ours              ? "the run's file without the save"
                   : bytes == applied[how.name] ? "the run's file with the save"
                                                : "another file";
        };
        SCOPED_TRACE(std::string("before the save: ") + named(before) + ", after the run: " +
                     named(after) + ", exit " + std::to_string(exit) + "\n" + err);
        if (absent) {
            // Saved into the empty name: the save stays, the run fails, and
            // the old file, if it could not be put back, is kept beside.
            ++outcomes["saved while the name was free, and the run refused"];
            EXPECT_EQ(exit, BatchWriteFailed) << err;
            EXPECT_TRUE(after == saved) << "the save was not kept";
            // A second name in the folder is accepted in this branch only, and only with the bytes
            // of the old directory: nothing of it may be lost.
            for (const std::string& name : FolderNames(folder.path)) {
                if (name != "annuaire.ldif") {
                    EXPECT_EQ(ReadFile((folder.path / name).string()), directory.Ldif) << name;
                }
            }
            // Stops at the first failing run: its trace, with the moment and the contents, is
            // worth more than the same failure again and again.
            if (testing::Test::HasFailure()) {
                return;
            }
            continue;
        }
        // The run's file was already in place, so the run had done its work: it must end well, and
        // the later save simply replaces its file.
        if (before == ours) {
            // Saved over the run's file, as it would be over any.
            ++outcomes[running ? "saved after the run's write" : "saved once the run had ended"];
            EXPECT_EQ(exit, BatchSuccess) << err;
            EXPECT_TRUE(after == saved) << "the save was not kept";
        } else if (before != directory.Ldif) {
            // A half-written file under the name would land here: the run has to swap in a
            // complete copy.
            ADD_FAILURE() << "the file was neither the old one nor the run's";
        } else if (!running) {
            // The old file was still there although the run was over, so it had ended without its
            // corrections before anyone disturbed it.
            ADD_FAILURE() << "the run ended without writing:\n" << err;
        } else if (exit == BatchSuccess) {
            ++outcomes["saved before the run read the file, and included"];
            EXPECT_TRUE(after == applied[how.name]) << "the run ended well without the save";
        } else {
            ++outcomes["saved after the run read the file, and the run refused"];
            // The run had read the old text, so writing its copy would have wiped out the save. It
            // must refuse, and the file must hold exactly what was saved.
            EXPECT_EQ(exit, BatchWriteFailed) << err;
            EXPECT_TRUE(after == saved) << "the run failed, but wrote";
        }
        // No lock file or temporary name left, nothing else moved in.
        EXPECT_EQ(FolderNames(folder.path), std::vector<std::string>{"annuaire.ldif"});
        if (testing::Test::HasFailure()) {
            return;
        }
    }
    std::cout << runs << " runs:\n";
    // Shows how the random moments were spread over the steps, since a series that never met one
    // of them says little about it.
    for (const auto& [outcome, count] : outcomes) {
        std::cout << "  " << outcome << ": " << count << "\n";
    }
}

// The number of runs from `variable`, or `otherwise`.
int RunsFrom(const char* variable, int otherwise) {
    // atoi gives 0 for a text that is not a number, so such a value, like zero or a negative one,
    // falls back on the default.
    const char* value = std::getenv(variable);
    return value != nullptr && std::atoi(value) > 0 ? std::atoi(value) : otherwise;
}

// 100 runs with CONCORDIX_OUTSIDE_WRITE_RUNS=100.
TEST(BatchModeOutsideWriteTest, AnotherProgramSavingDuringApplyLosesNothing) {
    // Linux paths are passed as they are.
    const TProgramUnderTest onLinux{{CONCORDIX_EXECUTABLE},
                                    [](const std::string& path) { return path; }};
    OutsideWritesLoseNothing(onLinux, RunsFrom("CONCORDIX_OUTSIDE_WRITE_RUNS", 20));
}

// The Windows program under Wine, when CONCORDIX_WINDOWS_PROGRAM names it
// (scripts/test-windows.sh does): fewer runs, each starts Wine. A Linux
// program ignores Windows' sharing, so the swap's check of what it replaced
// is what keeps the save.
TEST(BatchModeOutsideWriteTest, AnotherProgramSavingDuringApplyLosesNothingUnderWine) {
    const char* windows = std::getenv("CONCORDIX_WINDOWS_PROGRAM");
    // `command -v` finds out whether Wine is installed without starting it.
    if (windows == nullptr || std::system("command -v wine >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "CONCORDIX_WINDOWS_PROGRAM unset or no Wine";
    }
    const TProgramUnderTest underWine{{"wine", windows}, [](const std::string& path) {
                                          // Wine shows the root of the Linux file system as drive
                                          // Z by default. "/tmp/a/annuaire.ldif" becomes
                                          // "Z:\tmp\a\annuaire.ldif".
                                          std::string windowsPath = "Z:" + path;
                                          std::replace(windowsPath.begin(), windowsPath.end(), '/',
                                                       '\\');
                                          return windowsPath;
                                      }};
    OutsideWritesLoseNothing(underWine, RunsFrom("CONCORDIX_OUTSIDE_WRITE_WINE_RUNS", 10));
}
#endif

// --- Against the Samba AD DC that scripts/samba-dc.sh starts ---
// (the suite's name ends in DirectoryTest: scripts/test-all.sh runs it beside the DC)

// The DC's dc.env, or nullptr when CONCORDIX_TEST_DC is not set.
const std::map<std::string, std::string>* TestDc() {
    // Read at the first call and kept until the end of the process, so the pointer returned stays
    // valid for all the tests. A variable that is set but empty counts as not set.
    static const std::optional<std::map<std::string, std::string>> dc =
        []() -> std::optional<std::map<std::string, std::string>> {
        const char* folder = std::getenv("CONCORDIX_TEST_DC");
        if (folder == nullptr || *folder == '\0') {
            return std::nullopt;
        }
        std::map<std::string, std::string> env;
        std::ifstream file(std::string(folder) + "/dc.env");
        for (std::string line; std::getline(file, line);) {
            // Cuts at the first equals sign only, because the values may hold others: a
            // distinguished name is full of them. The rest of the line is taken as it stands,
            // without removing quotes.
            const std::size_t equal = line.find('=');
            if (equal != std::string::npos) {
                env[line.substr(0, equal)] = line.substr(equal + 1);
            }
        }
        return env;
    }();
    // When the folder is given but dc.env cannot be read, the result is an empty map and not
    // nullptr: the tests then fail on the first name they ask for instead of being skipped.
    return dc ? &*dc : nullptr;
}

// Runs a shell command: its exit status and its standard output.
int Shell(const std::string& command, std::string* output = nullptr) {
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return -1;
    }
    char buffer[4096];
    std::size_t got = 0;
    // Read to the end even when nobody wants the output, so that the command does not stay blocked
    // on a full pipe. What is read is added to `output`, which is not emptied first.
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        if (output != nullptr) {
            output->append(buffer, got);
        }
    }
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Makes one shell word of any text. A single quote cannot stand inside single quotes, so it closes
// them, adds an escaped quote and opens them again: l'eau becomes 'l'\''eau'.
std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// Base of the tests that need a real server. Without one, SetUp skips the test body. TearDown
// still runs then, and does nothing as long as no account was created.
class BatchModeDirectoryTest : public testing::Test {
protected:
    void SetUp() override {
        dc = TestDc();
        if (dc == nullptr) {
            GTEST_SKIP() << "CONCORDIX_TEST_DC is not set: no Samba AD DC, directory test skipped";
        }
    }

    // The test's own accounts, made anew so that every run starts pending.
    // One test only uses them: ctest runs the tests of this file side by side.
    void CreateAccounts() {
        // Called by the test that needs the accounts rather than by SetUp, so that the other tests
        // of this suite neither create nor remove them.
        const std::string users = "CN=Users," + Env("BASE_DN");
        std::string ldif;
        const struct {
            const char* Login;
            const char* FullName;
            const char* Comment;
        } accounts[] = {
            {"batchdupont", "BATCHDUPONT paul", "KOVA;a;b;c;d;e;11;f;03/04/2011"},
            {"batchoeillet", "\xC5\x92ILLETBATCH Jean-Luc",
             "KOVA;\xC5\x81ukasz \xE2\x9C\x93;b;c;d;e;11;f;03/11/2011;\xC3\xB1"},
            {"batchfree", "BATCHLIBRE Luc", "KOVA;a;b;c;d;e;10;f;01/01/2013"},
        };
        std::string dns;
        for (const auto& account : accounts) {
            const std::string dn = "CN=" + std::string(account.Login) + "," + users;
            dns += " " + Quoted(dn);
            ldif += "dn: " + dn + "\nobjectClass: user\nsAMAccountName: " + account.Login +
                    "\ndisplayName: " + account.FullName + "\ncomment: " + account.Comment + "\n\n";
        }
        // A user who may read the accounts but not change them, with a
        // password made up for this run.
        std::random_device random;
        // The fixed beginning brings a capital, a small letter, a digit and a sign, so that the
        // password meets the server's usual rules on complexity whatever the random letters are.
        std::string password = "Lb1!";
        for (int i = 0; i < 16; ++i) {
            password += static_cast<char>('a' + random() % 26);
        }
        std::string quotedUtf16;
        // Active Directory takes unicodePwd as the password between double quotes, in UTF-16 with
        // the low byte first. The characters here are all ASCII, so a zero byte after each is the
        // whole conversion.
        for (const char c : "\"" + password + "\"") {
            quotedUtf16 += c;
            quotedUtf16 += '\0';
        }
        readerDn = "CN=lecteurbatch," + users;
        dns += " " + Quoted(readerDn);
        ldif += "dn: " + readerDn +
                "\nobjectClass: user\nsAMAccountName: lecteurbatch\nuserAccountControl: 512\n"
                "unicodePwd:: " +
                Base64Encode(quotedUtf16) + "\n\n";
        readerPassword = folder.Write("lecteur", password + "\n");
        // Only the owner may read it: otherwise the run would begin its error text with a warning
        // about the file, and the test expects the refusal at the very start.
        fs::permissions(readerPassword, fs::perms::owner_read | fs::perms::owner_write,
                        fs::perm_options::replace);
        const std::string file = folder.Write("comptes.ldif", ldif);
        // Set before the accounts are added, so that TearDown removes those that were created even
        // if ldapadd stops halfway.
        ownDns = dns;
        // Removes what an interrupted earlier run may have left. With -c ldapdelete goes on after
        // an account that does not exist, and its status is not looked at, since finding none is
        // the normal case.
        Shell("ldapdelete -c " + Bind() + dns + " >/dev/null 2>&1");
        // Fatal only inside this function: the caller wraps the call in ASSERT_NO_FATAL_FAILURE so
        // that the test stops too.
        ASSERT_EQ(Shell("ldapadd " + Bind() + " -f " + Quoted(file) + " >/dev/null"), 0);
        // The surnames are typed in small letters with one capital, while the directory and the
        // report have them in capitals. The last person has no account.
        csv = folder.Write("personnes.csv", "NOM;PRENOM;NE(E) LE\n"
                                            "Batchdupont;Paul;03/04/2011\n"
                                            "\xC5\x92illetbatch;Jean-Luc;03/11/2011\n"
                                            "BATCHNOUVEAU;Arthur;09/09/2012\n");
    }

    void TearDown() override {
        // Empty when the test was skipped or made no accounts; Bind must not be called in the
        // first case, as `dc` is null.
        if (!ownDns.empty()) {
            Shell("ldapdelete -c " + Bind() + ownDns + " >/dev/null 2>&1");
        }
    }

    // at() throws for a name that dc.env does not hold, which fails the test instead of running a
    // command with an empty argument.
    std::string Env(const std::string& name) const { return dc->at(name); }
    // An independent client's options: ldapsearch and friends as administrator.
    std::string Bind() const {
        return "-H " + Quoted(Env("LDAPI_URI")) + " -x -D " + Quoted(Env("ADMIN_DN")) + " -y " +
               Quoted(Env("PASSWORD_FILE"));
    }
    // The test's accounts as ldapsearch reads them.
    TEntries ReadBack() const {
        std::string output;
        // The filter takes logins that begin with batch, so the reader account, lecteurbatch, is
        // not among the results. Without wrapping and comments, the output is one line for each
        // attribute.
        EXPECT_EQ(Shell("ldapsearch -LLL -o ldif-wrap=no " + Bind() + " -b " +
                            Quoted(Env("BASE_DN")) +
                            " '(sAMAccountName=batch*)' sAMAccountName displayName comment",
                        &output),
                  0);
        return ReadLdif(output);
    }
    // The batch mode as an administrator over StartTLS.
    std::vector<std::string> Arguments(std::vector<std::string> more) const {
        // Everything an import needs. An undo takes no person file, so the test builds that
        // command line by itself.
        std::vector<std::string> arguments = {
            Env("LDAP_URI"),      "--ca-file",     Env("CA_FILE"),
            "--bind-dn",          Env("ADMIN_DN"), "--password-file",
            Env("PASSWORD_FILE"), "--import",      csv,
            "--encoding",         "UTF-8"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return arguments;
    }
    // The report lines of this test's accounts and persons, sorted.
    static std::vector<std::string> OwnLines(const std::string& report) {
        std::vector<std::string> own;
        for (const std::string& line : CsvLines(report)) {
            // Accounts are known by their login, which follows a comma, and the person who was not
            // found by the capitals of the surname. The directory holds other accounts that say
            // nothing about this test.
            if (line.find(",batch") != std::string::npos ||
                line.find("BATCH") != std::string::npos) {
                own.push_back(line);
            }
        }
        // Sorted because the order in which the server lists its accounts is not part of what is
        // checked.
        std::sort(own.begin(), own.end());
        return own;
    }

    const std::map<std::string, std::string>* dc = nullptr;
    TTempFolder folder;
    std::string csv;
    std::string readerDn;
    std::string readerPassword;
    std::string ownDns; // the accounts to remove at the end, quoted
};

// Every check goes through ldapsearch and not through the program, so that a value that was
// written wrongly and read back wrongly in the same manner would still be seen.
TEST_F(BatchModeDirectoryTest, DirectoryApplyThenLdapsearchThenNothingPending) {
    ASSERT_NO_FATAL_FAILURE(CreateAccounts());
    const TEntries before = ReadBack();
    ASSERT_EQ(before.size(), 3u);

    // Without --apply nothing is written; a user who may only read gets an error.
    const TRun plan = Batch(Arguments({"--report", "-"}));
    EXPECT_EQ(plan.Exit, BatchSuccess) << plan.Err;
    EXPECT_EQ(plan.Err, "");
    const std::vector<std::string> expected = {
        "account,batchdupont,BATCHDUPONT,paul,03/04/2011,BATCHDUPONT,Paul,03/04/2011,2,0",
        "account,batchfree,BATCHLIBRE,Luc,01/01/2013,,,,0,0",
        "account,batchoeillet,ŒILLETBATCH,Jean-Luc,03/11/2011,OEILLETBATCH,Jean-Luc,03/11/2011,3,0",
        "not-found,,,,,BATCHNOUVEAU,Arthur,09/09/2012,,",
    };
    EXPECT_EQ(OwnLines(plan.Out), expected);
    // The same persons and the same corrections, but bound as the account that may only read: the
    // server refuses the write, not the program.
    const TRun refused = Batch({Env("LDAP_URI"), "--ca-file", Env("CA_FILE"), "--bind-dn", readerDn,
                                "--password-file", readerPassword, "--import", csv, "--encoding",
                                "UTF-8", "--apply"});
    EXPECT_EQ(refused.Exit, BatchWriteFailed) << refused.Err;
    // Stops at the prefix batch because either of the two accounts to correct may be the first one
    // tried.
    EXPECT_TRUE(refused.Err.starts_with("Erreur 5 en modifiant le compte batch")) << refused.Err;
    // The system's text, then what the server said and what to do.
    EXPECT_NE(refused.Err.find("\nAccès refusé\nLe serveur a répondu ("), std::string::npos)
        << refused.Err;
    EXPECT_NE(refused.Err.find("connectez-vous avec --bind-dn"), std::string::npos) << refused.Err;
    EXPECT_TRUE(refused.Err.ends_with("\n\n" + Summary0)) << refused.Err;
    // Read again after the plan and after the refused writes: neither may have changed anything.
    EXPECT_EQ(ReadBack(), before);

    // --apply: the full names and field 6 of the comments, nothing else.
    const TRun apply = Batch(Arguments({"--apply"}));
    EXPECT_EQ(apply.Exit, BatchSuccess) << apply.Err;
    EXPECT_EQ(apply.Err, "2 changements de nom effectués\n");
    TEntries after = ReadBack();
    EXPECT_EQ(after["batchdupont"]["displayName"], "BATCHDUPONT Paul");
    EXPECT_EQ(after["batchdupont"]["comment"], "KOVA;a;b;c;d;e;11;f;03/04/2011");
    EXPECT_EQ(after["batchoeillet"]["displayName"], "OEILLETBATCH Jean-Luc");
    // Field 6 goes from 11 to 12 as Œ becomes OE, while the letters outside Windows-1252 around it
    // keep their form.
    EXPECT_EQ(after["batchoeillet"]["comment"], "KOVA;Łukasz ✓;b;c;d;e;12;f;03/11/2011;ñ");
    EXPECT_EQ(after["batchfree"], before.at("batchfree"));

    // The same file again: nothing pending.
    const TRun second = Batch(Arguments({"--report", "-", "--apply"}));
    EXPECT_EQ(second.Exit, BatchSuccess) << second.Err;
    EXPECT_EQ(second.Err, Summary0);
    EXPECT_EQ(
        OwnLines(second.Out),
        (std::vector<std::string>{
            "account,batchdupont,BATCHDUPONT,Paul,03/04/2011,BATCHDUPONT,Paul,03/04/2011,1,0",
            "account,batchfree,BATCHLIBRE,Luc,01/01/2013,,,,0,0",
            "account,batchoeillet,OEILLETBATCH,Jean-Luc,03/11/2011,OEILLETBATCH,Jean-Luc,03/11/"
            "2011,1,0",
            "not-found,,,,,BATCHNOUVEAU,Arthur,09/09/2012,,",
        }));
    EXPECT_EQ(ReadBack(), after);

    // The first --apply undone: ldapsearch reads back what was there before.
    ASSERT_FALSE(apply.Journal.empty());
    // No --journal is given, neither here nor for the --apply: both use the default journal, in
    // the state folder that this test process set for itself.
    const TRun undo =
        Batch({Env("LDAP_URI"), "--ca-file", Env("CA_FILE"), "--bind-dn", Env("ADMIN_DN"),
               "--password-file", Env("PASSWORD_FILE"), "--undo", apply.Journal, "--apply"});
    EXPECT_EQ(undo.Exit, BatchSuccess) << undo.Err;
    EXPECT_EQ(ReadBack(), before);
}

#ifdef CONCORDIX_EXECUTABLE
// Neither an ldaprc in the current folder nor LDAPTLS_REQCERT in the
// environment turns the certificate check off: without --ca-file the DC's
// self-signed certificate is refused, and the message says what to do.
TEST_F(BatchModeDirectoryTest, DirectoryCertificateCheckCannotBeTurnedOff) {
    if (dc == nullptr) {
        GTEST_SKIP() << "CONCORDIX_TEST_DC is not set";
    }
    // OpenLDAP clients read a file of this name in the current folder, which is why the command
    // below starts with cd.
    folder.Write("ldaprc", "TLS_REQCERT never\n");
    const std::string persons = folder.Write("personnes.csv", "NOM;PRENOM\nMARTIN;Jean\n");
    // The two addresses reach TLS in different ways, after an ordinary connection for one and from
    // the first byte for the other. The check has to hold for both.
    for (const std::string& uri : {Env("LDAP_URI"), Env("LDAPS_URI")}) {
        for (const std::string environment : {"", "LDAPTLS_REQCERT=never "}) {
            SCOPED_TRACE(uri + " " + environment);
            // LDAPTLS_CACERT is removed so that a setting of the machine cannot make the
            // certificate trusted and the test fail for another reason.
            const std::string command =
                "cd " + Quoted(folder.path.string()) + " && env -u LDAPTLS_CACERT " + environment +
                "'" + CONCORDIX_EXECUTABLE + "' " + Quoted(uri) + " --bind-dn " +
                Quoted(Env("ADMIN_DN")) + " --password-file " + Quoted(Env("PASSWORD_FILE")) +
                " --import " + Quoted(persons) + " </dev/null >/dev/null 2>" +
                Quoted(folder / "stderr");
            const int status = std::system(command.c_str());
            EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, BatchDirectoryUnreadable);
            const std::string err = ReadFile(folder / "stderr");
            EXPECT_NE(err.find("Le certificat du serveur n’est pas digne de confiance"),
                      std::string::npos)
                << err;
            EXPECT_NE(err.find("--ca-file"), std::string::npos) << err;
        }
    }
}
#endif

#ifdef CONCORDIX_EXECUTABLE
// The authorities the machine's LDAP clients trust are trusted here too, as
// ldapsearch trusts them: TLS_CACERT in an ldaprc of the current folder or of
// HOME, or LDAPTLS_CACERT, with no --ca-file; --ca-file adds its own to
// theirs. With none of them, the DC's certificate is refused.
TEST_F(BatchModeDirectoryTest, DirectoryTrustsTheAuthoritiesOfTheLdapSettings) {
    const std::string persons = folder.Write("personnes.csv", "NOM;PRENOM\nMARTIN;Jean\n");
    // The authority that signed the DC's certificate. Each case puts it in one of the places, or
    // in none.
    const std::string dcAuthority = Env("CA_FILE");
    // Authorities that did not sign the DC's certificate.
    const std::string others = "/etc/ssl/certs/ca-certificates.crt";
    const struct {
        const char* Name;
        std::string CurrentRc; // TLS_CACERT of ./ldaprc, none when empty
        std::string HomeRc;    // TLS_CACERT of $HOME/.ldaprc
        std::string Environment;
        std::string CaFile;
        int Exit;
    } cases[] = {
        {"ldaprc in the current folder", dcAuthority, "", "", "", BatchSuccess},
        {"ldaprc in HOME", "", dcAuthority, "", "", BatchSuccess},
        {"LDAPTLS_CACERT", "", "", "LDAPTLS_CACERT=" + Quoted(dcAuthority), "", BatchSuccess},
        {"--ca-file beside other authorities", others, "", "", dcAuthority, BatchSuccess},
        {"the ldaprc's authority beside --ca-file", dcAuthority, "", "", others, BatchSuccess},
        {"none of them", "", "", "", "", BatchDirectoryUnreadable},
    };
    // Gives each case its own pair of folders, so that a settings file written for one is not
    // found by the next.
    int index = 0;
    for (const auto& c : cases) {
        const fs::path current = folder.path / ("courant" + std::to_string(index));
        // The index moves on here, after both names of the case have used the same value.
        const fs::path home = folder.path / ("maison" + std::to_string(index++));
        fs::create_directories(current);
        fs::create_directories(home);
        if (!c.CurrentRc.empty()) {
            std::ofstream(current / "ldaprc") << "TLS_CACERT " << c.CurrentRc << "\n";
        }
        if (!c.HomeRc.empty()) {
            std::ofstream(home / ".ldaprc") << "TLS_CACERT " << c.HomeRc << "\n";
        }
        for (const std::string& uri : {Env("LDAP_URI"), Env("LDAPS_URI")}) {
            SCOPED_TRACE(std::string(c.Name) + " " + uri);
            // The variables that could bring settings from the machine are removed and HOME is
            // replaced, so the places described by the case are the only ones of the user that
            // count. The case's own variable comes after them and is set last.
            const std::string command =
                "cd " + Quoted(current.string()) +
                " && env -u LDAPTLS_CACERT -u LDAPTLS_CACERTDIR -u LDAPRC -u LDAPCONF HOME=" +
                Quoted(home.string()) + " " + c.Environment + " '" + CONCORDIX_EXECUTABLE + "' " +
                Quoted(uri) + (c.CaFile.empty() ? "" : " --ca-file " + Quoted(c.CaFile)) +
                " --bind-dn " + Quoted(Env("ADMIN_DN")) + " --password-file " +
                Quoted(Env("PASSWORD_FILE")) + " --import " + Quoted(persons) +
                " </dev/null >/dev/null 2>" + Quoted(folder / "stderr");
            const int status = std::system(command.c_str());
            const std::string err = ReadFile(folder / "stderr");
            EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.Exit) << err;
            // Only the case without any authority fails, and it must fail because of the
            // certificate and not for some other reason that would give the same status.
            if (c.Exit != BatchSuccess) {
                EXPECT_NE(err.find("Le certificat du serveur n’est pas digne de confiance"),
                          std::string::npos)
                    << err;
            }
        }
    }
}
#endif

TEST_F(BatchModeDirectoryTest, DirectoryWrongPasswordIsUnreadable) {
    const std::string wrong = folder.Write("faux", "Faux-mot-de-passe1\n");
    // Restricted to its owner so that no warning about the file comes ahead of the message, whose
    // beginning and number of lines are checked exactly.
    fs::permissions(wrong, fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::replace);
    const TRun run =
        Batch({Env("LDAP_URI"), "--ca-file", Env("CA_FILE"), "--bind-dn", Env("ADMIN_DN"),
               "--password-file", wrong, "--import", Fixtures + "/persons.csv", "--apply"});
    EXPECT_EQ(run.Exit, BatchDirectoryUnreadable);
    // The two lines of the message, then the server, what it said and what to do.
    const std::string start = "Erreur lors de la lecture des utilisateurs du domaine.\n" +
                              Windows1252ToUtf8(SystemErrorText(ErrorLogonFailure)) +
                              "\nLe serveur " + Env("LDAP_URI") + ":389 a répondu (";
    EXPECT_TRUE(run.Err.starts_with(start)) << run.Err;
    EXPECT_TRUE(
        run.Err.ends_with(") : vérifiez --bind-dn (" + Env("ADMIN_DN") + ") et le mot de passe.\n"))
        << run.Err;
    // Three line feeds for three lines: the general sentence, the system's text for a refused
    // logon, and the server's answer with the advice.
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 3) << run.Err;
}

} // namespace
