/*
 * Sets up a tree view as a flat list of whole rows, one selected at a time, whose rows can be
 * dragged onto another list. A drag carries the row number under a private MIME type, and each
 * drag or drop event passes through one test that consults the DragOver callback. The view moves
 * no data itself: drops, the Delete key and focus changes leave as signals for the owner to act
 * on.
 */
#include "gui/FListView.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QMimeData>

#include "gui/FQtText.h"

namespace {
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
}

int TListView::RowAtDropPoint(const QPoint& viewportPoint) const {
    // A fixed x near the left edge, because the last column is not stretched: a drop to the right
    // of the columns still finds its row.
    const QModelIndex index = indexAt(QPoint(10, viewportPoint.y()));
    return index.isValid() ? index.row() : -1;
}

int TListView::SelectedRow() const {
    // There is no selection model until a model is set.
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
    // Selects the whole row, as selectedRows() counts only complete rows, and moves the keyboard's
    // current row along with it.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                 QItemSelectionModel::Rows);
}

// Replaces Qt's own version, which removes the dragged rows from the model after a move; here the
// result of exec is ignored.
void TListView::startDrag(Qt::DropActions /*supportedActions*/) {
    if (SelectedRow() < 0) {
        return;
    }
    // Neither object is deleted here: the drag owns its data, and Qt disposes of the drag.
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    mime->setData(Fr(RowMimeType), QByteArray::number(SelectedRow()));
    drag->setMimeData(mime);
    drag->exec(Qt::MoveAction);
}

bool TListView::Accept(QDropEvent* event) const {
    // Without a DragOver callback every drop is refused. The source is null when the drag comes
    // from another process.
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
    Accept(event);
}

void TListView::dropEvent(QDropEvent* event) {
    if (Accept(event)) {
        emit Dropped(event->source(), event->position().toPoint());
    }
}

void TListView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete) {
        emit DeletePressed();
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void TListView::focusInEvent(QFocusEvent* event) {
    QTreeView::focusInEvent(event);
    emit FocusEntered();
}

void TListView::focusOutEvent(QFocusEvent* event) {
    QTreeView::focusOutEvent(event);
    emit FocusLeft();
}
