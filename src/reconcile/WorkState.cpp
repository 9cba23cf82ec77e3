// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "reconcile/WorkState.h"

#include <utility>

#include "reconcile/BirthDates.h"
#include "system/PageMemory.h"
#include "text/Windows1252.h"

TWorkState::TWorkState(TUserInterface& ui) : Ui(ui), UsersHint("Aucun nom") {
    UpdateWorkSummary();
}

void TWorkState::ReserveAccounts(std::size_t count) {
    AccountRows.reserve(count);
    AdviseHugePages(AccountRows.data(), AccountRows.capacity() * sizeof(TAccountRow));
}

int TWorkState::AddAccount(std::string login, std::string surname, std::string givenNames,
                           std::string birthDate) {
    const int row = static_cast<int>(AccountRows.size());
    AccountRows.push_back(MakeAccountRow(std::move(login), std::move(surname),
                                         std::move(givenNames), std::move(birthDate)));
    IndexStale = true; // built whole at the first search, not row by row
    return row;
}

bool TWorkState::ValidAccount(int row) const {
    return row >= 0 && static_cast<std::size_t>(row) < AccountRows.size();
}

void TWorkState::SetMark(int row, TChangeReport& report) {
    AccountRows[static_cast<std::size_t>(row)].Mark =
        MarkOf(AccountRows[static_cast<std::size_t>(row)]);
    report.AccountRows.push_back(row);
}

void TWorkState::UpdateWorkSummary() {
    long long counts[4] = {0, 0, 0, 0};
    for (const TAccountRow& row : AccountRows) {
        ++counts[row.Mark];
    }
    const auto text = [](long long count, const char* first, const char* second, bool both) {
        std::string result = std::to_string(count) + Win1252(first) + PluralS(count);
        result += Win1252(second);
        if (both) {
            result += PluralS(count);
        }
        return result;
    };
    SummaryTexts[0] = text(counts[0], " compte", " à ne pas changer", false);
    SummaryTexts[1] = text(counts[1], " compte", " déjà bon", true);
    SummaryTexts[2] = text(counts[2], " modification", " mineure", true);
    SummaryTexts[3] = text(counts[3], " modification", " importante", true);
}

void TWorkState::ShowPersonCount() {
    const std::string prefix = "Nombre de personnes : ";
    UsersHint = prefix + std::to_string(AccountRows.size());
    RebusHint = prefix + std::to_string(NotFoundRows.size());
}

void TWorkState::RefreshCounts(TChangeReport& report) {
    // The counters and the tooltips, as every operation ends.
    ShowPersonCount();
    UpdateWorkSummary();
    report.CountsRefreshed = true;
}

int TWorkState::FindAccountRow(std::string_view surname, std::string_view givenNames,
                               std::string_view birthDate) {
    if (IndexStale) {
        Index.Rebuild(AccountRows);
        IndexStale = false;
    }
    return Index.Find(AccountRows, surname, givenNames, birthDate);
}

TChangeReport TWorkState::PairImportedPerson(const std::string& surname,
                                             const std::string& givenNames,
                                             const std::string& birthDate) {
    TChangeReport report;
    const TPersonView person{surname, givenNames, birthDate};
    if (!PairWithAccount(person, report)) {
        NotFoundRows.push_back(person);
        report.NotFoundEdits.push_back(
            {TRowEdit::Insert, static_cast<int>(NotFoundRows.size()) - 1});
    }
    return report;
}

bool TWorkState::PairWithAccount(TPersonView person, TChangeReport& report) {
    return TakeAccountRow(FindAccountRow(person.Surname, person.GivenNames, person.BirthDate),
                          person, report);
}

bool TWorkState::PairWithOwnAccount(TPersonView person, TChangeReport& report, bool& namesFound) {
    if (IndexStale) {
        Index.Rebuild(AccountRows);
        IndexStale = false;
    }
    return TakeAccountRow(Index.FindOwn(AccountRows, person.Surname, person.GivenNames,
                                        person.BirthDate, &namesFound),
                          person, report);
}

bool TWorkState::TakeAccountRow(int found, TPersonView person, TChangeReport& report) {
    if (found < 0) {
        return false;
    }
    TAccountRow& row = AccountRows[static_cast<std::size_t>(found)];
    if (!row.HasPerson) {
        AttachPerson(row, person);
        Index.Attached(AccountRows, found);
        SetMark(found, report);
        return true;
    }
    // The same person read twice is paired already.
    return row.NewSurname == person.Surname && row.NewGivenNames == person.GivenNames &&
           row.NewBirthDate == person.BirthDate;
}

