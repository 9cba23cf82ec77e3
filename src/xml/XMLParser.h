// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "text/FileName.h"
#include "xml/XMLArena.h"

// An XML document read into memory: a single-byte tree, bytes exactly as in
// the file (no character set applied), with English error messages.
//
// Texts of the tree (names, values) are views into the file's bytes, which
// the document keeps, or into its arena: they stay valid until the document
// is cleared, reloaded or destroyed. Nodes are made by the lists that hold
// them (TXMLNodes::Add, TXMLNode::AddChild) and belong to the document of
// that list.

// The unit's error: message only.
class EXMLException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A number in a character reference that does not fit in 32 bits.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum TXMLNodeKind : std::uint8_t {
    nkElement = 0,
    nkComment = 1,
    nkText = 2,
    nkCData = 3,
    nkProcessingInstruction = 4,
};

// Elements nested deeper than this are refused, so that no file can exhaust
// the stack of the recursive parser.
inline constexpr int XMLMaxDepth = 10000;

// Readings beyond the strict one, for files as exports really come: a UTF-8
// byte-order mark before the text, and a document type declaration with an
// internal subset, passed over whole. Nothing the subset declares is ever
// used: no entity is expanded, so no file can make the tree grow beyond its
// own size.
struct TXMLReading {
    bool ByteOrderMark = false;
    bool InternalSubset = false;
};

// The byte-order mark a text begins with.
enum class TXMLByteOrderMark : std::uint8_t { None, Utf8, Utf16 };

// True for a non-empty text of a name start byte followed by name bytes.
bool IsValidName(std::string_view s);

class TXMLAttribute {
public:
    TXMLAttribute(std::string_view attributeName, std::string_view attributeValue)
        : name_(attributeName), value_(attributeValue) {}
    std::string_view Name() const { return name_; }
    // The bytes between the quotes, as written.
    std::string_view Value() const { return value_; }

private:
    std::string_view name_;
    std::string_view value_;
};

class TXMLAttributes {
public:
    explicit TXMLAttributes(TXMLArena& memory) : arena_(&memory) {}
    TXMLAttributes(const TXMLAttributes&) = delete;
    TXMLAttributes& operator=(const TXMLAttributes&) = delete;

    int Count() const { return items_.Count(); }
    // The caller keeps `index` in 0 .. Count() - 1.
    const TXMLAttribute* Items(int index) const { return items_.At(index); }
    // Appends a copy and returns its index; raises EXMLException for an
    // empty name or a name already in the list (case-sensitive).
    int Add(std::string_view name, std::string_view value);
    // The same for a name that the caller knows is not empty and not in the
    // list yet (the parser checks many attributes at once).
    int AddNew(std::string_view name, std::string_view value);
    // An index out of range is ignored.
    void Delete(int index);
    void Clear() { items_.Clear(); }

private:
    friend class TXMLDoc;
    // For the parser: texts that already live as long as the document.
    void AddDirect(std::string_view name, std::string_view value) {
        items_.Append(*arena_, arena_->New<TXMLAttribute>(name, value));
    }

    TXMLArena* arena_;
    TXMLArenaArray<TXMLAttribute> items_;
};

class TXMLNode;

class TXMLNodes {
public:
    TXMLNodes(const TXMLNodes&) = delete;
    TXMLNodes& operator=(const TXMLNodes&) = delete;

    // The element whose children these are; none for a document's top level.
    TXMLNode* Owner() const;
    int Count() const { return items_.Count(); }
    // The caller keeps `index` in 0 .. Count() - 1.
    TXMLNode* Items(int index) const { return items_.At(index); }
    // Makes a node of that kind at the end of the list.
    TXMLNode* Add(TXMLNodeKind kind);
    // An index out of range is ignored.
    void Delete(int index);
    void Clear() { items_.Clear(); }

    // The memory of the list's document, found at its top level.
    TXMLArena& Arena() const;

private:
    friend class TXMLNode;
    friend class TXMLDoc;
    // The document's top-level list, which holds where its memory is.
    struct TopLevel;

