// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// The batch mode's report with its suggestions (--report --suggest) on a
// generated directory, written to the standard output: two builds' outputs
// compared byte for byte show that a faster search suggests the same.
// Usage: SuggestionsDump school COUNT   generated schools (GeneratedSchool.h)
//                                       side by side, about COUNT accounts
//        SuggestionsDump homonyms COUNT COUNT accounts "DUPONT Jean" and as
//                                       many persons "DUPONT Jean Pierre"
// The time the suggestions took goes to the standard error.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "GeneratedSchool.h"
#include "batch/BatchModeReport.h"
#include "reconcile/WorkState.h"
#include "support/ScriptedUserInterface.h"

namespace {

// Schools of different seeds until `count` accounts, logins kept apart.
void MakeSchools(TWorkState& state, int count, TPersonList& file) {
    for (unsigned seed = 1; static_cast<int>(state.Accounts().size()) < count; ++seed) {
        const TGeneratedSchool school = GenerateSchool(seed);
        for (const TSchoolAccount& account : school.Accounts) {
            state.AddAccount(std::to_string(seed) + "-" + account.Login, account.Names.Surname,
                             account.Names.GivenNames, account.Names.BirthDate);
        }
        for (const TSchoolNames& person : school.Persons) {
            file.push_back({person.Surname, person.GivenNames, person.BirthDate});
        }
    }
}

std::string DateOf(int i) {
    return std::to_string(1 + i % 28) + "/" + std::to_string(1 + (i / 28) % 12) + "/" +
           std::to_string(1900 + i / (28 * 12));
}

void MakeHomonyms(TWorkState& state, int count, TPersonList& file) {
    std::vector<int> order;
    for (int i = 0; i < count; ++i) {
        state.AddAccount("u" + std::to_string(i), "DUPONT", "Jean", DateOf(i));
        order.push_back(i);
    }
    std::shuffle(order.begin(), order.end(), std::mt19937(5));
    for (const int i : order) {
        file.push_back({"DUPONT", "Jean Pierre", DateOf(i)});
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: SuggestionsDump school|homonyms COUNT\n");
        return 2;
    }
    const std::string kind = argv[1];
    const int count = std::atoi(argv[2]);
    TScriptedUserInterface ui;
    TWorkState state(ui);
    TPersonList file;
    if (kind == "school") {
        MakeSchools(state, count, file);
    } else {
        MakeHomonyms(state, count, file);
    }
    state.ImportPersons(std::move(file));
    const auto start = std::chrono::steady_clock::now();
    const std::vector<TSuggestion> suggestions =
        SuggestNearNames(state.Accounts(), state.NotFound());
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::fprintf(stderr, "%zu accounts, %zu not found, suggestions in %.3f s\n",
                 state.Accounts().size(), state.NotFound().size(), elapsed.count());
    WriteReportCsv(std::cout, state.Accounts(), state.NotFound(), &suggestions);
    return 0;
}
