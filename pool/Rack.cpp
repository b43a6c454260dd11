// Racks and ball spotting: the opening rack of each game, the two Straight
// re-racks, pocketed balls back on the long string.
//
// Every search here is bounded and ends on a free spot: the long-string
// searches step a ball's full sideways clearance past each ball in the
// way (so each ball can stop the point at most once), stop at the rails,
// and fall back to the nearest free point of a grid on the cloth.
#include <cstring>

#include "base/FixedMath.h"
#include "base/ssRand.h"
#include "pool/cqPool.h"

const uint8_t cqBallColour[16][2] = {
    {0xF0, 0}, {0xD0, 0}, {0x80, 0}, {0xB0, 0}, {0xC0, 0}, {0xA0, 0}, {0x90, 0}, {0xE0, 0},
    {0x70, 0}, {0xD0, 1}, {0x80, 1}, {0xB0, 1}, {0xC0, 1}, {0xA0, 1}, {0x90, 1}, {0xE0, 1},
};

namespace {

constexpr int32_t kOne = 0x10000;
constexpr int32_t kRowStep = 0x1BC00;              // 1.734375, a little over sqrt(3)
constexpr int64_t kTouchSq = int64_t(4) << 32;     // (2.0)^2 in 32.32
constexpr int8_t kOff = -128;                       // slot table: not racked

// (column, row) of balls 1-15 per game type 1-6.
const int8_t kSlots[6][15][2] = {
    // Straight
    {{0, 0}, {-1, 1}, {1, 1}, {-2, 2}, {0, 2}, {2, 2}, {-3, 3}, {-1, 3},
     {1, 3}, {3, 3}, {-4, 4}, {-2, 4}, {0, 4}, {2, 4}, {4, 4}},
    // 8-Ball
    {{-4, 4}, {0, 0}, {-2, 4}, {2, 4}, {-1, 3}, {2, 2}, {-3, 3}, {0, 2},
     {1, 3}, {3, 3}, {-1, 1}, {1, 1}, {0, 4}, {-2, 2}, {4, 4}},
    // 9-Ball
    {{0, 0}, {-2, 2}, {0, 4}, {2, 2}, {1, 3}, {-1, 1}, {-1, 3}, {1, 1},
     {0, 2}, {kOff, 0}, {kOff, 0}, {kOff, 0}, {kOff, 0}, {kOff, 0}, {kOff, 0}},
    // Rotation
    {{0, 0}, {-4, 4}, {4, 4}, {-2, 2}, {1, 1}, {2, 2}, {-3, 3}, {-1, 3},
     {1, 3}, {3, 3}, {-1, 1}, {-2, 4}, {0, 4}, {2, 4}, {0, 2}},
    // 6-Ball
    {{0, 0}, {-1, 1}, {1, 1}, {-2, 2}, {2, 2}, {0, 2}, {kOff, 0}, {kOff, 0},
     {kOff, 0}, {kOff, 0}, {kOff, 0}, {kOff, 0}, {kOff, 0}, {kOff, 0}, {kOff, 0}},
    // 10-Ball
    {{0, 0}, {-2, 2}, {-3, 3}, {2, 2}, {1, 3}, {-1, 1}, {-1, 3}, {1, 1},
     {3, 3}, {0, 2}, {kOff, 0}, {kOff, 0}, {kOff, 0}, {kOff, 0}, {kOff, 0}},
};

// Balls whose places the shuffle exchanges, per game type 1-6.
const uint8_t kShuffle[6][15] = {
    {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    {2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14},
    {2, 3, 4, 5, 6, 7, 8},
    {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14},
    {2, 3},
    {2, 3, 4},
};
const uint8_t kShuffleLength[6] = {15, 12, 7, 11, 2, 3};

// Game type code to table index 0-5 (code 0 and anything unknown: Straight).
int TypeIndex(int type) { return (type >= 1 && type <= 6) ? type - 1 : 0; }

int64_t DistSq(int32_t ax, int32_t az, int32_t bx, int32_t bz) {
    const int64_t dx = int64_t(ax) - bx, dz = int64_t(az) - bz;
    return dx * dx + dz * dz;
}

// A search of the long string finds no room.
constexpr int32_t kNoRoom = cqNotRacked;
// Each ball can stop a long-string search at most once; this bounds the
// passes with room to spare.
constexpr int kMaxSpotSteps = 64;

// Two balls of a rack trade places.
void SwapPositions(cqBallLayout& a, cqBallLayout& b) {
    for (int c = 0; c < 3; ++c) {
        const int32_t v = a.pos[c];
        a.pos[c] = b.pos[c];
        b.pos[c] = v;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Tables.

void cqPool::InitRacks() {
    const int32_t L = m_HalfLength;
    const int32_t footZ = L >> 1;
    const int32_t cueZ = -3 * (L >> 2);
    for (int t = 0; t < 6; ++t) {
        m_RackTable[t][0][0] = 0;
        m_RackTable[t][0][1] = cueZ;
        for (int n = 1; n < 16; ++n) {
            const int8_t col = kSlots[t][n - 1][0], row = kSlots[t][n - 1][1];
            if (col == kOff) {
                m_RackTable[t][n][0] = cqNotRacked;
                m_RackTable[t][n][1] = 0;
            } else {
                m_RackTable[t][n][0] = col * kOne;
                m_RackTable[t][n][1] = footZ + row * kRowStep;
            }
        }
    }
    m_RackPtr[0] = m_RackTable[0];
    for (int t = 1; t <= 6; ++t) m_RackPtr[t] = m_RackTable[t - 1];
}

// ---------------------------------------------------------------------------
// Small pieces.

void cqPool::PlayRackSound() {
    // Heard with the frame that shows the new rack: the frame timer's next.
    ReadFrameTimer();
    int delay = 0;
    if (m_FramePeriodMs != 0) {
        const int32_t ms = int32_t(m_FrameAt - AppTime());
        delay = ms > 0 ? (ms + 2) / 4 : 0;
    }
    PlaySound(0, delay);
}

void cqPool::PutBall(int ball, int32_t x, int32_t z) {
    cqBallLayout& b = m_Layout[ball];
    b.pos[0] = x;
    b.pos[1] = 0;
    b.pos[2] = z;
    b.state = cqStateRest;
    b.changed = 1;
}

bool cqPool::PointOverlaps(int32_t x, int32_t z, int ball) const {
    for (int k = 0; k < 16; ++k) {
        if (k == ball || m_Layout[k].state == cqStateOffTable) continue;
        if (DistSq(m_Layout[k].pos[0], m_Layout[k].pos[2], x, z) < kTouchSq) return true;
    }
    return false;
}

bool cqPool::RackBallOverlaps(int ball) const {
    const cqBallLayout& a = m_Layout[ball];
    if (PointOverlaps(a.pos[0], a.pos[2], ball)) return true;
    return m_ApexBlocked && DistSq(a.pos[0], a.pos[2], 0, m_HalfLength >> 1) < kTouchSq;
}

// Balls off the table hold no place (their stored position is meaningless).
bool cqPool::CueBallOverlaps() const {
    const cqBallLayout& cue = m_Layout[0];
    for (int k = 1; k < 16; ++k) {
        if (m_Layout[k].state == cqStateOffTable) continue;
        if (DistSq(m_Layout[k].pos[0], m_Layout[k].pos[2], cue.pos[0], cue.pos[2]) < kTouchSq) return true;
    }
    return false;
}

// How far the point must move along the long string to clear the ball:
// the sideways offset dx leaves sqrt(4 - dx^2) of clearance, plus one unit.
// Stepping by that much past a ball can never bring the point back onto it.
int32_t cqPool::SpotOverlap(const int32_t point[3], int ball) const {
    const cqBallLayout& b = m_Layout[ball];
    if (DistSq(b.pos[0], b.pos[2], point[0], point[2]) >= kTouchSq) return 0;
    const int64_t dx = int64_t(b.pos[0]) - point[0];
    return int32_t(Sqrt64(uint64_t(kTouchSq - dx * dx))) + 1;
}

// The first ball other than `ball` that covers the point, with its overlap
// in d; 16 when the point is free.
int cqPool::BallOnSpot(const int32_t point[3], int ball, int32_t& d) const {
    for (int k = 0; k < 16; ++k) {
        if (k == ball || m_Layout[k].state == cqStateOffTable) continue;
        d = SpotOverlap(point, k);
        if (d > 0) return k;
    }
    return 16;
}

// ---------------------------------------------------------------------------
// Long-string searches. Each returns a z, or kNoRoom.

int32_t cqPool::FindSpotBehindFoot(int ball) const {
    const int32_t limit = m_HalfLength - kOne;
    int32_t point[3] = {0, 0, m_HalfLength >> 1};
    for (int step = 0; step <= kMaxSpotSteps; ++step) {
        int32_t d = 0;
        const int k = BallOnSpot(point, ball, d);
        if (k == 16) return point[2];
        const int64_t z = int64_t(m_Layout[k].pos[2]) + d;
        if (z >= limit) return kNoRoom;
        point[2] = int32_t(z);
    }
    return kNoRoom;
}

// Towards the head rail, never beyond the farthest place a ball can lie.
int32_t cqPool::FindSpotInFront(int ball) const {
    const int32_t limit = -(m_HalfLength - kOne);
    int32_t point[3] = {0, 0, (m_HalfLength >> 1) - 16};
    for (int step = 0; step <= kMaxSpotSteps; ++step) {
        int32_t d = 0;
        const int k = BallOnSpot(point, ball, d);
        if (k == 16) return point[2];
        const int64_t z = int64_t(m_Layout[k].pos[2]) - d;
        if (z < limit) return kNoRoom;
        point[2] = int32_t(z);
    }
    return kNoRoom;
}

// The free point nearest to (x0, z0) on a grid of 1.0 through it, within
// the cloth a ball centre can reach, searched in square rings. Sixteen
// balls can never cover the whole grid, so on a real table this succeeds.
bool cqPool::FindFreeSpot(int ball, int32_t x0, int32_t z0, int32_t& x, int32_t& z) const {
    const int64_t maxX = int64_t(m_HalfWidth) - kOne, maxZ = int64_t(m_HalfLength) - kOne;
    const int rings = int((2 * (maxZ > maxX ? maxZ : maxX)) >> 16) + 2;
    // Offsets 0, +1, -1, +2, -2, ... so that nearer rows and columns come first.
    auto offset = [](int k) { return (k & 1) ? (k + 1) >> 1 : -(k >> 1); };
    for (int r = 0; r <= rings; ++r) {
        for (int jj = 0; jj <= 2 * r; ++jj) {
            const int row = offset(jj);
            for (int ii = 0; ii <= 2 * r; ++ii) {
                const int col = offset(ii);
                if (row != r && row != -r && col != r && col != -r) continue;
                const int64_t px = int64_t(x0) + int64_t(col) * kOne;
                const int64_t pz = int64_t(z0) + int64_t(row) * kOne;
                if (px < -maxX || px > maxX || pz < -maxZ || pz > maxZ) continue;
                if (PointOverlaps(int32_t(px), int32_t(pz), ball)) continue;
                x = int32_t(px);
                z = int32_t(pz);
                return true;
            }
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// Racks.

void cqPool::ClearTable() {
    for (int n = 0; n < 16; ++n) {
        cqBallLayout& b = m_Layout[n];
        std::memset(&b, 0, sizeof b);
        b.quat[0] = 0x40000000;
        b.colour = cqBallColour[n][0];
        b.stripe = cqBallColour[n][1];
        b.state = cqStateOffTable;
    }
}

void cqPool::NewRack(int type) {
    const int32_t (*table)[2] = m_RackPtr[(type >= 0 && type <= 6) ? type : 0];
    for (int n = 0; n < 16; ++n) {
        cqBallLayout& b = m_Layout[n];
        b.pos[0] = table[n][0];
        b.pos[1] = 0;
        b.pos[2] = table[n][1];
        b.state = table[n][0] == cqNotRacked ? cqStateOffTable : cqStateRest;
        b.quat[0] = 0x40000000;
        b.quat[1] = b.quat[2] = b.quat[3] = 0;
        b.colour = cqBallColour[n][0];
        b.stripe = cqBallColour[n][1];
        b.changed = 1;
    }
    PlayRackSound();
    m_Match.m_Flags = m_PlayMode == cqPlayPractice ? cqFlagBreak
                                                   : uint8_t(cqFlagBreak | cqFlagBallInHand | cqFlagBehindHead);
    m_Match.m_ReRackBall = 0;
    m_Match.m_Group = 0;
    m_Match.power = 0;
    ShuffleRack(type);
    m_ApexBlocked = 0;
    JitterRack();
    if (type != cqGameNineBall) JitterRack();
    m_LayoutChanged = 1;
    // The computer player's balls-to-win counts follow the new rack.
    RefreshBallsToWin();
}

void cqPool::ShuffleRack(int type) {
    const int t = TypeIndex(type);
    const int n = kShuffleLength[t];
    for (int i = 0; i < n; ++i) {
        const int a = kShuffle[t][i];
        const int b = kShuffle[t][Rand() % n];
        SwapPositions(m_Layout[a], m_Layout[b]);
    }
}

void cqPool::ShuffleRackExcept() {
    const int keep = m_Match.m_ReRackBall / 32;
    for (int a = 1; a < 16; ++a) {
        if (a == keep) continue;
        int b = Rand() % 15 + 1;
        // Only one value in fifteen is refused; the bound only guards
        // against a generator stuck on it.
        for (int tries = 0; b == keep && tries < 256; ++tries) b = Rand() % 15 + 1;
        if (b == keep) b = keep % 15 + 1;
        SwapPositions(m_Layout[a], m_Layout[b]);
    }
}

void cqPool::JitterRack() {
    const int keep = m_Match.m_ReRackBall / 32;
    for (int a = 1; a < 16; ++a) {
        cqBallLayout& b = m_Layout[a];
        if (b.state == cqStateOffTable || a == keep) continue;
        const int32_t dx = Rand() % 1024 - 511;
        const int32_t dz = Rand() % 1024 - 511;
        b.pos[0] += dx;
        b.pos[2] += dz;
        if (RackBallOverlaps(a)) {
            b.pos[0] -= dx;
            b.pos[2] -= dz;
        }
        b.changed = 1;
    }
}

void cqPool::ReRackStraight15() {
    cqBallLayout& cue = m_Layout[0];
    std::memcpy(m_Match.m_ReRackCuePos, cue.pos, sizeof cue.pos);
    m_Match.m_ReRackBall = 0;
    const int32_t (*table)[2] = m_RackPtr[cqGameStraight];
    for (int n = 1; n < 16; ++n) PutBall(n, table[n][0], table[n][1]);
    if (CueBallOverlaps()) {
        PutBall(0, 0, -3 * (m_HalfLength >> 2));
        m_Match.m_Flags |= cqFlagBallInHand | cqFlagBehindHead;
    }
    PlayRackSound();
    ShuffleRack(cqGameStraight);
    m_ApexBlocked = 0;
    JitterRack();
    JitterRack();
    m_LayoutChanged = 1;
}

void cqPool::ReRackStraight14(int v) {
    if (v < 1 || v > 15) return;
    cqBallLayout& cue = m_Layout[0];
    cqBallLayout& ball = m_Layout[v];
    std::memcpy(m_Match.m_ReRackCuePos, cue.pos, sizeof cue.pos);
    m_Match.m_ReRackBall = uint16_t(32 * v);
    std::memcpy(m_Match.m_ReRackBallPos, ball.pos, sizeof ball.pos);

    const int32_t (*table)[2] = m_RackPtr[cqGameStraight];
    for (int s = 2; s < 16; ++s) PutBall(s == v ? 1 : s, table[s][0], table[s][1]);

    const int32_t L = m_HalfLength;
    const int32_t kitchenZ = -3 * (L >> 2);
    bool ballInRack = false;
    for (int k = 1; k < 16 && !ballInRack; ++k) {
        if (k == v || m_Layout[k].state == cqStateOffTable) continue;
        ballInRack = DistSq(m_Layout[k].pos[0], m_Layout[k].pos[2], ball.pos[0], ball.pos[2]) < kTouchSq;
    }
    if (ballInRack) {
        // Head spot, else centre spot, else the foot spot with the cue
        // ball back in the kitchen.
        PutBall(v, 0, -(L >> 1));
        if (CueBallOverlaps()) {
            PutBall(v, 0, 0);
            if (CueBallOverlaps()) {
                PutBall(v, 0, L >> 1);
                PutBall(0, 0, kitchenZ);
                m_Match.m_Flags |= cqFlagBallInHand | cqFlagBehindHead;
            }
        }
    } else if (CueBallOverlaps()) {
        cue.pos[0] = 0;
        cue.pos[1] = 0;
        cue.changed = 1;
        if (ball.pos[2] < -(L >> 1)) {
            cue.pos[2] = -(L >> 1);
            if (CueBallOverlaps()) cue.pos[2] = 0;
        } else {
            cue.pos[2] = kitchenZ;
            m_Match.m_Flags |= cqFlagBallInHand | cqFlagBehindHead;
        }
    }
    // Whatever the layout was, nothing may be left overlapping: a cue ball
    // still in the way goes to the nearest free place by the kitchen spot
    // with ball in hand behind the head string.
    if (CueBallOverlaps()) {
        int32_t x = 0, z = kitchenZ;
        FindFreeSpot(0, 0, kitchenZ, x, z);
        PutBall(0, x, z);
        m_Match.m_Flags |= cqFlagBallInHand | cqFlagBehindHead;
    }

    PlayRackSound();
    ShuffleRackExcept();
    m_ApexBlocked = 1;
    JitterRack();
    JitterRack();
    m_LayoutChanged = 1;
}

// ---------------------------------------------------------------------------
// Spotting.

void cqPool::ReSpotPocketed() {
    uint16_t mask = m_Match.m_PocketedMask & cqMaskObjects;
    if (m_GameType == cqGameNineBall || m_GameType == cqGameSixBall || m_GameType == cqGameTenBall)
        mask &= m_MoneyBallMask;
    ReSpotBalls(mask);
}

void cqPool::ReSpotBalls(uint16_t mask) {
    mask &= cqMaskObjects;
    bool front = false;
    for (int n = 1; n < 16; ++n) {
        if (!(mask & cqBallBit(n))) continue;
        const int32_t z = FindSpotBehindFoot(n);
        if (z == kNoRoom) {
            front = true;
            break;
        }
        PutBall(n, 0, z);
    }
    if (front) {
        for (int n = 15; n >= 1; --n) {
            if (!(mask & cqBallBit(n))) continue;
            int32_t x = 0, z = FindSpotInFront(n);
            if (z == kNoRoom) FindFreeSpot(n, 0, m_HalfLength >> 1, x, z);
            PutBall(n, x, z);
        }
    }
    m_LayoutChanged = 1;
}

void cqPool::SpotBall(int v) {
    if (v < 0 || v > 15) return;
    int32_t x = 0, z = FindSpotBehindFoot(v);
    if (z == kNoRoom) z = FindSpotInFront(v);
    if (z == kNoRoom) FindFreeSpot(v, 0, m_HalfLength >> 1, x, z);
    PutBall(v, x, z);
    m_LayoutChanged = 1;
}

void cqPool::SpotBallOnLongString(int v) {
    if (v < 0 || v > 15) return;
    const int32_t L = m_HalfLength;
    const int32_t foot = L >> 1;
    int32_t point[3] = {0, 0, foot};
    bool found = false;
    for (int step = 0; step <= 2 * kMaxSpotSteps && !found; ++step) {
        int k = 0;
        int32_t d = 0;
        for (; k < 16; ++k) {
            if (k == v || m_Layout[k].state == cqStateOffTable) continue;
            d = SpotOverlap(point, k);
            if (d > 0) break;
        }
        if (k == 16) {
            found = true;
            break;
        }
        if (point[2] >= foot) {
            const int64_t z = int64_t(m_Layout[k].pos[2]) + d;
            point[2] = z >= L - kOne ? foot - 1 : int32_t(z);
        } else {
            const int64_t z = int64_t(m_Layout[k].pos[2]) - d;
            if (z < -(L - kOne)) break;
            point[2] = int32_t(z);
        }
    }
    if (!found) FindFreeSpot(v, 0, foot, point[0], point[2]);
    PutBall(v, point[0], point[2]);
    m_LayoutChanged = 1;
}
