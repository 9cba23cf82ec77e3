// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "text/NameText.h"

#include <array>
#include <cstdint>

namespace {

// What the scan does with one byte.
enum class Act : std::uint8_t {
    Keep,     // the byte stays
    Replace,  // overwritten by `first`
    Expand,   // overwritten by `first`, `second` inserted after it
    Delete,   // removed
    Optional, // kept when `bit` is in the option set, deleted otherwise
    Space,    // the space rule
};

struct Action {
    // The default matters: a table made with `{}` deletes every byte until an entry is set.
    Act act = Act::Delete;
    char first = 0;
    char second = 0;
    unsigned bit = 0;
};

using Table = std::array<Action, 256>;

constexpr Action Keep() {
    return {Act::Keep, 0, 0, 0};
}
constexpr Action Replace(char c) {
    return {Act::Replace, c, 0, 0};
}
constexpr Action Expand(char a, char b) {
    return {Act::Expand, a, b, 0};
}
constexpr Action Optional(unsigned bit) {
    return {Act::Optional, 0, 0, bit};
}

// Gives one action to each listed byte, replacing what the entry held, so a later call wins over
// an earlier one. The list cannot hold a NUL, as a view made from a literal stops there.
constexpr void Set(Table& table, std::string_view bytes, Action action) {
    for (char c : bytes) {
        // The cast is needed where char is signed: 0xC0 would otherwise be a negative index.
        table[static_cast<unsigned char>(c)] = action;
    }
}

// The ASCII half shared by both simplifications: everything deleted but
// letters and the optional classes.
constexpr void SetAsciiBase(Table& table) {
    table[' '] = {Act::Space, 0, 0, 0};
    table['\''] = Optional(KeepApostrophe);
    table['-'] = Optional(KeepHyphen);
    table['.'] = Optional(KeepPeriod);
    table['_'] = Optional(KeepUnderscore);
    for (int c = '0'; c <= '9'; ++c) {
        table[c] = Optional(KeepDigits);
    }
    for (int c = 'A'; c <= 'Z'; ++c) {
        table[c] = Keep();
    }
}

// Folds case and accents in one lookup, so that spellings differing only by these compare equal:
// 0xE9 and 0xC9 both give 'E', 0xE6 gives "AE".
constexpr Table MakeUpperTable() {
    // Bytes not set below, such as 0xD8 or 0xDF, stay on Delete and vanish from the result.
    Table t{};
    SetAsciiBase(t);
    t['['] = Optional(KeepBrackets);
    t[']'] = Optional(KeepBrackets);
    for (int c = 'a'; c <= 'z'; ++c) {
        t[c] = Replace(static_cast<char>(c - 0x20));
    }
    Set(t, "\xC0\xC1\xC2\xC3\xC4\xC5\xE0\xE1\xE2\xE3\xE4\xE5", Replace('A'));
    Set(t, "\xC6\xE6", Expand('A', 'E'));
    Set(t, "\xC7\xE7", Replace('C'));
    Set(t, "\xD0", Replace('D'));
    Set(t, "\xC8\xC9\xCA\xCB\xE8\xE9\xEA\xEB", Replace('E'));
    Set(t, "\xCC\xCD\xCE\xCF\xEC\xED\xEE\xEF", Replace('I'));
    Set(t, "\xD1\xF1", Replace('N'));
    Set(t, "\xD2\xD3\xD4\xD5\xD6\xF0\xF2\xF3\xF4\xF5\xF6", Replace('O'));
    Set(t, "\x8C\x9C", Expand('O', 'E'));
    Set(t, "\x8A\x9A", Replace('S'));
    Set(t, "\xD9\xDA\xDB\xDC\xF9\xFA\xFB\xFC", Replace('U'));
    Set(t, "\x9F\xDD\xFD\xFF", Replace('Y'));
    Set(t, "\x8E\x9E", Replace('Z'));
    return t;
}

// Keeps the case, so capital and small letters need separate entries: 0xC9 gives 'E', 0xE9 gives
// 'e'. It lists fewer accented letters than the upper table; 0xE1 or 0xF1, for instance, is
// deleted. Brackets are not set either, which is why KeepBrackets has no effect here.
constexpr Table MakeAsciiTable() {
    Table t{};
    SetAsciiBase(t);
    for (int c = 'a'; c <= 'z'; ++c) {
        t[c] = Keep();
    }
    Set(t, "\xC0\xC2\xC4", Replace('A'));
    Set(t, "\xC6", Expand('A', 'E'));
    Set(t, "\xC7", Replace('C'));
    Set(t, "\xC8\xC9\xCA\xCB", Replace('E'));
    Set(t, "\xCE\xCF", Replace('I'));
    Set(t, "\xD4\xD6", Replace('O'));
    Set(t, "\x8C", Expand('O', 'E'));
    Set(t, "\xD9\xDB\xDC", Replace('U'));
    Set(t, "\xE0\xE2\xE4", Replace('a'));
    Set(t, "\xE6", Expand('a', 'e'));
    Set(t, "\xE7", Replace('c'));
    Set(t, "\xE8\xE9\xEA\xEB", Replace('e'));
    Set(t, "\xEE\xEF", Replace('i'));
    Set(t, "\xF4\xF6", Replace('o'));
    Set(t, "\x9C", Expand('o', 'e'));
    Set(t, "\xF9\xFB\xFC", Replace('u'));
    return t;
}

// Works the other way round from the two tables above: everything is kept, accents and digits
// included, except what is listed.
constexpr Table MakeCleanTable() {
    Table t{};
    for (auto& action : t) {
        action = Keep();
    }
    // Starts at 1, so a NUL byte stays in the text.
    for (int c = 0x01; c <= 0x1F; ++c) {
        t[c] = {Act::Delete, 0, 0, 0};
    }
    // DEL, and the bytes that Windows-1252 leaves to the C1 control
    // characters, are control characters too.
    Set(t, "\x7F\x81\x8D\x8F\x90\x9D", {Act::Delete, 0, 0, 0});
    Set(t, "\"*,/;<>?[\\]{|}", {Act::Delete, 0, 0, 0});
    Set(t, "\x8C", Expand('O', 'E'));
    Set(t, "\x9C", Expand('o', 'e'));
    Set(t, "\xC6", Expand('A', 'E'));
    Set(t, "\xE6", Expand('a', 'e'));
    t[' '] = {Act::Space, 0, 0, 0};
    return t;
}

// Built at compile time, so the tables cost nothing at start-up and are ready for calls made
// during static initialisation.
constexpr Table UpperTable = MakeUpperTable();
constexpr Table AsciiTable = MakeAsciiTable();
constexpr Table CleanTable = MakeCleanTable();

enum class SpaceRule { Delete, Keep, Squeeze };

// The scan: the result is built left to right, which is the in-place rewrite
// of the original with the same outcome. A space under the squeeze rule is
// judged when it is reached: the result so far is final, the input after it
// is still raw. Short names stay in a stack buffer so that only the final
// string is made, and that one fits the small-string buffer.
std::string Scan(std::string_view text, const Table& table, unsigned options, SpaceRule spaces) {
    constexpr std::size_t StackSize = 128;
    char stack[StackSize];
    std::string heap;
    char* out = stack;
    // Expand can double the length, so twice the input is the worst case. 64 characters still fit
    // the stack buffer; 65 need 130 bytes and go to the heap. The loop writes without bounds
    // checks and relies on this: an action that writes more than two bytes would need a larger
    // factor.
    if (text.size() * 2 > StackSize) {
        heap.resize(text.size() * 2);
        out = heap.data();
    }
    std::size_t length = 0;
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size; ++i) {
        const char c = text[i];
        const Action& action = table[static_cast<unsigned char>(c)];
        switch (action.act) {
        case Act::Keep:
            out[length++] = c;
            break;
        case Act::Replace:
            out[length++] = action.first;
            break;
        case Act::Expand:
            out[length++] = action.first;
            out[length++] = action.second;
            break;
        case Act::Delete:
            break;
        case Act::Optional:
            if ((options & action.bit) != 0) {
                out[length++] = c;
            }
            break;
        case Act::Space:
            // Squeeze drops a space while nothing is written yet, at the end of the input, or
            // before another space, so the last one of a run is the one kept: "  A  B " gives "A
            // B".
            if (spaces == SpaceRule::Keep || (spaces == SpaceRule::Squeeze && length != 0 &&
                                              i + 1 < size && text[i + 1] != ' ')) {
                out[length++] = c;
            }
            break;
        }
    }
    return std::string(out, length);
}

