// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// How right the pairing is on a generated school (GeneratedSchool.h): for
// each kind of variation, the precision and the recall of automatic pairing,
// of pairing by surname and first given name (as the window does it, and as
// the batch mode does), and of the near-name suggestions by score band; then
// the checks that no person is put on another's account where its own one
// was free, and that the batch mode writes no one's names on another's
// account. Usage: PairingEvaluation [seed]
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "GeneratedSchool.h"
#include "reconcile/BirthDates.h"
#include "reconcile/NearNames.h"
#include "reconcile/WorkState.h"
#include "support/ScriptedUserInterface.h"

namespace {

constexpr int KindCount = static_cast<int>(TVariation::Count);

struct TTally {
    int Persons = 0; // of the kind, with an account
    int Paired = 0;  // paired by the step measured
    int Right = 0;   // of which with their own account
};

std::string Triple(std::string_view surname, std::string_view givenNames,
                   std::string_view birthDate) {
    std::string triple(surname);
    triple += '\n';
    triple += givenNames;
    triple += '\n';
    triple += birthDate;
    return triple;
}

class TEvaluation {
public:
    explicit TEvaluation(const TGeneratedSchool& school) : School(school) {
        for (std::size_t i = 0; i < school.Persons.size(); ++i) {
            const TSchoolNames& p = school.Persons[i];
            PersonOfTriple[Triple(p.Surname, p.GivenNames, p.BirthDate)] = static_cast<int>(i);
        }
        for (std::size_t i = 0; i < school.Accounts.size(); ++i) {
            AccountOfLogin[school.Accounts[i].Login] = static_cast<int>(i);
        }
    }

    // The accounts loaded and the file read, as "Ouvrir" does: the whole
    // file at once, own accounts first; or with `personByPerson`, each person
    // paired in the file's order as it comes, as the import did before.
    long long Import(TWorkState& state, const std::vector<TSchoolAccount>& accounts,
                     bool personByPerson = false) const {
        for (const TSchoolAccount& account : accounts) {
            state.AddAccount(account.Login, account.Names.Surname, account.Names.GivenNames,
                             account.Names.BirthDate);
        }
        long long datesDiffer = 0;
        if (personByPerson) {
            state.ClearNotFound();
            for (const TSchoolNames& person : School.Persons) {
                state.PairImportedPerson(person.Surname, person.GivenNames, person.BirthDate);
            }
        } else {
            TPersonList file;
            for (const TSchoolNames& person : School.Persons) {
                file.push_back({person.Surname, person.GivenNames, person.BirthDate});
            }
            datesDiffer = state.ImportPersons(std::move(file)).DatesDiffer;
        }
        state.SortNotFoundBySurname();
        return datesDiffer;
    }

    int PersonOn(const TAccountRow& row) const {
        const auto found =
            PersonOfTriple.find(Triple(row.NewSurname, row.NewGivenNames, row.NewBirthDate));
        return found == PersonOfTriple.end() ? -1 : found->second;
    }
    int PersonOf(const TNotFoundRow& row) const {
        return PersonOfTriple.at(Triple(row.Surname, row.GivenNames, row.BirthDate));
    }
    bool RightOn(const TAccountRow& row, int person) const {
        return School.Accounts[static_cast<std::size_t>(AccountOfLogin.at(row.Login.Str()))]
                   .Person == person;
    }

    // Who sits where: by kind, the persons with an account, and how many of
    // the rows in `counted` (all rows when null) hold a person, rightly.
    std::vector<TTally> Tally(const TWorkState& state, const std::vector<bool>* counted) const {
        std::vector<TTally> tally(KindCount);
        for (std::size_t p = 0; p < School.Persons.size(); ++p) {
            if (School.AccountOf[p] >= 0) {
                ++tally[static_cast<std::size_t>(School.Kind[p])].Persons;
            }
        }
        const std::vector<TAccountRow>& rows = state.Accounts();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (!rows[i].HasPerson || (counted != nullptr && !(*counted)[i])) {
                continue;
            }
            const int person = PersonOn(rows[i]);
            TTally& t =
                tally[static_cast<std::size_t>(School.Kind[static_cast<std::size_t>(person)])];
            ++t.Paired;
            t.Right += RightOn(rows[i], person) ? 1 : 0;
        }
        return tally;
    }

