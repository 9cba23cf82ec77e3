// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "xml/XMLParser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

#include "support/TempFolder.h"
#include "text/SystemError.h"
#include "text/Windows1252.h"

namespace {

namespace fs = std::filesystem;

// What one load leaves to check, copied out together so that a table row is compared field by
// field. The document itself stays with the caller, whose tests go on to look at its tree, its
// declaration or its byte-order mark after the same load. Most tests go through Load with bytes in
// memory, and those of XMLFileTest go through LoadFromFile.
struct Loaded {
    int result;
    std::string message;
    int line;
};

Loaded Load(TXMLDoc& doc, const std::string& bytes) {
    // The message starts out non-empty on purpose: tests of accepted texts expect "", so a loader
    // that left the message untouched on success would be caught by the leftover "stale".
    std::string message = "stale";
    const int result = doc.LoadFromBytes(bytes, message);
    return {result, message, doc.Line()};
}

// " a0='0' a1='1' ...": as many different attributes.
std::string ManyAttributes(int count) {
    // Each attribute brings its own leading blank, so the result can follow "<a" directly: a count
    // of 2 gives " a0='0' a1='1'". Name and value both carry the index, which lets a test tell
    // from either one where an attribute was stored.
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += " a" + std::to_string(i) + "='" + std::to_string(i) + "'";
    }
    return out;
}

// A count of zero gives an empty text. The nesting rows rely on exact counts: XMLMaxDepth start
// tags are accepted, one more is refused.
std::string Repeat(const std::string& text, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += text;
    }
    return out;
}

// EndTag("<b>", "</b>") gives "End of tag '<b>' missing (</b>).". The first argument is not always
// a whole tag: an unfinished start tag is reported as "<" with ">" missing, a comment as "<!--"
// with "-->" missing.
std::string EndTag(const std::string& tag, const std::string& missing) {
    return "End of tag '" + tag + "' missing (" + missing + ").";
}

// Expected not just for a text without a root: a second root, text after the root and a byte-order
// mark under the default reading all end in this same message.
const std::string EmptyDocument = "The main xml document is empty.";
const std::string InvalidName = "Invalid element name.";
const std::string QuoteMissing = "Missing quote for an attribute's value.";
const std::string EqualMissing = "Missing equal sign for an attribute.";

TEST(XMLParserTest, AcceptsWellFormedDocuments) {
    // Rows with a zero byte build their string with an explicit length, since a plain literal
    // would be cut at that byte. Several rows sit exactly on a limit whose other side is in the
    // table of refusals, such as &#2147483647; here and &#2147483648; there.
    const struct {
        const char* name;
        std::string input;
        // One more than the line feeds passed, counting those inside tags and after the root:
        // "<a>\n</a>\n\n" has three, so 4. Carriage returns add nothing, and a text that is empty
        // or starts with a zero byte stays at 0.
        int line;
    } cases[] = {
        {"empty text parses nothing", "", 0},
        {"zero byte first is an empty text", std::string("\0<a>", 4), 0},
        {"single element", "<a/>", 1},
        {"end tag with blanks before its >", "<a></a \n >", 2},
        {"blanks after the root count", "<a>\n</a>\n\n", 4},
        {"carriage returns are not counted", "<a>\r\r</a>\r", 1},
        {"declaration with single quotes, no encoding", "<?xml version='1.0'?><a/>", 1},
        {"empty encoding and standalone values",
         "<?xml version=\"1.0\" encoding=\"\" standalone=\"\"?><a/>", 1},
        {"declaration items without blanks",
         "<?xml version='1.0'encoding='UTF-8'standalone='no'?><a/>", 1},
        {"blanks around equal signs", "<?xml version = '1.0'\n encoding\n=\n'x' ?><a b\n=\n'1'/>",
         6},
        {"attributes without blanks between them", "<a b='1'c=\"2\"/>", 1},
        {"comments and instructions around the root", "<!--x--><?pi?><a/><!--y--><?q d?>", 1},
        {"document type skipped", "<!DOCTYPE a SYSTEM 'a.dtd'>\n<a/>", 2},
        {"empty comment", "<a><!----></a>", 1},
        {"largest decimal reference", "<a>&#2147483647;</a>", 1},
        {"largest hexadecimal reference", "<a>&#xFFFFFFFF;</a>", 1},
        {"xml-stylesheet is an ordinary target", "<?xml-stylesheet href='s'?><a/>", 1},
        {"nesting at the limit", Repeat("<a>", XMLMaxDepth) + Repeat("</a>", XMLMaxDepth), 1},
    };
    for (const auto& c : cases) {
        // A fresh document for each row, so nothing left by the row before can make this one pass.
        TXMLDoc doc;
        const Loaded loaded = Load(doc, c.input);
        EXPECT_EQ(loaded.result, 0) << c.name << ": " << loaded.message;
        EXPECT_EQ(loaded.message, "") << c.name;
        EXPECT_EQ(loaded.line, c.line) << c.name;
    }
}

