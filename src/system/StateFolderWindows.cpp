// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "system/StateFolder.h"

// Windows' own headers, windows.h first.
#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include "system/ErrorCodes.h"
#include "system/HandleWindows.h"
#include "system/WideTextWindows.h"

std::string UserStateFolder() {
    std::string folder;
    PWSTR local = nullptr;
    if (SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &local) == S_OK) {
        folder = Utf8Text(std::wstring(local));
    }
    CoTaskMemFree(local);
    return folder + "\\Concordix";
}

std::string UserStateFile(const std::string& name) {
    return UserStateFolder() + "\\" + name;
}

// The local application data folder is the user's alone; the folder made
// inside it inherits that.
int MakeUserStateFolder() {
    if (CreateDirectoryW(WideText(UserStateFolder()).c_str(), nullptr) ||
        GetLastError() == ERROR_ALREADY_EXISTS) {
        return ErrorSuccess;
    }
    return LastWindowsError();
}

std::string DefaultJournalShown() {
    return "%LOCALAPPDATA%\\Concordix\\journal.jsonl";
}
