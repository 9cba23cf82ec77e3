// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>

// One text of an account row, in 16 bytes: up to 15 bytes are kept in place,
// a longer text on the heap. A row holds seven texts and a directory may
// have a million accounts; a std::string would take 32 bytes each. The text
// is read as a std::string_view and replaced whole, never edited in place.
class TRowText {
public:
    TRowText() noexcept = default;
    explicit TRowText(std::string_view text) { Assign(text); }
    TRowText(const TRowText& other) { Assign(other.View()); }
    TRowText(TRowText&& other) noexcept : Bytes(other.Bytes) { other.Bytes = {}; }
    ~TRowText() { Free(); }

    TRowText& operator=(const TRowText& other);
    TRowText& operator=(TRowText&& other) noexcept;
    TRowText& operator=(std::string_view text);

    std::string_view View() const noexcept { return {data(), size()}; }
    operator std::string_view() const noexcept { return View(); }
    std::string Str() const { return std::string(View()); }

    // Inline: every comparison of the pairing's search reads them.
    const char* data() const noexcept { return OnHeap() ? Heap().Pointer : Bytes.Bytes; }
    std::size_t size() const noexcept { return OnHeap() ? Heap().Size : Bytes.Tag; }
    bool empty() const noexcept { return size() == 0; }
    const char* begin() const noexcept { return data(); }
    const char* end() const noexcept { return data() + size(); }
    char operator[](std::size_t i) const noexcept { return data()[i]; }
    void clear() noexcept;

    friend bool operator==(const TRowText& a, const TRowText& b) noexcept {
        return a.View() == b.View();
    }
    friend bool operator==(const TRowText& a, std::string_view b) noexcept { return a.View() == b; }
    friend std::strong_ordering operator<=>(const TRowText& a, const TRowText& b) noexcept {
        return a.View() <=> b.View();
    }
    friend std::strong_ordering operator<=>(const TRowText& a, std::string_view b) noexcept {
        return a.View() <=> b;
    }
    friend std::string operator+(const std::string& a, const TRowText& b) {
        return a + std::string(b.View());
    }
    friend std::string operator+(const TRowText& a, std::string_view b) {
        return std::string(a.View()).append(b);
    }
    friend std::ostream& operator<<(std::ostream& out, const TRowText& text) {
        return out << text.View();
    }

private:
    // In place: the bytes, then their count in the last byte. On the heap:
    // the pointer and the size, and HeapTag in the last byte.
    struct TLayout {
        char Bytes[15];
        std::uint8_t Tag;
    };
    struct THeap {
        char* Pointer;
        std::uint32_t Size;
    };
    static constexpr std::uint8_t HeapTag = 0xFF;
    static constexpr std::size_t InPlace = sizeof(TLayout::Bytes);

    TLayout Bytes = {};

    bool OnHeap() const noexcept { return Bytes.Tag == HeapTag; }
    THeap Heap() const noexcept {
        THeap heap;
        std::memcpy(&heap.Pointer, Bytes.Bytes, sizeof heap.Pointer);
        std::memcpy(&heap.Size, Bytes.Bytes + sizeof heap.Pointer, sizeof heap.Size);
        return heap;
    }
    void Assign(std::string_view text);
    void Free() noexcept;
};

static_assert(sizeof(TRowText) == 16);
