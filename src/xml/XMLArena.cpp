// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "xml/XMLArena.h"

#include <algorithm>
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

void* TXMLArena::Allocate(std::size_t size, std::size_t alignment) {
    auto address = reinterpret_cast<std::uintptr_t>(next);
    std::size_t padding = (alignment - address % alignment) % alignment;
    if (next == nullptr || padding + size > left) {
        const std::size_t blockSize = std::max(nextBlockSize, size + alignment);
        blocks.emplace_back(blockSize);
        next = blocks.back().address;
        left = blockSize;
        nextBlockSize = std::min(nextBlockSize * 2, LargestBlock);
        address = reinterpret_cast<std::uintptr_t>(next);
        padding = (alignment - address % alignment) % alignment;
    }
    std::byte* result = next + padding;
    next = result + size;
    left -= padding + size;
    return result;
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
    blocks.clear();
    next = nullptr;
    left = 0;
    nextBlockSize = 4096;
}
