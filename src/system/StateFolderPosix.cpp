// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Les développeurs de Concordix

#include "system/StateFolder.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>

#include "system/ErrnoPosix.h"
#include "system/ErrorCodes.h"

// Works out the state folder from the environment afresh on each call, and creates it separately.
// The path functions only build strings; MakeUserStateFolder alone touches the disk, so it has to
// succeed before a new file can be opened there.
std::string UserStateFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    std::string folder;
    // An empty or relative value falls back to HOME, so the folder never depends on the working
    // directory through this variable.
    if (state != nullptr && state[0] == '/') {
        folder = state;
    } else {
        const char* home = std::getenv("HOME");
        folder = std::string(home != nullptr ? home : "") + "/.local/state";
    }
    return folder + "/concordix";
}

std::string UserStateFile(const std::string& name) {
    return UserStateFolder() + "/" + name;
}

int MakeUserStateFolder() {
    const std::string folder = UserStateFolder();
    // Starting at 1 skips the root slash: /home/ana/.local gives /home, /home/ana, then the whole
    // path once find returns npos.
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        // Folders already there are expected and keep their mode; 0700 applies only to new ones.
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            return WindowsErrorOf(errno, part);
        }
        // Stops before npos + 1 wraps to 0 and restarts the search.
        if (slash == std::string::npos) {
            return ErrorSuccess;
        }
    }
}

std::string DefaultJournalShown() {
    // Fixed text, to be kept in step with UserStateFolder by hand.
    return "$XDG_STATE_HOME/concordix/journal.jsonl, sinon\n"
           "~/.local/state/concordix/journal.jsonl";
}
