// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// The Qt window under the main form's suite: Qt's own clicks, keys and focus
// events, read back from the widgets.
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <vector>

#include "accounts/AccountDatabase.h"
#include "qt/FConcordix.h"
#include "qt/ListModels.h"
#include "qt/ListView.h"
#include "qt/MarkImages.h"
#include "qt/QtText.h"
#include "support/MainWindowDriver.h"

namespace {

// Owns one window and its model testers for the length of a test, and turns each step of the suite
// into an action on the widgets or, for drops and file opening, into a direct call on the window.
// View() and Control() translate the suite's neutral names into widgets, and the readings go
// through them or straight to the window's labels. Steps that may leave events queued run
// processEvents() before returning, so that the next reading sees their effects.
class TQtMainWindowDriver final : public TMainWindowDriver {
public:
    TQtMainWindowDriver(std::unique_ptr<TAccountDatabase> database, int openStatus,
                        TImportUserInterface& answers, const std::string& openDetail)
        : Window(std::move(database), openStatus, &answers, nullptr, openDetail) {
        Window.show();
        // Qt reports a focus widget only for an active window, so HasFocus() and the focus moves
        // depend on this activation.
        Window.activateWindow();
        // Every change the form makes reaches the views as Qt's models must say it.
        for (QAbstractItemModel* model :
             {static_cast<QAbstractItemModel*>(Window.AccountsModel()),
              static_cast<QAbstractItemModel*>(Window.NotFoundModel())}) {
            // In Fatal mode a model that breaks Qt's rules, for example by changing its rows
            // without announcing it, ends the test program at the faulty change instead of leaving
            // a wrong view to be found later.
            Testers.push_back(std::make_unique<QAbstractItemModelTester>(
                model, QAbstractItemModelTester::FailureReportingMode::Fatal));
        }
        // Handles the events that showing and activating have queued, so that the first step finds
        // the window settled.
        QApplication::processEvents();
    }

    TMainForm& Form() override { return Window.MainForm(); }

    std::string Shown(TShownText what) override {
        switch (what) {
        case TShownText::LabelRienAFaire:
            return FromQString(Window.LabelRienAFaire->text());
        case TShownText::LabelDejaBon:
            return FromQString(Window.LabelDejaBon->text());
        case TShownText::LabelAFaireMineur:
            return FromQString(Window.LabelAFaireMineur->text());
        case TShownText::LabelAFaire:
            return FromQString(Window.LabelAFaire->text());
        case TShownText::StatusPanel0:
            return FromQString(Window.StatusPanel0->text());
        case TShownText::StatusPanel1:
            return FromQString(Window.StatusPanel1->FullText());
        case TShownText::ListViewUsersToolTip:
            return FromQString(Window.ListViewUsers->toolTip());
        case TShownText::ListViewRebusToolTip:
            return FromQString(Window.ListViewRebus->toolTip());
        }
        // The switch has no default, so a compiler that checks enum switches can point out a new
        // TShownText value without a case; only a value outside those listed gets this empty text.
        return {};
    }
    int RowCount(TList list) override { return View(list)->model()->rowCount(); }
    // Reads the model attached to the view, with the row and column counted from 0 in that model's
    // order.
    std::string Cell(TList list, int row, int column) override {
        const QAbstractItemModel* model = View(list)->model();
        return FromQString(model->data(model->index(row, column)).toString());
    }
    // Recognizes the mark by the identity of its pixmap, not by its pixels: copies of a QPixmap
    // share their cache key until one is modified. The model must therefore hand out the very
    // pixmaps of MarkImage(). A key equal to that of MarkImage(2) gives 2, and one that matches
    // none of the four gives -1.
    int MarkShown(int accountRow) override {
        const QAbstractItemModel* model = Window.ListViewUsers->model();
        const auto key = model->data(model->index(accountRow, 0), Qt::DecorationRole)
                             .value<QPixmap>()
                             .cacheKey();
        for (int mark = 0; mark < 4; ++mark) {
            if (MarkImage(mark).cacheKey() == key) {
                return mark;
            }
        }
        return -1;
    }
    int SelectedRow(TList list) override { return View(list)->SelectedRow(); }
    bool Enabled(THintedControl control) override { return Control(control)->isEnabled(); }
    bool HasFocus(THintedControl control) override {
        return QApplication::focusWidget() == Control(control);
    }
    // A closed window is hidden but stays a member of this driver, so it can still be asked after
    // RequestClose().
    bool Open() override { return Window.isVisible(); }

