// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <string>

// The connection dialog's fields, as its labels name them (UTF-8), and the
// filter of its authority file's choice: Windows exports a certificate as
// .cer (DER), which is read as well as PEM.
namespace FormConnexionTexts {
inline constexpr const char* Caption = "Connexion à l'annuaire";
inline constexpr const char* Server = "Serveur";
inline constexpr const char* Base = "Base";
inline constexpr const char* Identity = "Identité";
inline constexpr const char* Password = "Mot de passe";
inline constexpr const char* Authority = "Autorité (TLS)";
inline constexpr const char* AuthorityFilterName = "Certificats (*.pem *.crt *.cer *.der)";
inline constexpr const char* AuthorityFilterPatterns = "*.pem;*.crt;*.cer;*.der";
// What an empty field means, as each system's directory library takes it.
#ifdef _WIN32
inline constexpr const char* ServerHint = "dc.ecole.lan, ldaps://…, ldap://… ou fichier.ldif";
inline constexpr const char* IdentityHint =
    "vide : votre session Windows ; DOMAINE\\utilisateur ou un DN";
inline constexpr const char* AuthorityHint = "celles de Windows";
#else
inline constexpr const char* ServerHint =
    "ldaps://dc.ecole.lan, ldap://…, ldapi://… ou fichier.ldif";
inline constexpr const char* IdentityHint = "vide : Kerberos (kinit), ou le socket local";
inline constexpr const char* AuthorityHint = "celles de ldap.conf";
#endif
inline constexpr const char* BaseHint = "celle du serveur";
inline constexpr const char* NoServer = "Donnez l'adresse de l'annuaire, ou un fichier LDIF.";
} // namespace FormConnexionTexts

// A message of the start-up, the directory or the import (Windows-1252) as
// a window shows it: where it tells to give a command-line option
// (--ca-file, --bind-dn, --base...), it names the connection dialog's field
// instead, or the window's own way; the batch mode shows the message as it is.
std::string MessageForTheWindow(std::string message);
