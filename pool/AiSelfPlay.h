// Self-play: the computer player plays whole racks headless, alone or
// against itself, and counts what a player would judge it by. The engine
// of the tool cqx-selfplay, of its smoke test and of the strength benchmark.
#pragma once

#include <cstdint>
#include <string>

class cqPool;

struct cqSelfPlayConfig {
    int game = 3;                 // cqGameType 1-6
    int skill = 6;                // the computer (player 1); 1-12
    int opponentSkill = 0;        // 0: alone; else player 0 is the computer at this skill
    int racks = 10;
    uint32_t seed = 1;
    bool large = false;           // the larger table of rooms 3-5
    int pointGoal = 15;           // Straight: points that end a rack
    int maxShotsPerRack = 400;    // a rack still open after this many shots is given up
};

// Foul reasons as counted: the referee's reasons 7-12, a scratch, a
// miscall, and a rack lost on fouls (three in a row).
enum cqSelfPlayFoul {
    cqSpScratch, cqSpLowBall, cqSpNoRail, cqSpIllegalBreak, cqSpOwnBall, cqSpEightFirst, cqSpNoBall,
    cqSpMiscall, cqSpOther, cqSpFoulKinds
};
extern const char* const cqSelfPlayFoulNames[cqSpFoulKinds];

// What one side (one skill) did.
struct cqSelfPlaySide {
    int skill = 0;
    int64_t shots = 0;
    int64_t breaks = 0;
    int64_t potAttempts = 0;      // chosen shots of kinds 3-7
    int64_t potsMade = 0;         // the called ball in the called pocket
    int64_t fouls[cqSpFoulKinds] = {};
    int64_t innings = 0;
    int64_t ballsPocketed = 0;    // balls pocketed by legal shots (break included)
    int64_t racksWon = 0;         // alone: racks won (a rack lost by a foul is nobody's)
    int64_t runOuts = 0;          // racks won in the break inning or the one after it
    int64_t breakAndRuns = 0;     // racks won in the break inning
    int64_t breakBalls = 0;       // object balls pocketed on this side's breaks
    int64_t breakScratches = 0;   // breaks that pocketed the cue ball
    int64_t thinks = 0;
    int64_t candidates = 0;
    int64_t simulations = 0;
    int64_t thinkSteps = 0;
    int64_t fallbacks = 0;        // thinks that ended in the fallback stroke
    double longestStepMs = 0;     // wall time of the longest think step
    double thinkMs = 0;           // wall time of all thinks
};

struct cqSelfPlayResult {
    int racks = 0;                // racks played
    int unfinished = 0;           // racks given up at the shot cap
    int layoutFaults = 0;         // overlapping balls or balls beyond the cushions after a shot
    uint64_t checksum = 0;        // of every chosen shot and resting layout, for repeat checks
    cqSelfPlaySide side[2];       // [1] the computer of `skill`, [0] the opponent (when any)
};

// Plays the chosen shot of the last think as the computer's turn does:
// the cue ball to the chosen spot with ball in hand, the cue controls, the
// undo copy, the shot log and the call, the shot to rest, the referee.
void cqPlayChosenShot(cqPool& pool);

// Plays the racks; false with a message for a configuration it refuses.
bool cqRunSelfPlay(const cqSelfPlayConfig& config, cqSelfPlayResult& result, std::string* error);
