// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "accounts/LdifAccountDatabase.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <unordered_map>

#include "accounts/LdifFile.h"
#include "system/ContentHash.h"
#include "system/ReplacedFile.h"
#include "text/SystemError.h"
#include "text/TextCompare.h"
#include "text/TextFile.h"
#include "text/Windows1252.h"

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
    // The bytes are read each time (a size and a date could miss a change):
    // what was read is used again when they have the fingerprint of its
    // bytes, and they are parsed again, as they are read, otherwise.
    const auto readPieces = [this](const TByteSink& onPiece) {
        return ReadFilePieces(Path, onPiece);
    };
    if (Index.Held()) {
        TContentHash now;
        const int status = readPieces([&now](std::string_view piece) {
            now.Add(piece);
            return true;
        });
        if (status != ErrorSuccess) {
            Index.Clear();
            return status;
        }
        if (now.Value() == Index.Fingerprint()) {
            return ErrorSuccess;
        }
    }
    TLdifFault fault;
    const int status = Index.Read(readPieces, fault);
    if (status == ErrorInvalidData && detail != nullptr) {
        *detail = Win1252("Ligne ") + std::to_string(fault.Line) + " : " + fault.What;
    }
    return status;
}

int TLdifAccountDatabase::UserEnum(std::unique_ptr<TUserBatch>& batch, std::uint32_t& entriesRead,
                                   std::uint32_t& totalEntries, std::uint32_t& resumeHandle) {
    batch.reset();
    entriesRead = 0;
    totalEntries = 0;
    // Every page comes from one reading of the file: a file that changes
    // during an enumeration is seen as it is by the next one. A page asked
    // for again after what it holds was let go is read anew.
    if (resumeHandle == 0 || resumeHandle < Index.FirstAccountKept()) {
        const int status = ReadFile();
        if (status != ErrorSuccess) {
            return status;
        }
    }
    const std::size_t accounts = Index.AccountCount();
    if (resumeHandle > accounts) {
        return ErrorInvalidParameter;
    }
    const std::size_t begin = resumeHandle;
    const std::size_t end = std::min(accounts, begin + PageSize);
    batch = std::make_unique<TUserBatch>();
    batch->reserve(end - begin);
    for (std::size_t i = begin; i < end; ++i) {
        batch->push_back(Index.Record(i));
    }
    entriesRead = static_cast<std::uint32_t>(end - begin);
    totalEntries = static_cast<std::uint32_t>(accounts);
    resumeHandle = static_cast<std::uint32_t>(end);
    if (end < accounts) {
        Index.LetGoBefore(end); // the pages handed out are the caller's now
        return ErrorMoreData;
    }
    // The accounts are all handed out: what was read is let go rather than
    // kept beside the caller's copy (the next get reads the file again).
    Index.Clear();
    resumeHandle = 0;
    return ErrorSuccess;
}

namespace {

// Parses a file as it is read, piece by piece: 0, or the status of reading
// it, or ErrorInvalidData with `fault` set. `onPiece` sees each piece first,
// and stops the reading (ErrorCancelled) by returning false.
template <class ReadPieces>
int ParseInPieces(const ReadPieces& readPieces, const TLdifEntryHandler& onEntry, TLdifFault& fault,
                  const TByteSink& onPiece = {}) {
    TLdifStreamParser parser(onEntry);
    int parsed = ErrorSuccess;
    const int status = readPieces([&](std::string_view piece) {
        if (onPiece && !onPiece(piece)) {
            parsed = ErrorCancelled;
            return false;
        }
        parsed = parser.Feed(piece, fault);
        return parsed == ErrorSuccess;
    });
    if (parsed == ErrorCancelled) {
        return parsed;
    }
    if (status != ErrorSuccess) {
        return status;
    }
    return parsed != ErrorSuccess ? parsed : parser.Finish(fault);
}

// Where a member's line is in the file; Type empty when the entry has none.
struct TLinePlace {
    std::size_t Begin = 0;
    std::size_t End = 0;
    std::size_t BreakEnd = 0;
    std::string Type; // as written, options included
    std::string Raw;  // the line as written, for the journal
};

// What a run of writes needs of the entry of a DN, read under the lock. A
// run may hold hundreds of thousands: the entries are found by the DNs the
// writes hold, and keep no text they do not need.
struct TTarget {
    std::size_t Count = 0; // entries with this DN: one, or the DN is ambiguous
    TDirectoryText Login, FullName, UsrComment;
    TLinePlace FullNameLine, UsrCommentLine;
    std::size_t End = 0;
    bool Touched = false; // already changed in this run
};

// What an edit needs to know of the whole file.
struct TFileShape {
    std::uint64_t Size = 0;
    bool FirstLineFound = false;
    bool CrLf = false; // the first line ends with CR LF
    char Last = '\0';  // the last byte read

