// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

// Texts shared by the pairing commands of "Aide au rapprochement" (UTF-8
// literals, converted where they are shown).
inline constexpr const char* EmptyListMessage =
    "Aucun changement.\nLa liste des utilisateurs non trouvés est vide.";
inline constexpr const char* CheckRedRows =
    "Prenez le temps de vérifier dans la liste des utilisateurs KOVA les lignes avec un point "
    "rouge.";
// The line of every command's final message that counts the persons paired
// with an account of another birth date, and the line of the batch mode's
// pairing by first given name that counts those it left for their dates.
inline constexpr const char* DatesDifferCount =
    "Dont avec une date de naissance différente de celle du compte : ";
// After an import: the persons paired, names alike, with an account of
// another birth date (no account could be theirs).
inline constexpr const char* ImportDatesDiffer =
    "Personnes rapprochées d'un compte dont la date de naissance est différente : ";
inline constexpr const char* LeftForBirthDates =
    "Laissés dans la liste des non trouvés, leur date de naissance ne concordant pas avec celle "
    "du compte : ";
// The two asking commands: between the account and the person, and at the end.
inline constexpr const char* PersonInFiles = "\n\nPersonne présente dans les fichiers :\n";
inline constexpr const char* SamePersonQuestion = "\n\nS'agit-il de la même personne ?";
