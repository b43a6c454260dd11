// The game object: construction, the game clock, the physics constants, the
// text tables and the shot log fields written by the simulation.
#include "pool/cqPool.h"

#include <cstring>

#include "base/FixedMath.h"

namespace {

const char16_t* const kResultBanner[7] = {
    u"MATCH OVER", u"GAME OVER", u"SCRATCH", u"FOUL", u"MISCALL", u"TURN PASSED", u"MATCH OVER",
};

const char16_t* const kResultReason[12] = {
    u" wins", u" wins", u" loses", u" loses", u" resigns", u" resigns",
    u"Low ball not hit first", u"Rail not hit", u"Illegal Break",
    u"Own ball not hit first", u"8-ball not hit first", u"Ball not hit",
};

const char16_t* const kControlStateName[18] = {
    u"Quit", u"Reconfigure", u"Aim Mode", u"Shoot Mode", u"Move View", u"Move Ball",
    u"Aim/Ball in Hand", u"Undo", u"Replay", u"New Game", u"Play", u"Auto Line-Up",
    u"Remote",
    u"Computer                        ",  // padded to 32 characters
    u"English Mode", u"Move Cuetip", u"Adjust Butt", u"Adjust Zoom",
};

const char16_t* const kHints[2][12] = {
    {u"", u"Select Ball", u"Move Ball", u"Raise Butt", u"Move Cuetip", u"Rotate View",
     u"Zoom View", u"Center View", u"Vary Hit Force", u"Stroke Cue", u"Line Up Shot",
     u"Move View Point"},
    {u"", u"Select Ball", u"Call Shot", u"Adjust Angle", u"Move Cuetip", u"Rotate View",
     u"Zoom View", u"Center View", u"Vary Hit Force", u"Stroke Cue", u"Line Up Shot",
     u"Move View Point"},
};

const uint16_t kLadder1[16] = {10000, 9750, 9500, 9000, 8500, 8000, 7500, 7000,
                               6000, 5000, 4000, 3000, 2000, 1000, 500, 250};
const uint16_t kLadder2[17] = {10000, 9500, 9000, 8500, 8000, 7500, 7000, 6500, 6000,
                               5000, 4000, 3000, 2000, 1000, 500, 250, 125};
const uint32_t kMakeChanceScale[18] = {
    0x10000000, 0x10000000, 0x14000000, 0x14000000, 0x18000000, 0x18000000,
    0x20000000, 0x20000000, 0x1C000000, 0x1C000000, 0x20000000, 0x20000000,
    0x24000000, 0x24000000, 0x28000000, 0x28000000, 0x28000000, 0x28000000,
};

}  // namespace

cqPool::cqPool() {
    m_Ring = nullptr;
    m_ClockBase = m_PlayClockBase = 0;
    InitPhysics();
    m_ShotInProgress = m_Mute = m_CompSim = m_NoReplay = 0;
    m_TwoPi = 411774;
    for (int i = 0; i < 16; ++i) m_PairRow[i] = m_PairTime[i];
    std::memset(m_PairTime, 0xFF, sizeof m_PairTime);
    std::memcpy(m_ScoreLadder1, kLadder1, sizeof kLadder1);
    std::memcpy(m_ScoreLadder2, kLadder2, sizeof kLadder2);
    std::memcpy(m_MakeChanceScale, kMakeChanceScale, sizeof kMakeChanceScale);
    std::memcpy(m_MakeChance, cqMakeChanceCurve, sizeof m_MakeChance);
    for (int i = 0; i < 7; ++i) m_ResultBanner[i] = kResultBanner[i];
    for (int i = 0; i < 12; ++i) m_ResultReason[i] = kResultReason[i];
    for (int i = 0; i < 18; ++i) m_ControlStateName[i] = kControlStateName[i];
    for (int s = 0; s < 2; ++s)
        for (int i = 0; i < 12; ++i) m_Hints[s][i] = kHints[s][i];

    std::memset(m_FrameStart, 0, sizeof m_FrameStart);
    std::memset(m_Layout, 0, sizeof m_Layout);
    std::memset(m_UndoLayout, 0, sizeof m_UndoLayout);
    for (int i = 0; i < 16; ++i) {
        m_Layout[i].quat[0] = 0x40000000;
        m_Layout[i].state = cqStateOffTable;
        m_UndoLayout[i] = m_Layout[i];
    }
    std::memset(&m_Match, 0, sizeof m_Match);
    m_Match.strokeParam = 4096;
    m_Match.m_PointGoal = 150;
    m_Match.m_Race = 5;
    m_Match.aimDir[2] = -0x40000000;  // the cue points down -z: the ball goes up the table
    m_Undo = m_Match;
    std::memset(m_Batch, 0, sizeof m_Batch);
    std::memset(m_Handled, 0, sizeof m_Handled);
    std::memset(m_Motion, 0, sizeof m_Motion);
    std::memset(m_Own, 0xFF, sizeof m_Own);
    std::memset(m_Kin, 0, sizeof m_Kin);
    std::memcpy(m_PostShotLayout, m_Layout, sizeof m_PostShotLayout);
    BeginShotLog();
    // The jaw and cushion normals are constants; the rest of the geometry
    // follows the table size.
    InitTableGeometry();
    InitRacks();
}

