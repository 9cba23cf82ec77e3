// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "forms/HelpPage.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "text/Windows1252.h"

namespace {

// Colours: 1 blue, 2 brown; backgrounds: 3 light orange, 4 light grey.
constexpr const char* Header = "{\\rtf1\\ansi\\ansicpg1252\\deff0"
                               "{\\fonttbl{\\f0\\fswiss Tahoma;}{\\f1\\fswiss Arial;}"
                               "{\\f2\\fmodern Courier New;}}"
                               "{\\colortbl;\\red0\\green0\\blue255;\\red136\\green85\\blue51;"
                               "\\red255\\green204\\blue153;\\red238\\green238\\blue238;}"
                               "\\viewkind4\\uc1\\pard\\f0\\fs18 ";

// Font sizes are in half-points: 12 px is 9 pt at 96 dpi.
std::string OpenTag(const std::string& tag, bool centred) {
    // Goes after \pard in each tag below, because \pard resets the paragraph's alignment.
    const std::string align = centred ? "\\qc" : "";
    if (tag == "h1") {
        // The space at the end closes the last control word and is not shown. Without it, a
        // heading starting with "2" would turn \highlight3 into \highlight32.
        return "\\pard\\sb120\\sa120" + align + "\\cbpat3\\f1\\fs36\\b\\cf1\\highlight3 ";
    }
    if (tag == "h2") {
        return "\\pard\\sb120\\sa80\\li480" + align + "\\f1\\fs30\\b\\i\\cf1\\highlight4 ";
    }
    if (tag == "h3") {
        return "\\pard\\sb80\\sa60\\li720" + align + "\\fs24\\b\\cf2 ";
    }
    if (tag == "p") {
        return "\\pard\\sa120" + align + " ";
    }
    if (tag == "li") {
        // The first line starts 240 twips left of the 480 indent, so the bullet hangs at 240 and
        // wrapped lines align at 480.
        return "\\pard\\sa40\\fi-240\\li480\\bullet\\tab ";
    }
    if (tag == "b") {
        return "\\b ";
    }
    if (tag == "i") {
        return "\\i ";
    }
    if (tag == "code") {
        return "\\f2 ";
    }
    if (tag == "br") {
        return "\\line ";
    }
    return {};
}

std::string CloseTag(const std::string& tag) {
    if (tag == "h1" || tag == "h2" || tag == "h3") {
        // Character formatting outlives the paragraph, since \pard does not reset it; without this
        // the text after a heading would stay large, bold and coloured. One reset serves the three
        // levels, turning off some things h3 never turned on.
        return "\\highlight0\\cf0\\b0\\i0\\f0\\fs18\\par\n";
    }
    if (tag == "p" || tag == "li") {
        return "\\par\n";
    }
    if (tag == "b") {
        return "\\b0 ";
    }
    if (tag == "i") {
        return "\\i0 ";
    }
    if (tag == "code") {
        return "\\f0 ";
    }
    return {};
}

// The character an entity names, or 0 when unknown.
char32_t EntityCodePoint(const std::string& name) {
    // Built once, at the first call. The lookup is case-sensitive, which keeps eacute and Eacute
    // apart.
    static const std::map<std::string, char32_t> entities{
        {"nbsp", 0xA0},    {"laquo", 0xAB},    {"raquo", 0xBB},   {"amp", '&'},
        {"lt", '<'},       {"gt", '>'},        {"quot", '"'},     {"eacute", 0xE9},
        {"egrave", 0xE8},  {"agrave", 0xE0},   {"ccedil", 0xE7},  {"ecirc", 0xEA},
        {"Eacute", 0xC9},  {"ge", 0x2265},     {"le", 0x2264},    {"ndash", 0x2013},
        {"mdash", 0x2014}, {"hellip", 0x2026}, {"rsquo", 0x2019}, {"euro", 0x20AC}};
    if (!name.empty() && name[0] == '#') {
        // Decimal references: "#233" gives 233, é. A hexadecimal one such as "#xE9" parses as 0
        // and so counts as unknown.
        const long code = std::strtol(name.c_str() + 1, nullptr, 10);
        return code > 0 && code < 0x110000 ? static_cast<char32_t>(code) : 0;
    }
    const auto found = entities.find(name);
    return found != entities.end() ? found->second : 0;
}

void AppendText(std::string& rtf, unsigned char byte) {
    // These three characters are RTF syntax and need a backslash to appear as text.
    if (byte == '\\' || byte == '{' || byte == '}') {
        rtf += '\\';
        rtf += static_cast<char>(byte);
    } else if (byte == 0xA0) {
        rtf += "\\~";
    } else if (byte >= 0x80) {
        char escaped[8];
        // Byte 0xE9 becomes \'e9, read in the code page 1252 that Header declares. Four characters
        // and the final null fit in the buffer.
        std::snprintf(escaped, sizeof escaped, "\\'%02x", byte);
        rtf += escaped;
    } else {
        rtf += static_cast<char>(byte);
    }
}

// A character named by an entity: its byte in the RTF's code page, or a
// Unicode escape (with "?" for a reader without Unicode) where it has none.
void AppendCharacter(std::string& rtf, char32_t character) {
    const int byte = character < 0x80 || (character >= 0xA0 && character < 0x100)
                         ? static_cast<int>(character)
                         : Windows1252ByteOf(character);
    if (byte >= 0) {
        AppendText(rtf, static_cast<unsigned char>(byte));
    } else if (character <= 0xFFFF) {
        rtf += "\\u" + std::to_string(static_cast<std::int16_t>(character)) + "?";
    } else {
        rtf += '?';
    }
}

} // namespace

