#include "batch/BatchModeReport.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "reconcile/NearNames.h"
#include "text/SystemError.h"
#include "text/TextFile.h"
#include "text/Windows1252.h"

namespace {

void WriteField(std::ostream& out, const std::string& windows1252) {
    const std::string text = Windows1252ToUtf8(windows1252);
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

// Writes every byte, going on after a short write or an interrupted call.
bool WriteAll(int fd, const std::string& content) {
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t written = ::write(fd, content.data() + done, content.size() - done);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

int WriteInPlace(const std::string& path, const std::string& content) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) {
        return WindowsErrorOf(errno, path);
    }
    int status = WriteAll(fd, content) ? 0 : WindowsErrorOf(errno, path);
    if (::close(fd) != 0 && status == 0) {
        status = WindowsErrorOf(errno, path);
    }
    return status;
}

} // namespace

std::vector<TSuggestion> SuggestNearNames(const std::vector<TAccountRow>& accounts,
                                          const std::vector<TNotFoundRow>& notFound) {
    const TNearNameRanking ranking(accounts);
    std::vector<TSuggestion> suggestions;
    suggestions.reserve(notFound.size());
    for (const TNotFoundRow& person : notFound) {
        const std::vector<TNearCandidate> candidates = ranking.Candidates(person);
        if (candidates.empty()) {
            suggestions.emplace_back();
        } else {
            const TNearCandidate& best = candidates.front();
            suggestions.push_back({accounts[static_cast<std::size_t>(best.Row)].Login, best.Score});
        }
    }
    return suggestions;
}

void WriteReportCsv(std::ostream& out, const std::vector<TAccountRow>& accounts,
                    const std::vector<TNotFoundRow>& notFound,
                    const std::vector<TSuggestion>* suggestions) {
    out << "list,login,surname,given_names,birth_date,new_surname,new_given_names,"
           "new_birth_date,mark";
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
        WriteRecord(out,
                    {&account, &row.Login, &row.Surname, &row.GivenNames, &row.BirthDate,
                     &row.NewSurname, &row.NewGivenNames, &row.NewBirthDate, &mark},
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
                     &row.BirthDate, &empty},
                    suggestions != nullptr ? &more : nullptr);
    }
}

int WriteReportFile(const std::string& path, const std::string& content) {
    if (path.empty()) {
        return ErrorPathNotFound;
    }
    struct stat target {};
    if (::stat(path.c_str(), &target) == 0) {
        if (S_ISDIR(target.st_mode)) {
            return ErrorAccessDenied;
        }
        if (!S_ISREG(target.st_mode)) {
            return WriteInPlace(path, content);
        }
    }
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        return WindowsErrorOf(errno, path);
    }
    // The report gets the permissions of any new file, not mkstemp's 0600.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    int status = 0;
    if (::fchmod(fd, 0666 & ~mask) != 0 || !WriteAll(fd, content) || ::fsync(fd) != 0) {
        status = WindowsErrorOf(errno, path);
    }
    if (::close(fd) != 0 && status == 0) {
        status = WindowsErrorOf(errno, path);
    }
    if (status == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) {
        status = WindowsErrorOf(errno, path);
    }
    if (status != 0) {
        ::unlink(temporary.c_str());
    }
    return status;
}
