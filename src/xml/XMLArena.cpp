// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "xml/XMLArena.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "system/PageMemory.h"

namespace {

constexpr std::size_t LargestBlock = std::size_t{4} << 20;
constexpr std::size_t MappedBlock = std::size_t{256} << 10;

} // namespace

// Large blocks are mapped with their pages already present: a large tree
// would otherwise take one page fault per 4 KB, which costs more than the
// parse. Small ones come from the heap, which a small document reuses.
TXMLArena::Block::Block(std::size_t bytes) : size(bytes) {
    if (size < MappedBlock) {
        heap = std::make_unique_for_overwrite<std::byte[]>(size);
        address = heap.get();
        return;
    }
    void* mapped = MapPages(size);
    if (mapped == nullptr) {
        throw std::bad_alloc();
    }
    address = static_cast<std::byte*>(mapped);
}

TXMLArena::Block::Block(Block&& other) noexcept
    : heap(std::move(other.heap)), address(std::exchange(other.address, nullptr)),
      size(other.size) {}

TXMLArena::Block::~Block() {
    if (address != nullptr && heap == nullptr) {
        UnmapPages(address, size);
    }
}

void TXMLArena::NextBlock(std::size_t size, std::size_t alignment) {
    const std::size_t wanted = size + alignment;
    std::size_t at = next == nullptr ? 0 : current + 1;
    while (at < blocks.size() && blocks[at].size < wanted) {
        ++at; // too small for this one: left for the next document
    }
    if (at == blocks.size()) {
        blocks.emplace_back(std::max(nextBlockSize, wanted));
        nextBlockSize = std::min(nextBlockSize * 2, LargestBlock);
    }
    current = at;
    next = blocks[at].address;
    left = blocks[at].size;
}

void* TXMLArena::Allocate(std::size_t size, std::size_t alignment) {
    auto address = reinterpret_cast<std::uintptr_t>(next);
    std::size_t padding = (alignment - address % alignment) % alignment;
    if (next == nullptr || padding + size > left) {
        NextBlock(size, alignment);
        address = reinterpret_cast<std::uintptr_t>(next);
        padding = (alignment - address % alignment) % alignment;
    }
    std::byte* result = next + padding;
    next = result + size;
    left -= padding + size;
    return result;
}

namespace {

std::size_t PowerOfTwoIndex(std::size_t capacity) {
    return static_cast<std::size_t>(std::countr_zero(capacity));
}

} // namespace

void** TXMLArena::AllocatePointers(std::size_t capacity) {
    void**& free = freePointers[PowerOfTwoIndex(capacity)];
    if (free != nullptr) {
        void** items = free;
        free = static_cast<void**>(items[0]);
        return items;
    }
    return static_cast<void**>(Allocate(sizeof(void*) * capacity, alignof(void*)));
}

void TXMLArena::FreePointers(void** items, std::size_t capacity) {
    void**& free = freePointers[PowerOfTwoIndex(capacity)];
    items[0] = free;
    free = items;
}

std::string_view TXMLArena::Store(std::string_view bytes) {
    if (bytes.empty()) {
        return {};
    }
    auto* copy = static_cast<char*>(Allocate(bytes.size(), 1));
    std::memcpy(copy, bytes.data(), bytes.size());
    return {copy, bytes.size()};
}

void TXMLArena::Reset() {
    freePointers.fill(nullptr);
    current = 0;
    next = nullptr;
    left = 0;
}

void TXMLArena::Release() {
    blocks.clear();
    Reset();
    nextBlockSize = 4096;
}