TEST(XMLParserTest, RefusesMalformedDocuments) {
    // Rows check the exact message and line as well as the refusal, because many faults share one
    // error code. Where two faults are possible, the row fixes which is reported: in
    // "<a><b></a></b>" the wrong end tag gives InvalidName, not a missing end tag.
    const struct {
        const char* name;
        std::string input;
        std::string message;
        int line;
    } cases[] = {
        // Document level.
        {"only blanks", " \n\t\n\r\n", EmptyDocument, 4},
        {"byte-order mark before the declaration", "\xEF\xBB\xBF<?xml version='1.0'?><a/>",
         EmptyDocument, 1},
        {"blank before the declaration", " <?xml version='1.0'?><a/>",
         "The xml declaration must be on the first line and first character.", 1},
        {"two roots", "<a/>\n<b/>", EmptyDocument, 2},
        {"text after the root", "<a/>\ntext", EmptyDocument, 2},
        {"CDATA at the top level", "<![CDATA[x]]>", InvalidName, 1},
        {"comment only", "<!-- x -->", EmptyDocument, 1},
        {"zero byte inside the root", std::string("<a>\n<b>x\0</b></a>", 17), EndTag("<b>", "</b>"),
         2},
        // Declaration.
        {"version 1.1", "<?xml version='1.1'?><a/>", "Unsupported XML version, must be '1.0'.", 1},
        {"line feed after <?xml counts", "<?xml\nversion='1.1'?><a/>",
         "Unsupported XML version, must be '1.0'.", 2},
        {"version cut by the text end", "<?xml version='1.",
         "Unsupported XML version, must be '1.0'.", 1},
        {"encoding first", "<?xml encoding='UTF-8' version='1.0'?><a/>",
         "The xml declaration must have 'version' and 'encoding' and/or 'standalone' in this "
         "order.",
         1},
        {"standalone before encoding",
         "<?xml version='1.0' standalone='yes' encoding='UTF-8'?><a/>", EndTag("<?xml", "?>"), 1},
        {"upper-case XML", "<?XML version='1.0'?><a/>",
         "Processing Instruction target name is 'xml'.", 1},
        {"version without equal sign", "<?xml version '1.0'?><a/>", EqualMissing, 1},
        {"version without quotes", "<?xml version=1.0?><a/>", QuoteMissing, 1},
        {"version not closed after three bytes", "<?xml version='1.0 '?><a/>", QuoteMissing, 1},
        {"mismatched version quotes", "<?xml version='1.0\"?><a/>", QuoteMissing, 1},
        {"bad encoding name", "<?xml version='1.0' encoding='8859'?><a/>",
         "Wrong XML encoding declaration.", 1},
        {"encoding line feeds not counted", "<?xml version='1.0'\nencoding='a\n\nb'?><a/>",
         "Wrong XML encoding declaration.", 2},
        {"encoding never closed", "<?xml version='1.0' encoding='UTF-8?><a/>", QuoteMissing, 1},
        {"bad standalone", "<?xml version='1.0' standalone='maybe'?><a/>",
         "Wrong XML standalone declaration, must be 'yes' or 'no'.", 1},
        {"unknown pseudo-attribute", "<?xml version='1.0' lang='fr'?><a/>", EndTag("<?xml", "?>"),
         1},
        // Document type.
        {"document type never closed", "<!DOCTYPE a\n[", "Manque >", 2},
        {"internal subset then text", "<!DOCTYPE a [<!ENTITY x 'y'>]><a/>", EmptyDocument, 1},
        {"internal subset then a declaration",
         "<!DOCTYPE a [<!ENTITY x 'y'>\n<!ATTLIST a b CDATA #IMPLIED>]><a/>", InvalidName, 2},
        {"second document type before the root", "<!DOCTYPE a>\n<!DOCTYPE b>\n<a/>", InvalidName,
         2},
        {"second document type after the root", "<!DOCTYPE a><a/>\n<!DOCTYPE b>", EmptyDocument, 2},
        // Elements.
        {"start tag never ended", "<a b='1'", EndTag("<", ">"), 1},
        {"garbage in a start tag", "<a b='1' ?>", EndTag("<", ">"), 1},
        {"element never closed", "<a>\n<b>\n</b>\n", EndTag("<a>", "</a>"), 4},
        {"end tag in another case", "<a></A>", InvalidName, 1},
        {"end tag of another element", "<a><b></a></b>", InvalidName, 1},
        {"end tag with more name bytes", "<a></ab>", InvalidName, 1},
        {"name starting with a digit", "<1a/>", InvalidName, 1},
        {"name byte 215", "<\xD7/>", InvalidName, 1},
        {"too deep", Repeat("<a>", XMLMaxDepth + 1),
         "Elements are nested too deeply (more than " + std::to_string(XMLMaxDepth) + " levels).",
         1},
        // Attributes.
        {"attribute without quotes", "<a b=c/>", QuoteMissing, 1},
        {"attribute quote never closed", "<a b='c\n\n/>", QuoteMissing, 3},
        {"attribute without value", "<a b></a>", EqualMissing, 1},
        {"same attribute twice", "<a b='1' b='2'/>", "Attribute b already used.", 1},
        {"same attribute, first and ninth", "<a b='1' c='' d='' e='' f='' g='' h='' i='' b=''/>",
         "Attribute b already used.", 1},
        {"same attribute, far apart", "<a" + ManyAttributes(20000) + "\n a7='x' " + "/>",
         "Attribute a7 already used.", 2},
        // Character data.
        {"ampersand without semicolon", "<a>\nAT&T</a>", "Missing reference end ';'.", 1},
        {"upper-case X reference", "<a>&#X41;</a>", "Missing reference end ';'.", 1},
        {"decimal reference without digits", "<a>&#;</a>", "Reference name is not valid.", 1},
        {"hexadecimal reference without digits", "<a>&#x;</a>", "Reference name is not valid.", 1},
        {"empty entity name", "<a>&;</a>", "Reference name is not valid.", 1},
        {"entity name not a name", "<a>&1x;</a>", "Reference name is not valid.", 1},
        {"decimal reference too large", "<a>&#2147483648;</a>",
         Win1252("'2147483648' n'est pas une valeur entière correcte"), 1},
        {"hexadecimal reference too large", "<a>&#x100000000;</a>",
         Win1252("'$100000000' n'est pas une valeur entière correcte"), 1},
        // Comments, CDATA, processing instructions.
        {"double hyphen in a comment", "<a>\n<!-- a -- b --></a>",
         "Illegal sequence '--' in comment.", 2},
        {"comment ending with a hyphen", "<a><!--a---></a>", "Illegal sequence '--' in comment.",
         1},
        {"comment never closed", "<a><!-- x\n", EndTag("<!--", "-->"), 2},
        {"CDATA never closed", "<a><![CDATA[ x\n\n", EndTag("<![CDATA[", "]]>"), 3},
        {"instruction without target", "<a><? x?></a>",
         "Processing Instruction target name missing.", 1},
        {"instruction named xml", "<a/>\n<?xml version='1.0'?>",
         "The xml declaration must be on the first line and first character.", 2},
        {"declaration without a blank", "<?xml?><a/>",
         "The xml declaration must be on the first line and first character.", 1},
        {"instruction never closed", "<a><?pi x\n</a>", EndTag("<?", "?>"), 2},
    };
    for (const auto& c : cases) {
        TXMLDoc doc;
        const Loaded loaded = Load(doc, c.input);
        // Every row expects the same code, including the references too large to convert: the
        // loader turns a failed number conversion into invalid data and passes its text on as the
        // message.
        EXPECT_EQ(loaded.result, ErrorInvalidData) << c.name;
        EXPECT_EQ(loaded.message, c.message) << c.name;
        EXPECT_EQ(loaded.line, c.line) << c.name;
        // This matters most for rows whose root was already read in full before the fault, such as
        // "<a/>\n<b/>": the good part must not survive a refused load.
        EXPECT_EQ(doc.Nodes().Count(), 0) << c.name << ": the document is emptied";
        // Some rows fail after a valid version was read, as with encoding='8859', so this shows
        // the declaration is cleared too and not left half filled.
        EXPECT_EQ(doc.Declaration().Version(), "") << c.name;
    }
}

