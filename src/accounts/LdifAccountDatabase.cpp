#include "accounts/LdifAccountDatabase.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    batch = std::make_unique<TUserBatch>(snapshot_.begin() + static_cast<std::ptrdiff_t>(begin),
                                         snapshot_.begin() + static_cast<std::ptrdiff_t>(end));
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

int TLdifAccountDatabase::UserGetInfo(std::string_view login, TUserInfo3& info) {
    std::string text;
    std::vector<TLdifEntry> entries;
    const int status = ReadAccounts(path_, text, entries);
    if (status != ErrorSuccess) {
        return status;
    }
    for (const TLdifEntry& entry : entries) {
        const TLdifLine* name = entry.Find("sAMAccountName");
        if (name != nullptr && SameTextAscii(name->Value, login) && !entry.IsChange) {
            TUserInfo3 found;
            if (!ToAccount(entry, found)) {
                // Not a normal account, but still an account: read it as is.
                found.Name = name->Value;
                found.FullName = ValueOf(entry, "displayName");
                found.UsrComment = ValueOf(entry, "comment");
                found.Comment = ValueOf(entry, "description");
                found.Read = {entry.Dn, name->Value, found.FullName, found.UsrComment};
            }
            info = std::move(found);
            return ErrorSuccess;
        }
    }
    return NerrUserNotFound;
}

int TLdifAccountDatabase::UserSetInfo(std::string_view login, const TUserInfo3& info) {
    if (info.Read.Key.empty() || !SameTextAscii(info.Read.Name, login)) {
        return ErrorInvalidParameter; // not a record that UserGetInfo read
    }
    // Never written without the lock: another writer's corrections would be lost.
    TLockedFile lock;
    int status = LockDirectoryFile(path_, lock);
    if (status != ErrorSuccess) {
        return status;
    }
    std::string text;
    std::vector<TLdifEntry> entries;
    status = lock.Read(text);
    std::size_t line = 0;
    if (status == ErrorSuccess) {
        status = ParseLdif(text, entries, line);
    }
    if (status != ErrorSuccess) {
        return status;
    }
    const TLdifEntry* target = nullptr;
    for (const TLdifEntry& entry : entries) {
        const TLdifLine* name = entry.Find("sAMAccountName");
        if (name != nullptr && SameTextAscii(name->Value, login) && !entry.IsChange) {
            target = &entry;
            break;
        }
    }
    if (target == nullptr) {
        return NerrUserNotFound;
    }
    if (target->Dn != info.Read.Key || ValueOf(*target, "displayName") != info.Read.FullName ||
        ValueOf(*target, "comment") != info.Read.UsrComment) {
        return ErrorRevisionMismatch;
    }
    std::vector<TEdit> edits;
    if (info.FullName != info.Read.FullName) {
        PlanMember(*target, text, "displayName", info.FullName, edits);
    }
    if (info.UsrComment != info.Read.UsrComment) {
        PlanMember(*target, text, "comment", info.UsrComment, edits);
    }
    if (edits.empty()) {
        return ErrorSuccess;
    }
    std::sort(edits.begin(), edits.end(),
              [](const TEdit& a, const TEdit& b) { return a.begin < b.begin; });
    std::string result;
    result.reserve(text.size() + 256);
    std::size_t copied = 0;
    for (const TEdit& edit : edits) {
        result.append(text, copied, edit.begin - copied);
        result += edit.replacement;
        copied = edit.end;
    }
    result.append(text, copied, std::string::npos);
    return lock.Replace(result);
}
