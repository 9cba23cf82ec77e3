#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

// A folder of its own for one test, removed with everything in it.
class TTempFolder {
public:
    TTempFolder()
        : path(std::filesystem::temp_directory_path() /
               ("concordix-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++))) {
        std::filesystem::create_directories(path);
    }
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
    static inline int counter = 0;
};
