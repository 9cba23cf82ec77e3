#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "reconcile/ChangeReport.h"

class TUserInterface;
class TWorkState;
class TXMLDoc;

// One person read from a school export.
struct TUserXML {
    std::string Surname;
    std::string GivenName1;
    std::string GivenName2;
    std::string GivenName3;
    std::string BirthDate;
};

// A staff birth date written YYYY-MM-DD becomes DD/MM/YYYY; any other text
// is kept.
std::string ReorderStaffDate(std::string_view date);

// The school export importers of one "Ouvrir": the student export and the
// staff export of the file named `fileName`. Results: 0 when the file loaded
// and its data and list elements were found, 13 when it is not acceptable XML
// or lacks them, otherwise the system error code of the file. With `probe`
// nothing is shown and no list changes.
//
// The file is parsed once for both calls: a probe followed by the import of
// the same file reuses the probe's tree instead of reading the file again.
class TSchoolExportImport {
public:
    TSchoolExportImport(TWorkState& state, TUserInterface& ui, std::string fileName);
    ~TSchoolExportImport();

    int ImportStudentXml(bool probe, TChangeReport& report);
    int ImportStaffXml(bool probe, TChangeReport& report);

private:
    enum class TKind { Student, Staff };
    int Import(TKind kind, bool probe, TChangeReport& report);
    void Load();

    TWorkState& State;
    TUserInterface& Ui;
    std::string FileName;
    std::unique_ptr<TXMLDoc> Doc;
    bool Loaded = false;
    int LoadResult = 0;
    std::string LoadError;
};

// What "Ouvrir" does with an .xml file: the student export when the student
// probe accepts it, otherwise the staff import, which reports a file of
// neither kind; then the counts are refreshed.
TChangeReport ImportXmlFile(TWorkState& state, TUserInterface& ui, const std::string& fileName);
