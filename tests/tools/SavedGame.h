// The save files a run left in its documents folder, read back through the
// game's own readers.
#pragma once

#include <sys/stat.h>

#include <string>

#include "app/cqSave.h"

struct SavedGame {
    cqLoadResult careersResult = cqLoadResult::Missing;
    cqLoadResult prefsResult = cqLoadResult::Missing;
    cqLoadResult playersResult = cqLoadResult::Missing;
    cqCareerList careers;
    cqPrefs prefs;
    uint32_t tag = 0;
    cqKeyTable keys;
    cqProfiles profiles{};
    bool quickPlayFile = false;  // a quick-play save is there
    bool quickPlayLoads = false;
};

// Reads the saves of `home`; no program folder is consulted. The readers may
// write a missing careers file or a repaired preferences file, as the game
// does at start-up.
inline SavedGame ReadSavedGame(const std::string& home)
{
    SavedGame g;
    const cqSaveFolders folders{home, ""};
    struct stat st;
    g.quickPlayFile = ::stat((home + "/" + kQuickPlayFileName).c_str(), &st) == 0;
    uint8_t stream[kGameStreamSize];
    cqMatchSetup setup;
    g.quickPlayLoads = LoadQuickPlayFile(stream, setup, folders);
    g.prefsResult = LoadPrefs(g.prefs, g.tag, g.keys, plat::GXKeyList{}, folders);
    g.careersResult = LoadCareers(g.careers, g.prefs, folders);
    g.playersResult = LoadPlayers(g.profiles, folders);
    return g;
}

// True when the result is a file read as written (or no file at all).
inline bool Undamaged(cqLoadResult r) { return r == cqLoadResult::Loaded || r == cqLoadResult::Missing; }
