// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "forms/WindowMessages.h"

#include <string_view>

#include "text/Windows1252.h"

namespace {

// Each option as the messages write it, longest first, and what the window
// says instead (UTF-8).
constexpr struct {
    // Each row is applied to the whole message before the next one, so a row whose text contains
    // another's must stand above it.
    std::string_view Option;
    // An empty text drops the phrase, together with the space or comma that leads it.
    const char* Window;
} Replacements[] = {
    {"avec --ca-file FICHIER", "dans le champ « Autorité (TLS) »"},
    {"--ca-file FICHIER", "le champ « Autorité (TLS) »"},
    {"de --ca-file,", "du champ « Autorité (TLS) »,"},
    {"--ca-file", "le champ « Autorité (TLS) »"},
    {"--bind-dn DOMAINE\\utilisateur", "DOMAINE\\utilisateur dans le champ « Identité »"},
    {"--bind-dn DN", "un DN dans le champ « Identité »"},
    {"--bind-dn (", "l'identité ("},
    {"celui de --bind-dn", "celui de l'identité"},
    {"--bind-dn d'un compte", "l'identité d'un compte"},
    {"(--bind-dn)", "(champ « Identité »)"},
    {"--bind-dn", "le champ « Identité »"},
    {"--mechanism gssapi après kinit", "Kerberos après kinit (champ « Identité » vide)"},
    {" avec --mechanism", ""},
    {"--mechanism", "le mécanisme"},
    {"avec --base (-b)", "dans le champ « Base »"},
    {"--base (-b)", "le champ « Base »"},
    {"(--base)", "(champ « Base »)"},
    {"avec --base", "dans le champ « Base »"},
    {"--base", "le champ « Base »"},
    {", ou donnez plus de temps avec --timeout", ""},
    {" ou allongez l'attente (--timeout)", ""},
    {"donnez-le avec --column \"NE(E) LE\"=EN-TÊTE", "choisissez-le quand il vous est demandé"},
};

} // namespace

// "avec --base (-b)" becomes "dans le champ « Base »" in one go; were "--base" tried first, "avec"
// and "(-b)" would stay around the field's name.
std::string MessageForTheWindow(std::string message) {
    for (const auto& replacement : Replacements) {
        // The table is UTF-8 and the message Windows-1252: unconverted, a row with an accent, such
        // as "après kinit", would never match.
        const std::string option = Win1252(replacement.Option);
        const std::string window = Win1252(replacement.Window);
        // The search resumes after the inserted text, so a replacement is not searched again for
        // its own option.
        for (std::size_t at = message.find(option); at != std::string::npos;
             at = message.find(option, at + window.size())) {
            message.replace(at, option.size(), window);
        }
    }
    return message;
}
