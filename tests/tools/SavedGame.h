// The save files a run left in its documents folder, read back through the
// game's own readers.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "app/cqMatchSetup.h"
#include "app/cqRoster.h"
#include "app/cqSave.h"
#include "pool/cqPool.h"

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

// A career "ann" (9-Ball, Medium, $400, three matches played and one won,
// a $50 stake) with a 9-Ball match in room 1 against roster player 57 on
// hold at `race`; the caller writes its game stream.
inline cqCareer* AddHeldCareer(cqCareerList& list, uint16_t race)
{
    cqCareer* c = list.NewCareer();
    std::snprintf(c->nickname, sizeof c->nickname, "ann");
    c->gameTypeIndex = 2;
    c->difficulty = kDifficultyMedium;
    c->money = 400;
    c->matchesPlayed = 3;
    c->matchesWon = 1;
    c->stake = 50;
    c->matchOnHold = 1;
    c->setup.gameTypeIndex = 2;
    c->setup.gameCode = GameCodeOfIndex(2, 0);
    c->setup.player1 = kRosterCareerPlayer;
    c->setup.player2 = 57;
    c->setup.room = 1;
    c->setup.race = race;
    return c;
}

// The careers file of `home` holding AddHeldCareer's career at race 5 with
// its 9-Ball match's rack just racked; `damage`, when given, spoils the
// match's stream before it is written. False when the file was not saved.
inline bool SaveHeldNineBallCareer(const std::string& home, const std::function<void(uint8_t* stream)>& damage = nullptr)
{
    cqCareerList list;
    cqCareer* c = AddHeldCareer(list, 5);
    cqPool held;
    held.ResetMatch();
    held.NewRack(cqGameNineBall);
    held.SaveGameState(c->stream, kRosterCareerPlayer, 57);
    if (damage)
        damage(c->stream);
    std::filesystem::create_directories(home);
    return SaveCareers(list, cqSaveFolders{home, ""});
}
