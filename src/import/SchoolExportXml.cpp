// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "import/SchoolExportXml.h"

#include "text/NameText.h"
#include "text/SystemError.h"
#include "text/TextCompare.h"
#include "text/TextEncoding.h"
#include "text/Windows1252.h"
#include "xml/XMLParser.h"

namespace {

bool Named(const TXMLNode* node, std::string_view name) {
    return SameTextAscii(node->Name(), name);
}

std::string ConvertedSurname(const TXMLNode* field, TextEncoding encoding) {
    return NameToUpperAscii(ConvertToWindows1252(GetNodeText(field, false), encoding),
                            ImportSurnameOptions);
}

std::string ConvertedGivenName(const TXMLNode* field, TextEncoding encoding) {
    return CleanName(ConvertToWindows1252(GetNodeText(field, false), encoding), true);
}

// A student, or nothing when the student has left or has no usable surname.
bool ReadStudent(const TXMLNode* person, TextEncoding encoding, TUserXML& record) {
    std::string familyName;
    for (int i = 0; i < person->ChildCount(); ++i) {
        const TXMLNode* field = person->ChildAt(i);
        if (Named(field, "DATE_SORTIE")) {
            if (!GetNodeText(field, false).empty()) {
                return false;
            }
        } else if (Named(field, "NOM")) {
            record.Surname = ConvertedSurname(field, encoding);
        } else if (Named(field, "NOM_DE_FAMILLE")) {
            familyName = ConvertedSurname(field, encoding);
        } else if (Named(field, "PRENOM")) {
            record.GivenName1 = ConvertedGivenName(field, encoding);
        } else if (Named(field, "PRENOM2")) {
            record.GivenName2 = ConvertedGivenName(field, encoding);
        } else if (Named(field, "PRENOM3")) {
            record.GivenName3 = ConvertedGivenName(field, encoding);
        } else if (Named(field, "DATE_NAISS")) {
            record.BirthDate = GetNodeText(field, false);
        }
    }
    if (record.Surname.empty()) {
        record.Surname = familyName;
    }
    return !record.Surname.empty();
}

bool ReadStaffMember(const TXMLNode* person, TextEncoding encoding, TUserXML& record) {
    for (int i = 0; i < person->ChildCount(); ++i) {
        const TXMLNode* field = person->ChildAt(i);
        if (Named(field, "NOM_USAGE")) {
            record.Surname = ConvertedSurname(field, encoding);
        } else if (Named(field, "PRENOM")) {
            record.GivenName1 = ConvertedGivenName(field, encoding);
        } else if (Named(field, "DATE_NAISSANCE")) {
            record.BirthDate = ReorderStaffDate(GetNodeText(field, false));
        }
    }
    return !record.Surname.empty();
}

} // namespace

std::string ReorderStaffDate(std::string_view date) {
    if (date.size() != 10 || date[4] != '-' || date[7] != '-' ||
        (date[2] == '/' && date[5] == '/')) {
        return std::string(date);
    }
    std::string reordered;
    reordered.reserve(10);
    reordered.append(date.substr(8, 2)).append("/");
    reordered.append(date.substr(5, 2)).append("/");
    reordered.append(date.substr(0, 4));
    return reordered;
}

namespace {

enum class TExportKind { Student, Staff };

// The persons of a loaded export of `kind`, or ErrorInvalidData and what is
// missing when it lacks its data or list element. With `persons` null, only
// whether it has them.
int ReadExport(const TXMLDoc& doc, TExportKind kind, TPersonList* persons, std::string& errorText) {
    const bool student = kind == TExportKind::Student;
    const char* listName = student ? "ELEVES" : "INDIVIDUS";
    const char* personName = student ? "ELEVE" : "INDIVIDU";
    TXMLNode* data = nullptr;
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
    if (persons == nullptr) {
        return ErrorSuccess;
    }
    const TextEncoding encoding = EncodingFromName(doc.Declaration().Encoding());
    persons->reserve(static_cast<std::size_t>(list->ChildCount()), 0);
    for (int i = 0; i < list->ChildCount(); ++i) {
        const TXMLNode* person = list->ChildAt(i);
        if (!Named(person, personName)) {
            continue;
        }
        TUserXML record;
        if (student ? ReadStudent(person, encoding, record)
                    : ReadStaffMember(person, encoding, record)) {
            const std::string givenNames =
                student ? JoinGivenNames(record.GivenName1, record.GivenName2, record.GivenName3)
                        : std::move(record.GivenName1);
            persons->push_back({record.Surname, givenNames, record.BirthDate});
        }
    }
    return ErrorSuccess;
}

} // namespace

TPersonFile ReadSchoolExportFile(const std::string& fileName) {
    // The file is parsed once: the student probe and the import that follows
    // share the tree.
    TPersonFile file;
    std::string errorText;
    {
        TXMLDoc doc;
        file.Status = doc.LoadFromFile(fileName, errorText);
        if (file.Status != 0 && doc.Line() > 0) {
            errorText += "\nLigne: " + std::to_string(doc.Line());
        }
        if (file.Status == 0) {
            std::string probeError;
            const TExportKind kind =
                ReadExport(doc, TExportKind::Student, nullptr, probeError) == ErrorSuccess
                    ? TExportKind::Student
                    : TExportKind::Staff;
            file.Status = ReadExport(doc, kind, &file.Persons, errorText);
        }
    } // the document's memory goes before the persons' rows take theirs
    if (file.Failed()) {
        file.Persons.clear();
        file.Message = errorText.empty() ? Win1252("Erreur") : errorText;
    }
    return file;
}
