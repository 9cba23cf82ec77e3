// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "text/SystemError.h"

#include <string_view>

#include "text/Windows1252.h"

namespace {

struct Entry {
    int code;
    const char* text; // as the system's message table words it, UTF-8
};

constexpr Entry Table[] = {
    {0, "L’opération a réussi.\r\n"},
    {1, "Fonction incorrecte.\r\n"},
    {2, "Le fichier spécifié est introuvable.\r\n"},
    {3, "Le chemin d’accès spécifié est introuvable.\r\n"},
    {4, "Le système ne peut pas ouvrir le fichier.\r\n"},
    {5, "Accès refusé.\r\n"},
    {8, "Espace de stockage insuffisant pour traiter cette commande.\r\n"},
    {13, "Données non valides.\r\n"},
    {29, "Le système ne peut pas écrire sur le périphérique spécifié.\r\n"},
    {30, "Le périphérique spécifié ne peut pas être lu.\r\n"},
    {31, "Un périphérique attaché au système ne fonctionne pas correctement.\r\n"},
    {32, "Le processus ne peut pas accéder au fichier car ce fichier est utilisé par un autre "
         "processus.\r\n"},
    {50, "Cette demande n’est pas prise en charge.\r\n"},
    {53, "Le chemin réseau n’a pas été trouvé.\r\n"},
    {87, "Paramètre incorrect.\r\n"},
    {112, "Espace insuffisant sur le disque.\r\n"},
    // Our own wording: the Windows build has no LDAP backend yet.
    {120, "La version Windows de Concordix ne lit pas encore d’annuaire LDAP : donnez un fichier "
          ".ldif.\r\n"},
    {206, "Le nom de fichier ou l’extension est trop long.\r\n"},
    // Our own wording: only regular files are read.
    {222, "Ce n’est pas un fichier ordinaire (c’est un dossier, un périphérique, un tube ou une "
          "socket) : il n’est pas lu.\r\n"},
    {234, "Plus de données sont disponibles.\r\n"},
    // Our own wording: a file with several hard links is not replaced.
    // Our own wording: the file was swapped for another while it was locked.
    {1006, "Le fichier a été remplacé par un autre pendant le traitement : il n’est pas réécrit, "
           "pour garder ce que l’autre programme y a mis.\r\n"},
    {1142, "Le fichier a plusieurs noms (liens physiques) : il n’est pas réécrit, pour que ses "
           "noms ne désignent pas deux contenus différents.\r\n"},
    {1223, "L’opération a été annulée par l’utilisateur.\r\n"},
    // Our own wording: what was read changed before it was written.
    {1306, "Modifié par un autre programme pendant le traitement : rien n’est écrit, pour garder "
           "ce changement. Relisez l’annuaire puis recommencez.\r\n"},
    {1326, "Le nom d’utilisateur ou le mot de passe est incorrect.\r\n"},
    {1355, "Le domaine spécifié n’existe pas ou n’a pas pu être contacté.\r\n"},
    {1460, "Cette opération a expiré.\r\n"},
    {1722, "Le serveur RPC n’est pas disponible.\r\n"},
    {2221, "Le nom d’utilisateur est introuvable.\r\n"},
    {8206, "Le service d’annuaire est occupé.\r\n"},
    {8231, "La méthode d’authentification n’est pas prise en charge.\r\n"},
    {8232, "Une authentification renforcée est requise pour cette opération.\r\n"},
    {8240, "Il n’existe aucun objet de ce type sur le serveur.\r\n"},
    {8250, "Le serveur n’est pas opérationnel.\r\n"},
    {8468, "Traduction de nom : le nom d’entrée correspond à plusieurs noms de sortie.\r\n"},
    {11001, "Hôte inconnu.\r\n"},
    {-2146893054, "La fonction demandée n’est pas prise en charge\r\n"},
    {-2146893042,
     "Aucune information d’identification n’est disponible dans le package de sécurité\r\n"},
    // Our own wording, which says what to do.
    {-2146893019,
     "Le certificat du serveur n’est pas digne de confiance : l’autorité qui l’a émis n’est pas "
     "connue, ou il ne porte pas le nom du serveur. Donnez le certificat de cette autorité avec "
     "--ca-file FICHIER, et le nom du serveur tel que son certificat le porte.\r\n"},
};

std::string_view TrimMessageEnd(std::string_view text) {
    while (!text.empty()) {
        const char c = text.back();
        if (c != ' ' && c != '\r' && c != '\n' && c != '.') {
            break;
        }
        text.remove_suffix(1);
    }
    return text;
}

} // namespace

std::string SystemErrorText(int code) {
    for (const Entry& entry : Table) {
        if (entry.code == code) {
            return Win1252(TrimMessageEnd(entry.text));
        }
    }
    return Win1252("Erreur système " + std::to_string(code));
}
