// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "accounts/LdifIndex.h"

#include <algorithm>
#include <charconv>

#include "system/ContentHash.h"
#include "system/PageMemory.h"
#include "text/SystemError.h"

// Turns parsed LDIF entries into account records, either one at a time or through a packed index
// of a whole reading. Read sends every piece to the fingerprint and to the stream parser, whose
// handler, Add, copies the texts of normal accounts into large blocks. Record rebuilds an account
// from its offset and lengths, and LetGoBefore frees accounts from the front while their numbering
// stays the same. AccountLines decides for both paths what counts as a normal account.
TLdifAccountLines AccountLines(const TLdifEntryView& view) {
    TLdifAccountLines lines;
    lines.Login = view.Find("sAMAccountName");
    lines.FullName = view.Find("displayName");
    lines.UsrComment = view.Find("comment");
    lines.Comment = view.Find("description");
    // Flags are looked at only when there is a login, so NormalAccount implies a non-null Login,
    // which Add relies on.
    if (const TLdifLineView* flags = view.Find("userAccountControl");
        lines.Login != nullptr && flags != nullptr) {
        const std::string_view text = flags->Value;
        const char* const end = text.data() + text.size();
        long long value = 0;
        // std::from_chars takes a minus sign but no plus, so a leading plus is stepped over:
        // "+512" gives 512.
        const std::size_t sign = text.starts_with('+') ? 1 : 0;
        const auto [stop, error] = std::from_chars(text.data() + sign, end, value);
        // The number must fill the whole value: "512x" stops early and the entry is no normal
        // account.
        if (!text.empty() && error == std::errc{} && stop == end && (value & UfNormalAccount)) {
            // A negative number keeps its low 32 bits: -2147483136 becomes 2147484160.
            lines.Flags = static_cast<std::uint32_t>(value);
            lines.NormalAccount = true;
        }
    }
    return lines;
}

TUserInfo3 LdifRecord(const TLdifEntryView& view) {
    const TLdifAccountLines lines = AccountLines(view);
    // A missing line gives no text at all, which stays distinct from a line with an empty value.
    const auto text = [](const TLdifLineView* line) {
        return line == nullptr ? TDirectoryText() : TDirectoryText(std::string(line->Value));
    };
    TUserInfo3 info;
    info.Name = lines.Login == nullptr ? std::string() : std::string(lines.Login->Value);
    info.Flags = lines.NormalAccount ? lines.Flags : 0;
    info.FullName = text(lines.FullName);
    info.UsrComment = text(lines.UsrComment);
    info.Comment = text(lines.Comment);
    info.Read = {std::string(view.Dn), *info.Name, info.FullName, info.UsrComment, {}, {}};
    return info;
}

namespace {

// Blocks of at least this size: a few allocations for a whole directory.
constexpr std::size_t BlockSize = std::size_t{4} << 20;

} // namespace

int TLdifIndex::Read(const TPieceReader& readPieces, TLdifFault& fault) {
    Clear();
    TContentHash fingerprint;
    TLdifStreamParser parser([this](const TLdifEntryView& view) { Add(view); });
    // The parser's status is kept apart from the reader's, because the sink can only answer
    // whether to go on.
    int parsed = ErrorSuccess;
    int status = readPieces([&](std::string_view piece) {
        fingerprint.Add(piece);
        parsed = parser.Feed(piece, fault);
        return parsed == ErrorSuccess;
    });
    if (status == ErrorSuccess) {
        // Finish runs only when every Feed succeeded; it hands out a last record that no blank
        // line closed.
        status = parsed != ErrorSuccess ? parsed : parser.Finish(fault);
    }
    if (status != ErrorSuccess) {
        // Accounts added before the fault are dropped, so a failed reading leaves nothing behind.
        Clear();
        return status;
    }
    BytesFingerprint = fingerprint.Value();
    HoldsReading = true;
    return ErrorSuccess;
}

int TLdifIndex::Read(std::string_view bytes, TLdifFault& fault) {
    const auto readPieces = [bytes](const TByteSink& onPiece) {
        onPiece(bytes);
        return ErrorSuccess;
    };
    return Read(readPieces, fault);
}

