// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "accounts/LdifFile.h"

#include <algorithm>
#include <cstdlib>

#include "text/Base64.h"
#include "text/SystemError.h"
#include "text/TextCompare.h"
#include "text/TextFile.h"
#include "text/Windows1252.h"

namespace {

template <class Line> const Line* FindLine(std::span<const Line> lines, std::string_view type) {
    for (const Line& line : lines) {
        if (SameTextAscii(line.Type, type)) {
            return &line;
        }
    }
    return nullptr;
}

} // namespace

const TLdifLineView* TLdifEntryView::Find(std::string_view type) const {
    return FindLine(Attributes, type);
}

const TLdifLine* TLdifEntry::Find(std::string_view type) const {
    return FindLine(std::span<const TLdifLine>(Attributes), type);
}

namespace {

// A line with its continuation lines: its unfolded text lies in the file
// (Folded false) or, once a continuation line came, in the record's buffer.
struct TLogicalLine {
    std::size_t begin = 0, end = 0, breakEnd = 0, number = 0;
    std::size_t unfoldedAt = 0, unfoldedSize = 0; // in the record's buffer
    bool folded = false;
    bool comment = false;
};

bool IsLdifSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsTypeCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

// A name, or an OID, then options: "cn", "2.5.4.3", "displayName;lang-fr".
bool IsAttributeDescription(std::string_view type) {
    const std::size_t semicolon = type.find(';');
    const std::string_view name = type.substr(0, semicolon);
    if (name.empty()) {
        return false;
    }
    const bool oid = name[0] >= '0' && name[0] <= '9';
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool digit = c >= '0' && c <= '9';
        if (oid ? !(digit || (c == '.' && i > 0 && name[i - 1] != '.' && i + 1 < name.size()))
                : !IsTypeCharacter(c)) {
            return false;
        }
    }
    if (semicolon == std::string_view::npos) {
        return true;
    }
    std::string_view options = type.substr(semicolon + 1);
    for (;;) {
        const std::size_t next = options.find(';');
        const std::string_view option = options.substr(0, next);
        if (option.empty()) {
            return false;
        }
        for (const char c : option) {
            if (!IsTypeCharacter(c)) {
                return false;
            }
        }
        if (next == std::string_view::npos) {
            return true;
        }
        options.remove_prefix(next + 1);
    }
}

// Reads one unfolded "type: value" or "type:: base64" line the way libldap's
// LDIF reader does, without its diagnostics on standard error. Values taken
// from a URL ("type:< file://...") are refused: a file must not make the
// program read other files. A base64 value is decoded into `decoded`, and
// `value` is then empty; a plain value is a view of `text` (no carriage
// return is left inside: the reader refused them). On a fault, `problem`
// says what is wrong.
// An attribute name as a message shows it: printable ASCII and tabs as they
// are, any other byte as \xHH, so that a terminal never receives its escape
// sequences.
std::string ShownName(std::string_view type) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string shown;
    for (const char c : type) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 0x20 && byte < 0x7F && c != '\\') || c == '\t') {
            shown += c;
        } else {
            shown += "\\x";
            shown += Hex[byte >> 4];
            shown += Hex[byte & 0xF];
        }
    }
    return shown;
}

bool ParseAttribute(std::string_view text, std::string_view& type, std::string_view& value,
                    bool& base64, std::string& decoded, std::string& problem) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        problem = "il manque le deux-points entre le nom de l’attribut et sa valeur";
        return false;
    }
    std::size_t typeEnd = colon;
    while (typeEnd > 0 && IsLdifSpace(text[typeEnd - 1])) {
        --typeEnd;
    }
    if (typeEnd == 0) {
        problem = "le nom de l’attribut manque avant le deux-points";
        return false;
    }
    type = text.substr(0, typeEnd);
    if (!IsAttributeDescription(type)) {
        problem = "le nom d’attribut « " + ShownName(type) + " » n’est pas valide";
        return false;
    }
    std::size_t pos = colon + 1;
    if (pos < text.size() && text[pos] == '<') {
        problem = "une valeur prise dans un fichier (« :< ») n’est pas acceptée";
        return false;
    }
    base64 = pos < text.size() && text[pos] == ':';
    pos += base64 ? 1 : 0;
    while (pos < text.size() && IsLdifSpace(text[pos])) {
        ++pos;
    }
    value = text.substr(pos);
    if (base64) {
        if (!DecodeBase64(value, decoded)) {
            problem = "la valeur de « " + ShownName(type) + " » n’est pas du base64 valide";
            return false;
        }
        value = {};
    }
    return true;
}

