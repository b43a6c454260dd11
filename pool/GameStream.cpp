// The game stream: the 776-byte snapshot of a match in progress, written
// field by field, little-endian, packed:
//   0    the match state (184 bytes, the fields of cqMatchState up to the
//        view word)
//   184  the sixteen balls, 32 bytes each
//   696  game type, play mode, skill, the constant 0x8000, striker ball, 0,
//        control state
//   712  trailer: marker 0xAA55, the two players' roster indexes, 0, the
//        four view-preset words, the aim angle
//   740  the aiming camera when one is known: marker 0xA55A, distance,
//        pitch; 750-775 zero (an older stream is zero from 740 on)
//
// A stream comes from a save file, so the reader trusts nothing: every
// field that indexes a table or decides a rule is checked before anything
// is taken, and a stream that fails is refused whole.
#include <cstring>

#include "base/FixedMath.h"
#include "pool/cqPool.h"

namespace {

class Writer {
public:
    explicit Writer(uint8_t* out) : m_Out(out) {}
    void U8(uint32_t v) { m_Out[m_At++] = uint8_t(v); }
    void U16(uint32_t v) {
        U8(v);
        U8(v >> 8);
    }
    void U32(uint32_t v) {
        U16(v);
        U16(v >> 16);
    }
    void I32s(const int32_t* v, int n) {
        for (int i = 0; i < n; ++i) U32(uint32_t(v[i]));
    }
    size_t At() const { return m_At; }

private:
    uint8_t* m_Out;
    size_t m_At = 0;
};

class Reader {
public:
    explicit Reader(const uint8_t* in, size_t at = 0) : m_In(in), m_At(at) {}
    uint8_t U8() { return m_In[m_At++]; }
    uint16_t U16() {
        const uint16_t lo = U8();
        return uint16_t(lo | (U8() << 8));
    }
    uint32_t U32() {
        const uint32_t lo = U16();
        return lo | (uint32_t(U16()) << 16);
    }
    int16_t I16() { return int16_t(U16()); }
    int32_t I32() { return int32_t(U32()); }
    void I32s(int32_t* v, int n) {
        for (int i = 0; i < n; ++i) v[i] = I32();
    }
    size_t At() const { return m_At; }

private:
    const uint8_t* m_In;
    size_t m_At;
};

void WriteMatch(Writer& w, const cqMatchState& m) {
    w.I32s(m.aimFrame, 9);
    w.I32s(m.aimDir, 3);
    w.I32s(m.tip, 2);
    w.U32(uint32_t(m.drawBack));
    w.U32(m.elevation);
    w.U32(m.strokeParam);
    w.U32(uint32_t(m.power));
    w.U8(m.m_Player);
    w.U8(m.m_Breaker);
    for (int i = 0; i < 2; ++i) w.U16(uint16_t(m.m_Points[i]));
    for (int i = 0; i < 2; ++i) w.U16(uint16_t(m.m_Games[i]));
    for (int i = 0; i < 2; ++i) w.U16(m.m_Fouls[i]);
    w.U16(uint16_t(m.m_PointGoal));
    w.U16(uint16_t(m.m_Race));
    w.U8(m.m_ResultKind);
    w.U8(m.m_ResultReason);
    w.U8(m.m_Flags);
    w.U8(m.m_Group);
    w.U16(m.m_PocketedMask);
    w.U16(m.m_ReRackBall);
    w.I32s(m.m_ReRackCuePos, 3);
    w.I32s(m.m_ReRackBallPos, 3);
    for (int i = 0; i < 4; ++i) w.I32s(m.viewVec[i], 3);
    for (int i = 0; i < 3; ++i) w.U32(m.viewWords[i]);
    w.U16(m.viewWord);
}

// Reads the 184-byte section; the aim angle is not part of it.
void ReadMatch(Reader& r, cqMatchState& m) {
    r.I32s(m.aimFrame, 9);
    r.I32s(m.aimDir, 3);
    r.I32s(m.tip, 2);
    m.drawBack = r.I32();
    m.elevation = r.U32();
    m.strokeParam = r.U32();
    m.power = r.I32();
    m.m_Player = r.U8();
    m.m_Breaker = r.U8();
    for (int i = 0; i < 2; ++i) m.m_Points[i] = r.I16();
    for (int i = 0; i < 2; ++i) m.m_Games[i] = r.I16();
    for (int i = 0; i < 2; ++i) m.m_Fouls[i] = r.U16();
    m.m_PointGoal = r.I16();
    m.m_Race = r.I16();
    m.m_ResultKind = r.U8();
    m.m_ResultReason = r.U8();
    m.m_Flags = r.U8();
    m.m_Group = r.U8();
    m.m_PocketedMask = r.U16();
    m.m_ReRackBall = r.U16();
    r.I32s(m.m_ReRackCuePos, 3);
    r.I32s(m.m_ReRackBallPos, 3);
    for (int i = 0; i < 4; ++i) r.I32s(m.viewVec[i], 3);
    for (int i = 0; i < 3; ++i) m.viewWords[i] = r.U32();
    m.viewWord = r.U16();
}

void WriteBall(Writer& w, const cqBallLayout& b) {
    w.I32s(b.pos, 3);
    w.I32s(b.quat, 4);
    w.U8(b.colour);
    w.U8(b.stripe);
    w.U8(b.state);
    w.U8(b.changed);
}

void ReadBall(Reader& r, cqBallLayout& b) {
    r.I32s(b.pos, 3);
    r.I32s(b.quat, 4);
    b.colour = r.U8();
    b.stripe = r.U8();
    b.state = r.U8();
    b.changed = r.U8();
}

// The game section as read.
struct GameSection {
    uint16_t type, mode, skill, striker, controlState;
};

GameSection ReadGame(const uint8_t* stream) {
    Reader r(stream, cqStreamGameOffset);
    GameSection g;
    g.type = r.U16();
    g.mode = r.U16();
    g.skill = r.U16();
    r.U32();   // the constant, ignored
    g.striker = r.U16();
    r.U16();   // 0, ignored
    g.controlState = r.U16();
    return g;
}

bool IsMotionState(uint8_t s) {
    return s == cqStateRest || s == cqStateSpinning || s == cqStateRolling || s == cqStateSliding ||
           s == cqStateOffTable;
}

int64_t Abs64(int32_t v) { return v < 0 ? -int64_t(v) : int64_t(v); }

}  // namespace

