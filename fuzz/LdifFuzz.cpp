// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// Any file read as an LDIF directory: parsed without a crash, a hang or a
// word on standard error; whatever parses is written back, entry by entry,
// as the directory writes a line, and reads back the same; and the account
// index of the file, read in pieces, holds the records of a whole parse.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "accounts/LdifFile.h"
#include "accounts/LdifIndex.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<TLdifEntry> entries;
    TLdifFault fault;
    if (ParseLdif(text, entries, fault) != 0) {
        if (fault.Line == 0 || fault.What.empty()) {
            std::abort(); // every fault says where and what
        }
        return 0;
    }
    // The index, fed in pieces of a size the input chooses, holds the
    // records of the normal accounts that a parse of the whole text gives.
    std::vector<TUserInfo3> records;
    if (ParseLdif(
            text,
            [&records](const TLdifEntryView& view) {
                if (!view.IsChange && AccountLines(view).NormalAccount) {
                    records.push_back(LdifRecord(view));
                }
            },
            fault) != 0) {
        std::abort();
    }
    const std::size_t pieceSize = size == 0 ? 1 : data[0] % 64 + 1;
    TLdifIndex index;
    const auto readPieces = [&text, pieceSize](const TByteSink& onPiece) {
        for (std::size_t at = 0; at < text.size(); at += pieceSize) {
            if (!onPiece(std::string_view(text).substr(at, pieceSize))) {
                break;
            }
        }
        return 0;
    };
    if (index.Read(readPieces, fault) != 0 || index.AccountCount() != records.size()) {
        std::abort();
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
        const TUserInfo3 indexed = index.Record(i);
        const TUserInfo3& parsed = records[i];
        if (indexed.Name != parsed.Name || indexed.Flags != parsed.Flags ||
            indexed.FullName != parsed.FullName || indexed.UsrComment != parsed.UsrComment ||
            indexed.Comment != parsed.Comment || indexed.Read.Key != parsed.Read.Key ||
            indexed.Read.Name != parsed.Read.Name ||
            indexed.Read.FullName != parsed.Read.FullName ||
            indexed.Read.UsrComment != parsed.Read.UsrComment) {
            std::abort();
        }
    }
    std::string written;
    for (const TLdifEntry& entry : entries) {
        written += LdifAttributeLine("dn", entry.Dn) + "\n";
        for (const TLdifLine& line : entry.Attributes) {
            if (line.Begin > line.End || line.End > line.BreakEnd || line.BreakEnd > text.size()) {
                std::abort();
            }
            written += LdifAttributeLine(line.Type, line.Value) + "\n";
        }
        written += "\n";
    }
    std::vector<TLdifEntry> again;
    if (ParseLdif(written, again, fault) != 0 || again.size() != entries.size()) {
        std::abort();
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (again[i].Dn != entries[i].Dn ||
            again[i].Attributes.size() != entries[i].Attributes.size()) {
            std::abort();
        }
        for (std::size_t j = 0; j < entries[i].Attributes.size(); ++j) {
            if (again[i].Attributes[j].Type != entries[i].Attributes[j].Type ||
                again[i].Attributes[j].Value != entries[i].Attributes[j].Value) {
                std::abort();
            }
        }
    }
    return 0;
}