    void Observe(std::string_view piece) {
        if (piece.empty()) {
            return;
        }
        if (!FirstLineFound) {
            const std::size_t lineFeed = piece.find('\n');
            if (lineFeed != std::string_view::npos) {
                FirstLineFound = true;
                const char before = lineFeed > 0 ? piece[lineFeed - 1] : Last;
                CrLf = (Size > 0 || lineFeed > 0) && before == '\r';
            }
        }
        Size += piece.size();
        Last = piece.back();
    }
};

// One pending change of a member: its current line (if any) and new value.
struct TEdit {
    std::size_t begin, end;
    std::string replacement;
};

// The writes' DNs, which outlive the map, to their entries.
using TTargets = std::unordered_map<std::string_view, TTarget>;

// The line that writes `value`: as the file spelled it before (`spelling`,
// an undo's), when that still spells it, or as LDIF writes it.
std::string MemberLine(const TFileShape& shape, std::string_view type, std::string_view value,
                       const std::string& spelling) {
    if (!spelling.empty() && LdifLineHolds(spelling, shape.CrLf ? "\r\n" : "\n", type, value)) {
        return spelling;
    }
    return LdifAttributeLine(type, value);
}

void PlanMember(const TFileShape& shape, const TTarget& target, const TLinePlace& line,
                std::string_view type, const TDirectoryText& newValue, const std::string& spelling,
                std::vector<TEdit>& edits) {
    if (!line.Type.empty()) {
        if (newValue) {
            edits.push_back(
                {line.Begin, line.End, MemberLine(shape, line.Type, *newValue, spelling)});
        } else {
            edits.push_back({line.Begin, line.BreakEnd, {}});
        }
        return;
    }
    if (!newValue) {
        return;
    }
    // A new line at the end of the entry, with the file's own line breaks.
    const std::string lineBreak = shape.CrLf ? "\r\n" : "\n";
    const std::size_t at = target.End;
    const std::string added = MemberLine(shape, type, *newValue, spelling);
    std::string insertion = added + lineBreak;
    // The entry's end includes its last line break, unless the file ends
    // without one.
    if (at == shape.Size && (at == 0 || shape.Last != '\n')) {
        insertion = lineBreak + added;
    }
    edits.push_back({at, at, insertion});
}

// The guard of one write: the entry read must still be there, holding the
// login and the values that were read. 0, or why the write is refused.
int CheckStillAsRead(const TTargets& byDn, std::string_view login, const TAccountChange& info) {
    if (info.Read.Key.empty() || !SameTextAscii(info.Read.Name, login)) {
        return ErrorInvalidParameter; // not a record that UserGetInfo read
    }
    const auto found = byDn.find(info.Read.Key);
    if (found == byDn.end() || found->second.Count == 0) {
        return NerrUserNotFound;
    }
    const TTarget& target = found->second;
    if (target.Count > 1) {
        return ErrorDsNameErrorNotUnique;
    }
    if (target.Login != TDirectoryText(info.Read.Name) || target.FullName != info.Read.FullName ||
        target.UsrComment != info.Read.UsrComment) {
        return ErrorRevisionMismatch;
    }
    return ErrorSuccess;
}

// Streams the file's pieces into `sink` with the edits made, each at its
// place (the edits sorted, none overlapping another).
class TEditedCopy {
public:
    TEditedCopy(const std::vector<TEdit>& edits, const TByteSink& sink)
        : Next(edits.begin()), Last(edits.end()), Sink(sink) {}

    bool Piece(std::string_view piece) {
        const std::size_t start = Offset;
        Offset += piece.size();
        for (;;) {
            while (Next != Last && Next->begin <= Cursor) {
                if (!Sink(Next->replacement)) {
                    return false;
                }
                Cursor = std::max(Cursor, Next->end);
                ++Next;
            }
            if (Cursor >= Offset) {
                return true;
            }
            const std::size_t stop = Next != Last ? std::min(Offset, Next->begin) : Offset;
            if (!Sink(piece.substr(Cursor - start, stop - Cursor))) {
                return false;
            }
            Cursor = stop;
        }
    }

    // After the last piece: the insertions at the very end.
    bool Finish() {
        for (; Next != Last; ++Next) {
            if (!Sink(Next->replacement)) {
                return false;
            }
        }
        return true;
    }

private:
    std::vector<TEdit>::const_iterator Next, Last;
    const TByteSink& Sink;
    std::size_t Offset = 0; // after the last piece
    std::size_t Cursor = 0; // what comes before is written or left out
};

// Tells the listener how far the reading and the rewriting of the file are,
// each counting the file's bytes once.
class TFileWork {
public:
    TFileWork(TWriteListener& listener, std::uint64_t fileSize)
        : Listener(listener), Total(2 * fileSize) {}

