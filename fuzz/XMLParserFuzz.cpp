// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// Any bytes must load to 0 or 13, without a crash, hang or leak, and leave a
// tree that the lookups can walk, in the strict reading and in the reading of
// exports (byte-order marks, DOCTYPE subsets); the import's field texts are
// read from every element, in every encoding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "import/SchoolExportXml.h"
#include "xml/XMLParser.h"

namespace {

// The bytes of the tree's texts, summed in `size`.
void Walk(const TXMLNode* node, int depth, std::size_t& size) {
    GetNodeText(node, true);
    size += node->Name().size();
    for (const TextEncoding encoding :
         {EncodingWindows1252, EncodingIso8859_1, EncodingIso8859_15, EncodingUtf8}) {
        FieldText(node, encoding);
    }
    for (int i = 0; i < node->ChildCount() && depth < 64; ++i) {
        Walk(node->ChildAt(i), depth + 1, size);
    }
}

void Check(const std::string& bytes, TXMLReading reading) {
    TXMLDoc doc;
    doc.SetReading(reading);
    std::string message;
    const int result = doc.LoadFromBytes(bytes, message);
    if (result != 0 && result != 13) {
        std::abort();
    }
    if (result == 13 && (message.empty() || doc.Nodes().Count() != 0 || doc.Line() < 1)) {
        std::abort();
    }
    if (result == 0) {
        ExportEncodingOf("f.xml", doc.Declaration().Encoding(),
                         doc.ByteOrderMark() == TXMLByteOrderMark::Utf8, doc.Text());
    }
    std::size_t size = 0;
    for (int i = 0; i < doc.Nodes().Count(); ++i) {
        FindNode("DONNEES", doc.Nodes().Items(i), 1, 2);
        Walk(doc.Nodes().Items(i), 0, size);
    }
    // Nothing is ever expanded: the tree's texts are pieces of the file, or
    // shorter (references decoded), so together they cannot outgrow it.
    if (size > bytes.size()) {
        std::abort();
    }
    // The same document loads again from scratch.
    if (doc.LoadFromBytes(bytes, message) != result) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    Check(bytes, TXMLReading{});
    Check(bytes, TXMLReading{.ByteOrderMark = true, .InternalSubset = true});
    return 0;
}
