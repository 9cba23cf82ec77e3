// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// The document model: lists, nodes, declaration, lookups.
#include "xml/XMLParser.h"

#include <cstring>

#include "text/TextCompare.h"
#include "text/Windows1252.h"
#include "xml/XMLNames.h"

// An element is the list of its children as well, which gives the list its
// owner without a pointer; most elements have no attribute, so that list is
// made when first asked for.
struct TXMLNode::Element : TXMLNode, TXMLNodes {
    // `list` is the list that holds this element, kept by the node part; the element's own list of
    // children starts empty.
    explicit Element(TXMLNodes& list) : TXMLNode(nkElement, list) {}
    TXMLAttributes* attributes_ = nullptr;
};

// A large export makes a million elements and as many texts.
static_assert(sizeof(void*) != 8 || sizeof(TXMLNode) == 24);

bool IsValidName(std::string_view s) {
    if (s.empty() || !IsNameStartByte(s[0])) {
        return false;
    }
    for (std::size_t i = 1; i < s.size(); ++i) {
        if (!IsNameByte(s[i])) {
            return false;
        }
    }
    return true;
}

// Names are compared byte for byte, so "id" and "Id" can stand side by side. The check walks the
// whole list; AddNew skips it, and its caller must know that the name is neither empty nor taken.
int TXMLAttributes::Add(std::string_view name, std::string_view value) {
    if (name.empty()) {
        throw EXMLException("Attribute's name is empty.");
    }
    for (int i = 0; i < items_.Count(); ++i) {
        if (items_.At(i)->Name() == name) {
            throw EXMLException("Attribute " + std::string(name) + " already used.");
        }
    }
    return AddNew(name, value);
}

int TXMLAttributes::AddNew(std::string_view name, std::string_view value) {
    return items_.Append(*arena_,
                         arena_->New<TXMLAttribute>(arena_->Store(name), arena_->Store(value)));
}

// An index out of range is ignored. Only the pointer leaves the list: the attribute and its texts
// stay in the arena until that is reset or released.
void TXMLAttributes::Delete(int index) {
    if (index >= 0 && index < items_.Count()) {
        items_.Remove(index);
    }
}

// The downcast holds only while each list that is not top level is the base of an Element; a
// separate TXMLNodes would make it undefined.
TXMLNode* TXMLNodes::Owner() const {
    if (IsTopLevel()) {
        return nullptr;
    }
    // Every list but the top level is an element's own (TXMLNode::Element).
    return static_cast<TXMLNode::Element*>(const_cast<TXMLNodes*>(this));
}

// Only the top level knows the arena, which saves a pointer in each element. The climb takes one
// step per level of depth, which is why the functions that take an arena as a parameter are
// cheaper when the caller already has it.
TXMLArena& TXMLNodes::Arena() const {
    const TXMLNodes* list = this;
    while (!list->IsTopLevel()) {
        list = list->Owner()->OwnerList();
    }
    return *static_cast<const TopLevel*>(list)->arena_;
}

TXMLNode* TXMLNodes::NewNode(TXMLArena& arena, TXMLNodeKind kind) {
    // On 64 bits: 24 bytes of node, 16 of child list and 8 for the attributes pointer. A new field
    // here is paid for once per element.
    static_assert(sizeof(void*) != 8 || sizeof(TXMLNode::Element) == 48);
    // The kind chosen here fixes the real type of the object. An nkElement made as a plain
    // TXMLNode would send AsElement's cast into memory that is not there.
    if (kind == nkElement) {
        return arena.New<TXMLNode::Element>(*this);
    }
    return arena.New<TXMLNode>(kind, *this);
}

TXMLNode* TXMLNodes::Add(TXMLNodeKind kind) {
    TXMLArena& arena = Arena();
    TXMLNode* node = NewNode(arena, kind);
    items_.Append(arena, node);
    return node;
}

void TXMLNodes::Delete(int index) {
    if (index >= 0 && index < items_.Count()) {
        items_.Remove(index);
    }
}