    // Persons not on their own account although it is free and bears their
    // names (simplified) with a compatible birth date.
    int HomonymFaults(const TWorkState& state) const {
        std::vector<bool> placed(School.Persons.size(), false);
        for (const TAccountRow& row : state.Accounts()) {
            if (row.HasPerson && RightOn(row, PersonOn(row))) {
                placed[static_cast<std::size_t>(PersonOn(row))] = true;
            }
        }
        int faults = 0;
        for (std::size_t p = 0; p < School.Persons.size(); ++p) {
            const int account = School.AccountOf[p];
            if (account < 0 || placed[p]) {
                continue;
            }
            const TAccountRow& row = state.Accounts()[static_cast<std::size_t>(account)];
            const TSchoolNames& person = School.Persons[p];
            if (!row.HasPerson && SimplifiedKey(row.Surname) == SimplifiedKey(person.Surname) &&
                SimplifiedKey(row.GivenNames) == SimplifiedKey(person.GivenNames) &&
                (row.BirthDate.empty() || person.BirthDate.empty() ||
                 row.BirthDate == person.BirthDate)) {
                ++faults;
                if (std::getenv("EVALUATION_SHOW") != nullptr) {
                    std::printf("  %s / %s / %s (%s) - account %s / %s / %s\n",
                                person.Surname.c_str(), person.GivenNames.c_str(),
                                person.BirthDate.c_str(), VariationName(School.Kind[p]),
                                row.Surname.Str().c_str(), row.GivenNames.Str().c_str(),
                                row.BirthDate.Str().c_str());
                }
            }
        }
        return faults;
    }

    // Persons in the not-found list whose own account bears their names
    // (simplified): free when the file was read, it was theirs to take,
    // whatever the dates. The rows are in the school's order.
    int LeftOutBesideOwnAccount(const TWorkState& state) const {
        int left = 0;
        for (const TNotFoundRow row : state.NotFound()) {
            const int person = PersonOf(row);
            const int account = School.AccountOf[static_cast<std::size_t>(person)];
            if (account < 0) {
                continue;
            }
            const TAccountRow& own = state.Accounts()[static_cast<std::size_t>(account)];
            left += SimplifiedKey(own.Surname) == SimplifiedKey(row.Surname) &&
                            SimplifiedKey(own.GivenNames) == SimplifiedKey(row.GivenNames)
                        ? 1
                        : 0;
        }
        return left;
    }
    const TGeneratedSchool& School;
    std::map<std::string, int> PersonOfTriple;
    std::map<std::string, int> AccountOfLogin;
};

void Percent(int part, int whole) {
    if (whole == 0) {
        std::printf("%8s", "-");
    } else {
        std::printf("%7.1f%%", 100.0 * part / whole);
    }
}

void PrintTally(const char* title, const std::vector<TTally>& tally, bool recall) {
    std::printf("\n%s\n%-24s %7s %7s %7s %8s %8s\n", title, "kind", "persons", "paired", "right",
                "precis.", recall ? "recall" : "");
    TTally all;
    for (int k = 0; k < KindCount; ++k) {
        const TTally& t = tally[static_cast<std::size_t>(k)];
        const bool newcomer = static_cast<TVariation>(k) == TVariation::Newcomer;
        std::printf("%-24s %7d %7d %7d ", VariationName(static_cast<TVariation>(k)),
                    newcomer ? 0 : t.Persons, t.Paired, t.Right);
        Percent(t.Right, t.Paired);
        if (recall) {
            Percent(t.Right, t.Persons);
        }
        std::printf("\n");
        all.Persons += t.Persons;
        all.Paired += t.Paired;
        all.Right += t.Right;
    }
    std::printf("%-24s %7d %7d %7d ", "all", all.Persons, all.Paired, all.Right);
    Percent(all.Right, all.Paired);
    if (recall) {
        Percent(all.Right, all.Persons);
    }
    std::printf("\n");
}

