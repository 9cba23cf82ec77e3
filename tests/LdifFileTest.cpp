// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "accounts/LdifFile.h"

#include <gtest/gtest.h>

#include "text/SystemError.h"
#include "text/Windows1252.h"

namespace {

// Each fault is found on its line, said in French, and nothing of libldap's
// own diagnostics reaches standard error.
TEST(LdifFileTest, FaultsSayWhatAndWhere) {
    const struct {
        const char* Name;
        // A std::string rather than a const char*, because the "NUL byte" text must be built with
        // its length, 23: a length taken from the terminator would stop after "comment: a" and the
        // case would test nothing.
        std::string Text;
        std::size_t Line;
        const char* What; // UTF-8, a part of the message
    } cases[] = {
        {"no dn", "version: 1\n\nsAMAccountName: a\n", 3, "« dn: »"},
        {"continuation first", " dn: x\n", 1, "ligne de suite"},
        {"no colon", "dn: CN=a\nsAMAccountName\n", 2, "deux-points"},
        {"no type", "dn: CN=a\n: a\n", 2, "nom de l’attribut manque"},
        {"type not a name", "dn: CN=a\n\t# x: 1\n", 2, "« \t# x » n’est pas valide"},
        {"type with a space", "dn: CN=a\ndisplay name: 1\n", 2, "n’est pas valide"},
        {"type with an escape sequence", "dn: CN=a\nx\x1B]0;pwn\x07\x7F: 1\n", 2,
         "« x\\x1B]0;pwn\\x07\\x7F » n’est pas valide"},
        {"empty option", "dn: CN=a\ncn;: 1\n", 2, "n’est pas valide"},
        {"value from a URL", "dn: CN=a\ncomment:< file:///etc/passwd\n", 2, "« :< »"},
        {"NUL byte", std::string("dn: CN=a\n\ncomment: a\0b\n", 23), 3, "octet nul"},
        {"bad base64", "dn: CN=a\n\n\ndn: CN=b\ncomment:: !!!!\n", 5, "base64"},
        {"base64 cut short", "dn: CN=a\ncomment:: QUJ\n", 2, "base64"},
        {"space inside base64", "dn: CN=a\ncomment:: QUJD QUJD\n", 2, "base64"},
        {"padding then a digit", "dn: CN=a\ncomment:: QQ=A\n", 2, "base64"},
        {"base64 after padding", "dn: CN=a\ncomment:: QQ==QQ==\n", 2, "base64"},
        {"folded base64 fault", "dn: CN=a\ncomment:: QU\n J!\n", 2, "base64"},
        {"CR-only line ends", "dn: CN=a\rsAMAccountName: a\ruserAccountControl: 512\r", 1,
         "retour chariot seul"},
        {"CR-only after good lines", "dn: CN=a\n\ndn: CN=b\rcomment: x\r\n", 3,
         "retour chariot seul"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<TLdifEntry> entries;
        TLdifFault fault;
        // The capture has to start before the parse and be ended by GetCapturedStderr before the
        // next turn, since GoogleTest allows one stderr capture at a time. The check between them
        // is an EXPECT, not an ASSERT, so a wrong status cannot leave the test with the capture
        // still open.
        testing::internal::CaptureStderr();
        EXPECT_EQ(ParseLdif(c.Text, entries, fault), ErrorInvalidData);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(fault.Line, c.Line);
        // The message is in Windows-1252 while the expected parts are UTF-8, so it is converted
        // before the search; otherwise the accents, guillemets and the typographic apostrophe
        // would not match. The control bytes of a bad type must appear spelled out, as \x1B or
        // \x07, not raw.
        EXPECT_NE(Windows1252ToUtf8(fault.What).find(c.What), std::string::npos)
            << Windows1252ToUtf8(fault.What);
    }
}

// Every entry with its places as one parse gives them, or the fault.
struct TParsed {
    // Zero lets the feeding go on; the first other status ends it and is the one kept.
    int Status = 0;
    std::vector<TLdifEntry> Entries;
    // Stays 0 when no fault was set, as real lines start at 1.
    std::size_t FaultLine = 0;
};

// Feeds the text in consecutive pieces, then finishes the parse, gathering the entries as the
// parser hands them out. Ten bytes with a size of 3 give pieces of 3, 3, 3 and 1 bytes. For a text
// that is not empty, size must be above zero, or the loop would not advance.
TParsed ParseInPiecesOf(std::string_view text, std::size_t size) {
    TParsed parsed;
    TLdifStreamParser parser([&parsed](const TLdifEntryView& view) {
        // The texts of the view are copied into strings that the entry owns, because the result is
        // compared after the parser is gone.
        TLdifEntry entry{std::string(view.Dn), {}, view.End, view.IsChange};
        for (const TLdifLineView& line : view.Attributes) {
            entry.Attributes.push_back({line.Begin, line.End, line.BreakEnd, std::string(line.Type),
                                        std::string(line.Value)});
        }
        parsed.Entries.push_back(std::move(entry));
    });
    TLdifFault fault;
    for (std::size_t at = 0; at < text.size() && parsed.Status == 0; at += size) {
        parsed.Status = parser.Feed(text.substr(at, size), fault);
    }
    // Only Finish tells the parser that no more text comes, which settles an entry such as
    // "comment: last" that has neither a line end nor a blank line after it. It is skipped after a
    // failed Feed, so the first fault stands.
    if (parsed.Status == 0) {
        parsed.Status = parser.Finish(fault);
    }
    parsed.FaultLine = fault.Line;
    return parsed;
}

// A text read in pieces of any size parses as the whole text does: the same
// entries at the same places, the same fault on the same line, the
// "version:" line only at the start.
TEST(LdifFileTest, PiecesParseAsTheWholeText) {
    // The texts mix CR LF with LF, and put a fold, a base64 value, a change entry, a second
    // "version:", a fault after a good entry and a lone CR where the cuts can fall on them.
    const std::string texts[] = {
        "version: 1\r\n\r\n# c\r\ndn: CN=a,DC=t\r\nsAMAccountName: a\r\n"
        "displayName:: w6lsw6h2ZQ==\r\ndescription: long\r\n  folded\r\n\r\n\r\n"
        "dn: CN=b\r\nchangetype: modify\r\n\r\ndn: CN=c\ncomment: last",
        "# only a comment\n\nversion: 1\n\ndn: CN=a\ncomment: x\n\nversion: 2\n",
        "dn: CN=a\ncomment: x\n\n\ndn: CN=b\ncomment:: !!!!\n",
        "dn: CN=a\n\n \n",
        "dn: CN=a\n\ndn: CN=b\rcomment: x\r\n",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        // One piece holding the whole text is the reference. It is first tied to ParseLdif by
        // status and fault line, with ASSERT, since comparing the smaller pieces to a wrong
        // reference would prove nothing.
        const TParsed whole = ParseInPiecesOf(text, text.size());
        std::vector<TLdifEntry> entries;
        TLdifFault fault;
        ASSERT_EQ(whole.Status, ParseLdif(text, entries, fault));
        ASSERT_EQ(whole.FaultLine, fault.Line);
        // A size of 1 cuts between any two bytes, so also between CR and LF, inside a fold and
        // inside a base64 group; the larger sizes move the cuts elsewhere.
        for (const std::size_t size : {1, 2, 3, 5, 17}) {
            SCOPED_TRACE(size);
            const TParsed pieces = ParseInPiecesOf(text, size);
            EXPECT_EQ(pieces.Status, whole.Status);
            EXPECT_EQ(pieces.FaultLine, whole.FaultLine);
            // The counts must agree before the loop below indexes both lists; the same holds for
            // the attributes of each entry.
            ASSERT_EQ(pieces.Entries.size(), whole.Entries.size());
            for (std::size_t i = 0; i < whole.Entries.size(); ++i) {
                const TLdifEntry& a = pieces.Entries[i];
                const TLdifEntry& b = whole.Entries[i];
                EXPECT_EQ(a.Dn, b.Dn);
                EXPECT_EQ(a.End, b.End);
                EXPECT_EQ(a.IsChange, b.IsChange);
                ASSERT_EQ(a.Attributes.size(), b.Attributes.size());
                for (std::size_t j = 0; j < a.Attributes.size(); ++j) {
                    // These places are offsets in the whole text, not in the piece being fed, or
                    // they would differ from those of the single-piece parse.
                    EXPECT_EQ(a.Attributes[j].Begin, b.Attributes[j].Begin);
                    EXPECT_EQ(a.Attributes[j].End, b.Attributes[j].End);
                    EXPECT_EQ(a.Attributes[j].BreakEnd, b.Attributes[j].BreakEnd);
                    EXPECT_EQ(a.Attributes[j].Type, b.Attributes[j].Type);
                    EXPECT_EQ(a.Attributes[j].Value, b.Attributes[j].Value);
                }
            }
        }
    }
}

TEST(LdifFileTest, ReadsValuesAsLibldapDoes) {
    const std::string text = "version: 1\r\n\r\n# comment\r\ndn: CN=a,DC=t\r\n"
                             "sAMAccountName:   a \r\n"
                             "displayName;lang-fr :: w6lsw6h2ZQ==\r\n"
                             "comment:\r\n"
                             "description: long\r\n  folded\r\n";
    std::vector<TLdifEntry> entries;
    TLdifFault fault;
    ASSERT_EQ(ParseLdif(text, entries, fault), ErrorSuccess) << fault.Line;
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Dn, "CN=a,DC=t");
    // The version, the comment line and the dn are not counted as attributes, while "comment:"
    // with nothing after it is one, with an empty value.
    ASSERT_EQ(entries[0].Attributes.size(), 4u);
    // Spaces after the colon are skipped, but the one at the end belongs to the value.
    EXPECT_EQ(entries[0].Find("sAMAccountName")->Value, "a ");
    // The space before "::" is not part of the type, and the option stays in it.
    EXPECT_EQ(entries[0].Attributes[1].Type, "displayName;lang-fr");
    EXPECT_EQ(entries[0].Attributes[1].Value, "\xC3\xA9l\xC3\xA8ve");
    EXPECT_EQ(entries[0].Find("comment")->Value, "");
    // Unfolding takes away the line break and one space only: of the two spaces before "folded",
    // the second remains and separates the words.
    EXPECT_EQ(entries[0].Find("description")->Value, "long folded");
}

} // namespace

