// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <QDialog>
#include <memory>
#include <string>

#include "app/StartUp.h"
#include "forms/ConnectionForm.h"
#include "qt/FProgression.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSettings;

// "Connexion à l'annuaire": where the directory is and who connects, asked
// when nothing names a directory or when the connection failed.
class TFormConnexion : public QDialog {
    Q_OBJECT

public:
    // `shown` fills the fields; `failure` (Windows-1252) says why the dialog
    // is back, empty the first time.
    TFormConnexion(const TDirectoryChoice& shown, const std::string& failure,
                   QWidget* parent = nullptr);
    ~TFormConnexion() override;

    // What was chosen, once accepted.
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
};

// The connection dialog of the shared flow: one TFormConnexion per
// question, kept until the next so that its password can be taken.
class TQtConnectionDialog : public TConnectionDialogView {
public:
    ~TQtConnectionDialog() override;
    bool Ask(const TDirectoryChoice& shown, const std::string& failure,
             TDirectoryChoice& chosen) override;
    void TakePassword(std::string& password) override;
    std::unique_ptr<TProgressView> ConnectingProgress() override;

private:
    std::unique_ptr<TFormConnexion> Dialog;
};

// The last choices in the user's settings, which are written readable by
// the user alone.
class TSettingsKeptConnection : public TKeptConnection {
public:
    explicit TSettingsKeptConnection(QSettings& settings) : Settings(settings) {}
    TDirectoryChoice Load() const override;
    void Save(const TDirectoryChoice& choice) override;

private:
    QSettings& Settings;
};
