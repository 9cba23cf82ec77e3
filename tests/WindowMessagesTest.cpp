// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// In a window, a message names the connection dialog's fields, never the
// command line's options.
#include "forms/WindowMessages.h"

#include <gtest/gtest.h>

#include <memory>

#include "accounts/AccountDirectory.h"
#include "accounts/LdapConnection.h"
#include "text/Windows1252.h"

namespace {

// Checks that messages worded for the command line are reworded for a window. The first test feeds
// fixed sentences to MessageForTheWindow and compares the results in full; the second feeds it the
// text of a failed opening and the credentials advice, and looks for any option left over. Both
// work in Windows-1252 and go back to UTF-8 to compare or to report.
TEST(WindowMessagesTest, OptionsBecomeTheDialogsFields) {
    // The words around an option decide its replacement: --bind-dn becomes the identity in one
    // sentence and a DN typed in the field in another. For --mechanism and --timeout no field is
    // named, so the advice is shortened and the sentence still has to read well.
    const struct {
        const char* Name;
        std::string Message; // UTF-8, as the core writes it
        std::string Window;
    } cases[] = {
        {"wrong credentials", "vérifiez --bind-dn (cn=admin) et le mot de passe.",
         "vérifiez l'identité (cn=admin) et le mot de passe."},
        {"empty password", "Le mot de passe est vide : donnez celui de --bind-dn.",
         "Le mot de passe est vide : donnez celui de l'identité."},
        {"no Kerberos ticket", "obtenez-en un avec kinit, ou identifiez-vous avec --bind-dn DN.",
         "obtenez-en un avec kinit, ou identifiez-vous avec un DN dans le champ « Identité »."},
        {"unreadable authority file",
         "Le fichier d'autorité de --ca-file, /tmp/ca.pem, ne peut pas être lu",
         "Le fichier d'autorité du champ « Autorité (TLS) », /tmp/ca.pem, ne peut pas être lu"},
        {"untrusted certificate", "Donnez le certificat de cette autorité avec --ca-file FICHIER.",
         "Donnez le certificat de cette autorité dans le champ « Autorité (TLS) »."},
        {"missing base", "corrigez --base (-b), ou ne la donnez pas",
         "corrigez le champ « Base », ou ne la donnez pas"},
        {"no base from the server", "ne donne pas de base : donnez-la avec --base (-b).",
         "ne donne pas de base : donnez-la dans le champ « Base »."},
        {"a mechanism refused", "choisissez-en un autre avec --mechanism, ou identifiez-vous",
         "choisissez-en un autre, ou identifiez-vous"},
        {"a silent server", "et qu'il fonctionne, ou donnez plus de temps avec --timeout.",
         "et qu'il fonctionne."},
        {"nothing to change", "Le serveur ldap://dc ne répond pas.",
         "Le serveur ldap://dc ne répond pas."},
    };
    for (const auto& c : cases) {
        // The table is in UTF-8, so each message is converted before the call and its result
        // converted back.
        EXPECT_EQ(Windows1252ToUtf8(MessageForTheWindow(Win1252(c.Message))), c.Window) << c.Name;
    }
}

// The messages the directory's opening really gives name no option once
// shown in a window.
TEST(WindowMessagesTest, OpeningMessagesNameNoOption) {
    TDirectoryOptions notADn;
    notADn.Directory = "ldap://127.0.0.1:1";
    // A domain name and not a DN, which needs attribute=value parts, so that the opening has
    // something to complain of.
    notADn.BaseDn = "ecole.lan";
    std::unique_ptr<TAccountDatabase> database;
    std::string detail;
    OpenAccountDatabase(notADn, database, detail);
    for (const std::string& message : {detail, CredentialsAdvice("Administrator")}) {
        const std::string shown = MessageForTheWindow(message);
        // Every option spelled out in full begins with two hyphens, so their absence covers
        // options the first table does not list.
        EXPECT_EQ(shown.find("--"), std::string::npos) << Windows1252ToUtf8(shown);
    }
}

} // namespace
