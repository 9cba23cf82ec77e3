// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "accounts/LdapAccountDatabase.h"

#include <cstdlib>
#include <cstring>
#include <malloc.h>

#include <lber.h>

#include "system/ProcessSecrets.h"

// liblber hands its memory functions (LBER_OPT_MEMORY_FNS) only the
// buffers of a memory context, which libldap never gives: the bind request
// and its password went back to malloc unwiped, after a refused password as
// after a good one. Every free and move of liblber goes through these two,
// called across the library's boundary; defined in the program, they come
// before liblber's own and overwrite what a buffer held before it is given
// back.
extern "C" {

void ber_memfree_x(void* block, void*) {
    if (block != nullptr) {
        WipeBytes(block, malloc_usable_size(block));
        std::free(block);
    }
}

// A move that leaves no copy behind: new block, copy, wipe and free the old.
void* ber_memrealloc_x(void* block, ber_len_t size, void*) {
    if (block == nullptr) {
        return size == 0 ? nullptr : std::malloc(size);
    }
    if (size == 0) {
        ber_memfree_x(block, nullptr);
        return nullptr;
    }
    void* larger = std::malloc(size);
    if (larger == nullptr) {
        return nullptr;
    }
    const std::size_t old = malloc_usable_size(block);
    std::memcpy(larger, block, old < size ? old : size);
    ber_memfree_x(block, nullptr);
    return larger;
}

} // extern "C"

void ProtectDirectoryLibraryMemory() {
    // Nothing to set: the two functions above replace liblber's own when
    // this file is part of the program, which this call makes sure of.
}