namespace {

// Each value is written as libldap's writer wrote it (these are its bytes):
// as it stands when it is printable ASCII that starts and ends with a
// visible character other than ':' or '<', in base64 otherwise and always
// for a password or a ";binary" value; never folded, however long.
TEST(LdifFileTest, WritesValuesAsLibldapDid) {
    const struct {
        const char* Name;
        std::string Type;
        // A std::string so that a NUL can be inside. The accented name is split into two literals
        // because 'a' is a hex digit and would otherwise be read as part of the \xA9 escape.
        std::string Value;
        std::string Line;
    } cases[] = {
        {"plain", "displayName", "DUPONT Jean", "displayName: DUPONT Jean"},
        {"empty", "comment", "", "comment:"},
        {"punctuation", "comment", "1;2;~;\"x\"", "comment: 1;2;~;\"x\""},
        {"colon inside", "comment", "a:b", "comment: a:b"},
        {"starts with a space", "comment", " a", "comment:: IGE="},
        {"ends with a space", "comment", "a ", "comment:: YSA="},
        {"starts with a colon", "comment", ":a", "comment:: OmE="},
        {"starts with less-than", "comment", "<a", "comment:: PGE="},
        {"only a space", "comment", " ", "comment:: IA=="},
        {"accent (UTF-8)", "displayName",
         "B\xC3\xA9"
         "atrice",
         "displayName:: QsOpYXRyaWNl"},
        {"line break", "comment", "a\nb", "comment:: YQpi"},
        {"tab", "comment", "a\tb", "comment:: YQli"},
        {"DEL", "comment", "a\x7F", "comment:: YX8="},
        {"NUL", "comment", std::string("a\0b", 3), "comment:: YQBi"},
        {"password", "userPassword", "secret", "userPassword:: c2VjcmV0"},
        {"password in capitals", "USERPASSWORD", "x", "USERPASSWORD:: eA=="},
        {"password by its OID", "2.5.4.35", "x", "2.5.4.35:: eA=="},
        {"binary option", "jpegPhoto;binary", "x", "jpegPhoto;binary:: eA=="},
        {"long, not folded", "comment", std::string(200, 'x'), "comment: " + std::string(200, 'x')},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Name);
        // The line comes back without a line end, and the type keeps the spelling it was given,
        // even where "USERPASSWORD" is recognised whatever its case. For " a", the bytes 20 61
        // become "IGE=".
        EXPECT_EQ(LdifAttributeLine(test.Type, test.Value), test.Line);
    }
}

