// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// Manual moves between the lists: the two drops and the Delete key.
#include "reconcile/WorkState.h"

#include <utility>

#include "text/Windows1252.h"

namespace {

// Moves one person at a time by hand between an account row and the not-found list, or from one
// account row to another. Each operation checks its row numbers and its source first and returns
// an empty report when nothing can move. Otherwise it edits the rows, records the changes in the
// report, marks the search index stale and refreshes the counts last, once both lists are in their
// final state. Only the two drops show a status sentence.
std::string MovedText(std::string_view surname, std::string_view givenNames, bool finalPeriod) {
    std::string text(surname);
    if (!givenNames.empty()) {
        text += ' ';
        text += givenNames;
    }
    text += Win1252(finalPeriod ? " vient d'être déplacé." : " vient d'être déplacé");
    return text;
}

} // namespace

TChangeReport TWorkState::DropOnAccounts(TList source, int selectedRow, int targetRow) {
    TChangeReport report;
    if (!AcceptsDropOnAccounts(source) || !ValidAccount(targetRow)) {
        return report;
    }
    TAccountRow& target = AccountRows[static_cast<std::size_t>(targetRow)];
    if (target.HasPerson) {
        // Said before anything about the source is looked at.
        Ui.ShowStatus("Supprimez avant d'en placer un autre");
        return report;
    }
    if (source == TList::Accounts) {
        // A row dropped on itself gets this far only when it is free, since a taken target has
        // already returned.
        if (!ValidAccount(selectedRow) || selectedRow == targetRow) {
            return report;
        }
        TAccountRow& from = AccountRows[static_cast<std::size_t>(selectedRow)];
        // A person without a surname stays where it is here, whereas a drop on the not-found list
        // frees its row.
        if (!from.HasPerson || from.NewSurname.empty()) {
            return report;
        }
        AttachPerson(target, std::move(from.NewSurname), std::move(from.NewGivenNames),
                     std::move(from.NewBirthDate));
        SetMark(targetRow, report);
        // Read from the target, because the source row's strings were handed over just above.
        Ui.ShowStatus(MovedText(target.NewSurname, target.NewGivenNames, true));
        DetachPerson(from);
        SetMark(selectedRow, report);
    } else if (source == TList::NotFound) {
        if (selectedRow < 0 || static_cast<std::size_t>(selectedRow) >= NotFoundRows.size()) {
            return report;
        }
        const TNotFoundRow from = NotFoundRows[static_cast<std::size_t>(selectedRow)];
        if (from.Surname.empty()) {
            return report;
        }
        AttachPerson(target, from);
        SetMark(targetRow, report);
        Ui.ShowStatus(MovedText(target.NewSurname, target.NewGivenNames, true));
        // Erased only after the person is attached: from here on `selectedRow` stands for the
        // person that followed it.
        NotFoundRows.erase(static_cast<std::size_t>(selectedRow));
        report.NotFoundEdits.push_back({TRowEdit::Remove, selectedRow});
    } else {
        return report;
    }
    PersonsMoved();
    RefreshCounts(report);
    report.Normalize();
    return report;
}

TChangeReport TWorkState::DropOnNotFound(TList source, int selectedRow, int targetRow) {
    TChangeReport report;
    if (source != TList::Accounts || !ValidAccount(selectedRow)) {
        return report;
    }
    TAccountRow& from = AccountRows[static_cast<std::size_t>(selectedRow)];
    if (!from.HasPerson) {
        return report;
    }
    if (!from.NewSurname.empty()) {
        // Appends unless the drop hit an existing row, whose place the person then takes: with 5
        // rows, target 2 inserts at 2 and pushes the old row 2 to 3, while -1 inserts at 5.
        std::size_t at = NotFoundRows.size();
        if (targetRow >= 0 && static_cast<std::size_t>(targetRow) < NotFoundRows.size()) {
            at = static_cast<std::size_t>(targetRow);
        }
        // The status text and the new row both read the person from the account row, so they come
        // before DetachPerson.
        Ui.ShowStatus(MovedText(from.NewSurname, from.NewGivenNames, false));
        NotFoundRows.insert(at, {from.NewSurname, from.NewGivenNames, from.NewBirthDate});
        report.NotFoundEdits.push_back({TRowEdit::Insert, static_cast<int>(at)});
    }
    // A person without a surname cannot be carried: the row is only freed.
    DetachPerson(from);
    SetMark(selectedRow, report);
    PersonsMoved();
    RefreshCounts(report);
    return report;
}

TChangeReport TWorkState::FreeAccountRow(int selectedRow) {
    TChangeReport report;
    if (!ValidAccount(selectedRow)) {
        return report;
    }
    TAccountRow& from = AccountRows[static_cast<std::size_t>(selectedRow)];
    if (!from.HasPerson) {
        return report;
    }
    if (!from.NewSurname.empty()) {
        NotFoundRows.push_back({from.NewSurname, from.NewGivenNames, from.NewBirthDate});
        // The index is taken after the append: a list that had 4 rows reports 4.
        report.NotFoundEdits.push_back(
            {TRowEdit::Insert, static_cast<int>(NotFoundRows.size()) - 1});
    }
    DetachPerson(from);
    // The mark is set directly rather than through SetMark, so the row is added to the report by
    // hand.
    from.Mark = MarkUnchanged;
    report.AccountRows.push_back(selectedRow);
    PersonsMoved();
    RefreshCounts(report);
    return report;
}
