// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "text/TextFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "support/TempFolder.h"
#include "text/FileName.h"
#include "text/SystemError.h"

namespace {

namespace fs = std::filesystem;

// Checks the path from a file or standard input to lines of text: how breaks and NUL bytes cut the
// text, which error code each failure gives, and which system text goes with a code. The tests of
// this fixture share a temporary folder helper that writes their input files. Readers return 0 on
// success and give their result through the last parameter, which has to be empty after a failure.
class TextFileTest : public testing::Test {
protected:
    TTempFolder temp;
    // Refers into temp, so temp has to stay declared before it: members are initialised in that
    // order.
    const fs::path& folder = temp.path;

    std::string Write(const std::string& name, const std::string& bytes) {
        return temp.Write(name, bytes);
    }
};

TEST_F(TextFileTest, SplitsLines) {
    // CR LF counts as one break, and a CR or an LF alone as one each, so LF CR leaves an empty
    // line between. The strings holding a NUL are built with their length, since a literal alone
    // would stop at the NUL.
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"empty", "", {}},
        {"one line no break", "a", {"a"}},
        {"final LF adds nothing", "a\n", {"a"}},
        {"CR LF", "a\r\nb\r\n", {"a", "b"}},
        {"lone CR", "a\rb", {"a", "b"}},
        {"LF CR is two breaks", "a\n\rb", {"a", "", "b"}},
        {"empty lines kept", "\n\na", {"", "", "a"}},
        {"NUL ends the text", std::string("a\nb\0c\nd", 7), {"a", "b"}},
        {"NUL first", std::string("\0abc", 4), {}},
        {"CR at end", "a\r", {"a"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitLines(c.text), c.lines) << c.name;
    }
}

TEST_F(TextFileTest, ReadsAFile) {
    std::vector<std::string> lines;
    EXPECT_EQ(ReadTextFile(Write("f.csv", "NOM;PRENOM\r\nDupont;Jean\r\n"), lines), 0);
    EXPECT_EQ(lines, (std::vector<std::string>{"NOM;PRENOM", "Dupont;Jean"}));
}

TEST_F(TextFileTest, ErrorCodes) {
    // The stale entry shows that a failed read empties the list instead of leaving the lines of an
    // earlier file.
    std::vector<std::string> lines{"stale"};
    EXPECT_EQ(ReadTextFile((folder / "missing.csv").string(), lines), ErrorFileNotFound);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(ReadTextFile((folder / "nofolder" / "x.csv").string(), lines), ErrorPathNotFound);
    EXPECT_EQ(ReadTextFile(folder.string(), lines), ErrorNotARegularFile);
    EXPECT_EQ(ReadTextFile("", lines), ErrorPathNotFound);
#ifndef _WIN32
    // Root reads a file whatever its permission bits, so the refusal can only be seen under
    // another user.
    if (geteuid() != 0) {
        const std::string locked = Write("locked.csv", "x");
        fs::permissions(locked, fs::perms::none);
        EXPECT_EQ(ReadTextFile(locked, lines), ErrorAccessDenied);
    }
#endif
}

#ifndef _WIN32 // Linux's own devices and pipes
// Only regular files are read: a device may never end, a pipe never start.
TEST_F(TextFileTest, RefusesWhatIsNotARegularFile) {
    const std::string fifo = folder / "tube";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The null device would pass for an empty file, and opening a pipe without a writer can block,
    // so the refusal has to come from the kind of file and not from what a read gives.
    for (const std::string& path : {std::string("/dev/zero"), std::string("/dev/null"), fifo}) {
        std::string bytes;
        EXPECT_EQ(ReadWholeFile(path, bytes), ErrorNotARegularFile) << path;
        EXPECT_TRUE(bytes.empty());
    }
    EXPECT_NE(SystemErrorText(ErrorNotARegularFile).find("pas un fichier ordinaire"),
              std::string::npos);
}
#endif

TEST(SystemErrorTest, FrenchTextsTrimmed) {
    // The literal is split because the c after E9 is a hexadecimal digit and would be taken into
    // the escape.
    EXPECT_EQ(SystemErrorText(2), "Le fichier sp\xE9"
                                  "cifi\xE9 est introuvable");
    EXPECT_EQ(SystemErrorText(5), "Acc\xE8s refus\xE9");
    EXPECT_EQ(SystemErrorText(2221), "Le nom d\x92utilisateur est introuvable");
    // A number without a text of its own still gives a message, with the number in it.
    EXPECT_EQ(SystemErrorText(99999), "Erreur syst\xE8me 99999");
}

} // namespace

namespace {

TEST(TextFileNameTest, ProgramTextNamesReachTheSystemInUtf8) {
    TTempFolder temp;
    const auto folder = temp.path / "\xC3\xA9l\xC3\xA8ves";
    std::filesystem::create_directories(folder);
    // The temporary stream closes at the end of this statement, so the line is written out before
    // ReadTextFile opens the file.
    std::ofstream(folder / "liste.csv") << "NOM;PRENOM\n";
    std::vector<std::string> lines;
    // The same folder named in Windows-1252: E9 and E8 have to become C3 A9 and C3 A8 for the file
    // to be found.
    const std::string programName = (temp.path / "\xE9l\xE8ves" / "liste.csv").string();
    EXPECT_EQ(ReadTextFile(TFileName::FromProgramText(programName).Path, lines), 0);
    EXPECT_EQ(lines.size(), 1u);
}

#ifndef _WIN32
// A NUL byte ends what is read from standard input, as it ends a file: an
// endless input (/dev/zero) ends at once. Read in a process of its own,
// whose standard input is the one given.
TEST(StandardInputTest, ReadingStopsAtANulByte) {
    TTempFolder temp;
    const struct {
        const char* name;
        std::string input;
        std::string read;
    } cases[] = {
        {"text, NUL, more", temp.Write("nul.csv", std::string("NOM\nMARTIN\n\0AUTRE\n", 18)),
         "NOM\nMARTIN\n"},
        {"endless zeros", "/dev/zero", ""},
        {"no NUL", temp.Write("plain.csv", std::string(100000, 'a')), std::string(100000, 'a')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // After fork the child's memory is its own, so what it read comes back through this file.
        const std::string out = temp / "read";
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (!std::freopen(c.input.c_str(), "rb", stdin)) {
                _exit(2);
            }
            std::string bytes;
            const int status = ReadStandardInput(bytes);
            // The temporary stream is destroyed, and so flushed, here; _exit below runs no
            // destructors.
            std::ofstream(out, std::ios::binary) << bytes;
            // _exit keeps the child from running the test program's exit handlers and from
            // flushing its copy of the output buffers a second time.
            _exit(status == 0 ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        std::string read;
        ASSERT_EQ(ReadWholeFile(out, read), 0);
        EXPECT_EQ(read, c.read);
    }
}
#endif

} // namespace
