// Records shared by the game model and its readers: the drawn ball layout,
// one ball of a recorded frame, a ball's motion segment, a contact of an
// event batch, the match state, and the two small interfaces through which
// the game object reaches the application clock and the sound effects.
#pragma once

#include <cstdint>

// Motion states of a ball (bits, so that tests can combine them).
enum cqMotionState : uint8_t {
    cqStateRest = 1,
    cqStateSpinning = 2,
    cqStateRolling = 4,
    cqStateSliding = 8,
    cqStateOffTable = 16,
};
// Combined tests: rest or off (17), rest, spinning or off (19), moving (12).
constexpr uint8_t cqStateRestOrOff = 17;
constexpr uint8_t cqStateStill = 19;
constexpr uint8_t cqStateMoving = 12;

// Element numbers of the table, the partner of a contact besides balls 0-15.
enum : uint8_t {
    cqElemCushionLeft = 16,   // x = -W
    cqElemCushionRight = 17,  // x = +W
    cqElemCushionNear = 20,   // z = -L
    cqElemCushionFar = 21,    // z = +L
    cqElemPocket = 22,        // 22-27 pockets 0-5
    cqElemJawFace = 28,       // 28-39 jaw faces 0-11
    cqElemJawPoint = 40,      // 40-51 jaw points 0-11
    cqElemEnd = 52,
};

// One ball as drawn, judged and stored (32 bytes; the stored layout of the
// game stream).
struct cqBallLayout {
    int32_t pos[3];       // 16.16, y always 0 on the cloth
    int32_t quat[4];      // 2.30 unit quaternion, scalar first
    uint8_t colour;
    uint8_t stripe;
    uint8_t state;        // cqMotionState in the shown frame
    uint8_t changed;      // set when position, orientation or state changed
};
static_assert(sizeof(cqBallLayout) == 32, "cqBallLayout is a stored record");

// One ball in one recorded frame.
struct cqBallState {
    uint8_t state;
    int32_t pos[3];       // 16.16
    int32_t dir[3];       // 2.30, planar direction of travel
    int32_t speed;        // 16.16 radii per second
    int32_t axis[3];      // 2.30 spin axis
    int32_t spin;         // 16.16 radians per second
    int32_t quat[4];      // 2.30 orientation
};
static_assert(sizeof(cqBallState) == 64, "the frame ring holds 64-byte records");

constexpr int cqRingFrames = 256;
constexpr int cqRingRecords = cqRingFrames * 16;  // 4096 records, 262144 bytes

// A ball's current motion segment: its state at the segment start and the
// constant terms of its motion law.
struct cqBallMotion {
    int32_t quat[4];
    int32_t pos[3];
    int32_t dir[3];
    int32_t axis[3];
    int32_t fric[3];      // 2.30 friction direction of a sliding ball (x, z)
    uint32_t start;       // simulation time of the segment start
    int32_t speed;
    int32_t spin;
    int32_t skid;         // 16.16 contact-point speed (sliding only)
    uint8_t state;
};

// One contact of an event batch: partner is a ball, an element, or the
// ball itself for a change of motion state.
struct cqContact {
    uint8_t ball;
    uint8_t partner;
};

// Result kinds and match flags used by the model.
enum cqResultKind : uint8_t {
    cqResultNone = 0, cqResultGameOver = 1, cqResultScratch = 2, cqResultFoul = 3,
    cqResultMiscall = 4, cqResultTurnPassed = 5, cqResultMatchOver = 6,
};

// The match state: cue controls, players, scores and view words. The
// current one and an undo copy live in cqPool.
struct cqMatchState {
    int32_t aimFrame[9];       // the cue's frame for the stick drawing
    int32_t aimDir[3];         // 2.30 along the cue; the ball goes the other way
    int32_t tip[2];            // 16.16 English (horizontal) and vertical offset
    int32_t drawBack;
    uint32_t elevation;        // angle, 0x40000 per turn
    uint32_t strokeParam;      // 4096 by default
    int32_t power;             // 16.16 radii per second for a level centre hit
    uint8_t m_Player;
    uint8_t m_Breaker;
    int16_t m_Points[2];
    int16_t m_Games[2];
    uint16_t m_Fouls[2];
    int16_t m_PointGoal;
    int16_t m_Race;
    uint8_t m_ResultKind;
    uint8_t m_ResultReason;
    uint8_t m_Flags;           // 1 break, 2 ball in hand, 4 behind head string, 8 match over
    uint8_t m_Group;
    uint16_t m_PocketedMask;   // bit 15 - n for ball n
    uint16_t m_ReRackBall;
    int32_t m_ReRackCuePos[3];
    int32_t m_ReRackBallPos[3];
    int32_t viewVec[4][3];
    uint32_t viewWords[3];
    uint16_t viewWord;
    uint32_t aimAngle;
};

// One cue stroke as the computer player describes it (32 bytes).
struct cqShotParams {
    int32_t power;             // 16.16
    uint32_t elevation;        // angle
    int32_t aimX, aimZ;        // 2.30, the direction the cue ball travels
    int32_t englishX, englishY;  // 16.16 tip offsets
    int32_t cueX, cueZ;        // 16.16 cue-ball position
};
static_assert(sizeof(cqShotParams) == 32, "cqShotParams is 32 bytes");

// The application clock as the game object sees it: milliseconds since
// start, wrapping. The default is a clock that never moves.
class cqClockSource {
public:
    virtual ~cqClockSource() {}
    virtual uint32_t GetTime() { return 0; }
    // The frame timer: a time (on this clock) at which a frame is shown, the
    // next one due (past while that one is overdue), and the period; false
    // when frames keep no timer.
    virtual bool GetFrameTimer(uint32_t& /*next*/, uint32_t& /*periodMs*/) { return false; }
};

// Where the game object sends its sound effects: id 0-12 and a delay in
// 4 ms play ticks. The default plays nothing.
class cqSoundSink {
public:
    virtual ~cqSoundSink() {}
    virtual int PlaySound(int id, int delay) { (void)id; (void)delay; return 0; }
    // How far ahead of now the output is already queued, in ms: a shot's
    // picture starts this much later so that its first contacts are heard
    // on time.
    virtual int GetLatencyMs() { return 0; }
    // Silences every effect sent that has not begun to sound.
    virtual void StopSounds() {}
};
