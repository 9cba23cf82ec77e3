// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "accounts/SecretMemory.h"

#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <sys/prctl.h>
#include <sys/resource.h>

#include <lber.h>

namespace {

void* BerMalloc(ber_len_t size, void*) {
    return std::malloc(size);
}

void* BerCalloc(ber_len_t count, ber_len_t size, void*) {
    return std::calloc(count, size);
}

void BerFree(void* block, void*) {
    if (block != nullptr) {
        explicit_bzero(block, malloc_usable_size(block));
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

void ProtectProcessSecrets() {
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    static const bool berFunctionsSet = [] {
        BerMemoryFunctions functions{BerMalloc, BerCalloc, BerRealloc, BerFree};
        return ber_set_option(nullptr, LBER_OPT_MEMORY_FNS, &functions) == LBER_OPT_SUCCESS;
    }();
    (void)berFunctionsSet;
}

void WipeSecret(std::string& secret) {
    explicit_bzero(secret.data(), secret.size());
    secret.clear();
}
