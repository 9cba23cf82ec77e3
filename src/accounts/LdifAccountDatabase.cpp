// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "accounts/LdifAccountDatabase.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <unordered_map>

#include "accounts/LdifFile.h"
#include "system/ReplacedFile.h"
#include "text/SystemError.h"
#include "text/TextCompare.h"
#include "text/TextFile.h"
#include "text/Windows1252.h"

namespace {

using TEntry = TLdifIndex::TEntry;

// One pending change of a member: its current line (if any) and new value.
struct TEdit {
    std::size_t begin, end;
    std::string replacement;
};

void PlanMember(const TLdifIndex& index, const TEntry& entry, const TLdifIndex::TLineAt& line,
                std::string_view type, const TDirectoryText& newValue, std::vector<TEdit>& edits) {
    if (line.Type.From != TLdifIndex::TTextAt::TFrom::Absent) {
        if (newValue) {
            edits.push_back(
                {line.Begin, line.End, LdifAttributeLine(*index.Text(line.Type), *newValue)});
        } else {
            edits.push_back({line.Begin, line.BreakEnd, {}});
        }
        return;
    }
    if (!newValue) {
        return;
    }
    // A new line at the end of the entry, with the entry's own line breaks.
    const std::string& text = index.Bytes();
    const std::size_t firstEnd = text.find('\n');
    const bool crlf = firstEnd != std::string::npos && firstEnd > 0 && text[firstEnd - 1] == '\r';
    const std::string lineBreak = crlf ? "\r\n" : "\n";
    std::size_t at = entry.End;
    std::string insertion = LdifAttributeLine(type, *newValue) + lineBreak;
    // The entry's end includes its last line break; skip back over the blank
    // line that may follow it.
    if (at == text.size() && (at == 0 || text[at - 1] != '\n')) {
        insertion = lineBreak + LdifAttributeLine(type, *newValue);
    }
    edits.push_back({at, at, insertion});
}

} // namespace

TLdifAccountDatabase::TLdifAccountDatabase(std::string path, std::size_t pageSize)
    : Path(std::move(path)), PageSize(pageSize == 0 ? 1 : pageSize) {}

int TLdifAccountDatabase::Open(const std::string& path, std::size_t pageSize,
                               std::unique_ptr<TAccountDatabase>& database, std::string* detail) {
    std::unique_ptr<TLdifAccountDatabase> opened(new TLdifAccountDatabase(path, pageSize));
    const int status = opened->ReadFile(detail);
    if (status != ErrorSuccess) {
        return status;
    }
    database = std::move(opened);
    return ErrorSuccess;
}

int TLdifAccountDatabase::ReadFile(std::string* detail) {
    // The bytes are read each time (a size and a date could miss a change);
    // only parsing them again is spared when they are the same. A cleared
    // index is what an empty file parses to.
    std::string bytes;
    int status = ReadWholeFile(Path, bytes);
    if (status == ErrorSuccess && bytes == Index.Bytes()) {
        return ErrorSuccess;
    }
    Index.Clear();
    if (status != ErrorSuccess) {
        return status;
    }
    TLdifFault fault;
    status = Index.Read(std::move(bytes), fault);
    if (status != ErrorSuccess) {
        if (detail != nullptr) {
            *detail = Win1252("Ligne ") + std::to_string(fault.Line) + " : " + fault.What;
        }
        return status;
    }
    return ErrorSuccess;
}

int TLdifAccountDatabase::UserEnum(std::unique_ptr<TUserBatch>& batch, std::uint32_t& entriesRead,
                                   std::uint32_t& totalEntries, std::uint32_t& resumeHandle) {
    batch.reset();
    entriesRead = 0;
    totalEntries = 0;
    // Every page comes from one reading of the file: a file that changes
    // during an enumeration is seen as it is by the next one.
    if (resumeHandle == 0) {
        const int status = ReadFile();
        if (status != ErrorSuccess) {
            return status;
        }
    }
    const std::vector<std::uint32_t>& accounts = Index.Accounts();
    if (resumeHandle > accounts.size()) {
        return ErrorInvalidParameter;
    }
    const std::size_t begin = resumeHandle;
    const std::size_t end = std::min(accounts.size(), begin + PageSize);
    batch = std::make_unique<TUserBatch>();
    batch->reserve(end - begin);
    for (std::size_t i = begin; i < end; ++i) {
        batch->push_back(Index.Record(Index.Entries()[accounts[i]]));
    }
    entriesRead = static_cast<std::uint32_t>(end - begin);
    totalEntries = static_cast<std::uint32_t>(accounts.size());
    resumeHandle = static_cast<std::uint32_t>(end);
    if (end < accounts.size()) {
        return ErrorMoreData;
    }
    // The accounts are all handed out: what was read is let go rather than
    // kept beside the caller's copy (the next get reads the file again).
    Index.Clear();
    resumeHandle = 0;
    return ErrorSuccess;
}

