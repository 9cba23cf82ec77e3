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
TXMLArena::Block::Block(std::size_t bytes) : size_(bytes) {
    if (size_ < MappedBlock) {
        heap_ = std::make_unique_for_overwrite<std::byte[]>(size_);
        address_ = heap_.get();
        return;
    }
    void* mapped = MapPages(size_);
    if (mapped == nullptr) {
        throw std::bad_alloc();
    }
    address_ = static_cast<std::byte*>(mapped);
}

TXMLArena::Block::Block(Block&& other) noexcept
    : heap_(std::move(other.heap_)), address_(std::exchange(other.address_, nullptr)),
      size_(other.size_) {}

TXMLArena::Block::~Block() {
    if (address_ != nullptr && heap_ == nullptr) {
        UnmapPages(address_, size_);
    }
}

void TXMLArena::NextBlock(std::size_t size, std::size_t alignment) {
    const std::size_t wanted = size + alignment;
    std::size_t at = next_ == nullptr ? 0 : current_ + 1;
    while (at < blocks_.size() && blocks_[at].size_ < wanted) {
        ++at; // too small for this one: left for the next document
    }
    if (at == blocks_.size()) {
        blocks_.emplace_back(std::max(nextBlockSize_, wanted));
        nextBlockSize_ = std::min(nextBlockSize_ * 2, LargestBlock);
    }
    current_ = at;
    next_ = blocks_[at].address_;
    left_ = blocks_[at].size_;
}

namespace {

// The bytes that bring `address` up to a multiple of `alignment`, a power of
// two: a mask, where a remainder would cost two divisions a node.
std::size_t PaddingFor(const std::byte* address, std::size_t alignment) {
    const std::size_t misalignment = reinterpret_cast<std::uintptr_t>(address) & (alignment - 1);
    return (alignment - misalignment) & (alignment - 1);
}

} // namespace

void* TXMLArena::Allocate(std::size_t size, std::size_t alignment) {
    std::size_t padding = PaddingFor(next_, alignment);
    if (next_ == nullptr || padding + size > left_) {
        NextBlock(size, alignment);
        padding = PaddingFor(next_, alignment);
    }
    std::byte* result = next_ + padding;
    next_ = result + size;
    left_ -= padding + size;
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
    current_ = 0;
    next_ = nullptr;
    left_ = 0;
}

void TXMLArena::Release() {
    blocks_.clear();
    Reset();
    nextBlockSize_ = 4096;
}