// Gathers the lines of one record, then hands the entry out. Its buffers are
// kept from one record to the next, so that a file costs a few allocations,
// not a few per line.
class TRecordReader {
public:
    TRecordReader(std::string_view text, const TLdifEntryHandler& onEntry, TLdifPlace& place)
        : Text(text), OnEntry(onEntry), Place(place) {}

    bool Empty() const { return Lines.empty(); }

    void Add(std::size_t begin, std::size_t end, std::size_t breakEnd, std::size_t number) {
        TLogicalLine line;
        line.begin = begin;
        line.end = end;
        line.breakEnd = breakEnd;
        line.number = number;
        line.comment = Text[begin] == '#';
        Lines.push_back(line);
    }

    // A continuation line, its leading space removed, joins the last line.
    void Continue(std::string_view more, std::size_t end, std::size_t breakEnd) {
        TLogicalLine& line = Lines.back();
        if (!line.folded) {
            line.folded = true;
            line.unfoldedAt = Unfolded.size();
            Unfolded.append(Text.substr(line.begin, line.end - line.begin));
        }
        Unfolded.append(more);
        line.unfoldedSize = Unfolded.size() - line.unfoldedAt;
        line.end = end;
        line.breakEnd = breakEnd;
    }

    // Parses the record and hands its entry out: false on a fault, with
    // `line` and `problem` saying where and what.
    bool Close(std::size_t& line, std::string& problem) {
        const bool ok = CloseRecord(line, problem);
        Lines.clear();
        Unfolded.clear();
        DecodedValues.clear();
        return ok;
    }

private:
    std::string_view TextOf(const TLogicalLine& line) const {
        if (line.folded) {
            return std::string_view(Unfolded).substr(line.unfoldedAt, line.unfoldedSize);
        }
        return Text.substr(line.begin, line.end - line.begin);
    }

    // The value of a parsed line: a view, or where it lies in DecodedValues (which
    // may still grow, so views into it are taken at the end).
    struct TParsed {
        TLdifLineView view;
        bool base64 = false;
        std::size_t decodedAt = 0, decodedSize = 0;
    };

    bool ParseLine(const TLogicalLine& logical, TParsed& parsed, std::string& problem) {
        if (!ParseAttribute(TextOf(logical), parsed.view.Type, parsed.view.Value, parsed.base64,
                            DecodedOne, problem)) {
            return false;
        }
        if (parsed.base64) {
            parsed.decodedAt = DecodedValues.size();
            parsed.decodedSize = DecodedOne.size();
            DecodedValues += DecodedOne;
        }
        parsed.view.Raw = Text.substr(logical.begin, logical.end - logical.begin);
        parsed.view.Begin = Place.Offset + logical.begin;
        parsed.view.End = Place.Offset + logical.end;
        parsed.view.BreakEnd = Place.Offset + logical.breakEnd;
        return true;
    }

    std::string_view Decoded(const TParsed& parsed) const {
        return parsed.base64
                   ? std::string_view(DecodedValues).substr(parsed.decodedAt, parsed.decodedSize)
                   : parsed.view.Value;
    }

