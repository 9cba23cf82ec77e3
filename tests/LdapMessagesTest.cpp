// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// The parts of the directory's messages that both LDAP libraries share.
#include "accounts/LdapConnection.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "text/Base64.h"
#include "text/Windows1252.h"

namespace {

// A refused identity that is not a DN, user@domain or DOMAIN\user: the forms
// that work are listed.
TEST(LdapMessagesTest, RefusedCredentialsListTheIdentityForms) {
    const struct {
        const char* Name;
        std::string BindDn;
        bool Forms;
    } cases[] = {
        {"a bare login", "Administrator", true},
        {"a DN", "CN=Administrator,CN=Users,DC=ecole,DC=lan", false},
        {"user@domain", "administrator@ecole.lan", false},
        {"DOMAIN\\user", "ECOLE\\Administrator", false},
    };
    for (const auto& c : cases) {
        const std::string advice = Windows1252ToUtf8(CredentialsAdvice(c.BindDn));
        EXPECT_NE(advice.find("vérifiez --bind-dn (" + c.BindDn + ") et le mot de passe"),
                  std::string::npos)
            << advice;
        EXPECT_EQ(advice.find("CN=Administrator,CN=Users,DC=ecole,DC=lan), "
                              "Administrator@ecole.lan ou ECOLE\\Administrator") !=
                      std::string::npos,
                  c.Forms)
            << c.Name << ": " << advice;
    }
}

// The libraries' own English texts are said in French; a server's words
// stay as they are; nothing is said twice in parentheses.
TEST(LdapMessagesTest, WhatWasSaidInAMessage) {
    const struct {
        const char* Name;
        std::string Said;
        std::string Shown; // UTF-8
    } cases[] = {
        {"libldap's server down", "Can't contact LDAP server", " (serveur injoignable)"},
        {"GnuTLS's cut connection", "The TLS connection was non-properly terminated.",
         " (la connexion TLS a été coupée par l'autre bout)"},
        {"already in parentheses", "(Timed out)", " (délai dépassé)"},
        {"wldap32's unknown code", "(code d'erreur inconnu)", ""},
        {"libldap's unknown code", "Unknown error", ""},
        {"nothing", "", ""},
        {"the server's own words", "80090308: LdapErr: DSID-0C09041C, data 52e",
         " (80090308: LdapErr: DSID-0C09041C, data 52e)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Windows1252ToUtf8(SaidInMessage(c.Said)), c.Shown) << c.Name;
    }
}

// A certificate exported by Windows (.cer, DER) is made PEM; a PEM file
// stays as it is.
TEST(LdapMessagesTest, AuthoritiesInDerBecomePem) {
    std::ifstream in(std::string(CONCORDIX_FIXTURES) + "/ca/autorite.cer", std::ios::binary);
    const std::string der{std::istreambuf_iterator<char>(in), {}};
    ASSERT_FALSE(der.empty());
    const std::string pem = AuthoritiesAsPem(der);
    ASSERT_EQ(pem.rfind("-----BEGIN CERTIFICATE-----\n", 0), 0U) << pem;
    ASSERT_TRUE(pem.ends_with("\n-----END CERTIFICATE-----\n")) << pem;
    std::string body = pem.substr(28, pem.size() - 28 - 26);
    std::erase(body, '\n');
    std::string decoded;
    ASSERT_TRUE(DecodeBase64(body, decoded));
    EXPECT_EQ(decoded, der);
    EXPECT_EQ(AuthoritiesAsPem(pem), pem);
    EXPECT_EQ(AuthoritiesAsPem("not a certificate"), "not a certificate");
}

} // namespace
