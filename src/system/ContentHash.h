// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// A 64-bit fingerprint of bytes that come in pieces: the same bytes give
// the same value however they are cut. It tells whether a file read twice
// held the same bytes both times without keeping the first reading; it is
// no defence against someone forging a file.
class TContentHash {
public:
    void Add(std::string_view bytes);
    // The fingerprint of everything added so far, its length included.
    std::uint64_t Value() const;

private:
    void Mix(std::uint64_t word);

    std::uint64_t State = 0x9E3779B97F4A7C15u;
    std::uint64_t Length = 0;
    unsigned char Tail[8] = {}; // the bytes after the last whole word
    std::size_t TailSize = 0;
};
