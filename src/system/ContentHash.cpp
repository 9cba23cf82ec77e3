// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "system/ContentHash.h"

#include <cstring>

void TContentHash::Mix(std::uint64_t word) {
    State = (State ^ word) * 0xBF58476D1CE4E5B9u;
    State ^= State >> 31;
}

void TContentHash::Add(std::string_view bytes) {
    Length += bytes.size();
    // Words are taken from the start of the whole text, so the cuts between
    // pieces change nothing.
    while (TailSize > 0 && TailSize < sizeof Tail && !bytes.empty()) {
        Tail[TailSize++] = static_cast<unsigned char>(bytes.front());
        bytes.remove_prefix(1);
    }
    if (TailSize == sizeof Tail) {
        std::uint64_t word = 0;
        std::memcpy(&word, Tail, sizeof word);
        Mix(word);
        TailSize = 0;
    }
    while (bytes.size() >= sizeof(std::uint64_t)) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes.data(), sizeof word);
        Mix(word);
        bytes.remove_prefix(sizeof word);
    }
    std::memcpy(Tail + TailSize, bytes.data(), bytes.size());
    TailSize += bytes.size();
}

std::uint64_t TContentHash::Value() const {
    TContentHash last = *this;
    std::uint64_t word = 0;
    std::memcpy(&word, Tail, TailSize);
    last.Mix(word);
    last.Mix(Length);
    return last.State;
}