// Squeeze is tested first, so it wins when both space bits are set; with neither, spaces are
// deleted.
SpaceRule SpaceRuleOf(unsigned options) {
    if ((options & SqueezeSpaces) != 0) {
        return SpaceRule::Squeeze;
    }
    return (options & KeepSpaces) != 0 ? SpaceRule::Keep : SpaceRule::Delete;
}

} // namespace

std::string NameToUpperAscii(std::string_view text, unsigned options) {
    return Scan(text, UpperTable, options, SpaceRuleOf(options));
}

std::string NameToAscii(std::string_view text, unsigned options) {
    return Scan(text, AsciiTable, options, SpaceRuleOf(options));
}

std::string CleanName(std::string_view text, bool squeezeSpaces) {
    // The options are 0 because the clean table has no Optional entry to consult them.
    return Scan(text, CleanTable, 0, squeezeSpaces ? SpaceRule::Squeeze : SpaceRule::Keep);
}

// Converts only ASCII, the letters led by 0xC3, Œ, œ and the euro sign; other characters are
// dropped without a substitute, so the result can be shorter in characters too. The lead byte
// alone decides how far to advance.
std::string Utf8ToWindows1252(std::string_view utf8) {
    std::string result;
    result.reserve(utf8.size());
    const std::size_t size = utf8.size();
    std::size_t i = 0;
    while (i < size) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            result += static_cast<char>(b);
            i += 1;
        } else if (b == 0xC3 || b == 0xC5) {
            // A sequence cut off by the end of the text ends the conversion, and what came before
            // it is returned.
            if (i + 1 >= size) {
                break;
            }
            const auto x = static_cast<unsigned char>(utf8[i + 1]);
            if (b == 0xC3) {
                // 0xC3 leads U+00C0 to U+00FF, where Windows-1252 has the same codes. For é, 0xC3
                // 0xA9: 0xA9 & 0x3F is 0x29, plus 0xC0 is 0xE9.
                result += static_cast<char>((x & 0x3F) + 0xC0);
            } else if (x == 0x92) {
                result += '\x8C';
            } else if (x == 0x93) {
                result += '\x9C';
            }
            i += 2;
        } else if (b == 0xE2) {
            if (i + 2 >= size) {
                break;
            }
            if (static_cast<unsigned char>(utf8[i + 1]) == 0x82 &&
                static_cast<unsigned char>(utf8[i + 2]) == 0xAC) {
                result += '\x80';
            }
            // All three bytes are skipped even when they are not the euro sign, so a typographic
            // apostrophe disappears.
            i += 3;
        } else if (b >= 0xC0 && b <= 0xDF) {
            i += 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            i += 3;
        } else {
            // Stray continuation bytes and leads from 0xF0 up are passed one at a time; a
            // four-byte character thus takes four turns and adds nothing.
            i += 1;
        }
    }
    return result;
}

// Moves the euro sign, Œ and œ to their Windows-1252 codes and leaves the other bytes as they are.
// It is one byte for one byte, so the copy is changed in place.
std::string Latin9ToWindows1252(std::string_view latin9) {
    std::string result(latin9);
    for (char& c : result) {
        switch (static_cast<unsigned char>(c)) {
        case 0xA4:
            c = '\x80';
            break;
        case 0xBC:
            c = '\x8C';
            break;
        case 0xBD:
            c = '\x9C';
            break;
        default:
            break;
        }
    }
    return result;
}

std::string JoinGivenNames(std::string_view first, std::string_view second,
                           std::string_view third) {
    std::string result(first);
    // Each name counts only if the one before it is present: "Jean", "", "Paul" gives "Jean", and
    // an empty first name gives an empty result.
    if (!first.empty() && !second.empty()) {
        result += ' ';
        result += second;
        if (!third.empty()) {
            result += ' ';
            result += third;
        }
    }
    return result;
}
