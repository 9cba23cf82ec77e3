// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <array>
#include <span>
#include <vector>

#include "forms/FormTexts.h"
#include "reconcile/ChangeReport.h"

class TWorkState;

// What both lists share: their columns' headers, and rows that can be
// selected, dragged and dropped on.
class TListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    TListModel(const TWorkState& state, std::span<const TListColumn> columns, QObject* parent);

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Brings the view up to date with what one operation changed.
    virtual void Apply(const TChangeReport& report) = 0;
    // After the rows were replaced or loaded.
    virtual void Reload() = 0;

protected:
    const TWorkState& State;

private:
    std::span<const TListColumn> Columns;
};

// The account list over the working state's rows: the texts are read from
// the rows when shown, so that 100 000 rows cost nothing until they are seen.
class TAccountsModel : public TListModel {
    Q_OBJECT

public:
    explicit TAccountsModel(const TWorkState& state, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    void Apply(const TChangeReport& report) override;
    void Reload() override;

private:
    int ShownRows = 0;
};

// The not-found list. It keeps the texts it shows, so that rows inserted and
// removed by an operation reach the view one by one, each in its place.
class TNotFoundModel : public TListModel {
    Q_OBJECT

public:
    explicit TNotFoundModel(const TWorkState& state, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    void Apply(const TChangeReport& report) override;
    void Reload() override;

    using TShownRow = std::array<QString, 3>;

private:
    TShownRow RowOfState(int row) const;
    // Every row of the state, as shown.
    void TakeAllRows();

    std::vector<TShownRow> Shown;
};
