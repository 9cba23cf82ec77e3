#pragma once

#include <QMainWindow>
#include <string>

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QStatusBar;
class TListView;
struct TCommandLine;

// Opens the window on the directory of the command line and runs it.
int RunWindow(const TCommandLine& commandLine);

// The reconciliation window.
class TFormConcordix : public QMainWindow {
    Q_OBJECT

public:
    explicit TFormConcordix(QWidget* parent = nullptr);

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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void SetTabOrder();
    void FitFormToScreen();
    void ButtonExitEffaceStatusbar();
    void Button2Click();
    void Button4Click();
};
