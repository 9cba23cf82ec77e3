// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <QDialog>

#include "text/TextEncoding.h"

class QComboBox;
class QPushButton;

// The encoding choice: shown once per delimited text file, read after it closes.
class TFormChoixEncodage : public QDialog {
    Q_OBJECT

public:
    explicit TFormChoixEncodage(QWidget* parent = nullptr);

    TextEncoding Encoding = EncodingWindows1252;
    bool Accepted = false;

    QComboBox* ComboBoxTypeEncodage;
    QPushButton* ButtonOk;
    QPushButton* ButtonAbandon;

protected:
    // Escape is bound to no button: the dialog stays open.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate();
    void ButtonOkClick();
    void ButtonAbandonClick();
};
