#pragma once

// Texts shared by the pairing commands of "Aide au rapprochement" (UTF-8
// literals, converted where they are shown).
inline constexpr const char* EmptyListMessage =
    "Aucun changement.\nLa liste des utilisateurs non trouvés est vide.";
inline constexpr const char* CheckRedRows =
    "Prenez le temps de vérifier dans la liste des utilisateurs KOVA les lignes avec un point "
    "rouge.";
// The two asking commands: between the account and the person, and at the end.
inline constexpr const char* PersonInFiles = "\n\nPersonne présente dans les fichiers :\n";
inline constexpr const char* SamePersonQuestion = "\n\nS'agit-il de la même personne ?";
