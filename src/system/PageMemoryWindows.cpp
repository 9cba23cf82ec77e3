// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "system/PageMemory.h"

#include <windows.h>

void* MapPages(std::size_t size) {
    return VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void UnmapPages(void* address, std::size_t) {
    VirtualFree(address, 0, MEM_RELEASE);
}

// Large pages need a privilege that an administrator's session does not hold
// by default: the buffer keeps its pages.
void AdviseHugePages(const void*, std::size_t) {}

void ReturnFreedMemory() {
    // The process heap gives back its free blocks by itself.
}
