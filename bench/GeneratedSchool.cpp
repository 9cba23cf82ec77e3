// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "GeneratedSchool.h"

#include <algorithm>
#include <array>
#include <random>
#include <unordered_set>
#include <utility>

#include "reconcile/Rows.h"
#include "text/Windows1252.h"

namespace {

// UTF-8 here, Windows-1252 once drawn.
const char* const Surnames[] = {
    "MARTIN",   "BERNARD",   "THOMAS",    "PETIT",      "ROBERT",      "RICHARD",    "DURAND",
    "DUBOIS",   "MOREAU",    "LAURENT",   "SIMON",      "MICHEL",      "LEFEBVRE",   "LEROY",
    "ROUX",     "DAVID",     "BERTRAND",  "MOREL",      "FOURNIER",    "GIRARD",     "BONNET",
    "DUPONT",   "LAMBERT",   "FONTAINE",  "ROUSSEAU",   "VINCENT",     "MULLER",     "FAURE",
    "MERCIER",  "BLANC",     "BOYER",     "GARNIER",    "CHEVALIER",   "LEGRAND",    "GAUTHIER",
    "GARCIA",   "PERRIN",    "ROBIN",     "CLEMENT",    "MORIN",       "NICOLAS",    "HENRY",
    "ROUSSEL",  "MATHIEU",   "GAUTIER",   "MASSON",     "MARCHAND",    "DUVAL",      "DENIS",
    "DUMONT",   "MARIE",     "LEMAIRE",   "NOEL",       "MEYER",       "DUFOUR",     "MEUNIER",
    "BRUN",     "BLANCHARD", "GIRAUD",    "JOLY",       "LUCAS",       "BRUNET",     "GAILLARD",
    "BARBIER",  "ARNAUD",    "MARTINEZ",  "GERARD",     "ROCHE",       "RENARD",     "SCHMITT",
    "ROY",      "LEROUX",    "COLIN",     "VIDAL",      "CARON",       "PICARD",     "ROGER",
    "FABRE",    "AUBERT",    "LEMOINE",   "RENAUD",     "DUMAS",       "LACROIX",    "OLIVIER",
    "PHILIPPE", "BOURGEOIS", "PIERRE",    "BENOIT",     "REY",         "LECLERC",    "PAYET",
    "ROLLAND",  "LECLERCQ",  "GUILLAUME", "LECOMTE",    "LOPEZ",       "JEAN",       "DUPUY",
    "GUILLOT",  "HUBERT",    "BERGER",    "CARPENTIER", "SANCHEZ",     "DUPUIS",     "MOULIN",
    "LOUIS",    "DESCHAMPS", "HUET",      "VASSEUR",    "BOUCHER",     "FLEURY",     "ROYER",
    "KLEIN",    "JACQUET",   "ADAM",      "PARIS",      "POIRIER",     "MARTY",      "AUBRY",
    "GUYOT",    "CARRE",     "CHARLES",   "RENAULT",    "CHARPENTIER", "MAILLARD",   "BARON",
    "BERTIN",   "BAILLY",    "SCHNEIDER", "FERNANDEZ",  "COLLET",      "LEGER",      "BOUVIER",
    "JULIEN",   "PREVOST",   "MILLET",    "PERROT",     "DANIEL",      "COUSIN",     "GERMAIN",
    "BRETON",   "BESSON",    "LANGLOIS",  "REMY",       "PELLETIER",   "PERRIER",    "LEBLANC",
    "BARRE",    "LEBRUN",    "MARCHAL",   "WEBER",      "MALLET",      "HAMON",      "BOULANGER",
    "JACOB",    "MONNIER",   "MICHAUD",   "RODRIGUEZ",  "GUICHARD",    "GILLET",     "ETIENNE",
    "GRONDIN",  "POULAIN",   "TESSIER",   "CHAUVIN",    "BOUCHET",     "GAY",        "LEMAITRE",
    "HUMBERT",  "REYNAUD",   "ANTOINE",   "HOARAU",     "PERRET",      "CORDIER",    "PICHON",
    "LEJEUNE",  "GILBERT",   "LAMY",      "DELAUNAY",   "PASQUIER",    "CARLIER",    "LAPORTE",
    "BENALI",   "HADDAD",    "MEBARKI",   "BOUAZIZ",    "CHERIF",      "SAIDI",      "AMRANI",
    "TRAORE",   "DIALLO",    "KONE",      "NGUYEN",     "TRAN",        "DIOP",       "FOFANA",
    "CISSE",    "KEITA",     "YILMAZ",    "KAYA",       "DEMIR",       "BELKACEM",   "ZIANI",
    "BOUZID",   "MANSOURI",  "LEFÈVRE",   "GUÉRIN",     "ANDRÉ",       "FRANÇOIS",   "RIVIÈRE",
    "MÉNARD",   "HERVÉ",     "LÉVÊQUE",   "BÉNARD",     "MARÉCHAL",    "BARTHÉLEMY", "CHRÉTIEN",
    "FÉVRIER",  "PÉREZ",     "GÉRARDIN",  "BOUCHÉ",     "CLÉMENT",     "DUCHÊNE",    "THÉRY"};

// Each entry is a single word, without space or hyphen. GivenNamesOf joins entries with spaces and
// Words cuts them apart there, so an entry holding a space would count as two given names.
const char* const GivenNames[] = {
    "Jean",     "Marie",    "Pierre",     "Anne",     "Louis",    "Camille",  "Hugo",
    "Léa",      "Maël",     "Zoé",        "Emma",     "Lucas",    "Chloé",    "Nathan",
    "Inès",     "Jade",     "Louise",     "Gabriel",  "Raphaël",  "Arthur",   "Alice",
    "Lina",     "Rose",     "Léo",        "Adam",     "Mia",      "Jules",    "Ambre",
    "Paul",     "Tom",      "Manon",      "Sarah",    "Noah",     "Ethan",    "Lola",
    "Clara",    "Sacha",    "Nina",       "Théo",     "Mathis",   "Eva",      "Juliette",
    "Lucie",    "Romane",   "Enzo",       "Clément",  "Antoine",  "Thomas",   "Baptiste",
    "Maxime",   "Julie",    "Pauline",    "Laura",    "Océane",   "Mathilde", "Margaux",
    "Valentin", "Quentin",  "Alexandre",  "Nicolas",  "Julien",   "Sophie",   "Isabelle",
    "Nathalie", "Sandrine", "Christophe", "Philippe", "Stéphane", "Laurent",  "Céline",
    "Aurélie",  "Émilie",   "Hélène",     "Élodie",   "François", "Gaëlle",   "Noé",
    "Victor",   "Marius",   "Timéo",      "Claire",   "Sylvie",   "Agathe",   "Capucine",
    "Bastien",  "Corentin", "Damien",     "Estelle",  "Florian",  "Gaspard",  "Héloïse",
    "Jérémy",   "Kévin",    "Loïc",       "Mélanie",  "Nolan",    "Pénélope", "Rémi",
    "Solène",   "Tristan",  "Ulysse",     "Yanis",    "Zélie",    "Mohamed",  "Fatima",
    "Ibrahim",  "Hamza",    "Ayoub",      "Aïcha",    "Samir",    "Leïla",    "Mamadou",
    "Aminata",  "Moussa",   "Awa",        "Kenza",    "Rayan",    "Adrien",   "Benoît"};

// The account's spelling, then the file's.
const std::pair<const char*, const char*> Transliterations[] = {
    {"Ryan", "Rayane"},      {"Rayane", "Ryan"},      {"Karim", "Kareem"}, {"Youssef", "Youcef"},
    {"Yassine", "Yacine"},   {"Wassim", "Ouassim"},   {"Ilyes", "Ilias"},  {"Khadija", "Khadidja"},
    {"Mohamed", "Muhammad"}, {"Soufiane", "Sofiane"}, {"Bilal", "Bilel"},  {"Nour", "Noor"},
    {"Aymen", "Aymane"},     {"Chaïma", "Shaïma"},    {"Walid", "Oualid"}, {"Mehdi", "Mahdi"},
    {"Anis", "Anes"},        {"Kaïs", "Qaïs"}};

// The forms of one surname, each a plausible spelling of the others.
const std::array<const char*, 3> Compounds[] = {{"LE GALL", "LE-GALL", "LEGALL"},
                                                {"LE ROUX", "LE-ROUX", "LEROUX"},
                                                {"LE GOFF", "LE-GOFF", "LEGOFF"},
                                                {"LE BIHAN", "LE-BIHAN", "LEBIHAN"},
                                                {"DA SILVA", "DA-SILVA", "DASILVA"},
                                                {"DE SOUSA", "DE-SOUSA", "DESOUSA"},
                                                {"DOS SANTOS", "DOS-SANTOS", "DOSSANTOS"},
                                                {"LE CORRE", "LE-CORRE", "LECORRE"},
                                                {"SAINT MARTIN", "SAINT-MARTIN", "SAINTMARTIN"},
                                                {"LE BRETON", "LE-BRETON", "LEBRETON"}};
// The three forms of a row must differ from one another: TwoForms hands out any two of them, and
// Draw accepts the result without comparing them.
const std::array<const char*, 3> Particles[] = {{"DE LA FONTAINE", "DELAFONTAINE", "DE LAFONTAINE"},
                                                {"DE LA ROCHE", "DELAROCHE", "DE-LA-ROCHE"},
                                                {"D'ALMEIDA", "DALMEIDA", "D ALMEIDA"},
                                                {"D'ARCY", "DARCY", "D ARCY"},
                                                {"VAN DAMME", "VANDAMME", "VAN-DAMME"},
                                                {"VAN DER BERG", "VANDERBERG", "VAN DERBERG"},
                                                {"EL AMRANI", "ELAMRANI", "EL-AMRANI"},
                                                {"EL IDRISSI", "ELIDRISSI", "EL-IDRISSI"},
                                                {"BEN SALAH", "BENSALAH", "BEN-SALAH"},
                                                {"BEN AMOR", "BENAMOR", "BEN-AMOR"},
                                                {"DE OLIVEIRA", "DEOLIVEIRA", "D'OLIVEIRA"},
                                                {"DU PONTAVICE", "DUPONTAVICE", "DU-PONTAVICE"}};
// With the apostrophe, joined, and with a space in its place. The letters are the same in all
// three forms of a row, so TMaker::Key treats them as one surname.
const std::array<const char*, 3> Apostrophes[] = {
    {"N'DIAYE", "NDIAYE", "N DIAYE"},    {"N'GUESSAN", "NGUESSAN", "N GUESSAN"},
    {"O'NEILL", "ONEILL", "O NEILL"},    {"D'AMICO", "DAMICO", "D AMICO"},
    {"N'DOYE", "NDOYE", "N DOYE"},       {"M'BAYE", "MBAYE", "M BAYE"},
    {"D'ANGELO", "DANGELO", "D ANGELO"}, {"L'HERMITE", "LHERMITE", "L HERMITE"}};

// The same texts with the accents of Windows-1252 letters dropped.
std::string WithoutAccents(std::string text) {
    // The two strings are read in parallel: the letter at one position of `from` becomes the one
    // at that position of `to`, so é, at index 4, becomes to[4], an e. This holds because `from`
    // is converted to one byte per letter first; in UTF-8 the positions would drift apart. A
    // letter added to one string must be added at the same place in the other.
    static const std::string from = Win1252("àâäáéèêëîïíôöóùûüúçÿÀÂÄÁÉÈÊËÎÏÍÔÖÓÙÛÜÚÇ");
    static const std::string to = "aaaaeeeeiiiooouuuucyAAAAEEEEIIIOOOUUUUC";
    for (char& c : text) {
        const auto at = from.find(c);
        if (at != std::string::npos) {
            c = to[at];
        }
    }
    return text;
}

// Knows just the letters listed in WithoutAccents: a text counts as accented when dropping them
// changes it.
bool HasAccent(const std::string& text) {
    return WithoutAccents(text) != text;
}

// ASCII letters only. The accented bytes of Windows-1252 are not letters here, so Mistyped does
// not pick them and CaseChanged does not convert them.
bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Pads a day or a month, so that 7 gives "07". Draw edits dates by character position and needs
// this fixed width.
std::string TwoDigits(int n) {
    return (n < 10 ? "0" : "") + std::to_string(n);
}

// The source of every random choice, and the record of the names already given out. A single
// engine serves all the draws, so a seed replays the same school within one build, and a draw
// added, removed or moved changes whatever is drawn after it. Passed by reference for that reason:
// a copy would repeat the same numbers and forget the names taken later.
class TMaker {
public:
    explicit TMaker(unsigned seed) : Random(seed) {}

