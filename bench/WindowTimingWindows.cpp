// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// The Windows window with 100 000 accounts, as WindowTiming.cpp times the Qt
// one: the directory read alone, then start-up to a shown and painted window
// (the accounts read from an LDIF file), and header click sorts, each to the
// list painted again. Prints the times.
// Run under Wine on a display with a window manager (openbox): wine
// build-windows/WindowTimingWindows.exe. Without one, Wine waits 2 s for each
// window it hides (the write's progress) to be withdrawn.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "TimingDirectory.h"
#include "accounts/AccountDirectory.h"
#include "reconcile/AccountRecords.h"
#include "reconcile/WorkState.h"
#include "support/ScriptedUserInterface.h"
#include "win32/FConcordix.h"

namespace {

constexpr int AccountCount = 100'000;

double Milliseconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
        .count();
}

std::unique_ptr<TAccountDatabase> Open(const std::string& directory) {
    TDirectoryOptions options;
    options.Directory = directory;
    std::unique_ptr<TAccountDatabase> database;
    OpenAccountDatabase(options, database);
    return database;
}

} // namespace

int main() {
    const std::string directory = MakeTimingDirectory(AccountCount);
    TScriptedUserInterface ui;

    // The directory alone: what the window waits for before it has rows.
    auto start = std::chrono::steady_clock::now();
    {
        std::unique_ptr<TAccountDatabase> database = Open(directory);
        const std::vector<TAccountRecord> records = LoadAccountRecords(*database, ui);
        std::printf("reading the LDIF directory, %zu accounts: %.0f ms\n", records.size(),
                    Milliseconds(start));
    }
    const double reading = Milliseconds(start);

    start = std::chrono::steady_clock::now();
    TFormConcordix form(Open(directory), 0, &ui);
    ShowWindow(form.Handle(), SW_SHOW);
    UpdateWindow(form.Handle());
    const double shown = Milliseconds(start);
    std::printf("start-up to a shown window, %d accounts: %.0f ms, of which after the directory "
                "was read: %.0f ms\n",
                static_cast<int>(form.State().Accounts().size()), shown, shown - reading);

    for (int column : {1, 2, 0, 0, 4}) {
        start = std::chrono::steady_clock::now();
        form.MainForm().SortAccountsByColumn(column);
        UpdateWindow(form.ListViewUsers);
        std::printf("header click on column %d: %.1f ms\n", column, Milliseconds(start));
    }
    // The core's share: the same sorts without the window.
    for (int column : {1, 2, 4}) {
        start = std::chrono::steady_clock::now();
        form.State().SortAccountsByColumn(column);
        std::printf("the core's sort on column %d alone: %.1f ms\n", column, Milliseconds(start));
    }
    // The write of many rows, journaled, its progress shown as a user sees it.
    const std::string persons = MakePendingPersonFile(TimedWriteRows);
    TCommandLine journaled; // as the window is started on this directory
    journaled.Directory.Directory = directory;
    journaled.JournalFile = directory + ".journal";
    const std::string& journal = journaled.JournalFile;
    form.MainForm().SetJournal(journaled);
    form.MainForm().OpenFile(persons);
    ui.Answers = {Answer::Yes};
    start = std::chrono::steady_clock::now();
    form.MainForm().WriteChanges();
    std::printf("writing %d rows of the LDIF directory, journaled: %.0f ms\n", TimedWriteRows,
                Milliseconds(start));
    std::filesystem::remove(persons);
    std::filesystem::remove(journal);
    ui.DefaultAnswer = Answer::No;
    std::filesystem::remove(directory);
    return 0;
}
