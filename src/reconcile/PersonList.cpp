// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "reconcile/PersonList.h"

#include <limits>
#include <new>

#include "system/PageMemory.h"

namespace {

std::uint32_t TextSize(std::string_view text) {
    // A text of 4 GiB would need a line of 4 GiB: refused as more than
    // memory can hold (the import then leaves the lists as they were), never cut.
    if (text.size() > std::numeric_limits<std::uint32_t>::max()) {
        throw std::bad_alloc();
    }
    return static_cast<std::uint32_t>(text.size());
}

} // namespace

TPersonList::TPersonList(std::initializer_list<TPersonView> persons) {
    for (const TPersonView& person : persons) {
        push_back(person);
    }
}

TPersonView TPersonList::operator[](std::size_t row) const {
    const TRow& at = Rows[row];
    const std::string_view texts(Texts);
    return {texts.substr(at.Start, at.SurnameSize),
            texts.substr(at.Start + at.SurnameSize, at.GivenNamesSize),
            texts.substr(at.Start + at.SurnameSize + at.GivenNamesSize, at.BirthDateSize)};
}

void TPersonList::Prefetch(std::size_t row) const {
    if (row < Rows.size()) {
        const TRow& at = Rows[row];
        __builtin_prefetch(Texts.data() + at.Start);
        __builtin_prefetch(Texts.data() + at.Start + at.SurnameSize + at.GivenNamesSize);
    }
}

void TPersonList::reserve(std::size_t persons, std::size_t textBytes) {
    Rows.reserve(persons);
    Texts.reserve(textBytes);
    AdviseHugePages(Rows.data(), Rows.capacity() * sizeof(TRow));
    AdviseHugePages(Texts.data(), Texts.capacity());
}

TPersonList::TRow TPersonList::Store(TPersonView person) {
    const TRow row{Texts.size(), TextSize(person.Surname), TextSize(person.GivenNames),
                   TextSize(person.BirthDate)};
    const std::size_t size = std::size_t{row.SurnameSize} + row.GivenNamesSize + row.BirthDateSize;
    const bool fromHere = !Texts.empty() && person.Surname.data() >= Texts.data() &&
                          person.Surname.data() < Texts.data() + Texts.size();
    if (fromHere && Texts.size() + size > Texts.capacity()) {
        // A row of this list given again: its texts move when the buffer grows.
        const std::string copy = std::string(person.Surname) + std::string(person.GivenNames) +
                                 std::string(person.BirthDate);
        Texts += copy;
        return row;
    }
    Texts += person.Surname;
    Texts += person.GivenNames;
    Texts += person.BirthDate;
    return row;
}

void TPersonList::push_back(TPersonView person) {
    Rows.push_back(Store(person));
}

void TPersonList::insert(std::size_t at, TPersonView person) {
    Rows.insert(Rows.begin() + static_cast<std::ptrdiff_t>(at), Store(person));
}

void TPersonList::erase(std::size_t at) {
    Rows.erase(Rows.begin() + static_cast<std::ptrdiff_t>(at));
}

void TPersonList::clear() {
    std::string().swap(Texts);
    std::vector<TRow>().swap(Rows);
}

void TPersonList::RemoveFlagged(const std::vector<bool>& removed) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < Rows.size(); ++i) {
        if (i >= removed.size() || !removed[i]) {
            Rows[kept++] = Rows[i];
        }
    }
    Rows.resize(kept);
}

void TPersonList::Reorder(const std::vector<std::uint32_t>& order) {
    // A new list written in order: walking the permutation's cycles in
    // place would jump about the list at every step.
    std::vector<TRow> reordered;
    reordered.reserve(Rows.size());
    AdviseHugePages(reordered.data(), Rows.size() * sizeof(TRow));
    for (const std::uint32_t row : order) {
        reordered.push_back(Rows[row]);
    }
    Rows.swap(reordered);
}