    // Public because GenerateSchool hands it to std::shuffle, which continues the same sequence of
    // numbers.
    std::mt19937 Random;

    // True with probability p, so 0.1 is about one draw in ten.
    bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(Random) < p; }
    // A number from 0 to n - 1. n must be positive, since the remainder by zero is undefined.
    int Below(int n) { return static_cast<int>(Random() % static_cast<unsigned>(n)); }
    // Works on plain arrays and on std::array, which must not be empty. The entry is returned by
    // value: for a table of spellings this is a copy of its three pointers.
    template <class List> auto Pick(const List& list) { return list[Below(std::size(list))]; }

    std::string Surname() { return Win1252(Pick(Surnames)); }
    std::string GivenName() { return Win1252(Pick(GivenNames)); }
    // One to three distinct given names.
    std::string GivenNamesOf(int count) {
        // Draws again whenever a name comes up twice, so `count` must stay below the number of
        // different names in the table, or the loop would not end. The callers ask for one to
        // three.
        std::vector<std::string> names;
        while (static_cast<int>(names.size()) < count) {
            std::string name = GivenName();
            if (std::find(names.begin(), names.end(), name) == names.end()) {
                names.push_back(std::move(name));
            }
        }
        std::string joined;
        for (const std::string& name : names) {
            joined += (joined.empty() ? "" : " ") + name;
        }
        return joined;
    }
    std::string SomeGivenNames() {
        // Rolls 0 to 54 give one name, 55 to 89 two and 90 to 99 three: 55, 35 and 10 % of the
        // persons.
        const int roll = Below(100);
        return GivenNamesOf(roll < 55 ? 1 : roll < 90 ? 2 : 3);
    }
    std::string Date() {
        // One date in ten falls in 1962 to 1996, the others in 2007 to 2019.
        const bool staff = Chance(0.1);
        const int year = staff ? 1962 + Below(35) : 2007 + Below(13);
        // Days stop at 28 so that the date exists in every month and year. The result is always
        // ten characters, dd/mm/yyyy, a layout that the date cases of Draw rely on.
        return TwoDigits(1 + Below(28)) + "/" + TwoDigits(1 + Below(12)) + "/" +
               std::to_string(year);
    }
    // A usual surname: mostly plain, some compound, with a particle or an
    // apostrophe, some double.
    std::string UsualSurname() {
        // The thresholds are cumulative: 4 % compounds, 3 % particles, 2 % apostrophes, 4 % double
        // surnames, and a plain one for the remaining 87 %. The first three take any of the row's
        // spellings.
        const int roll = Below(100);
        if (roll < 4) {
            return Win1252(Pick(Compounds)[Below(3)]);
        }
        if (roll < 7) {
            return Win1252(Pick(Particles)[Below(3)]);
        }
        if (roll < 9) {
            return Win1252(Pick(Apostrophes)[Below(3)]);
        }
        if (roll < 13) {
            return DoubleSurname();
        }
        return Surname();
    }
    std::string DoubleSurname() {
        const std::string first = Surname();
        std::string second = Surname();
        // Only the second half is drawn again, until the two spellings differ.
        while (second == first) {
            second = Surname();
        }
        return first + (Chance(0.5) ? " " : "-") + second;
    }

