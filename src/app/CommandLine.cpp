// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "app/CommandLine.h"

#include <getopt.h>
#include <string.h>
#include <string_view>

#include "system/ProcessSecrets.h"
#include "system/StateFolder.h"
#include "system/WholeFile.h"
#include "text/SystemError.h"
#include "text/TextCompare.h"

namespace {

// Whole seconds from 1 to a day, digits only; 0 for anything else.
int SecondsOf(const std::string& text) {
    if (text.empty() || text.size() > 5 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return 0;
    }
    const int seconds = std::stoi(text);
    return seconds <= 86400 ? seconds : 0;
}

bool MechanismOf(const std::string& name, TBindMechanism& mechanism) {
    if (name == "simple") {
        mechanism = TBindMechanism::Simple;
    } else if (name == "external") {
        mechanism = TBindMechanism::External;
    } else if (name == "gssapi") {
        mechanism = TBindMechanism::Gssapi;
    } else if (name == "anonymous") {
        mechanism = TBindMechanism::Anonymous;
    } else {
        return false;
    }
    return true;
}

// The field of --column FIELD=HEADER, as the field-name help calls it in its
// capitals: NOM, PRENOM (or PRENOM1), PRENOM2, PRENOM3, NE(E) LE, a-z folded,
// "Prénom 1" to "Prénom 3" too; empty for any other.
std::string ColumnFieldOf(const std::string& name) {
    static const struct {
        const char* Name;
        const char* Field;
    } fields[] = {
        {"NOM", "NOM"},         {"PRENOM", "PRENOM"},    {"PRENOM1", "PRENOM"},
        {"Prénom 1", "PRENOM"}, {"PRENOM2", "PRENOM2"},  {"Prénom 2", "PRENOM2"},
        {"PRENOM3", "PRENOM3"}, {"Prénom 3", "PRENOM3"}, {"NE(E) LE", "NE(E) LE"},
    };
    for (const auto& field : fields) {
        if (SameTextAscii(name, field.Name)) {
            return field.Field;
        }
    }
    return {};
}

// Adds --column's FIELD=HEADER; false with `error` set when it is not one.
bool AddColumnName(const std::string& value, std::vector<TColumnName>& columns,
                   std::string& error) {
    const std::size_t equal = value.find('=');
    const std::string field =
        equal == std::string::npos ? std::string() : ColumnFieldOf(value.substr(0, equal));
    const std::string header = equal == std::string::npos ? std::string() : value.substr(equal + 1);
    if (field.empty() || header.empty()) {
        error = "l'option --column attend CHAMP=EN-TÊTE, le champ étant NOM, PRENOM, PRENOM2, "
                "PRENOM3 ou \"NE(E) LE\" : " +
                value;
        return false;
    }
    for (const TColumnName& given : columns) {
        if (given.Field == field) {
            error = "la colonne du champ " + field + " est donnée deux fois par --column";
            return false;
        }
    }
    columns.push_back({field, header});
    return true;
}

// The parts of --help, in its order.
enum class TSection { Connection, Window, Batch, Journal, General, Hidden };

// The command line being read, and what an option's value is checked against.
struct TParse {
    TCommandLine& Line;
    std::string& Error;
    std::string Name = {}; // the option as the user wrote it, for the messages
    bool EncodingGiven = false;
    int Directories = 0;
};

// What an option does with its value: false with the error set when it
// refuses it.
using TTake = bool (*)(TParse& parse, const std::string& value);

// An option: its long and short names, the name of its value in --help (null
// for a flag), its part of --help and its text there (lines joined by "\n").
struct TOption {
    const char* Long;
    char Short;
    const char* Value;
    TSection Section;
    const char* Help;
    TTake Take;
};

bool FileNameOf(TParse& parse, const std::string& value, std::string& target) {
    target = value;
    if (target.empty()) {
        parse.Error = "l'option " + parse.Name + " attend un nom de fichier";
        return false;
    }
    return true;
}

bool TakeDirectory(TParse& parse, const std::string& value) {
    std::string& directory = parse.Line.Directory.Directory;
    if (parse.Directories++ > 0 || !directory.empty()) {
        parse.Error = "un seul annuaire peut être donné : " + value;
        return false;
    }
    directory = value;
    return true;
}

// Every option, in the order of --help.
const TOption Options[] = {
    {"uri", 'H', "ANNUAIRE", TSection::Hidden, "",
     [](TParse& parse, const std::string& value) { return TakeDirectory(parse, value); }},
    {"base", 'b', "DN", TSection::Connection,
     "la base de recherche (par défaut : defaultNamingContext du serveur)",
     [](TParse& parse, const std::string& value) {
         parse.Line.Directory.BaseDn = value;
         return true;
     }},
#ifdef _WIN32
    {"bind-dn", 'D', "NOM", TSection::Connection,
     "une autre identité : DOMAINE\\utilisateur ou utilisateur@domaine\n"
     "(Negotiate), ou un DN (connexion simple) ; le mot de passe est alors\n"
     "demandé",
#else
    {"bind-dn", 'D', "DN", TSection::Connection,
     "l'identité de connexion ; le mot de passe est alors demandé",
#endif
     [](TParse& parse, const std::string& value) {
         parse.Line.Directory.BindDn = value;
         return true;
     }},
#ifdef _WIN32
    {"mechanism", 0, "M", TSection::Connection,
     "gssapi (Negotiate, par défaut sans DN) ou simple (par défaut avec un\n"
     "DN) ; external n'existe que sous Linux",
#else
    {"mechanism", 0, "M", TSection::Connection,
     "simple, external (SASL EXTERNAL, pour ldapi://), gssapi (Kerberos)\n"
     "ou anonymous ; par défaut : simple avec --bind-dn, sinon sur\n"
     "ldapi:// external si le serveur le propose, ou l'identité du socket\n"
     "(anonymous), et gssapi ailleurs",
#endif
     [](TParse& parse, const std::string& value) {
         if (!MechanismOf(value, parse.Line.Directory.Mechanism)) {
             parse.Error =
                 "mécanisme inconnu : " + value + " (simple, external, gssapi ou anonymous)";
             return false;
         }
         return true;
     }},
#ifdef _WIN32
    {"ca-file", 0, "FICHIER", TSection::Connection,
     "le certificat de l'autorité qui signe celui du serveur (TLS), ajouté\n"
     "aux autorités de confiance de Windows",
#else
    {"ca-file", 0, "FICHIER", TSection::Connection,
     "le certificat de l'autorité qui signe celui du serveur (TLS), ajouté\n"
     "à ceux de TLS_CACERT (ldap.conf, ldaprc, LDAPTLS_CACERT)",
#endif
     [](TParse& parse, const std::string& value) {
         parse.Line.Directory.TlsCaFile = value;
         return true;
     }},
#ifdef _WIN32
    {"timeout", 0, "SECONDES", TSection::Connection,
     "la durée la plus longue de la connexion entière (nom, TCP, TLS,\n"
     "identification, lecture de la base), puis de chaque réponse du serveur\n"
     "(par défaut : 30 secondes)",
#else
    {"timeout", 0, "SECONDES", TSection::Connection,
     "la durée la plus longue de la connexion entière (nom, TCP, TLS,\n"
     "identification, lecture de la base), puis de chaque réponse du serveur\n"
     "(par défaut : TIMEOUT de ldap.conf, sinon 30 secondes)",
#endif
     [](TParse& parse, const std::string& value) {
         parse.Line.Directory.TimeoutSeconds = SecondsOf(value);
         if (parse.Line.Directory.TimeoutSeconds == 0) {
             parse.Error = "l'option " + parse.Name +
                           " attend un nombre de secondes entre 1 et 86400 : " + value;
             return false;
         }
         return true;
     }},
#ifdef _WIN32
    {"password-file", 'y', "F", TSection::Connection,
     "le mot de passe est la première ligne de ce fichier (sinon il est\n"
     "demandé : sans écho dans la console, dans une boîte dans la fenêtre)",
#else
    {"password-file", 'y', "F", TSection::Connection,
     "le mot de passe est la première ligne de ce fichier (sinon il est\n"
     "demandé : sans écho sur un terminal, dans une boîte dans la fenêtre) ;\n"
     "un fichier que d'autres peuvent lire est signalé",
#endif
     [](TParse& parse, const std::string& value) {
         parse.Line.PasswordFile = value;
         return true;
     }},
    {"password", 0, "MOT", TSection::Hidden, "",
     [](TParse& parse, const std::string&) {
         parse.Error = "le mot de passe ne se donne jamais sur la ligne de commande : il est "
                       "demandé, ou lu dans le fichier de --password-file";
         return false;
     }},
    {"open", 0, "FICHIER", TSection::Window,
     "ouvre ce fichier de personnes au démarrage, comme le bouton \"Ouvrir\"",
     [](TParse& parse, const std::string& value) {
         parse.Line.OpenFile = value;
         return true;
     }},
    {"import", 0, "FICHIER", TSection::Batch,
     "importe ce fichier comme le bouton \"Ouvrir\" ; - lit un fichier\n"
     "CSV/TXT sur l'entrée standard",
     [](TParse& parse, const std::string& value) {
         return FileNameOf(parse, value, parse.Line.ImportFile);
     }},
    {"encoding", 0, "NOM", TSection::Batch,
     "l'encodage d'un fichier CSV/TXT : Windows-1252 (par défaut, ou\n"
     "cp1252), ISO-8859-1 (latin1), ISO-8859-15 (latin9) ou UTF-8 (utf8)",
     [](TParse& parse, const std::string& value) {
         parse.EncodingGiven = true;
         // Any other name would silently read the file as Windows-1252.
         if (!EncodingFromAlias(value, parse.Line.Encoding)) {
             parse.Error = "encodage inconnu : " + value +
                           " (Windows-1252, ISO-8859-1, ISO-8859-15 ou UTF-8)";
             return false;
         }
         return true;
     }},
    {"column", 0, "CHAMP=EN-TÊTE", TSection::Batch,
     "l'en-tête de la colonne d'un champ d'un fichier CSV/TXT, quand ce\n"
     "n'est pas le nom habituel (la fenêtre le demande) ; CHAMP : NOM,\n"
     "PRENOM, PRENOM2, PRENOM3 ou \"NE(E) LE\", et EN-TÊTE comme écrit dans\n"
     "la première ligne (majuscules et minuscules confondues). Se répète :\v"
     "--column NOM=\"Nom de famille*\"\v--column PRENOM=\"Prénom*\"\v"
     "--column \"NE(E) LE\"=\"Date de naissance\"",
     [](TParse& parse, const std::string& value) {
         return AddColumnName(value, parse.Line.Columns, parse.Error);
     }},
    {"pair-first-given-name", 0, nullptr, TSection::Batch,
     "rapproche ensuite ceux qui ont le même nom et le même premier prénom,\n"
     "si leurs dates de naissance concordent : égales, l'une vide, un chiffre\n"
     "de différence, ou jour et mois inversés ; les autres restent non\n"
     "trouvés et sont comptés sur la sortie d'erreur",
     [](TParse& parse, const std::string&) {
         parse.Line.PairFirstGivenName = true;
         return true;
     }},
    {"ignore-birth-dates", 0, nullptr, TSection::Batch,
     "avec --pair-first-given-name : rapproche quelles que soient les dates,\n"
     "comme la fenêtre (à réserver à qui vérifie ensuite les lignes rouges)",
     [](TParse& parse, const std::string&) {
         parse.Line.IgnoreBirthDates = true;
         return true;
     }},
    {"report", 0, "FICHIER|-", TSection::Batch,
     "écrit les deux listes en CSV (UTF-8) ; - pour la sortie standard.\n"
     "Colonnes : list (account ou not-found), login, surname, given_names,\n"
     "birth_date (le compte), new_surname, new_given_names, new_birth_date\n"
     "(la personne), mark (0 à 3), birth_dates_differ (1 si les deux dates\n"
     "de naissance sont connues et différentes).\n"
     "Une cellule qui commence par =, +, -, @, une tabulation ou un retour\n"
     "chariot y est précédée d'une apostrophe : un tableur ne l'exécute pas\n"
     "comme une formule. Un nouveau rapport n'est lisible que par son\n"
     "propriétaire ; il ne peut pas remplacer un fichier que le traitement lit",
     [](TParse& parse, const std::string& value) {
         return FileNameOf(parse, value, parse.Line.ReportFile);
     }},
    {"report-format", 0, "F", TSection::Batch,
     "csv (par défaut : virgules, UTF-8, lignes finies par LF, pour\n"
     "les programmes : awk, grep, read) ou tableur\n"
     "(points-virgules, UTF-8 avec BOM, CR LF : s'ouvre tel quel dans un\n"
     "tableur réglé en français)",
     [](TParse& parse, const std::string& value) {
         if (value != "tableur" && value != "csv") {
             parse.Error = "format de rapport inconnu : " + value + " (csv ou tableur)";
             return false;
         }
         parse.Line.SpreadsheetReport = value == "tableur";
         return true;
     }},
    {"suggest", 0, nullptr, TSection::Batch,
     "ajoute au rapport, pour chaque personne non trouvée, le compte libre\n"
     "aux noms les plus proches (suggested_login, suggestion_score sur 100),\n"
     "chaque compte n'étant suggéré qu'à une personne ; une suggestion n'est\n"
     "jamais appliquée. Score ≥ 80 : presque toujours juste ; 65–79 : à\n"
     "vérifier",
     [](TParse& parse, const std::string&) {
         parse.Line.Suggest = true;
         return true;
     }},
    {"apply", 0, nullptr, TSection::Batch,
     "écrit les changements dans l'annuaire ; sans elle rien n'est écrit",
     [](TParse& parse, const std::string&) {
         parse.Line.Apply = true;
         return true;
     }},
    {"journal", 0, "FICHIER", TSection::Journal,
     "le journal des modifications (par défaut\n"
     "{JOURNAL}). Avant chaque compte modifié,\n"
     "ce qu'il contenait y est écrit et mis sur disque ; puis le résultat.\n"
     "Chaque série de modifications a un identifiant, affiché à la fin.\n"
     "Un journal qu'on ne peut pas écrire arrête les écritures avant tout envoi.",
     [](TParse& parse, const std::string& value) {
         return FileNameOf(parse, value, parse.Line.JournalFile);
     }},
    {"undo", 0, "ID", TSection::Journal,
     "défait la série ID du journal : sans --apply, écrit le plan (CSV, avec\n"
     "--report) ; avec --apply, remet le nom complet et le commentaire d'avant\n"
     "à chaque compte qui contient encore exactement ce qui y a été écrit,\n"
     "du dernier au premier. Un compte changé depuis n'est pas touché.\n"
     "Le retour en arrière est lui-même journalisé.",
     [](TParse& parse, const std::string& value) {
         parse.Line.UndoRun = value;
         if (value.empty()) {
             parse.Error = "l'option --undo attend l'identifiant d'une série de modifications";
             return false;
         }
         return true;
     }},
    {"help", 'h', nullptr, TSection::General, "affiche cette aide",
     [](TParse& parse, const std::string&) {
         parse.Line.Help = true;
         return true;
     }},
    {"version", 0, nullptr, TSection::General, "affiche la version et la licence",
     [](TParse& parse, const std::string&) {
         parse.Line.Version = true;
         return true;
     }},
};

// getopt_long's code for an option: its short name, or past the characters.
constexpr int CodeBase = 256;
int CodeOf(const TOption& option) {
    return option.Short != 0 ? option.Short : CodeBase + static_cast<int>(&option - Options);
}

const TOption* OptionOfCode(int code) {
    for (const TOption& option : Options) {
        if (CodeOf(option) == code) {
            return &option;
        }
    }
    return nullptr;
}

// Why getopt_long refused `given`: an unknown option, an abbreviation of
// several, or a value given to an option that takes none.
std::string OptionErrorOf(const std::string& name, const std::string& given) {
    if (name.rfind("--", 0) == 0 && name.size() > 2) {
        const std::string stem = name.substr(2);
        int matches = 0;
        std::string match;
        for (const TOption& option : Options) {
            const std::string_view known = option.Long;
            if (known == stem) {
                matches = 1;
                match = known;
                break;
            }
            if (known.starts_with(stem)) {
                ++matches;
                match = known;
            }
        }
        if (matches > 1) {
            return "option ambiguë : " + name;
        }
        if (matches == 1 && given.find('=') != std::string::npos) {
            return "l'option --" + match + " ne prend pas de valeur";
        }
    }
    return "option inconnue : " + name;
}

// The options as getopt_long reads them, and its short option string.
std::vector<option> GetoptOptions() {
    std::vector<option> options;
    for (const TOption& row : Options) {
        options.push_back({row.Long, row.Value != nullptr ? required_argument : no_argument,
                           nullptr, CodeOf(row)});
    }
    options.push_back({nullptr, 0, nullptr, 0});
    return options;
}

std::string ShortOptions() {
    std::string shortOptions = "-:"; // operands in order; ':' for a missing value
    for (const TOption& row : Options) {
        if (row.Short != 0) {
            shortOptions += row.Short;
            if (row.Value != nullptr) {
                shortOptions += ':';
            }
        }
    }
    return shortOptions;
}

// What the options say together, once all are read: false with `error` set.
bool OptionsAgree(TCommandLine& commandLine, bool encodingGiven, std::string& error) {
    if (!commandLine.Batch() &&
        (encodingGiven || commandLine.PairFirstGivenName || !commandLine.ReportFile.empty() ||
         commandLine.Suggest || commandLine.Apply)) {
        error = "--encoding, --pair-first-given-name, --report, --suggest et --apply vont avec "
                "--import ou --undo";
        return false;
    }
    if (!commandLine.UndoRun.empty() && (!commandLine.ImportFile.empty() || encodingGiven ||
                                         commandLine.PairFirstGivenName || commandLine.Suggest)) {
        error = "--undo défait une série de modifications du journal : il ne va ni avec --import, "
                "ni avec --encoding, --pair-first-given-name ou --suggest";
        return false;
    }
    if (!commandLine.Columns.empty() && commandLine.ImportFile.empty()) {
        error = "--column nomme une colonne du fichier de --import : il va avec --import";
        return false;
    }
    if (commandLine.IgnoreBirthDates && !commandLine.PairFirstGivenName) {
        error = "--ignore-birth-dates va avec --pair-first-given-name";
        return false;
    }
    if (commandLine.Suggest && commandLine.ReportFile.empty()) {
        error = "--suggest ajoute deux colonnes au rapport : il va avec --report";
        return false;
    }
    if (commandLine.Batch() && !commandLine.OpenFile.empty()) {
        error = "--open ouvre un fichier dans la fenêtre ; le mode lot prend --import seul";
        return false;
    }
    const TBindMechanism mechanism = commandLine.Directory.Mechanism;
    commandLine.PasswordNeeded =
        mechanism == TBindMechanism::Simple ||
        (mechanism == TBindMechanism::Automatic && !commandLine.Directory.BindDn.empty());
    if (commandLine.PasswordNeeded && commandLine.Directory.BindDn.empty()) {
        error = "une connexion simple demande --bind-dn";
        return false;
    }
    if (commandLine.ImportFile == "-" && commandLine.PasswordNeeded &&
        commandLine.PasswordFile.empty()) {
        error = "--import - lit les personnes sur l'entrée standard : le mot de passe vient "
                "alors de --password-file (-y)";
        return false;
    }
    return true;
}

} // namespace

bool ParseCommandLine(const std::vector<std::string>& arguments, TCommandLine& commandLine,
                      std::string& error) {
    commandLine = TCommandLine{};
    // getopt_long, as ldap-utils and coreutils read their options: "--option
    // value" and "--option=value", unambiguous abbreviations, "--" ending the
    // options, and ldapsearch's short options.
    static const std::vector<option> options = GetoptOptions();
    static const std::string shortOptions = ShortOptions();
    std::vector<std::string> copies;
    copies.reserve(arguments.size() + 1);
    copies.emplace_back("concordix");
    copies.insert(copies.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& copy : copies) {
        argv.push_back(copy.data());
    }
    argv.push_back(nullptr);
    const int argc = static_cast<int>(copies.size());

    opterr = 0; // the messages are ours, in French
    optind = 0; // a fresh scan
    TParse parse{commandLine, error};
    for (;;) {
        const int index = optind == 0 ? 1 : optind;
        const int code =
            getopt_long(argc, argv.data(), shortOptions.c_str(), options.data(), nullptr);
        if (code == -1) {
            break;
        }
        // What the user wrote, for the messages.
        const std::string given =
            code == 1 ? std::string(optarg) : (index < argc ? copies[index] : std::string());
        parse.Name = given.substr(0, given.find('='));
        const std::string value = optarg != nullptr ? optarg : "";
        const TOption* option = OptionOfCode(code);
        if (code == 1) { // an operand: the directory
            if (!TakeDirectory(parse, value)) {
                return false;
            }
        } else if (option != nullptr) {
            if (!option->Take(parse, value)) {
                return false;
            }
        } else if (code == ':') {
            // The BSD getopt of Windows also answers ':' for "--flag=value".
            error = given.find('=') == std::string::npos
                        ? "l'option " + parse.Name + " attend une valeur"
                        : OptionErrorOf(parse.Name, given);
            return false;
        } else { // '?': unknown, ambiguous, or a value given to a flag
            error = OptionErrorOf(parse.Name, given);
            return false;
        }
    }
    // After "--", every argument is an operand.
    for (int i = optind; i < argc; ++i) {
        if (!TakeDirectory(parse, copies[static_cast<std::size_t>(i)])) {
            return false;
        }
    }
    return OptionsAgree(commandLine, parse.EncodingGiven, error);
}

std::vector<std::string> CommandLineOptionNames() {
    std::vector<std::string> names;
    for (const TOption& option : Options) {
        if (option.Section != TSection::Hidden) {
            names.push_back(std::string("--") + option.Long);
        }
    }
    return names;
}

std::string VersionText() {
    return "concordix " CONCORDIX_VERSION "\n"
           "Copyright 2026 Les développeurs de Concordix\n"
           "Licence GPLv3+ : GNU GPL version 3 ou ultérieure <https://gnu.org/licenses/gpl.html>\n"
           "Ce programme est un logiciel libre : vous pouvez le modifier et le redistribuer.\n"
           "Il n'est accompagné d'AUCUNE GARANTIE, dans les limites permises par la loi.\n";
}

namespace {

// How to name the directory: the two systems' libraries find the directory
// and the identity differently.
const char* DirectoryUsage() {
#ifdef _WIN32
    return R"(ANNUAIRE (ou -H ANNUAIRE, comme ldapsearch)
  ldap://serveur ou ldaps://serveur
                         un Active Directory ou un contrôleur Samba AD
  fichier.ldif           un export LDIF de l'annuaire (travail hors ligne, démonstration)
  (aucun)                le domaine de l'ordinateur, avec l'identité de la session Windows
                         (Negotiate : aucun mot de passe n'est demandé)

)";
#else
    return R"(ANNUAIRE (ou -H ANNUAIRE, comme ldapsearch)
  ldap://serveur, ldaps://serveur ou ldapi://chemin%2Fdu%2Fsocket
                         un Active Directory ou un contrôleur Samba AD
  fichier.ldif           un export LDIF de l'annuaire (travail hors ligne, démonstration)
  (aucun)                l'annuaire de la configuration LDAP du poste (ldap.conf, LDAPURI)

)";
#endif
}

const char* PasswordUsage() {
#ifdef _WIN32
    return "  Le mot de passe n'est jamais lu sur la ligne de commande ni dans l'environnement.\n"
           "  Une connexion simple n'envoie le mot de passe qu'en ldaps:// ou avec StartTLS.\n";
#else
    return "  Le mot de passe n'est jamais lu sur la ligne de commande ni dans l'environnement.\n"
           "  Une connexion simple n'envoie le mot de passe qu'en ldaps://, avec StartTLS, ou "
           "en local.\n";
#endif
}

// The width of a text in characters (UTF-8).
std::size_t CharactersOf(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text) {
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return count;
}

// The lines of --help for the options of a part: the option and its value
// on the left, its text from the 26th column, on the next line when the left
// side is too long.
std::string SectionUsage(TSection section) {
    constexpr std::size_t TextColumn = 25;
    const std::string indent(TextColumn, ' ');
    std::string usage;
    for (const TOption& option : Options) {
        if (option.Section != section) {
            continue;
        }
        std::string left = "  ";
        if (option.Short != 0) {
            left += std::string("-") + option.Short + ", ";
        }
        left += std::string("--") + option.Long;
        if (option.Value != nullptr) {
            left += std::string(" ") + option.Value;
        }
        const std::size_t width = CharactersOf(left);
        usage += left + (width < TextColumn ? std::string(TextColumn - width, ' ') : "\n" + indent);
        std::string help = option.Help;
        if (const std::size_t at = help.find("{JOURNAL}"); at != std::string::npos) {
            help.replace(at, 9, DefaultJournalShown());
        }
        // Its lines joined, to be wrapped at the width; a vertical tab is a
        // line break kept (an example).
        for (std::size_t at = 0; at < help.size(); ++at) {
            if (help[at] == '\n') {
                help[at] = ' ';
            } else if (help[at] == '\v') {
                help.replace(at, 1, "\n" + indent);
                at += indent.size();
            }
        }
        usage += help;
        usage += '\n';
    }
    return usage;
}

} // namespace

std::string UsageText() {
    std::string usage = R"(Usage : concordix [ANNUAIRE] [options de connexion]
        concordix [ANNUAIRE] [options de connexion] --import FICHIER
                  [options du mode lot]
        concordix [ANNUAIRE] [options de connexion] --undo ID [--journal F]
                  [--report F|-] [--apply]

Concordix rapproche les comptes KOVA de l'annuaire des personnes d'un fichier
d'export (Sconet XML élèves ou personnels, CSV/TXT) et corrige, à votre demande,
leurs noms complets.

)";
    usage += DirectoryUsage();
    usage += "Options de connexion\n" + SectionUsage(TSection::Connection) + PasswordUsage();
    usage += "\nFenêtre\n" + SectionUsage(TSection::Window);
    usage += "\nMode lot (aucune fenêtre)\n" + SectionUsage(TSection::Batch);
    usage +=
        "\nJournal et retour en arrière (fenêtre et mode lot)\n" + SectionUsage(TSection::Journal);
    usage += R"(
Codes de sortie du mode lot : 0 succès, 1 ligne de commande incorrecte, 2 import
impossible (ou série introuvable dans le journal), 3 annuaire illisible, 4
écriture impossible (annuaire, rapport ou journal), 5 retour en arrière
incomplet : des comptes changés depuis sont laissés tels quels.

Les options longues s'abrègent tant qu'elles restent sans ambiguïté ; -- termine
les options.

)";
    usage += SectionUsage(TSection::General);
    return WrappedAt(usage, 80);
}

std::string WrappedAt(std::string_view text, std::size_t width) {
    constexpr std::size_t TextColumn = 25; // as SectionUsage places an option's text
    std::string wrapped;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        const std::size_t leading = std::min(line.find_first_not_of(' '), line.size());
        // An option's line: its text after a gap of spaces, by the 26th column.
        const bool option =
            leading == 2 && line.size() > 2 &&
            (line[2] == '-' || line.substr(2, TextColumn + 1).find("  ") != std::string_view::npos);
        const std::string indent(option ? TextColumn : leading, ' ');
        std::string_view rest = line;
        std::size_t before = 0; // the indentation written before `rest`
        while (before + CharactersOf(rest) > width) {
            // The last space within the width, past the line's own indentation.
            std::size_t cut = std::string_view::npos;
            std::size_t characters = before; // up to `at`
            for (std::size_t at = 0; at < rest.size() && characters <= width; ++at) {
                // Never before French punctuation's own space (" :", " ;").
                const bool beforePunctuation =
                    at + 1 < rest.size() &&
                    std::string_view(":;!?").find(rest[at + 1]) != std::string_view::npos;
                if (rest[at] == ' ' && !beforePunctuation && (before > 0 || at > indent.size())) {
                    cut = at;
                }
                characters += (static_cast<unsigned char>(rest[at]) & 0xC0) != 0x80 ? 1 : 0;
            }
            if (cut == std::string_view::npos) {
                break; // one word longer than the width: left as it is
            }
            wrapped += std::string(rest.substr(0, cut)) + "\n" + indent;
            rest.remove_prefix(cut);
            rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
            before = indent.size();
        }
        wrapped += std::string(rest) + "\n";
    }
    return wrapped;
}

int ReadPasswordFile(const std::string& path, std::string& password) {
    password.reserve(MaxPasswordLength); // no reallocation leaves pieces of it behind
    // The path is the command line's own (UTF-8): opened as it stands.
    const int status = ReadFirstLine(path, MaxPasswordLength, password);
    if (status != 0) {
        WipeBytes(password.data(), password.size());
        password.clear();
    }
    return status;
}
