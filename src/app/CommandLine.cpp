#include "app/CommandLine.h"

#include "system/ProcessSecrets.h"
#include "system/WholeFile.h"
#include "text/TextCompare.h"

namespace {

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

bool KnownEncoding(const std::string& name) {
    return SameTextAscii(name, "Windows-1252") ||
           IndexOfText(name, {"ISO-8859-1", "ISO-8859-15", "UTF-8"}) >= 0;
}

} // namespace

bool ParseCommandLine(const std::vector<std::string>& arguments, TCommandLine& commandLine,
                      std::string& error) {
    commandLine = TCommandLine{};
    bool encodingGiven = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Options that take a value accept "--option value" and "--option=value".
        std::string name = argument;
        std::string value;
        bool hasValue = false;
        const auto equals = argument.find('=');
        if (argument.rfind("--", 0) == 0 && equals != std::string::npos) {
            name = argument.substr(0, equals);
            value = argument.substr(equals + 1);
            hasValue = true;
        }
        auto takeValue = [&](std::string& target) {
            if (!hasValue) {
                if (i + 1 >= arguments.size()) {
                    error = "l'option " + name + " attend une valeur";
                    return false;
                }
                value = arguments[++i];
            }
            target = value;
            return true;
        };
        auto notEmpty = [&](const std::string& target) {
            if (target.empty()) {
                error = "l'option " + name + " attend un nom de fichier";
                return false;
            }
            return true;
        };
        auto noValue = [&](bool& flag) {
            if (hasValue) {
                error = "l'option " + name + " ne prend pas de valeur";
                return false;
            }
            flag = true;
            return true;
        };
        bool ok = true;
        if (name == "--help" || name == "-h") {
            ok = noValue(commandLine.Help);
        } else if (name == "--base") {
            ok = takeValue(commandLine.Directory.BaseDn);
        } else if (name == "--bind-dn") {
            ok = takeValue(commandLine.Directory.BindDn);
        } else if (name == "--mechanism") {
            std::string mechanism;
            ok = takeValue(mechanism);
            if (ok && !MechanismOf(mechanism, commandLine.Directory.Mechanism)) {
                error =
                    "mécanisme inconnu : " + mechanism + " (simple, external, gssapi ou anonymous)";
                ok = false;
            }
        } else if (name == "--ca-file") {
            ok = takeValue(commandLine.Directory.TlsCaFile);
        } else if (name == "--password-file") {
            ok = takeValue(commandLine.PasswordFile);
        } else if (name == "--open") {
            ok = takeValue(commandLine.OpenFile);
        } else if (name == "--import") {
            ok = takeValue(commandLine.ImportFile) && notEmpty(commandLine.ImportFile);
        } else if (name == "--encoding") {
            std::string encoding;
            ok = takeValue(encoding);
            // Any other name would silently read the file as Windows-1252.
            if (ok && !KnownEncoding(encoding)) {
                error = "encodage inconnu : " + encoding +
                        " (Windows-1252, ISO-8859-1, ISO-8859-15 ou UTF-8)";
                ok = false;
            }
            commandLine.Encoding = EncodingFromName(encoding);
            encodingGiven = true;
        } else if (name == "--pair-first-given-name") {
            ok = noValue(commandLine.PairFirstGivenName);
        } else if (name == "--report") {
            ok = takeValue(commandLine.ReportFile) && notEmpty(commandLine.ReportFile);
        } else if (name == "--suggest") {
            ok = noValue(commandLine.Suggest);
        } else if (name == "--apply") {
            ok = noValue(commandLine.Apply);
        } else if (name == "--journal") {
            ok = takeValue(commandLine.JournalFile) && notEmpty(commandLine.JournalFile);
        } else if (name == "--undo") {
            ok = takeValue(commandLine.UndoRun);
            if (ok && commandLine.UndoRun.empty()) {
                error = "l'option --undo attend l'identifiant d'une série de modifications";
                ok = false;
            }
        } else if (name == "--password") {
            error = "le mot de passe ne se donne jamais sur la ligne de commande : il est "
                    "demandé, ou lu dans le fichier de --password-file";
            ok = false;
        } else if (argument.rfind("-", 0) == 0 && argument != "-") {
            error = "option inconnue : " + argument;
            ok = false;
        } else if (commandLine.Directory.Directory.empty()) {
            commandLine.Directory.Directory = argument;
        } else {
            error = "un seul annuaire peut être donné : " + argument;
            ok = false;
        }
        if (!ok) {
            return false;
        }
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
    return true;
}

std::string UsageText() {
    return R"(Usage : concordix [ANNUAIRE] [options de connexion]
        concordix [ANNUAIRE] [options de connexion] --import FICHIER [options du mode lot]
        concordix [ANNUAIRE] [options de connexion] --undo ID [--journal F] [--report F|-] [--apply]

Concordix rapproche les comptes KOVA de l'annuaire des personnes d'un fichier d'export
(Sconet XML élèves ou personnels, CSV/TXT) et corrige, à votre demande, leurs noms complets.

ANNUAIRE
  ldap://serveur, ldaps://serveur ou ldapi://chemin%2Fdu%2Fsocket
                         un Active Directory ou un contrôleur Samba AD
  fichier.ldif           un export LDIF de l'annuaire (travail hors ligne, démonstration)
  (aucun)                l'annuaire de la configuration LDAP du poste (ldap.conf, LDAPURI)

Options de connexion
  --base DN              la base de recherche (par défaut : defaultNamingContext du serveur)
  --bind-dn DN           l'identité de connexion ; le mot de passe est alors demandé
  --mechanism M          simple, external (SASL EXTERNAL, pour ldapi://), gssapi (Kerberos)
                         ou anonymous ; par défaut : simple avec --bind-dn, sinon external
                         sur ldapi:// et gssapi ailleurs
  --ca-file FICHIER      le certificat de l'autorité qui signe celui du serveur (TLS)
  --password-file F      mode lot : le mot de passe est la première ligne de ce fichier
                         (sinon il est demandé sans écho si l'entrée est un terminal)
  Le mot de passe n'est jamais lu sur la ligne de commande ni dans l'environnement.
  Une connexion simple n'envoie le mot de passe qu'en ldaps://, avec StartTLS, ou en local.

Fenêtre
  --open FICHIER         ouvre ce fichier de personnes au démarrage, comme le bouton "Ouvrir"

Mode lot (aucune fenêtre)
  --import FICHIER       importe ce fichier comme le bouton "Ouvrir"
  --encoding NOM         l'encodage d'un fichier CSV/TXT : Windows-1252 (par défaut),
                         ISO-8859-1, ISO-8859-15 ou UTF-8
  --pair-first-given-name
                         rapproche ensuite ceux qui ont le même nom et le même premier prénom
  --report FICHIER|-     écrit les deux listes en CSV (UTF-8) ; - pour la sortie standard.
                         Une cellule qui commence par =, +, -, @, une tabulation ou un retour
                         chariot y est précédée d'une apostrophe : un tableur ne l'exécute pas
                         comme une formule. Un nouveau rapport n'est lisible que par son
                         propriétaire ; il ne peut pas remplacer un fichier que le traitement lit
  --suggest              ajoute au rapport, pour chaque personne non trouvée, le compte libre
                         aux noms les plus proches (suggested_login, suggestion_score sur 100) ;
                         une suggestion n'est jamais appliquée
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

  --help                 affiche cette aide
)";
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
