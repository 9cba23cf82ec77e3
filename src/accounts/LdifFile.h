// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// One attribute line of an entry as the parser hands it out: where it lies in
// the text, its type and its value. The views hold until the call that hands
// the entry out returns.
struct TLdifLineView {
    std::size_t Begin = 0;    // first byte of the line
    std::size_t End = 0;      // after its last byte, continuation lines included
    std::size_t BreakEnd = 0; // after its line break (End at the end of the file)
    std::string_view Type;    // attribute type as written, options included
    std::string_view Value;   // decoded value
    std::string_view Raw;     // the line as written, folded as it was, without its line break
};

struct TLdifEntryView {
    std::string_view Dn;
    std::span<const TLdifLineView> Attributes; // every line but comments, dn excluded
    std::size_t End = 0;                       // after the entry's last line break
    bool IsChange = false;                     // a change record, not an entry

    // The first value of an attribute (case-insensitive type, no options).
    const TLdifLineView* Find(std::string_view type) const;
};

// The same, owning its texts: for callers that keep every entry.
struct TLdifLine {
    std::size_t Begin = 0;
    std::size_t End = 0;
    std::size_t BreakEnd = 0;
    std::string Type;
    std::string Value;
};

struct TLdifEntry {
    std::string Dn;
    std::vector<TLdifLine> Attributes;
    std::size_t End = 0;
    bool IsChange = false;

    const TLdifLine* Find(std::string_view type) const;
};

// Where LDIF text is wrong and what is wrong there.
struct TLdifFault {
    std::size_t Line = 0; // the physical line, from 1
    std::string What;     // French, Windows-1252: "un octet nul", ...
};

// Parses LDIF text, handing each entry to `onEntry` as soon as it is read,
// without a heap string per line: 0, or ErrorInvalidData with `fault` set to
// the first fault (the entries before it have been handed out). Nothing is
// printed.
using TLdifEntryHandler = std::function<void(const TLdifEntryView&)>;
int ParseLdif(std::string_view text, const TLdifEntryHandler& onEntry, TLdifFault& fault);
// The same, keeping every entry.
int ParseLdif(std::string_view text, std::vector<TLdifEntry>& entries, TLdifFault& fault);

// Where a piece of a larger LDIF text starts: its offset and the number of
// lines before it, and whether a record has come yet (the "version:" line
// may open only the first).
struct TLdifPlace {
    std::size_t Offset = 0;
    std::size_t Line = 0;
    bool FirstRecord = true;
};
// Parses such a piece, which ends where a record ends, with the places of
// the whole text; `place` then tells where the next piece starts.
int ParseLdif(std::string_view text, const TLdifEntryHandler& onEntry, TLdifFault& fault,
              TLdifPlace& place);

// Parses LDIF text that comes in pieces of any size (a file read piece by
// piece), as ParseLdif parses it whole: each entry is handed out once its
// record is complete, with its places in the whole text; its views last
// until the handler returns. Only the record being read is held.
class TLdifStreamParser {
public:
    explicit TLdifStreamParser(TLdifEntryHandler onEntry) : OnEntry(std::move(onEntry)) {}

    // 0, or ErrorInvalidData with `fault` set: nothing more may be fed then.
    int Feed(std::string_view piece, TLdifFault& fault);
    // After the last piece: parses what is left.
    int Finish(TLdifFault& fault);

private:
    // After the last blank line of Pending, or 0.
    std::size_t CompleteRecordsEnd() const;

    TLdifEntryHandler OnEntry;
    std::string Pending;     // the text from the first record not yet parsed
    std::size_t Scanned = 0; // how much of Pending holds no blank line
    TLdifPlace Place;
};

// "type: value" or "type:: base64" as LDIF writes it, without a line break.
std::string LdifAttributeLine(std::string_view type, std::string_view value);

// Whether `line`, an attribute line as a file spelled it (folded with
// `lineBreak` and a space, or on one line; no line break of its own), is
// attribute `type` (case ignored) holding exactly `value`: then it may be
// written back instead of LdifAttributeLine's spelling.
bool LdifLineHolds(std::string_view line, std::string_view lineBreak, std::string_view type,
                   std::string_view value);