// The persons that `step` pairs after automatic pairing, by kind; the rows
// it filled are left in `filled`.
template <class Step>
std::vector<TTally> AfterAutomatic(const TEvaluation& evaluation, Step step, int& wrongWrites,
                                   int& leftForDates) {
    TScriptedUserInterface ui;
    TWorkState state(ui);
    evaluation.Import(state, evaluation.School.Accounts);
    std::vector<bool> freeBefore;
    for (const TAccountRow& row : state.Accounts()) {
        freeBefore.push_back(!row.HasPerson);
    }
    leftForDates = static_cast<int>(step(state));
    std::vector<TTally> tally = evaluation.Tally(state, &freeBefore);
    // Rows with a change to write that hold someone else.
    wrongWrites = 0;
    for (const TAccountRow& row : state.Accounts()) {
        if (row.HasPerson && (row.Mark == MarkMinorChange || row.Mark == MarkMajorChange) &&
            !evaluation.RightOn(row, evaluation.PersonOn(row))) {
            ++wrongWrites;
        }
    }
    return tally;
}

// Automatic pairing as it was before the import paired own accounts first.
void PersonByPerson(const TEvaluation& evaluation) {
    TScriptedUserInterface ui;
    TWorkState state(ui);
    evaluation.Import(state, evaluation.School.Accounts, true);
    PrintTally("Automatic pairing, person by person in the file's order (before)",
               evaluation.Tally(state, nullptr), true);
    std::printf("persons not on their own free same-name account: %d\n",
                evaluation.HomonymFaults(state));
    std::printf("persons left out although their account bears their names: %d\n",
                evaluation.LeftOutBesideOwnAccount(state));
}

} // namespace

