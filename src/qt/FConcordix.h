// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <QMainWindow>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "app/StartUp.h"
#include "reconcile/ChangeReport.h"
#include "reconcile/WorkState.h"
#include "reconcile/WriteChanges.h"

class QFrame;
class QSettings;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QStatusBar;
class TAccountDatabase;
class TAccountsModel;
class TListView;
class TNotFoundModel;
class TQtUserInterface;
class TImportUserInterface;

// Opens the directory of the command line for the window. When nothing
// names one, or when the connection fails, "Connexion à l'annuaire" asks
// for it (again), with what went wrong, until it opens or is cancelled;
// `used` is then the command line that opened it.
TOpenedDirectory OpenWithDialog(const TCommandLine& commandLine, QSettings& settings,
                                TCommandLine& used);

// Opens the window on the directory of the command line and runs it (the
// arguments are Qt's own).
int RunWindow(int argc, char* argv[], const TCommandLine& commandLine);

// The reconciliation window.
class TFormConcordix : public QMainWindow {
    Q_OBJECT

public:
    // The window over an open account database, or the status of its failed
    // opening (`database` null) and what more there is to say of it (the
    // line of an LDIF file that is wrong). `answers`, when given, answers
    // every question and message box in place of the dialogs (tests).
    TFormConcordix(std::unique_ptr<TAccountDatabase> database, int openStatus,
                   TImportUserInterface* answers = nullptr, QWidget* parent = nullptr,
                   std::string openDetail = {});
    ~TFormConcordix() override;

    TWorkState& State() { return *WorkState; }
    TAccountsModel* AccountsModel() const { return UsersModel; }
    TNotFoundModel* NotFoundModel() const { return RebusModel; }

    // The window's events, as the widgets trigger them.
    void ButtonOuvrirClick();
    void OpenFile(const QString& path); // what follows the file dialog
    void Button3Click();
    void Button6Click();
    void ButtonNomsProchesClick();
    void Button1Click();
    void ListViewUsersDragDrop(QObject* source, const QPoint& point);
    void ListViewRebusDragDrop(QObject* source, const QPoint& point);
    void ListViewUsersKeyDown();
    void ListViewUsersColumnClick(int column);
    void ListViewRebusColumnClick(int column);

    // Where each run of writes is journaled, and the directory it names
    // there (URI or LDIF path). Without it nothing is journaled (tests).
    void SetJournal(std::string path, std::string directory);
    // Names the directory the lists come from in the status bar (UTF-8).
    void ShowDirectory(const std::string& name);

    // A plain message box: the message, a line feed, the system text of `code`.
    void ShowSystemError(const std::string& message, int code);

    QWidget* Panel1;
    QWidget* Panel2;
    QLabel* Label1;
    QLineEdit* EditNomFich;
    QPushButton* ButtonOuvrir;
    QLabel* Label3;
    QFrame* Bevel1;
    QSplitter* Splitter1;
    QSplitter* Splitter2;
    QWidget* PanelHaut;
    QGroupBox* GroupBox3;
    QPushButton* Button3;
    QPushButton* Button6;
    QPushButton* ButtonNomsProches;
    QGroupBox* GroupBoxResume;
    QLabel* LabelRienAFaire;
    QLabel* LabelDejaBon;
    QLabel* LabelAFaireMineur;
    QLabel* LabelAFaire;
    QGroupBox* GroupBox4;
    TListView* ListViewRebus;
    QGroupBox* GroupBox1;
    TListView* ListViewUsers;
    QFrame* Panel3;
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button4;
    QStatusBar* StatusBar1;
    QLabel* StatusPanel0;
    QLabel* StatusPanel1;
    QLabel* StatusAnnuaire; // the directory, at the right

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void LoadAccounts();
    void CreateControls();
    void CreateLists();
    // Runs an operation on the working state, then brings both lists, the
    // counters and the tooltips up to date, keeping the selected rows and the
    // scroll positions.
    void Perform(const std::function<TChangeReport()>& operation);
    // Shows what an operation changed, before its next question or message
    // and at its end.
    void ShowChanges(const TChangeReport& report);
    // Notes the selected rows and the scroll positions that ShowChanges keeps.
    void RememberView();
    void ShowCounts();
    // Runs `writes` with a journal of its own, then names the run in the
    // status bar.
    void WithJournal(const std::function<void(const TWriteTarget&)>& writes);
    void SetTabOrder();
    // A pairing command behind its button.
    void RunPairingCommand(QPushButton* button, const std::function<TChangeReport()>& command);
    // Which list a drag came from.
    TWorkState::TList ListOf(const QObject* source) const;
    void FitFormToScreen();
    void ButtonExitEffaceStatusbar();
    void Button2Click();
    void Button4Click();

    std::unique_ptr<TQtUserInterface> Ui;
    std::unique_ptr<TWorkState> WorkState;
    std::unique_ptr<TAccountDatabase> Database;
    int OpenStatus;
    std::string OpenDetail;
    TAccountsModel* UsersModel = nullptr;
    TNotFoundModel* RebusModel = nullptr;
    TWriteTarget Write;

    struct TViewMemory {
        std::string Login;  // the selected account
        int PersonRow = -1; // the selected person, and its texts
        std::array<QString, 3> Person;
        int UsersScroll = 0;
        int RebusScroll = 0;
    };
    TViewMemory Remembered;
    // The control that had the focus last, to know a return to the window.
    QObject* FocusedControl = nullptr;
    // While a pairing command asks its questions, the focus moves leave the
    // status bar as it is.
    bool HintsFrozen = false;
    std::string JournalPath;
    std::string DirectoryName;
};