// ---------------------------------------------------------------------------
// Game clock.

uint32_t cqPool::AppTime() const { return m_Clock ? m_Clock->GetTime() : 0; }

void cqPool::InitClock() {
    m_ClockBase = m_PlayClockBase = AppTime();
    m_TimeScale = 1;
}

uint32_t cqPool::GetTicks() const { return (AppTime() - m_ClockBase) >> 2; }

void cqPool::ResetPlayClock() {
    m_PlayClockBase = AppTime();
}

void cqPool::SetTimeScale(int k) {
    // 1 << k must stay a nonzero 8-bit factor: k is kept within 0..7.
    if (k < 0) k = 0;
    if (k > 7) k = 7;
    m_TimeScale = static_cast<uint8_t>(1u << k);
}

uint32_t cqPool::PlayTicksAt(uint32_t ms) const {
    const uint32_t scale = m_TimeScale ? m_TimeScale : 1;
    // The play clock may start a little after now (a shot waits for the
    // queued audio): before its start it reads 0.
    const int32_t elapsed = static_cast<int32_t>(ms - m_PlayClockBase);
    return elapsed > 0 ? uint32_t(elapsed) / (4u * scale) : 0;
}

uint32_t cqPool::GetPlayTicks() { return PlayTicksAt(AppTime()); }

// ---------------------------------------------------------------------------
// Physics constants.

void cqPool::InitPhysics() {
    m_RollDecel = 0x3C000;
    m_SpinDecel = 0x1E0000;
    m_RailBounce = 0x1B000000;
    m_JawPointBounce = 0x17000000;
    m_JawFaceBounce = 0x13000000;
    m_BallFrictionBase = 0x4000000;
    m_SkidDecel = 0x1000000;
    m_CushionBias = 16384;
    m_CushionFrictionBase = 0x40000;
    m_CushionFrictionScale = 384;
    m_CushionGripScale = 32768;
    m_HalfRollDecel = 0x1E000;
    const uint64_t skid = static_cast<uint32_t>(m_SkidDecel);
    m_SlideSpinRate = static_cast<int32_t>(UDiv64By32(MulU64(static_cast<uint32_t>(skid), 5u), 7u));
    m_HalfSlideSpinRate = m_SlideSpinRate >> 1;
    m_SlideDecel = static_cast<int32_t>(UDiv64By32(MulU64(static_cast<uint32_t>(skid), 2u), 7u));
    m_HalfSlideDecel = m_SlideDecel >> 1;
}

// ---------------------------------------------------------------------------
// Shot log, cleared at every shot; the contact log fills it while the shot
// runs and the referee reads it when the balls rest.

void cqPool::BeginShotLog() {
    m_ShotStartFlags = m_Match.m_Flags;
    if (m_Match.m_Flags & cqFlagBreak) m_Match.m_Breaker = m_Match.m_Player;
    m_LowestBall = 0;
    m_Scratch = 0;
    m_FirstHit = 0;
    std::memset(m_RailAfterHit, 0, sizeof m_RailAfterHit);
    std::memset(m_PocketOf, 0xFF, sizeof m_PocketOf);
    for (int n = 1; n < 16; ++n) {
        if (m_Layout[n].state != cqStateOffTable) {
            m_LowestBall = uint8_t(n);
            break;
        }
    }
}

// ---------------------------------------------------------------------------
// Return of the cue ball after a scratch: the kitchen spot (0, -0.75 L),
// else the next of the four spots (0 or 4.0 across, z0 or z0 with its 4.0
// bit flipped) that no object ball covers. When all four are covered the
// cue ball goes to the nearest free point by the kitchen spot, so the
// search always ends.

void cqPool::PlaceCueBall() {
    cqBallLayout& cue = m_Layout[0];
    const int32_t z0 = -3 * (m_HalfLength >> 2);
    int32_t x = 0;
    int32_t z = z0;
    cue.state = cqStateRest;
    bool placed = false;
    for (int spot = 0; spot < 4; ++spot) {
        cue.pos[0] = x;
        cue.pos[1] = 0;
        cue.pos[2] = z;
        if (!CueBallOverlaps()) {
            placed = true;
            break;
        }
        x ^= 0x40000;
        if (x == 0) {
            z ^= 0x40000;
            if (z == 0) z = 0x10000;
        }
    }
    if (!placed) {
        x = 0;
        z = z0;
        FindFreeSpot(0, 0, z0, x, z);
        cue.pos[0] = x;
        cue.pos[1] = 0;
        cue.pos[2] = z;
    }
    cue.changed = 1;
    m_LayoutChanged = 1;
}