    void SelectRow(TList list, int row) override { View(list)->SelectRow(row); }
    // The cast is unchecked, so `button` must name a control that is a QPushButton. click() does
    // nothing on a disabled button, as with a real user.
    void Click(THintedControl button) override {
        static_cast<QPushButton*>(Control(button))->click();
        QApplication::processEvents();
    }
    void MoveFocusTo(THintedControl control) override {
        // The window must be active first, or setFocus() would only take effect once it became so.
        Window.activateWindow();
        Control(control)->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }
    void MoveFocusAway() override {
        if (QWidget* focused = QApplication::focusWidget()) {
            focused->clearFocus();
        }
        QApplication::processEvents();
    }
    // Sends the focused widget the two events of a change of window, while the focus itself stays
    // where it is. Their reason sets them apart from a move with the Tab key. sendEvent() delivers
    // at once and does not take ownership, so the events can live on the stack. With no focused
    // widget there is nothing to leave.
    void LeaveAndComeBack() override {
        QWidget* focused = QApplication::focusWidget();
        if (focused == nullptr) {
            return;
        }
        QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QApplication::sendEvent(focused, &out);
        QFocusEvent in(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
        QApplication::sendEvent(focused, &in);
    }
    void Drop(TList source, TList target, int row) override {
        TListView* onto = View(target);
        // Aims at the middle of the row's third cell (column 2), in the coordinates of the view's
        // viewport, and hands that point to the drop handler without any mouse movement.
        const QPoint point = onto->visualRect(onto->model()->index(row, 2)).center();
        if (target == TList::Accounts) {
            Window.ListViewUsersDragDrop(View(source), point);
        } else {
            Window.ListViewRebusDragDrop(View(source), point);
        }
    }
    void PressDelete() override {
        Window.ListViewUsers->setFocus();
        QTest::keyClick(Window.ListViewUsers, Qt::Key_Delete);
    }
    // Emits the header's signal without a mouse event, so only what is connected to sectionClicked
    // runs.
    void ClickColumn(TList list, int column) override {
        emit View(list)->header()->sectionClicked(column);
    }
    // close() asks the window first, and a window that refuses stays visible, so Open() tells
    // whether the request was accepted.
    void RequestClose() override {
        Window.close();
        QApplication::processEvents();
    }
    void OpenFile(const std::string& utf8Path) override {
        Window.OpenFile(QString::fromUtf8(utf8Path.c_str()));
    }

private:
    TListView* View(TList list) {
        return list == TList::Accounts ? Window.ListViewUsers : Window.ListViewRebus;
    }
    QWidget* Control(THintedControl control) { return Window.ControlOf(control); }

    TFormConcordix Window;
    // Declared after Window so that the testers are destroyed first, while the models they watch
    // still exist.
    std::vector<std::unique_ptr<QAbstractItemModelTester>> Testers;
};

} // namespace

// Win32MainWindowDriver.cpp defines this same function, so a program can link only one of the two
// drivers.
std::unique_ptr<TMainWindowDriver> OpenMainWindow(std::unique_ptr<TAccountDatabase> database,
                                                  int openStatus, TImportUserInterface& answers,
                                                  const std::string& openDetail) {
    return std::make_unique<TQtMainWindowDriver>(std::move(database), openStatus, answers,
                                                 openDetail);
}
