// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "qt/ListModels.h"

#include <QColor>
#include <algorithm>
#include <utility>
#include <vector>

#include "forms/FormTexts.h"
#include "qt/MarkImages.h"
#include "qt/QtText.h"
#include "reconcile/BirthDates.h"
#include "reconcile/WorkState.h"

namespace {

// How many runs of consecutive changed rows are signalled one by one.
constexpr std::size_t MaxRunsSignalled = 16;

} // namespace

TListModel::TListModel(const TWorkState& state, std::span<const TListColumn> columns,
                       QObject* parent)
    : QAbstractTableModel(parent), State(state), Columns(columns) {}

int TListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(Columns.size());
}

QVariant TListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < columnCount()) {
        return Fr(Columns[static_cast<std::size_t>(section)].Header);
    }
    return {};
}

Qt::ItemFlags TListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::ItemIsDropEnabled;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled |
           Qt::ItemIsDropEnabled | Qt::ItemNeverHasChildren;
}

TAccountsModel::TAccountsModel(const TWorkState& state, QObject* parent)
    : TListModel(state, AccountColumns, parent),
      ShownRows(static_cast<int>(state.Accounts().size())) {}

int TAccountsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ShownRows;
}

QVariant TAccountsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= ShownRows) {
        return {};
    }
    const TAccountRow& row = State.Accounts()[static_cast<std::size_t>(index.row())];
    if (role == Qt::DecorationRole && index.column() == 0) {
        return MarkImage(row.Mark);
    }
    // A person paired with an account of another birth date: both dates
    // stand out, and the row's tooltip says which they are.
    if (role == Qt::ToolTipRole) {
        const std::string text = BirthDatesDifferText(row);
        return text.empty() ? QVariant() : QVariant(ToQString(text));
    }
    if (role == Qt::BackgroundRole && (index.column() == 3 || index.column() == 6) &&
        BirthDatesDiffer(row)) {
        return QColor(255, 200, 120); // orange: a warning, not the red of the marks
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    switch (index.column()) {
    case 0:
        return ToQString(row.Login);
    case 1:
        return ToQString(row.Surname);
    case 2:
        return ToQString(row.GivenNames);
    case 3:
        return ToQString(row.BirthDate);
    case 4:
        return row.HasPerson ? ToQString(row.NewSurname) : QString();
    case 5:
        return row.HasPerson ? ToQString(row.NewGivenNames) : QString();
    case 6:
        return row.HasPerson ? ToQString(row.NewBirthDate) : QString();
    default:
        return {};
    }
}

void TAccountsModel::Reload() {
    beginResetModel();
    ShownRows = static_cast<int>(State.Accounts().size());
    endResetModel();
}

void TAccountsModel::Apply(const TChangeReport& report) {
    if (!report.AccountEdits.empty()) {
        // Rows are added only when the accounts are loaded.
        Reload();
        return;
    }
    if (report.AccountsReordered) {
        emit layoutAboutToBeChanged();
        emit layoutChanged();
    }
    // The view looks each signal's first row up among its own rows, walking
    // from the row it found last: thousands of signals in the file's order
    // (an import) would cost a walk each. A few runs of consecutive rows get a
    // signal each; more get one signal over their span, which costs the view
    // a step per row of the span.
    std::vector<int> rows;
    rows.reserve(report.AccountRows.size());
    for (const int row : report.AccountRows) {
        if (row >= 0 && row < ShownRows) {
            rows.push_back(row);
        }
    }
    if (rows.empty()) {
        return;
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::vector<std::pair<int, int>> runs;
    for (std::size_t i = 0; i < rows.size() && runs.size() <= MaxRunsSignalled;) {
        std::size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) {
            ++j;
        }
        runs.emplace_back(rows[i], rows[j]);
        i = j + 1;
    }
    if (runs.size() > MaxRunsSignalled) {
        runs = {{rows.front(), rows.back()}};
    }
    for (const auto& [first, last] : runs) {
        emit dataChanged(index(first, 0), index(last, 6));
    }
}

TNotFoundModel::TNotFoundModel(const TWorkState& state, QObject* parent)
    : TListModel(state, NotFoundColumns, parent) {
    TakeAllRows();
}

int TNotFoundModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(Shown.size());
}

QVariant TNotFoundModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole ||
        index.row() >= static_cast<int>(Shown.size()) || index.column() >= 3) {
        return {};
    }
    return Shown[static_cast<std::size_t>(index.row())][static_cast<std::size_t>(index.column())];
}

TNotFoundModel::TShownRow TNotFoundModel::RowOfState(int row) const {
    const TNotFoundRow& person = State.NotFound()[static_cast<std::size_t>(row)];
    return {ToQString(person.Surname), ToQString(person.GivenNames), ToQString(person.BirthDate)};
}

void TNotFoundModel::TakeAllRows() {
    Shown.clear();
    for (int row = 0; row < static_cast<int>(State.NotFound().size()); ++row) {
        Shown.push_back(RowOfState(row));
    }
}

void TNotFoundModel::Reload() {
    beginResetModel();
    TakeAllRows();
    endResetModel();
}

void TNotFoundModel::Apply(const TChangeReport& report) {
    if (report.NotFoundReordered) {
        emit layoutAboutToBeChanged();
        TakeAllRows();
        emit layoutChanged();
        return;
    }
    if (report.NotFoundEdits.empty()) {
        return;
    }
    // A list refilled by an import is shown anew rather than row by row.
    constexpr std::size_t MaxEditsReplayed = 64;
    if (report.NotFoundEdits.size() > MaxEditsReplayed) {
        Reload();
        return;
    }
    // Replays the edits on the shown rows with empty rows in the new places,
    // then fills in the texts that differ from the final state.
    for (const TRowEdit& edit : report.NotFoundEdits) {
        if (edit.What == TRowEdit::Insert && edit.Row >= 0 &&
            edit.Row <= static_cast<int>(Shown.size())) {
            beginInsertRows(QModelIndex(), edit.Row, edit.Row);
            Shown.insert(Shown.begin() + edit.Row, TShownRow{});
            endInsertRows();
        } else if (edit.What == TRowEdit::Remove && edit.Row >= 0 &&
                   edit.Row < static_cast<int>(Shown.size())) {
            beginRemoveRows(QModelIndex(), edit.Row, edit.Row);
            Shown.erase(Shown.begin() + edit.Row);
            endRemoveRows();
        }
    }
    if (Shown.size() != State.NotFound().size()) {
        Reload();
        return;
    }
    for (int row = 0; row < static_cast<int>(Shown.size()); ++row) {
        TShownRow current = RowOfState(row);
        if (current != Shown[static_cast<std::size_t>(row)]) {
            Shown[static_cast<std::size_t>(row)] = std::move(current);
            emit dataChanged(index(row, 0), index(row, 2));
        }
    }
}