// The local takes the old contents and frees them on return; the second assignment resets the
// plain members, which a move leaves unchanged.
void TLdifIndex::Clear() {
    // Not `*this = {}`: containers assigned empty ones may keep their memory.
    TLdifIndex released = std::move(*this);
    *this = TLdifIndex{};
}

void TLdifIndex::Add(const TLdifEntryView& view) {
    if (view.IsChange) {
        return;
    }
    const TLdifAccountLines lines = AccountLines(view);
    if (!lines.NormalAccount) {
        return;
    }
    // The order must be that of TText, since Record finds each text by its position here.
    const std::array<const std::string_view*, TextCount> texts = {
        &view.Dn, &lines.Login->Value, lines.FullName == nullptr ? nullptr : &lines.FullName->Value,
        lines.UsrComment == nullptr ? nullptr : &lines.UsrComment->Value,
        lines.Comment == nullptr ? nullptr : &lines.Comment->Value};
    std::size_t size = 0;
    for (const std::string_view* text : texts) {
        size += text == nullptr ? 0 : text->size();
    }
    // An account is never split: with 100 bytes left, one of 150 opens a new block, and the 100
    // stay unused. Appending thus never reallocates a block.
    if (Blocks.empty() || Blocks.back().capacity() - Blocks.back().size() < size) {
        Blocks.emplace_back().reserve(std::max(BlockSize, size));
        // A directory that needs more than one block is a large one: its
        // blocks then take a page fault per 2 MB rather than per 4 KB.
        if (Blocks.size() > 1) {
            AdviseHugePages(Blocks.back().data(), Blocks.back().capacity());
        }
    }
    std::string& block = Blocks.back();
    TAccount account;
    account.Block = static_cast<std::uint32_t>(Blocks.size() - 1);
    account.Offset = static_cast<std::uint32_t>(block.size());
    account.Flags = lines.Flags;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // Absent marks a missing text, while length 0 is a present but empty one.
        account.Lengths[i] =
            texts[i] == nullptr ? Absent : static_cast<std::uint32_t>(texts[i]->size());
        if (texts[i] != nullptr) {
            block += *texts[i];
        }
    }
    Accounts.push_back(account);
}

// The index counts from the start of the reading and must lie from FirstKept up to AccountCount:
// with 1000 let go, 1003 is Accounts[3].
TUserInfo3 TLdifIndex::Record(std::size_t index) const {
    const TAccount& account = Accounts[index - FirstKept];
    std::array<TDirectoryText, TextCount> texts;
    // Only the first offset is stored. From 100, lengths 20, 5, Absent, 0, 7 put the texts at 100,
    // 120, none, 125 and 125.
    std::size_t at = account.Offset;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (account.Lengths[i] != Absent) {
            texts[i].emplace(Blocks[account.Block], at, account.Lengths[i]);
            at += account.Lengths[i];
        }
    }
    TUserInfo3 info;
    info.Name = std::move(texts[Login]);
    info.Flags = account.Flags;
    info.FullName = std::move(texts[FullName]);
    info.UsrComment = std::move(texts[UsrComment]);
    info.Comment = std::move(texts[Comment]);
    // Add always stores a DN and a login, so both can be dereferenced here.
    info.Read = {std::move(*texts[Dn]), *info.Name, info.FullName, info.UsrComment, {}, {}};
    return info;
}

void TLdifIndex::LetGoBefore(std::size_t account) {
    if (account <= FirstKept) {
        return;
    }
    HoldsReading = false;
    // A number past the end is cut to the count: 400 with 100 let go and 250 read removes 150.
    const std::size_t count = std::min(account, AccountCount()) - FirstKept;
    Accounts.erase(Accounts.begin(), Accounts.begin() + static_cast<std::ptrdiff_t>(count));
    FirstKept += count;
    // The blocks before the first account kept hold nothing it needs.
    const std::size_t firstBlock = Accounts.empty() ? Blocks.size() : Accounts.front().Block;
    // Emptied blocks keep their place in the vector, because the accounts left refer to blocks by
    // index.
    for (std::size_t block = 0; block < firstBlock; ++block) {
        std::string().swap(Blocks[block]); // an assignment could keep the memory
    }
}
