// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// The two pairing commands of "Aide au rapprochement".
#include "reconcile/WorkState.h"

#include <string_view>
#include <unordered_map>

#include "reconcile/BirthDates.h"
#include "reconcile/PairingTexts.h"
#include "text/TextCompare.h"
#include "text/Windows1252.h"

namespace {

std::string NameKey(std::string_view surnameKey, std::string_view givenNamesKey) {
    // The surname's length first: no two different pairs give the same key.
    std::string key = std::to_string(surnameKey.size());
    key += ':';
    key += surnameKey;
    key += givenNamesKey;
    return key;
}

// Free rows of each key, in display order, and how many of them at the
// front the current command has already taken.
struct TCandidates {
    std::vector<int> Rows;
    std::size_t Taken = 0;
};

} // namespace

TChangeReport TWorkState::PairBySurnameAndFirstGivenName(TBirthDateRule rule,
                                                         long long* leftForBirthDates) {
    TChangeReport report;
    if (NotFoundRows.empty()) {
        Ui.ShowMessage(Win1252(EmptyListMessage));
        return report;
    }
    // Keys are the simplified names with a-z folded; FirstGivenName cuts at
    // the same place in either case, so cutting the key is the same as
    // cutting the simplified text and folding afterwards.
    std::unordered_map<std::string, TCandidates> freeRows;
    for (std::size_t i = 0; i < AccountRows.size(); ++i) {
        const TAccountRow& row = AccountRows[i];
        if (!row.HasPerson) {
            freeRows[NameKey(SimplifiedKey(row.Surname),
                             FirstGivenName(SimplifiedKey(row.GivenNames)))]
                .Rows.push_back(static_cast<int>(i));
        }
    }
    long long moved = 0;
    long long datesDiffer = 0;
    long long leftForDates = 0;
    std::vector<bool> removed(NotFoundRows.size(), false);
    for (std::size_t i = 0; i < NotFoundRows.size(); ++i) {
        const TNotFoundRow& person = NotFoundRows[i];
        const std::string givenNamesKey = SimplifiedKey(person.GivenNames);
        if (givenNamesKey.empty()) {
            continue; // never paired by this command
        }
        const auto found =
            freeRows.find(NameKey(SimplifiedKey(person.Surname), FirstGivenName(givenNamesKey)));
        if (found == freeRows.end()) {
            continue;
        }
        TCandidates& candidates = found->second;
        while (candidates.Taken < candidates.Rows.size() &&
               AccountRows[static_cast<std::size_t>(candidates.Rows[candidates.Taken])].HasPerson) {
            ++candidates.Taken;
        }
        // The first free row, or with the rule the first whose date agrees.
        int target = -1;
        for (std::size_t k = candidates.Taken; k < candidates.Rows.size() && target < 0; ++k) {
            const TAccountRow& row = AccountRows[static_cast<std::size_t>(candidates.Rows[k])];
            if (!row.HasPerson && (rule == TBirthDateRule::Ignored ||
                                   BirthDatesAgree(row.BirthDate, person.BirthDate))) {
                target = candidates.Rows[k];
            }
        }
        if (target < 0) {
            leftForDates += candidates.Taken < candidates.Rows.size() ? 1 : 0;
            continue;
        }
        TAccountRow& account = AccountRows[static_cast<std::size_t>(target)];
        AttachPerson(account, person);
        datesDiffer += BirthDatesDiffer(account) ? 1 : 0;
        SetMark(target, report);
        removed[i] = true;
        ++moved;
    }
    RemoveNotFound(removed, report);
    PersonsMoved();
    if (leftForBirthDates != nullptr) {
        *leftForBirthDates = leftForDates;
    }
    std::string more;
    if (rule == TBirthDateRule::MustAgree) {
        more = Win1252(LeftForBirthDates) + std::to_string(leftForDates);
    }
    return EndPairingCommand(
        report, "Nombre d'utilisateurs avec même nom et même premier prénom déplacés : ", moved,
        datesDiffer, more);
}

