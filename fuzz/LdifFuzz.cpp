// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// Any file read as an LDIF directory: parsed without a crash, a hang or a
// word on standard error; whatever parses is written back, entry by entry,
// as the directory writes a line, and reads back the same; and the account
// index of the file holds the same texts as the entries parsed in full.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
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
    TLdifIndex index;
    if (index.Read(text, fault) != 0) {
        std::abort();
    }
    const auto same = [&index](const TLdifIndex::TTextAt& at, const TLdifLine* line) {
        const auto held = index.Text(at);
        return line == nullptr ? !held : held && *held == line->Value;
    };
    std::size_t indexed = 0;
    for (const TLdifEntry& entry : entries) {
        if (entry.IsChange) {
            continue;
        }
        if (indexed >= index.Entries().size()) {
            std::abort();
        }
        const TLdifIndex::TEntry& at = index.Entries()[indexed++];
        if (index.Text(at.Dn) != entry.Dn || !same(at.Login, entry.Find("sAMAccountName")) ||
            !same(at.FullName, entry.Find("displayName")) ||
            !same(at.UsrComment, entry.Find("comment")) ||
            !same(at.Comment, entry.Find("description")) || at.End != entry.End) {
            std::abort();
        }
    }
    if (indexed != index.Entries().size()) {
        std::abort();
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
