// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "batch/BatchModeReport.h"

#include <algorithm>
#include <array>
#include <streambuf>
#include <string_view>

#include "reconcile/BirthDates.h"
#include "reconcile/NearNames.h"
#include "system/ReplacedFile.h"
#include "text/SystemError.h"
#include "text/Windows1252.h"

namespace {

// A spreadsheet takes a cell beginning with one of these for a formula.
bool LooksLikeFormula(std::string_view text) {
    return !text.empty() && std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos;
}

// The bytes a field cannot copy as they are: those that call for quotes, and
// those above ASCII, which take two or three bytes in UTF-8.
constexpr std::array<bool, 256> SpecialBytes = [] {
    std::array<bool, 256> special{};
    for (std::size_t c = 0x80; c < 256; ++c) {
        special[c] = true;
    }
    for (const char c : {',', '"', '\r', '\n'}) {
        special[static_cast<unsigned char>(c)] = true;
    }
    return special;
}();

// Appends the CSV field of a Windows-1252 text, in UTF-8. The bytes that
// decide the quoting and the formula guard are ASCII, the same in both.
// Each run of plain bytes is copied at once, in the one pass that finds it:
// most fields are one such run.
void AppendField(std::string& out, std::string_view windows1252) {
    const std::size_t start = out.size();
    if (LooksLikeFormula(windows1252)) {
        out += '\''; // shown as text, as spreadsheets do for a leading apostrophe
    }
    bool quote = false;
    const char* at = windows1252.data();
    const char* const end = at + windows1252.size();
    while (at != end) {
        const char* plain = at;
        while (at != end && !SpecialBytes[static_cast<unsigned char>(*at)]) {
            ++at;
        }
        out.append(plain, static_cast<std::size_t>(at - plain));
        if (at == end) {
            break;
        }
        const auto c = static_cast<unsigned char>(*at++);
        if (c >= 0x80) {
            AppendUtf8(out, Windows1252CodePoint(c));
            continue;
        }
        quote = true;
        if (c == '"') {
            out += '"';
        }
        out += static_cast<char>(c);
    }
    if (quote) {
        out.insert(start, 1, '"');
        out += '"';
    }
}

// The record's fields, then `more` (already CSV-safe) when not null. The
// record is gathered in `line`, which keeps its room from one record to the
// next: a report of millions of rows makes no string per field.
void WriteRecord(std::ostream& out, std::string& line,
                 std::initializer_list<std::string_view> fields,
                 const std::string* more = nullptr) {
    line.clear();
    bool first = true;
    for (const std::string_view field : fields) {
        if (!first) {
            line += ',';
        }
        first = false;
        AppendField(line, field);
    }
    if (more != nullptr) {
        line += ',';
        line += *more;
    }
    line += '\n';
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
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
        } else if (c == '\n') {
            endField();
            sheet += "\r\n";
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
                                          const TPersonList& notFound) {
    std::vector<TSuggestion> suggestions;
    suggestions.reserve(notFound.size());
    for (const TNearCandidate& best : BestCandidateEach(accounts, notFound)) {
        suggestions.push_back(
            best.Row < 0 ? TSuggestion{}
                         : TSuggestion{accounts[static_cast<std::size_t>(best.Row)].Login.Str(),
                                       best.Score});
    }
    return suggestions;
}

void WriteReportCsv(std::ostream& out, const std::vector<TAccountRow>& accounts,
                    const TPersonList& notFound, const std::vector<TSuggestion>* suggestions) {
    out << "list,login,surname,given_names,birth_date,new_surname,new_given_names,"
           "new_birth_date,mark,birth_dates_differ";
    if (suggestions != nullptr) {
        out << ",suggested_login,suggestion_score";
    }
    out << '\n';
    const std::string_view account = "account";
    const std::string_view notFoundList = "not-found";
    const std::string noSuggestion = ",";
    const std::string* accountMore = suggestions != nullptr ? &noSuggestion : nullptr;
    std::string line;
    for (const TAccountRow& row : accounts) {
        const char mark[] = {static_cast<char>('0' + row.Mark), '\0'};
        WriteRecord(out, line,
                    {account, row.Login, row.Surname, row.GivenNames, row.BirthDate, row.NewSurname,
                     row.NewGivenNames, row.NewBirthDate, mark, BirthDatesDiffer(row) ? "1" : "0"},
                    accountMore);
    }
    std::string more;
    // Sorted persons' texts lie anywhere in a file's worth of memory: each is
    // asked for some rows ahead, so that the walk does not wait for each.
    constexpr std::size_t PrefetchAhead = 16;
    for (std::size_t i = 0; i < notFound.size(); ++i) {
        notFound.Prefetch(i + PrefetchAhead);
        const TNotFoundRow& row = notFound[i];
        if (suggestions != nullptr) {
            const TSuggestion& suggestion = (*suggestions)[i];
            more.clear();
            AppendField(more, suggestion.Login);
            more += ',';
            if (!suggestion.Login.empty()) {
                more += std::to_string(suggestion.Score);
            }
        }
        WriteRecord(
            out, line,
            {notFoundList, {}, {}, {}, {}, row.Surname, row.GivenNames, row.BirthDate, {}, {}},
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
