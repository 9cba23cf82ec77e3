// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// The batch mode as a whole process, as a script runs it: each run is a
// child process of its own, with its CPU time and its peak resident memory
// (the whole process's, start-up included) taken from the system's
// accounting, beside the floors measured in the same run:
// - --apply on an LDIF directory of 100 000 accounts (1 000 000 with
//   CONCORDIX_BENCH_ACCOUNTS=1000000), one person in five to correct, beside
//   `cp` of the same file;
// - --report on a 200 MB person CSV (CONCORDIX_BENCH_MB to change it), beside
//   `awk -F';'` splitting the same file into its fields.
// Run: build-release/bench/BatchRunBench
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

const fs::path Folder = fs::temp_directory_path() / "concordix-batch-run-bench";

std::size_t EnvNumber(const char* name, std::size_t otherwise) {
    const char* text = std::getenv(name);
    return text != nullptr ? std::strtoul(text, nullptr, 10) : otherwise;
}

// What the system counted of one finished child.
struct TChildRun {
    int Exit = -1;
    double CpuSeconds = 0;
    double PeakMiB = 0;
};

TChildRun Run(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    TChildRun run;
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        struct rusage usage {};
        if (wait4(child, &status, 0, &usage) == child && WIFEXITED(status)) {
            run.Exit = WEXITSTATUS(status);
        }
        run.CpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        run.PeakMiB = static_cast<double>(usage.ru_maxrss) / 1024;
    }
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

// Times the child with the benchmark's manual clock (its CPU seconds: the
// machine is shared) and reports its peak against the input's size.
void Measure(benchmark::State& state, const std::vector<std::string>& arguments,
             const fs::path& input, const std::function<void()>& before = {}) {
    const double inputMiB = static_cast<double>(fs::file_size(input)) / (1 << 20);
    TChildRun run;
    for (auto _ : state) {
        if (before) {
            before();
        }
        run = Run(arguments);
        if (run.Exit != 0) {
            state.SkipWithError(("exit " + std::to_string(run.Exit)).c_str());
            return;
        }
        state.SetIterationTime(run.CpuSeconds);
    }
    state.counters["input_MiB"] = inputMiB;
    state.counters["peak_MiB"] = run.PeakMiB;
    state.counters["peak_per_input_byte"] = run.PeakMiB / inputMiB;
}

std::size_t Accounts() {
    return EnvNumber("CONCORDIX_BENCH_ACCOUNTS", 100'000);
}

// The directory and its person file: written once, line by line.
const fs::path& Directory() {
    static const fs::path path = [] {
        fs::create_directories(Folder);
        const fs::path ldif = Folder / "annuaire.ldif";
        std::ofstream out(ldif, std::ios::binary);
        std::ofstream persons(Folder / "personnes.csv", std::ios::binary);
        out << "version: 1\n\n";
        persons << "NOM;PRENOM;Pr\xE9nom 2;Pr\xE9nom 3;NE(E) LE;DIV.\r\n";
        for (std::size_t i = 0; i < Accounts(); ++i) {
            out << "dn: CN=u" << i << ",OU=Eleves,DC=college,DC=test\nobjectClass: user\n"
                << "sAMAccountName: u" << i << "\ndisplayName: NOM" << i << " Jean\n"
                << "comment: KOVA;E;2026;3;" << i << ";x;0;y;01/02/2010;z\n"
                << "userAccountControl: 512\n\n";
            if (i % 5 == 0) {
                persons << "NOM" << i << ";JEAN;;;01/02/2010;6A\r\n";
            }
        }
        return ldif;
    }();
    return path;
}

const fs::path Working = Folder / "annuaire-run.ldif";

void Restore() {
    fs::copy_file(Directory(), Working, fs::copy_options::overwrite_existing);
    fs::remove(Folder / "journal.jsonl");
}

void BM_ApplyLdif(benchmark::State& state) {
    Directory();
    Measure(state,
            {CONCORDIX_EXECUTABLE, Working.string(), "--import",
             (Folder / "personnes.csv").string(), "--journal", (Folder / "journal.jsonl").string(),
             "--report", (Folder / "rapport.csv").string(), "--apply"},
            Directory(), Restore);
    state.counters["accounts"] = static_cast<double>(Accounts());
}

void BM_CopyFloor(benchmark::State& state) {
    Measure(state, {"cp", Directory().string(), Working.string()}, Directory());
}

const fs::path& PersonFile() {
    static const fs::path path = [] {
        const char* const surnames[] = {"MARTIN", "BERNARD", "DUBOIS", "THOMAS",
                                        "ROBERT", "RICHARD", "PETIT",  "DURAND",
                                        "LEROY",  "MOREAU",  "SIMON",  "LAURENT"};
        const char* const givenNames[] = {"Jean", "Marie", "H\xE9l\xE8ne", "Luc",
                                          "Anne", "Paul",  "Chlo\xE9"};
        fs::create_directories(Folder);
        const fs::path csv = Folder / "personnes-200.csv";
        std::ofstream out(csv, std::ios::binary);
        out << "NOM;PRENOM;Pr\xE9nom 2;Pr\xE9nom 3;NE(E) LE;DIV.\r\n";
        const std::size_t size = EnvNumber("CONCORDIX_BENCH_MB", 200) << 20;
        for (std::size_t i = 0; static_cast<std::size_t>(out.tellp()) < size; ++i) {
            out << surnames[i % 12] << i % 9973 << ';' << givenNames[i % 7] << ";;;" << 1 + i % 28
                << "/0" << 1 + i % 9 << "/20" << 10 + i % 6 << ";6A\r\n";
        }
        return csv;
    }();
    return path;
}

std::size_t Rows(const fs::path& csv) {
    std::ifstream in(csv, std::ios::binary);
    std::size_t rows = 0;
    for (std::string line; std::getline(in, line);) {
        ++rows;
    }
    return rows - 1;
}

void BM_CsvReport(benchmark::State& state) {
    const fs::path demo = fs::path(CONCORDIX_SOURCE) / "demo" / "annuaire-demo.ldif";
    fs::copy_file(demo, Folder / "demo.ldif", fs::copy_options::overwrite_existing);
    Measure(state,
            {CONCORDIX_EXECUTABLE, (Folder / "demo.ldif").string(), "--import",
             PersonFile().string(), "--report", (Folder / "rapport-200.csv").string()},
            PersonFile());
    state.counters["rows_per_s"] = benchmark::Counter(
        static_cast<double>(Rows(PersonFile())) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_AwkSplitFloor(benchmark::State& state) {
    Measure(state, {"awk", "-F;", "{ n += NF } END { print n }", PersonFile().string()},
            PersonFile());
}

BENCHMARK(BM_CopyFloor)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyLdif)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AwkSplitFloor)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CsvReport)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
