// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "app/CommandLine.h"

#include <getopt.h>
#include <string.h>
#include <string_view>

#include "system/ProcessSecrets.h"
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

// Why getopt_long refused `given`: an unknown option, an abbreviation of
// several, or a value given to an option that takes none.
std::string OptionErrorOf(const std::string& name, const std::string& given) {
    if (name.rfind("--", 0) == 0 && name.size() > 2) {
        const std::string stem = name.substr(2);
        int matches = 0;
        std::string match;
        for (const char* known : {"help",
                                  "version",
                                  "uri",
                                  "base",
                                  "bind-dn",
                                  "mechanism",
                                  "ca-file",
                                  "password-file",
                                  "password",
                                  "open",
                                  "import",
                                  "encoding",
                                  "column",
                                  "pair-first-given-name",
                                  "ignore-birth-dates",
                                  "report",
                                  "report-format",
                                  "suggest",
                                  "apply",
                                  "journal",
                                  "undo"}) {
            if (std::string_view(known) == stem) {
                matches = 1;
                match = known;
                break;
            }
            if (std::string_view(known).starts_with(stem)) {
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

} // namespace

bool ParseCommandLine(const std::vector<std::string>& arguments, TCommandLine& commandLine,
                      std::string& error) {
    commandLine = TCommandLine{};
    bool encodingGiven = false;
    // getopt_long, as ldap-utils and coreutils read their options: "--option
    // value" and "--option=value", unambiguous abbreviations, "--" ending the
    // options, and ldapsearch's short options.
    enum : int {
        OptionBase = 256,
        OptionMechanism,
        OptionCaFile,
        OptionOpen,
        OptionImport,
        OptionEncoding,
        OptionColumn,
        OptionPairFirstGivenName,
        OptionIgnoreBirthDates,
        OptionReport,
        OptionReportFormat,
        OptionSuggest,
        OptionApply,
        OptionJournal,
        OptionUndo,
        OptionPassword,
        OptionVersion,
        OptionTimeout,
    };
    static const option Options[] = {
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, OptionVersion},
        {"uri", required_argument, nullptr, 'H'},
        {"base", required_argument, nullptr, 'b'},
        {"bind-dn", required_argument, nullptr, 'D'},
        {"mechanism", required_argument, nullptr, OptionMechanism},
        {"ca-file", required_argument, nullptr, OptionCaFile},
        {"timeout", required_argument, nullptr, OptionTimeout},
        {"password-file", required_argument, nullptr, 'y'},
        {"password", required_argument, nullptr, OptionPassword},
        {"open", required_argument, nullptr, OptionOpen},
        {"import", required_argument, nullptr, OptionImport},
        {"encoding", required_argument, nullptr, OptionEncoding},
        {"column", required_argument, nullptr, OptionColumn},
        {"pair-first-given-name", no_argument, nullptr, OptionPairFirstGivenName},
        {"ignore-birth-dates", no_argument, nullptr, OptionIgnoreBirthDates},
        {"report", required_argument, nullptr, OptionReport},
        {"report-format", required_argument, nullptr, OptionReportFormat},
        {"suggest", no_argument, nullptr, OptionSuggest},
        {"apply", no_argument, nullptr, OptionApply},
        {"journal", required_argument, nullptr, OptionJournal},
        {"undo", required_argument, nullptr, OptionUndo},
        {nullptr, 0, nullptr, 0},
    };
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
    int directories = 0;
    for (;;) {
        const int index = optind == 0 ? 1 : optind;
        const int code = getopt_long(argc, argv.data(), "-:hH:b:D:y:", Options, nullptr);
        if (code == -1) {
            break;
        }
        // What the user wrote, for the messages.
        const std::string given =
            code == 1 ? std::string(optarg) : (index < argc ? copies[index] : std::string());
        const std::string name = given.substr(0, given.find('='));
        const std::string value = optarg != nullptr ? optarg : "";
        bool ok = true;
        const auto fileName = [&](std::string& target) {
            target = value;
            if (target.empty()) {
                error = "l'option " + name + " attend un nom de fichier";
                return false;
            }
            return true;
        };
        switch (code) {
        case 1: // an operand: the directory
            if (directories++ == 0 && commandLine.Directory.Directory.empty()) {
                commandLine.Directory.Directory = value;
            } else {
                error = "un seul annuaire peut être donné : " + value;
                ok = false;
            }
            break;
        case 'H':
            if (!commandLine.Directory.Directory.empty()) {
                error = "un seul annuaire peut être donné : " + value;
                ok = false;
            }
            commandLine.Directory.Directory = value;
            ++directories;
            break;
        case 'h':
            commandLine.Help = true;
            break;
        case OptionVersion:
            commandLine.Version = true;
            break;
        case 'b':
            commandLine.Directory.BaseDn = value;
            break;
        case 'D':
            commandLine.Directory.BindDn = value;
            break;
        case OptionMechanism:
            if (!MechanismOf(value, commandLine.Directory.Mechanism)) {
                error = "mécanisme inconnu : " + value + " (simple, external, gssapi ou anonymous)";
                ok = false;
            }
            break;
        case OptionCaFile:
            commandLine.Directory.TlsCaFile = value;
            break;
        case OptionTimeout:
            commandLine.Directory.TimeoutSeconds = SecondsOf(value);
            if (commandLine.Directory.TimeoutSeconds == 0) {
                error = "l'option " + name +
                        " attend un nombre de secondes entre 1 et 86400 : " + value;
                ok = false;
            }
            break;
        case 'y':
            commandLine.PasswordFile = value;
            break;
        case OptionOpen:
            commandLine.OpenFile = value;
            break;
        case OptionImport:
            ok = fileName(commandLine.ImportFile);
            break;
        case OptionEncoding:
            // Any other name would silently read the file as Windows-1252.
            if (!EncodingFromAlias(value, commandLine.Encoding)) {
                error = "encodage inconnu : " + value +
                        " (Windows-1252, ISO-8859-1, ISO-8859-15 ou UTF-8)";
                ok = false;
            }
            encodingGiven = true;
            break;
        case OptionColumn:
            ok = AddColumnName(value, commandLine.Columns, error);
            break;
        case OptionPairFirstGivenName:
            commandLine.PairFirstGivenName = true;
            break;
        case OptionIgnoreBirthDates:
            commandLine.IgnoreBirthDates = true;
            break;
        case OptionReport:
            ok = fileName(commandLine.ReportFile);
            break;
        case OptionReportFormat:
            if (value == "tableur" || value == "csv") {
                commandLine.SpreadsheetReport = value == "tableur";
            } else {
                error = "format de rapport inconnu : " + value + " (csv ou tableur)";
                ok = false;
            }
            break;
        case OptionSuggest:
            commandLine.Suggest = true;
            break;
        case OptionApply:
            commandLine.Apply = true;
            break;
        case OptionJournal:
            ok = fileName(commandLine.JournalFile);
            break;
        case OptionUndo:
            commandLine.UndoRun = value;
            if (commandLine.UndoRun.empty()) {
                error = "l'option --undo attend l'identifiant d'une série de modifications";
                ok = false;
            }
            break;
        case OptionPassword:
            error = "le mot de passe ne se donne jamais sur la ligne de commande : il est "
                    "demandé, ou lu dans le fichier de --password-file";
            ok = false;
            break;
        case ':':
            // The BSD getopt of Windows also answers ':' for "--flag=value".
            error = given.find('=') == std::string::npos ? "l'option " + name + " attend une valeur"
                                                         : OptionErrorOf(name, given);
            ok = false;
            break;
        default: // '?': unknown, ambiguous, or a value given to a flag
            error = OptionErrorOf(name, given);
            ok = false;
            break;
        }
        if (!ok) {
            return false;
        }
    }
    // After "--", every argument is an operand.
    for (int i = optind; i < argc; ++i) {
        if (directories++ > 0 || !commandLine.Directory.Directory.empty()) {
            error = "un seul annuaire peut être donné : " + copies[static_cast<std::size_t>(i)];
            return false;
        }
        commandLine.Directory.Directory = copies[static_cast<std::size_t>(i)];
    }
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

std::string VersionText() {
    return "concordix " CONCORDIX_VERSION "\n"
           "Copyright 2026 Les développeurs de Concordix\n"
           "Licence GPLv3+ : GNU GPL version 3 ou ultérieure <https://gnu.org/licenses/gpl.html>\n"
           "Ce programme est un logiciel libre : vous pouvez le modifier et le redistribuer.\n"
           "Il n'est accompagné d'AUCUNE GARANTIE, dans les limites permises par la loi.\n";
}

namespace {

// How to name the directory and connect to it: the two systems' libraries
// find the directory and the identity differently.
const char* ConnectionUsage() {
#ifdef _WIN32
    return R"(ANNUAIRE (ou -H ANNUAIRE, comme ldapsearch)
  ldap://serveur ou ldaps://serveur
                         un Active Directory ou un contrôleur Samba AD
  fichier.ldif           un export LDIF de l'annuaire (travail hors ligne, démonstration)
  (aucun)                le domaine de l'ordinateur, avec l'identité de la session Windows
                         (Negotiate : aucun mot de passe n'est demandé)

Options de connexion
  -b, --base DN          la base de recherche (par défaut : defaultNamingContext du serveur)
  -D, --bind-dn NOM      une autre identité : DOMAINE\utilisateur ou utilisateur@domaine
                         (Negotiate), ou un DN (connexion simple) ; le mot de passe est alors
                         demandé
  --mechanism M          gssapi (Negotiate, par défaut sans DN) ou simple (par défaut avec un
                         DN) ; external n'existe que sous Linux
  --ca-file FICHIER      le certificat de l'autorité qui signe celui du serveur (TLS), ajouté
                         aux autorités de confiance de Windows
  --timeout SECONDES     l'attente la plus longue d'une réponse du serveur (par défaut :
                         30 secondes)
  -y, --password-file F  le mot de passe est la première ligne de ce fichier (sinon il est
                         demandé : sans écho dans la console, dans une boîte dans la fenêtre)
  Le mot de passe n'est jamais lu sur la ligne de commande ni dans l'environnement.
  Une connexion simple n'envoie le mot de passe qu'en ldaps:// ou avec StartTLS.

)";
#else
    return R"(ANNUAIRE (ou -H ANNUAIRE, comme ldapsearch)
  ldap://serveur, ldaps://serveur ou ldapi://chemin%2Fdu%2Fsocket
                         un Active Directory ou un contrôleur Samba AD
  fichier.ldif           un export LDIF de l'annuaire (travail hors ligne, démonstration)
  (aucun)                l'annuaire de la configuration LDAP du poste (ldap.conf, LDAPURI)

Options de connexion
  -b, --base DN          la base de recherche (par défaut : defaultNamingContext du serveur)
  -D, --bind-dn DN       l'identité de connexion ; le mot de passe est alors demandé
  --mechanism M          simple, external (SASL EXTERNAL, pour ldapi://), gssapi (Kerberos)
                         ou anonymous ; par défaut : simple avec --bind-dn, sinon sur
                         ldapi:// external si le serveur le propose, ou l'identité du socket
                         (anonymous), et gssapi ailleurs
  --ca-file FICHIER      le certificat de l'autorité qui signe celui du serveur (TLS), ajouté
                         à ceux de TLS_CACERT (ldap.conf, ldaprc, LDAPTLS_CACERT)
  --timeout SECONDES     l'attente la plus longue d'une réponse du serveur (par défaut :
                         NETWORK_TIMEOUT et TIMEOUT de ldap.conf, sinon 30 secondes)
  -y, --password-file F  le mot de passe est la première ligne de ce fichier (sinon il est
                         demandé : sans écho sur un terminal, dans une boîte dans la fenêtre) ;
                         un fichier que d'autres peuvent lire est signalé
  Le mot de passe n'est jamais lu sur la ligne de commande ni dans l'environnement.
  Une connexion simple n'envoie le mot de passe qu'en ldaps://, avec StartTLS, ou en local.

)";
#endif
}

} // namespace

std::string UsageText() {
    std::string usage = R"(Usage : concordix [ANNUAIRE] [options de connexion]
        concordix [ANNUAIRE] [options de connexion] --import FICHIER [options du mode lot]
        concordix [ANNUAIRE] [options de connexion] --undo ID [--journal F] [--report F|-] [--apply]

Concordix rapproche les comptes KOVA de l'annuaire des personnes d'un fichier d'export
(Sconet XML élèves ou personnels, CSV/TXT) et corrige, à votre demande, leurs noms complets.

)";
    usage += ConnectionUsage();
    usage += R"(Fenêtre
  --open FICHIER         ouvre ce fichier de personnes au démarrage, comme le bouton "Ouvrir"

Mode lot (aucune fenêtre)
  --import FICHIER       importe ce fichier comme le bouton "Ouvrir" ; - lit un fichier
                         CSV/TXT sur l'entrée standard
  --encoding NOM         l'encodage d'un fichier CSV/TXT : Windows-1252 (par défaut, ou
                         cp1252), ISO-8859-1 (latin1), ISO-8859-15 (latin9) ou UTF-8 (utf8)
  --column CHAMP=EN-TÊTE l'en-tête de la colonne d'un champ d'un fichier CSV/TXT, quand ce
                         n'est pas le nom habituel (la fenêtre le demande) ; CHAMP : NOM,
                         PRENOM, PRENOM2, PRENOM3 ou "NE(E) LE", et EN-TÊTE comme écrit dans
                         la première ligne (majuscules et minuscules confondues). Se répète :
                         --column NOM="Nom de famille*" --column PRENOM="Prénom*"
                         --column "NE(E) LE"="Date de naissance"
  --pair-first-given-name
                         rapproche ensuite ceux qui ont le même nom et le même premier prénom,
                         si leurs dates de naissance concordent : égales, l'une vide, un chiffre
                         de différence, ou jour et mois inversés ; les autres restent non
                         trouvés et sont comptés sur la sortie d'erreur
  --ignore-birth-dates   avec --pair-first-given-name : rapproche quelles que soient les dates,
                         comme la fenêtre (à réserver à qui vérifie ensuite les lignes rouges)
  --report FICHIER|-     écrit les deux listes en CSV (UTF-8) ; - pour la sortie standard.
                         Colonnes : list (account ou not-found), login, surname, given_names,
                         birth_date (le compte), new_surname, new_given_names, new_birth_date
                         (la personne), mark (0 à 3), birth_dates_differ (1 si les deux dates
                         de naissance sont connues et différentes).
                         Une cellule qui commence par =, +, -, @, une tabulation ou un retour
                         chariot y est précédée d'une apostrophe : un tableur ne l'exécute pas
                         comme une formule. Un nouveau rapport n'est lisible que par son
                         propriétaire ; il ne peut pas remplacer un fichier que le traitement lit
  --report-format F      csv (par défaut : virgules, UTF-8, pour les programmes) ou tableur
                         (points-virgules, UTF-8 avec BOM, CR LF : s'ouvre tel quel dans un
                         tableur réglé en français)
  --suggest              ajoute au rapport, pour chaque personne non trouvée, le compte libre
                         aux noms les plus proches (suggested_login, suggestion_score sur 100),
                         chaque compte n'étant suggéré qu'à une personne ; une suggestion n'est
                         jamais appliquée. Score ≥ 80 : presque toujours juste ; 65–79 : à
                         vérifier
  --apply                écrit les changements dans l'annuaire ; sans elle rien n'est écrit

Journal et retour en arrière (fenêtre et mode lot)
  --journal FICHIER      le journal des modifications (par défaut
                         $XDG_STATE_HOME/concordix/journal.jsonl, sinon
                         ~/.local/state/concordix/journal.jsonl). Avant chaque compte modifié,
                         ce qu'il contenait y est écrit et mis sur disque ; puis le résultat.
                         Chaque série de modifications a un identifiant, affiché à la fin.
                         Un journal qu'on ne peut pas écrire arrête les écritures avant tout envoi.
  --undo ID              défait la série ID du journal : sans --apply, écrit le plan (CSV, avec
                         --report) ; avec --apply, remet le nom complet et le commentaire d'avant
                         à chaque compte qui contient encore exactement ce qui y a été écrit,
                         du dernier au premier. Un compte changé depuis n'est pas touché.
                         Le retour en arrière est lui-même journalisé.

Codes de sortie du mode lot : 0 succès, 1 ligne de commande incorrecte, 2 import impossible
(ou série introuvable dans le journal), 3 annuaire illisible, 4 écriture impossible (annuaire,
rapport ou journal), 5 retour en arrière incomplet : des comptes changés depuis sont laissés tels
quels.

Les options longues s'abrègent tant qu'elles restent sans ambiguïté ; -- termine les options.

  -h, --help             affiche cette aide
  --version              affiche la version et la licence
)";
    return usage;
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
