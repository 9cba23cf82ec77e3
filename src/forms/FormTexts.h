// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <array>
#include <string>

// The fixed texts of the forms, for every window toolkit: one copy, so that
// the Qt window and the Windows window say the same. They are UTF-8 literals,
// handed as they are to the toolkit (Qt and Windows both take UTF-8 text
// from here); the program's own data stays Windows-1252.

// The reconciliation window.
namespace FormConcordixTexts {
inline constexpr const char* Caption = "Correction des noms et prénoms des utilisateurs KOVA";
inline constexpr const char* Purpose =
    "Programme à utiliser lorsque des noms ou prénoms ont été changés dans des fichiers à importer";
inline constexpr const char* Label1 = "Nom du fichier contenant les utilisateurs modifiés";
inline constexpr const char* ButtonOuvrir = "Ouvrir";
inline constexpr const char* Label3 =
    "Utilisez le bouton Aide pour obtenir des conseils sur l'utilisation de ce programme.";
inline constexpr const char* GroupBox3 = "Aide au rapprochement";
inline constexpr const char* Button3 =
    "Rapprocher ceux qui ont le même nom et le même premier prénom";
inline constexpr const char* Button6 = "Rapprocher en fonction de la date de naissance";
// On two lines in its button, on one where it is read aloud.
inline constexpr const char* ButtonNomsProches = "Rapprocher les\nnoms proches";
inline constexpr const char* ButtonNomsProchesName = "Rapprocher les noms proches";
inline constexpr const char* GroupBoxResume = "Travail à faire";
inline constexpr const char* GroupBox4 = "Utilisateurs non trouvés";
inline constexpr const char* GroupBox1 = "Liste des utilisateurs KOVA";
inline constexpr const char* Button1 = "Effectuer les changements dans le serveur";
inline constexpr const char* Button2 = "Quitter";
inline constexpr const char* Button4 = "Aide";
inline constexpr const char* CounterAtStart = "0";
// Before the directory's name, at the right of the status bar.
inline constexpr const char* DirectoryPrefix = "Annuaire : ";
// Before the id of a run of writes, which an undo asks for.
inline constexpr const char* JournalPrefix = "Journal : ";
} // namespace FormConcordixTexts

// After "Ouvrir", for panel 1 of the status bar: how many persons were
// paired with an account of another birth date (their date cells stand
// out), in Windows-1252 like every status text; empty when none was.
std::string ImportDatesDifferStatus(long long count);

// The controls of the reconciliation window that show a hint in the status
// bar while they have the keyboard focus.
enum class THintedControl {
    EditNomFich,
    ButtonOuvrir,
    Button3,
    Button6,
    ButtonNomsProches,
    ListViewRebus,
    ListViewUsers,
    Button1,
    Button2,
    Button4,
};
inline constexpr std::size_t HintedControlCount =
    static_cast<std::size_t>(THintedControl::Button4) + 1;

// The hint of a control, for panel 1 of the status bar.
const char* FocusHint(THintedControl control);

// A column of a list in report view: its header and its width at 96 dpi.
struct TListColumn {
    const char* Header;
    int Width;
};

// ListViewUsers and ListViewRebus.
inline constexpr std::array<TListColumn, 7> AccountColumns{{{"Login", 90},
                                                            {"Noms actuels", 120},
                                                            {"Prénoms actuels", 180},
                                                            {"Date naiss", 70},
                                                            {"Nouv. noms", 120},
                                                            {"Nouv. prénoms", 180},
                                                            {"Date naiss", 70}}};
inline constexpr std::array<TListColumn, 3> NotFoundColumns{
    {{"Noms", 120}, {"Prénoms", 180}, {"Date naiss", 70}}};

// The question boxes and the progress dialog.
namespace QuestionTexts {
inline constexpr const char* Confirmation = "Confirmation";
inline constexpr const char* Oui = "Oui";
inline constexpr const char* Non = "Non";
inline constexpr const char* Annuler = "Annuler";
} // namespace QuestionTexts

// The password of a simple bind to the directory, asked at start.
namespace PasswordTexts {
inline constexpr const char* Caption = "Connexion à l'annuaire";
inline constexpr const char* Label = "Mot de passe de "; // then the identity
} // namespace PasswordTexts

// The field-name help dialog.
namespace FormChercheChampTexts {
inline constexpr const char* Caption = "Aide à la recherche d'un nom de champ";
inline constexpr const char* Label1 = "Si le fichier ne contient pas ce champ, faites \"Annuler\"";
inline constexpr const char* Label2 = "Nom des champs";
inline constexpr const char* Label3 = "Exemples du contenu de ce champ";
inline constexpr const char* ButtonOk = "Ok";
inline constexpr const char* ButtonAnnuler = "Annuler";
} // namespace FormChercheChampTexts

// The encoding dialog.
namespace FormChoixEncodageTexts {
inline constexpr const char* Caption = "Choix de l'encodage";
inline constexpr const char* ButtonOk = "Ok";
inline constexpr const char* ButtonAbandon = "Abandonner";
} // namespace FormChoixEncodageTexts

// The file-open dialog of "Ouvrir": the files it lists first, then all.
// The names are shown as they stand; the patterns are Windows' own form.
namespace PersonFileDialogTexts {
inline constexpr const char* SconetFiles = "Fichiers Sconet (*.xml;*.csv;*.txt)";
inline constexpr const char* SconetPatterns = "*.xml;*.csv;*.txt";
inline constexpr const char* AllFiles = "Tous les fichiers";
} // namespace PersonFileDialogTexts

// The help window.
namespace FormAideHtmTexts {
inline constexpr const char* Caption = "Aide Concordix.";
inline constexpr const char* ButtonFermer = "Fermer";
inline constexpr const char* BitBtnImprimer = "Imprimer"; // its tooltip: the button has a picture
} // namespace FormAideHtmTexts