// Every attribute of an element with a great many of them is kept, in order.
// The reading of exports: a UTF-8 byte-order mark passed over, a document
// type declaration's internal subset skipped whole and nothing it declares
// expanded; the strict reading of the same texts is the table above's.
TEST(XMLParserTest, ExportReadingPassesOverMarksAndSubsets) {
    const std::string laughs = "<!DOCTYPE a [\n<!ENTITY l \"lol\">\n"
                               "<!ENTITY l1 \"&l;&l;&l;&l;&l;&l;&l;&l;&l;&l;\">\n"
                               "<!ENTITY l2 \"&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;\">\n]>\n";
    const struct {
        const char* name;
        std::string input;
        std::string message; // empty: loaded, its root's first text being `text`
        std::string text;
        int line;
        // Expected on refused rows as well: the kind of mark stays available after a failed load,
        // so a caller can still learn that the text was in UTF-16.
        TXMLByteOrderMark mark;
    } cases[] = {
        {"UTF-8 mark", "\xEF\xBB\xBF<?xml version='1.0'?><a>x</a>", "", "x", 1,
         TXMLByteOrderMark::Utf8},
        {"UTF-8 mark without declaration", "\xEF\xBB\xBF<a>x</a>", "", "x", 1,
         TXMLByteOrderMark::Utf8},
        {"UTF-8 mark alone", "\xEF\xBB\xBF", EmptyDocument, "", 1, TXMLByteOrderMark::Utf8},
        {"UTF-16 mark", std::string("\xFF\xFE<\0a\0", 6),
         "The text is in UTF-16, which is not read.", "", 1, TXMLByteOrderMark::Utf16},
        {"billion laughs: nothing expanded", laughs + "<a>&l2;</a>", "", "&l2;", 6,
         TXMLByteOrderMark::None},
        {"'>' and ']' in literals, comments and instructions",
         "<!DOCTYPE a SYSTEM \"a>b\" [<!ENTITY e 'x]>y'><!-- ]> --><?p ]> ?>]><a>x</a>", "", "x", 1,
         TXMLByteOrderMark::None},
        {"external identifier only", "<!DOCTYPE a SYSTEM 'a.dtd'>\n<a>x</a>", "", "x", 2,
         TXMLByteOrderMark::None},
        {"subset never closed", "<!DOCTYPE a [<!ENTITY e 'x'>\n<a>x</a>", EndTag("<!DOCTYPE", "]>"),
         "", 2, TXMLByteOrderMark::None},
        {"literal never closed", "<!DOCTYPE a SYSTEM 'a.dtd>\n<a>x</a>", EndTag("<!DOCTYPE", ">"),
         "", 2, TXMLByteOrderMark::None},
        {"a second DOCTYPE is still refused", "<!DOCTYPE a><!DOCTYPE a><a/>", InvalidName, "", 1,
         TXMLByteOrderMark::None},
    };
    for (const auto& c : cases) {
        TXMLDoc doc;
        // Set before the load, as the parse depends on it. Documents in the other tests keep the
        // default reading, under which the same UTF-8 mark is refused.
        doc.SetReading({.ByteOrderMark = true, .InternalSubset = true});
        const Loaded loaded = Load(doc, c.input);
        EXPECT_EQ(loaded.message, c.message) << c.name;
        // The expected message decides the expected code, so a row cannot ask for a message and a
        // success at once.
        EXPECT_EQ(loaded.result, c.message.empty() ? 0 : ErrorInvalidData) << c.name;
        EXPECT_EQ(loaded.line, c.line) << c.name;
        EXPECT_EQ(doc.ByteOrderMark(), c.mark) << c.name;
        if (c.message.empty()) {
            // A count of one also shows that neither the mark nor the document type leaves a node
            // of its own at the top level. It is an ASSERT because the next line uses the first
            // node.
            ASSERT_EQ(doc.Nodes().Count(), 1) << c.name;
            EXPECT_EQ(GetNodeText(doc.Nodes().Items(0), false), c.text) << c.name;
        }
    }
}

