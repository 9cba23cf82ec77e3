// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <cstddef>
#include <cstdint>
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

    // `alignment` is a power of two, as every alignof is.
    void* Allocate(std::size_t size, std::size_t alignment);

    template <class T, class... Args> T* New(Args&&... args) {
        static_assert(std::is_trivially_destructible_v<T>);
        return ::new (Allocate(sizeof(T), alignof(T))) T(std::forward<Args>(args)...);
    }

    // Room for `count` pointers, not initialised.
    template <class T> T** NewPointers(std::size_t count) {
        return static_cast<T**>(Allocate(sizeof(T*) * count, alignof(T*)));
    }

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
};

// An array of pointers in an arena: constant-time count and index, appends at
// the end. A single item is held in place of the array's address, since most
// elements of an export hold one text; growing leaves the old array behind in
// the arena.
template <class T> class TXMLArenaArray {
public:
    TXMLArenaArray() : capacity_(0), mark_(0) {}
    TXMLArenaArray(const TXMLArenaArray&) = delete;
    TXMLArenaArray& operator=(const TXMLArenaArray&) = delete;

    int Count() const { return count_; }
    T* At(int index) const { return Slots()[index]; }

    int Append(TXMLArena& arena, T* item) {
        if (static_cast<std::uint32_t>(count_) == capacity_) {
            Grow(arena, capacity_ == 0 ? 1 : capacity_ * 2);
        }
        Slots()[count_] = item;
        return count_++;
    }

    // Takes the `count` items at once, in an array of just that size; the
    // list is empty before.
    void Assign(TXMLArena& arena, T* const* items, int count) {
        if (count > 1) {
            items_ = arena.NewPointers<T>(static_cast<std::size_t>(count));
        }
        capacity_ = static_cast<std::uint32_t>(count);
        count_ = count;
        for (int i = 0; i < count; ++i) {
            Slots()[i] = items[i];
        }
    }

    void Remove(int index) {
        T** slots = Slots();
        for (int i = index + 1; i < count_; ++i) {
            slots[i - 1] = slots[i];
        }
        --count_;
    }

    // Forgets the array as well: the arena may be reset afterwards.
    void Clear() {
        items_ = nullptr;
        count_ = 0;
        capacity_ = 0;
    }

    // One bit its holder may use for its own purpose.
    bool Marked() const { return mark_ != 0; }
    void Mark() { mark_ = 1; }

private:
    T** Slots() { return capacity_ <= 1 ? &single_ : items_; }
    T* const* Slots() const { return capacity_ <= 1 ? &single_ : items_; }

    void Grow(TXMLArena& arena, std::uint32_t grown) {
        if (grown == 1) {
            capacity_ = 1;
            return;
        }
        T** larger = arena.NewPointers<T>(grown);
        for (int i = 0; i < count_; ++i) {
            larger[i] = Slots()[i];
        }
        items_ = larger;
        capacity_ = grown;
    }

    union {
        T** items_ = nullptr; // more than one
        T* single_;           // capacity of one
    };
    int count_ = 0;
    std::uint32_t capacity_ : 31;
    std::uint32_t mark_ : 1;
};
