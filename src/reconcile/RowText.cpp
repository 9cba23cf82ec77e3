// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "reconcile/RowText.h"

#include <cstring>
#include <limits>
#include <new>
#include <utility>

// The copy goes through the string_view overload, so if the allocation fails this text keeps its
// old value.
TRowText& TRowText::operator=(const TRowText& other) {
    if (this != &other) {
        *this = other.View();
    }
    return *this;
}

TRowText& TRowText::operator=(TRowText&& other) noexcept {
    if (this != &other) {
        Free();
        // The exchange leaves the other text empty, with a tag of 0: only one of the two then
        // deletes the heap block.
        Bytes = std::exchange(other.Bytes, {});
    }
    return *this;
}

TRowText& TRowText::operator=(std::string_view text) {
    // The text may be this one's own bytes: it is copied before they go.
    TRowText copy(text);
    return *this = std::move(copy);
}

void TRowText::clear() noexcept {
    Free();
    // Free leaves the old pointer and tag behind; without this reset the destructor would delete
    // the block again.
    Bytes = {};
}

// Overwrites the bytes without freeing them, so it is called only from constructors. 15 bytes stay
// in place, 16 go to the heap.
void TRowText::Assign(std::string_view text) {
    if (text.size() <= InPlace) {
        std::memcpy(Bytes.Bytes, text.data(), text.size());
        Bytes.Tag = static_cast<std::uint8_t>(text.size());
        return;
    }
    if (text.size() > std::numeric_limits<std::uint32_t>::max()) {
        throw std::bad_alloc();
    }
    const THeap heap{new char[text.size()], static_cast<std::uint32_t>(text.size())};
    std::memcpy(heap.Pointer, text.data(), text.size());
    std::memcpy(Bytes.Bytes, &heap.Pointer, sizeof heap.Pointer);
    std::memcpy(Bytes.Bytes + sizeof heap.Pointer, &heap.Size, sizeof heap.Size);
    Bytes.Tag = HeapTag;
}

void TRowText::Free() noexcept {
    if (OnHeap()) {
        delete[] Heap().Pointer;
    }
}
