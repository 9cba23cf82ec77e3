// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "reconcile/AccountIndex.h"
#include "reconcile/BirthDates.h"
#include "reconcile/ChangeReport.h"
#include "reconcile/Rows.h"
#include "reconcile/UserInterface.h"

// The two lists the user works on, in display order, and every operation on
// them. Rows change only through these operations, which keep the rows' keys
// and the search indexes in step and report what they changed. Questions,
// messages and status texts go through the user interface given at creation.
class TWorkState {
public:
    explicit TWorkState(TUserInterface& ui);

    // The lists, in display order (ListViewUsers, ListViewRebus).
    const std::vector<TAccountRow>& Accounts() const { return AccountRows; }
    const TPersonList& NotFound() const { return NotFoundRows; }

    // --- Loading the accounts ---
    void ReserveAccounts(std::size_t count);
    // Appends a free row with the grey mark; returns its index.
    int AddAccount(std::string login, std::string surname, std::string givenNames,
                   std::string birthDate);

    // --- Marks, counters, person counts ---
    // Recounts the marks and rewrites the four counter texts.
    void UpdateWorkSummary();
    const std::string& LabelRienAFaire() const { return SummaryTexts[0]; }
    const std::string& LabelDejaBon() const { return SummaryTexts[1]; }
    const std::string& LabelAFaireMineur() const { return SummaryTexts[2]; }
    const std::string& LabelAFaire() const { return SummaryTexts[3]; }
    // Sets the two tooltip texts to the row counts.
    void ShowPersonCount();
    // Both of the above, as every operation that changes the lists ends.
    void RefreshCounts(TChangeReport& report);
    // "Aucun nom" and empty until the first ShowPersonCount.
    const std::string& AccountsTooltip() const { return UsersHint; }
    const std::string& NotFoundTooltip() const { return RebusHint; }

    // --- Automatic pairing of imported persons ---
    // Index of the matching account row, or -1.
    int FindAccountRow(std::string_view surname, std::string_view givenNames,
                       std::string_view birthDate);
    // Attaches the person to its free account row or appends it to the
    // not-found list; refreshes only the mark of the row it fills.
    TChangeReport PairImportedPerson(const std::string& surname, const std::string& givenNames,
                                     const std::string& birthDate);
    // Empties the not-found list (no status text).
    TChangeReport ClearNotFound();
    TChangeReport SortNotFoundBySurname();

    // --- Importing a person file ---
    // The persons a file gave, in its order: the not-found list is replaced
    // by those that pair with no free account row. Every person whose own
    // account is there is paired with it first, whatever the order of the
    // file; then the others as PairImportedPerson does. The outcome counts
    // the persons paired with an account of another birth date (DatesDiffer).
    TOutcome ImportPersons(TPersonList persons);
    // How every reading of a file ends, whether it gave persons or failed:
    // the not-found list sorted by surname when `sortBySurname` (delimited
    // text files), and the counts refreshed.
    TChangeReport EndImport(bool sortBySurname);

    // --- The pairing commands ---
    // With TBirthDateRule::MustAgree a person is paired only with a row whose
    // birth date agrees (BirthDates.h); `leftForBirthDates`, when given,
    // receives how many persons had free rows of their names but none with
    // such a date.
    TChangeReport PairBySurnameAndFirstGivenName(TBirthDateRule rule = TBirthDateRule::Ignored,
                                                 long long* leftForBirthDates = nullptr);
    TChangeReport PairByBirthDate();
    // Asks each not-found person about its near-name account (NearNames.h):
    // the one that the batch mode's suggestions give it, each account offered
    // to one person only; after a "Non", the person's next account.
    TChangeReport PairByNearNames();

