// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "qt/ListView.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QScrollBar>
#include <algorithm>

#include "qt/QtText.h"

namespace {
// Turns a tree view into a flat list whose rows can be dragged between lists. startDrag packs the
// selected row's number under this MIME type, and enter, move and drop events all go through
// Accept, which asks DragOver. A drop changes no row here: it only emits Dropped for the receiver
// to act on. While an accepted drag stays near an edge, a timer scrolls the list until the drag
// moves away, leaves, is refused or drops.
const char* const RowMimeType = "application/x-concordix-row";
}

TListView::TListView(QWidget* parent) : QTreeView(parent) {
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DragDrop);
    header()->setSectionsClickable(true);
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(false);
    header()->setSortIndicatorShown(false);
    DragScrollTimer.setObjectName(QStringLiteral("DragScrollTimer"));
    DragScrollTimer.setInterval(50);
    connect(&DragScrollTimer, &QTimer::timeout, this, &TListView::DragScrollStep);
}

int TListView::RowAtDropPoint(const QPoint& viewportPoint) const {
    const QModelIndex index = indexAt(QPoint(10, viewportPoint.y()));
    return index.isValid() ? index.row() : -1;
}

// The selection model is null until a model is set, which counts as no selection.
int TListView::SelectedRow() const {
    const QModelIndexList rows =
        selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TListView::SelectRow(int row) {
    if (model() == nullptr || row < 0 || row >= model()->rowCount()) {
        clearSelection();
        return;
    }
    const QModelIndex index = model()->index(row, 0);
    // The Rows flag is needed because selectedRows(), read by SelectedRow, reports only rows
    // selected across all their columns.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                 QItemSelectionModel::Rows);
}

// Replaces Qt's version, which removes the dragged rows after a move; here the result of exec() is
// ignored and the model stays as it is.
void TListView::startDrag(Qt::DropActions /*supportedActions*/) {
    if (SelectedRow() < 0) {
        return;
    }
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    mime->setData(Fr(RowMimeType), QByteArray::number(SelectedRow()));
    drag->setMimeData(mime);
    drag->exec(Qt::MoveAction);
}

bool TListView::Accept(QDropEvent* event) const {
    // An unset DragOver refuses every drag, as calling an empty std::function would throw.
    if (!event->mimeData()->hasFormat(Fr(RowMimeType)) || !DragOver || !DragOver(event->source())) {
        event->ignore();
        return false;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    return true;
}

void TListView::dragEnterEvent(QDragEnterEvent* event) {
    Accept(event);
}

void TListView::dragMoveEvent(QDragMoveEvent* event) {
    if (Accept(event)) {
        FollowDragEdge(event->position().toPoint());
    } else {
        StopDragScroll();
    }
}

void TListView::dragLeaveEvent(QDragLeaveEvent* event) {
    StopDragScroll();
    event->accept();
}

void TListView::FollowDragEdge(const QPoint& viewportPoint) {
    // The margin is at least one row high. With a margin of 20 in a viewport of 200, y from 0 to
    // 19 scrolls up and y from 180 scrolls down.
    const int margin = std::max(autoScrollMargin(), sizeHintForRow(0));
    if (viewportPoint.y() < margin) {
        DragScrollDirection = -1;
    } else if (viewportPoint.y() >= viewport()->height() - margin) {
        DragScrollDirection = 1;
    } else {
        StopDragScroll();
        return;
    }
    // Only the first move into the edge steps at once; later ones leave the pace to the timer, so
    // moving the mouse does not speed up the scrolling.
    if (!DragScrollTimer.isActive()) {
        DragScrollStep();
        DragScrollTimer.start();
    }
}

void TListView::StopDragScroll() {
    DragScrollTimer.stop();
    DragScrollDirection = 0;
}

void TListView::DragScrollStep() {
    QScrollBar* bar = verticalScrollBar();
    // setValue keeps within the bar's range, so scrolling stops at either end.
    bar->setValue(bar->value() + DragScrollDirection * bar->singleStep());
}

void TListView::dropEvent(QDropEvent* event) {
    StopDragScroll();
    if (Accept(event)) {
        emit Dropped(event->source(), event->position().toPoint());
    }
}

void TListView::keyPressEvent(QKeyEvent* event) {
    // Emitted even when no row is selected.
    if (event->key() == Qt::Key_Delete) {
        emit DeletePressed();
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}