    // The comparison key of a pair of names: letters only, upper case.
    static std::string Key(const TSchoolNames& names) {
        // Dropping all but the letters brings LE GALL, LE-GALL and LEGALL to one key, so that two
        // unrelated persons are not given names that differ by a separator alone.
        const auto letters = [](const std::string& text) {
            std::string kept;
            for (const char c : SimplifiedKey(text)) {
                if (IsLetter(c)) {
                    kept += c;
                }
            }
            return kept;
        };
        // The bar keeps the two parts apart. Without it, MARTIN JEAN with the given name Marie and
        // MARTIN with Jean Marie would share a key. The birth date is left out, so homonyms have
        // equal keys.
        return letters(names.Surname) + "|" + letters(names.GivenNames);
    }
    // Whether none of these names is given out yet; if so, takes them all.
    bool TakeAll(std::initializer_list<const TSchoolNames*> names) {
        // A set, because the account's and the file's names of one person often have the same key;
        // merged here, they do not clash with each other.
        std::unordered_set<std::string> keys;
        for (const TSchoolNames* n : names) {
            keys.insert(Key(*n));
        }
        // Every key is checked before one is stored, so a refused draw leaves `Used` as it was and
        // the caller can simply draw again.
        for (const std::string& key : keys) {
            if (Used.count(key) != 0) {
                return false;
            }
        }
        Used.insert(keys.begin(), keys.end());
        return true;
    }

private:
    // The keys of the names given out so far; it only grows. Entries meant to share their names
    // are therefore added after a single call of TakeAll, since a second call with the same names
    // would be refused.
    std::unordered_set<std::string> Used;
};

