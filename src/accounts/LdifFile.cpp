#include "accounts/LdifFile.h"

#include <cstdlib>

#include <lber.h>
#include <ldif.h>

#include "text/Base64.h"
#include "text/SystemError.h"
#include "text/TextCompare.h"
#include "text/TextFile.h"
#include "text/Windows1252.h"

const TLdifLine* TLdifEntry::Find(std::string_view type) const {
    for (const TLdifLine& line : Attributes) {
        if (SameTextAscii(line.Type, type)) {
            return &line;
        }
    }
    return nullptr;
}

namespace {

struct TLogicalLine {
    std::size_t begin = 0, end = 0, breakEnd = 0, number = 0;
    std::string text; // unfolded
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
// program read other files. On a fault, `problem` says what is wrong.
bool ParseAttribute(const std::string& text, std::string& type, std::string& value,
                    std::string& problem) {
    const std::size_t begin = 0;
    const std::size_t colon = text.find(':', begin);
    if (colon == std::string::npos) {
        problem = "il manque le deux-points entre le nom de l’attribut et sa valeur";
        return false;
    }
    std::size_t typeEnd = colon;
    while (typeEnd > begin && IsLdifSpace(text[typeEnd - 1])) {
        --typeEnd;
    }
    if (typeEnd == begin) {
        problem = "le nom de l’attribut manque avant le deux-points";
        return false;
    }
    if (!IsAttributeDescription(std::string_view(text).substr(begin, typeEnd - begin))) {
        problem =
            "le nom d’attribut « " + text.substr(begin, typeEnd - begin) + " » n’est pas valide";
        return false;
    }
    std::size_t pos = colon + 1;
    const bool url = pos < text.size() && text[pos] == '<';
    const bool base64 = pos < text.size() && text[pos] == ':';
    if (url) {
        problem = "une valeur prise dans un fichier (« :< ») n’est pas acceptée";
        return false;
    }
    pos += base64 ? 1 : 0;
    while (pos < text.size() && IsLdifSpace(text[pos])) {
        ++pos;
    }
    std::string rest;
    rest.reserve(text.size() - pos);
    for (std::size_t i = pos; i < text.size(); ++i) {
        if (text[i] != '\r') {
            rest.push_back(text[i]);
        }
    }
    type.assign(text, begin, typeEnd - begin);
    if (base64) {
        if (!DecodeBase64(rest, value)) {
            problem = "la valeur de « " + type + " » n’est pas du base64 valide";
            return false;
        }
    } else {
        value = std::move(rest);
    }
    return true;
}

} // namespace

int ParseLdif(const std::string& text, std::vector<TLdifEntry>& entries, std::size_t& line) {
    TLdifFault fault;
    const int status = ParseLdif(text, entries, fault);
    line = fault.Line;
    return status;
}

int ParseLdif(const std::string& text, std::vector<TLdifEntry>& entries, TLdifFault& fault) {
    entries.clear();
    fault = TLdifFault{};
    std::size_t& line = fault.Line;
    std::string problem; // UTF-8
    const auto fail = [&](std::size_t number, std::string what) {
        line = number;
        problem = std::move(what);
        return false;
    };
    std::vector<TLogicalLine> record;
    bool firstRecord = true;

    auto closeRecord = [&]() -> bool {
        std::size_t index = 0;
        while (index < record.size() && record[index].comment) {
            ++index;
        }
        if (firstRecord && index < record.size() && record[index].text.rfind("version:", 0) == 0) {
            ++index;
            while (index < record.size() && record[index].comment) {
                ++index;
            }
        }
        if (index < record.size()) {
            firstRecord = false;
            TLdifEntry entry;
            std::string type;
            std::string value;
            if (!ParseAttribute(record[index].text, type, value, problem)) {
                return fail(record[index].number, problem);
            }
            if (!SameTextAscii(type, "dn")) {
                return fail(record[index].number, "une entrée doit commencer par « dn: »");
            }
            entry.Dn = value;
            for (++index; index < record.size(); ++index) {
                const TLogicalLine& logical = record[index];
                if (logical.comment) {
                    continue;
                }
                TLdifLine attribute;
                if (!ParseAttribute(logical.text, attribute.Type, attribute.Value, problem)) {
                    return fail(logical.number, problem);
                }
                if (SameTextAscii(attribute.Type, "changetype")) {
                    entry.IsChange = true;
                }
                attribute.Begin = logical.begin;
                attribute.End = logical.end;
                attribute.BreakEnd = logical.breakEnd;
                entry.Attributes.push_back(std::move(attribute));
            }
            entry.End = record.back().breakEnd;
            entries.push_back(std::move(entry));
        }
        record.clear();
        return true;
    };

    std::size_t pos = 0;
    std::size_t number = 0;
    while (pos < text.size()) {
        ++number;
        std::size_t lineEnd = text.find('\n', pos);
        const std::size_t breakEnd = lineEnd == std::string::npos ? text.size() : lineEnd + 1;
        if (lineEnd == std::string::npos) {
            lineEnd = text.size();
        }
        std::size_t contentEnd = lineEnd;
        if (contentEnd > pos && text[contentEnd - 1] == '\r') {
            --contentEnd;
        }
        const std::string_view content(text.data() + pos, contentEnd - pos);
        const auto faultAt = [&](std::string what) {
            fail(number, std::move(what));
            fault.What = Win1252(problem);
            return ErrorInvalidData;
        };
        if (content.find('\0') != std::string_view::npos) {
            return faultAt("un octet nul");
        }
        if (content.find('\r') != std::string_view::npos) {
            return faultAt("un retour chariot seul (CR) : les lignes du LDIF finissent par LF ou "
                           "CR LF");
        }
        if (content.empty()) {
            if (!closeRecord()) {
                fault.What = Win1252(problem);
                return ErrorInvalidData;
            }
        } else if (content[0] == ' ') {
            if (record.empty()) {
                return faultAt("une ligne de suite (commençant par une espace) sans ligne avant "
                               "elle");
            }
            record.back().text.append(content.substr(1));
            record.back().end = contentEnd;
            record.back().breakEnd = breakEnd;
        } else {
            TLogicalLine logical;
            logical.begin = pos;
            logical.end = contentEnd;
            logical.breakEnd = breakEnd;
            logical.number = number;
            logical.text.assign(content);
            logical.comment = content[0] == '#';
            record.push_back(std::move(logical));
        }
        pos = breakEnd;
    }
    if (!closeRecord()) {
        fault.What = Win1252(problem);
        return ErrorInvalidData;
    }
    return ErrorSuccess;
}

std::string LdifAttributeLine(std::string_view type, std::string_view value) {
    const std::string typeText(type);
    char* written = ldif_put_wrap(LDIF_PUT_VALUE, typeText.c_str(), value.data(), value.size(),
                                  LDIF_LINE_WIDTH_MAX);
    if (written == nullptr) {
        return {};
    }
    std::string line(written);
    ber_memfree(written);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    return line;
}
