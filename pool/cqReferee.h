// Records and constants of the racks and the referee: game types, play
// modes, verdict values, the referee's ball masks and the computer
// player's called shot.
#pragma once

#include <cstdint>

// Game types (code 0 is treated as Straight by the racks).
enum cqGameType : uint16_t {
    cqGameNone = 0,
    cqGameStraight = 1,
    cqGameEightBall = 2,
    cqGameNineBall = 3,
    cqGameRotation = 4,
    cqGameSixBall = 5,
    cqGameTenBall = 6,
};

// Who plays: practice (nothing is judged), two players on the device, or
// against the computer (the computer is player 1).
enum cqPlayMode : uint16_t {
    cqPlayPractice = 0,
    cqPlayTwoPlayers = 1,
    cqPlayComputer = 2,
};

// Why a verdict was given. Player p's winning reason is p + 1, losing
// p + 3, resigning p + 5.
enum cqResultReason : uint8_t {
    cqReasonNone = 0,
    cqReasonWins = 1,        // + player
    cqReasonLoses = 3,       // + player
    cqReasonResigns = 5,     // + player
    cqReasonLowBall = 7,     // lowest ball not hit first
    cqReasonNoRail = 8,      // no ball reached a cushion
    cqReasonIllegalBreak = 9,
    cqReasonOwnBall = 10,    // 8-Ball: the other group (or the 8) hit first
    cqReasonEightFirst = 11, // 8-Ball: on the 8, another ball hit first
    cqReasonNoBall = 12,     // the cue ball hit no ball
};

// Values of cqMatchState::m_Flags.
constexpr uint8_t cqFlagBreak = 1;
constexpr uint8_t cqFlagBallInHand = 2;
constexpr uint8_t cqFlagBehindHead = 4;   // ball in hand behind the head string
constexpr uint8_t cqFlagMatchOver = 8;

// Referee ball masks: bit 15 - n for ball n (the cue ball is bit 15).
constexpr uint16_t cqMaskCue = 0x8000;
constexpr uint16_t cqMaskSolids = 0x7F00;
constexpr uint16_t cqMaskEight = 0x0080;
constexpr uint16_t cqMaskStripes = 0x007F;
constexpr uint16_t cqMaskObjects = 0x7FFF;
inline constexpr uint16_t cqBallBit(int n) { return uint16_t(0x8000u >> n); }

// The computer player's call: the first four bytes of its chosen candidate.
struct cqCalledShot {
    uint8_t kind;     // candidate kind 0-8
    uint8_t pocket;   // 0-5, 255 none
    uint8_t target;   // first object ball to hit
    uint8_t second;   // ball the target sends into the pocket, 0 none
};

// One shot the computer player considers (40 bytes). Directions are 2.30
// (x, z), positions 16.16 (x, z).
struct cqShotCandidate {
    cqCalledShot call;
    uint8_t reserved0;     // 0
    uint8_t cushion;       // 0-3 for kinds 7 and 8
    uint16_t reserved1;    // 0
    int32_t window1[2];    // first window direction seen from the cue ball
    int32_t window2[2];    // second window direction
    int32_t cuePos[2];     // cue-ball position
    int32_t pocketDir[2];  // from the target towards the middle of its pocket window
};
static_assert(sizeof(cqShotCandidate) == 40, "cqShotCandidate is 40 bytes");

// Colour code and stripe flag of each ball, as the racks set them and the
// ball renderer reads them.
extern const uint8_t cqBallColour[16][2];

// Rack slot marker: an x of this value means the ball is not racked.
constexpr int32_t cqNotRacked = INT32_MIN;