// One letter of `text` mistyped: replaced, dropped, doubled or swapped with
// the next, away from the first letter; `text` itself when it is too short.
std::string Mistyped(TMaker& maker, std::string text) {
    std::vector<std::size_t> letters;
    // Starting at 1 spares the first letter.
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (IsLetter(text[i])) {
            letters.push_back(i);
        }
    }
    // Counted without the first letter: "Tom" has two left and comes back unchanged, "Anne" has
    // three and can be mistyped. Draw compares the result with the original and refuses an
    // unchanged one.
    if (letters.size() < 3) {
        return text;
    }
    const std::size_t at =
        letters[static_cast<std::size_t>(maker.Below(static_cast<int>(letters.size())))];
    const bool upper = text[at] >= 'A' && text[at] <= 'Z';
    // A random letter in the case of the one it may replace, so that the typo does not also change
    // the case.
    const char other = static_cast<char>((upper ? 'A' : 'a') + maker.Below(26));
    switch (maker.Below(4)) {
    case 0:
        // When the drawn letter is the one already there, X stands in for it. An X replaced by X
        // stays the same, which Draw then refuses.
        text[at] = other == text[at] ? (upper ? 'X' : 'x') : other;
        break;
    case 1:
        text.erase(at, 1);
        break;
    case 2:
        text.insert(at, 1, text[at]);
        break;
    default:
        // Swapping needs a different letter right behind: DUPONT at its O becomes DUPNOT. At the
        // last letter, before a space or an accented byte, or inside a double letter, the letter
        // is replaced instead.
        if (at + 1 < text.size() && IsLetter(text[at + 1]) && text[at + 1] != text[at]) {
            std::swap(text[at], text[at + 1]);
        } else {
            text[at] = other == text[at] ? (upper ? 'X' : 'x') : other;
        }
    }
    return text;
}

// Cuts at spaces only, so Jean-Marie stays one word. Repeated spaces give no empty words, and a
// blank text gives an empty list, so a caller that reads the first word must pass at least one
// name.
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : text) {
        if (c == ' ') {
            if (!word.empty()) {
                words.push_back(word);
            }
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) {
        words.push_back(word);
    }
    return words;
}

// With its default separator, puts back together what Words took apart; GivenNameHyphenated passes
// "-" instead.
std::string Joined(const std::vector<std::string>& words, const char* separator = " ") {
    std::string text;
    for (const std::string& word : words) {
        text += (text.empty() ? "" : separator) + word;
    }
    return text;
}

