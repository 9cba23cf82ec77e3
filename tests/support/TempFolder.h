// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>

// A folder of its own for one test, removed with everything in it. Its name
// is drawn by mkdtemp: a process number would not do, as test runs on one
// machine may sit in PID namespaces of their own.
class TTempFolder {
public:
    TTempFolder() : path(Make()) {}
    ~TTempFolder() { std::filesystem::remove_all(path); }
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    std::string Write(const std::string& name, const std::string& bytes) const {
        const auto file = path / name;
        std::ofstream(file, std::ios::binary) << bytes;
        return file.string();
    }
    std::string operator/(const std::string& name) const { return (path / name).string(); }

    std::filesystem::path path;

private:
    static std::filesystem::path Make() {
        std::string name =
            (std::filesystem::temp_directory_path() / "concordix-test-XXXXXX").string();
        if (mkdtemp(name.data()) == nullptr) {
            throw std::filesystem::filesystem_error(
                "mkdtemp", name, std::error_code(errno, std::generic_category()));
        }
        return name;
    }
};
