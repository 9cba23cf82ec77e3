// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <QDialog>

class QPushButton;
class QStatusBar;
class QTextBrowser;
class QWidget;

// The help window: the program's help page, printable.
class TFormAideHtm : public QDialog {
    Q_OBJECT

public:
    explicit TFormAideHtm(QWidget* parent = nullptr);

    QTextBrowser* WebBrowser1;
    QWidget* PanelBas;
    QPushButton* ButtonFermer;
    QPushButton* BitBtnImprimer;
    QStatusBar* StatusBar1;

    // The page as kept in the program's resources (ISO-8859-1 HTML).
    static QString HelpPage();

protected:
    // The buttons follow the width of PanelBas once its layout has settled.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LoadHelpPage();
    void FormResize();
    void BitBtnImprimerClick();
};
