// Writing corrections into an LDIF directory of 100 000 accounts: a run of
// 2 000 and of 20 000 corrections through ApplyChanges, beside the one-pass
// reference (under the file's lock: read the file once, parse it once, make
// the same changes, write it once), which gives the same bytes.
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
#include "reconcile/ScriptedUserInterface.h"
#include "reconcile/WorkState.h"
#include "reconcile/WriteChanges.h"
#include "text/ReplacedFile.h"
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
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = Restore();
        TScriptedUserInterface ui;
        TWorkState work(ui);
        for (int i = 0; i < AccountCount; i += Step(corrections)) {
            work.AddAccount(Login(i), Surname(i), "Jean", "01/02/2010");
            work.PairImportedPerson(Surname(i), "JEAN", "01/02/2010");
        }
        state.ResumeTiming();
        std::unique_ptr<TAccountDatabase> database;
        if (TLdifAccountDatabase::Open(path, 1000, database) != 0) {
            state.SkipWithError("open failed");
            return;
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
// With state.range(1) set, first opens the directory as every run does (the
// accounts read for the window or the batch run), as BM_ApplyChanges does.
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
            if (TLdifAccountDatabase::Open(path, 1000, database) != 0) {
                state.SkipWithError("open failed");
                return;
            }
        }
        std::string text;
        std::vector<TLdifEntry> entries;
        std::size_t line = 0;
        TLockedFile lock;
        if (LockDirectoryFile(path, lock) != 0 || lock.Read(text) != 0 ||
            ParseLdif(text, entries, line) != 0) {
            state.SkipWithError("read failed");
            return;
        }
        std::string out;
        out.reserve(text.size() + text.size() / 8);
        std::size_t copied = 0;
        for (const TLdifEntry& entry : entries) {
            const TLdifLine* name = entry.Find("sAMAccountName");
            const auto found = name == nullptr ? wanted.end() : wanted.find(name->Value);
            if (found == wanted.end()) {
                continue;
            }
            const TLdifLine* fullName = entry.Find("displayName");
            const TLdifLine* comment = entry.Find("comment");
            const std::string surname = Surname(found->second);
            out.append(text, copied, fullName->Begin - copied);
            out += LdifAttributeLine("displayName", surname + " JEAN");
            out.append(text, fullName->End, comment->Begin - fullName->End);
            out += LdifAttributeLine(
                "comment",
                ReplaceSurnameLengthField(comment->Value, static_cast<int>(surname.size())));
            copied = comment->End;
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

BENCHMARK(BM_OnePassReference)
    ->ArgNames({"corrections", "open"})
    ->Args({2000, 0})
    ->Args({20000, 0})
    ->Args({2000, 1})
    ->Args({20000, 1})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyChanges)->Arg(2000)->Arg(20000)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
