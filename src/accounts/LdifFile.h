#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// An LDIF file kept as its bytes, with where each entry's lines lie, so that
// one value can be replaced without touching any other byte.
struct TLdifLine {
    std::size_t Begin = 0;    // first byte of the line
    std::size_t End = 0;      // after its last byte, continuation lines included
    std::size_t BreakEnd = 0; // after its line break (End at the end of the file)
    std::string Type;         // attribute type as written, options included
    std::string Value;        // decoded value
};

struct TLdifEntry {
    std::string Dn;
    std::vector<TLdifLine> Attributes; // every line but comments, dn excluded
    std::size_t End = 0;               // after the entry's last line break
    bool IsChange = false;             // a change record, not an entry

    // The first value of an attribute (case-insensitive type, no options).
    const TLdifLine* Find(std::string_view type) const;
};

// Where LDIF text is wrong and what is wrong there.
struct TLdifFault {
    std::size_t Line = 0; // the physical line, from 1
    std::string What;     // French, Windows-1252: "un octet nul", ...
};

// Parses LDIF text: 0, or ErrorInvalidData with `fault` set to the first
// fault. Nothing is printed.
int ParseLdif(const std::string& text, std::vector<TLdifEntry>& entries, TLdifFault& fault);
// The same, with only the fault's line.
int ParseLdif(const std::string& text, std::vector<TLdifEntry>& entries, std::size_t& line);

// "type: value" or "type:: base64" as LDIF writes it, without a line break.
std::string LdifAttributeLine(std::string_view type, std::string_view value);
