// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <new>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

// The memory of one document's tree. Nodes, lists and texts are carved out of
// large blocks and all go at once when the document is cleared: a 20 MB
// export makes about a million nodes, and one allocation each would cost more
// time and memory than the parse itself. Everything placed here must be
// trivially destructible, since nothing is destroyed one by one.
class TXMLArena {
public:
    TXMLArena() = default;
    TXMLArena(const TXMLArena&) = delete;
    TXMLArena& operator=(const TXMLArena&) = delete;

    void* Allocate(std::size_t size, std::size_t alignment);

    template <class T, class... Args> T* New(Args&&... args) {
        static_assert(std::is_trivially_destructible_v<T>);
        return ::new (Allocate(sizeof(T), alignof(T))) T(std::forward<Args>(args)...);
    }

    // Room for `capacity` pointers, a power of two: an array outgrown
    // before, handed back with FreePointers, or new room. A tree's lists
    // grow alike, so each list's outgrown arrays serve the next one.
    void** AllocatePointers(std::size_t capacity);
    void FreePointers(void** items, std::size_t capacity);

    // A copy of the bytes that lives as long as the arena.
    std::string_view Store(std::string_view bytes);

    // Forgets everything placed here but keeps the blocks, which the next
    // document fills again: memory in use costs a fraction of fresh memory,
    // whose every page is zeroed at its first touch.
    void Reset();
    // Frees every block as well.
    void Release();

private:
    struct Block {
        explicit Block(std::size_t bytes);
        Block(Block&& other) noexcept;
        Block(const Block&) = delete;
        Block& operator=(const Block&) = delete;
        ~Block();
        std::unique_ptr<std::byte[]> heap_;
        std::byte* address_ = nullptr;
        std::size_t size_;
    };
    // Takes the next kept block that holds `size` bytes so aligned, or a
    // new one.
    void NextBlock(std::size_t size, std::size_t alignment);

    std::vector<Block> blocks_;
    std::size_t current_ = 0; // the block being filled
    std::byte* next_ = nullptr;
    std::size_t left_ = 0;
    std::size_t nextBlockSize_ = 4096;
    // The outgrown arrays of 2^i pointers, each holding the next in its
    // first pointer.
    std::array<void**, 32> freePointers_{};
};

// An array of pointers in an arena: constant-time count and index, appends at
// the end. Growing leaves the old array behind in the arena.
template <class T> class TXMLArenaArray {
public:
    int Count() const { return count_; }
    T* At(int index) const { return items_[index]; }

    int Append(TXMLArena& arena, T* item) {
        if (count_ == capacity_) {
            const int grown = capacity_ == 0 ? 1 : capacity_ * 2;
            auto** larger =
                reinterpret_cast<T**>(arena.AllocatePointers(static_cast<std::size_t>(grown)));
            for (int i = 0; i < count_; ++i) {
                larger[i] = items_[i];
            }
            if (items_ != nullptr) {
                arena.FreePointers(reinterpret_cast<void**>(items_),
                                   static_cast<std::size_t>(capacity_));
            }
            items_ = larger;
            capacity_ = grown;
        }
        items_[count_] = item;
        return count_++;
    }

    void Remove(int index) {
        for (int i = index + 1; i < count_; ++i) {
            items_[i - 1] = items_[i];
        }
        --count_;
    }

    // Forgets the array as well: the arena may be reset afterwards.
    void Clear() {
        items_ = nullptr;
        count_ = 0;
        capacity_ = 0;
    }

private:
    T** items_ = nullptr;
    int count_ = 0;
    int capacity_ = 0;
};
