#include "accounts/LdifAccountDatabase.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

#include "accounts/LdifFile.h"
#include "text/ReplacedFile.h"
#include "text/SystemError.h"
#include "text/TextCompare.h"
#include "text/TextFile.h"
#include "text/Windows1252.h"

namespace {

TDirectoryText ValueOf(const TLdifEntry& entry, std::string_view type) {
    const TLdifLine* line = entry.Find(type);
    if (line == nullptr) {
        return std::nullopt;
    }
    return line->Value;
}

// A normal account: a login and the normal-account bit in its flags.
bool ToAccount(const TLdifEntry& entry, TUserInfo3& info) {
    if (entry.IsChange) {
        return false;
    }
    const TLdifLine* login = entry.Find("sAMAccountName");
    const TLdifLine* flags = entry.Find("userAccountControl");
    if (login == nullptr || flags == nullptr) {
        return false;
    }
    char* end = nullptr;
    const long long value = std::strtoll(flags->Value.c_str(), &end, 10);
    if (flags->Value.empty() || *end != '\0' || (value & UfNormalAccount) == 0) {
        return false;
    }
    info = TUserInfo3{};
    info.Name = login->Value;
    info.Flags = static_cast<std::uint32_t>(value);
    info.FullName = ValueOf(entry, "displayName");
    info.UsrComment = ValueOf(entry, "comment");
    info.Comment = ValueOf(entry, "description");
    info.Read.Key = entry.Dn;
    info.Read.Name = login->Value;
    info.Read.FullName = info.FullName;
    info.Read.UsrComment = info.UsrComment;
    return true;
}

int ReadAccounts(const std::string& path, std::string& text, std::vector<TLdifEntry>& entries,
                 std::string* detail = nullptr) {
    const int status = ReadWholeFile(path, text);
    if (status != ErrorSuccess) {
        return status;
    }
    TLdifFault fault;
    const int parsed = ParseLdif(text, entries, fault);
    if (parsed != ErrorSuccess && detail != nullptr) {
        *detail = Win1252("Ligne ") + std::to_string(fault.Line) + " : " + fault.What;
    }
    return parsed;
}

// One pending change of a member: its current line (if any) and new value.
struct TEdit {
    std::size_t begin, end;
    std::string replacement;
};

void PlanMember(const TLdifEntry& entry, const std::string& text, std::string_view type,
                const TDirectoryText& newValue, std::vector<TEdit>& edits) {
    const TLdifLine* line = entry.Find(type);
    if (line != nullptr) {
        if (newValue) {
            edits.push_back({line->Begin, line->End, LdifAttributeLine(line->Type, *newValue)});
        } else {
            edits.push_back({line->Begin, line->BreakEnd, {}});
        }
        return;
    }
    if (!newValue) {
        return;
    }
    // A new line at the end of the entry, with the entry's own line breaks.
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
    : path_(std::move(path)), pageSize_(pageSize == 0 ? 1 : pageSize) {}

int TLdifAccountDatabase::Open(const std::string& path, std::size_t pageSize,
                               std::unique_ptr<TAccountDatabase>& database, std::string* detail) {
    std::unique_ptr<TLdifAccountDatabase> opened(new TLdifAccountDatabase(path, pageSize));
    const int status = opened->TakeSnapshot(detail);
    if (status != ErrorSuccess) {
        return status;
    }
    database = std::move(opened);
    return ErrorSuccess;
}

std::string TLdifAccountDatabase::FileVersion() const {
    struct stat info {};
    if (::stat(path_.c_str(), &info) != 0) {
        return {};
    }
    return std::to_string(info.st_size) + ":" + std::to_string(info.st_mtim.tv_sec) + "." +
           std::to_string(info.st_mtim.tv_nsec) + ":" + std::to_string(info.st_ino);
}

int TLdifAccountDatabase::TakeSnapshot(std::string* detail) {
    snapshot_.clear();
    snapshotVersion_.clear();
    const std::string version = FileVersion();
    std::string text;
    std::vector<TLdifEntry> entries;
    const int status = ReadAccounts(path_, text, entries, detail);
    if (status != ErrorSuccess) {
        return status;
    }
    TUserInfo3 info;
    for (const TLdifEntry& entry : entries) {
        if (ToAccount(entry, info)) {
            snapshot_.push_back(std::move(info));
        }
    }
    // A file that changed while it was read is read again next time.
    if (!version.empty() && version == FileVersion()) {
        snapshotVersion_ = version;
    }
    return ErrorSuccess;
}

int TLdifAccountDatabase::UserEnum(std::unique_ptr<TUserBatch>& batch, std::uint32_t& entriesRead,
                                   std::uint32_t& totalEntries, std::uint32_t& resumeHandle) {
    batch.reset();
    entriesRead = 0;
    totalEntries = 0;
    if (resumeHandle == 0) {
        if (snapshotVersion_.empty() || snapshotVersion_ != FileVersion()) {
            const int status = TakeSnapshot();
            if (status != ErrorSuccess) {
                return status;
            }
        }
        snapshotVersion_.clear(); // the pages below hand the snapshot out
    } else if (resumeHandle > snapshot_.size()) {
        return ErrorInvalidParameter;
    }
    const std::size_t begin = resumeHandle;
    const std::size_t end = std::min(snapshot_.size(), begin + pageSize_);
    // Each page is handed out once, in order: its accounts move out of the
    // snapshot rather than being copied.
    batch = std::make_unique<TUserBatch>(
        std::make_move_iterator(snapshot_.begin() + static_cast<std::ptrdiff_t>(begin)),
        std::make_move_iterator(snapshot_.begin() + static_cast<std::ptrdiff_t>(end)));
    entriesRead = static_cast<std::uint32_t>(end - begin);
    totalEntries = static_cast<std::uint32_t>(snapshot_.size());
    resumeHandle = static_cast<std::uint32_t>(end);
    if (end < snapshot_.size()) {
        return ErrorMoreData;
    }
    snapshot_.clear();
    resumeHandle = 0;
    return ErrorSuccess;
}

namespace {

// The record of an entry that holds a login, normal account or not.
TUserInfo3 RecordOf(const TLdifEntry& entry, const TLdifLine& name) {
    TUserInfo3 found;
    if (!ToAccount(entry, found)) {
        found.Name = name.Value;
        found.FullName = ValueOf(entry, "displayName");
        found.UsrComment = ValueOf(entry, "comment");
        found.Comment = ValueOf(entry, "description");
        found.Read = {entry.Dn, name.Value, found.FullName, found.UsrComment};
    }
    return found;
}

constexpr std::size_t Ambiguous = static_cast<std::size_t>(-1);

constexpr std::size_t NotFound = static_cast<std::size_t>(-2);

// The entry of each wanted key, in one walk over the file: NotFound, or
// Ambiguous when several entries hold it. `keyOf` gives an entry's key, or
// nullopt for an entry that holds none.
template <class KeyOf>
std::unordered_map<std::string, std::size_t> FindEntries(const std::vector<TLdifEntry>& entries,
                                                         std::span<const std::string> wanted,
                                                         const KeyOf& keyOf) {
    std::unordered_map<std::string, std::size_t> found;
    found.reserve(wanted.size());
    for (const std::string& key : wanted) {
        found.emplace(key, NotFound);
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].IsChange) {
            continue;
        }
        const std::optional<std::string> key = keyOf(entries[i]);
        if (!key) {
            continue;
        }
        const auto at = found.find(*key);
        if (at != found.end()) {
            at->second = at->second == NotFound ? i : Ambiguous;
        }
    }
    return found;
}

// Entries by login, case ignored as the directory does.
std::unordered_map<std::string, std::size_t> FindByLogin(const std::vector<TLdifEntry>& entries,
                                                         std::span<const std::string> logins) {
    std::vector<std::string> keys;
    keys.reserve(logins.size());
    for (const std::string& login : logins) {
        keys.push_back(UpperAscii(login));
    }
    return FindEntries(entries, keys, [](const TLdifEntry& entry) -> std::optional<std::string> {
        const TLdifLine* name = entry.Find("sAMAccountName");
        if (name == nullptr) {
            return std::nullopt;
        }
        return UpperAscii(name->Value);
    });
}

// Entries by DN, exactly as written.
std::unordered_map<std::string, std::size_t> FindByDn(const std::vector<TLdifEntry>& entries,
                                                      std::span<const TAccountWrite> writes) {
    std::vector<std::string> dns;
    dns.reserve(writes.size());
    for (const TAccountWrite& write : writes) {
        dns.push_back(write.Info.Read.Key);
    }
    return FindEntries(entries, dns, [](const TLdifEntry& entry) -> std::optional<std::string> {
        return entry.Dn;
    });
}

// The guard of one write: the entry read must still be there, holding the
// login and the values that were read. 0, or why the write is refused.
int CheckStillAsRead(const std::unordered_map<std::string, std::size_t>& byDn,
                     const std::vector<TLdifEntry>& entries, std::string_view login,
                     const TUserInfo3& info, std::size_t& target) {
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
    const TLdifEntry& entry = entries[target];
    const TLdifLine* name = entry.Find("sAMAccountName");
    if (name == nullptr || name->Value != info.Read.Name ||
        ValueOf(entry, "displayName") != info.Read.FullName ||
        ValueOf(entry, "comment") != info.Read.UsrComment) {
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
    const int status = ReadAccounts(path_, readText_, readEntries_);
    if (status != ErrorSuccess) {
        statuses.assign(logins.size(), status);
        readText_.clear();
        readEntries_.clear();
        return;
    }
    statuses.assign(logins.size(), NerrUserNotFound);
    const auto byLogin = FindByLogin(readEntries_, logins);
    for (std::size_t i = 0; i < logins.size(); ++i) {
        const auto found = byLogin.find(UpperAscii(logins[i]));
        if (found == byLogin.end() || found->second == NotFound) {
            continue;
        }
        if (found->second == Ambiguous) {
            statuses[i] = ErrorDsNameErrorNotUnique;
            continue;
        }
        const TLdifEntry& entry = readEntries_[found->second];
        infos[i] = RecordOf(entry, *entry.Find("sAMAccountName"));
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
    // is read as it is under the lock; what UserGetInfos parsed is used again
    // when the bytes have not changed since.
    std::string text;
    std::vector<TLdifEntry> entries;
    TLockedFile lock;
    int status = LockDirectoryFile(path_, lock);
    if (status == ErrorSuccess) {
        status = lock.Read(text);
    }
    if (status == ErrorSuccess && text == readText_) {
        entries = std::move(readEntries_);
    } else if (status == ErrorSuccess) {
        std::size_t line = 0;
        status = ParseLdif(text, entries, line);
    }
    readText_.clear();
    readEntries_.clear();

    // Each correction is checked against the file and planned; the first
    // refusal ends the run, the ones before it are written.
    std::vector<TAccountWrite*> planned;
    std::vector<TEdit> edits;
    std::vector<bool> touched(entries.size(), false);
    const auto byDn = FindByDn(entries, writes);
    for (TAccountWrite& write : writes) {
        if (!listener.KeepSending()) {
            break;
        }
        std::size_t target = 0;
        if (status == ErrorSuccess) {
            status = CheckStillAsRead(byDn, entries, write.Login, write.Info, target);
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
        const TLdifEntry& entry = entries[target];
        if (write.Info.FullName != write.Info.Read.FullName) {
            PlanMember(entry, text, "displayName", write.Info.FullName, edits);
        }
        if (write.Info.UsrComment != write.Info.Read.UsrComment) {
            PlanMember(entry, text, "comment", write.Info.UsrComment, edits);
        }
        planned.push_back(&write);
    }
    if (planned.empty() || !listener.AboutToSend(planned)) {
        return;
    }
    const int written = edits.empty() ? ErrorSuccess : lock.Replace(ApplyEdits(text, edits));
    for (TAccountWrite* write : planned) {
        write->Status = written;
        write->Answered = true;
        listener.Finished(*write);
    }
}
