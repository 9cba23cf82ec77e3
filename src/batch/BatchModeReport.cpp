#include "batch/BatchModeReport.h"

#include <string_view>

#include "text/ReplacedFile.h"
#include "text/Windows1252.h"

namespace {

// A spreadsheet takes a cell beginning with one of these for a formula.
bool LooksLikeFormula(const std::string& text) {
    return !text.empty() && std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos;
}

void WriteField(std::ostream& out, const std::string& windows1252) {
    std::string text = Windows1252ToUtf8(windows1252);
    if (LooksLikeFormula(text)) {
        text.insert(0, 1, '\''); // shown as text, as spreadsheets do for a leading apostrophe
    }
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        out << text;
        return;
    }
    out << '"';
    for (const char c : text) {
        if (c == '"') {
            out << '"';
        }
        out << c;
    }
    out << '"';
}

void WriteRecord(std::ostream& out, std::initializer_list<const std::string*> fields) {
    bool first = true;
    for (const std::string* field : fields) {
        if (!first) {
            out << ',';
        }
        first = false;
        WriteField(out, *field);
    }
    out << "\r\n";
}

} // namespace

void WriteReportCsv(std::ostream& out, const std::vector<TAccountRow>& accounts,
                    const std::vector<TNotFoundRow>& notFound) {
    out << "list,login,surname,given_names,birth_date,new_surname,new_given_names,"
           "new_birth_date,mark\r\n";
    const std::string account = "account";
    const std::string notFoundList = "not-found";
    const std::string empty;
    for (const TAccountRow& row : accounts) {
        const std::string mark = std::to_string(static_cast<int>(row.Mark));
        WriteRecord(out, {&account, &row.Login, &row.Surname, &row.GivenNames, &row.BirthDate,
                          &row.NewSurname, &row.NewGivenNames, &row.NewBirthDate, &mark});
    }
    for (const TNotFoundRow& row : notFound) {
        WriteRecord(out, {&notFoundList, &empty, &empty, &empty, &empty, &row.Surname,
                          &row.GivenNames, &row.BirthDate, &empty});
    }
}

int WriteReportFile(const std::string& path, const std::string& content) {
    // Personal data: a new report is for its owner alone; an existing one
    // keeps the owner, group and mode it was given.
    return ReplaceFileAtomically(path, content, 0600);
}
