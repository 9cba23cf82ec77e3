// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "system/ProcessSecrets.h"

#include <string.h>
#include <sys/prctl.h>
#include <sys/resource.h>

// Clears the process's dumpable flag and sets both the soft and the hard core size limit to 0;
// wiping is left to explicit_bzero.
void KeepProcessOutOfDumps() {
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
}

void WipeBytes(void* bytes, std::size_t size) {
    explicit_bzero(bytes, size);
}