    bool CloseRecord(std::size_t& line, std::string& problem) {
        std::size_t index = 0;
        while (index < Lines.size() && Lines[index].comment) {
            ++index;
        }
        if (Place.FirstRecord && index < Lines.size() &&
            TextOf(Lines[index]).starts_with("version:")) {
            ++index;
            while (index < Lines.size() && Lines[index].comment) {
                ++index;
            }
        }
        if (index == Lines.size()) {
            return true;
        }
        Place.FirstRecord = false;
        TParsed dn;
        if (!ParseLine(Lines[index], dn, problem)) {
            line = Lines[index].number;
            return false;
        }
        if (!SameTextAscii(dn.view.Type, "dn")) {
            line = Lines[index].number;
            problem = "une entrée doit commencer par « dn: »";
            return false;
        }
        Parsed.clear();
        bool isChange = false;
        for (++index; index < Lines.size(); ++index) {
            if (Lines[index].comment) {
                continue;
            }
            TParsed attribute;
            if (!ParseLine(Lines[index], attribute, problem)) {
                line = Lines[index].number;
                return false;
            }
            isChange = isChange || SameTextAscii(attribute.view.Type, "changetype");
            Parsed.push_back(attribute);
        }
        Views.clear();
        for (const TParsed& attribute : Parsed) {
            Views.push_back(attribute.view);
            Views.back().Value = Decoded(attribute);
        }
        TLdifEntryView entry;
        entry.Dn = Decoded(dn);
        entry.Attributes = Views;
        entry.End = Place.Offset + Lines.back().breakEnd;
        entry.IsChange = isChange;
        OnEntry(entry);
        return true;
    }

    std::string_view Text;
    const TLdifEntryHandler& OnEntry;
    TLdifPlace& Place;
    std::vector<TLogicalLine> Lines;
    std::string Unfolded;      // the folded lines of the record, unfolded
    std::string DecodedValues; // the base64 values of the record, decoded
    std::string DecodedOne;    // the value being decoded
    std::vector<TParsed> Parsed;
    std::vector<TLdifLineView> Views;
};

} // namespace

int ParseLdif(std::string_view text, std::vector<TLdifEntry>& entries, TLdifFault& fault) {
    entries.clear();
    return ParseLdif(
        text,
        [&entries](const TLdifEntryView& view) {
            TLdifEntry entry{std::string(view.Dn), {}, view.End, view.IsChange};
            for (const TLdifLineView& line : view.Attributes) {
                entry.Attributes.push_back({line.Begin, line.End, line.BreakEnd,
                                            std::string(line.Type), std::string(line.Value)});
            }
            entries.push_back(std::move(entry));
        },
        fault);
}

int ParseLdif(std::string_view text, const TLdifEntryHandler& onEntry, TLdifFault& fault) {
    TLdifPlace place;
    return ParseLdif(text, onEntry, fault, place);
}

int ParseLdif(std::string_view text, const TLdifEntryHandler& onEntry, TLdifFault& fault,
              TLdifPlace& place) {
    fault = TLdifFault{};
    std::string problem; // UTF-8
    const auto faultAt = [&](std::size_t number, std::string what) {
        fault.Line = place.Line + number;
        fault.What = Win1252(what);
        return ErrorInvalidData;
    };
    TRecordReader record(text, onEntry, place);
    std::size_t pos = 0;
    std::size_t number = 0;
    while (pos < text.size()) {
        ++number;
        std::size_t lineEnd = text.find('\n', pos);
        const std::size_t breakEnd = lineEnd == std::string_view::npos ? text.size() : lineEnd + 1;
        if (lineEnd == std::string_view::npos) {
            lineEnd = text.size();
        }
        std::size_t contentEnd = lineEnd;
        if (contentEnd > pos && text[contentEnd - 1] == '\r') {
            --contentEnd;
        }
        const std::string_view content = text.substr(pos, contentEnd - pos);
        if (content.find('\0') != std::string_view::npos) {
            return faultAt(number, "un octet nul");
        }
        if (content.find('\r') != std::string_view::npos) {
            return faultAt(number, "un retour chariot seul (CR) : les lignes du LDIF finissent par "
                                   "LF ou CR LF");
        }
        if (content.empty()) {
            std::size_t line = 0;
            if (!record.Close(line, problem)) {
                return faultAt(line, problem);
            }
        } else if (content[0] == ' ') {
            if (record.Empty()) {
                return faultAt(number, "une ligne de suite (commençant par une espace) sans "
                                       "ligne avant elle");
            }
            record.Continue(content.substr(1), contentEnd, breakEnd);
        } else {
            record.Add(pos, contentEnd, breakEnd, number);
        }
        pos = breakEnd;
    }
    std::size_t line = 0;
    if (!record.Close(line, problem)) {
        return faultAt(line, problem);
    }
    place.Offset += text.size();
    place.Line += number;
    return ErrorSuccess;
}