TXMLNode::Element* TXMLNode::AsElement() const {
    // Every element node is made as an Element (TXMLNodes::NewNode).
    return kind_ == nkElement ? static_cast<Element*>(const_cast<TXMLNode*>(this)) : nullptr;
}

// For elements only: the result of AsElement is used without a null test, which Attributes() makes
// before calling.
TXMLAttributes& TXMLNode::AttributesIn(TXMLArena& arena) {
    Element* element = AsElement();
    if (element->attributes_ == nullptr) {
        element->attributes_ = arena.New<TXMLAttributes>(arena);
    }
    return *element->attributes_;
}

// Although const, this can allocate: the first call on an element creates its empty list in the
// arena. Other kinds give null.
TXMLAttributes* TXMLNode::Attributes() const {
    Element* element = AsElement();
    return element ? &element->AttributesIn(ownerList_->Arena()) : nullptr;
}

// The conversion from Element* to its list base moves the address, but null stays null, so kinds
// without children give null.
TXMLNodes* TXMLNode::Children() const {
    return AsElement();
}

int TXMLNode::ChildCount() const {
    const Element* element = AsElement();
    return element ? element->Count() : 0;
}

// Null serves for a node that is not an element as well as for an index out of range, so
// GetNodeText can ask for child 0 without counting first.
TXMLNode* TXMLNode::ChildAt(int index) const {
    const Element* element = AsElement();
    if (element == nullptr || index < 0 || index >= element->Count()) {
        return nullptr;
    }
    return element->Items(index);
}

TXMLNode* TXMLNode::AddChild(TXMLNodeKind childKind) {
    Element* element = AsElement();
    return element ? element->Add(childKind) : nullptr;
}

// The node keeps a single text when its value follows from its name: the same text for nkText, an
// empty value for the other kinds. Otherwise the pair goes into the arena. Text `a&amp;b` has the
// name `a&b` and the value `a&amp;b`, so it needs both. The bytes are not copied here: they must
// already live as long as the node.
void TXMLNode::AssignTexts(TXMLArena& arena, std::string_view name, std::string_view value) {
    const bool oneText = kind_ == nkText ? value == name : value.empty();
    if (oneText) {
        AssignOneText(name);
        return;
    }
    texts_ = arena.New<Texts>(Texts{name, value});
    size_ = 0;
    hasValue_ = true;
}

void TXMLNode::CheckName(TXMLNodeKind kind, std::string_view s) {
    switch (kind) {
    case nkProcessingInstruction:
        if (!IsValidName(s) || SameTextAscii(s, "xml")) {
            throw EXMLException("Processing Instruction target name is not valid.");
        }
        break;
    case nkCData:
        // This sequence would close the section early when written out.
        if (s.find("]]>") != std::string_view::npos) {
            throw EXMLException("Illegal sequence ']]>' in CDATA.");
        }
        break;
    case nkComment:
        // A final dash is refused too, since it would join the closing mark: `a-` would be written
        // `<!--a--->`.
        if (s.find("--") != std::string_view::npos || (!s.empty() && s.back() == '-')) {
            throw EXMLException("Illegal sequence '--' in comment.");
        }
        break;
    case nkElement:
    case nkText:
        break;
    }
}

void TXMLNode::SetName(std::string_view s) {
    if (s == Name()) {
        return;
    }
    // Checked before anything is stored, so a refused name leaves the node as it was.
    CheckName(kind_, s);
    TXMLArena& arena = ownerList_->Arena();
    AssignTexts(arena, arena.Store(s), Value());
}