TChangeReport TWorkState::PairByBirthDate() {
    TChangeReport report;
    if (NotFoundRows.empty()) {
        Ui.ShowMessage(Win1252(EmptyListMessage));
        return report;
    }
    std::unordered_map<std::string_view, std::vector<int>> freeRowsByDate;
    for (std::size_t i = 0; i < AccountRows.size(); ++i) {
        const TAccountRow& row = AccountRows[i];
        const std::string_view date = Trim(row.BirthDate);
        if (!row.HasPerson && !date.empty()) {
            freeRowsByDate[date].push_back(static_cast<int>(i));
        }
    }
    const std::string intro =
        Win1252("Les deux personnes suivantes ont la même date de naissance\n\nUtilisateur KOVA "
                "existant déjà :\n");
    const std::string inFiles = Win1252(PersonInFiles);
    const std::string question = Win1252(SamePersonQuestion);

    long long datesDiffer = 0;
    const long long paired = AskPersonByPerson([&](std::size_t position) {
        const TNotFoundRow& person = NotFoundRows[position];
        const std::string_view date = Trim(person.BirthDate);
        const auto candidates =
            date.empty() ? freeRowsByDate.end() : freeRowsByDate.find(date); // empty: never offered
        if (candidates == freeRowsByDate.end()) {
            return Answer::No;
        }
        for (const int candidate : candidates->second) {
            TAccountRow& account = AccountRows[static_cast<std::size_t>(candidate)];
            if (account.HasPerson) {
                continue; // taken by an earlier person of this run
            }
            std::string text = intro;
            text += account.Surname + " " + account.GivenNames + " ";
            text += Trim(account.BirthDate);
            text += inFiles;
            text += person.Surname;
            text += ' ';
            text += person.GivenNames;
            text += ' ';
            text += date;
            text += question;
            const Answer answer = AskToPair(text, candidate, position, report, datesDiffer);
            if (answer != Answer::No) {
                return answer;
            }
        }
        return Answer::No;
    });
    return EndPairingCommand(
        report, "Nombre d'utilisateurs trouvés par la date de naissance : ", paired, datesDiffer);
}

long long TWorkState::AskPersonByPerson(const std::function<Answer(std::size_t position)>& offer) {
    long long paired = 0;
    std::size_t position = 0;
    while (position < NotFoundRows.size()) {
        const Answer answer = offer(position);
        if (answer == Answer::Cancel) {
            break;
        }
        if (answer == Answer::Yes) {
            ++paired; // the next person now stands at this position
        } else {
            ++position;
        }
    }
    return paired;
}

TChangeReport TWorkState::EndPairingCommand(TChangeReport& report, std::string_view found,
                                            long long count, long long datesDiffer,
                                            const std::string& more) {
    RefreshCounts(report);
    ShowChangesSoFar(report);
    std::string message = Win1252(found) + std::to_string(count) + "\n" +
                          Win1252(DatesDifferCount) + std::to_string(datesDiffer) + "\n" +
                          Win1252(CheckRedRows);
    if (!more.empty()) {
        message += "\n" + more;
    }
    Ui.ShowMessage(message);
    return report;
}

Answer TWorkState::AskToPair(const std::string& question, int accountRow, std::size_t notFoundRow,
                             TChangeReport& report, long long& datesDiffer) {
    ShowChangesSoFar(report);
    const Answer answer = Ui.AskOuiNonAnnuler(question);
    if (answer == Answer::Yes) {
        const TNotFoundRow& person = NotFoundRows[notFoundRow];
        TAccountRow& account = AccountRows[static_cast<std::size_t>(accountRow)];
        AttachPerson(account, person);
        datesDiffer += BirthDatesDiffer(account) ? 1 : 0;
        SetMark(accountRow, report);
        PersonsMoved();
        RemoveNotFoundRow(notFoundRow, report);
    }
    return answer;
}
