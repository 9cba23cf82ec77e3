// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <QMainWindow>
#include <QString>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/StartUp.h"
#include "forms/MainForm.h"
#include "forms/MainFormView.h"
#include "qt/ElidedLabel.h"
#include "reconcile/ChangeReport.h"
#include "reconcile/WorkState.h"

class QFrame;
class QSettings;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QStatusBar;
class QVBoxLayout;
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

// The reconciliation window: the controls of the main form, drawn by Qt,
// each event handed to the form.
class TFormConcordix : public QMainWindow, public TMainFormView {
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

    TMainForm& MainForm() { return *Presenter; }
    TWorkState& State() { return Presenter->State(); }
    TAccountsModel* AccountsModel() const { return UsersModel; }
    TNotFoundModel* NotFoundModel() const { return RebusModel; }

    // Imports a file, as after the file dialog.
    void OpenFile(const QString& path);
    // A drop on a list from `source` at a point of its viewport.
    void ListViewUsersDragDrop(QObject* source, const QPoint& point);
    void ListViewRebusDragDrop(QObject* source, const QPoint& point);

    // The view of the main form.
    void ShowAllRows() override;
    void ShowRows(const TChangeReport& report) override;
    int SelectedRow(TWorkState::TList list) const override;
    void SelectRow(TWorkState::TList list, int row) override;
    int ScrollPosition(TWorkState::TList list) const override;
    void ScrollTo(TWorkState::TList list, int position) override;
    void SetText(TShownText what, const std::string& text) override;
    void ShowDirectory(const std::string& utf8Name) override;
    std::string FileName() const override;
    void SetFileName(const std::string& utf8Path) override;
    void Enable(THintedControl control, bool enabled) override;
    void Focus(THintedControl control) override;
    std::string ChoosePersonFile(const std::string& utf8Path) override;
    void ShowHelp() override;
    void RequestClose() override;

    QWidget* Panel1;
    QWidget* Panel2;
    QLabel* Label1;
    QLineEdit* EditNomFich;
    QLabel* Label3;
    QFrame* Bevel1;
    QSplitter* Splitter1;
    QSplitter* Splitter2;
    QWidget* PanelHaut;
    QGroupBox* GroupBox3;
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
    QStatusBar* StatusBar1;
    QLabel* StatusPanel0;
    // The control behind a name of the form, and the button of a command of
    // MainFormCommands.
    QWidget* ControlOf(THintedControl control) const;
    QPushButton* Button(THintedControl command) const;
    TElidedLabel* StatusPanel1;
    TElidedLabel* StatusAnnuaire; // the directory, at the right

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls();
    // The bands of the window, top to bottom.
    QWidget* CreateFilePanel(QWidget* central);
    void CreateListPanels(QWidget* central, QVBoxLayout& layout);
    void CreateCommandGroup();
    // The buttons of the commands placed in a band, in the table's order.
    std::vector<QPushButton*> CreateCommandButtons(TBand band, QWidget* parent);
    QWidget* CreateCommandPanel(QWidget* central);
    void CreateStatusBar();
    void CreateLists();
    void ConnectCommands();
    void SetTabOrder();
    // The name of the form behind a control (false: none).
    bool HintedControlOf(const QObject* widget, THintedControl& control) const;
    // Which list a drag came from.
    TWorkState::TList ListOf(const QObject* source) const;
    TListView* ListViewOf(TWorkState::TList list) const;

    // Every control of THintedControl, in its order.
    std::array<QWidget*, HintedControlCount> Controls{};
    std::unique_ptr<TQtUserInterface> Ui;
    std::unique_ptr<TMainForm> Presenter;
    TAccountsModel* UsersModel = nullptr;
    TNotFoundModel* RebusModel = nullptr;
};
