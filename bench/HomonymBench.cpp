// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// Long chains of homonyms: a directory with thousands of accounts of the
// same names (a generic "ELEVE Test" family, placeholders left by a
// migration) and a file of as many persons of those names, in another
// order. Each case runs at 10 000, 20 000 and 40 000 homonyms: twice the
// homonyms should take about twice the time (linear), not four times.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "batch/BatchModeReport.h"
#include "reconcile/WorkState.h"
#include "support/ScriptedUserInterface.h"

namespace {

// A distinct date for each of `count` persons.
std::string DateOf(int i) {
    return std::to_string(1 + i % 28) + "/" + std::to_string(1 + (i / 28) % 12) + "/" +
           std::to_string(1900 + i / (28 * 12));
}

struct THomonyms {
    TScriptedUserInterface Ui;
    TWorkState State{Ui};
    TPersonList File;
};

// `count` accounts "DUPONT Jean", each with its own date (or none with
// `noDates`), and the same persons shuffled, given names spelt `given`.
void Make(THomonyms& homonyms, int count, bool noDates, const char* given) {
    for (int i = 0; i < count; ++i) {
        homonyms.State.AddAccount("u" + std::to_string(i), "DUPONT", "Jean",
                                  noDates ? std::string() : DateOf(i));
    }
    std::vector<int> order(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        order[static_cast<std::size_t>(i)] = i;
    }
    std::shuffle(order.begin(), order.end(), std::mt19937(5));
    for (const int i : order) {
        homonyms.File.push_back({"DUPONT", given, DateOf(i)});
    }
}

// The import of the whole file ("Ouvrir").
void ImportHomonyms(benchmark::State& bench, bool noDates, const char* given) {
    const int count = static_cast<int>(bench.range(0));
    std::optional<THomonyms> homonyms;
    for (auto _ : bench) {
        bench.PauseTiming();
        homonyms.reset();
        homonyms.emplace();
        Make(*homonyms, count, noDates, given);
        bench.ResumeTiming();
        homonyms->State.ImportPersons(std::move(homonyms->File));
        benchmark::DoNotOptimize(homonyms->State.NotFound().size());
    }
    bench.counters["notFound"] = static_cast<double>(homonyms->State.NotFound().size());
}

// Each person's own account, by its date, far along the chain.
void BM_ImportHomonymsByDate(benchmark::State& bench) {
    ImportHomonyms(bench, false, "Jean");
}
BENCHMARK(BM_ImportHomonymsByDate)
    ->Arg(10'000)
    ->Arg(20'000)
    ->Arg(40'000)
    ->Unit(benchmark::kMillisecond);

// Accounts without dates: each person takes the first free row of the chain.
void BM_ImportHomonymsWithoutDates(benchmark::State& bench) {
    ImportHomonyms(bench, true, "Jean");
}
BENCHMARK(BM_ImportHomonymsWithoutDates)
    ->Arg(10'000)
    ->Arg(20'000)
    ->Arg(40'000)
    ->Unit(benchmark::kMillisecond);

// The homonyms with "Jean Pierre" as given names, imported: what the
// commands after the import start from.
void MakeImported(std::optional<THomonyms>& homonyms, int count) {
    homonyms.reset();
    homonyms.emplace();
    Make(*homonyms, count, false, "Jean Pierre");
    homonyms->State.ImportPersons(std::move(homonyms->File));
}

// The batch pairing by first given name: the file says "Jean Pierre", so
// every person is left by the import; each then needs the account of its
// date among the homonyms.
void BM_FirstGivenNameHomonyms(benchmark::State& bench) {
    const int count = static_cast<int>(bench.range(0));
    std::optional<THomonyms> homonyms;
    for (auto _ : bench) {
        bench.PauseTiming();
        MakeImported(homonyms, count);
        bench.ResumeTiming();
        homonyms->State.PairBySurnameAndFirstGivenName(TBirthDateRule::MustAgree);
        benchmark::DoNotOptimize(homonyms->State.NotFound().size());
    }
    bench.counters["notFound"] = static_cast<double>(homonyms->State.NotFound().size());
}
BENCHMARK(BM_FirstGivenNameHomonyms)
    ->Arg(10'000)
    ->Arg(20'000)
    ->Arg(40'000)
    ->Unit(benchmark::kMillisecond);

// The batch mode's suggestions (--suggest) for the same persons, all left by
// the import: one block of a single surname, each person near every account.
void BM_SuggestHomonyms(benchmark::State& bench) {
    const int count = static_cast<int>(bench.range(0));
    std::optional<THomonyms> homonyms;
    std::size_t suggested = 0;
    for (auto _ : bench) {
        bench.PauseTiming();
        MakeImported(homonyms, count);
        bench.ResumeTiming();
        const std::vector<TSuggestion> suggestions =
            SuggestNearNames(homonyms->State.Accounts(), homonyms->State.NotFound());
        suggested = static_cast<std::size_t>(
            std::count_if(suggestions.begin(), suggestions.end(),
                          [](const TSuggestion& suggestion) { return !suggestion.Login.empty(); }));
    }
    bench.counters["suggested"] = static_cast<double>(suggested);
}
BENCHMARK(BM_SuggestHomonyms)->Arg(10'000)->Arg(20'000)->Arg(40'000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