TOutcome TWorkState::ImportPersons(TPersonList persons) {
    TOutcome outcome;
    outcome.Merge(ClearNotFound());
    outcome.NotFoundReordered = true; // the list is replaced whole
    // The persons left over become the not-found list in the list they came
    // in, in their order: a file of millions of persons is not held twice.
    // First every person whose own account is there (free or already theirs,
    // with a compatible birth date), so that no homonym earlier in the file
    // takes it; then each person left on the first row of its names, taken
    // or not, whatever the dates.
    // A person whose names no row has is not searched for again.
    std::vector<bool> paired(persons.size(), false);
    std::vector<bool> again(persons.size(), false);
    for (std::size_t i = 0; i < persons.size(); ++i) {
        bool namesFound = false;
        paired[i] = PairWithOwnAccount(persons[i], outcome, namesFound);
        again[i] = !paired[i] && namesFound;
    }
    const std::size_t changedBefore = outcome.AccountRows.size();
    for (std::size_t i = 0; i < persons.size(); ++i) {
        if (again[i]) {
            paired[i] = PairWithAccount(persons[i], outcome);
        }
    }
    // Only the second round can pair a person with an account of another date.
    for (std::size_t i = changedBefore; i < outcome.AccountRows.size(); ++i) {
        const TAccountRow& row = AccountRows[static_cast<std::size_t>(outcome.AccountRows[i])];
        outcome.DatesDiffer += BirthDatesDiffer(row) ? 1 : 0;
    }
    persons.RemoveFlagged(paired);
    NotFoundRows = std::move(persons);
    // The index serves an import's searches only: kept, it would hold about
    // a hundred bytes an account through the writes that follow.
    Index = TAccountIndex();
    IndexStale = true;
    return outcome;
}

TChangeReport TWorkState::EndImport(bool sortBySurname) {
    TChangeReport report;
    if (sortBySurname) {
        report.Merge(SortNotFoundBySurname());
    }
    RefreshCounts(report);
    report.Normalize();
    return report;
}

TChangeReport TWorkState::ClearNotFound() {
    TChangeReport report;
    if (!NotFoundRows.empty()) {
        NotFoundRows.clear();
        report.NotFoundReordered = true;
    }
    return report;
}

void TWorkState::RemoveNotFound(const std::vector<bool>& removed, TChangeReport& report) {
    // Reported from the bottom up, so that each index holds when it is applied.
    for (std::size_t i = removed.size(); i-- > 0;) {
        if (removed[i]) {
            report.NotFoundEdits.push_back({TRowEdit::Remove, static_cast<int>(i)});
        }
    }
    NotFoundRows.RemoveFlagged(removed);
}

void TWorkState::RemoveNotFoundRow(std::size_t row, TChangeReport& report) {
    report.NotFoundEdits.push_back({TRowEdit::Remove, static_cast<int>(row)});
    NotFoundRows.erase(row);
}

void TWorkState::ShowChangesSoFar(TChangeReport& report) {
    report.Normalize();
    Ui.ShowChanges(report);
    report = TChangeReport();
}

bool TWorkState::HasPendingChanges() const {
    for (const TAccountRow& row : AccountRows) {
        if (row.Mark == MarkMinorChange || row.Mark == MarkMajorChange) {
            return true;
        }
    }
    return false;
}

std::vector<int> TWorkState::PendingRows() const {
    std::vector<int> rows;
    for (std::size_t i = 0; i < AccountRows.size(); ++i) {
        const TAccountRow& row = AccountRows[i];
        if (row.HasPerson && (row.Mark == MarkMinorChange || row.Mark == MarkMajorChange)) {
            rows.push_back(static_cast<int>(i));
        }
    }
    return rows;
}

TChangeReport TWorkState::RecordWrite(int row) {
    TChangeReport report;
    if (!ValidAccount(row) || !AccountRows[static_cast<std::size_t>(row)].HasPerson) {
        return report;
    }
    TAccountRow& account = AccountRows[static_cast<std::size_t>(row)];
    TakeNewNames(account);
    account.Mark = MarkAlreadyRight;
    IndexStale = true; // a current name changed
    report.AccountRows.push_back(row);
    return report;
}
