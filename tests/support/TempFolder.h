// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#pragma once

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

// A folder of its own for one test, removed with everything in it. Its name
// is drawn at random and the folder made only if no other has it (as
// mkdtemp does, on either system): a process number would not do, as test
// runs on one machine may sit in PID namespaces of their own.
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
        std::random_device random;
        for (;;) {
            char suffix[16];
            std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
            const auto name =
                std::filesystem::temp_directory_path() / ("concordix-test-" + std::string(suffix));
            if (std::filesystem::create_directory(name)) { // throws when it cannot be made
                return name;
            }
        }
    }
};

// The names in a folder, sorted: what a test expects to find left there.
inline std::vector<std::string> FolderNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}
