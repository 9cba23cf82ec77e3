// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "forms/FormTexts.h"

#include "forms/MainForm.h"
#include "reconcile/PairingTexts.h"
#include "text/Windows1252.h"

// Gives status bar texts: a control's hint, from its main window command if it has one and
// otherwise from the switch, and the count of pairings whose birth dates differ.
const char* FocusHint(THintedControl control) {
    if (const TMainFormCommand* command = CommandOf(control)) {
        return command->Hint;
    }
    switch (control) {
    case THintedControl::EditNomFich:
        return "Tapez le chemin ou cliquez sur \"Ouvrir\" pour choisir un fichier à importer";
    case THintedControl::ListViewRebus:
        return "Faites glissez vers la liste des utilisateurs KOVA";
    case THintedControl::ListViewUsers:
        return "Pour supprimer, faites glissez vers la liste des utilisateurs non trouvés";
    default:
        return "";
    }
}

std::string ImportDatesDifferStatus(long long count) {
    // Empty tells TMainForm::OpenFile to leave the status panel as it is.
    if (count <= 0) {
        return {};
    }
    return Win1252(ImportDatesDiffer) + std::to_string(count);
}