int main(int argc, char** argv) {
    const unsigned seed = argc > 1 ? static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10)) : 25;
    const TGeneratedSchool school = GenerateSchool(seed);
    const TEvaluation evaluation(school);
    std::printf("Generated school, seed %u: %zu accounts, %zu persons\n", seed,
                school.Accounts.size(), school.Persons.size());

    // Automatic pairing, person by person in the file's order as before,
    // then as the import does it: own accounts first.
    PersonByPerson(evaluation);
    TScriptedUserInterface ui;
    TWorkState state(ui);
    const long long datesDiffer = evaluation.Import(state, school.Accounts);
    PrintTally("Automatic pairing, own accounts first", evaluation.Tally(state, nullptr), true);
    std::printf("persons not on their own free same-name account: %d\n",
                evaluation.HomonymFaults(state));
    std::printf("persons left out although their account bears their names: %d\n",
                evaluation.LeftOutBesideOwnAccount(state));
    std::printf("paired with an account of another birth date: %lld\n", datesDiffer);
    int pendingWrong = 0;
    for (const TAccountRow& row : state.Accounts()) {
        if (row.HasPerson && row.Mark != MarkAlreadyRight &&
            !evaluation.RightOn(row, evaluation.PersonOn(row))) {
            ++pendingWrong;
        }
    }
    std::printf("changes to write onto another person's account: %d\n", pendingWrong);

    // The rerun after every second change was written: the accounts read
    // again with the names written, the file read again.
    {
        std::vector<TSchoolAccount> accounts = school.Accounts;
        bool write = true;
        for (std::size_t i = 0; i < state.Accounts().size(); ++i) {
            const TAccountRow& row = state.Accounts()[i];
            if (row.Mark == MarkMinorChange || row.Mark == MarkMajorChange) {
                if (write) {
                    accounts[i].Names.Surname = row.NewSurname;
                    accounts[i].Names.GivenNames = row.NewGivenNames;
                }
                write = !write;
            }
        }
        TScriptedUserInterface rerunUi;
        TWorkState rerun(rerunUi);
        evaluation.Import(rerun, accounts);
        PrintTally("Automatic pairing, rerun after half the changes were written",
                   evaluation.Tally(rerun, nullptr), true);
        std::printf("persons not on their own free same-name account: %d\n",
                    evaluation.HomonymFaults(rerun));
    }

    // Pairing by surname and first given name, after automatic pairing.
    int wrongWrites = 0;
    int leftForDates = 0;
    PrintTally("Same surname and first given name, as the window pairs them",
               AfterAutomatic(
                   evaluation,
                   [](TWorkState& s) {
                       s.PairBySurnameAndFirstGivenName(TBirthDateRule::Ignored);
                       return 0LL;
                   },
                   wrongWrites, leftForDates),
               false);
    std::printf("changes to write onto another person's account, all steps: %d\n", wrongWrites);
    PrintTally("Same surname and first given name, as the batch mode pairs them",
               AfterAutomatic(
                   evaluation,
                   [](TWorkState& s) {
                       long long left = 0;
                       s.PairBySurnameAndFirstGivenName(TBirthDateRule::MustAgree, &left);
                       return left;
                   },
                   wrongWrites, leftForDates),
               false);
    std::printf("left in the not-found list for their birth dates: %d\n", leftForDates);
    std::printf("changes to write onto another person's account, all steps: %d\n", wrongWrites);

    // Suggestions for the persons automatic pairing left, by score band.
    const std::vector<TNearCandidate> suggestions =
        BestCandidateEach(state.Accounts(), state.NotFound());
    struct TBand {
        const char* Name;
        int From;
        int To;
        int Suggested = 0;
        int Right = 0;
    };
    TBand bands[] = {{"90-100", 90, 100}, {"80-89", 80, 89}, {"70-79", 70, 79}, {"65-69", 65, 69}};
    std::vector<TTally> byKind(KindCount);
    int ownFree = 0;
    int ownFreeFound = 0;
    for (std::size_t i = 0; i < state.NotFound().size(); ++i) {
        const int person = evaluation.PersonOf(state.NotFound()[i]);
        const int own = school.AccountOf[static_cast<std::size_t>(person)];
        const TNearCandidate& suggestion = suggestions[i];
        const bool right = own >= 0 && suggestion.Row == own;
        TTally& t = byKind[static_cast<std::size_t>(school.Kind[static_cast<std::size_t>(person)])];
        if (own >= 0 && !state.Accounts()[static_cast<std::size_t>(own)].HasPerson) {
            ++t.Persons;
            ++ownFree;
            ownFreeFound += right ? 1 : 0;
        }
        if (suggestion.Row >= 0) {
            ++t.Paired;
            t.Right += right ? 1 : 0;
            for (TBand& band : bands) {
                if (suggestion.Score >= band.From && suggestion.Score <= band.To) {
                    ++band.Suggested;
                    band.Right += right ? 1 : 0;
                }
            }
        }
    }
    PrintTally("Suggestions for the not-found persons (persons: those whose account is free)",
               byKind, true);
    std::printf("\n%-10s %9s %7s %8s\n", "score", "suggested", "right", "precis.");
    for (const TBand& band : bands) {
        std::printf("%-10s %9d %7d ", band.Name, band.Suggested, band.Right);
        Percent(band.Right, band.Suggested);
        std::printf("\n");
    }
    std::printf("right account suggested for %d of %d not-found persons whose account is free ",
                ownFreeFound, ownFree);
    Percent(ownFreeFound, ownFree);
    std::printf("\n");
    return 0;
}