std::string CaseChanged(TMaker& maker, const std::string& text, bool surname) {
    std::string changed = text;
    if (surname) {
        // DUPONT -> Dupont
        for (std::size_t i = 1; i < changed.size(); ++i) {
            // Only a capital that follows a letter is lowered, so the one after a space or a
            // hyphen stays: LE GALL becomes Le Gall. The previous letter may have been lowered
            // already, which is why either case counts.
            if (changed[i] >= 'A' && changed[i] <= 'Z' && IsLetter(changed[i - 1])) {
                changed[i] = static_cast<char>(changed[i] - 'A' + 'a');
            }
        }
    } else {
        // Jean -> JEAN or jean
        const bool upper = maker.Chance(0.5);
        // One choice of case holds for all the given names of the person.
        for (char& c : changed) {
            if (upper && c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - 'a' + 'A');
            } else if (!upper && c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
    }
    return changed;
}

// Two different forms of a spelling table's entry: the account's, the file's.
std::pair<std::string, std::string> TwoForms(TMaker& maker,
                                             const std::array<const char*, 3>& forms) {
    const int a = maker.Below(3);
    // The step from `a` is 1 or 2 modulo 3, so `b` is never `a`: with a = 2 and a draw of 1, b = 4
    // % 3 = 1. The six ordered pairs are equally likely.
    const int b = (a + 1 + maker.Below(2)) % 3;
    return {Win1252(forms[a]), Win1252(forms[b])};
}

// A person of the given kind: the account's names, then the file's (with the
// person's true birth date). False when the draw does not suit the kind.
bool Draw(TMaker& maker, TVariation kind, TSchoolNames& account, TSchoolNames& file) {
    // Both sides start as the same person, and each kind then rewrites only what it varies. The
    // two output arguments are filled even when the draw is refused, so the caller must ignore
    // them on false.
    file = {maker.UsualSurname(), maker.SomeGivenNames(), maker.Date()};
    account = file;
    switch (kind) {
    case TVariation::Unchanged:
    // Drawn alike: GenerateSchool is what takes the account away from a newcomer.
    case TVariation::Newcomer:
        return true;
    case TVariation::Accents:
        // Few ordinary draws carry an accent, so one part is drawn again, straight from the tables
        // that hold accented names. If neither part has an accent, the whole person is refused.
        if (maker.Chance(0.5)) {
            file.Surname = Win1252(maker.Pick(Surnames));
        } else {
            file.GivenNames = maker.SomeGivenNames();
        }
        if (!HasAccent(file.Surname) && !HasAccent(file.GivenNames)) {
            return false;
        }
        // The accents stay in the file and are lost in the account, in both parts of the name.
        account = {WithoutAccents(file.Surname), WithoutAccents(file.GivenNames), file.BirthDate};
        return true;
    case TVariation::Case:
        if (maker.Chance(0.5)) {
            account.Surname = CaseChanged(maker, file.Surname, true);
        } else {
            account.GivenNames = CaseChanged(maker, file.GivenNames, false);
        }
        return account.Surname != file.Surname || account.GivenNames != file.GivenNames;
    case TVariation::CompoundSeparator:
        // TwoForms returns the account's form first, and std::tie assigns in that order. The given
        // names and the date remain common to both sides.
        std::tie(account.Surname, file.Surname) = TwoForms(maker, maker.Pick(Compounds));
        return true;
    case TVariation::Particle:
        std::tie(account.Surname, file.Surname) = TwoForms(maker, maker.Pick(Particles));
        return true;
    case TVariation::DoubleSurnameSwapped: {
        const std::string first = maker.Surname();
        const std::string second = maker.Surname();
        // Drawn once for both sides, so that the order of the two surnames is the only difference.
        const char* separator = maker.Chance(0.5) ? " " : "-";
        account.Surname = first + separator + second;
        file.Surname = second + separator + first;
        return first != second;
    }
    case TVariation::DoubleSurnameDropped: {
        const std::string first = maker.Surname();
        const std::string second = maker.Surname();
        const std::string both = first + (maker.Chance(0.5) ? " " : "-") + second;
        // A second surname dropped, or added.
        account.Surname = maker.Chance(0.7) ? both : first;
        // Takes whichever form the account did not get: in about 70 % of the draws the file lacks
        // the second surname, in the others it gains one.
        file.Surname = account.Surname == both ? first : both;
        return first != second;
    }
    case TVariation::UsageName:
        // The two surnames have no link at all; only the given names and the birth date still
        // connect the account to the person.
        file.Surname = maker.Surname();
        return file.Surname != account.Surname;
    case TVariation::GivenNameAdded:
        // The account has one or two given names, and the file repeats them with one more at the
        // end.
        account.GivenNames = maker.GivenNamesOf(1 + maker.Below(2));
        file.GivenNames = account.GivenNames + " " + maker.GivenName();
        return Words(file.GivenNames).size() == Words(account.GivenNames).size() + 1;
    case TVariation::GivenNameDropped:
        account.GivenNames = maker.GivenNamesOf(2 + maker.Below(2));
        // Only the first of the two or three names is kept, so the file may lack one or two of
        // them.
        file.GivenNames = Words(account.GivenNames)[0];
        return true;
    case TVariation::GivenNamesReordered: {
        account.GivenNames = maker.GivenNamesOf(2 + maker.Below(2));
        std::vector<std::string> words = Words(account.GivenNames);
        // Only the first two change places: "Paul Tom Eva" becomes "Tom Paul Eva". GivenNamesOf
        // returns distinct names and at least two are asked for, so the order does change.
        std::swap(words[0], words[1]);
        file.GivenNames = Joined(words);
        return true;
    }
    case TVariation::GivenNameHyphenated: {
        account.GivenNames = maker.GivenNamesOf(2);
        file.GivenNames = Joined(Words(account.GivenNames), "-");
        // Usually the file has the hyphen; in about three draws out of ten it is the account.
        if (maker.Chance(0.3)) {
            std::swap(account.GivenNames, file.GivenNames);
        }
        return true;
    }
    case TVariation::SurnameTypo:
        // The typo goes into the account, and the file keeps the right spelling.
        account.Surname = Mistyped(maker, file.Surname);
        return account.Surname != file.Surname;
    case TVariation::GivenNameTypo:
        account.GivenNames = Mistyped(maker, file.GivenNames);
        return account.GivenNames != file.GivenNames;
    case TVariation::Apostrophe:
        std::tie(account.Surname, file.Surname) = TwoForms(maker, maker.Pick(Apostrophes));
        return true;
    case TVariation::Transliteration: {
        const auto& [old, now] = maker.Pick(Transliterations);
        account.GivenNames = Win1252(old);
        file.GivenNames = Win1252(now);
        // Sometimes both sides get the same further given name, so that the variant spelling is
        // only part of the text compared.
        if (maker.Chance(0.3)) {
            const std::string more = " " + maker.GivenName();
            account.GivenNames += more;
            file.GivenNames += more;
        }
        return true;
    }
    case TVariation::DateTypo: {
        // One digit of the day or the year's last two.
        std::string& date = account.BirthDate;
        // In dd/mm/yyyy, index 1 is the second digit of the day, and 8 and 9 are the last two of
        // the year.
        const std::size_t at =
            std::array<std::size_t, 3>{1, 8, 9}[static_cast<std::size_t>(maker.Below(3))];
        const char old = date[at];
        // Adds 1 to 8 modulo 10, never 0, so the digit does change: 7 with a draw of 4 gives 12 %
        // 10 = 2.
        date[at] = static_cast<char>('0' + (old - '0' + 1 + maker.Below(8)) % 10);
        const int day = std::stoi(date.substr(0, 2));
        // Refuses a day of 00, which comes up when the second digit of a day below 10 turns into
        // 0.
        return day >= 1 && day <= 31;
    }
    case TVariation::DateSwapped: {
        const std::string day = file.BirthDate.substr(0, 2);
        const std::string month = file.BirthDate.substr(3, 2);
        account.BirthDate = month + "/" + day + file.BirthDate.substr(5);
        // The day becomes a month, so it must not exceed 12, and it must differ from the month or
        // nothing would change: 03/11/2012 gives 11/03/2012, while 25/11/2012 is refused.
        return std::stoi(day) <= 12 && day != month;
    }
    // Homonyms, twins and the file-order cases involve several entries and are built elsewhere.
    // Passing one of these kinds to the `add` of GenerateSchool would loop forever, since every
    // draw would be refused.
    default:
        return false;
    }
}

// One person before the lists are written out. Both sides are filled in any case; the two flags
// decide whether the account goes to the directory and whether the person goes to the file. The
// position in the vector of entries serves as the person's identity until then, so entries are
// appended and never moved.
struct TEntry {
    TSchoolNames Account;
    TSchoolNames File;
    TVariation Kind;
    // False for a newcomer.
    bool HasAccount = true;
    // False for a leaver, whose account remains in the directory.
    bool InFile = true;
};

// The file's order: `count` persons each after a newcomer of its names in
// the file, and as many after a leaver's account of those names too in the
// directory. The pairs (before, after) of entries are added to the lists.
void AddFileOrderCases(TMaker& maker, int count, std::vector<TEntry>& entries,
                       std::vector<std::pair<int, int>>& fileBefore,
                       std::vector<std::pair<int, int>>& directoryBefore) {
    // Refused draws do not advance `made`. With a count of 15, cases 0 to 14 have only the
    // newcomer, and 15 to 29 have the leaver's account as well.
    for (int made = 0; made < 2 * count;) {
        const bool leaver = made >= count;
        const TSchoolNames person = {maker.Surname(), maker.GivenNamesOf(1 + maker.Below(2)),
                                     maker.Date()};
        TSchoolNames newcomer = person;
        newcomer.BirthDate = maker.Date();
        TSchoolNames left = person;
        left.BirthDate = maker.Date();
        // The three share their names, so only the dates tell them apart and all must differ. The
        // dates are tested before TakeAll, so that a clash does not use up the names. Taking
        // `person` alone is enough, since the other two have the same key.
        if (newcomer.BirthDate == person.BirthDate || left.BirthDate == person.BirthDate ||
            left.BirthDate == newcomer.BirthDate || !maker.TakeAll({&person})) {
            continue;
        }
        // Read before the additions: the newcomer then lands at owner + 1 and the leaver at owner
        // + 2, as the pairs below assume.
        const int owner = static_cast<int>(entries.size());
        entries.push_back(
            {person, person,
             leaver ? TVariation::HomonymAfterLeaver : TVariation::HomonymNewcomerFirst});
        entries.push_back({newcomer, newcomer, TVariation::Newcomer, false, true});
        fileBefore.emplace_back(owner + 1, owner);
        if (leaver) {
            entries.push_back({left, left, TVariation::Unchanged, true, false});
            directoryBefore.emplace_back(owner + 2, owner);
        }
        ++made;
    }
}

// Swaps the two entries of each pair that a shuffle put in the wrong order.
void PutBefore(std::vector<int>& order, const std::vector<std::pair<int, int>>& pairs) {
    // Both entries of a pair must be in `order`, since a missing one would make the swap touch the
    // end. An entry appears at most once in each list of pairs, so a swap cannot undo an earlier
    // one; the rest of the shuffle stays as it is.
    for (const auto& [first, second] : pairs) {
        const auto a = std::find(order.begin(), order.end(), first);
        const auto b = std::find(order.begin(), order.end(), second);
        if (b < a) {
            std::iter_swap(a, b);
        }
    }
}

} // namespace