TEST(XMLParserTest, ManyAttributesAreAllKept) {
    TXMLDoc doc;
    // With 20000 attributes, index and name agree throughout, so checking one near the start and
    // the last one is enough to notice a lost or shifted entry. The table of refusals uses the
    // same list to find a repeated name far from its first use.
    const Loaded loaded = Load(doc, "<a" + ManyAttributes(20000) + "/>");
    ASSERT_EQ(loaded.result, 0) << loaded.message;
    const TXMLAttributes& attributes = *doc.Nodes().Items(0)->Attributes();
    ASSERT_EQ(attributes.Count(), 20000);
    EXPECT_EQ(attributes.Items(8)->Name(), "a8");
    EXPECT_EQ(attributes.Items(19999)->Value(), "19999");
}

TEST(XMLParserTest, ReadsTheTreeShape) {
    TXMLDoc doc;
    std::string message;
    // The fixture folder is a string literal joined to the rest of the path at compile time, so
    // the build must define CONCORDIX_FIXTURES as a quoted text.
    ASSERT_EQ(
        doc.LoadFromFile(TFileName::FromSystemPath(CONCORDIX_FIXTURES "/xml/shape.xml"), message),
        0)
        << message;
    EXPECT_EQ(doc.Line(), 12);
    EXPECT_EQ(doc.Declaration().Version(), "1.0");
    EXPECT_EQ(doc.Declaration().Encoding(), "ISO-8859-15");
    EXPECT_EQ(doc.Declaration().Standalone(), "yes");

    const TXMLNodes& top = doc.Nodes();
    // Comments and instructions outside the root are nodes of the document beside it, so the root
    // is at index 2 here and not at 0. ASSERT stops the test before the lookups below if the count
    // differs.
    ASSERT_EQ(top.Count(), 4);
    EXPECT_EQ(top.Items(0)->Kind(), nkComment);
    // A comment keeps its text as its name, blanks at both ends included, unlike character data,
    // which is trimmed.
    EXPECT_EQ(top.Items(0)->Name(), " before ");
    EXPECT_EQ(top.Items(1)->Kind(), nkProcessingInstruction);
    EXPECT_EQ(top.Items(1)->Name(), "app");
    EXPECT_EQ(top.Items(1)->Value(), "data here ");
    EXPECT_EQ(top.Items(3)->Name(), " after ");
    // A comment has no lists at all, so callers get null here. An element without children
    // differs: its ChildCount is 0 and it accepts AddChild.
    EXPECT_EQ(top.Items(3)->Attributes(), nullptr);
    EXPECT_EQ(top.Items(3)->Children(), nullptr);

    TXMLNode* root = top.Items(2);
    EXPECT_EQ(root->Kind(), nkElement);
    EXPECT_EQ(root->Name(), "DONNEES");
    // The links upwards go in two steps, from a node to the list that holds it and from a list to
    // the node that owns it. Both must hold after a load for code that walks up the tree.
    EXPECT_EQ(root->OwnerList(), &top);
    EXPECT_EQ(root->Children()->Owner(), root);
    ASSERT_EQ(root->Attributes()->Count(), 2);
    EXPECT_EQ(root->Attributes()->Items(0)->Name(), "a");
    EXPECT_EQ(root->Attributes()->Items(1)->Name(), "b");
    EXPECT_EQ(root->Attributes()->Items(1)->Value(), "x &amp; y") << "attribute values stay raw";

    ASSERT_EQ(root->ChildCount(), 5);
    const TXMLNode* eleve = root->ChildAt(0);
    ASSERT_EQ(eleve->ChildCount(), 1);
    EXPECT_EQ(eleve->ChildAt(0)->Kind(), nkText);
    // The name is the decoded text and the value the raw one: &#233; becomes the single byte E9
    // and &lt; becomes "<". The entity &nbsp; is not among the five known ones, so it stays as
    // written in both.
    EXPECT_EQ(eleve->ChildAt(0)->Name(), "Jos\xE9  <b> &nbsp;");
    EXPECT_EQ(eleve->ChildAt(0)->Value(), "Jos&#233;  &lt;b&gt; &nbsp;");
    EXPECT_EQ(GetNodeText(eleve, false), "Jos\xE9  <b> &nbsp;");

    const TXMLNode* note = root->ChildAt(1);
    ASSERT_EQ(note->ChildCount(), 1);
    EXPECT_EQ(note->ChildAt(0)->Kind(), nkCData);
    EXPECT_EQ(note->ChildAt(0)->Name(), "<&>");
    EXPECT_EQ(GetNodeText(note, false), "") << "only character data counts";

    EXPECT_EQ(root->ChildAt(2)->Kind(), nkComment);
    EXPECT_EQ(root->ChildAt(2)->Name(), "inside");
    EXPECT_EQ(root->ChildAt(3)->Name(), "VIDE");
    EXPECT_EQ(root->ChildAt(3)->ChildCount(), 0);
    EXPECT_EQ(root->ChildAt(4)->Kind(), nkText);
    EXPECT_EQ(root->ChildAt(4)->Name(), "text");
}