// A spelling of the file's own is written back only when it is one line of
// the attribute, folded with the file's line breaks, holding the value.
TEST(LdifFileTest, ALineHoldsAValueOnlyAsOneLineOfItsAttribute) {
    const struct {
        const char* Name;
        std::string Line;
        // The line break of the file the line is meant for; a fold made with another one is
        // refused, even if the unfolded value would be right.
        std::string_view Break;
        bool Holds;
    } cases[] = {
        {"plain", "displayName: DUPONT Paul", "\n", true},
        {"folded", "displayName: DUPONT\n  Paul", "\n", true},
        {"folded with CR LF", "displayName: DUPONT\r\n  Paul", "\r\n", true},
        {"base64", "displayName:: RFVQT05UIFBhdWw=", "\n", true},
        {"after a tab", "DISPLAYNAME:\tDUPONT Paul", "\n", true},
        {"another value", "displayName: DUPONT Pierre", "\n", false},
        {"another attribute", "cn: DUPONT Paul", "\n", false},
        {"a line slipped in", "displayName: DUPONT Paul\nuserPassword: x", "\n", false},
        {"a fold of another file", "displayName: DUPONT\r\n  Paul", "\n", false},
        {"a comment", "# displayName: DUPONT Paul", "\n", false},
        {"a value from a file", "displayName:< file:///etc/passwd", "\n", false},
    };
    for (const auto& c : cases) {
        // The name matches whatever its case, and a tab after the colon is skipped like a space.
        // "DUPONT", a break and two spaces before "Paul" unfold to "DUPONT Paul", whereas a break
        // followed directly by "userPassword" starts a second attribute, so the line is refused.
        EXPECT_EQ(LdifLineHolds(c.Line, c.Break, "displayName", "DUPONT Paul"), c.Holds) << c.Name;
    }
}

} // namespace
