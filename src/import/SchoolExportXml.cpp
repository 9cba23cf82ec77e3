#include "import/SchoolExportXml.h"

#include "reconcile/UserInterface.h"
#include "reconcile/WorkState.h"
#include "text/NameText.h"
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

TSchoolExportImport::TSchoolExportImport(TWorkState& state, TUserInterface& ui,
                                         std::string fileName)
    : State(state), Ui(ui), FileName(std::move(fileName)) {}

TSchoolExportImport::~TSchoolExportImport() = default;

int TSchoolExportImport::ImportStudentXml(bool probe, TChangeReport& report) {
    return Import(TKind::Student, probe, report);
}

int TSchoolExportImport::ImportStaffXml(bool probe, TChangeReport& report) {
    return Import(TKind::Staff, probe, report);
}

void TSchoolExportImport::Load() {
    if (Loaded) {
        return;
    }
    Doc = std::make_unique<TXMLDoc>();
    LoadResult = Doc->LoadFromFile(FileName, LoadError);
    if (LoadResult != 0 && Doc->Line() > 0) {
        LoadError += "\nLigne: " + std::to_string(Doc->Line());
    }
    Loaded = true;
}

int TSchoolExportImport::Import(TKind kind, bool probe, TChangeReport& report) {
    const bool student = kind == TKind::Student;
    const char* listName = student ? "ELEVES" : "INDIVIDUS";
    const char* personName = student ? "ELEVE" : "INDIVIDU";

    Load();
    int result = LoadResult;
    std::string errorText = LoadError;
    std::vector<TUserXML> records;
    if (result == 0) {
        const TextEncoding encoding = EncodingFromName(Doc->Declaration().Encoding());
        TXMLNode* data = nullptr;
        for (int i = 0; i < Doc->Nodes().Count() && data == nullptr; ++i) {
            data = FindNode("DONNEES", Doc->Nodes().Items(i), 1, 2);
        }
        TXMLNode* list = data != nullptr ? FindNode(listName, data, 1, 2) : nullptr;
        if (data == nullptr) {
            errorText = Win1252("Type de fichier incorrect, Balise \"DONNEES\" non trouvée.");
            result = 13;
        } else if (list == nullptr) {
            errorText = Win1252("Type de fichier incorrect, Balise \"") + listName +
                        Win1252("\" non trouvée.");
            result = 13;
        } else if (!probe) {
            records.reserve(static_cast<std::size_t>(list->ChildCount()));
            for (int i = 0; i < list->ChildCount(); ++i) {
                const TXMLNode* person = list->ChildAt(i);
                if (!Named(person, personName)) {
                    continue;
                }
                TUserXML record;
                if (student ? ReadStudent(person, encoding, record)
                            : ReadStaffMember(person, encoding, record)) {
                    records.push_back(std::move(record));
                }
            }
        }
    }
    if (probe) {
        return result;
    }
    // The persons are read: the document's memory goes before their rows
    // take theirs.
    Doc.reset();
    Loaded = false;
    if (result != 0) {
        Ui.ShowMessage(errorText.empty() ? Win1252("Erreur") : errorText);
        return result;
    }
    report.Merge(State.ClearNotFound());
    State.ReserveNotFound(records.size());
    report.NotFoundReordered = true; // the list is replaced whole
    for (TUserXML& record : records) {
        const std::string givenNames =
            student ? JoinGivenNames(record.GivenName1, record.GivenName2, record.GivenName3)
                    : record.GivenName1;
        TChangeReport paired =
            State.PairImportedPerson(record.Surname, givenNames, record.BirthDate);
        paired.NotFoundEdits.clear();
        report.Merge(paired);
        record = TUserXML{}; // its strings go as its row takes copies
    }
    return result;
}

TChangeReport ImportXmlFile(TWorkState& state, TUserInterface& ui, const std::string& fileName) {
    TChangeReport report;
    TSchoolExportImport import(state, ui, fileName);
    if (import.ImportStudentXml(true, report) == 0) {
        import.ImportStudentXml(false, report);
    } else {
        import.ImportStaffXml(false, report);
    }
    state.ShowPersonCount();
    state.UpdateWorkSummary();
    report.CountsRefreshed = true;
    report.Normalize();
    return report;
}