// Lists of every size side by side, loaded twice into one document: the
// second load fills the memory of the first, and the arrays a list outgrew
// serve the next lists; every child is where it was put.
TEST(XMLParserTest, ListsOfEverySizeKeepTheirChildrenAcrossLoads) {
    std::string bytes = "<r>";
    // The lists have 0 to 69 children, so growth is crossed at many sizes within one document.
    // Each child's text is size * 1000 + i, which is unique because i stays below 1000: list 3
    // holds 3000, 3001 and 3002, so a child placed in the wrong list shows at once.
    for (int size = 0; size < 70; ++size) {
        bytes += "<l n='" + std::to_string(size) + "'>";
        for (int i = 0; i < size; ++i) {
            bytes += "<c>" + std::to_string(size * 1000 + i) + "</c>";
        }
        bytes += "</l>";
    }
    bytes += "</r>";
    TXMLDoc doc;
    // The same document is loaded twice without being cleared by the test. The trace names the
    // pass, since a fault in reusing memory would show only in the second one.
    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE(load);
        ASSERT_EQ(Load(doc, bytes).result, 0);
        const TXMLNode* root = doc.Nodes().Items(0);
        ASSERT_EQ(root->ChildCount(), 70);
        for (int size = 0; size < 70; ++size) {
            const TXMLNode* list = root->ChildAt(size);
            ASSERT_EQ(list->ChildCount(), size);
            for (int i = 0; i < size; ++i) {
                ASSERT_EQ(GetNodeText(list->ChildAt(i), false), std::to_string(size * 1000 + i));
            }
        }
    }
}

// A loaded tree takes the model's changes like a built one: its lists are
// made at their exact size, a single child held in place of an array, its
// texts in the file's bytes.
TEST(XMLParserTest, LoadedTreeTakesChanges) {
    TXMLDoc doc;
    ASSERT_EQ(
        Load(doc, "<r><a>x &amp; y</a><b>plain</b><c/><d><e/><f/><g/></d><?pi data?></r>").result,
        0);
    // These pointers are used until the end of the test, while the lists holding the nodes grow
    // and the root's own list gets nine more children. The test therefore relies on nodes staying
    // where they are when their list changes.
    TXMLNode* root = doc.Nodes().Items(0);
    TXMLNode* a = root->ChildAt(0);
    TXMLNode* b = root->ChildAt(1);
    TXMLNode* c = root->ChildAt(2);
    TXMLNode* d = root->ChildAt(3);

    // A text's name and value are set apart, whether the file gave one text
    // or two.
    a->ChildAt(0)->SetName("z");
    EXPECT_EQ(a->ChildAt(0)->Name(), "z");
    EXPECT_EQ(a->ChildAt(0)->Value(), "x &amp; y");
    b->ChildAt(0)->SetName("other");
    EXPECT_EQ(b->ChildAt(0)->Name(), "other");
    EXPECT_EQ(b->ChildAt(0)->Value(), "plain");
    // Setting the value of a text also sets its name, by trimming and decoding, whereas setting
    // the name leaves the value alone. Here " 1 &lt; 2 " is stored as "1 &lt; 2" and the name
    // becomes "1 < 2".
    b->ChildAt(0)->SetValue(" 1 &lt; 2 ");
    EXPECT_EQ(b->ChildAt(0)->Name(), "1 < 2");
    EXPECT_EQ(b->ChildAt(0)->Value(), "1 &lt; 2");
    TXMLNode* instruction = root->ChildAt(4);
    instruction->SetName("target");
    EXPECT_EQ(instruction->Value(), "data") << "a new target keeps the data";

    // Lists of one child, of none and of just their size grow.
    const struct {
        TXMLNode* parent;
        int count;
    } lists[] = {{a, 1}, {c, 0}, {d, 3}, {root, 5}};
    for (const auto& list : lists) {
        SCOPED_TRACE(std::string(list.parent->Name()));
        // Holds the addresses of the loaded children, so that the check after the additions covers
        // identity and order, not merely equal names.
        std::vector<TXMLNode*> before;
        for (int i = 0; i < list.count; ++i) {
            before.push_back(list.parent->ChildAt(i));
        }
        // Nine additions take the lists from 1, 0, 3 and 5 children to 10, 9, 12 and 14, enough to
        // outgrow a list made at its exact size.
        for (int added = 1; added <= 9; ++added) {
            TXMLNode* child = list.parent->AddChild(nkElement);
            child->SetName("n" + std::to_string(added));
            EXPECT_EQ(child->OwnerList(), list.parent->Children());
        }
        ASSERT_EQ(list.parent->ChildCount(), list.count + 9);
        for (int i = 0; i < list.count; ++i) {
            EXPECT_EQ(list.parent->ChildAt(i), before[static_cast<std::size_t>(i)]);
        }
        EXPECT_EQ(list.parent->ChildAt(list.count + 8)->Name(), "n9");
        EXPECT_EQ(list.parent->Children()->Owner(), list.parent);
    }
    // At this point d holds e, f, g and n1 to n9. Removing index 1 takes out f and closes the gap,
    // leaving 11 children with g at index 1.
    d->Children()->Delete(1);
    ASSERT_EQ(d->ChildCount(), 11);
    EXPECT_EQ(d->ChildAt(1)->Name(), "g");

    TXMLNode* deep = d->ChildAt(0)->AddChild(nkElement)->AddChild(nkText);
    deep->SetValue("&#65;");
    EXPECT_EQ(GetNodeText(d->ChildAt(0)->ChildAt(0), false), "A");
    // Add returns the position of the new attribute, 0 for the first. The next line reads it back
    // through the root, which shows that c is still the root's third child after the root's list
    // grew.
    EXPECT_EQ(c->Attributes()->Add("k", "v"), 0);
    EXPECT_EQ(root->ChildAt(2)->Attributes()->Items(0)->Value(), "v");
}

