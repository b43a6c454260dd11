// The match outside a shot: the two small interfaces through which the game
// object reports match changes (the link to a remote player and the drawing
// of the HUD), the computer skill range, and the game stream, the 776-byte
// snapshot of a match in progress kept in the save files.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pool/cqLink.h"

class cqPool;
struct cqMatchState;
struct cqShotParams;

// What the match commands draw: the HUD, its scoreboard and result banner,
// and one whole frame with a label. The match on the table plugs its object
// in while it runs; the default draws nothing (tests, tools).
class cqMatchDisplay {
public:
    virtual ~cqMatchDisplay() {}
    virtual void DrawHud() {}
    virtual void DrawScoreboard() {}
    virtual void DrawResultBanner() {}
    virtual void RenderFrame(const char* label) { (void)label; }
    // Between two frames of a move that runs its own loop (the line-up's
    // cue-ball slide): returns when the next frame is due. The default
    // returns at once; a loop whose clock does not move ends by itself.
    virtual void WaitFrame() {}
};

// ---------------------------------------------------------------------------
// Computer skill: the computer player's tables hold skills 1 to 12. Every
// skill that enters the game (roster ranks, set-ups, saved streams) is
// brought into this range.
constexpr int cqSkillMin = 1;
constexpr int cqSkillMax = 12;
inline uint16_t cqClampSkill(int skill) {
    return uint16_t(skill < cqSkillMin ? cqSkillMin : skill > cqSkillMax ? cqSkillMax : skill);
}

// ---------------------------------------------------------------------------
// The game stream. All numbers little-endian, packed, at these offsets.
constexpr size_t cqStreamSize = 776;
constexpr size_t cqStreamMatchSize = 184;     // the match state, offset 0
constexpr size_t cqStreamBallsOffset = 184;   // 16 balls of 32 bytes
constexpr size_t cqStreamGameOffset = 696;    // type, mode, skill, 0x8000, striker, 0, control state
constexpr size_t cqStreamTrailerOffset = 712; // marker, players, view presets, aim angle
constexpr size_t cqStreamAimViewOffset = 740; // marker, aim distance, aim pitch; zero when none
constexpr size_t cqStreamUnusedOffset = 750;  // 26 bytes written as zero, never read
constexpr uint16_t cqStreamMarker = 0xAA55;
constexpr uint16_t cqStreamAimViewMarker = 0xA55A;
// The aiming camera a stream may hold: nearer or farther, or a pitch above
// level or past straight down, is no aiming camera and is not taken.
constexpr int32_t cqAimViewMinDistance = 0x10000;
constexpr int32_t cqAimViewMaxDistance = 0x1000000;
constexpr int32_t cqAimViewMinPitch = -0x10000;
constexpr int32_t cqAimViewMaxPitch = 0;
constexpr uint32_t cqStreamConstant = 0x00008000;
constexpr int cqControlStates = 18;           // control-state names 0-17

// The hardest stroke there is (16.16 radii per second): the power slider's
// top, the computer's strongest stroke after its errors, and the most a
// stream may hold.
constexpr int32_t cqMaxStrikePower = 640 << 16;

// What a loaded stream's trailer said about the players (roster indexes).
struct cqStreamPlayers {
    bool present = false;     // the trailer marker was there
    uint16_t player1 = 0;
    uint16_t player2 = 0;
};

// Why a stream is refused, or null when it can be loaded. The on-table
// balls must lie on a table of the given half sizes (16.16), pocket mouths
// included (4.0 beyond the cushion lines); the defaults are the large
// table's, which holds every room's layouts.
const char* cqCheckGameStream(const uint8_t* stream, int32_t halfWidth = 0x163800,
                              int32_t halfLength = 0x2C7000);

// Plays the shot of the live cue controls as the game does, silently and
// without showing it: the undo copy, the shot log, the strike, the run to
// rest (a pocketed cue ball comes back), then the referee's verdict. The
// game object needs its frame ring.
void cqPlayShot(cqPool& pool);

// Sets the cue controls for a shot the computer player chose: tip
// (-English x, English y), elevation, and the cue along the negated
// direction of travel. Power and the cue ball are left alone.
void cqSetCueControls(cqMatchState& m, const cqShotParams& shot);
