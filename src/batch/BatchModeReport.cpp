// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "batch/BatchModeReport.h"

#include <sstream>
#include <streambuf>
#include <string_view>

#include "reconcile/BirthDates.h"
#include "reconcile/NearNames.h"
#include "system/ReplacedFile.h"
#include "text/SystemError.h"
#include "text/Windows1252.h"

namespace {

// A spreadsheet takes a cell beginning with one of these for a formula.
bool LooksLikeFormula(const std::string& text) {
    return !text.empty() && std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos;
}

void WriteField(std::ostream& out, const std::string& windows1252) {
    out << CsvField(Windows1252ToUtf8(windows1252));
}

// The record's fields, then `more` (already CSV-safe) when not null.
void WriteRecord(std::ostream& out, std::initializer_list<const std::string*> fields,
                 const std::string* more = nullptr) {
    bool first = true;
    for (const std::string* field : fields) {
        if (!first) {
            out << ',';
        }
        first = false;
        WriteField(out, *field);
    }
    if (more != nullptr) {
        out << ',' << *more;
    }
    out << "\r\n";
}

} // namespace

std::string SpreadsheetCsv(const std::string& csv) {
    std::string sheet = "\xEF\xBB\xBF";
    sheet.reserve(csv.size() + csv.size() / 8 + 3);
    std::string field;
    bool quoted = false;   // the field was quoted in the CSV
    bool inQuotes = false; // within its quotes
    const auto endField = [&] {
        const bool quote = quoted || field.find(';') != std::string::npos;
        if (quote) {
            sheet += '"';
            for (const char c : field) {
                sheet += c;
                if (c == '"') {
                    sheet += '"';
                }
            }
            sheet += '"';
        } else {
            sheet += field;
        }
        field.clear();
        quoted = false;
    };
    for (std::size_t i = 0; i < csv.size(); ++i) {
        const char c = csv[i];
        if (inQuotes) {
            if (c == '"' && i + 1 < csv.size() && csv[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                inQuotes = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            inQuotes = quoted = true;
        } else if (c == ',') {
            endField();
            sheet += ';';
        } else if (c == '\r' && i + 1 < csv.size() && csv[i + 1] == '\n') {
            endField();
            sheet += "\r\n";
            ++i;
        } else {
            field += c;
        }
    }
    if (!field.empty() || quoted) {
        endField();
    }
    return sheet;
}

std::string CsvField(std::string text) {
    if (LooksLikeFormula(text)) {
        text.insert(0, 1, '\''); // shown as text, as spreadsheets do for a leading apostrophe
    }
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        return text;
    }
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') {
            quoted += '"';
        }
        quoted += c;
    }
    return quoted + '"';
}

std::vector<TSuggestion> SuggestNearNames(const std::vector<TAccountRow>& accounts,
                                          const std::vector<TNotFoundRow>& notFound) {
    std::vector<TSuggestion> suggestions;
    suggestions.reserve(notFound.size());
    for (const TNearCandidate& best : BestCandidateEach(accounts, notFound)) {
        suggestions.push_back(
            best.Row < 0
                ? TSuggestion{}
                : TSuggestion{accounts[static_cast<std::size_t>(best.Row)].Login, best.Score});
    }
    return suggestions;
}

void WriteReportCsv(std::ostream& out, const std::vector<TAccountRow>& accounts,
                    const std::vector<TNotFoundRow>& notFound,
                    const std::vector<TSuggestion>* suggestions) {
    out << "list,login,surname,given_names,birth_date,new_surname,new_given_names,"
           "new_birth_date,mark,birth_dates_differ";
    if (suggestions != nullptr) {
        out << ",suggested_login,suggestion_score";
    }
    out << "\r\n";
    const std::string account = "account";
    const std::string notFoundList = "not-found";
    const std::string empty;
    const std::string noSuggestion = ",";
    const std::string* accountMore = suggestions != nullptr ? &noSuggestion : nullptr;
    for (const TAccountRow& row : accounts) {
        const std::string mark = std::to_string(static_cast<int>(row.Mark));
        const std::string datesDiffer = BirthDatesDiffer(row) ? "1" : "0";
        WriteRecord(out,
                    {&account, &row.Login, &row.Surname, &row.GivenNames, &row.BirthDate,
                     &row.NewSurname, &row.NewGivenNames, &row.NewBirthDate, &mark, &datesDiffer},
                    accountMore);
    }
    for (std::size_t i = 0; i < notFound.size(); ++i) {
        const TNotFoundRow& row = notFound[i];
        std::string more;
        if (suggestions != nullptr) {
            const TSuggestion& suggestion = (*suggestions)[i];
            std::ostringstream columns;
            WriteField(columns, suggestion.Login);
            columns << ',';
            if (!suggestion.Login.empty()) {
                columns << suggestion.Score;
            }
            more = columns.str();
        }
        WriteRecord(out,
                    {&notFoundList, &empty, &empty, &empty, &empty, &row.Surname, &row.GivenNames,
                     &row.BirthDate, &empty, &empty},
                    suggestions != nullptr ? &more : nullptr);
    }
}

namespace {

// An output stream's buffer that hands what it gathers to a sink.
class TSinkBuffer final : public std::streambuf {
public:
    explicit TSinkBuffer(const TByteSink& sink) : Sink(sink), Buffer(1 << 16, '\0') {
        setp(Buffer.data(), Buffer.data() + Buffer.size());
    }
    ~TSinkBuffer() override = default;

protected:
    int_type overflow(int_type c) override {
        if (sync() != 0) {
            return traits_type::eof();
        }
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }

    int sync() override {
        const std::string_view gathered(pbase(), static_cast<std::size_t>(pptr() - pbase()));
        setp(Buffer.data(), Buffer.data() + Buffer.size());
        return gathered.empty() || Sink(gathered) ? 0 : -1;
    }

private:
    const TByteSink& Sink;
    std::string Buffer;
};

} // namespace

int WriteReportFile(const std::string& path, const std::function<void(std::ostream&)>& write) {
    return ReplaceFileAtomically(
        path,
        [&write](const TByteSink& sink) {
            TSinkBuffer buffer(sink);
            std::ostream out(&buffer);
            write(out);
            out.flush();
            // A failed write is known to the file's writer, which reports it.
            return ErrorSuccess;
        },
        0600);
}

int WriteReportFile(const std::string& path, const std::string& content) {
    // Personal data: a new report is for its owner alone; an existing one
    // keeps the owner, group and mode it was given.
    return ReplaceFileAtomically(path, content, 0600);
}
