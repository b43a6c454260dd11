// Shot geometry of the computer player, in the plane on its 2-D ball
// positions: pocket aim and mouth points, the pocket windows of every ball,
// pot and combination windows seen from the cue ball, and the path tests.
#include <utility>

#include "pool/AiMath.h"
#include "pool/cqPool.h"

using namespace cqai;

namespace {

constexpr int32_t kMouthA = 0x2CD00;   // 2.80078125
constexpr int32_t kMouthB = 0xCD00;    // 0.80078125
constexpr int32_t kSideZ = 0x17900;    // 1.47265625
constexpr int32_t kTwo = 2 * kOne;
constexpr int64_t kFourSq = int64_t(4) << 32;   // (2.0)^2 in 32.32

// Orders a direction around the middle m: the sine of its angle from m for
// directions in front of m, beyond all of those for directions behind.
int64_t Order(const int32_t m[2], const int32_t e[2]) {
    const int64_t s = CrossDirs(m, e) >> 30;
    if (Dot(m, e) > 0) return s;
    return s >= 0 ? (int64_t(2) << 30) : -(int64_t(2) << 30);
}

// A window [d1, d2] around m (orders a1 < a2) narrowed by a blocking cone
// [cw, ccw]: false when the cone closes the window.
bool Narrow(const int32_t m[2], int32_t d1[2], int32_t d2[2], int64_t& a1, int64_t& a2,
            const int32_t cw[2], const int32_t ccw[2]) {
    const int64_t k1 = Order(m, cw), k2 = Order(m, ccw);
    if (k2 <= a1 || k1 >= a2) return true;
    if (k1 <= a1 && k2 >= a2) return false;
    if (k1 <= a1) {
        d1[0] = ccw[0];
        d1[1] = ccw[1];
        a1 = k2;
        return true;
    }
    if (k2 >= a2) {
        d2[0] = cw[0];
        d2[1] = cw[1];
        a2 = k1;
        return true;
    }
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Pocket points.

void cqPool::InitPocketGeometry() {
    const int32_t W = m_HalfWidth, L = m_HalfLength;
    const int32_t c = 0x17000;   // 1.4375
    const int32_t aim[6][2] = {{-(W + c), -(L + c)}, {W + c, -(L + c)}, {-(W + c), L + c},
                               {W + c, L + c},       {-(W + 2 * c), 0}, {W + 2 * c, 0}};
    for (int k = 0; k < 6; ++k) {
        m_Ai.pocketAim[k][0] = aim[k][0];
        m_Ai.pocketAim[k][1] = aim[k][1];
    }
    const int32_t a = kMouthA, b = kMouthB;
    const int32_t mouth[20][2] = {
        {kOne - W, a - L}, {a - W, kOne - L}, {-(W + b), kOne - L}, {kOne - W, -(L + b)},
        {W - a, kOne - L}, {W - kOne, a - L}, {W - kOne, -(L + b)}, {W + b, kOne - L},
        {a - W, L - kOne}, {kOne - W, L - a}, {kOne - W, L + b}, {-(W + b), L - kOne},
        {W - kOne, L - a}, {W - a, L - kOne}, {W + b, L - kOne}, {W - kOne, L + b},
        {kOne / 2 - W, kSideZ}, {kOne / 2 - W, -kSideZ}, {W - kOne / 2, -kSideZ}, {W - kOne / 2, kSideZ},
    };
    for (int i = 0; i < 20; ++i) {
        m_Ai.mouth[i][0] = mouth[i][0];
        m_Ai.mouth[i][1] = mouth[i][1];
    }
}

// ---------------------------------------------------------------------------
// Pocket windows.

void cqPool::ComputeWindows(int ball) {
    cqAiWindows& ws = m_Ai.windows;
    ws.blocked[ball] = 0x3F;
    const int32_t* p = m_Ai.pos[ball];
    if (p[0] == cqAiOff) return;
    const int32_t W = m_HalfWidth, L = m_HalfLength;
    const int32_t x = p[0], z = p[1];
    const int32_t az = z < 0 ? -z : z;
    for (int k = 0; k < 6; ++k) {
        // 1. Dead sectors.
        bool open;
        switch (k) {
        case 0:
        case 2:
            if (x >= W - kTwo) open = false;
            else if (x > kOne - W) open = true;
            else open = k == 0 ? z <= -(L >> 1) : z >= (L >> 1);
            break;
        case 1:
        case 3:
            if (x <= kTwo - W) open = false;
            else if (x < W - kOne) open = true;
            else open = k == 1 ? z <= -(L >> 1) : z >= (L >> 1);
            break;
        case 4:
            if (x >= W - kTwo) open = false;
            else if (az < 8 * kOne) open = true;
            else if (x < kOne - W) open = false;
            else open = !(int64_t(x) + W < az / 2);
            break;
        default:
            if (x <= kTwo - W) open = false;
            else if (az < 8 * kOne) open = true;
            else if (x > W - kOne) open = false;
            else open = !(int64_t(W) - x < az / 2);
            break;
        }
        if (!open) continue;

        // 2. The mouth as seen from the ball, clipped by the deep points of
        // a corner pocket; the cushion line of a deep point that clips it
        // limits the window.
        const int base = k < 4 ? 4 * k : 16 + 2 * (k - 4);
        int32_t m1[2] = {m_Ai.mouth[base][0], m_Ai.mouth[base][1]};
        int32_t m2[2] = {m_Ai.mouth[base + 1][0], m_Ai.mouth[base + 1][1]};
        {
            // A ball resting in the pocket's mouth, past the line of its two
            // jaw points, would see that line behind it: its window runs
            // through the line moved twice the mouth's depth further in.
            const int64_t ex = int64_t(m2[0]) - m1[0], ez = int64_t(m2[1]) - m1[1];
            const int64_t aimX = int64_t(m_Ai.pocketAim[k][0]) - m1[0], aimZ = int64_t(m_Ai.pocketAim[k][1]) - m1[1];
            const int64_t ballSide = ex * (int64_t(z) - m1[1]) - ez * (int64_t(x) - m1[0]);
            const int64_t aimSide = ex * aimZ - ez * aimX;
            if (ballSide != 0 && (ballSide < 0) == (aimSide < 0)) {
                const int64_t depthX = m_Ai.pocketAim[k][0] - (int64_t(m1[0]) + m2[0]) / 2;
                const int64_t depthZ = m_Ai.pocketAim[k][1] - (int64_t(m1[1]) + m2[1]) / 2;
                m1[0] = int32_t(m1[0] + 2 * depthX);
                m1[1] = int32_t(m1[1] + 2 * depthZ);
                m2[0] = int32_t(m2[0] + 2 * depthX);
                m2[1] = int32_t(m2[1] + 2 * depthZ);
            }
        }
        int32_t d1[2], d2[2];
        UnitTo(p, m1, d1);
        UnitTo(p, m2, d2);
        if (CrossDirs(d1, d2) < 0) {
            std::swap(d1[0], d2[0]);
            std::swap(d1[1], d2[1]);
        }
        if (CrossDirs(d1, d2) == 0) continue;
        int32_t m[2];
        Mid(d1, d2, m);
        int64_t a1 = Order(m, d1), a2 = Order(m, d2);
        int limit = -1;   // cushion line 0-3 of a deep point that clips the window
        if (k < 4) {
            // The deep points lie on the cushion lines beyond the jaws: a
            // deep point seen inside the mouth clips that end of it.
            for (int i = 2; i < 4; ++i) {
                const int32_t* D = m_Ai.mouth[base + i];
                int32_t e[2];
                UnitTo(p, D, e);
                const int64_t o = Order(m, e);
                if (o <= a1 || o >= a2) continue;
                const int line = (D[0] == kOne - W) ? 0 : (D[0] == W - kOne ? 1 : (D[1] == kOne - L ? 2 : 3));
                if (CrossDirs(m, e) < 0) {
                    d1[0] = e[0];
                    d1[1] = e[1];
                    a1 = o;
                } else {
                    d2[0] = e[0];
                    d2[1] = e[1];
                    a2 = o;
                }
                limit = line;
            }
            if (a1 >= a2) continue;
        }

        // 3. Other balls in front narrow or close the window (and their
        // mirror images in the limiting cushion).
        const int32_t reach = Dist(p, m_Ai.pocketAim[k]) + kOne;
        bool closed = false;
        for (int j = 1; j < 16 && !closed; ++j) {
            if (j == ball || m_Ai.pos[j][0] == cqAiOff) continue;
            for (int mirror = 0; mirror < (limit >= 0 ? 2 : 1) && !closed; ++mirror) {
                int32_t q[2] = {m_Ai.pos[j][0], m_Ai.pos[j][1]};
                if (mirror) {
                    switch (limit) {
                    case 0: q[0] = 2 * (kOne - W) - q[0]; break;
                    case 1: q[0] = 2 * (W - kOne) - q[0]; break;
                    case 2: q[1] = 2 * (kOne - L) - q[1]; break;
                    default: q[1] = 2 * (L - kOne) - q[1]; break;
                    }
                }
                const int64_t vx = int64_t(q[0]) - x, vz = int64_t(q[1]) - z;
                const int32_t along = Along(m, vx, vz);
                if (along <= 0 || along > reach) continue;
                int32_t cw[2], ccw[2];
                if (!Tangents(p, q, kTwo, cw, ccw)) {
                    closed = true;   // touching the ball in front of it
                    break;
                }
                if (!Narrow(m, d1, d2, a1, a2, cw, ccw)) closed = true;
            }
        }
        if (closed) continue;

        // 4. Open.
        cqPocketWindow& w = ws.win[ball][k];
        w.d1[0] = d1[0];
        w.d1[1] = d1[1];
        w.d2[0] = d2[0];
        w.d2[1] = d2[1];
        ws.blocked[ball] = uint8_t(ws.blocked[ball] & ~(1u << k));
    }
}

void cqPool::ComputeAllWindows() {
    m_Ai.windows.blocked[0] = 0x3F;
    for (int b = 1; b < 16; ++b) ComputeWindows(b);
}

// ---------------------------------------------------------------------------
// Paths.

bool cqPool::PathBlocked(const int32_t from[2], const int32_t to[2], const int32_t w1[2],
                         const int32_t w2[2], int skipA, int skipB, int cushion) const {
    const int32_t W = m_HalfWidth, L = m_HalfLength;
    const int64_t lim = DistSq(from, to) + kFourSq;
    int32_t m[2];
    Mid(w1, w2, m);
    if (m[0] == 0 && m[1] == 0) return true;
    for (int j = 0; j < 16; ++j) {
        if (j == skipA || j == skipB || m_Ai.pos[j][0] == cqAiOff) continue;
        int32_t q[2] = {m_Ai.pos[j][0], m_Ai.pos[j][1]};
        switch (cushion) {
        case 0: q[0] = 2 * (kOne - W) - q[0]; break;
        case 1: q[0] = 2 * (W - kOne) - q[0]; break;
        case 2: q[1] = 2 * (kOne - L) - q[1]; break;
        case 3: q[1] = 2 * (L - kOne) - q[1]; break;
        default: break;
        }
        if (DistSq(from, q) >= lim) continue;
        const int64_t vx = int64_t(q[0]) - from[0], vz = int64_t(q[1]) - from[1];
        if (Along(m, vx, vz) <= 0) continue;
        const int32_t c1 = Cross(w1, vx, vz), c2 = Cross(w2, vx, vz);
        if ((c1 < 0) != (c2 < 0)) return true;
        const int32_t a1 = c1 < 0 ? -c1 : c1, a2 = c2 < 0 ? -c2 : c2;
        if ((a1 < a2 ? a1 : a2) < kTwo) return true;
    }
    return false;
}

// The cue ball can hit the target directly: the line to its centre or to
// either half-ball point is free.
bool cqPool::CueReaches(int target) const {
    const int32_t* cue = m_Ai.pos[0];
    const int32_t* t = m_Ai.pos[target];
    if (cue[0] == cqAiOff || t[0] == cqAiOff) return false;
    int32_t u[2];
    UnitTo(cue, t, u);
    for (int side = 0; side < 3; ++side) {
        const int32_t off = side == 0 ? 0 : (side == 1 ? kOne : -kOne);
        const int32_t aimAt[2] = {int32_t(t[0] - int32_t((int64_t(u[1]) * off) >> 30)),
                                  int32_t(t[1] + int32_t((int64_t(u[0]) * off) >> 30))};
        int32_t d[2];
        UnitTo(cue, aimAt, d);
        if (!PathBlocked(cue, aimAt, d, d, 0, target)) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Windows seen from the cue ball.

// Where the cue ball (or a ball sent on) must touch a ball to send it along
// d: 2.0 back from its centre, kept on the cloth.
void cqPool::GhostSpot(const int32_t ball[2], const int32_t d[2], int32_t out[2]) const {
    const int32_t W = m_HalfWidth, L = m_HalfLength;
    out[0] = Clamp(ball[0] - (d[0] >> 13), kOne - W, W - kOne);
    out[1] = Clamp(ball[1] - (d[1] >> 13), kOne - L, L - kOne);
}

// The window g of the cue ball onto the target, when its path is free.
bool cqPool::FreeWindow(const int32_t cue[2], int target, const int32_t g[2][2], int32_t w1[2],
                        int32_t w2[2], int32_t& value) const {
    if (PathBlocked(cue, m_Ai.pos[target], g[0], g[1], 0, target)) return false;
    w1[0] = g[0][0];
    w1[1] = g[0][1];
    w2[0] = g[1][0];
    w2[1] = g[1][1];
    value = Dot(g[0], g[1]);
    return true;
}

bool cqPool::PotWindow(const int32_t cue[2], int target, int pocket, int32_t w1[2], int32_t w2[2],
                       int32_t& value) const {
    if (m_Ai.windows.blocked[target] & (1u << pocket)) return false;
    const int32_t* T = m_Ai.pos[target];
    if (DistSq(cue, T) <= kFourSq) return false;
    const cqPocketWindow& pw = m_Ai.windows.win[target][pocket];
    int32_t pm[2], u[2];
    Mid(pw.d1, pw.d2, pm);
    UnitTo(cue, T, u);
    if (Dot(pm, u) <= 0) return false;   // the cue ball is beyond the target
    int32_t g[2][2];
    int through = 0;
    for (int i = 0; i < 2; ++i) {
        const int32_t* d = i ? pw.d2 : pw.d1;
        int32_t G[2];
        GhostSpot(T, d, G);
        UnitTo(cue, G, g[i]);
        if (Dot(g[i], d) < 0) {
            // The cue ball would pass through the target: the tangent on
            // the ghost's side.
            int32_t cw[2], ccw[2];
            if (!Tangents(cue, T, kTwo, cw, ccw)) return false;
            const int32_t* t = CrossDirs(u, g[i]) >= 0 ? ccw : cw;
            g[i][0] = t[0];
            g[i][1] = t[1];
            ++through;
        }
    }
    if (through == 2) return false;
    return FreeWindow(cue, target, g, w1, w2, value);
}

// The target sent into the second ball, the second ball into the pocket.
bool cqPool::ComboWindow(const int32_t cue[2], int target, int second, int pocket, int32_t w1[2],
                         int32_t w2[2], int32_t dir[2], int32_t& value) const {
    if (target == second || m_Ai.pos[second][0] == cqAiOff) return false;
    if (m_Ai.windows.blocked[second] & (1u << pocket)) return false;
    const int32_t* T = m_Ai.pos[target];
    const int32_t* S = m_Ai.pos[second];
    if (DistSq(cue, T) <= kFourSq || DistSq(T, S) <= kFourSq) return false;
    const cqPocketWindow& sw = m_Ai.windows.win[second][pocket];
    int32_t sm[2], ts[2];
    Mid(sw.d1, sw.d2, sm);
    UnitTo(T, S, ts);
    if (Dot(sm, ts) <= 0) return false;
    int32_t tw[2][2], g[2][2];
    for (int i = 0; i < 2; ++i) {
        const int32_t* d = i ? sw.d2 : sw.d1;
        int32_t G[2];
        GhostSpot(S, d, G);
        UnitTo(T, G, tw[i]);
        if (Dot(tw[i], d) < 0) return false;
    }
    Mid(tw[0], tw[1], dir);
    if (Dot(dir, sm) <= 0x10000000) return false;
    if (PathBlocked(T, S, tw[0], tw[1], target, second)) return false;
    for (int i = 0; i < 2; ++i) {
        int32_t G[2];
        GhostSpot(T, tw[i], G);
        UnitTo(cue, G, g[i]);
        if (Dot(g[i], tw[i]) < 0) return false;
    }
    int32_t aim[2];
    Mid(g[0], g[1], aim);
    if (Dot(aim, dir) <= 0x10000000) return false;
    return FreeWindow(cue, target, g, w1, w2, value);
}

bool cqPool::BestPocket(int ball, int32_t& value, int& pocket) const {
    value = kQ30;
    pocket = -1;
    if (ball < 1 || ball > 15 || m_Ai.pos[ball][0] == cqAiOff || m_Ai.pos[0][0] == cqAiOff) return true;
    for (int k = 0; k < 6; ++k) {
        int32_t w1[2], w2[2], v;
        if (!PotWindow(m_Ai.pos[0], ball, k, w1, w2, v)) continue;
        if (pocket < 0 || v < value) {
            value = v;
            pocket = k;
        }
    }
    return pocket < 0;
}

// The smallest window value of a combination from the cue ball: `first`
// hit first, sent into `second`, which goes into a pocket; above 1.0 when
// there is none.
int32_t cqPool::BestComboValue(int first, int second) const {
    int32_t best = kQ30 + 1;
    for (int k = 0; k < 6; ++k) {
        int32_t w1[2], w2[2], dir[2], v;
        if (ComboWindow(m_Ai.pos[0], first, second, k, w1, w2, dir, v) && v < best) best = v;
    }
    return best;
}
