// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

// A person as a file gives it: surname, given names joined with single
// spaces, birth date. The texts are seen where a list keeps them: a view
// holds until that list gains a person or is emptied.
struct TPersonView {
    std::string_view Surname;    // "Noms"
    std::string_view GivenNames; // "Prénoms"
    std::string_view BirthDate;  // "Date naiss"
};

// Persons in an order of their own, their texts end to end in one buffer: a
// file may give millions of persons, and three strings apiece would cost
// three times the file. Rows are taken out or reordered without touching the
// texts; the texts of the rows taken out stay until the list is emptied.
class TPersonList {
public:
    TPersonList() = default;
    TPersonList(std::initializer_list<TPersonView> persons);

    std::size_t size() const { return Rows.size(); }
    bool empty() const { return Rows.empty(); }
    TPersonView operator[](std::size_t row) const;
    // Asks the processor to bring the row's texts near, for a walk that will
    // read them soon: after a sort, rows are far from their texts' order.
    void Prefetch(std::size_t row) const;
    // The bytes of the texts kept, those of rows taken out included.
    std::size_t TextBytes() const { return Texts.size(); }

    // Room for `persons` rows of `textBytes` bytes in all, known in advance.
    void reserve(std::size_t persons, std::size_t textBytes);
    void push_back(TPersonView person);
    void insert(std::size_t at, TPersonView person);
    void erase(std::size_t at);
    void clear();
    // Keeps the rows whose `removed` flag is false, in their order.
    void RemoveFlagged(const std::vector<bool>& removed);
    // Row i takes the person of row order[i]; `order` is a permutation.
    void Reorder(const std::vector<std::uint32_t>& order);

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = TPersonView;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = TPersonView;

        const_iterator() = default;
        const_iterator(const TPersonList* list, std::size_t row) : List(list), Row(row) {}
        TPersonView operator*() const { return (*List)[Row]; }
        const_iterator& operator++() {
            ++Row;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++Row;
            return before;
        }
        bool operator==(const const_iterator& other) const { return Row == other.Row; }

    private:
        const TPersonList* List = nullptr;
        std::size_t Row = 0;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, Rows.size()}; }

private:
    struct TRow {
        std::uint64_t Start; // of the surname in Texts; the other texts follow it
        std::uint32_t SurnameSize;
        std::uint32_t GivenNamesSize;
        std::uint32_t BirthDateSize;
    };
    std::string Texts;
    std::vector<TRow> Rows;

    TRow Store(TPersonView person);
};
