// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// Loading: reading the file and the recursive-descent parser over its bytes.
#include "xml/XMLParser.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <new>

#include "system/WholeFile.h"
#include "text/SystemError.h"
#include "text/TextCompare.h"
#include "text/Windows1252.h"
#include "xml/XMLNames.h"

namespace {

// The scanning routines walk the text from a cursor up to `end`, the first
// zero byte; the byte at `end` is that zero, so looking at it is safe.

bool IsBlank(char c) {
    // The terminating zero is not a blank, so loops that run while this holds stop at the end of
    // the text without comparing against `end`.
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// Lines are counted by '\n' alone: a CR LF pair counts once and a lone '\r' not at all.
int CountLineFeeds(const char* from, const char* to) {
    return static_cast<int>(std::count(from, to, '\n'));
}

// The length is compared first, so memcmp never reads beyond `end` when fewer bytes remain than
// `text` has.
bool ContinuesWith(const char* at, const char* end, std::string_view text) {
    return static_cast<std::size_t>(end - at) >= text.size() &&
           std::memcmp(at, text.data(), text.size()) == 0;
}

// Returns `end` when the pattern is absent, which callers test for as "not closed". The pattern
// must not be empty, as its first byte drives the search. After a partial match the search resumes
// one byte on: in "a--->" the try at offset 1 sees "---" and fails, the one at offset 2 finds
// "-->".
const char* ScanTo(std::string_view pattern, const char* from, const char* end) {
    for (;;) {
        const auto* found = static_cast<const char*>(
            std::memchr(from, pattern[0], static_cast<std::size_t>(end - from)));
        if (found == nullptr) {
            return end;
        }
        if (ContinuesWith(found, end, pattern)) {
            return found;
        }
        from = found + 1;
    }
}

const char* ScanToCountingLines(std::string_view pattern, const char* from, const char* end,
                                int& line) {
    const char* found = ScanTo(pattern, from, end);
    // Without a match `found` is `end`, so the line reported with the error is the last one of the
    // text.
    line += CountLineFeeds(from, found);
    return found;
}

// Leaves the line count alone, for looking ahead with a copy of the cursor; a caller that then
// moves the real cursor over the same blanks must count them.
void SkipBlanks(const char*& cursor) {
    while (IsBlank(*cursor)) {
        ++cursor;
    }
}

void SkipBlanksCountingLines(const char*& cursor, int& line) {
    while (IsBlank(*cursor)) {
        line += *cursor == '\n';
        ++cursor;
    }
}

// Blanks are accepted on both sides of the sign. On false the cursor has already passed the
// leading ones, so a caller can't go back to the name; the callers here raise an error.
bool ReadEqualSign(const char*& cursor, int& line) {
    SkipBlanksCountingLines(cursor, line);
    if (*cursor != '=') {
        return false;
    }
    ++cursor;
    SkipBlanksCountingLines(cursor, line);
    return true;
}

bool ReadQuote(const char*& cursor, char& quote) {
    if (*cursor != '"' && *cursor != '\'') {
        return false;
    }
    // The quote found is handed back because the value must end with the same one: a "'" inside a
    // value opened by '"' is plain text.
    quote = *cursor++;
    return true;
}

// 0 with the name read, or 1 with the cursor left where it was.
int ReadName(const char*& cursor, std::string_view& name) {
    const char* start = cursor;
    if (!IsNameStartByte(*start)) {
        name = {};
        return 1;
    }
    const char* end = start + 1;
    // No check against the end is needed: the terminating zero is not a name byte.
    while (IsNameByte(*end)) {
        ++end;
    }
    // A view into the text, not a copy: it is good only as long as the document's bytes stay in
    // place.
    name = std::string_view(start, static_cast<std::size_t>(end - start));
    cursor = end;
    return 0;
}

const char* const EmptyDocument = "The main xml document is empty.";
const char* const EqualSignMissing = "Missing equal sign for an attribute.";
const char* const QuoteMissing = "Missing quote for an attribute's value.";

} // namespace

TXMLDoc::TXMLDoc() : nodes_(arena_) {
    Clear();
}

// Leaves line_ and byteOrderMark_ alone, so that after Error has emptied the document the caller
// can still ask where parsing stopped.
void TXMLDoc::Clear() {
    buffer_ = nullptr;
    textEnd_ = nullptr;
    cursor_ = nullptr;
    bufferSize_ = 0;
    declaration_.Clear();
    content_.clear(); // its room kept for the next file, as the arena's
    nodes_.Clear();
    openChildren_.clear();
    // Reset comes last, once the node lists have let go of what they hold in the arena.
    arena_.Reset();
}

int TXMLDoc::LoadFromFile(const TFileName& fileName, std::string& errorText) {
    Clear();
    fileName_ = fileName;
    errorText.clear();
    line_ = 0;
    byteOrderMark_ = TXMLByteOrderMark::None;
    if (fileName.Path.empty()) {
        return 0;
    }
    const std::string& systemPath = fileName.Path;
    int error = 0;
    try {
        error = ReadWholeFile(systemPath, content_);
    } catch (const std::bad_alloc&) {
        // Turned into an error code here, so a file too large for memory is reported like a failed
        // read and nothing is raised to the caller.
        error = ErrorNotEnoughMemory;
    }
    // The error code alone does not tell a file that can't be opened from one that fails while
    // being read, so opening is tried again to choose the message.
    if (error != 0 && OpensForReading(systemPath)) {
        // The file opened and its reading failed: the system's text alone.
        content_.clear();
        errorText = SystemErrorText(error);
        return error;
    }
    if (error != 0) {
        content_.clear();
        std::error_code ignored;
        const std::string fullPath = Utf8ToWindows1252Exact(
            std::filesystem::absolute(systemPath, ignored).lexically_normal().string());
        // If the absolute path can't be worked out, `ignored` is set and the name as shown stands
        // in for it.
        errorText = "Impossible d'ouvrir le fichier \"" + (ignored ? fileName.Shown : fullPath) +
                    "\". " + SystemErrorText(error);
        return error;
    }
    return ParseContent(errorText);
}

int TXMLDoc::LoadFromBytes(std::string bytes, std::string& errorText) {
    Clear();
    errorText.clear();
    line_ = 0;
    byteOrderMark_ = TXMLByteOrderMark::None;
    // The bytes must be in content_ before parsing starts, since the tree's names and values will
    // point into them.
    content_ = std::move(bytes);
    return ParseContent(errorText);
}

int TXMLDoc::ParseContent(std::string& errorText) {
    int result = 0;
    try {
        Parse();
    } catch (const EXMLException& error) {
        // Nothing is cleared here because Error empties the document before it throws. This
        // handler must stay ahead of the std::exception one, which would also catch EXMLException
        // and replace the parser's message with the system's.
        result = ErrorInvalidData;
        errorText = error.what();
    } catch (const std::exception& error) {
        // Running out of memory on a huge file is the one failure expected here.
        result =
            dynamic_cast<const std::bad_alloc*>(&error) ? ErrorNotEnoughMemory : ErrorInvalidData;
        Clear();
        errorText =
            "Erreur chargement fichier \"" + fileName_.Shown + "\". " + SystemErrorText(result);
    }
    return result;
}

// Clearing destroys the bytes and the arena, so `message` must own its characters: callers build a
// std::string from any view into the text before calling.
void TXMLDoc::Error(const std::string& message) {
    Clear();
    throw EXMLException(message);
}

void TXMLDoc::ErrorFmt(std::string_view tag, std::string_view missing) {
    // For example "<!--" and "-->" give: End of tag '<!--' missing (-->).
    Error("End of tag '" + std::string(tag) + "' missing (" + std::string(missing) + ").");
}

void TXMLDoc::PrepareBuffer() {
    // The string's own terminating zero ends the text, so the bytes are held
    // once, not copied into a second buffer.
    if (content_.size() >= static_cast<std::size_t>(INT_MAX)) {
        // bufferSize_ is an int that also counts the terminating zero, so INT_MAX - 1 bytes is the
        // most that fits. Throwing bad_alloc makes ParseContent report it as lack of memory.
        throw std::bad_alloc();
    }
    bufferSize_ = static_cast<int>(content_.size()) + 1;
    buffer_ = content_.c_str();
    // A zero byte inside the content ends the text there: for "ab", a zero, then "cd", textEnd_
    // lies two bytes in and "cd" is not parsed.
    const void* zero = std::memchr(buffer_, 0, content_.size());
    textEnd_ = zero ? static_cast<const char*>(zero) : buffer_ + content_.size();
    cursor_ = buffer_;
}

// Top-level nodes join the document's list at once. Nested ones are only pushed on openChildren_,
// and reach their parent's list when ParseElement meets its end tag. A `parent` given here must be
// an element, as other kinds have no child list.
TXMLNode* TXMLDoc::AddNode(TXMLNode* parent, TXMLNodeKind kind) {
    if (parent == nullptr) {
        TXMLNode* node = nodes_.NewNode(arena_, kind);
        nodes_.items_.Append(arena_, node);
        return node;
    }
    TXMLNode* node = parent->Children()->NewNode(arena_, kind);
    openChildren_.push_back(node);
    return node;
}

void TXMLDoc::Parse() {
    PrepareBuffer();
    // An empty text is no error: the tree stays empty and Line() stays 0.
    if (cursor_ != textEnd_) {
        line_ = 1;
        SkipByteOrderMark();
        // Tried before any blank is skipped, because the declaration counts only at the very start
        // of the text. After a blank, "<?xml " falls to ParseProcessingInstruction, which refuses
        // it.
        ParseDeclaration();
        SkipBlanksCountingLines(cursor_, line_);
        bool docTypeSkipped = false;
        bool rootParsed = false;
        while (cursor_ != textEnd_) {
            // Only one document type declaration is skipped; a second one goes
            // on to the rules below and is refused like any other "<!".
            if (!docTypeSkipped && ContinuesWith(cursor_, textEnd_, "<!DOCTYPE") &&
                IsBlank(cursor_[9])) {
                SkipDocType();
                docTypeSkipped = true;
            } else if (ContinuesWith(cursor_, textEnd_, "<?")) {
                ParseProcessingInstruction(nullptr);
            } else if (ContinuesWith(cursor_, textEnd_, "<!--")) {
                ParseComment(nullptr);
            } else if (*cursor_ == '<' && !rootParsed) {
                // The last of the '<' cases, since it would also take "<?" and "<!--". Once the
                // root is parsed, a second element goes to the error below, as does text outside
                // the root.
                ParseElement(nullptr, 1);
                rootParsed = true;
            } else {
                Error(EmptyDocument);
            }
            SkipBlanksCountingLines(cursor_, line_);
        }
        // A text holding only comments or processing instructions gets here and is refused.
        if (!rootParsed) {
            Error(EmptyDocument);
        }
    }
    // Only the cursor state is dropped; content_ stays, because the tree views its bytes.
    bufferSize_ = 0;
    buffer_ = nullptr;
    textEnd_ = nullptr;
    cursor_ = nullptr;
}

void TXMLDoc::ParseDeclaration() {
    // The blank is required so that a target such as "xml-stylesheet" is left, unread, for
    // ParseProcessingInstruction.
    if (!ContinuesWith(cursor_, textEnd_, "<?xml") || !IsBlank(cursor_[5])) {
        return;
    }
    line_ += cursor_[5] == '\n' ? 1 : 0; // the blank after "<?xml" may be a line feed
    cursor_ += 6;
    if (!ContinuesWith(cursor_, textEnd_, "version")) {
        Error("The xml declaration must have 'version' and 'encoding' and/or 'standalone' in "
              "this order.");
    }
    cursor_ += 7;
    char quote = 0;
    if (!ReadEqualSign(cursor_, line_)) {
        Error(EqualSignMissing);
    }
    if (!ReadQuote(cursor_, quote)) {
        Error(QuoteMissing);
    }
    // Takes three bytes, or fewer near the end of the text. In that case the cursor lands on the
    // terminating zero, which is not the quote, and the check below fails.
    const std::string_view version(cursor_, std::min<std::size_t>(3, textEnd_ - cursor_));
    try {
        declaration_.SetVersion(version);
    } catch (const EXMLException& error) {
        // Raised again through Error so that the document is emptied; the setter's exception alone
        // would leave it half filled.
        Error(error.what());
    }
    cursor_ += version.size();
    if (*cursor_ != quote) {
        Error(QuoteMissing);
    }
    ++cursor_;
    SkipBlanksCountingLines(cursor_, line_);

    // Encoding and standalone values are read without counting their line feeds.
    const auto readValue = [this](void (TXMLDeclaration::*set)(std::string_view)) {
        char valueQuote = 0;
        if (!ReadEqualSign(cursor_, line_)) {
            Error(EqualSignMissing);
        }
        if (!ReadQuote(cursor_, valueQuote)) {
            Error(QuoteMissing);
        }
        const char* close = ScanTo(std::string_view(&valueQuote, 1), cursor_, textEnd_);
        if (close == textEnd_) {
            Error(QuoteMissing);
        }
        try {
            (declaration_.*
             set)(std::string_view(cursor_, static_cast<std::size_t>(close - cursor_)));
        } catch (const EXMLException& error) {
            Error(error.what());
        }
        cursor_ = close + 1;
    };
    if (ContinuesWith(cursor_, textEnd_, "encoding")) {
        cursor_ += 8;
        readValue(&TXMLDeclaration::SetEncoding);
        SkipBlanksCountingLines(cursor_, line_);
    }
    // Tested after "encoding", which fixes the order. With the two swapped, "standalone" is read,
    // then "encoding" stands where "?>" is expected and the declaration is refused.
    if (ContinuesWith(cursor_, textEnd_, "standalone")) {
        cursor_ += 10;
        readValue(&TXMLDeclaration::SetStandalone);
    }
    SkipBlanksCountingLines(cursor_, line_);
    if (!ContinuesWith(cursor_, textEnd_, "?>")) {
        ErrorFmt("<?xml", "?>");
    }
    cursor_ += 2;
}

void TXMLDoc::SkipByteOrderMark() {
    // The mark is recorded before deciding whether to accept it, so ByteOrderMark() can explain a
    // load that then fails.
    if (ContinuesWith(cursor_, textEnd_, "\xEF\xBB\xBF")) {
        byteOrderMark_ = TXMLByteOrderMark::Utf8;
    } else if (ContinuesWith(cursor_, textEnd_, "\xFF\xFE") ||
               ContinuesWith(cursor_, textEnd_, "\xFE\xFF")) {
        byteOrderMark_ = TXMLByteOrderMark::Utf16;
    }
    if (!reading_.ByteOrderMark || byteOrderMark_ == TXMLByteOrderMark::None) {
        return; // the strict reading stops at the mark as at any stray byte
    }
    if (byteOrderMark_ == TXMLByteOrderMark::Utf16) {
        Error("The text is in UTF-16, which is not read.");
    }
    cursor_ += 3;
}

void TXMLDoc::SkipDocType() {
    cursor_ += 9;
    if (reading_.InternalSubset) {
        SkipDocTypeWithSubset();
        return;
    }
    // Here the first '>' ends the declaration, wherever it stands. In `<!DOCTYPE a [<!ELEMENT a
    // ANY>]>` that is the one after ANY, and Parse then refuses the "]>" left over.
    const char* close = ScanToCountingLines(">", cursor_, textEnd_, line_);
    if (close == textEnd_) {
        Error("Manque >");
    }
    cursor_ = close + 1;
}

// Up to the declaration's own '>': its quoted literals, and its internal
// subset in brackets with the comments, processing instructions and literals
// of the declarations there, may hold '>' and ']'. Nothing is kept.
void TXMLDoc::SkipDocTypeWithSubset() {
    bool inSubset = false;
    const auto skipPast = [this](std::string_view close) {
        const char* at = ScanToCountingLines(close, cursor_, textEnd_, line_);
        // When the closing text is missing the cursor goes to textEnd_, which ends the loop below
        // and leads to the error after it.
        cursor_ = at == textEnd_ ? textEnd_ : at + close.size();
    };
    while (cursor_ != textEnd_) {
        // A copy, because its address serves as the one-byte closing pattern after the cursor has
        // moved on.
        const char c = *cursor_;
        if (c == '"' || c == '\'') {
            ++cursor_;
            skipPast(std::string_view(&c, 1));
        } else if (inSubset && ContinuesWith(cursor_, textEnd_, "<!--")) {
            cursor_ += 4;
            skipPast("-->");
        } else if (inSubset && ContinuesWith(cursor_, textEnd_, "<?")) {
            cursor_ += 2;
            skipPast("?>");
        } else if (c == '>' && !inSubset) {
            // Inside the subset a '>' only ends an inner declaration and is passed like any other
            // byte. In `<!DOCTYPE a [<!ENTITY b ">">]>` the quoted '>' is skipped with its
            // literal, the next is inside the subset, ']' closes the subset and the last '>'
            // returns.
            ++cursor_;
            return;
        } else {
            // A flag, not a depth: the first ']' outside literals, comments and processing
            // instructions closes the subset.
            inSubset = c == '[' || (inSubset && c != ']');
            line_ += c == '\n';
            ++cursor_;
        }
    }
    ErrorFmt("<!DOCTYPE", inSubset ? "]>" : ">");
}

void TXMLDoc::ParseElement(TXMLNode* parent, int depth) {
    // The root is at depth 1, so exactly XMLMaxDepth levels are accepted.
    if (depth > XMLMaxDepth) {
        Error("Elements are nested too deeply (more than " + std::to_string(XMLMaxDepth) +
              " levels).");
    }
    ++cursor_;
    std::string_view tagName;
    if (ReadName(cursor_, tagName) != 0) {
        Error("Invalid element name.");
    }
    TXMLNode* node = AddNode(parent, nkElement);
    node->AssignOneText(tagName);
    ParseAttributes(node);
    // An empty element returns before touching openChildren_, so its child list is never assigned.
    if (ContinuesWith(cursor_, textEnd_, "/>")) {
        cursor_ += 2;
        return;
    }
    if (*cursor_ != '>') {
        ErrorFmt("<", ">");
    }
    ++cursor_;
    const std::string_view name = node->Name();
    // openChildren_ is one stack shared by all open elements, and this one's children lie from
    // here up. In `<a><b><c/></b><d/></a>` with root a, it holds b, then b c; "</b>" takes c and
    // cuts back to b; d is pushed, and "</a>" takes b and d.
    const std::size_t firstChild = openChildren_.size();
    while (cursor_ != textEnd_) {
        if (*cursor_ != '<') {
            ParseText(node);
        } else if (cursor_[1] == '/' && ContinuesWith(cursor_ + 2, textEnd_, name)) {
            // Our own end tag, when only blanks stand between its name and '>'.
            const char* afterName = cursor_ + 2 + name.size();
            const char* close = afterName;
            // Looks ahead on a copy: until '>' is seen this may be a longer name, such as "</ab>"
            // inside element a, and no line feed may be counted yet.
            SkipBlanks(close);
            if (*close == '>') {
                cursor_ = afterName;
                SkipBlanksCountingLines(cursor_, line_);
                ++cursor_;
                node->Children()->Assign(arena_, openChildren_.data() + firstChild,
                                         static_cast<int>(openChildren_.size() - firstChild));
                // Cuts back to where this element started, so that its parent's children are again
                // on top of the stack.
                openChildren_.resize(firstChild);
                return;
            }
            // An end tag for another name comes here, or to the last branch, and is refused as an
            // invalid element name because '/' can't start one.
            ParseElement(node, depth + 1);
        } else if (cursor_[1] == '?') {
            ParseProcessingInstruction(node);
        } else if (ContinuesWith(cursor_, textEnd_, "<!--")) {
            ParseComment(node);
        } else if (ContinuesWith(cursor_, textEnd_, "<![CDATA[")) {
            ParseCData(node);
        } else {
            ParseElement(node, depth + 1);
        }
    }
    // Reached only when the text runs out before the end tag. The tags are built as strings
    // because `name` views bytes that Error is about to clear.
    std::string startTag = "<";
    startTag.append(name).append(">");
    std::string endTag = "</";
    endTag.append(name).append(">");
    ErrorFmt(startTag, endTag);
}

// Up to this many attributes, a new name is checked against each.
constexpr int LinearAttributeCheck = 8;

namespace {

bool HasAttribute(const TXMLAttributes& attributes, std::string_view name) {
    for (int i = 0; i < attributes.Count(); ++i) {
        if (attributes.Items(i)->Name() == name) {
            return true;
        }
    }
    return false;
}

} // namespace

// An open-addressing table of the element's attribute indexes, by name, at
// most half full; false when `name` is already there. The names the list
// holds before it are put in first.
bool TXMLDoc::AddAttributeName(const TXMLAttributes& attributes, std::string_view name) {
    const auto place = [this](std::string_view key, int index, const TXMLAttributes& list) {
        // Works as a modulo only because the table's size is a power of two: it starts at 64 and
        // doubles.
        const std::size_t mask = attributeSlots_.size() - 1;
        for (std::size_t slot = std::hash<std::string_view>{}(key)&mask;;
             slot = (slot + 1) & mask) {
            // -1 marks a free slot. As the table is at most half full, probing from slot to slot
            // always meets a free one and ends.
            if (attributeSlots_[slot] < 0) {
                attributeSlots_[slot] = index;
                return true;
            }
            if (list.Items(attributeSlots_[slot])->Name() == key) {
                return false;
            }
        }
    };
    const int count = attributes.Count();
    // At exactly LinearAttributeCheck attributes the table is rebuilt whatever its size, because
    // it may still hold the indexes of an earlier element. The first call for an element must
    // therefore come at that count.
    if (count == LinearAttributeCheck ||
        static_cast<std::size_t>(count + 1) * 2 > attributeSlots_.size()) {
        // With 64 slots, the 33rd name (count 32, and 33 * 2 = 66) doubles the table to 128. Slots
        // depend on the size, so the names are placed again.
        attributeSlots_.assign(count == LinearAttributeCheck ? 64 : attributeSlots_.size() * 2, -1);
        for (int i = 0; i < count; ++i) {
            place(attributes.Items(i)->Name(), i, attributes);
        }
    }
    // `count` is the index the new attribute will have, so the caller must append it before the
    // next call, which may look it up through this slot.
    return place(name, count, attributes);
}

void TXMLDoc::ParseAttributes(TXMLNode* node) {
    for (;;) {
        SkipBlanksCountingLines(cursor_, line_);
        std::string_view name;
        if (ReadName(cursor_, name) != 0) {
            // Stops at the first byte that can't start a name and leaves it to ParseElement, which
            // accepts only "/>" or '>' there.
            return;
        }
        if (!ReadEqualSign(cursor_, line_)) {
            Error(EqualSignMissing);
        }
        char quote = 0;
        if (!ReadQuote(cursor_, quote)) {
            Error(QuoteMissing);
        }
        const char* close =
            ScanToCountingLines(std::string_view(&quote, 1), cursor_, textEnd_, line_);
        if (close == textEnd_) {
            Error(QuoteMissing);
        }
        const std::string_view value(cursor_, static_cast<std::size_t>(close - cursor_));
        TXMLAttributes& attributes = node->AttributesIn(arena_);
        // Past a few attributes the names go into a hash table, so that an
        // element with thousands of them costs no more than their count.
        const bool used = attributes.Count() < LinearAttributeCheck
                              ? HasAttribute(attributes, name)
                              : !AddAttributeName(attributes, name);
        if (used) {
            Error("Attribute " + std::string(name) + " already used.");
        }
        // Name and value are views into content_, which lives as long as the tree, so neither is
        // copied. References in the value are left undecoded.
        attributes.AddDirect(name, value);
        cursor_ = close + 1;
    }
}

void TXMLDoc::ParseText(TXMLNode* parent) {
    const char* end = ScanTo("<", cursor_, textEnd_);
    if (end == cursor_) {
        return;
    }
    const std::string_view raw =
        Trim(std::string_view(cursor_, static_cast<std::size_t>(end - cursor_)));
    // Text made only of blanks, such as the indentation between tags, gives no node, but its lines
    // are still counted below.
    if (!raw.empty()) {
        TXMLNode* text = AddNode(parent, nkText);
        try {
            text->AssignCharacterData(arena_, raw);
        } catch (const EXMLException& error) {
            Error(error.what());
        } catch (const EConvertError& error) {
            // EConvertError is not an EXMLException, so it needs its own handler; otherwise
            // ParseContent would replace its message with a general one.
            Error(error.what());
        }
    }
    // Counted after the text is accepted, so when a reference is refused Line() gives the line
    // where the text begins.
    line_ += CountLineFeeds(cursor_, end);
    cursor_ = end;
}

void TXMLDoc::ParseComment(TXMLNode* parent) {
    // The opening is passed before the search, so its dashes can't serve as the closing ones:
    // "<!-->" is not a complete comment.
    cursor_ += 4;
    const char* close = ScanToCountingLines("-->", cursor_, textEnd_, line_);
    if (close == textEnd_) {
        ErrorFmt("<!--", "-->");
    }
    const std::string_view text(cursor_, static_cast<std::size_t>(close - cursor_));
    try {
        // AssignOneText checks nothing, so the comment's text is checked here, before a node is
        // made for it.
        TXMLNode::CheckName(nkComment, text);
    } catch (const EXMLException& error) {
        Error(error.what());
    }
    AddNode(parent, nkComment)->AssignOneText(text);
    cursor_ = close + 3;
}

void TXMLDoc::ParseCData(TXMLNode* parent) {
    cursor_ += 9;
    const char* close = ScanToCountingLines("]]>", cursor_, textEnd_, line_);
    if (close == textEnd_) {
        ErrorFmt("<![CDATA[", "]]>");
    }
    // Neither trimmed nor decoded, unlike plain text, and an empty section still makes a node.
    AddNode(parent, nkCData)
        ->AssignOneText(std::string_view(cursor_, static_cast<std::size_t>(close - cursor_)));
    cursor_ = close + 3;
}

void TXMLDoc::ParseProcessingInstruction(TXMLNode* parent) {
    cursor_ += 2;
    std::string_view target;
    if (ReadName(cursor_, target) != 0) {
        Error("Processing Instruction target name missing.");
    }
    // A declaration in its proper place was consumed by ParseDeclaration, so one met here is
    // misplaced. The whole target is compared, which lets "xml-stylesheet" through; other
    // spellings such as "XML" get the next message.
    if (target == "xml") {
        Error("The xml declaration must be on the first line and first character.");
    }
    if (SameTextAscii(target, "xml")) {
        Error("Processing Instruction target name is 'xml'.");
    }
    // Blanks before the data are dropped and those after it kept: "<?a  b ?>" has the data "b ".
    SkipBlanksCountingLines(cursor_, line_);
    const char* close = ScanToCountingLines("?>", cursor_, textEnd_, line_);
    if (close == textEnd_) {
        ErrorFmt("<?", "?>");
    }
    AddNode(parent, nkProcessingInstruction)
        ->AssignTexts(arena_, target,
                      std::string_view(cursor_, static_cast<std::size_t>(close - cursor_)));
    cursor_ = close + 2;
}
