// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "reconcile/WriteJournal.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "text/Base64.h"
#include "text/SystemError.h"
#include "text/TextFile.h"
#include "text/Windows1252.h"

namespace {

constexpr int JournalVersion = 1;

// The time now in UTC, as `format` writes it with strftime.
std::string UtcNow(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, format, &utc);
    return text;
}

std::string UtcNow() {
    return UtcNow("%Y-%m-%dT%H:%M:%SZ");
}

// The time of the run and a random part: unique, and sorted as the runs are.
std::string NewRunId() {
    std::random_device random;
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "-%06x", random() & 0xFFFFFFu);
    return UtcNow("%Y%m%dT%H%M%SZ") + suffix;
}

// A directory text as the journal keeps it, byte for byte.
nlohmann::json TextValue(const TDirectoryText& text) {
    if (!text) {
        return nullptr;
    }
    if (IsValidUtf8(*text)) {
        return *text;
    }
    return nlohmann::json{{"base64", EncodeBase64(*text)}};
}

// Makes each missing folder of `folder`, readable by its owner alone.
bool MakeFolders(const std::string& folder) {
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
        if (slash == std::string::npos) {
            return true;
        }
    }
}

} // namespace

std::string DefaultJournalPath() {
    const char* state = std::getenv("XDG_STATE_HOME");
    std::string folder;
    if (state != nullptr && state[0] == '/') {
        folder = state;
    } else {
        const char* home = std::getenv("HOME");
        folder = std::string(home != nullptr ? home : "") + "/.local/state";
    }
    return folder + "/concordix/journal.jsonl";
}

TWriteJournal::TWriteJournal(std::string path, std::string directory, std::string base)
    : Path(std::move(path)), Directory(std::move(directory)), Base(std::move(base)),
      Id(NewRunId()) {}

TWriteJournal::~TWriteJournal() {
    if (Fd >= 0) {
        if (Unsynced) {
            ::fdatasync(Fd);
        }
        ::close(Fd);
    }
}

void TWriteJournal::Fail(int posixError) {
    FailWith(WindowsErrorOf(posixError, Path));
}

void TWriteJournal::FailWith(int status) {
    FailureText =
        Win1252("Le journal des modifications ") + Utf8ToWindows1252Exact(Path) +
        Win1252(" ne peut pas être écrit.\n") + SystemErrorText(status) + "\n" +
        Win1252(AnyRecordWritten ? "Les comptes qui restaient à modifier ne l'ont pas été."
                                 : "Rien n'a été modifié dans l'annuaire.");
}

bool TWriteJournal::Open() {
    if (Path == DefaultJournalPath()) {
        const std::string folder = Path.substr(0, Path.rfind('/'));
        if (!MakeFolders(folder)) {
            Fail(errno);
            return false;
        }
    }
    // Never through a symbolic link, never blocked on a pipe: only a regular
    // file is a journal.
    Fd = ::open(Path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK,
                0600);
    if (Fd < 0) {
        if (errno == ELOOP) {
            FailWith(ErrorAccessDenied); // a symbolic link
        } else {
            Fail(errno);
        }
        return false;
    }
    struct stat info {};
    if (::fstat(Fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        FailWith(ErrorNotARegularFile);
        return false;
    }
    ::fcntl(Fd, F_SETFL, O_APPEND);
    // A line cut short (a full disk, a crash) is ended before the first
    // record, so that it never swallows one.
    char last = '\n';
    if (info.st_size > 0 && ::pread(Fd, &last, 1, info.st_size - 1) != 1) {
        Fail(errno);
        return false;
    }
    EndTornLine = last != '\n';
    return true;
}

bool TWriteJournal::Prepare() {
    return FailureText.empty() && (Fd >= 0 || Open());
}

bool TWriteJournal::Append(const std::string& records, bool sync) {
    const std::string& lines = EndTornLine ? "\n" + records : records;
    std::size_t done = 0;
    while (done < lines.size()) {
        const ssize_t wrote = ::write(Fd, lines.data() + done, lines.size() - done);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            Fail(wrote < 0 ? errno : ENOSPC);
            return false;
        }
        done += static_cast<std::size_t>(wrote);
    }
    EndTornLine = false;
    if (sync && ::fdatasync(Fd) != 0) {
        Fail(errno);
        return false;
    }
    Unsynced = !sync;
    return true;
}

bool TWriteJournal::AboutToSend(std::span<const TAccountWrite* const> writes) {
    if (!Prepare()) {
        return false;
    }
    std::string lines;
    for (const TAccountWrite* write : writes) {
        nlohmann::json record = {
            {"version", JournalVersion},
            {"run", Id},
            {"time", UtcNow()},
            {"kind", UndoneRun.empty() ? "write" : "undo"},
            {"event", "send"},
            {"directory", TextValue(Directory)},
            {"base", TextValue(Base)},
            {"dn", TextValue(write->Info.Read.Key)},
            {"login", TextValue(write->Login)},
            {"old_full_name", TextValue(write->Info.Read.FullName)},
            {"new_full_name", TextValue(write->Info.FullName)},
            {"old_comment", TextValue(write->Info.Read.UsrComment)},
            {"new_comment", TextValue(write->Info.UsrComment)},
        };
        if (!UndoneRun.empty()) {
            record["undoes"] = UndoneRun;
        }
        lines += record.dump();
        lines += '\n';
    }
    // Flushed to disk before anything is sent: a crash after the send still
    // leaves what the account held.
    if (!Append(lines, true)) {
        return false;
    }
    AnyRecordWritten = true;
    return true;
}

void TWriteJournal::Finished(const TAccountWrite& write) {
    if (Fd < 0 || !FailureText.empty()) {
        return;
    }
    const char* outcome = !write.Answered                ? "unknown"
                          : write.Status == ErrorSuccess ? "applied"
                                                         : "failed";
    const nlohmann::json record = {
        {"version", JournalVersion},
        {"run", Id},
        {"time", UtcNow()},
        {"event", "outcome"},
        {"directory", TextValue(Directory)},
        {"base", TextValue(Base)},
        {"dn", TextValue(write.Info.Read.Key)},
        {"login", TextValue(write.Login)},
        {"outcome", outcome},
        {"status", write.Status},
    };
    // Not flushed one by one: a lost outcome reads as "unknown", and the undo
    // then goes by what the directory holds.
    Append(record.dump() + "\n", false);
}
