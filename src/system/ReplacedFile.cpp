// What the lock is on either system: moving it, releasing it at the end.
#include "system/ReplacedFile.h"

#include <utility>

TLockedFile::TLockedFile(TLockedFile&& other) noexcept
    : lock_(other.lock_), path_(std::move(other.path_)) {
    other.lock_ = -1;
}

TLockedFile& TLockedFile::operator=(TLockedFile&& other) noexcept {
    if (this != &other) {
        Release();
        lock_ = other.lock_;
        path_ = std::move(other.path_);
        other.lock_ = -1;
    }
    return *this;
}

TLockedFile::~TLockedFile() {
    Release();
}