std::size_t TLdifStreamParser::CompleteRecordsEnd() const {
    // A blank line is LF or CR LF right after a line break.
    for (std::size_t i = Pending.size(); i-- > Scanned;) {
        if (Pending[i] != '\n' || i == 0) {
            continue;
        }
        if (Pending[i - 1] == '\n' ||
            (i >= 2 && Pending[i - 1] == '\r' && Pending[i - 2] == '\n')) {
            return i + 1;
        }
    }
    return 0;
}

int TLdifStreamParser::Feed(std::string_view piece, TLdifFault& fault) {
    Pending += piece;
    const std::size_t end = CompleteRecordsEnd();
    Scanned = Pending.size();
    if (end == 0) {
        return ErrorSuccess;
    }
    const int status = ParseLdif(std::string_view(Pending).substr(0, end), OnEntry, fault, Place);
    Pending.erase(0, end);
    Scanned = Pending.size();
    return status;
}

int TLdifStreamParser::Finish(TLdifFault& fault) {
    const int status = ParseLdif(Pending, OnEntry, fault, Place);
    Pending.clear();
    Scanned = 0;
    return status;
}

namespace {

bool IsPrintableAscii(unsigned char c) {
    return c >= 0x20 && c <= 0x7E;
}

bool IsVisibleAscii(unsigned char c) {
    return c > 0x20 && c <= 0x7E;
}

// Whether a value is written as it stands rather than in base64: printable
// ASCII only, not starting with a space, ':' or '<' nor ending with a space,
// and not a password or a ";binary" value, which are always encoded.
bool WrittenAsItStands(std::string_view type, std::string_view value) {
    const auto first = static_cast<unsigned char>(value.front());
    const auto last = static_cast<unsigned char>(value.back());
    if (!IsVisibleAscii(first) || first == ':' || first == '<' || !IsVisibleAscii(last) ||
        type.find(";binary") != std::string_view::npos || SameTextAscii(type, "userPassword") ||
        SameTextAscii(type, "2.5.4.35")) {
        return false;
    }
    return std::all_of(value.begin(), value.end(),
                       [](char c) { return IsPrintableAscii(static_cast<unsigned char>(c)); });
}

} // namespace

// Never folded: a line of any length is one line, as the LDIF files this
// program rewrites have always been written.
std::string LdifAttributeLine(std::string_view type, std::string_view value) {
    std::string line(type);
    if (value.empty()) {
        return line + ":";
    }
    if (WrittenAsItStands(type, value)) {
        return line.append(": ").append(value);
    }
    return line.append(":: ").append(EncodeBase64(value));
}

bool LdifLineHolds(std::string_view line, std::string_view lineBreak, std::string_view type,
                   std::string_view value) {
    // Unfolded: each line break must be the file's, followed by the space of
    // a continuation; any other is refused, so no line can be slipped in.
    std::string unfolded;
    const std::string fold = std::string(lineBreak) + " ";
    for (std::size_t at = 0; at < line.size();) {
        const std::size_t next = line.find(fold, at);
        unfolded.append(line.substr(at, next == std::string_view::npos ? next : next - at));
        at = next == std::string_view::npos ? line.size() : next + fold.size();
    }
    if (unfolded.empty() || unfolded.find_first_of("\r\n") != std::string::npos ||
        unfolded.front() == '#' || unfolded.front() == ' ') {
        return false;
    }
    std::string_view writtenType;
    std::string_view written;
    bool base64 = false;
    std::string decoded;
    std::string problem;
    if (!ParseAttribute(unfolded, writtenType, written, base64, decoded, problem) ||
        !SameTextAscii(writtenType, type)) {
        return false;
    }
    return (base64 ? std::string_view(decoded) : written) == value;
}
