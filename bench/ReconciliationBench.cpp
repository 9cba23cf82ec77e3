// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// Pairing and sorting at the size of a large school group: 50 000 accounts,
// 50 000 persons. Each indexed operation is measured beside the plain walk
// over the rows that it replaces (names simplified at each comparison); the
// walks are slow, so they run over a sample and report a per-item time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "BenchNames.h"
#include "reconcile/WorkState.h"
#include "support/ScriptedUserInterface.h"
#include "text/NameText.h"
#include "text/TextCompare.h"

namespace {

constexpr int AccountCount = 50'000;

struct TPersonData {
    std::string Surname, GivenNames, BirthDate;
};

struct TData {
    std::vector<TPersonData> Accounts; // with logins "u<n>"
    std::vector<TPersonData> Persons;  // the file, in its own order
    std::vector<TPersonData> Changed;  // not-found persons whose given names changed
};

// A realistic mix: most persons exact, some in another case, some with an
// accent more or less, some with given names added, homonyms, 5 % unknown.
TData MakeData() {
    const auto& roots = BenchSurnames;
    const char* suffixes[] = {"", "EAU", "IN", "ET", "ON", "IER", "-DUPUIS", "AT", "AUD", "EL"};
    const auto& given = BenchGivenNames;
    std::mt19937 random(7);
    const auto pick = [&random](const auto& list) {
        return std::string(list[random() % std::size(list)]);
    };
    const auto date = [&random]() {
        return std::to_string(1 + random() % 28) + "/" + std::to_string(1 + random() % 12) + "/" +
               std::to_string(2000 + random() % 12);
    };
    TData data;
    for (int i = 0; i < AccountCount; ++i) {
        std::string givenNames = pick(given);
        if (random() % 3 == 0) {
            givenNames += ' ';
            givenNames += pick(given);
        }
        data.Accounts.push_back({pick(roots) + pick(suffixes), givenNames, date()});
    }
    for (const TPersonData& account : data.Accounts) {
        const unsigned kind = random() % 100;
        TPersonData person = account;
        if (kind < 5) {
            person = {"INCONNU" + std::to_string(random() % 1000), pick(given), date()};
        } else if (kind < 10) {
            person.GivenNames = UpperAscii(person.GivenNames);
        } else if (kind < 15) {
            person.Surname = NameToAscii(person.Surname, CompareOptions);
        } else if (kind < 20) {
            person.GivenNames += ' ';
            person.GivenNames += pick(given);
            data.Changed.push_back(person);
        }
        data.Persons.push_back(person);
    }
    std::shuffle(data.Persons.begin(), data.Persons.end(), random);
    // 10 000 not-found persons for the command: changed given names, and the rest unknown.
    while (data.Changed.size() < 10'000) {
        data.Changed.push_back({"INCONNU", pick(given) + " " + pick(given), date()});
    }
    data.Changed.resize(10'000);
    return data;
}

const TData& Data() {
    static const TData data = MakeData();
    return data;
}

TScriptedUserInterface& Ui() {
    static TScriptedUserInterface ui;
    ui.Shown.clear();
    return ui;
}

TWorkState LoadedState() {
    TWorkState state(Ui());
    state.ReserveAccounts(AccountCount);
    int login = 0;
    for (const TPersonData& a : Data().Accounts) {
        std::string name = "u";
        name += std::to_string(login++);
        state.AddAccount(std::move(name), a.Surname, a.GivenNames, a.BirthDate);
    }
    return state;
}

// --- The whole import: clear, pair every person, sort, refresh ---

void BM_ImportPairing(benchmark::State& bench) {
    const TWorkState loaded = LoadedState();
    std::optional<TWorkState> copy;
    for (auto _ : bench) {
        bench.PauseTiming();
        copy.reset(); // freeing the copy is no part of the import
        copy.emplace(loaded);
        TWorkState& state = *copy;
        state.SortAccountsByColumn(1); // a sorted list: the search index is rebuilt inside
        bench.ResumeTiming();
        state.ClearNotFound();
        for (const TPersonData& p : Data().Persons) {
            state.PairImportedPerson(p.Surname, p.GivenNames, p.BirthDate);
        }
        state.SortNotFoundBySurname();
        state.ShowPersonCount();
        state.UpdateWorkSummary();
        benchmark::DoNotOptimize(state.NotFound().size());
    }
}
BENCHMARK(BM_ImportPairing)->Unit(benchmark::kMillisecond);

// The same file as "Ouvrir" reads it: the whole file at once, every person's
// own account first, then the others.
void BM_ImportPersons(benchmark::State& bench) {
    const TWorkState loaded = LoadedState();
    std::optional<TWorkState> copy;
    for (auto _ : bench) {
        bench.PauseTiming();
        copy.reset();
        copy.emplace(loaded);
        TWorkState& state = *copy;
        state.SortAccountsByColumn(1);
        TPersonList file;
        for (const TPersonData& p : Data().Persons) {
            file.push_back({p.Surname, p.GivenNames, p.BirthDate});
        }
        bench.ResumeTiming();
        state.ImportPersons(std::move(file));
        state.EndImport(true);
        benchmark::DoNotOptimize(state.NotFound().size());
    }
}
BENCHMARK(BM_ImportPersons)->Unit(benchmark::kMillisecond);

// The walk: three passes from the top, names simplified at each row.
int LinearFind(const std::vector<TAccountRow>& rows, const TPersonData& p) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].Surname == p.Surname && rows[i].GivenNames == p.GivenNames) {
            return static_cast<int>(i);
        }
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (SameTextAscii(rows[i].Surname, p.Surname) &&
            SameTextAscii(rows[i].GivenNames, p.GivenNames)) {
            return static_cast<int>(i);
        }
    }
    const std::string surname = NameToAscii(p.Surname, CompareOptions);
    const std::string givenNames = NameToAscii(p.GivenNames, CompareOptions);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (SameTextAscii(NameToAscii(rows[i].Surname, CompareOptions), surname) &&
            SameTextAscii(NameToAscii(rows[i].GivenNames, CompareOptions), givenNames) &&
            (rows[i].BirthDate.empty() || p.BirthDate.empty() ||
             rows[i].BirthDate == p.BirthDate)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Per person; multiply by 50 000 for the whole import.
void BM_ImportPairingLinearPerPerson(benchmark::State& bench) {
    TWorkState state = LoadedState();
    state.SortAccountsByColumn(1);
    const auto& persons = Data().Persons;
    std::size_t next = 0;
    for (auto _ : bench) {
        benchmark::DoNotOptimize(LinearFind(state.Accounts(), persons[next]));
        next = (next + 1) % persons.size();
    }
}
BENCHMARK(BM_ImportPairingLinearPerPerson)->Unit(benchmark::kMicrosecond)->Iterations(3000);

// --- Pairing by surname and first given name, 10 000 not-found persons ---

TWorkState StateWithNotFound() {
    TWorkState state = LoadedState();
    for (const TPersonData& p : Data().Changed) {
        state.PairImportedPerson(p.Surname, p.GivenNames, p.BirthDate);
    }
    return state;
}

void BM_PairBySurnameAndFirstGivenName(benchmark::State& bench) {
    const TWorkState prepared = StateWithNotFound();
    bench.counters["notFound"] = static_cast<double>(prepared.NotFound().size());
    std::optional<TWorkState> copy;
    for (auto _ : bench) {
        bench.PauseTiming();
        copy.reset();
        copy.emplace(prepared);
        TWorkState& state = *copy;
        bench.ResumeTiming();
        state.PairBySurnameAndFirstGivenName();
        benchmark::DoNotOptimize(state.NotFound().size());
    }
}
BENCHMARK(BM_PairBySurnameAndFirstGivenName)->Unit(benchmark::kMillisecond);

// The walk for one not-found person; multiply by 10 000.
void BM_PairBySurnameLinearPerPerson(benchmark::State& bench) {
    const TWorkState prepared = StateWithNotFound();
    const auto& rows = prepared.Accounts();
    const auto& persons = prepared.NotFound();
    std::size_t next = 0;
    for (auto _ : bench) {
        const TNotFoundRow& p = persons[next];
        next = (next + 1) % persons.size();
        const std::string surname = NameToAscii(p.Surname, CompareOptions);
        const std::string first = FirstGivenName(NameToAscii(p.GivenNames, CompareOptions));
        int found = -1;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (!rows[i].HasPerson &&
                SameTextAscii(NameToAscii(rows[i].Surname, CompareOptions), surname) &&
                SameTextAscii(FirstGivenName(NameToAscii(rows[i].GivenNames, CompareOptions)),
                              first)) {
                found = static_cast<int>(i);
                break;
            }
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_PairBySurnameLinearPerPerson)->Unit(benchmark::kMicrosecond)->Iterations(300);

// --- Sorting 50 000 rows by a column ---

// 0 and 7 are the two "Login" orders (marks, then logins).
void BM_SortAccounts(benchmark::State& bench) {
    TWorkState imported = LoadedState();
    for (const TPersonData& p : Data().Persons) {
        imported.PairImportedPerson(p.Surname, p.GivenNames, p.BirthDate);
    }
    const int column = static_cast<int>(bench.range(0));
    std::optional<TWorkState> copy;
    for (auto _ : bench) {
        bench.PauseTiming();
        copy.reset();
        copy.emplace(imported);
        TWorkState& state = *copy;
        if (column == 7) {
            state.SortAccountsByColumn(0);
        }
        bench.ResumeTiming();
        state.SortAccountsByColumn(column == 7 ? 0 : column);
        benchmark::DoNotOptimize(state.Accounts().data());
    }
}
BENCHMARK(BM_SortAccounts)
    ->Arg(0)
    ->Arg(7)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(5)
    ->Unit(benchmark::kMillisecond);

void BM_SortNotFound(benchmark::State& bench) {
    TWorkState state(Ui());
    for (const TPersonData& p : Data().Persons) {
        state.PairImportedPerson(p.Surname, p.GivenNames, p.BirthDate); // no accounts: all rows
    }
    const int column = static_cast<int>(bench.range(0));
    std::optional<TWorkState> copy;
    for (auto _ : bench) {
        bench.PauseTiming();
        copy.reset();
        copy.emplace(state);
        bench.ResumeTiming();
        copy->SortNotFoundByColumn(column);
        benchmark::DoNotOptimize(copy->NotFound().size());
    }
}
BENCHMARK(BM_SortNotFound)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The straightforward sort: names simplified inside each comparison.
void BM_SortAccountsLinearBySurname(benchmark::State& bench) {
    const TWorkState loaded = LoadedState();
    std::vector<TAccountRow> rows;
    for (auto _ : bench) {
        bench.PauseTiming();
        rows = loaded.Accounts();
        bench.ResumeTiming();
        std::sort(rows.begin(), rows.end(), [](const TAccountRow& a, const TAccountRow& b) {
            const int order = CompareTextAscii(NameToAscii(a.Surname, CompareOptions),
                                               NameToAscii(b.Surname, CompareOptions));
            if (order != 0) {
                return order < 0;
            }
            return CompareTextAscii(NameToAscii(a.GivenNames, CompareOptions),
                                    NameToAscii(b.GivenNames, CompareOptions)) < 0;
        });
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_SortAccountsLinearBySurname)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
