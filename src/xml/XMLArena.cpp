#include "xml/XMLArena.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::size_t LargestBlock = std::size_t{1} << 20;

} // namespace

void* TXMLArena::Allocate(std::size_t size, std::size_t alignment) {
    auto address = reinterpret_cast<std::uintptr_t>(next);
    std::size_t padding = (alignment - address % alignment) % alignment;
    if (next == nullptr || padding + size > left) {
        const std::size_t blockSize = std::max(nextBlockSize, size + alignment);
        blocks.push_back(std::make_unique_for_overwrite<std::byte[]>(blockSize));
        next = blocks.back().get();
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
    nextBlockSize = 1024;
}