namespace {

constexpr std::size_t Ambiguous = static_cast<std::size_t>(-1);

constexpr std::size_t NotFound = static_cast<std::size_t>(-2);

// The entry of each wanted key, in one walk over the index: NotFound, or
// Ambiguous when several entries hold it. `keyOf` writes an entry's key and
// says whether it has one.
template <class KeyOf>
std::unordered_map<std::string, std::size_t>
FindEntries(const TLdifIndex& index, std::vector<std::string> wanted, const KeyOf& keyOf) {
    std::unordered_map<std::string, std::size_t> found;
    found.reserve(wanted.size());
    for (std::string& key : wanted) {
        found.emplace(std::move(key), NotFound);
    }
    std::string key;
    for (std::size_t i = 0; i < index.Entries().size(); ++i) {
        if (!keyOf(index.Entries()[i], key)) {
            continue;
        }
        const auto at = found.find(key);
        if (at != found.end()) {
            at->second = at->second == NotFound ? i : Ambiguous;
        }
    }
    return found;
}

// Entries by login, case ignored as the directory does.
std::unordered_map<std::string, std::size_t> FindByLogin(const TLdifIndex& index,
                                                         std::span<const std::string> logins) {
    std::vector<std::string> keys;
    keys.reserve(logins.size());
    for (const std::string& login : logins) {
        keys.push_back(UpperAscii(login));
    }
    return FindEntries(index, std::move(keys), [&index](const TEntry& entry, std::string& key) {
        const auto login = index.Text(entry.Login);
        if (!login) {
            return false;
        }
        key = UpperAscii(*login);
        return true;
    });
}

// Entries by DN, exactly as written.
std::unordered_map<std::string, std::size_t> FindByDn(const TLdifIndex& index,
                                                      std::span<const TAccountWrite> writes) {
    std::vector<std::string> dns;
    dns.reserve(writes.size());
    for (const TAccountWrite& write : writes) {
        dns.push_back(write.Info.Read.Key);
    }
    return FindEntries(index, std::move(dns), [&index](const TEntry& entry, std::string& key) {
        key.assign(*index.Text(entry.Dn));
        return true;
    });
}

bool SameText(const std::optional<std::string_view>& now, const TDirectoryText& read) {
    return now.has_value() == read.has_value() && (!now || *now == *read);
}

// The guard of one write: the entry read must still be there, holding the
// login and the values that were read. 0, or why the write is refused.
int CheckStillAsRead(const std::unordered_map<std::string, std::size_t>& byDn,
                     const TLdifIndex& index, std::string_view login, const TUserInfo3& info,
                     std::size_t& target) {
    if (info.Read.Key.empty() || !SameTextAscii(info.Read.Name, login)) {
        return ErrorInvalidParameter; // not a record that UserGetInfo read
    }
    const auto found = byDn.find(info.Read.Key);
    if (found == byDn.end() || found->second == NotFound) {
        return NerrUserNotFound;
    }
    if (found->second == Ambiguous) {
        return ErrorDsNameErrorNotUnique;
    }
    target = found->second;
    const TEntry& entry = index.Entries()[target];
    if (index.Text(entry.Login) != std::optional<std::string_view>(info.Read.Name) ||
        !SameText(index.Text(entry.FullName), info.Read.FullName) ||
        !SameText(index.Text(entry.UsrComment), info.Read.UsrComment)) {
        return ErrorRevisionMismatch;
    }
    return ErrorSuccess;
}

// The file's bytes with the edits made, each edit at its place.
std::string ApplyEdits(const std::string& text, std::vector<TEdit>& edits) {
    // Two insertions at one place keep their order.
    std::stable_sort(edits.begin(), edits.end(),
                     [](const TEdit& a, const TEdit& b) { return a.begin < b.begin; });
    std::size_t growth = 0;
    for (const TEdit& edit : edits) {
        growth += edit.replacement.size();
    }
    std::string result;
    result.reserve(text.size() + growth);
    std::size_t copied = 0;
    for (const TEdit& edit : edits) {
        result.append(text, copied, edit.begin - copied);
        result += edit.replacement;
        copied = edit.end;
    }
    result.append(text, copied, std::string::npos);
    return result;
}

} // namespace

