// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// The document model: lists, nodes, declaration, lookups.
#include "xml/XMLParser.h"

#include <cstring>

#include "text/TextCompare.h"
#include "text/Windows1252.h"
#include "xml/XMLNames.h"

// Most elements have no attribute: their list is made when first asked for.
struct TXMLNode::Element : TXMLNode {
    explicit Element(TXMLNodes& list) : TXMLNode(nkElement, list), children_(list.Arena(), this) {}
    TXMLNodes children_;
    TXMLAttributes* attributes_ = nullptr;
};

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

void TXMLAttributes::Delete(int index) {
    if (index >= 0 && index < items_.Count()) {
        items_.Remove(index);
    }
}

TXMLNode* TXMLNodes::Add(TXMLNodeKind kind) {
    TXMLNode* node = kind == nkElement ? arena_->New<TXMLNode::Element>(*this)
                                       : arena_->New<TXMLNode>(kind, *this);
    items_.Append(*arena_, node);
    return node;
}

void TXMLNodes::Delete(int index) {
    if (index >= 0 && index < items_.Count()) {
        items_.Remove(index);
    }
}

TXMLNode::Element* TXMLNode::AsElement() const {
    // Every element node is made as an Element (TXMLNodes::Add).
    return kind_ == nkElement ? static_cast<Element*>(const_cast<TXMLNode*>(this)) : nullptr;
}

TXMLAttributes* TXMLNode::Attributes() const {
    Element* element = AsElement();
    if (element == nullptr) {
        return nullptr;
    }
    if (element->attributes_ == nullptr) {
        element->attributes_ = ownerList_->Arena().New<TXMLAttributes>(ownerList_->Arena());
    }
    return element->attributes_;
}

TXMLNodes* TXMLNode::Children() const {
    Element* element = AsElement();
    return element ? &element->children_ : nullptr;
}

int TXMLNode::ChildCount() const {
    const Element* element = AsElement();
    return element ? element->children_.Count() : 0;
}

TXMLNode* TXMLNode::ChildAt(int index) const {
    const Element* element = AsElement();
    if (element == nullptr || index < 0 || index >= element->children_.Count()) {
        return nullptr;
    }
    return element->children_.Items(index);
}

TXMLNode* TXMLNode::AddChild(TXMLNodeKind childKind) {
    Element* element = AsElement();
    return element ? element->children_.Add(childKind) : nullptr;
}

void TXMLNode::SetName(std::string_view s) {
    if (s == Name()) {
        return;
    }
    switch (kind_) {
    case nkProcessingInstruction:
        if (!IsValidName(s) || SameTextAscii(s, "xml")) {
            throw EXMLException("Processing Instruction target name is not valid.");
        }
        break;
    case nkCData:
        if (s.find("]]>") != std::string_view::npos) {
            throw EXMLException("Illegal sequence ']]>' in CDATA.");
        }
        break;
    case nkComment:
        if (s.find("--") != std::string_view::npos || (!s.empty() && s.back() == '-')) {
            throw EXMLException("Illegal sequence '--' in comment.");
        }
        break;
    case nkElement:
    case nkText:
        break;
    }
    SetNameDirect(s);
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
        if (number > limit) {
            throw EConvertError("'" + std::string(hexadecimal ? "$" : "") + std::string(digits) +
                                Win1252("' n'est pas une valeur entière correcte"));
        }
    }
    return static_cast<char>(number & 0xFF);
}

// Decodes the references of `text` into `out`, which has room for
// text.size() bytes (no reference grows); returns the decoded length.
std::size_t DecodeReferences(std::string_view rest, char* out) {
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
            const bool hexadecimal = rest.size() > 1 && rest[1] == 'x';
            const std::size_t first = hexadecimal ? 2 : 1;
            std::size_t end = first;
            while (end < rest.size() &&
                   (hexadecimal ? IsHexDigit(rest[end]) : IsDecimalDigit(rest[end]))) {
                ++end;
            }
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
        const std::size_t semicolon = rest.find(';');
        if (semicolon == std::string_view::npos) {
            throw EXMLException("Missing reference end ';'.");
        }
        const std::string_view entity = rest.substr(0, semicolon);
        rest.remove_prefix(semicolon + 1);
        if (!IsValidName(entity)) {
            throw EXMLException("Reference name is not valid.");
        }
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

void TXMLNode::SetValue(std::string_view s) {
    if (s == Value()) {
        return;
    }
    if (kind_ == nkProcessingInstruction) {
        SetValueDirect(s);
        return;
    }
    if (kind_ != nkText) {
        return;
    }
    const std::string_view raw = Trim(s);
    TXMLArena& arena = ownerList_->Arena();
    if (raw.find('&') == std::string_view::npos) {
        // Nothing to decode: both texts share one copy.
        AssignValue(arena.Store(raw));
        AssignName(Value());
        return;
    }
    auto* decoded = static_cast<char*>(arena.Allocate(raw.size(), 1));
    const std::size_t length = DecodeReferences(raw, decoded);
    AssignName(Trim(std::string_view(decoded, length)));
    AssignValue(arena.Store(raw));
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

std::string GetNodeText(const TXMLNode* node, bool trimIt) {
    const TXMLNode* first = node ? node->ChildAt(0) : nullptr;
    if (first == nullptr || first->Kind() != nkText) {
        return {};
    }
    return std::string(trimIt ? Trim(first->Name()) : first->Name());
}