// The name at the enumerator's own value, so the table must follow the order of TVariation. The
// assertion catches a missing or an extra name but not two in the wrong order. TVariation::Count
// itself is not a valid argument.
const char* VariationName(TVariation variation) {
    static const char* const names[] = {"unchanged",
                                        "accents",
                                        "case",
                                        "compound-separator",
                                        "particle",
                                        "double-surname-swapped",
                                        "double-surname-dropped",
                                        "usage-name",
                                        "given-name-added",
                                        "given-name-dropped",
                                        "given-names-reordered",
                                        "given-name-hyphenated",
                                        "surname-typo",
                                        "given-name-typo",
                                        "apostrophe",
                                        "transliteration",
                                        "date-typo",
                                        "date-swapped",
                                        "homonym",
                                        "homonym-accents",
                                        "twin",
                                        "homonym-newcomer-first",
                                        "homonym-after-leaver",
                                        "newcomer"};
    static_assert(std::size(names) == static_cast<std::size_t>(TVariation::Count));
    return names[static_cast<int>(variation)];
}

// Gathers the entries kind by kind, shuffles the directory and the file separately, then writes
// both out with links between them. The numbers of each kind are fixed; the seed changes only the
// names, the dates and the orders.
TGeneratedSchool GenerateSchool(unsigned seed) {
    constexpr int PerVariation = 23; // 17 kinds: 13 % of the persons
    constexpr int HomonymPairs = 20;
    constexpr int AccentedHomonymPairs = 15;
    constexpr int TwinPairs = 25;
    // The number of entries to reach before the leavers are added; those made by AddFileOrderCases
    // count towards it.
    constexpr int Present = 2940; // persons with an account
    constexpr int Leavers = 60;
    constexpr int ShadowedLeavers = 20; // a newcomer with the same surname and first given name
    constexpr int Newcomers = 43;
    // Makes 15 cases of two entries and 15 of three, so 75 entries.
    constexpr int FileOrderCases = 15; // of each of the two kinds

    TMaker maker(seed);
    std::vector<TEntry> entries;
    // Entries that must come before others: in the file, in the directory.
    std::vector<std::pair<int, int>> fileBefore;
    std::vector<std::pair<int, int>> directoryBefore;
    const auto add = [&](TVariation kind, int count) {
        // Repeats until `count` draws are accepted, with no limit on the attempts. The tables must
        // therefore hold enough different names for the number asked for.
        for (int made = 0; made < count;) {
            TSchoolNames account;
            TSchoolNames file;
            // Draw comes first, so that a refused person does not use up names.
            if (Draw(maker, kind, account, file) && maker.TakeAll({&account, &file})) {
                entries.push_back({account, file, kind});
                ++made;
            }
        }
    };
    // Relies on the enumerators from Accents to DateSwapped being consecutive and each having its
    // own case in Draw.
    for (int kind = static_cast<int>(TVariation::Accents);
         kind <= static_cast<int>(TVariation::DateSwapped); ++kind) {
        add(static_cast<TVariation>(kind), PerVariation);
    }
    // Homonyms: the same names twice, two dates.
    for (int made = 0; made < HomonymPairs + AccentedHomonymPairs;) {
        // The first 20 pairs have the same spelling on both sides, the next 15 lose their accents
        // in the account.
        const bool accented = made >= HomonymPairs;
        TSchoolNames file = {maker.Surname(), maker.GivenNamesOf(1 + maker.Below(2)), maker.Date()};
        // Without an accent to drop, the pair would be an ordinary homonym.
        if (accented && !HasAccent(file.Surname) && !HasAccent(file.GivenNames)) {
            continue;
        }
        TSchoolNames account = file;
        if (accented) {
            account.Surname = WithoutAccents(account.Surname);
            account.GivenNames = WithoutAccents(account.GivenNames);
        }
        if (!maker.TakeAll({&account, &file})) {
            continue;
        }
        const std::string otherDate = maker.Date();
        // The names are already taken here, so the next attempt has to come up with others.
        if (otherDate == file.BirthDate) {
            continue;
        }
        const TVariation kind = accented ? TVariation::HomonymAccents : TVariation::Homonym;
        entries.push_back({account, file, kind});
        // Only the date changes between the two entries. The names were taken once for both, as a
        // second call of TakeAll would refuse them.
        account.BirthDate = otherDate;
        file.BirthDate = otherDate;
        entries.push_back({account, file, kind});
        ++made;
    }
    // Twins: one surname and date, two given names.
    for (int made = 0; made < TwinPairs;) {
        const TSchoolNames first = {maker.UsualSurname(), maker.SomeGivenNames(), maker.Date()};
        TSchoolNames second = first;
        second.GivenNames = maker.SomeGivenNames();
        // The keys are compared here because TakeAll merges equal ones and would accept two twins
        // with the same given names.
        if (TMaker::Key(first) != TMaker::Key(second) && maker.TakeAll({&first, &second})) {
            entries.push_back({first, first, TVariation::Twin});
            entries.push_back({second, second, TVariation::Twin});
            ++made;
        }
    }
    AddFileOrderCases(maker, FileOrderCases, entries, fileBefore, directoryBefore);
    // Fills up to 2940 entries. The special cases make 391 varied persons, 70 homonyms, 50 twins
    // and 75 file-order entries, 586 in all, which leaves 2354 unchanged. The leavers and other
    // newcomers must come after this line, or they would be counted in.
    add(TVariation::Unchanged, Present - static_cast<int>(entries.size()));
    // Leavers, some followed by a newcomer of the same surname and first
    // given name; then other newcomers.
    for (int made = 0; made < Leavers;) {
        TSchoolNames account;
        TSchoolNames file;
        if (!Draw(maker, TVariation::Unchanged, account, file)) {
            continue;
        }
        if (made < ShadowedLeavers) {
            TSchoolNames newcomer = {account.Surname,
                                     Words(account.GivenNames)[0] + " " + maker.GivenName(),
                                     maker.Date()};
            // A first given name of fewer than four letters, such as Tom or Léa, is not used for
            // this case. The length is tested first, so that a refusal leaves the names free.
            if (Words(account.GivenNames)[0].size() < 4 || !maker.TakeAll({&account, &newcomer})) {
                continue;
            }
            entries.push_back({account, account, TVariation::Unchanged, true, false});
            entries.push_back({newcomer, newcomer, TVariation::Newcomer, false, true});
        } else {
            if (!maker.TakeAll({&account})) {
                continue;
            }
            entries.push_back({account, account, TVariation::Unchanged, true, false});
        }
        ++made;
    }
    add(TVariation::Newcomer, Newcomers - ShadowedLeavers);
    // Entries made by `add` have an account by default, so newcomers lose theirs here, before the
    // directory order is built from the flag.
    for (TEntry& entry : entries) {
        if (entry.Kind == TVariation::Newcomer) {
            entry.HasAccount = false;
        }
    }

    // Directory order and file order, each its own shuffle.
    std::vector<int> accountOrder;
    std::vector<int> fileOrder;
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
        if (entries[static_cast<std::size_t>(i)].HasAccount) {
            accountOrder.push_back(i);
        }
        if (entries[static_cast<std::size_t>(i)].InFile) {
            fileOrder.push_back(i);
        }
    }
    std::shuffle(accountOrder.begin(), accountOrder.end(), maker.Random);
    std::shuffle(fileOrder.begin(), fileOrder.end(), maker.Random);
    // Must follow the shuffles, which would otherwise scatter the pairs again.
    PutBefore(fileOrder, fileBefore);
    PutBefore(accountOrder, directoryBefore);

    TGeneratedSchool school;
    // Where each entry ended up in the file; -1 stays for a leaver.
    std::vector<int> personOfEntry(entries.size(), -1);
    // Persons, Kind and AccountOf grow together and share one index. The file goes first because
    // the accounts below need the position of their person; AccountOf stays -1 for a newcomer.
    for (const int entry : fileOrder) {
        personOfEntry[static_cast<std::size_t>(entry)] = static_cast<int>(school.Persons.size());
        school.Persons.push_back(entries[static_cast<std::size_t>(entry)].File);
        school.Kind.push_back(entries[static_cast<std::size_t>(entry)].Kind);
        school.AccountOf.push_back(-1);
    }
    for (const int entry : accountOrder) {
        const int person = personOfEntry[static_cast<std::size_t>(entry)];
        // Starting at 10000 keeps the logins at one length: e10000, e10001 and so on in directory
        // order.
        const std::string number = std::to_string(10000 + school.Accounts.size());
        if (person >= 0) {
            // The size before the addition below is the index the account is about to get, so the
            // link has to be set first. The account in turn stores the person's index, or -1 when
            // its owner is not in the file.
            school.AccountOf[static_cast<std::size_t>(person)] =
                static_cast<int>(school.Accounts.size());
        }
        school.Accounts.push_back(
            {"e" + number, entries[static_cast<std::size_t>(entry)].Account, person});
    }
    return school;
}
