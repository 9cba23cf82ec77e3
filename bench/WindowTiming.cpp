// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// The window with 100 000 accounts: start-up to a shown window (the accounts
// read from an LDIF file), a header click sort, a drop, and "Ouvrir" on a file
// of persons that take every other account (each row paired apart from the
// next). Prints the times and the resident memory once the window is shown.
// Run: QT_QPA_PLATFORM=offscreen build-release/bench/WindowTiming [--start-only]
//      [--accounts N]
// (--start-only stops once the window is shown: for a profile of the start;
// --accounts opens N accounts instead, N / 2 of them paired by "Ouvrir".)
#include <QApplication>
#include <QHeaderView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "TimingDirectory.h"
#include "accounts/AccountDirectory.h"
#include "qt/FConcordix.h"
#include "qt/ListView.h"
#include "reconcile/WorkState.h"
#include "support/ScriptedUserInterface.h"

namespace {

int AccountCount = 100'000;

// A line of /proc/self/status ("VmRSS", "VmHWM"): the resident memory.
std::string ProcStatus(const std::string& key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(key + ":", 0) == 0) {
            const std::size_t value = line.find_first_not_of(" \t", key.size() + 1);
            return value == std::string::npos ? line : line.substr(value);
        }
    }
    return "?";
}

// The CPU time the process has used so far, in milliseconds.
double CpuMilliseconds() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

double Milliseconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
        .count();
}

// "Ouvrir" on a file of every other account's person, in another order than
// the directory's: a change report of as many rows, none next to another, for
// the account list to show.
void ImportEveryOtherPerson(TFormConcordix& form, const std::string& csv) {
    {
        std::vector<int> accounts;
        for (int i = 0; i < AccountCount; i += 2) {
            accounts.push_back(i);
        }
        std::shuffle(accounts.begin(), accounts.end(), std::mt19937(7));
        std::ofstream out(csv, std::ios::binary);
        out << "NOM;PRENOM\n";
        for (const int i : accounts) {
            out << TimingSurname(i) << ';' << TimingGivenName(i) << '\n';
        }
    }
    const double cpu = CpuMilliseconds();
    const auto start = std::chrono::steady_clock::now();
    form.OpenFile(QString::fromStdString(csv));
    QApplication::processEvents();
    std::printf("\"Ouvrir\" on %d persons paired: %.0f ms (CPU %.0f ms), %d left not found\n",
                AccountCount / 2, Milliseconds(start), CpuMilliseconds() - cpu,
                static_cast<int>(form.State().NotFound().size()));
    std::filesystem::remove(csv);
}

// The write of many rows, journaled, its progress shown as a user sees it,
// in a window of its own (the same as WindowTimingWindows.cpp times).
void TimeTheWrite(TScriptedUserInterface& ui, const std::string& directory) {
    TDirectoryOptions options;
    options.Directory = directory;
    std::unique_ptr<TAccountDatabase> database;
    OpenAccountDatabase(options, database);
    TFormConcordix form(std::move(database), 0, &ui);
    form.show();
    const std::string persons = MakePendingPersonFile(TimedWriteRows);
    TCommandLine journaled; // as the window is started on this directory
    journaled.Directory.Directory = directory;
    journaled.JournalFile = directory + ".journal";
    const std::string& journal = journaled.JournalFile;
    form.MainForm().SetJournal(journaled);
    form.MainForm().OpenFile(persons);
    QApplication::processEvents();
    ui.Answers = {Answer::Yes};
    const double cpu = CpuMilliseconds();
    const auto start = std::chrono::steady_clock::now();
    form.MainForm().WriteChanges();
    QApplication::processEvents();
    std::printf("writing %d rows of the LDIF directory, journaled: %.0f ms (CPU %.0f ms)\n",
                TimedWriteRows, Milliseconds(start), CpuMilliseconds() - cpu);
    std::filesystem::remove(persons);
    std::filesystem::remove(journal);
    ui.DefaultAnswer = Answer::No;
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    bool startOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--start-only") {
            startOnly = true;
        } else if (argument == "--accounts" && i + 1 < argc) {
            AccountCount = std::stoi(argv[++i]);
        }
    }
    // The test file is not the program's work: its CPU time is left out.
    const double cpuMaking = CpuMilliseconds();
    const std::string directory = MakeTimingDirectory(AccountCount);
    const double cpuMade = CpuMilliseconds();
    TScriptedUserInterface ui;

    auto start = std::chrono::steady_clock::now();
    TDirectoryOptions options;
    options.Directory = directory;
    std::unique_ptr<TAccountDatabase> database;
    OpenAccountDatabase(options, database);
    std::printf("  of which opening the LDIF directory: %.0f ms\n", Milliseconds(start));
    TFormConcordix form(std::move(database), 0, &ui);
    form.show();
    QApplication::processEvents();
    std::printf("start-up to a shown window, %d accounts: %.0f ms\n",
                static_cast<int>(form.State().Accounts().size()), Milliseconds(start));
    std::printf("CPU from the process's start to a shown window: %.0f ms\n",
                CpuMilliseconds() - (cpuMade - cpuMaking));
    std::printf("resident memory with the window shown: %s (peak %s)\n",
                ProcStatus("VmRSS").c_str(), ProcStatus("VmHWM").c_str());
    if (startOnly) {
        std::filesystem::remove(directory);
        return 0;
    }

    for (int column : {1, 2, 0, 0, 4}) {
        start = std::chrono::steady_clock::now();
        form.MainForm().SortAccountsByColumn(column);
        QApplication::processEvents();
        std::printf("header click on column %d: %.1f ms\n", column, Milliseconds(start));
    }

    // A person carried back and forth between account rows: a drop from the
    // account list onto the not-found list, then one back onto a free row.
    const std::string csv = directory + ".csv";
    std::ofstream(csv, std::ios::binary) << "NOM;PRENOM\nMARTIN0;Jean\n";
    form.OpenFile(QString::fromStdString(csv));
    int from = 0;
    while (!form.State().Accounts()[static_cast<std::size_t>(from)].HasPerson) {
        ++from;
    }
    for (int i = 0; i < 4; ++i) {
        const int to = from == 0 ? 1 : 0;
        form.ListViewUsers->SelectRow(from);
        start = std::chrono::steady_clock::now();
        form.ListViewRebusDragDrop(form.ListViewUsers, QPoint(10, 1000));
        QApplication::processEvents();
        const double toRebus = Milliseconds(start);
        form.ListViewRebus->SelectRow(0);
        const QRect target =
            form.ListViewUsers->visualRect(form.ListViewUsers->model()->index(to, 2));
        start = std::chrono::steady_clock::now();
        form.ListViewUsersDragDrop(form.ListViewRebus, target.center());
        QApplication::processEvents();
        std::printf("drop onto the not-found list: %.2f ms, onto an account row: %.2f ms\n",
                    toRebus, Milliseconds(start));
        from = to;
    }
    std::filesystem::remove(csv);
    ImportEveryOtherPerson(form, directory + ".csv");
    TimeTheWrite(ui, directory);
    ui.DefaultAnswer = Answer::No;
    std::filesystem::remove(directory);
    return 0;
}
