// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// "Rapprocher les noms proches": the near-name candidates of each not-found
// person, asked about one at a time as the birth-date command does.
#include "reconcile/WorkState.h"

#include <string>
#include <vector>

#include "reconcile/NearNames.h"
#include "reconcile/PairingTexts.h"
#include "text/TextCompare.h"
#include "text/Windows1252.h"

namespace {

// An account refused for one person may come back once for a later person;
// refused twice, it is not asked about again in the run.
constexpr int RefusalsBeforeDropped = 2;

} // namespace

TChangeReport TWorkState::PairByNearNames() {
    TChangeReport report;
    if (NotFoundRows.empty()) {
        Ui.ShowMessage(Win1252(EmptyListMessage));
        return report;
    }
    // The account rows keep their places during the command: the ranking
    // made now stays valid, and rows taken meanwhile are skipped below.
    const TNearNameRanking ranking(AccountRows);
    const std::string intro = Win1252("Les deux personnes suivantes ont des noms proches "
                                      "(ressemblance : ");
    const std::string account = Win1252(" sur 100)\n\nUtilisateur KOVA existant déjà :\n");
    const std::string inFiles = Win1252(PersonInFiles);
    const std::string question = Win1252(SamePersonQuestion);

    std::vector<int> refusals(AccountRows.size(), 0);
    long long datesDiffer = 0;
    const long long paired = AskPersonByPerson([&](std::size_t position) {
        const TNotFoundRow& person = NotFoundRows[position];
        for (const TNearCandidate& candidate : ranking.Candidates(person)) {
            const auto row = static_cast<std::size_t>(candidate.Row);
            TAccountRow& target = AccountRows[row];
            if (target.HasPerson || refusals[row] >= RefusalsBeforeDropped) {
                continue; // taken by an earlier person, or refused often enough
            }
            std::string text = intro + std::to_string(candidate.Score) + account;
            text += target.Surname + " " + target.GivenNames + " ";
            text += Trim(target.BirthDate);
            text += inFiles;
            text += person.Surname;
            text += ' ';
            text += person.GivenNames;
            text += ' ';
            text += Trim(person.BirthDate);
            text += question;
            const Answer answer = AskToPair(text, candidate.Row, position, report, datesDiffer);
            if (answer != Answer::No) {
                return answer;
            }
            ++refusals[row];
        }
        return Answer::No;
    });
    return EndPairingCommand(
        report, "Nombre d'utilisateurs trouvés par les noms proches : ", paired, datesDiffer);
}