TEST(XMLParserTest, BlankCharacterDataMakesNoNode) {
    TXMLDoc doc;
    // If blank runs made nodes, a would have four children instead of two, and c would have one
    // for its line feed.
    ASSERT_EQ(Load(doc, "<a>\n  <b/>\t\r\n <c>\n</c></a>").result, 0);
    const TXMLNode* a = doc.Nodes().Items(0);
    ASSERT_EQ(a->ChildCount(), 2);
    EXPECT_EQ(a->ChildAt(1)->ChildCount(), 0);
}

TEST(XMLParserTest, DecodesReferencesInText) {
    const struct {
        const char* name;
        // The text given to SetValue. Blanks at its ends are dropped from the raw value, then the
        // decoded text is trimmed again: " &#32;x" keeps "&#32;x" as its value, while its name is
        // just "x".
        std::string set;
        // A numeric reference gives one byte, the low eight bits of its number: 8364 is 20AC in
        // hexadecimal, so the result is the byte AC.
        std::string decoded;
        std::string raw;
    } cases[] = {
        {"entities", "  a &lt; b  ", "a < b", "a &lt; b"},
        {"all five entities", "&lt;&gt;&amp;&apos;&quot;", "<>&'\"", "&lt;&gt;&amp;&apos;&quot;"},
        {"entities are case-sensitive", "&LT;", "&LT;", "&LT;"},
        {"unknown entity kept", "&nbsp;x", "&nbsp;x", "&nbsp;x"},
        {"decimal", "&#65;", "A", "&#65;"},
        {"hexadecimal", "&#x41;&#x6a;", "Aj", "&#x41;&#x6a;"},
        {"low eight bits", "&#8364;", "\xAC", "&#8364;"},
        {"leading zeros", "&#00000000000065;", "A", "&#00000000000065;"},
        {"decoded blank at an end is trimmed", " &#32;x", "x", "&#32;x"},
        {"no reference", "plain", "plain", "plain"},
    };
    for (const auto& c : cases) {
        TXMLDoc doc;
        TXMLNode* text = doc.Nodes().Add(nkElement)->AddChild(nkText);
        text->SetValue(c.set);
        EXPECT_EQ(text->Name(), c.decoded) << c.name;
        EXPECT_EQ(text->Value(), c.raw) << c.name;
    }

    TXMLDoc doc;
    TXMLNode* text = doc.Nodes().Add(nkElement)->AddChild(nkText);
    text->SetValue("a&#256;b");
    // 256 has low eight bits of zero, so the decoded text has a zero byte in its middle. The
    // expected string needs its length of 3, or the comparison would be with "a" alone.
    EXPECT_EQ(text->Name(), std::string("a\0b", 3));
    // Called directly, the model throws two different types: EConvertError for a number too large
    // and EXMLException for a reference without its semicolon. Code that sets values itself has to
    // expect both.
    EXPECT_THROW(text->SetValue("&#99999999999;"), EConvertError);
    EXPECT_THROW(text->SetValue("a&b"), EXMLException);
    EXPECT_EQ(text->Value(), "a&#256;b") << "a failed decoding changes nothing";
}

