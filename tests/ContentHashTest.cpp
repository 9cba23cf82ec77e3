// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "system/ContentHash.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::uint64_t HashInPiecesOf(std::string_view text, std::size_t size) {
    TContentHash hash;
    for (std::size_t at = 0; at < text.size(); at += size) {
        hash.Add(text.substr(at, size));
    }
    return hash.Value();
}

// The cuts between pieces change nothing; any change of a byte, or of the
// length alone, changes the value.
TEST(ContentHashTest, SameBytesSameValueHoweverCut) {
    std::string text;
    for (int i = 0; i < 1000; ++i) {
        text += static_cast<char>(i * 7 % 251);
    }
    const std::uint64_t whole = HashInPiecesOf(text, text.size());
    for (const std::size_t size : {1, 3, 7, 8, 9, 64, 999}) {
        EXPECT_EQ(HashInPiecesOf(text, size), whole) << size;
    }
    for (const std::size_t at : {0, 7, 8, 500, 999}) {
        std::string changed = text;
        changed[at] ^= 1;
        EXPECT_NE(HashInPiecesOf(changed, 5), whole) << at;
    }
    EXPECT_NE(HashInPiecesOf(text + '\0', 5), whole);
    EXPECT_NE(HashInPiecesOf(std::string(3, '\0'), 1), HashInPiecesOf(std::string(4, '\0'), 1));
}

} // namespace
