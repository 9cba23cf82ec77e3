// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "forms/FormTexts.h"

#include "reconcile/PairingTexts.h"
#include "text/Windows1252.h"

const char* FocusHint(THintedControl control) {
    switch (control) {
    case THintedControl::EditNomFich:
        return "Tapez le chemin ou cliquez sur \"Ouvrir\" pour choisir un fichier à importer";
    case THintedControl::ButtonOuvrir:
        return "Ouvre et fait correspondre les utilisateurs trouvés avec ceux qui existent déjà";
    case THintedControl::Button3:
        return "Recherche parmi les utilisateurs non trouvés ceux qui ont des prénoms en plus ou "
               "en moins.";
    case THintedControl::Button6:
        return "Compare les dates de naissance et vous demande confirmation.";
    case THintedControl::ButtonNomsProches:
        return "Compare les noms, prénoms et dates proches et vous demande confirmation, les plus "
               "ressemblants d'abord.";
    case THintedControl::ListViewRebus:
        return "Faites glissez vers la liste des utilisateurs KOVA";
    case THintedControl::ListViewUsers:
        return "Pour supprimer, faites glissez vers la liste des utilisateurs non trouvés";
    case THintedControl::Button1:
        return "Effectue les modifications des noms dans dans votre serveur KOVA";
    case THintedControl::Button2:
        return "Quitte ce programme";
    case THintedControl::Button4:
        return "Donne une fenêtre d'aide et de conseils sur l'utilisation de ce programme";
    }
    return "";
}

std::string ImportDatesDifferStatus(long long count) {
    if (count <= 0) {
        return {};
    }
    return Win1252(ImportDatesDiffer) + std::to_string(count);
}
