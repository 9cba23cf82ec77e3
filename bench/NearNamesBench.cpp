// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// Near-name ranking at the size of a large school group: 50 000 free
// accounts, 5 000 not-found persons whose names or dates changed. The blocked
// search (NearNames.h) is measured beside the all-pairs ranking it must
// equal; the all-pairs ranking is slow, so it runs over a sample of persons
// and reports a time per person (multiply by 5 000 for the whole list).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "BenchNames.h"
#include "reconcile/NearNames.h"
#include "reconcile/Rows.h"

namespace {

// CONCORDIX_BENCH_ACCOUNTS sets another size, with a tenth as many persons.
int EnvCount(const char* name, int otherwise) {
    const char* text = std::getenv(name);
    return text != nullptr ? std::atoi(text) : otherwise;
}
const int AccountCount = EnvCount("CONCORDIX_BENCH_ACCOUNTS", 50'000);
const int PersonCount = AccountCount / 10;

struct TData {
    std::vector<TAccountRow> Accounts;
    TPersonList Persons;
};

std::string TwoDigits(unsigned n) {
    return (n < 10 ? "0" : "") + std::to_string(n);
}

// Every account free; each person is an account's person with one change
// (a married name, a typo, a second surname, a given name added, a date
// mistyped, swapped or wholly different), or someone unknown.
TData MakeData() {
    const char* suffixes[] = {"", "EAU", "IN", "ET", "ON", "IER", "-DUPUIS", "AT", "AUD", "EL"};
    std::mt19937 random(16);
    const auto pick = [&random](const auto& list) {
        return std::string(list[random() % std::size(list)]);
    };
    const auto date = [&random]() {
        return TwoDigits(1 + random() % 28) + "/" + TwoDigits(1 + random() % 12) + "/" +
               std::to_string(2000 + random() % 12);
    };
    TData data;
    data.Accounts.reserve(AccountCount);
    for (int i = 0; i < AccountCount; ++i) {
        std::string givenNames = pick(BenchGivenNames);
        if (random() % 3 == 0) {
            givenNames += ' ';
            givenNames += pick(BenchGivenNames);
        }
        data.Accounts.push_back(MakeAccountRow(
            "u" + std::to_string(i), pick(BenchSurnames) + pick(suffixes), givenNames, date()));
    }
    for (int i = 0; i < PersonCount; ++i) {
        const TAccountRow& account = data.Accounts[random() % data.Accounts.size()];
        std::string surname = account.Surname.Str();
        std::string givenNames = account.GivenNames.Str();
        std::string birthDate = account.BirthDate.Str();
        switch (random() % 8) {
        case 0:
            surname = pick(BenchSurnames);
            break;
        case 1:
            surname.insert(random() % surname.size(), 1, 'E');
            break;
        case 2:
            surname += "-" + pick(BenchSurnames);
            break;
        case 3:
            givenNames += " " + pick(BenchGivenNames);
            break;
        case 4:
            birthDate[1] = birthDate[1] == '9' ? '0' : static_cast<char>(birthDate[1] + 1);
            break;
        case 5:
            birthDate = birthDate.substr(3, 3) + birthDate.substr(0, 3) + birthDate.substr(6);
            break;
        case 6:
            birthDate = date();
            break;
        default:
            surname = "INCONNU" + std::to_string(random() % 1000);
            givenNames = pick(BenchGivenNames);
            birthDate = date();
        }
        data.Persons.push_back({surname, givenNames, birthDate});
    }
    return data;
}

const TData& Data() {
    static const TData data = MakeData();
    return data;
}

// The whole command's search: the ranking made, then every person's candidates.
void BM_NearNamesBlocked(benchmark::State& bench) {
    const TData& data = Data();
    std::size_t proposals = 0;
    // The candidates themselves, folded: a faster search must find the same.
    std::uint32_t fingerprint = 0;
    for (auto _ : bench) {
        const TNearNameRanking ranking(data.Accounts);
        proposals = 0;
        fingerprint = 2166136261u;
        for (const TNotFoundRow person : data.Persons) {
            for (const TNearCandidate& candidate : ranking.Candidates(person)) {
                ++proposals;
                for (const int value : {candidate.Row, candidate.Score}) {
                    fingerprint = (fingerprint ^ static_cast<std::uint32_t>(value)) * 16777619u;
                }
            }
            fingerprint = (fingerprint ^ 0xFFFFFFFFu) * 16777619u; // the next person's
        }
        benchmark::DoNotOptimize(proposals);
    }
    bench.counters["persons"] = PersonCount;
    bench.counters["proposals"] = static_cast<double>(proposals);
    bench.counters["fingerprint"] = static_cast<double>(fingerprint);
}
BENCHMARK(BM_NearNamesBlocked)->Unit(benchmark::kMillisecond);

// Of which: making the ranking (the free rows' names cut and their keys sorted).
void BM_NearNamesRankingMade(benchmark::State& bench) {
    for (auto _ : bench) {
        const TNearNameRanking ranking(Data().Accounts);
        benchmark::DoNotOptimize(&ranking);
    }
}
BENCHMARK(BM_NearNamesRankingMade)->Unit(benchmark::kMillisecond);

// The reference: every person scored against every free account. Per person.
void BM_NearNamesAllPairsPerPerson(benchmark::State& bench) {
    const TData& data = Data();
    const TNearNameRanking ranking(data.Accounts);
    std::size_t next = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : bench) {
        benchmark::DoNotOptimize(ranking.AllPairsCandidates(data.Persons[next]));
        next = (next + 1) % data.Persons.size();
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    // The per-person time carried to the whole list, in seconds.
    bench.counters["whole_list_s"] =
        elapsed.count() / static_cast<double>(bench.iterations()) * PersonCount;
}
BENCHMARK(BM_NearNamesAllPairsPerPerson)->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace

BENCHMARK_MAIN();
