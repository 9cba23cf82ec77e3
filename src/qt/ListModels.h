// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <array>
#include <vector>

#include "reconcile/ChangeReport.h"

class TWorkState;

// The account list over the working state's rows: the texts are read from
// the rows when shown, so that 100 000 rows cost nothing until they are seen.
class TAccountsModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit TAccountsModel(const TWorkState& state, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Brings the view up to date with what one operation changed.
    void Apply(const TChangeReport& report);
    // After the rows were replaced or loaded.
    void Reload();

private:
    const TWorkState& State;
    int ShownRows = 0;
};

// The not-found list. It keeps the texts it shows, so that rows inserted and
// removed by an operation reach the view one by one, each in its place.
class TNotFoundModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit TNotFoundModel(const TWorkState& state, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void Apply(const TChangeReport& report);
    void Reload();

    using TShownRow = std::array<QString, 3>;

private:
    TShownRow RowOfState(int row) const;

    const TWorkState& State;
    std::vector<TShownRow> Shown;
};