int TLdifAccountDatabase::UserGetInfo(std::string_view login, TUserInfo3& info) {
    std::vector<TUserInfo3> infos;
    std::vector<int> statuses;
    const std::string logins[] = {std::string(login)};
    UserGetInfos(logins, infos, statuses);
    if (statuses[0] == ErrorSuccess) {
        info = std::move(infos[0]);
    }
    return statuses[0];
}

void TLdifAccountDatabase::UserGetInfos(std::span<const std::string> logins,
                                        std::vector<TUserInfo3>& infos,
                                        std::vector<int>& statuses) {
    infos.assign(logins.size(), TUserInfo3{});
    const int status = ReadFile();
    if (status != ErrorSuccess) {
        statuses.assign(logins.size(), status);
        return;
    }
    statuses.assign(logins.size(), NerrUserNotFound);
    const auto byLogin = FindByLogin(Index, logins);
    for (std::size_t i = 0; i < logins.size(); ++i) {
        const auto found = byLogin.find(UpperAscii(logins[i]));
        if (found == byLogin.end() || found->second == NotFound) {
            continue;
        }
        if (found->second == Ambiguous) {
            statuses[i] = ErrorDsNameErrorNotUnique;
            continue;
        }
        infos[i] = Index.Record(Index.Entries()[found->second]);
        statuses[i] = ErrorSuccess;
    }
}

int TLdifAccountDatabase::UserSetInfo(std::string_view login, const TUserInfo3& info) {
    TAccountWrite write{std::string(login), info};
    UserSetInfos(std::span(&write, 1), NoWriteListener());
    return write.Status;
}

void TLdifAccountDatabase::UserSetInfos(std::span<TAccountWrite> writes, TWriteListener& listener) {
    // The lock is held for the whole run: another writer's corrections would
    // be lost otherwise, and the run is never written without it. The file
    // is read as it is under the lock; what was read before is used again
    // when the bytes have not changed since.
    std::string bytes;
    TLockedFile lock;
    int status = LockDirectoryFile(Path, lock);
    if (status == ErrorSuccess) {
        status = lock.Read(bytes);
    }
    if (status == ErrorSuccess && bytes != Index.Bytes()) {
        TLdifFault fault;
        status = Index.Read(std::move(bytes), fault);
    }
    const TLdifIndex& index = Index;

    // Each correction is checked against the file and planned; the first
    // refusal ends the run, the ones before it are written.
    std::vector<TAccountWrite*> planned;
    std::vector<TEdit> edits;
    std::vector<bool> touched(index.Entries().size(), false);
    const auto byDn = FindByDn(index, writes);
    for (TAccountWrite& write : writes) {
        if (!listener.KeepSending()) {
            break;
        }
        std::size_t target = 0;
        if (status == ErrorSuccess) {
            status = CheckStillAsRead(byDn, index, write.Login, write.Info, target);
        }
        // An entry already changed in this run no longer holds what was read.
        if (status == ErrorSuccess && touched[target]) {
            status = ErrorRevisionMismatch;
        }
        if (status != ErrorSuccess) {
            write.Status = status;
            write.Answered = true;
            listener.Finished(write);
            break;
        }
        touched[target] = true;
        const TEntry& entry = index.Entries()[target];
        if (write.Info.FullName != write.Info.Read.FullName) {
            PlanMember(index, entry, entry.FullNameLine, "displayName", write.Info.FullName, edits);
        }
        if (write.Info.UsrComment != write.Info.Read.UsrComment) {
            PlanMember(index, entry, entry.UsrCommentLine, "comment", write.Info.UsrComment, edits);
        }
        planned.push_back(&write);
    }
    if (planned.empty() || !listener.AboutToSend(planned)) {
        return;
    }
    int written = ErrorSuccess;
    if (!edits.empty()) {
        written = lock.Replace(ApplyEdits(index.Bytes(), edits));
        // The file is no longer what was read; whether or not the write
        // went through, the next read takes it as it is.
        Index.Clear();
    }
    for (TAccountWrite* write : planned) {
        write->Status = written;
        write->Answered = true;
        listener.Finished(*write);
    }
}
