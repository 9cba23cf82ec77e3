// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// Simplification of typical French names, the hot path of pairing and sorting.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "text/NameText.h"

// Counts heap allocations, to show that short names allocate nothing. GCC
// cannot see that the replaced new and delete pair up.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
static std::atomic<long> allocations{0};

// Replaces the global operator, so allocations made by the libraries through it count too. A size
// of 0 asks for 1 byte, since malloc(0) may return null while new must not.
void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
// The sized form is replaced as well, so that whichever one the compiler calls, memory from malloc
// goes back to free.
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

// The fixed seed gives the same names at every run, so that times can be compared. Changing the
// number or order of the draws changes the whole list.
std::vector<std::string> MakeNames(std::size_t count) {
    const char* plain[] = {"Martin", "Bernard", "Dubois", "Thomas",   "Robert", "Richard",
                           "Petit",  "Durand",  "Leroy",  "Moreau",   "Simon",  "Laurent",
                           "Michel", "Garcia",  "David",  "Bertrand", "Roux",   "Vincent"};
    const char* accented[] = {"Lef\xE8vre", "M\xE9nard",    "Gu\xE9rin", "Fran\xE7ois",
                              "No\xEBl",    "H\xE9l\xE8ne", "C\xE9line", "J\xE9r\xF4me",
                              "\xC9lodie",  "B\x9C uf"};
    // "L\xE9" is cut before its "a" because a hexadecimal escape takes every hex digit that
    // follows and would swallow the letter.
    const char* given[] = {"Jean",
                           "Marie",
                           "Pierre",
                           "Anne",
                           "Louis",
                           "Camille",
                           "Hugo",
                           "L\xE9"
                           "a",
                           "Ma\xEBl",
                           "Zo\xE9"};
    std::mt19937 random(42);
    std::vector<std::string> names;
    names.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Every third name has an accented surname. The divisors 10 and 18 are the lengths of the
        // tables and must follow them.
        std::string name = (i % 3 == 0) ? accented[random() % 10] : plain[random() % 18];
        name += ' ';
        name += given[random() % 10];
        if (random() % 2 == 0) {
            name += '-';
            name += given[random() % 10];
        }
        names.push_back(name);
    }
    return names;
}

// Made once, at the first call, then shared. The benchmarks call it before their timed loop, so
// making the million names is not timed.
const std::vector<std::string>& Names() {
    static const std::vector<std::string> names = MakeNames(1'000'000);
    return names;
}

void BM_NameToAscii(benchmark::State& state) {
    const auto& names = Names();
    for (auto _ : state) {
        for (const auto& name : names) {
            benchmark::DoNotOptimize(NameToAscii(name, CompareOptions));
        }
    }
    // Names handled over all iterations, from which the library reports names per second.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * names.size()));
}
BENCHMARK(BM_NameToAscii)->Unit(benchmark::kMillisecond);

void BM_NameToUpperAscii(benchmark::State& state) {
    const auto& names = Names();
    for (auto _ : state) {
        for (const auto& name : names) {
            benchmark::DoNotOptimize(NameToUpperAscii(name, ImportSurnameOptions));
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * names.size()));
}
BENCHMARK(BM_NameToUpperAscii)->Unit(benchmark::kMillisecond);

// Names whose simplified form fits the small-string buffer (15 bytes).
void BM_ShortNameAllocations(benchmark::State& state) {
    // The longest, "Lefèvre Jean", takes 12 bytes, one per character.
    const std::vector<std::string> names{"Lef\xE8vre Jean",
                                         "M\xE9nard L\xE9"
                                         "a",
                                         "Dubois Hugo", "No\xEBl Zo\xE9"};
    // Read after the list is made, so that its own allocations stay out of the count.
    long before = allocations;
    std::size_t count = 0;
    for (auto _ : state) {
        for (const auto& name : names) {
            benchmark::DoNotOptimize(NameToAscii(name, CompareOptions));
            benchmark::DoNotOptimize(NameToUpperAscii(name, ImportSurnameOptions));
            // Two simplifications per name, so the four names add 8 per iteration and the counter
            // is an average per call.
            count += 2;
        }
    }
    // The right side is evaluated first, so what the counter's own entry allocates is not counted.
    state.counters["allocations_per_name"] =
        static_cast<double>(allocations - before) / static_cast<double>(count);
}
BENCHMARK(BM_ShortNameAllocations);

} // namespace

BENCHMARK_MAIN();
