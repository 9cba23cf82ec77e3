// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "accounts/AccountDatabase.h"
#include "accounts/LdifFile.h"

// What the account database takes of an entry: its lines of the login, the
// full name, the user comment and the comment (null when absent), and
// whether it is a normal account: a login and the normal-account bit in
// its flags, a whole decimal number as the directory writes it.
struct TLdifAccountLines {
    const TLdifLineView* Login = nullptr;
    const TLdifLineView* FullName = nullptr;
    const TLdifLineView* UsrComment = nullptr;
    const TLdifLineView* Comment = nullptr;
    std::uint32_t Flags = 0;
    bool NormalAccount = false;
};
TLdifAccountLines AccountLines(const TLdifEntryView& view);

// The record of an entry, as a get returns it: a normal account with its
// flags, anything else with flags 0.
TUserInfo3 LdifRecord(const TLdifEntryView& view);

// An LDIF file read once: its bytes, and for each entry what the account
// database needs of it (its DN, login, flags, names and comments, and where
// the two lines a correction rewrites lie), as places in those bytes rather
// than copies. 100 000 accounts take about the file's size again.
class TLdifIndex {
public:
    // A text of the file: where it lies in the file's bytes, or in the
    // index's own store when the file folds or base64-encodes it.
    struct TTextAt {
        std::size_t Offset = 0;
        std::uint32_t Length = 0;
        enum class TFrom : std::uint8_t { Absent, File, Store } From = TFrom::Absent;
    };

    // An attribute line: where it lies and its type as written.
    struct TLineAt {
        std::size_t Begin = 0;
        std::size_t End = 0;
        std::size_t BreakEnd = 0;
        TTextAt Type; // Absent when the entry has no such line
    };

    struct TEntry {
        TTextAt Dn, Login, FullName, UsrComment, Comment;
        TLineAt FullNameLine, UsrCommentLine;
        std::size_t End = 0;        // after the entry's last line break
        std::uint32_t Flags = 0;    // userAccountControl, when it is a number
        bool NormalAccount = false; // a login and the normal-account bit
    };

    // Takes the file's bytes and indexes them: 0, or ErrorInvalidData with
    // `fault` set (the index is then empty).
    int Read(std::string bytes, TLdifFault& fault);

    // Lets go of everything read, memory included.
    void Clear();

    const std::string& Bytes() const { return FileBytes; }
    // Entries that are not change records, in the file's order.
    const std::vector<TEntry>& Entries() const { return AllEntries; }
    // The indexes of the normal accounts among them.
    const std::vector<std::uint32_t>& Accounts() const { return AccountEntries; }

    std::optional<std::string_view> Text(const TTextAt& at) const;
    std::string String(const TTextAt& at) const { return std::string(Text(at).value_or("")); }
    TDirectoryText DirectoryText(const TTextAt& at) const;

    // The record of an entry, as a get returns it: a normal account with
    // its flags, anything else with flags 0.
    TUserInfo3 Record(const TEntry& entry) const;

private:
    void Add(const TLdifEntryView& view);
    TTextAt Keep(std::string_view text);

    std::string FileBytes;
    std::string Store;
    std::vector<TEntry> AllEntries;
    std::vector<std::uint32_t> AccountEntries;
};
