// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "accounts/SecretMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <lber.h>

namespace {

// Runs `check` in a child process, whose settings the test's own process
// does not share: true when it returned true.
template <class Check> bool InChild(Check check) {
    const pid_t child = fork();
    if (child == 0) {
        _exit(check() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(SecretMemoryTest, NoCoreDumpAndLibldapBuffersStillWork) {
    EXPECT_TRUE(InChild([] {
        ProtectProcessSecrets();
        ProtectProcessSecrets(); // a second call changes nothing
        rlimit core{};
        getrlimit(RLIMIT_CORE, &core);
        if (prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 0 || core.rlim_cur != 0 || core.rlim_max != 0) {
            return false;
        }
        // The wiping allocator keeps what a buffer holds when it grows.
        auto* block = static_cast<char*>(ber_memalloc(16));
        std::memcpy(block, "0123456789abcde", 16);
        block = static_cast<char*>(ber_memrealloc(block, 4096));
        const bool kept = std::strcmp(block, "0123456789abcde") == 0;
        ber_memfree(block);
        BerElement* ber = ber_alloc_t(LBER_USE_DER);
        const bool encoded = ber_printf(ber, "{s}", "secret") != -1;
        ber_free(ber, 1);
        return kept && encoded;
    }));
}

TEST(SecretMemoryTest, WipeEmpties) {
    std::string secret = "Secret1!";
    WipeSecret(secret);
    EXPECT_TRUE(secret.empty());
}

} // namespace
