// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "system/ProgramImage.h"

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <unistd.h>

#include "system/ErrnoPosix.h"

// Finds the running program's folder through the /proc/self/exe link, and replaces the process
// image with execv.
std::string OwnProgramFolder() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : self.parent_path().string();
}

int RunInstead(const std::string& path, char* argv[]) {
    ::execv(path.c_str(), argv);
    // Reached only when execv failed; errno is read before any other call can change it.
    return WindowsErrorOf(errno, path);
}
