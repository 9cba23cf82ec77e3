// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// Writing corrections into an LDIF directory of 100 000 accounts: a run of
// 2 000 and of 20 000 corrections through ApplyChanges (alone, then with the
// opening and the reading of the accounts before it), beside the one-pass
// reference (under the file's lock: read the file once, parse it once as a
// stream, make the same changes as the entries come, write it once), which
// gives the same bytes.
// Run: build-release/bench/LdifWriteBench
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "accounts/LdifAccountDatabase.h"
#include "accounts/LdifFile.h"
#include "accounts/UComment.h"
#include "reconcile/AccountRecords.h"
#include "reconcile/WorkState.h"
#include "reconcile/WriteChanges.h"
#include "support/ScriptedUserInterface.h"
#include "system/ReplacedFile.h"
#include "text/TextFile.h"
#include "text/Windows1252.h"

namespace {

constexpr int AccountCount = 100'000;
const std::filesystem::path Folder =
    std::filesystem::temp_directory_path() / "concordix-ldif-write-bench";

std::string Login(int i) {
    return "u" + std::to_string(i);
}
std::string Surname(int i) {
    return "NOM" + std::to_string(i);
}

// The directory as an export gives it, and its path.
const std::string& Original() {
    static const std::string text = [] {
        std::string out = "version: 1\n\n";
        for (int i = 0; i < AccountCount; ++i) {
            out += "dn: CN=" + Login(i) + ",OU=Eleves,DC=college,DC=test\nobjectClass: user\n";
            out += "sAMAccountName: " + Login(i) + "\ndisplayName: " + Surname(i) + " Jean\n";
            // Field 6 (the surname's length) is wrong: a correction mends it.
            out += "comment: KOVA;E;2026;3;" + std::to_string(i) + ";x;0;y;01/02/2010;z\n";
            out += "userAccountControl: 512\n\n";
        }
        return out;
    }();
    return text;
}

std::string Restore() {
    std::filesystem::create_directories(Folder);
    const std::string path = (Folder / "annuaire.ldif").string();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << Original();
    return path;
}

// Corrections of every fiftieth (2 000) or every fifth (20 000) account: the
// given names in capitals (paired by the case pass), and field 6.
int Step(int corrections) {
    return AccountCount / corrections;
}

// What the reference wrote, by number of corrections.
std::unordered_map<int, std::string>& ReferenceBytes() {
    static std::unordered_map<int, std::string> bytes;
    return bytes;
}

void BM_ApplyChanges(benchmark::State& state) {
    const int corrections = static_cast<int>(state.range(0));
    std::string result;
    // Opened and read as every run does; timed only with state.range(1) set.
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = Restore();
        TScriptedUserInterface ui;
        TWorkState work(ui);
        for (int i = 0; i < AccountCount; i += Step(corrections)) {
            work.AddAccount(Login(i), Surname(i), "Jean", "01/02/2010");
            work.PairImportedPerson(Surname(i), "JEAN", "01/02/2010");
        }
        // With state.range(1) at 0, only the run of writes is timed.
        if (state.range(1) != 0) {
            state.ResumeTiming();
        }
        std::unique_ptr<TAccountDatabase> database;
        if (TLdifAccountDatabase::Open(path, 1000, database) != 0 ||
            LoadAccountRecords(*database, ui).size() != AccountCount) {
            state.SkipWithError("open failed");
            return;
        }
        if (state.range(1) == 0) {
            state.ResumeTiming();
        }
        ApplyChanges(work, ui, TWriteTarget{database.get()});
        state.PauseTiming();
        if (ui.Messages.size() != 1 || work.HasPendingChanges() ||
            ui.Messages[0].find("\n" + std::to_string(corrections) + " ") == std::string::npos) {
            state.SkipWithError(ui.Messages.front().c_str());
            return;
        }
        ReadWholeFile(path, result);
        state.ResumeTiming();
    }
    state.counters["corrections"] = corrections;
    state.counters["same_bytes_as_reference"] = result == ReferenceBytes()[corrections] ? 1 : 0;
}

// Reads and parses the file once, makes the same changes, writes it once.
// With state.range(1) set, first opens the directory and reads its accounts
// as every run does (for the window or the batch run), as BM_ApplyChanges
// does.
void BM_OnePassReference(benchmark::State& state) {
    const int corrections = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = Restore();
        std::unordered_map<std::string, int> wanted;
        for (int i = 0; i < AccountCount; i += Step(corrections)) {
            wanted.emplace(Login(i), i);
        }
        state.ResumeTiming();
        if (state.range(1) != 0) {
            std::unique_ptr<TAccountDatabase> database;
            TScriptedUserInterface ui;
            if (TLdifAccountDatabase::Open(path, 1000, database) != 0 ||
                LoadAccountRecords(*database, ui).size() != AccountCount) {
                state.SkipWithError("open failed");
                return;
            }
        }
        std::string text;
        TLockedFile lock;
        if (LockDirectoryFile(path, lock) != 0 || lock.Read(text) != 0) {
            state.SkipWithError("read failed");
            return;
        }
        // The entries stream out of the parser and the changed text is
        // written as they come.
        std::string out;
        out.reserve(text.size() + text.size() / 8);
        std::size_t copied = 0;
        TLdifFault fault;
        const int parsed = ParseLdif(
            text,
            [&](const TLdifEntryView& entry) {
                const TLdifLineView* name = entry.Find("sAMAccountName");
                const auto found =
                    name == nullptr ? wanted.end() : wanted.find(std::string(name->Value));
                if (found == wanted.end()) {
                    return;
                }
                const TLdifLineView* fullName = entry.Find("displayName");
                const TLdifLineView* comment = entry.Find("comment");
                const std::string surname = Surname(found->second);
                out.append(text, copied, fullName->Begin - copied);
                out += LdifAttributeLine("displayName", surname + " JEAN");
                out.append(text, fullName->End, comment->Begin - fullName->End);
                out += LdifAttributeLine(
                    "comment", ReplaceSurnameLengthField(std::string(comment->Value),
                                                         static_cast<int>(surname.size())));
                copied = comment->End;
            },
            fault);
        if (parsed != 0) {
            state.SkipWithError("parse failed");
            return;
        }
        out.append(text, copied, std::string::npos);
        if (lock.Replace(out) != 0) {
            state.SkipWithError("write failed");
            return;
        }
        ReferenceBytes()[corrections] = std::move(out);
    }
    state.counters["corrections"] = corrections;
}

// Both take the same cases: 2 000 and 20 000 corrections, without and with
// the opening.
void Cases(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgNames({"corrections", "open"})
        ->ArgsProduct({{2000, 20000}, {0, 1}})
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_OnePassReference)->Apply(Cases);
BENCHMARK(BM_ApplyChanges)->Apply(Cases);

} // namespace

BENCHMARK_MAIN();