namespace {

bool IsDecimalDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsHexDigit(char c) {
    return IsDecimalDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

int HexValue(char c) {
    if (IsDecimalDigit(c)) {
        return c - '0';
    }
    // Needs a character that IsHexDigit accepts. Lower-case letters come after the capitals in
    // ASCII, so one comparison tells them apart: 'c' gives 2 + 10 = 12.
    return (c >= 'a' ? c - 'a' : c - 'A') + 10;
}

// The low byte of a character reference's number; numbers that do not fit a
// 32-bit integer are refused the way the platform's conversion refuses them.
char ReferenceByte(std::string_view digits, bool hexadecimal) {
    const std::uint64_t limit = hexadecimal ? 0xFFFFFFFFu : 2147483647u;
    std::uint64_t number = 0;
    for (char c : digits) {
        number = number * (hexadecimal ? 16 : 10) +
                 static_cast<std::uint64_t>(hexadecimal ? HexValue(c) : c - '0');
        // Tested after each digit, so the 64-bit number cannot overflow however long the digits
        // are: it is at most 0xFFFFFFFF before the next multiplication by 16.
        if (number > limit) {
            throw EConvertError("'" + std::string(hexadecimal ? "$" : "") + std::string(digits) +
                                Win1252("' n'est pas une valeur entière correcte"));
        }
    }
    // `&#233;` gives byte 0xE9; `&#x141;` keeps only 0x41, the letter A.
    return static_cast<char>(number & 0xFF);
}

// Decodes the references of `text` into `out`, which has room for
// text.size() bytes (no reference grows); returns the decoded length.
std::size_t DecodeReferences(std::string_view rest, char* out) {
    // The output never outruns the input: the shortest numeric reference, `&#1;`, turns four bytes
    // into one, and an unknown entity is copied back at its own length. `out` must not overlap the
    // input, as the bytes go through memcpy.
    std::size_t length = 0;
    auto append = [&](std::string_view bytes) {
        std::memcpy(out + length, bytes.data(), bytes.size());
        length += bytes.size();
    };
    while (!rest.empty()) {
        const std::size_t amp = rest.find('&');
        if (amp == std::string_view::npos) {
            append(rest);
            break;
        }
        append(rest.substr(0, amp));
        rest.remove_prefix(amp + 1);
        if (!rest.empty() && rest[0] == '#') {
            // Only a small x announces hexadecimal. `&#X41;` is read as decimal, stops at the X
            // and is refused for its missing ';'.
            const bool hexadecimal = rest.size() > 1 && rest[1] == 'x';
            const std::size_t first = hexadecimal ? 2 : 1;
            std::size_t end = first;
            while (end < rest.size() &&
                   (hexadecimal ? IsHexDigit(rest[end]) : IsDecimalDigit(rest[end]))) {
                ++end;
            }
            // Tested before the empty number, so `&#12` lacks its end while `&#;` has an invalid
            // name.
            if (end >= rest.size() || rest[end] != ';') {
                throw EXMLException("Missing reference end ';'.");
            }
            if (end == first) {
                throw EXMLException("Reference name is not valid.");
            }
            const std::string_view digits = rest.substr(first, end - first);
            rest.remove_prefix(end + 1);
            out[length++] = ReferenceByte(digits, hexadecimal);
            continue;
        }
        // The next ';' is taken however far it is, so a bare '&' makes all the text up to it the
        // entity's name, which IsValidName then judges.
        const std::size_t semicolon = rest.find(';');
        if (semicolon == std::string_view::npos) {
            throw EXMLException("Missing reference end ';'.");
        }
        const std::string_view entity = rest.substr(0, semicolon);
        rest.remove_prefix(semicolon + 1);
        if (!IsValidName(entity)) {
            throw EXMLException("Reference name is not valid.");
        }
        // The five predefined entities of XML, matched by exact case: `&LT;` counts as unknown and
        // is kept as written.
        if (entity == "lt") {
            out[length++] = '<';
        } else if (entity == "gt") {
            out[length++] = '>';
        } else if (entity == "amp") {
            out[length++] = '&';
        } else if (entity == "apos") {
            out[length++] = '\'';
        } else if (entity == "quot") {
            out[length++] = '"';
        } else {
            // Unknown entities stay in the text as written.
            out[length++] = '&';
            append(entity);
            out[length++] = ';';
        }
    }
    return length;
}

} // namespace

// `raw` must already be in the arena, because the node keeps it. The decoded text becomes the name
// and the raw one the value.
void TXMLNode::AssignCharacterData(TXMLArena& arena, std::string_view raw) {
    if (raw.find('&') == std::string_view::npos) {
        AssignOneText(raw); // its value is its name
        return;
    }
    auto* decoded = static_cast<char*>(arena.Allocate(raw.size(), 1));
    const std::size_t length = DecodeReferences(raw, decoded);
    // Trimmed after decoding, since a reference such as `&#32;` can put a blank at either end.
    // DecodeReferences throws before this line, so the node then keeps its former texts.
    AssignTexts(arena, Trim(std::string_view(decoded, length)), raw);
}

void TXMLNode::SetValue(std::string_view s) {
    if (s == Value()) {
        return;
    }
    // Elements, comments and CDATA sections ignore the call without an error.
    if (kind_ != nkProcessingInstruction && kind_ != nkText) {
        return;
    }
    TXMLArena& arena = ownerList_->Arena();
    if (kind_ == nkProcessingInstruction) {
        // The name already lives in the arena and is passed on as it is; only the new value needs
        // a copy.
        AssignTexts(arena, Name(), arena.Store(s));
        return;
    }
    // A failed decoding leaves only the copy behind in the arena.
    const std::string_view raw = Trim(s);
    AssignCharacterData(arena, arena.Store(raw));
}

void TXMLDeclaration::SetVersion(std::string_view s) {
    if (s == version_) {
        return;
    }
    if (s != "1.0") {
        throw EXMLException("Unsupported XML version, must be '1.0'.");
    }
    version_ = s;
}

namespace {

bool IsAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// `windows-1252` passes; `8859-1` does not, as the first character must be a letter.
bool IsEncodingName(std::string_view s) {
    if (s.empty() || !IsAsciiLetter(s[0])) {
        return false;
    }
    for (char c : s.substr(1)) {
        if (!IsAsciiLetter(c) && !IsDecimalDigit(c) && c != '.' && c != '_' && c != '-') {
            return false;
        }
    }
    return true;
}

} // namespace

void TXMLDeclaration::SetEncoding(std::string_view s) {
    if (s == encoding_) {
        return;
    }
    // An XML declaration cannot carry an encoding without a version, so setting one brings in the
    // only version that SetVersion accepts.
    version_ = "1.0";
    if (!IsEncodingName(s)) {
        throw EXMLException("Wrong XML encoding declaration.");
    }
    encoding_ = s;
}

void TXMLDeclaration::SetStandalone(std::string_view s) {
    if (s == standalone_) {
        return;
    }
    version_ = "1.0";
    // An empty text is refused as well once a value is set; only Clear removes it.
    if (s != "yes" && s != "no") {
        throw EXMLException("Wrong XML standalone declaration, must be 'yes' or 'no'.");
    }
    standalone_ = s;
}

void TXMLDeclaration::Clear() {
    version_.clear();
    encoding_.clear();
    standalone_.clear();
}

// Searches depth first, starting with `node` itself, so a match deep under the first child wins
// over the second child. Names match whatever the case of their ASCII letters. `depth` is the
// level of `node`: from 0 with a maxDepth of 1, the node and its children are examined, but not
// its grandchildren.
TXMLNode* FindNode(std::string_view name, TXMLNode* node, int depth, int maxDepth) {
    if (node == nullptr || node->Kind() != nkElement) {
        return nullptr;
    }
    if (SameTextAscii(node->Name(), name)) {
        return node;
    }
    if (node->ChildCount() == 0 || depth >= maxDepth) {
        return nullptr;
    }
    for (int i = 0; i < node->ChildCount(); ++i) {
        if (TXMLNode* found = FindNode(name, node->ChildAt(i), depth + 1, maxDepth)) {
            return found;
        }
    }
    return nullptr;
}

// Only the first child counts: `<a><b/>text</a>` gives an empty string, as do a null node and an
// element without children. The name of a text node is its decoded text, hence Name() and not
// Value().
std::string GetNodeText(const TXMLNode* node, bool trimIt) {
    const TXMLNode* first = node ? node->ChildAt(0) : nullptr;
    if (first == nullptr || first->Kind() != nkText) {
        return {};
    }
    return std::string(trimIt ? Trim(first->Name()) : first->Name());
}
