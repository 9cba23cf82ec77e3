// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <QDialog>
#include <string>

#include "app/StartUp.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSettings;

// "Connexion à l'annuaire": where the directory is and who connects, asked
// when nothing names a directory or when the connection failed. The last
// choices are kept in the user's settings, never the password.
class TFormConnexion : public QDialog {
    Q_OBJECT

public:
    // `shown` fills the fields; where it names no directory, the last
    // choices kept in `settings` do. `failure` (Windows-1252) says why the
    // dialog is back, empty the first time.
    TFormConnexion(const TDirectoryChoice& shown, const std::string& failure, QSettings& settings,
                   QWidget* parent = nullptr);
    ~TFormConnexion() override;

    // What was chosen, once accepted; the choices are then kept.
    TDirectoryChoice Choice() const;
    // Moves the typed password into `password`, within the room it already
    // has (no copy left behind), and clears the field.
    void TakePassword(std::string& password);

    QLabel* LabelEchec;
    QLineEdit* EditServeur;
    QLineEdit* EditBase;
    QLineEdit* EditIdentite;
    QLineEdit* EditMotDePasse;
    QLineEdit* EditAutorite;
    QPushButton* ButtonAutorite;
    QPushButton* ButtonConnexion;
    QPushButton* ButtonAnnuler;

private:
    void ButtonAutoriteClick();
    void ButtonConnexionClick();
    // Writes the choices to the settings, readable by the user alone.
    void SaveSettingsPrivately();

    QSettings& Settings;
};
