// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <string>
#include <vector>

#include "accounts/AccountDirectory.h"
#include "text/TextEncoding.h"

// --column FIELD=HEADER: the header of a field's column in a CSV/TXT file.
struct TColumnName {
    std::string Field;  // NOM, PRENOM, PRENOM2, PRENOM3 or NE(E) LE
    std::string Header; // as given (UTF-8)
};

// The program's only configuration: where the directory is and how to bind,
// and, for the batch mode, the person file and what to do with it.
struct TCommandLine {
    TDirectoryOptions Directory;
    bool PasswordNeeded = false; // a simple bind: the password is asked for
    std::string PasswordFile;    // batch mode: the password's file (first line)
    bool Help = false;
    bool Version = false;
    std::string OpenFile; // window: a person file opened at start, as "Ouvrir" would

    // Batch mode, when ImportFile is given (path as given, UTF-8).
    std::string ImportFile;
    TextEncoding Encoding = EncodingWindows1252;
    std::vector<TColumnName> Columns; // each field once
    bool PairFirstGivenName = false;
    // Pairs by first given name whatever the birth dates, as the window does
    // (where the user checks the red rows).
    bool IgnoreBirthDates = false;
    std::string ReportFile;         // "-": standard output
    bool SpreadsheetReport = false; // --report-format tableur
    bool Suggest = false;           // the report's near-name suggestion columns
    bool Apply = false;

    // The journal of directory writes (window and batch mode); empty: the
    // default place.
    std::string JournalFile;
    // Batch mode: undo the run of the journal with this id instead of importing.
    std::string UndoRun;

    bool Batch() const { return !ImportFile.empty() || !UndoRun.empty(); }
};

// Parses the arguments after the program's name. On a bad command line
// returns false with `error` set (French, UTF-8).
bool ParseCommandLine(const std::vector<std::string>& arguments, TCommandLine& commandLine,
                      std::string& error);

// The long options the user is told of, "--" first, in the order of --help:
// the bash completion and the manual page name the same.
std::vector<std::string> CommandLineOptionNames();

// The usage text of --help (French, UTF-8), made from the options' table,
// within 80 columns (a console's width).
std::string UsageText();

// Each line of `text` (UTF-8) longer than `width` characters broken at its
// last spaces within the width, the rest going on below at the line's text
// column: after its leading spaces, or at the 26th column for an option's.
std::string WrappedAt(std::string_view text, std::size_t width);

// The text of --version: the version and the licence (French, UTF-8).
std::string VersionText();

// The longest password a password file may hold.
constexpr std::size_t MaxPasswordLength = 4096;

// The first line of a password file, as ldapsearch -y reads it: 0 or a
// Windows status (ErrorInvalidData for a first line longer than
// MaxPasswordLength or holding a NUL byte).
int ReadPasswordFile(const std::string& path, std::string& password);
