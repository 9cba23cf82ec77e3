// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// "Rapprocher les noms proches": each not-found person in turn is asked
// about the near-name account that the batch mode's suggestions give it,
// one question at a time as the birth-date command asks.
#include "reconcile/WorkState.h"

#include <string>
#include <vector>

#include "reconcile/NearNames.h"
#include "reconcile/PairingTexts.h"
#include "text/TextCompare.h"
#include "text/Windows1252.h"

namespace {

std::string NearQuestion(int score, const TAccountRow& account, const TNotFoundRow& person) {
    std::string text = Win1252("Les deux personnes suivantes ont des noms proches "
                               "(ressemblance : ") +
                       std::to_string(score) +
                       Win1252(" sur 100)\n\nUtilisateur KOVA existant déjà :\n");
    text += account.Surname + " " + account.GivenNames + " ";
    text += Trim(account.BirthDate);
    text += Win1252(PersonInFiles);
    text += person.Surname;
    text += ' ';
    text += person.GivenNames;
    text += ' ';
    text += Trim(person.BirthDate);
    text += Win1252(SamePersonQuestion);
    return text;
}

} // namespace

TChangeReport TWorkState::PairByNearNames() {
    TChangeReport report;
    if (NotFoundRows.empty()) {
        Ui.ShowMessage(Win1252(EmptyListMessage));
        return report;
    }
    // The assignment of the batch mode's suggestions: each account is
    // offered to the person it suits best, and to nobody else in the run;
    // the others are offered their next account. The account rows keep their
    // places during the command, and the persons are numbered as the list
    // stands now: those paired leave it, so a person's position is its
    // number less the persons paired before it.
    const TNearProposals proposals = NearNameProposals(AccountRows, NotFoundRows);
    const std::size_t persons = NotFoundRows.size();
    std::vector<bool> personsOut(persons, false);
    std::vector<bool> rowsOut(AccountRows.size(), false); // taken or refused in this run
    std::vector<TNearCandidate> assigned = AssignNearNames(proposals, personsOut, rowsOut);
    long long paired = 0;
    long long datesDiffer = 0;
    for (std::size_t person = 0; person < persons; ++person) {
        const std::size_t position = person - static_cast<std::size_t>(paired);
        Answer answer = Answer::No;
        while (assigned[person].Row >= 0) {
            const TNearCandidate candidate = assigned[person];
            answer = AskToPair(NearQuestion(candidate.Score,
                                            AccountRows[static_cast<std::size_t>(candidate.Row)],
                                            NotFoundRows[position]),
                               candidate.Row, position, report, datesDiffer);
            rowsOut[static_cast<std::size_t>(candidate.Row)] = true;
            if (answer != Answer::No) {
                break;
            }
            // Refused: the person's next account, which another may lose.
            assigned = AssignNearNames(proposals, personsOut, rowsOut);
        }
        if (answer == Answer::Cancel) {
            break;
        }
        paired += answer == Answer::Yes ? 1 : 0;
        personsOut[person] = true;
    }
    return EndPairingCommand(
        report, "Nombre d'utilisateurs trouvés par les noms proches : ", paired, datesDiffer);
}
