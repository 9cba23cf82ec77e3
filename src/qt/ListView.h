// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <QTimer>
#include <QTreeView>

// A list in report view: one selected row at most, a drag that starts on a
// row, drag-over and drop handed to the window, and the Delete key.
class TListView : public QTreeView {
    Q_OBJECT

public:
    explicit TListView(QWidget* parent = nullptr);

    // The row under a point of the viewport, probed 10 pixels from the left
    // edge so that any column of the row counts; -1 when there is none.
    int RowAtDropPoint(const QPoint& viewportPoint) const;
    int SelectedRow() const;
    void SelectRow(int row);

    // Decides whether a drag from `source` may be dropped here.
    std::function<bool(QObject* source)> DragOver;

signals:
    void Dropped(QObject* source, const QPoint& viewportPoint);
    void DeletePressed();

protected:
    // Accepts a drag of a row whose source DragOver allows; ignores any other.
    bool Accept(QDropEvent* event) const;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // While a drag hovers near the top or bottom edge, the list scrolls a row
    // at a time towards it, so that any row can be reached without letting go.
    void FollowDragEdge(const QPoint& viewportPoint);
    void StopDragScroll();
    void DragScrollStep();

    QTimer DragScrollTimer{this}; // found by its name in the tests, which tick it by hand
    int DragScrollDirection = 0;  // -1 up, 1 down
};
