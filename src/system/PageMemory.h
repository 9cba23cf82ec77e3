// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <cstddef>

// Large blocks of memory taken straight from the system, their pages already
// present, and in huge pages where the system has them: a large tree built in
// them would otherwise take one page fault per 4 KB. Null when the system has
// no such block to give.
void* MapPages(std::size_t size);
void UnmapPages(void* address, std::size_t size);

// Asks that the pages of a large buffer not yet touched come as huge pages
// where the system has them (nothing otherwise): a buffer of hundreds of
// megabytes filled once then takes a fault per 2 MB, not per 4 KB.
void AdviseHugePages(const void* address, std::size_t size);

// Gives back to the system what the allocator keeps of freed memory: after a
// large read whose buffers are gone, it would otherwise hold on to them.
void ReturnFreedMemory();