    // A list is the child list of an element, unless it is marked as the
    // top level of its document.
    TXMLNodes() = default;
    bool IsTopLevel() const { return items_.Marked(); }
    // For the parser: a node that will belong to this list, made in
    // `arena`, and the list's nodes all at once.
    TXMLNode* NewNode(TXMLArena& arena, TXMLNodeKind kind);
    void Assign(TXMLArena& arena, TXMLNode* const* nodes, int count) {
        items_.Assign(arena, nodes, count);
    }

    // Not even an owner: an element is its own child list (TXMLNode::Element).
    TXMLArenaArray<TXMLNode> items_;
};

struct TXMLNodes::TopLevel : TXMLNodes {
    explicit TopLevel(TXMLArena& memory) : arena_(&memory) { items_.Mark(); }
    TXMLArena* arena_;
};

class TXMLNode {
public:
    TXMLNode(const TXMLNode&) = delete;
    TXMLNode& operator=(const TXMLNode&) = delete;

    TXMLNodeKind Kind() const { return kind_; }
    // Element: tag name. Comment, CDATA: the text as written. Text: the
    // character data decoded and trimmed. Processing instruction: target.
    std::string_view Name() const {
        return hasValue_ ? texts_->name : std::string_view(bytes_, size_);
    }
    // Text: the character data as written, trimmed. Processing instruction:
    // its data. Empty for the other kinds.
    std::string_view Value() const {
        if (hasValue_) {
            return texts_->value;
        }
        return kind_ == nkText ? Name() : std::string_view();
    }
    TXMLNodes* OwnerList() const { return ownerList_; }
    // Elements only; none for the other kinds.
    TXMLAttributes* Attributes() const;
    TXMLNodes* Children() const;

    // The checked setters; they raise EXMLException (or EConvertError for a
    // character reference too large) and then change nothing.
    void SetName(std::string_view s);
    void SetValue(std::string_view s);

    int ChildCount() const;
    // None when `index` is out of range or the node has no children.
    TXMLNode* ChildAt(int index) const;
    // Elements only: none for the other kinds.
    TXMLNode* AddChild(TXMLNodeKind kind);

private:
    friend class TXMLDoc;
    friend class TXMLNodes;
    friend class TXMLArena;
    // An element node with its lists, in one piece of the arena.
    struct Element;
    // The two texts of a node whose value is neither empty nor its name.
    struct Texts {
        std::string_view name;
        std::string_view value;
    };

    TXMLNode(TXMLNodeKind nodeKind, TXMLNodes& list)
        : ownerList_(&list), kind_(nodeKind), hasValue_(false) {}
    Element* AsElement() const;

    // Raises what SetName raises for `s` as the name of a node of `kind`.
    static void CheckName(TXMLNodeKind kind, std::string_view s);
    // `name` and `value` already live as long as the document. Most nodes
    // hold one text: a text without references has its value for name, the
    // other kinds mostly no value; only the others take a Texts.
    void AssignTexts(TXMLArena& arena, std::string_view name, std::string_view value);
    void AssignOneText(std::string_view name) {
        bytes_ = name.data();
        size_ = static_cast<std::uint32_t>(name.size());
        hasValue_ = false;
    }
    // A text node's character data, trimmed, living as long as the
    // document: its references decoded into the arena for the name.
    void AssignCharacterData(TXMLArena& arena, std::string_view raw);
    // For the parser: an attribute list made in `arena`.
    TXMLAttributes& AttributesIn(TXMLArena& arena);

    // Packed: a large file makes a million nodes.
    union {
        const char* bytes_ = nullptr; // the name, without a value apart
        const Texts* texts_;          // with a value apart
    };
    TXMLNodes* ownerList_;
    std::uint32_t size_ = 0;
    const TXMLNodeKind kind_;
    bool hasValue_;
};

class TXMLDeclaration {
public:
    std::string_view Version() const { return version_; }
    // The encoding name as written.
    std::string_view Encoding() const { return encoding_; }
    std::string_view Standalone() const { return standalone_; }

