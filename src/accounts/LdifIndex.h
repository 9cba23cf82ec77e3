// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "accounts/AccountDatabase.h"
#include "accounts/LdifFile.h"
#include "system/WholeFile.h"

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

// The normal accounts of an LDIF file read once, as an enumeration hands
// them out: each one's DN, login, full name, user comment, comment and
// flags, with a fingerprint of the bytes they were read from. The file is
// parsed as it is read, piece by piece, and only those texts are kept,
// packed in large blocks: 100 000 accounts take about two thirds of the
// file's size, and growing never copies what is already held.
class TLdifIndex {
public:
    // Reads bytes piece by piece into a sink: 0, or the status of reading.
    using TPieceReader = std::function<int(const TByteSink& onPiece)>;

    // Reads and indexes the bytes: 0, or the status of reading them, or
    // ErrorInvalidData with `fault` set. On a failure the index is empty.
    int Read(const TPieceReader& readPieces, TLdifFault& fault);
    int Read(std::string_view bytes, TLdifFault& fault);

    // Lets go of everything read, memory included.
    void Clear();

    // Whether the index holds the whole of a reading: Read succeeded since
    // the last Clear, and nothing of it was let go.
    bool Held() const { return HoldsReading; }
    // The fingerprint (TContentHash) of the bytes of that reading.
    std::uint64_t Fingerprint() const { return BytesFingerprint; }

    // The accounts read, those let go included.
    std::size_t AccountCount() const { return FirstKept + Accounts.size(); }
    // The first account whose texts are still held.
    std::size_t FirstAccountKept() const { return FirstKept; }
    // The record of an account that is still held, as a get returns it.
    TUserInfo3 Record(std::size_t account) const;

    // Lets go of the texts of the accounts before `account`, which an
    // enumeration has handed out, so that they are not held beside the
    // caller's copies; the index no longer holds a whole reading then.
    void LetGoBefore(std::size_t account);

private:
    // The texts of an account, one after the other in one block.
    enum TText { Dn, Login, FullName, UsrComment, Comment, TextCount };
    static constexpr std::uint32_t Absent = UINT32_MAX;

    struct TAccount {
        std::uint32_t Block = 0;
        std::uint32_t Offset = 0;
        std::uint32_t Flags = 0;
        std::array<std::uint32_t, TextCount> Lengths{}; // Absent for a missing text
    };

    void Add(const TLdifEntryView& view);

    std::vector<std::string> Blocks; // each filled up to its capacity, never beyond
    std::deque<TAccount> Accounts;   // from the account FirstKept on
    std::size_t FirstKept = 0;
    std::uint64_t BytesFingerprint = 0;
    bool HoldsReading = false;
};