    // --- Manual moves ---
    // Where a drag began; Other is any source but the two lists.
    enum class TList { Accounts, NotFound, Other };
    // Drag-over: whether a drag from `source` may be dropped there.
    static bool AcceptsDropOnAccounts(TList source) { return source != TList::Other; }
    static bool AcceptsDropOnNotFound(TList source) { return source == TList::Accounts; }
    // A drop: the list the drag came from, its selected row (-1 when none)
    // and the row under the drop point (-1 when none).
    TChangeReport DropOnAccounts(TList source, int selectedRow, int targetRow);
    TChangeReport DropOnNotFound(TList source, int selectedRow, int targetRow);
    // The Delete key in the account list.
    TChangeReport FreeAccountRow(int selectedRow);

    // --- Sorting by column header ---
    TChangeReport SortAccountsByColumn(int column);
    TChangeReport SortNotFoundByColumn(int column);
    // False at start: the next "Login" click sorts by mark.
    bool LoginSortFlag() const { return LoginFlag; }

    // --- Writing to the directory ---
    bool HasPendingChanges() const;
    // Rows with mark 2 or 3, in display order.
    std::vector<int> PendingRows() const;
    // After a successful write of `row`: its current names take the new ones
    // and its mark becomes green.
    TChangeReport RecordWrite(int row);

private:
    TUserInterface& Ui;
    std::vector<TAccountRow> AccountRows;
    TPersonList NotFoundRows;
    std::string SummaryTexts[4];
    std::string UsersHint;
    std::string RebusHint;
    bool LoginFlag = false;

    // The search index follows the account rows' order and current names;
    // when either changes it is marked stale and rebuilt on the next search.
    TAccountIndex Index;
    bool IndexStale = false;

    bool ValidAccount(int row) const;
    void SetMark(int row, TChangeReport& report);
    // Pairs the person with its row (true) or leaves it.
    bool PairWithAccount(TPersonView person, TChangeReport& report);
    // The same with a row that can be the person's own only; `namesFound`
    // tells whether any row has the person's names.
    bool PairWithOwnAccount(TPersonView person, TChangeReport& report, bool& namesFound);
    // Attaches the person to the row `found` when it is free; true when the
    // person is on it (attached now or before), false for -1 or another's row.
    bool TakeAccountRow(int found, TPersonView person, TChangeReport& report);
    // A row was freed or took a person outside an import's search: the
    // index, which skips taken rows and finds rows by their person, is
    // rebuilt at the next search.
    void PersonsMoved() { IndexStale = true; }
    // Sorts by the orders of RowCompare.h, given as one sort key per row.
    void SortAccounts(void (*key)(const TAccountRow&, std::string&));
    void SortNotFound(void (*key)(TNotFoundRow, std::string&));
    // Removes the not-found rows flagged in `removed`, reporting each removal.
    void RemoveNotFound(const std::vector<bool>& removed, TChangeReport& report);
    void RemoveNotFoundRow(std::size_t row, TChangeReport& report);
    // Hands what `report` holds to the user interface and empties it.
    void ShowChangesSoFar(TChangeReport& report);
    // Shows the changes so far, asks `question` ("Oui", "Non", "Annuler") and
    // on "Oui" pairs the not-found row with the account row at once.
    Answer AskToPair(const std::string& question, int accountRow, std::size_t notFoundRow,
                     TChangeReport& report, long long& datesDiffer);
    // The walk of the asking commands: each not-found person in turn is
    // handed, by its position, to `offer`, which asks about its candidates
    // and gives the last answer: "Oui" (paired: the person left the list and
    // the next one takes its position), "Annuler" (the walk ends), or "Non"
    // when no candidate is left. The number of persons paired.
    long long AskPersonByPerson(const std::function<Answer(std::size_t position)>& offer);
    // The end of a pairing command: the counts, the changes, then the
    // message "`found`N", how many of them have another birth date than their
    // account's, the advice about red rows, and `more` on a last line.
    TChangeReport EndPairingCommand(TChangeReport& report, std::string_view found, long long count,
                                    long long datesDiffer, const std::string& more = {});
};
