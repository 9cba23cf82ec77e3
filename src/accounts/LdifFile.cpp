#include "accounts/LdifFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <lber.h>
#include <ldif.h>

#include "text/SystemError.h"
#include "text/TextCompare.h"
#include "text/TextFile.h"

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

// Decodes one unfolded "type: value" line with libldap's LDIF reader.
// Values taken from a URL ("type:< file://...") are refused: a file must not
// make the program read other files.
bool ParseAttribute(const std::string& text, std::string& type, std::string& value) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0) {
        return false;
    }
    if (colon + 1 < text.size() && text[colon + 1] == '<') {
        return false;
    }
    std::string buffer = text;
    berval typeValue{};
    berval valueValue{};
    int freeValue = 0;
    if (ldif_parse_line2(buffer.data(), &typeValue, &valueValue, &freeValue) != 0) {
        return false;
    }
    type.assign(typeValue.bv_val, typeValue.bv_len);
    if (valueValue.bv_val != nullptr) {
        value.assign(valueValue.bv_val, valueValue.bv_len);
    } else {
        value.clear();
    }
    if (freeValue != 0) {
        ber_memfree(valueValue.bv_val);
    }
    return true;
}

} // namespace

int ParseLdif(const std::string& text, std::vector<TLdifEntry>& entries, std::size_t& line) {
    entries.clear();
    line = 0;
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
            if (!ParseAttribute(record[index].text, type, value) || !SameTextAscii(type, "dn")) {
                line = record[index].number;
                return false;
            }
            entry.Dn = value;
            for (++index; index < record.size(); ++index) {
                const TLogicalLine& logical = record[index];
                if (logical.comment) {
                    continue;
                }
                TLdifLine attribute;
                if (!ParseAttribute(logical.text, attribute.Type, attribute.Value)) {
                    line = logical.number;
                    return false;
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
        if (content.find('\0') != std::string_view::npos) {
            line = number;
            return ErrorInvalidData;
        }
        if (content.empty()) {
            if (!closeRecord()) {
                return ErrorInvalidData;
            }
        } else if (content[0] == ' ') {
            if (record.empty()) {
                line = number;
                return ErrorInvalidData;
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