    // False once the listener stopped the run.
    bool Advance(std::size_t bytes) {
        Done += bytes;
        return Listener.Working(std::min(Done, Total), Total);
    }

private:
    TWriteListener& Listener;
    std::uint64_t Total;
    std::uint64_t Done = 0;
};

// Reads the locked file once: where each target's lines are, the file's
// shape and the fingerprint of its bytes. ErrorCancelled when the listener
// stopped the run.
int ReadTargets(TLockedFile& lock, TTargets& byDn, TFileShape& shape, TContentHash& read,
                TFileWork& work) {
    TLdifFault fault;
    const auto readPieces = [&lock](const TByteSink& onPiece) { return lock.ReadPieces(onPiece); };
    return ParseInPieces(
        readPieces,
        [&](const TLdifEntryView& view) {
            if (view.IsChange) {
                return;
            }
            const auto found = byDn.find(view.Dn);
            if (found == byDn.end() || ++found->second.Count > 1) {
                return;
            }
            const TLdifAccountLines lines = AccountLines(view);
            const auto text = [](const TLdifLineView* line) {
                return line == nullptr ? TDirectoryText()
                                       : TDirectoryText(std::string(line->Value));
            };
            const auto place = [](const TLdifLineView* line) {
                return line == nullptr
                           ? TLinePlace{}
                           : TLinePlace{line->Begin, line->End, line->BreakEnd,
                                        std::string(line->Type), std::string(line->Raw)};
            };
            TTarget& target = found->second;
            target.Login = text(lines.Login);
            target.FullName = text(lines.FullName);
            target.UsrComment = text(lines.UsrComment);
            target.FullNameLine = place(lines.FullName);
            target.UsrCommentLine = place(lines.UsrComment);
            target.End = view.End;
        },
        fault,
        [&](std::string_view piece) {
            read.Add(piece);
            shape.Observe(piece);
            return work.Advance(piece.size());
        });
}

// The edits that make the correction of `write` in the entry `target`.
void PlanWrite(const TFileShape& shape, const TTarget& target, TAccountWrite& write,
               std::vector<TEdit>& edits) {
    if (write.Info.FullName != write.Info.Read.FullName) {
        write.Info.Read.FullNameLine = target.FullNameLine.Raw;
        PlanMember(shape, target, target.FullNameLine, "displayName", write.Info.FullName,
                   write.Info.FullNameLine, edits);
    }
    if (write.Info.UsrComment != write.Info.Read.UsrComment) {
        write.Info.Read.UsrCommentLine = target.UsrCommentLine.Raw;
        PlanMember(shape, target, target.UsrCommentLine, "comment", write.Info.UsrComment,
                   write.Info.UsrCommentLine, edits);
    }
}

// Replaces the locked file with its copy with `edits` made, provided it still
// holds the bytes `read` saw: 0 or a Windows status, the file unchanged then
// (ErrorCancelled when the listener stopped the run).
int RewriteFile(TLockedFile& lock, std::vector<TEdit>& edits, const TContentHash& read,
                TFileWork& work) {
    // Two insertions at one place keep their order.
    std::stable_sort(edits.begin(), edits.end(),
                     [](const TEdit& a, const TEdit& b) { return a.begin < b.begin; });
    return lock.Replace([&](const TByteSink& sink) -> int {
        TEditedCopy copy(edits, sink);
        TContentHash copied;
        bool sent = true;
        bool stopped = false;
        const int readStatus = lock.ReadPieces([&](std::string_view piece) {
            copied.Add(piece);
            stopped = !work.Advance(piece.size());
            sent = !stopped && copy.Piece(piece);
            return sent;
        });
        if (stopped) {
            return ErrorCancelled;
        }
        if (readStatus != ErrorSuccess || !sent || !copy.Finish()) {
            return readStatus != ErrorSuccess ? readStatus : ErrorWriteFault;
        }
        // Changed under the lock by a writer that does not take it.
        return copied.Value() == read.Value() ? ErrorSuccess : ErrorRevisionMismatch;
    });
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
    // The file is parsed as it is read; the record of each login asked for
    // goes straight into its place. Logins are compared with case ignored,
    // as the directory does.
    struct TFound {
        std::size_t Count = 0; // entries with this login
        std::size_t First = 0; // the first login of the call with this key
    };
    std::unordered_map<std::string, TFound> byLogin;
    byLogin.reserve(logins.size());
    for (std::size_t i = 0; i < logins.size(); ++i) {
        byLogin.try_emplace(UpperAscii(logins[i]), TFound{0, i});
    }
    std::string key;
    TLdifFault fault;
    const auto readPieces = [this](const TByteSink& onPiece) {
        return ReadFilePieces(Path, onPiece);
    };
    const int status = ParseInPieces(
        readPieces,
        [&](const TLdifEntryView& view) {
            const TLdifLineView* login = view.IsChange ? nullptr : view.Find("sAMAccountName");
            if (login == nullptr) {
                return;
            }
            key = UpperAscii(login->Value);
            const auto found = byLogin.find(key);
            if (found != byLogin.end() && ++found->second.Count == 1) {
                infos[found->second.First] = LdifRecord(view);
            }
        },
        fault);
    if (status != ErrorSuccess) {
        infos.assign(logins.size(), TUserInfo3{});
        statuses.assign(logins.size(), status);
        return;
    }
    statuses.assign(logins.size(), NerrUserNotFound);
    for (std::size_t i = 0; i < logins.size(); ++i) {
        const TFound& found = byLogin.at(UpperAscii(logins[i]));
        if (found.Count > 1) {
            infos[i] = TUserInfo3{}; // none of the entries is the one asked for
            statuses[i] = ErrorDsNameErrorNotUnique;
        } else if (found.Count == 1) {
            if (i != found.First) {
                infos[i] = infos[found.First]; // the same login asked again
            }
            statuses[i] = ErrorSuccess;
        }
    }
}

std::string TLdifAccountDatabase::WhyNotWritable() const {
    const int status = ReplaceableStatus(Path);
    if (status == ErrorSuccess) {
        return {};
    }
    std::string why = Win1252("Le fichier annuaire ") + Utf8ToWindows1252Exact(Path) +
                      Win1252(" ne peut pas être réécrit : ") + SystemErrorText(status);
    if (status == ErrorAccessDenied) {
        why += Win1252(" (il est en lecture seule, appartient à un autre utilisateur, root par "
                       "exemple, ou son dossier n'est pas modifiable)");
    }
    return why + Win1252(". Rien n'a été écrit : donnez-vous le droit d'écrire le fichier et son "
                         "dossier, ou lancez la commande en tant que leur propriétaire.");
}

int TLdifAccountDatabase::UserSetInfo(std::string_view login, const TUserInfo3& info) {
    TAccountWrite write{std::string(login), ChangeOf(info)};
    UserSetInfos(std::span(&write, 1), NoWriteListener());
    return write.Status;
}

void TLdifAccountDatabase::UserSetInfos(std::span<TAccountWrite> writes, TWriteListener& listener) {
    // The lock is held for the whole run: another writer's corrections would
    // be lost otherwise, and the run is never written without it. The file
    // is read twice under it, piece by piece: once to check and plan the
    // corrections, once to copy it with them made; a fingerprint of the
    // first reading makes sure the second one copies the same bytes.
    TTargets byDn;
    for (const TAccountWrite& write : writes) {
        byDn.try_emplace(write.Info.Read.Key);
    }
    TLockedFile lock;
    int status = LockDirectoryFile(Path, lock);
    TFileWork work(listener, lock.Held() ? lock.Size() : 0);
    TFileShape shape;
    TContentHash read;
    if (status == ErrorSuccess) {
        status = ReadTargets(lock, byDn, shape, read, work);
        if (status == ErrorCancelled) {
            return; // stopped by the user: nothing was sent
        }
    }

    // Each correction is checked against the file and planned; the first
    // refusal ends the run, the ones before it are written.
    std::vector<TAccountWrite*> planned;
    std::vector<TEdit> edits;
    for (TAccountWrite& write : writes) {
        if (!listener.KeepSending()) {
            break;
        }
        if (status == ErrorSuccess) {
            status = CheckStillAsRead(byDn, write.Login, write.Info);
        }
        TTarget* target = status == ErrorSuccess ? &byDn.at(write.Info.Read.Key) : nullptr;
        // An entry already changed in this run no longer holds what was read.
        if (target != nullptr && target->Touched) {
            status = ErrorRevisionMismatch;
        }
        if (status != ErrorSuccess) {
            write.Status = status;
            write.Answered = true;
            listener.Finished(write);
            break;
        }
        target->Touched = true;
        PlanWrite(shape, *target, write, edits);
        planned.push_back(&write);
    }
    if (planned.empty() || !listener.AboutToSend(planned)) {
        return;
    }
    int written = ErrorSuccess;
    if (!edits.empty()) {
        written = RewriteFile(lock, edits, read, work);
        // The file is no longer what was read; whether or not the write
        // went through, the next read takes it as it is.
        Index.Clear();
    }
    if (written == ErrorSuccess) {
        listener.Committed();
    }
    for (TAccountWrite* write : planned) {
        // Stopped before the swap: the file is as it was, none was made.
        write->Status = written == ErrorCancelled ? WriteNotSent : written;
        write->Answered = true;
        listener.Finished(*write);
    }
}
