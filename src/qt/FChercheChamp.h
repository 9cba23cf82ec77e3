// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <QDialog>
#include <string>

#include <functional>

#include "forms/FieldNameChoice.h"

class QLabel;
class QListWidget;
class QPushButton;

// The field-name help: lists the header's field names of a delimited text file
// with examples of the selected one, for a column not found under its usual name.
class TFormChercheChampSansAAF : public QDialog, public TFieldNameDialog {
    Q_OBJECT

public:
    explicit TFormChercheChampSansAAF(QWidget* parent = nullptr);

    int ShowChoice(const TFieldNameChoice& choice, const std::string& title,
                   const std::string& helpText, int defaultRow) override;
    void ShowLoadError(const std::string& text) override { ShowError(text); }

    QLabel* LabelMess;
    QLabel* Label1;
    QLabel* LabelTitre;
    QLabel* Label2;
    QLabel* Label3;
    QListWidget* ListBoxNomChamps;
    QListWidget* ListBoxExemples;
    QPushButton* ButtonOk;
    QPushButton* ButtonAnnuler;

    // Shows the error box; tests replace it.
    std::function<void(const std::string&)> ShowError;

private:
    void FormCreate();
    void ShowExamples();
    int SelectedPosition() const;

    const TFieldNameChoice* Choice = nullptr; // while shown
};