    void SetVersion(std::string_view s);
    void SetEncoding(std::string_view s);
    void SetStandalone(std::string_view s);
    void Clear();

private:
    std::string version_;
    std::string encoding_;
    std::string standalone_;
};

class TXMLDoc {
public:
    TXMLDoc();
    TXMLDoc(const TXMLDoc&) = delete;
    TXMLDoc& operator=(const TXMLDoc&) = delete;

    // Reads and parses a file. 0: done (also for an empty path); 13:
    // not acceptable XML, `errorText` holds the parser's message and Line()
    // the line reached; any other value: the system error code of the file,
    // with its text. Raises nothing; after a failure the document is empty.
    int LoadFromFile(const TFileName& fileName, std::string& errorText);
    // The same for bytes already in memory (FileName() is left as it is).
    int LoadFromBytes(std::string bytes, std::string& errorText);

    // Empties the tree and the declaration; FileName() and Line() stay. The
    // memory is kept for the next document, and freed with this one.
    void Clear();

    // The file's name as messages spell it.
    const std::string& FileName() const { return fileName_.Shown; }
    TXMLDeclaration& Declaration() { return declaration_; }
    const TXMLDeclaration& Declaration() const { return declaration_; }
    TXMLNodes& Nodes() { return nodes_; }
    const TXMLNodes& Nodes() const { return nodes_; }
    // The line the parser reached, 1 for the first; 0 before any parsing.
    int Line() const { return line_; }
    // The mark the last text loaded began with; kept after a failure, as Line().
    TXMLByteOrderMark ByteOrderMark() const { return byteOrderMark_; }
    // The bytes of the document loaded, which the tree's texts view.
    std::string_view Text() const { return content_; }

    // The strict reading unless told otherwise; it holds for the next loads.
    void SetReading(TXMLReading reading) { reading_ = reading; }

private:
    int ParseContent(std::string& errorText);
    void Parse();
    void PrepareBuffer();
    [[noreturn]] void Error(const std::string& message);
    [[noreturn]] void ErrorFmt(std::string_view tag, std::string_view missing);
    void ParseDeclaration();
    void SkipByteOrderMark();
    void SkipDocType();
    void SkipDocTypeWithSubset();
    void ParseElement(TXMLNode* parent, int depth);
    void ParseAttributes(TXMLNode* node);
    bool AddAttributeName(const TXMLAttributes& attributes, std::string_view name);
    void ParseText(TXMLNode* parent);
    void ParseComment(TXMLNode* parent);
    void ParseCData(TXMLNode* parent);
    void ParseProcessingInstruction(TXMLNode* parent);
    TXMLNode* AddNode(TXMLNode* parent, TXMLNodeKind kind);

    // Declared first: the lists below live in it.
    TXMLArena arena_;
    TFileName fileName_;
    TXMLDeclaration declaration_;
    TXMLNodes::TopLevel nodes_;
    int line_ = 0;
    TXMLReading reading_;
    TXMLByteOrderMark byteOrderMark_ = TXMLByteOrderMark::None;
    // The file's bytes, which the tree's texts point into; their terminating
    // zero ends the text.
    std::string content_;
    // While parsing only: the cursor over the bytes.
    const char* buffer_ = nullptr;
    const char* textEnd_ = nullptr;
    int bufferSize_ = 0;
    const char* cursor_ = nullptr;
    // The children of the elements being read, each element's after its
    // parent's: an element's list is made at its end tag, of just its size.
    std::vector<TXMLNode*> openChildren_;
    // The element's attributes by name, once it has more than a few.
    std::vector<int> attributeSlots_;
};

// Finds an element named `name` (ASCII case-insensitive), depth first from
// `node`; children are searched only while `depth` < `maxDepth`.
TXMLNode* FindNode(std::string_view name, TXMLNode* node, int depth, int maxDepth);

// The decoded, trimmed text of the element's first child when that child is
// character data, else empty.
std::string GetNodeText(const TXMLNode* node, bool trimIt);
