// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "accounts/LdapAccountDatabase.h"

#include <cstdlib>
#include <cstring>
#include <malloc.h>

#include <lber.h>

#include "system/ProcessSecrets.h"

namespace {

void* BerMalloc(ber_len_t size, void*) {
    return std::malloc(size);
}

void* BerCalloc(ber_len_t count, ber_len_t size, void*) {
    return std::calloc(count, size);
}

void BerFree(void* block, void*) {
    if (block != nullptr) {
        WipeBytes(block, malloc_usable_size(block));
        std::free(block);
    }
}

// A move that leaves no copy behind: new block, copy, wipe and free the old.
void* BerRealloc(void* block, ber_len_t size, void*) {
    if (block == nullptr) {
        return std::malloc(size);
    }
    void* larger = std::malloc(size);
    if (larger == nullptr) {
        return nullptr;
    }
    const std::size_t old = malloc_usable_size(block);
    std::memcpy(larger, block, old < size ? old : size);
    BerFree(block, nullptr);
    return larger;
}

} // namespace

void ProtectDirectoryLibraryMemory() {
    static const bool berFunctionsSet = [] {
        BerMemoryFunctions functions{BerMalloc, BerCalloc, BerRealloc, BerFree};
        return ber_set_option(nullptr, LBER_OPT_MEMORY_FNS, &functions) == LBER_OPT_SUCCESS;
    }();
    (void)berFunctionsSet;
}
