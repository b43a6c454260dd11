// Records of the computer player: its judge state, the pocket windows, the
// search counters and best-so-far records, the opponent animation state, and
// the work area in which a think runs (the private table on which every
// candidate is simulated, the candidate and placement lists, and the saved
// copies a think restores).
#pragma once

#include <cstdint>

#include "pool/cqLink.h"
#include "pool/cqPoolTypes.h"
#include "pool/cqReferee.h"

// A 2-D ball position of the computer player that marks a ball off the table.
constexpr int32_t cqAiOff = INT32_MIN;

// Bounds of one think. Every list is capped; the lists of the Parts'
// builders stay far below these in ordinary layouts.
constexpr int cqAiMaxCandidates = 64;   // per cue-ball placement
constexpr int cqAiMaxPlacements = 12;   // 6 from two pockets, 8 compass, or the current spot
constexpr int cqAiMaxEvents = 4096;     // events of one simulated shot; past it the shot is a foul

// The make-chance curve the constructor copies in: entry i is within one unit
// of 5000 erf(i / 141.4), except entry 308 (4998).
extern const int16_t cqMakeChanceCurve[310];

// Skill tables of the search, index skill - 1 (skills 1-12).
extern const uint8_t cqAiPowerEvals[12];
extern const int32_t cqAiPowerStep[12];
extern const int32_t cqAiBreakPowerCut[14];    // skills 1-14; 13: 1.0, 14: 0
// Error table: 13 rows {power, elevation, aim, English x, English y}; row r
// serves skill r + 1.
extern const int32_t cqAiErrorRow[13][5];
// Break templates: Straight, 8-Ball, the rest: {power, elevation, English
// x, English y, cue x, cue z}.
extern const int32_t cqAiBreakTemplate[3][6];

// One pocket window: the two unit directions (2.30, x and z) from the ball to
// the limits of the part of the pocket mouth it can enter; d2 lies
// counter-clockwise of d1.
struct cqPocketWindow {
    int32_t d1[2];
    int32_t d2[2];
};

// The windows of every ball, kept and restored as one value.
struct cqAiWindows {
    cqPocketWindow win[16][6];
    uint8_t blocked[16];   // bit k: pocket k cannot be reached
};

// What one simulated shot did (the private table's shot log, read back).
struct cqAiOutcome {
    uint8_t firstHit;      // first ball the cue ball touched, 0 none
    uint8_t railAfter;     // a ball touched a cushion, jaw or pocket after it
    uint8_t jawPoints;     // jaw-point contacts of object balls after it
    uint8_t reRacked;      // Straight: the positions were re-racked
    uint8_t forced;        // the shot ran into the event cap or a safety limit
    uint8_t onTable;       // balls left on the table
    int8_t pocketOf[16];   // pocket of each pocketed ball, -1 none
    uint16_t pocketed;     // bit n: ball n pocketed by the shot
    uint8_t railBalls;     // object balls that touched a cushion after the first hit
    uint8_t cueRail;       // the cue ball touched one after it
};

// One draw of a shot's random errors: a blunder (played at skill 1), the
// English lost, and the error steps of power, elevation, English and aim.
struct cqAiErrorDraw {
    uint8_t blunder, noEnglish, none;
    int8_t power, elevation, englishX, englishY, aim;
};

// The computer player's state inside cqPool.
struct cqAiState {
    // ---- judge block ----------------------------------------------------------
    int32_t pos[16][2];           // 2-D positions the search works on
    int32_t before[16][2];        // the positions before the simulated shot
    cqAiOutcome out;
    int game = 2;                 // cqGameType - 1
    int skill = 1;                // effective skill of this think (1-13)
    int skillIndex = 0;           // skill - 1
    int shooter = 0;              // player to move when the think began
    int toWin[2] = {0, 0};        // balls to win: shooter, other
    int toWinBefore[2] = {0, 0};
    uint8_t turnPasses = 0;
    int16_t V = 0, M = 0, S = 0;
    int32_t T = 0;
    uint8_t target[2] = {0, 0};   // next ball to play and a second one
    uint16_t moneyBit = 0x0200;   // the money ball, bit n
    int moneyBall = 9;
    uint16_t playGroup = 0xFEFE;  // 8-Ball: the group the shooter plays (bit n)

    // ---- geometry -------------------------------------------------------------
    int32_t pocketAim[6][2];
    int32_t mouth[20][2];
    cqAiWindows windows;

    // ---- search -----------------------------------------------------------------
    cqShotParams work = {};       // the shot being tried; after a think the chosen shot
    cqShotParams best = {};
    cqShotCandidate bestCand = {};
    cqShotCandidate chosen = {};  // the chosen candidate (kind 255: a break, no call)
    int16_t bestScore = -10000;
    int32_t bestTie = 0x7FFFFFFF;
    uint8_t haveFallback = 0;     // the first solvable candidate, for a search without a winner
    cqShotParams fallback = {};
    cqShotCandidate fallbackCand = {};
    uint8_t usedFallback = 0;     // 0 searched, 1 first solvable candidate, 2 plain hit
    int placementsLeft = 0;       // "Thinking [placements/candidates]"
    int candidatesLeft = 0;
    int placementCursor = 0;
    int candidateCursor = 0;
    uint8_t thinking = 0;
    uint8_t breakThink = 0;
    int breakRound = 0;           // the break's round of draws
    int breakCursor = 0;          // the stroke in the running tried next
    int breakDraw = 0;            // the draw it is tried with next
    uint8_t ballInHand = 0;
    uint8_t kitchen = 0;          // ball in hand behind the head string
    uint16_t storedSkill = 1;
    // Counters of the last think (for the status line, self-play and benchmarks).
    int thinkCandidates = 0;
    int thinkSimulations = 0;
    int thinkSteps = 0;

    // ---- opponent animation -------------------------------------------------------
    int32_t moveStart[2] = {0, 0};   // cue-ball x, z or the aim angle / draw-back
    int32_t moveChange[2] = {0, 0};
    uint32_t moveTick = 0;            // game ticks at the start of the move
    int32_t strokeP = 0;              // draw-back unit of the pre-stroke (power >> 4)
    uint32_t strokeTicks = 0;         // play ticks when the last step began
};

class cqPool;
// The work area of a think (reserved per match): the private table, the
// lists and the saved copies. Defined in pool/AiSearch.cpp.
struct cqSearchArea;