TEST(XMLParserTest, ChecksNamesOfEachKind) {
    TXMLDoc doc;
    TXMLNode* root = doc.Nodes().Add(nkElement);
    TXMLNode* comment = root->AddChild(nkComment);
    EXPECT_NO_THROW(comment->SetName(""));
    EXPECT_NO_THROW(comment->SetName("a - b"));
    // Two hyphens in a row, or one at the end, would be read as part of the comment's closing
    // mark. Both are refused, and the name keeps the last accepted text.
    EXPECT_THROW(comment->SetName("a--b"), EXMLException);
    EXPECT_THROW(comment->SetName("a-"), EXMLException);
    EXPECT_EQ(comment->Name(), "a - b");

    TXMLNode* cdata = root->AddChild(nkCData);
    // The sequence "]]>" ends a CDATA section, so it cannot be part of the content.
    EXPECT_THROW(cdata->SetName("a]]>b"), EXMLException);

    TXMLNode* instruction = root->AddChild(nkProcessingInstruction);
    for (const char* target : {"xml", "XML", "Xml", "1x", ""}) {
        if (*target != '\0') {
            EXPECT_THROW(instruction->SetName(target), EXMLException) << target;
        }
    }
    // The name "xml" is refused in any mix of case, but only as the whole target: a longer name
    // that starts with it is accepted.
    EXPECT_NO_THROW(instruction->SetName("xml-stylesheet"));
    instruction->SetValue("data");
    EXPECT_EQ(instruction->Value(), "data");

    root->SetValue("ignored");
    EXPECT_EQ(root->Value(), "") << "an element has no value";

    // Names are checked byte by byte. Digits, "-", "." and the byte B7 are accepted after the
    // first byte, and C0 and F8 count as letters, while F7 is refused, as D7 is in the table of
    // refusals.
    EXPECT_TRUE(IsValidName(":a\xB7-.9\xC0\xF8"));
    EXPECT_FALSE(IsValidName(""));
    EXPECT_FALSE(IsValidName("-a"));
    EXPECT_FALSE(IsValidName("a\xF7"));
}

TEST(XMLParserTest, AttributeListRules) {
    TXMLDoc doc;
    TXMLAttributes* attributes = doc.Nodes().Add(nkElement)->Attributes();
    EXPECT_EQ(attributes->Add("id", "1"), 0);
    EXPECT_EQ(attributes->Add("ID", "2"), 1) << "names are case-sensitive";
    // Caught by hand instead of with EXPECT_THROW, so that the text of the error can be compared.
    // The failure after the call reports the case where nothing is thrown.
    try {
        attributes->Add("id", "3");
        ADD_FAILURE() << "duplicate accepted";
    } catch (const EXMLException& error) {
        EXPECT_STREQ(error.what(), "Attribute id already used.");
    }
    EXPECT_THROW(attributes->Add("", "x"), EXMLException);
    EXPECT_EQ(attributes->Count(), 2);
    // Position 5 is past the end of a list of two, and deleting there does nothing. The next call
    // removes "id", so the "ID" attribute with value "2" moves to position 0.
    attributes->Delete(5);
    attributes->Delete(0);
    ASSERT_EQ(attributes->Count(), 1);
    EXPECT_EQ(attributes->Items(0)->Value(), "2");
}

TEST(XMLParserTest, ChildLookupsNeverFail) {
    TXMLDoc doc;
    ASSERT_EQ(Load(doc, "<a><!--c-->x<b>X</b><c/>Y</a>").result, 0);
    TXMLNode* a = doc.Nodes().Items(0);
    EXPECT_EQ(a->ChildAt(-1), nullptr);
    EXPECT_EQ(a->ChildAt(a->ChildCount()), nullptr);
    TXMLNode* comment = a->ChildAt(0);
    EXPECT_EQ(comment->ChildCount(), 0);
    // Adding below a comment gives null and no exception, so code that adds to a node of unknown
    // kind must check the result before using it.
    EXPECT_EQ(comment->AddChild(nkText), nullptr);
    EXPECT_EQ(comment->Attributes(), nullptr);
    EXPECT_EQ(comment->ChildAt(0), nullptr);
    EXPECT_EQ(GetNodeText(comment, true), "");
    EXPECT_EQ(GetNodeText(a, false), "") << "a comment first hides the text after it";

    TXMLDoc mixed;
    ASSERT_EQ(Load(mixed, "<a>X<e/>Y</a>").result, 0);
    // Only the first child's text is returned: the Y after the inner element is not joined to it.
    EXPECT_EQ(GetNodeText(mixed.Nodes().Items(0), true), "X");

    a->Children()->Delete(0);
    EXPECT_EQ(GetNodeText(a, false), "x");
    // The index -1 is ignored. The five loaded children, less the comment deleted above, leave
    // four.
    a->Children()->Delete(-1);
    EXPECT_EQ(a->ChildCount(), 4);
}

