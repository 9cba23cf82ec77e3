// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "import/SchoolExportXml.h"

#include <algorithm>
#include <cstdint>

#include "reconcile/BirthDates.h"
#include "system/LocalDate.h"
#include "text/NameText.h"
#include "text/SystemError.h"
#include "text/TextCompare.h"
#include "text/Windows1252.h"
#include "xml/XMLParser.h"

namespace {

// Element names are compared without regard to a-z case, so "Nom" and "NOM" are the same field.
bool Named(const TXMLNode* node, std::string_view name) {
    return SameTextAscii(node->Name(), name);
}

bool IsDigit(char c, bool hexadecimal) {
    return (c >= '0' && c <= '9') ||
           (hexadecimal && ((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')));
}

// The character a reference names (the text between '&' and ';'), in
// Windows-1252; the reference as written when it names none that is known.
std::string ReferencedText(std::string_view reference) {
    static const struct {
        const char* Name;
        char Character;
    } entities[] = {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"apos", '\''}, {"quot", '"'}};
    for (const auto& entity : entities) {
        if (reference == entity.Name) {
            return std::string(1, entity.Character);
        }
    }
    // Only a lower-case x marks a hexadecimal reference. In "#X41" the X is taken for a decimal
    // digit, fails the test below, and the reference is kept as written.
    const bool hexadecimal = reference.starts_with("#x");
    const std::string_view digits = reference.substr(hexadecimal ? 2 : 1);
    if (!reference.starts_with("#") || digits.empty() ||
        !std::all_of(digits.begin(), digits.end(),
                     [&](char c) { return IsDigit(c, hexadecimal); })) {
        return "&" + std::string(reference) + ";";
    }
    std::uint64_t codePoint = 0;
    for (const char c : digits) {
        // Setting bit 0x20 folds A-F to a-f: 'F' becomes 'f', which gives 15. The digits come
        // before the letters in ASCII, so comparing with '9' is enough to tell them apart.
        const int digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        // Held at 0x110000, one past the last Unicode code point. However many digits follow, the
        // value stays there and cannot overflow back into a valid character.
        codePoint = std::min<std::uint64_t>(codePoint * (hexadecimal ? 16 : 10) + digit, 0x110000);
    }
    const int byte =
        codePoint < 0x110000 ? Windows1252ByteOf(static_cast<char32_t>(codePoint)) : -1;
    // A well-formed number without a Windows-1252 byte vanishes from the text, and so does "&#0;",
    // since a zero byte is not kept either. "&#233;" gives the single byte 0xE9, "é".
    return byte > 0 ? std::string(1, static_cast<char>(byte)) : std::string();
}

// Character data as written, its text converted from `encoding` and its
// references decoded: each is converted once, whatever the file's encoding.
std::string DecodedCharacterData(std::string_view raw, TextEncoding encoding) {
    std::string text;
    while (!raw.empty()) {
        const std::size_t amp = raw.find('&');
        // When no '&' is left, or none is closed by a ';', the rest is converted as it stands,
        // ampersand included, and the loop ends.
        const std::size_t semicolon = amp == std::string_view::npos ? amp : raw.find(';', amp + 1);
        if (semicolon == std::string_view::npos) {
            text += ConvertToWindows1252(raw, encoding);
            break;
        }
        // For "A&amp;B" this adds "A", the next line adds "&", and the following pass adds "B".
        // Cutting at '&' and ';' is sound in UTF-8 because ASCII bytes do not occur inside a
        // multi-byte sequence.
        text += ConvertToWindows1252(raw.substr(0, amp), encoding);
        text += ReferencedText(raw.substr(amp + 1, semicolon - amp - 1));
        raw.remove_prefix(semicolon + 1);
    }
    return text;
}

std::string ConvertedSurname(const TXMLNode* field, TextEncoding encoding) {
    return NameToUpperAscii(FieldText(field, encoding), ImportSurnameOptions);
}

std::string ConvertedGivenName(const TXMLNode* field, TextEncoding encoding) {
    return CleanName(FieldText(field, encoding), true);
}

// Why a student is not taken, if not.
enum class TDropped { No, LeftSchool, NoSurname };

// A student: the surname is "NOM", else "NOM_DE_FAMILLE", else "NOM_USAGE".
TDropped ReadStudent(const TXMLNode* person, TextEncoding encoding, int today, TUserXML& record) {
    std::string familyName;
    std::string usageName;
    // Fields may come in any order, so the two other surnames are set aside until all have been
    // seen. When an element is repeated, its last occurrence wins.
    for (int i = 0; i < person->ChildCount(); ++i) {
        const TXMLNode* field = person->ChildAt(i);
        if (Named(field, "DATE_SORTIE")) {
            // Returns at once, leaving the record partly filled; the caller does not use it then.
            // A student who has left counts as such even when the surname is missing too.
            if (HasLeftSchool(FieldText(field, encoding), today)) {
                return TDropped::LeftSchool;
            }
        } else if (Named(field, "NOM")) {
            record.Surname = ConvertedSurname(field, encoding);
        } else if (Named(field, "NOM_DE_FAMILLE")) {
            familyName = ConvertedSurname(field, encoding);
        } else if (Named(field, "NOM_USAGE")) {
            usageName = ConvertedSurname(field, encoding);
        } else if (Named(field, "PRENOM")) {
            record.GivenName1 = ConvertedGivenName(field, encoding);
        } else if (Named(field, "PRENOM2")) {
            record.GivenName2 = ConvertedGivenName(field, encoding);
        } else if (Named(field, "PRENOM3")) {
            record.GivenName3 = ConvertedGivenName(field, encoding);
        } else if (Named(field, "DATE_NAISS")) {
            record.BirthDate = ReorderStaffDate(FieldText(field, encoding));
        }
    }
    // The order of this list is the order of preference. A surname that is empty once converted
    // counts as missing, so an empty "NOM" falls through to the family name, then to the usage
    // name.
    for (std::string* fallback : {&familyName, &usageName}) {
        if (record.Surname.empty()) {
            record.Surname = std::move(*fallback);
        }
    }
    return record.Surname.empty() ? TDropped::NoSurname : TDropped::No;
}

// Staff have one surname field and one given name, and no leaving date is looked at, so this does
// not return LeftSchool.
TDropped ReadStaffMember(const TXMLNode* person, TextEncoding encoding, TUserXML& record) {
    for (int i = 0; i < person->ChildCount(); ++i) {
        const TXMLNode* field = person->ChildAt(i);
        if (Named(field, "NOM_USAGE")) {
            record.Surname = ConvertedSurname(field, encoding);
        } else if (Named(field, "PRENOM")) {
            record.GivenName1 = ConvertedGivenName(field, encoding);
        } else if (Named(field, "DATE_NAISSANCE")) {
            record.BirthDate = ReorderStaffDate(FieldText(field, encoding));
        }
    }
    return record.Surname.empty() ? TDropped::NoSurname : TDropped::No;
}

bool HasMultiByteSequence(std::string_view text) {
    return !IsAscii(text);
}

} // namespace

std::string ReorderStaffDate(std::string_view date) {
    return DayMonthYearDate(date);
}

std::string FieldText(const TXMLNode* field, TextEncoding encoding) {
    // The usual field, read without a copy of its own: one piece of character
    // data, already trimmed, without references.
    const TXMLNode* first = field->ChildAt(0);
    // An empty field has no first child, hence the null test; it then skips the loop below and
    // gives an empty string.
    if (first != nullptr && first->Kind() == nkText && field->ChildCount() == 1 &&
        first->Value().find('&') == std::string_view::npos) {
        return ConvertToWindows1252(first->Value(), encoding);
    }
    std::string text;
    for (int i = 0; i < field->ChildCount(); ++i) {
        const TXMLNode* part = field->ChildAt(i);
        if (part->Kind() == nkText) {
            text += DecodedCharacterData(part->Value(), encoding);
        } else if (part->Kind() == nkCData) {
            // The content of a CDATA section is held in the node's name, not its value. An '&'
            // there is a plain character in XML, so references are not decoded: "&amp;" stays five
            // characters.
            text += ConvertToWindows1252(part->Name(), encoding);
        } else {
            // Any other kind of node ends the text: what follows it in the field is ignored, and
            // what came before is kept.
            break;
        }
    }
    // Trimmed only after joining, so blanks between two pieces are kept and only those at the ends
    // of the whole field go.
    return std::string(Trim(text));
}

bool HasLeftSchool(std::string_view leavingDate, int today) {
    if (Trim(leavingDate).empty()) {
        return false;
    }
    const int date = DateNumber(leavingDate);
    // A date that is present but numbers 0 counts as having left, unlike a blank one, which means
    // still at school. Leaving today counts as left as well.
    return date == 0 || date <= today;
}

// A byte-order mark outranks the declaration, and the declaration outranks the look of the bytes,
// which decides only when nothing is declared. Refusal stops the import in ReadLoadedExport;
// Warning lets it go on.
TExportEncoding ExportEncodingOf(const std::string& fileName, std::string_view declared,
                                 bool utf8Mark, std::string_view text) {
    TExportEncoding reading;
    TextEncoding named = EncodingUtf8;
    // With no declaration the alias lookup is skipped and `named` keeps UTF-8, so an absent
    // encoding counts as known.
    const bool known = declared.empty() || EncodingFromAlias(declared, named);
    const std::string quoted = Win1252("« ") + std::string(declared) + Win1252(" »");
    if (utf8Mark) {
        // The mark settles the encoding, so even an unknown name only earns a warning here, where
        // it would be refused without the mark.
        if (!declared.empty() && (!known || named != EncodingUtf8)) {
            reading.Warning = Win1252("Attention : le fichier ") + fileName +
                              Win1252(" commence par la marque de l'UTF-8 mais déclare "
                                      "l'encodage ") +
                              quoted + Win1252(" : il est lu en UTF-8.");
        }
        return reading;
    }
    if (!known) {
        reading.Refusal = Win1252("Le fichier ") + fileName + Win1252(" déclare l'encodage ") +
                          quoted +
                          Win1252(", que Concordix ne sait pas lire : enregistrez-le en UTF-8, "
                                  "ISO-8859-15 ou Windows-1252.");
        return reading;
    }
    if (declared.empty()) {
        // Accented Windows-1252 text is seldom valid UTF-8: the byte 0xE9 followed by an ordinary
        // letter is not. Plain ASCII passes as UTF-8 and reads the same either way.
        reading.Encoding = IsValidUtf8(text) ? EncodingUtf8 : EncodingWindows1252;
    } else {
        reading.Encoding = named;
        // The declared encoding is still the one used; only the warning is added. Pure ASCII is
        // left out because it is also valid UTF-8 and would raise a doubt about every unaccented
        // file.
        if (named != EncodingUtf8 && HasMultiByteSequence(text) && IsValidUtf8(text)) {
            reading.Warning = Win1252("Attention : le fichier ") + fileName +
                              Win1252(" déclare l'encodage ") + quoted +
                              Win1252(" mais semble être en UTF-8 ; ses lettres accentuées "
                                      "seront fausses (« Ã© » pour « é »). Corrigez sa "
                                      "déclaration en encoding=\"UTF-8\".");
        }
    }
    return reading;
}

namespace {

enum class TExportKind { Student, Staff };

// The persons of a loaded export of `kind`, or ErrorInvalidData and what is
// missing when it lacks its data or list element. With `file` null, only
// whether it has them.
int ReadExport(const TXMLDoc& doc, TExportKind kind, TextEncoding encoding, int today,
               TPersonFile* file, std::string& errorText) {
    const bool student = kind == TExportKind::Student;
    const char* listName = student ? "ELEVES" : "INDIVIDUS";
    const char* personName = student ? "ELEVE" : "INDIVIDU";
    TXMLNode* data = nullptr;
    // Tries the document's top-level nodes in turn and stops at the first search that finds the
    // data element.
    for (int i = 0; i < doc.Nodes().Count() && data == nullptr; ++i) {
        data = FindNode("DONNEES", doc.Nodes().Items(i), 1, 2);
    }
    TXMLNode* list = data != nullptr ? FindNode(listName, data, 1, 2) : nullptr;
    if (data == nullptr) {
        errorText = Win1252("Type de fichier incorrect, Balise \"DONNEES\" non trouvée.");
        return ErrorInvalidData;
    }
    if (list == nullptr) {
        errorText =
            Win1252("Type de fichier incorrect, Balise \"") + listName + Win1252("\" non trouvée.");
        return ErrorInvalidData;
    }
    // The probe ends here, once both elements are found. The checks come before anything is added
    // to `file`, so a failure leaves its persons and counts untouched.
    if (file == nullptr) {
        return ErrorSuccess;
    }
    // The child count is an upper bound: children of another name and persons left out take no
    // row.
    file->Persons.reserve(static_cast<std::size_t>(list->ChildCount()), 0);
    for (int i = 0; i < list->ChildCount(); ++i) {
        const TXMLNode* person = list->ChildAt(i);
        if (!Named(person, personName)) {
            continue;
        }
        // A fresh record for each person, so no field of the previous one shows through when an
        // element is missing.
        TUserXML record;
        const TDropped dropped = student ? ReadStudent(person, encoding, today, record)
                                         : ReadStaffMember(person, encoding, record);
        if (dropped == TDropped::LeftSchool) {
            ++file->LeftOut.LeftSchool;
        } else if (dropped == TDropped::NoSurname) {
            ++file->LeftOut.NoSurname;
        } else {
            // Staff use their single given name as it is; only students have up to three to join.
            const std::string givenNames =
                student ? JoinGivenNames(record.GivenName1, record.GivenName2, record.GivenName3)
                        : std::move(record.GivenName1);
            file->Persons.push_back({record.Surname, givenNames, record.BirthDate});
        }
    }
    return ErrorSuccess;
}

// The persons of the loaded export, in the encoding it is read in.
int ReadLoadedExport(const TXMLDoc& doc, int today, TPersonFile& file, std::string& errorText) {
    const TExportEncoding reading =
        ExportEncodingOf(doc.FileName(), doc.Declaration().Encoding(),
                         doc.ByteOrderMark() == TXMLByteOrderMark::Utf8, doc.Text());
    std::string probeError;
    // The student probe writes to its own error text: its failure only means that the file may be
    // a staff export, and must not reach the user.
    const TExportKind kind = ReadExport(doc, TExportKind::Student, reading.Encoding, today, nullptr,
                                        probeError) == ErrorSuccess
                                 ? TExportKind::Student
                                 : TExportKind::Staff;
    // A file of neither kind says so before anything of its encoding.
    const int found = ReadExport(doc, kind, reading.Encoding, today, nullptr, errorText);
    if (found != ErrorSuccess) {
        return found;
    }
    if (!reading.Refusal.empty()) {
        errorText = reading.Refusal;
        return ErrorInvalidData;
    }
    // Set before the persons are read, so the doubt travels with a successful result;
    // ReadSchoolExportFile clears it if the status is a failure.
    file.Warning = reading.Warning;
    return ReadExport(doc, kind, reading.Encoding, today, &file, errorText);
}

} // namespace

// `today` is a parameter so that the result depends on the file and the date given, not on the
// clock. It must be in the numbering of DateNumber, with which HasLeftSchool compares it.
TPersonFile ReadSchoolExportFile(const TFileName& fileName, int today) {
    // The file is parsed once: the student probe and the import that follows
    // share the tree.
    TPersonFile file;
    std::string errorText;
    {
        TXMLDoc doc;
        doc.SetReading({.ByteOrderMark = true, .InternalSubset = true});
        file.Status = doc.LoadFromFile(fileName, errorText);
        // Tested before the line number, because the UTF-16 message replaces the parser's own,
        // while the other branch adds to it.
        if (file.Status != 0 && doc.ByteOrderMark() == TXMLByteOrderMark::Utf16) {
            errorText = Win1252("Le fichier ") + fileName.Shown +
                        Win1252(" est en UTF-16 : enregistrez-le en UTF-8 pour l'importer.");
        } else if (file.Status != 0 && doc.Line() > 0) {
            errorText += "\nLigne: " + std::to_string(doc.Line());
            // The parser says what it met; which file, and what to do, are ours.
            errorText += Win1252("\nLe fichier ") + fileName.Shown +
                         Win1252(" n'est pas un XML lisible à cette ligne : exportez-le à nouveau "
                                 "depuis le logiciel de scolarité, sans le modifier.");
        }
        if (file.Status == 0) {
            file.Status = ReadLoadedExport(doc, today, file, errorText);
        }
    } // the document's memory goes before the persons' rows take theirs
    // Applies to a failed load and a refused export alike: a failure carries only its status and
    // message, with no persons, counts or warning beside it.
    if (file.Failed()) {
        file.Persons.clear();
        file.LeftOut = TLeftOutPersons();
        file.Warning.clear();
        // A failure without any text still gets a generic message, so the user is not shown an
        // empty one.
        file.Message = errorText.empty() ? Win1252("Erreur") : errorText;
    }
    return file;
}

// The form used by ReadPersonFile: leaving dates are judged against the computer's local date.
TPersonFile ReadSchoolExportFile(const TFileName& fileName) {
    return ReadSchoolExportFile(fileName, LocalDateToday());
}