// One pass over the page, where each branch moves `i` on by itself: a tag becomes control words,
// an entity a character, and other text is escaped byte by byte. Nothing is written before the
// body tag, which keeps the title and style sheet of the head out of the RTF.
std::string HelpPageRtf(std::string_view html) {
    std::string rtf = Header;
    bool inBody = false;
    // Starts true so that white space at the top of the body is dropped.
    bool lastWasSpace = true;
    for (std::size_t i = 0; i < html.size();) {
        const char c = html[i];
        if (c == '<') {
            const std::size_t end = html.find('>', i);
            if (end == std::string_view::npos) {
                // A tag that never closes ends the conversion; the RTF group is still closed
                // below.
                break;
            }
            const std::string_view inside = html.substr(i + 1, end - i - 1);
            const bool closing = !inside.empty() && inside[0] == '/';
            std::string tag;
            // The name ends at the first character that is not a letter or digit, so <P
            // class="titre"> gives "p". A comment or doctype gives an empty name, for which
            // OpenTag returns nothing.
            for (std::size_t j = closing ? 1 : 0;
                 j < inside.size() && std::isalnum(static_cast<unsigned char>(inside[j])); ++j) {
                tag += static_cast<char>(std::tolower(static_cast<unsigned char>(inside[j])));
            }
            if (tag == "body") {
                inBody = !closing;
            } else if (inBody) {
                const bool centred = inside.find("titre") != std::string_view::npos;
                rtf += closing ? CloseTag(tag) : OpenTag(tag, centred);
                // A block starts without a space; around bold or italic
                // words the spaces of the text stay.
                if (tag != "b" && tag != "i" && tag != "code") {
                    lastWasSpace = true;
                }
            }
            i = end + 1;
            continue;
        }
        if (!inBody) {
            ++i;
            continue;
        }
        if (c == '&') {
            const std::size_t end = html.find(';', i);
            // Limits the name to eight characters, so a bare "&" in a sentence does not swallow
            // text up to a distant semicolon. When the limit or the lookup fails, the "&" falls
            // through and is written as ordinary text.
            if (end != std::string_view::npos && end - i < 10) {
                const char32_t character =
                    EntityCodePoint(std::string(html.substr(i + 1, end - i - 1)));
                if (character != 0) {
                    AppendCharacter(rtf, character);
                    lastWasSpace = false;
                    i = end + 1;
                    continue;
                }
            }
        }
        // White space runs, line breaks included, are one space, as in HTML.
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
            if (!lastWasSpace) {
                rtf += ' ';
                lastWasSpace = true;
            }
            ++i;
            continue;
        }
        AppendText(rtf, static_cast<unsigned char>(c));
        lastWasSpace = false;
        ++i;
    }
    // Closes the group that Header opened with {\rtf1.
    rtf += "}";
    return rtf;
}

std::string HelpPageForWindows(std::string_view html) {
    // The page names the Linux program's places; Windows has its own.
    const std::pair<std::string_view, std::string_view> places[] = {
        {"~/.local/state/concordix/journal.jsonl", "%LOCALAPPDATA%\\Concordix\\journal.jsonl"},
        {"concordix ANNUAIRE --undo", "concordix.exe ANNUAIRE --undo"},
    };
    std::string page(html);
    for (const auto& [linuxPlace, windowsPlace] : places) {
        // The search resumes after the inserted text, so a replacement is never itself searched.
        for (std::size_t at = page.find(linuxPlace); at != std::string::npos;
             at = page.find(linuxPlace, at + windowsPlace.size())) {
            page.replace(at, linuxPlace.size(), windowsPlace);
        }
    }
    return page;
}