TEST(XMLParserTest, FindNodeSearchesToTheGivenDepth) {
    TXMLDoc doc;
    ASSERT_EQ(
        Load(doc, "<ROOT><x/><Donnees><deep><DONNEES/></deep></Donnees><donnees/></ROOT>").result,
        0);
    TXMLNode* root = doc.Nodes().Items(0);
    // The third argument is the depth given to the starting node and the fourth is the last depth
    // looked at, so 1 and 2 cover the node and its children. Names match whatever their case.
    EXPECT_EQ(FindNode("root", root, 1, 2), root);
    EXPECT_EQ(FindNode("DONNEES", root, 1, 2), root->ChildAt(1)) << "first in document order";
    EXPECT_EQ(FindNode("DONNEES", root, 2, 2), nullptr) << "depth at the limit tests the node only";
    EXPECT_EQ(FindNode("DEEP", root, 1, 2), nullptr);
    // The element deep is two levels below the root, at depth 3, so it is found with a limit of 3
    // and missed with the limit of 2 just above.
    EXPECT_EQ(FindNode("DEEP", root, 1, 3), root->ChildAt(1)->ChildAt(0));

    TXMLDoc comment;
    ASSERT_EQ(Load(comment, "<!--DONNEES--><DONNEES/>").result, 0);
    // The comment's name is the text searched for, yet it does not match. The element of that name
    // beside it is not found either, because the search covers the given node and what is below
    // it, not its siblings.
    EXPECT_EQ(FindNode("DONNEES", comment.Nodes().Items(0), 1, 2), nullptr);
}

TEST(XMLParserTest, DeclarationSetters) {
    TXMLDeclaration declaration;
    EXPECT_NO_THROW(declaration.SetEncoding("ISO-8859-15"));
    EXPECT_EQ(declaration.Version(), "1.0") << "an encoding implies the version";
    EXPECT_NO_THROW(declaration.SetEncoding("UTF-8"));
    EXPECT_THROW(declaration.SetEncoding("8859"), EXMLException);
    EXPECT_THROW(declaration.SetEncoding("UTF 8"), EXMLException);
    // The two refused encodings leave the last accepted one in place.
    EXPECT_EQ(declaration.Encoding(), "UTF-8");
    EXPECT_THROW(declaration.SetStandalone("Yes"), EXMLException);
    EXPECT_THROW(declaration.SetVersion("1.1"), EXMLException);
    declaration.Clear();
    EXPECT_EQ(declaration.Version(), "");
    EXPECT_EQ(declaration.Encoding(), "");
}

class XMLFileTest : public testing::Test {
protected:
    TTempFolder temp;
    // Declared after temp because members are initialised in the order of their declaration and
    // this one refers into temp. GoogleTest makes a new fixture object for each test, so each one
    // has its own folder.
    const fs::path& folder = temp.path;

    std::string Write(const std::string& name, const std::string& bytes) {
        return temp.Write(name, bytes);
    }
};

TEST_F(XMLFileTest, FileErrorsComeWithTheSystemCode) {
    TXMLDoc doc;
    std::string message;
    const std::string missing = (folder / "missing.xml").string();
    EXPECT_EQ(doc.LoadFromFile(TFileName::FromSystemPath(missing), message), ErrorFileNotFound);
    EXPECT_EQ(message, "Impossible d'ouvrir le fichier \"" + missing + "\". " +
                           SystemErrorText(ErrorFileNotFound));
    EXPECT_EQ(doc.Line(), 0);
    // The name is kept even though the file could not be opened, while the line stays 0 because
    // nothing was read.
    EXPECT_EQ(doc.FileName(), missing);

    EXPECT_EQ(doc.LoadFromFile(TFileName::FromSystemPath(folder.string()), message),
              ErrorNotARegularFile);
    // A search that may match only at position 0 tests the start of the message. The system's part
    // after the path is left out of the comparison.
    EXPECT_EQ(message.rfind("Impossible d'ouvrir le fichier \"", 0), 0u) << "a folder never opens";

#ifndef _WIN32
    // Opened, then the reading failed: the system's text alone.
    const int readError = doc.LoadFromFile(TFileName::FromSystemPath("/proc/self/mem"), message);
    EXPECT_NE(readError, 0);
    EXPECT_EQ(message, SystemErrorText(readError));
#endif

    // An empty path is a success that loads nothing, and it clears the message left by the failure
    // before it.
    EXPECT_EQ(doc.LoadFromFile(TFileName::FromSystemPath(""), message), 0);
    EXPECT_EQ(message, "");

    EXPECT_EQ(doc.LoadFromFile(TFileName::FromSystemPath(Write("empty.xml", "")), message), 0);
    EXPECT_EQ(doc.Line(), 0);
    EXPECT_EQ(doc.Nodes().Count(), 0);
}

TEST_F(XMLFileTest, ReloadingReplacesTheTree) {
    TXMLDoc doc;
    std::string message;
    ASSERT_EQ(doc.LoadFromFile(TFileName::FromSystemPath(Write(
                                   "a.xml", "<?xml version='1.0' encoding='UTF-8'?><a><x/></a>")),
                               message),
              0);
    ASSERT_EQ(doc.LoadFromFile(TFileName::FromSystemPath(Write("b.xml", "<b/>")), message), 0);
    ASSERT_EQ(doc.Nodes().Count(), 1);
    EXPECT_EQ(doc.Nodes().Items(0)->Name(), "b");
    EXPECT_EQ(doc.Declaration().Encoding(), "") << "the declaration goes with the first file";

    // A failed load also discards the tree of b.xml that was in place, so a caller cannot fall
    // back on the earlier content. With both c and d open, the error names the inner one.
    EXPECT_EQ(doc.LoadFromFile(TFileName::FromSystemPath(Write("c.xml", "<c>\n<d>")), message),
              ErrorInvalidData);
    EXPECT_EQ(message, EndTag("<d>", "</d>"));
    EXPECT_EQ(doc.Line(), 2);
    EXPECT_EQ(doc.Nodes().Count(), 0);
}

} // namespace
