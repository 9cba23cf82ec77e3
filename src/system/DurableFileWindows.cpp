#include "system/DurableFile.h"

#include <algorithm>
#include <windows.h>

#include "system/ErrorCodes.h"
#include "system/HandleWindows.h"
#include "system/WideTextWindows.h"

namespace {

HANDLE HandleOf(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

} // namespace

TAppendedFile::~TAppendedFile() {
    if (Handle != -1) {
        if (Unflushed) {
            FlushFileBuffers(HandleOf(Handle));
        }
        CloseHandle(HandleOf(Handle));
    }
}

int TAppendedFile::Open(const std::string& path) {
    FilePath = path;
    // Append access only: every write goes at the end, whoever else appends.
    const HANDLE file = CreateFileW(WideText(path).c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return LastWindowsError();
    }
    Handle = reinterpret_cast<std::intptr_t>(file);
    return ErrorSuccess;
}

int TAppendedFile::Append(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 30));
        DWORD wrote = 0;
        if (!WriteFile(HandleOf(Handle), bytes.data() + done, chunk, &wrote, nullptr)) {
            return LastWindowsError();
        }
        if (wrote == 0) {
            return ErrorDiskFull;
        }
        done += wrote;
    }
    Unflushed = true;
    return ErrorSuccess;
}

int TAppendedFile::Flush() {
    if (!FlushFileBuffers(HandleOf(Handle))) {
        return LastWindowsError();
    }
    Unflushed = false;
    return ErrorSuccess;
}
