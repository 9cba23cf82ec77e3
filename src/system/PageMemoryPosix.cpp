// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "system/PageMemory.h"

#include <malloc.h>

#include <cstdint>
#include <sys/mman.h>

namespace {

constexpr std::size_t HugePage = std::size_t{2} << 20;

} // namespace

// A mapping of `size` bytes that starts on a huge page's boundary: the
// system can then back it with huge pages from its first byte.
void* MapAligned(std::size_t size) {
    void* mapped = ::mmap(nullptr, size + HugePage, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        return nullptr;
    }
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + HugePage - 1) & ~(HugePage - 1);
    if (aligned > start) {
        ::munmap(mapped, aligned - start);
    }
    const std::uintptr_t end = start + size + HugePage;
    if (end > aligned + size) {
        ::munmap(reinterpret_cast<void*>(aligned + size), end - aligned - size);
    }
    return reinterpret_cast<void*>(aligned);
}

void* MapPages(std::size_t size) {
    void* mapped = nullptr;
#ifdef MADV_HUGEPAGE
    if (size >= HugePage) {
        mapped = MapAligned(size);
        if (mapped != nullptr) {
            ::madvise(mapped, size, MADV_HUGEPAGE);
        }
    }
#endif
    if (mapped == nullptr) {
        mapped = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) {
            return nullptr;
        }
    }
#ifdef MADV_POPULATE_WRITE
    ::madvise(mapped, size, MADV_POPULATE_WRITE);
#endif
    return mapped;
}

void UnmapPages(void* address, std::size_t size) {
    ::munmap(address, size);
}

void AdviseHugePages(const void* address, std::size_t size) {
#ifdef MADV_HUGEPAGE
    // Only the huge pages that lie wholly inside the buffer.
    const auto start = reinterpret_cast<std::uintptr_t>(address);
    const std::uintptr_t first = (start + HugePage - 1) & ~(HugePage - 1);
    const std::uintptr_t end = (start + size) & ~(HugePage - 1);
    if (end > first) {
        ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
    }
#else
    (void)address;
    (void)size;
#endif
}

void ReturnFreedMemory() {
    malloc_trim(0);
}
