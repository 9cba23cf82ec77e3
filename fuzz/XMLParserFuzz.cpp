// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

// Any bytes must load to 0 or 13, without a crash, hang or leak, and leave a
// tree that the lookups can walk.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "xml/XMLParser.h"

namespace {

void Walk(const TXMLNode* node, int depth) {
    GetNodeText(node, true);
    for (int i = 0; i < node->ChildCount() && depth < 64; ++i) {
        Walk(node->ChildAt(i), depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TXMLDoc doc;
    std::string message;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const int result = doc.LoadFromBytes(bytes, message);
    if (result != 0 && result != 13) {
        std::abort();
    }
    if (result == 13 && (message.empty() || doc.Nodes().Count() != 0 || doc.Line() < 1)) {
        std::abort();
    }
    for (int i = 0; i < doc.Nodes().Count(); ++i) {
        FindNode("DONNEES", doc.Nodes().Items(i), 1, 2);
        Walk(doc.Nodes().Items(i), 0);
    }
    // The same document loads again from scratch.
    if (doc.LoadFromBytes(bytes, message) != result) {
        std::abort();
    }
    return 0;
}