// ---------------------------------------------------------------------------
// Checking.

const char* cqCheckGameStream(const uint8_t* stream, int32_t halfWidth, int32_t halfLength) {
    if (!stream) return "no stream";
    Reader r(stream);
    cqMatchState m;
    std::memset(&m, 0, sizeof m);
    ReadMatch(r, m);
    if (m.m_Player > 1 || m.m_Breaker > 1) return "player to shoot or breaker is not 0 or 1";
    if (m.m_ResultKind > cqResultMatchOver) return "result kind out of range";
    if (m.m_ResultReason > cqReasonNoBall) return "result reason out of range";
    if (m.m_Flags & ~uint32_t(cqFlagBreak | cqFlagBallInHand | cqFlagBehindHead | cqFlagMatchOver))
        return "unknown match flags";
    if (m.m_Group > 2) return "8-Ball group out of range";
    if (m.m_ReRackBall % 32 != 0 || m.m_ReRackBall > 15 * 32) return "re-rack ball out of range";
    // A match needs a race it can reach; a player's fouls in a row stop
    // at three (the third loses the rack or costs the Straight penalty).
    if (m.m_Race < 1) return "race below 1";
    if (m.m_Fouls[0] > 3 || m.m_Fouls[1] > 3) return "foul count above 3";
    // The strike divides by what is left of the ball beside the tip, and
    // takes the power as a speed of at most the hardest stroke.
    const int64_t tipSq = int64_t(m.tip[0]) * m.tip[0] + int64_t(m.tip[1]) * m.tip[1];
    if (tipSq >= (int64_t(1) << 32)) return "cue-tip offset outside the ball";
    if (m.power < 0 || m.power > cqMaxStrikePower) return "power out of range";
    if (m.elevation >= 0x40000) return "elevation out of range";
    // The cue's direction is a unit vector (2.30): the strike negates it.
    for (int i = 0; i < 3; ++i)
        if (Abs64(m.aimDir[i]) > 0x40000000) return "aim direction is no unit vector";

    // A ball can come to rest in a pocket's mouth, beyond the cushion
    // line; none lies 4.0 beyond it.
    const int64_t maxX = int64_t(halfWidth) + 0x40000, maxZ = int64_t(halfLength) + 0x40000;
    cqBallLayout balls[16];
    for (int n = 0; n < 16; ++n) {
        cqBallLayout& b = balls[n];
        ReadBall(r, b);
        if (!IsMotionState(b.state)) return "ball state is no motion state";
        if (b.state == cqStateOffTable) continue;
        if (Abs64(b.pos[0]) > maxX || Abs64(b.pos[2]) > maxZ || Abs64(b.pos[1]) > 0x10000)
            return "a ball on the table lies beyond the table";
        for (int i = 0; i < 4; ++i)
            if (Abs64(b.quat[i]) > 0x40000000) return "ball orientation is no unit quaternion";
    }
    // Two balls at rest touch at most: centres closer than 2.0 (less 1/64
    // of a radius for rounding) overlap, which no shot leaves behind.
    const int64_t minD = 2 * 0x10000 - 0x400;
    for (int a = 0; a < 16; ++a) {
        if (balls[a].state == cqStateOffTable) continue;
        for (int c = a + 1; c < 16; ++c) {
            if (balls[c].state == cqStateOffTable) continue;
            const int64_t dx = int64_t(balls[a].pos[0]) - balls[c].pos[0];
            const int64_t dz = int64_t(balls[a].pos[2]) - balls[c].pos[2];
            if (dx * dx + dz * dz < minD * minD) return "two balls overlap";
        }
    }
    const GameSection g = ReadGame(stream);
    if (g.type < cqGameStraight || g.type > cqGameTenBall) return "game type out of range";
    if (g.mode > cqPlayComputer) return "play mode out of range";
    if (g.skill < cqSkillMin || g.skill > cqSkillMax) return "computer skill out of range";
    if (g.striker > 15) return "striker ball out of range";
    if (g.controlState >= cqControlStates) return "control state out of range";

    Reader t(stream, cqStreamTrailerOffset);
    if (t.U16() == cqStreamMarker) {
        const uint16_t p1 = t.U16(), p2 = t.U16();
        if (p1 > 160 || p2 > 160) return "roster index out of range";
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Writing and reading.

void cqPool::SaveGameState(uint8_t* stream, uint16_t player1, uint16_t player2) {
    m_Match.m_Flags &= uint8_t(~cqFlagMatchOver);
    Writer w(stream);
    WriteMatch(w, m_Match);
    for (const cqBallLayout& b : m_Layout) WriteBall(w, b);
    w.U16(m_GameType);
    w.U16(m_PlayMode);
    w.U16(m_Skill);
    w.U32(cqStreamConstant);
    w.U16(m_Striker);
    w.U16(0);
    w.U16(m_ControlState);
    w.U16(cqStreamMarker);
    w.U16(player1);
    w.U16(player2);
    w.U16(0);
    for (int i = 0; i < 4; ++i) w.U32(uint32_t(m_ViewPreset[i]));
    w.U32(m_Match.aimAngle);
    if (m_AimViewDistance != 0) {
        w.U16(cqStreamAimViewMarker);
        w.U32(uint32_t(m_AimViewDistance));
        w.U32(uint32_t(m_AimViewPitch));
    }
    // The rest is never read; it is zero, so one match always gives the
    // same bytes.
    std::memset(stream + w.At(), 0, cqStreamSize - w.At());
}

bool cqPool::LoadGameState(const uint8_t* stream, cqStreamPlayers* players, int32_t halfWidth,
                           int32_t halfLength) {
    if (halfWidth <= 0 || halfLength <= 0) {
        halfWidth = m_HalfWidth;
        halfLength = m_HalfLength;
    }
    if (cqCheckGameStream(stream, halfWidth, halfLength)) return false;
    Reader r(stream);
    const uint32_t aimAngle = m_Undo.aimAngle;
    ReadMatch(r, m_Undo);
    m_Undo.aimAngle = aimAngle;
    for (cqBallLayout& b : m_UndoLayout) ReadBall(r, b);
    const GameSection g = ReadGame(stream);
    m_GameType = g.type;
    m_PlayMode = g.mode;
    m_Skill = g.skill;
    m_Striker = g.striker;
    m_ControlState = g.controlState;

    Reader t(stream, cqStreamTrailerOffset);
    if (players) *players = cqStreamPlayers{};
    if (t.U16() == cqStreamMarker) {
        const uint16_t p1 = t.U16(), p2 = t.U16();
        if (players) *players = cqStreamPlayers{true, p1, p2};
        t.U16();   // 0; anything else is read and ignored
        for (int i = 0; i < 4; ++i) m_ViewPreset[i] = t.I32();
        m_Undo.aimAngle = t.U32();
    } else {
        m_Undo.aimAngle = AimAngleOf(m_Undo.aimDir[0], m_Undo.aimDir[2]);
    }
    // The aiming camera is taken only when it is one: a stream without it
    // (or with bytes no aiming camera has) resumes on the usual view.
    Reader v(stream, cqStreamAimViewOffset);
    m_AimViewDistance = m_AimViewPitch = 0;
    if (v.U16() == cqStreamAimViewMarker) {
        const int32_t distance = v.I32(), pitch = v.I32();
        if (distance >= cqAimViewMinDistance && distance <= cqAimViewMaxDistance &&
            pitch >= cqAimViewMinPitch && pitch <= cqAimViewMaxPitch) {
            m_AimViewDistance = distance;
            m_AimViewPitch = pitch;
        }
    }
    return true;
}

void cqPool::PrepareLoadedGame() {
    // The stored colour codes are given again from the colour table (the
    // stripes stay as they were stored), and the saved user view starts
    // afresh; both on the undo copy and on the live state.
    for (int pass = 0; pass < 2; ++pass) {
        cqBallLayout* layout = pass == 0 ? m_UndoLayout : m_Layout;
        cqMatchState& m = pass == 0 ? m_Undo : m_Match;
        for (int n = 0; n < 16; ++n) layout[n].colour = cqBallColour[n][0];
        static const int32_t kView[4][3] = {
            {0, 0, 0}, {0, 0, -0x40000000}, {-0x40000000, 0, 0}, {0, -0x40000000, 0}};
        std::memcpy(m.viewVec, kView, sizeof m.viewVec);
        m.viewWords[0] = 0x20000000;
        m.viewWords[1] = 0x20000000;
        m.viewWords[2] = 0xB00000;
    }
    m_CameraWord = 80;
    m_NoReplay = 1;
}
