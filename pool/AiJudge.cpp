// The computer player's judgement of a simulated shot: the balls each player
// still needs, whether the shot fouls, continues or passes the turn, the
// chance to make a shot, and the value of the position it leaves. Every
// value is an integer in units of 1/10000 (10000: a certain win).
#include <cstring>

#include "pool/AiMath.h"
#include "pool/cqPool.h"

using namespace cqai;

namespace {

// Each pass of `m &= m - 1` clears the lowest set bit, so the loop runs once per set bit. For
// example, 0x00FE (balls 1 to 7) gives 7.
int PopCount(uint32_t m) {
    int n = 0;
    for (; m; m &= m - 1) ++n;
    return n;
}

int Max(int a, int b) { return a > b ? a : b; }

}  // namespace

// ---------------------------------------------------------------------------
// Positions and counts.

void cqPool::LoadPositionsFromLayout() {
    // Rebuilds the plane pair (x, z) of all 16 balls from the layout's first and third components.
    // A ball off the table gets cqAiOff in x, and every other method tests x alone for that mark.
    for (int n = 0; n < 16; ++n) {
        if (m_Layout[n].state == cqStateOffTable) {
            m_Ai.pos[n][0] = cqAiOff;
            m_Ai.pos[n][1] = 0;
        } else {
            m_Ai.pos[n][0] = m_Layout[n].pos[0];
            m_Ai.pos[n][1] = m_Layout[n].pos[2];
        }
    }
}

// Resets the judge's inputs from the live match: the shooter's parity, and the game index (a type
// outside 1 to 6 counts as 1). The positions are loaded before the count because CountBallsToWin
// reads them. The counts are copied into toWinBefore, which BaseScore and ScorePosition read as
// the state before any simulated shot.
void cqPool::RefreshBallsToWin() {
    m_Ai.shooter = m_Match.m_Player & 1;
    m_Ai.game = (m_GameType >= 1 && m_GameType <= 6 ? m_GameType : 1) - 1;
    // Straight and Rotation counts read out.pocketed. Zeroing it here means no leftover simulated
    // shot is credited to the shooter.
    std::memset(&m_Ai.out, 0, sizeof m_Ai.out);
    LoadPositionsFromLayout();
    CountBallsToWin(m_Ai.toWin);
    m_Ai.toWinBefore[0] = m_Ai.toWin[0];
    m_Ai.toWinBefore[1] = m_Ai.toWin[1];
}

// Fills toWin[0] for the shooter and toWin[1] for the opponent, from m_Ai.pos and, in Straight and
// Rotation, from the balls the last simulated shot pocketed.
void cqPool::CountBallsToWin(int toWin[2]) const {
    const int p = m_Ai.shooter, o = p ^ 1;
    uint32_t on = 0;
    // Sets bit n for each object ball still on the table. Bit 0 (the cue ball) is never set.
    for (int n = 1; n < 16; ++n)
        if (m_Ai.pos[n][0] != cqAiOff) on |= 1u << n;
    switch (m_Ai.game + 1) {
    case cqGameStraight: {
        // Straight counts points still needed, clamped to 0..5. With a goal of 100, 97 points
        // gives 3 and 40 points gives 5. Any object ball down in the simulated shot takes one off
        // the shooter's count, however many fell.
        int a = m_Match.m_PointGoal - m_Match.m_Points[p];
        int b = m_Match.m_PointGoal - m_Match.m_Points[o];
        a = a > 5 ? 5 : (a < 0 ? 0 : a);
        b = b > 5 ? 5 : (b < 0 ? 0 : b);
        if (m_Ai.out.pocketed & 0xFFFE && a > 0) --a;
        toWin[0] = a;
        toWin[1] = b;
        return;
    }
    case cqGameEightBall: {
        // Solids are bits 1 to 7 and stripes are bits 9 to 15. Each count has one added for the
        // 8-ball that must follow, so three solids left count as 4.
        const int solids = 1 + PopCount(on & 0x00FE), stripes = 1 + PopCount(on & 0xFE00);
        // A group of p + 1 means the shooter holds the solids. On an open table the shooter is
        // given the smaller count.
        if (m_Match.m_Group != 0) {
            const bool pSolids = m_Match.m_Group == p + 1;
            toWin[0] = pSolids ? solids : stripes;
            toWin[1] = pSolids ? stripes : solids;
        } else {
            toWin[0] = solids < stripes ? solids : stripes;
            toWin[1] = solids < stripes ? stripes : solids;
        }
        return;
    }
    case cqGameRotation: {
        int points[2] = {m_Match.m_Points[p], m_Match.m_Points[o]};
        // Balls the simulated shot pocketed count for the shooter.
        for (int n = 1; n < 16; ++n)
            if (m_Ai.out.pocketed & (1u << n)) points[0] += n;
        // Starting from each side's points, the lowest-numbered balls on the table are added in
        // order until the sum reaches the target. The target is 60 when the other side holds
        // exactly 60, else 61. With 55 points and balls 1, 2 and 3 left: 56, 58, 61, so the count
        // is 3. If the balls run out first, the count is all of them.
        for (int i = 0; i < 2; ++i) {
            const int target = points[i ^ 1] == 60 ? 60 : 61;
            int sum = points[i], count = 0;
            for (int n = 1; n < 16 && sum < target; ++n) {
                if (!(on & (1u << n))) continue;
                sum += n;
                ++count;
            }
            toWin[i] = count;
        }
        return;
    }
    default: {
        // The remaining games count the balls from 1 to the top ball. `(2u << top) - 2` sets bits
        // 1..top, e.g. 0x3FE for top 9. Both sides get the same count.
        const int top = m_GameType == cqGameSixBall ? 6 : (m_GameType == cqGameTenBall ? 10 : 9);
        const int n = PopCount(on & ((2u << top) - 2));
        toWin[0] = toWin[1] = n;
        return;
    }
    }
}

// Both lookups clamp the index into their table's range, so negative or oversized counts read the
// end entries.
int cqPool::LadderA(int n) const { return m_ScoreLadder1[n < 0 ? 0 : (n > 15 ? 15 : n)]; }
int cqPool::LadderB(int n) const { return m_ScoreLadder2[n < 0 ? 0 : (n > 16 ? 16 : n)]; }

// The value of a legal shot that passes the turn: the opponent's ladder entry, negated, or a fixed
// -9000 in Straight.
int cqPool::BaseScore() const {
    if (m_Ai.game + 1 == cqGameStraight) return -9000;
    return -LadderA(m_Ai.toWinBefore[1]);
}

// ---------------------------------------------------------------------------
// The judge.

int cqPool::JudgeSimulatedShot(const cqShotCandidate& c) const {
    // Returns -1 for a foul, 0 when a ball is down and the shooter goes on, and 1 when the shot is
    // legal but the turn passes. ScoreShot stores 1 as turnPasses.
    const cqAiOutcome& out = m_Ai.out;
    const bool scratch = out.pocketed & 1;
    // A shot stopped at the event cap is treated as a foul before any game rule is checked.
    if (out.forced) return -1;
    const uint16_t objects = uint16_t(out.pocketed & 0xFFFE);
    switch (m_Ai.game + 1) {
    case cqGameStraight: {
        const int kind = c.call.kind;
        // For kinds 0, 1, 2 and 8, any object ball down is a foul.
        if (objects && (kind == 0 || kind == 1 || kind == 2 || kind == 8)) return -1;
        if (scratch || out.firstHit == 0) return -1;
        if (objects) {
            int called = c.call.target;
            // The called ball is the target, or the second ball for kinds 5 and 6, and for kind 7
            // when it names one. The call is legal only if that ball dropped in the called pocket.
            if (kind == 5 || kind == 6 || (kind == 7 && c.call.second)) called = c.call.second;
            if (called < 1 || called > 15 || out.pocketOf[called] != int8_t(c.call.pocket)) return -1;
            return 0;
        }
        // With nothing down, the shot is legal only if a ball reached a cushion after the first
        // hit, and the turn then passes.
        return out.railAfter ? 1 : -1;
    }
    case cqGameEightBall: {
        if (scratch || out.firstHit == 0) return -1;
        // The group is only checked against the positions before the shot. If none of the
        // shooter's group was on the table then, the shooter is on the 8: it must be hit first,
        // and sinking it in the called pocket keeps the turn.
        const uint16_t group = m_Ai.playGroup;
        bool groupBefore = false;
        for (int n = 1; n < 16; ++n)
            if ((group & (1u << n)) && m_Ai.before[n][0] != cqAiOff) groupBefore = true;
        const bool eight = objects & 0x100;
        if (!groupBefore) {
            if (out.firstHit != 8) return -1;
            if (eight) return out.pocketOf[8] == int8_t(c.call.pocket) ? 0 : -1;
            return out.railAfter ? 1 : -1;
        }
        // The 8 down while group balls remained is a foul. Once groups are set, the first ball hit
        // must belong to the shooter's group.
        if (eight) return -1;
        if (m_Match.m_Group != 0 && !(group & (1u << out.firstHit))) return -1;
        if (!out.railAfter) return -1;
        // On an open table any ball down keeps the turn, as the referee
        // has it; with the groups set only one of the shooter's own.
        if (m_Match.m_Group == 0) return objects ? 0 : 1;
        return (objects & group) ? 0 : 1;
    }
    default: {
        // The lowest-numbered ball on the table before the shot must be the first hit. After that,
        // any ball down keeps the turn.
        int lowest = 0;
        for (int n = 1; n < 16 && !lowest; ++n)
            if (m_Ai.before[n][0] != cqAiOff) lowest = n;
        if (scratch || out.firstHit != lowest) return -1;
        if (objects) return 0;
        return out.railAfter ? 1 : -1;
    }
    }
}

// ---------------------------------------------------------------------------
// Chances and values.

int32_t cqPool::MakeChance(int32_t window, bool kick) const {
    // The window is a 2.30 cosine clamped to 0..kQ30, and ArcCos turns it into an angle. A kick
    // quarters that angle. The angle times the scale for the clamped skill (1 to 18), shifted
    // right by 32, indexes m_MakeChance, capped at 309. A window of kQ30 (zero angle) reads entry
    // 0. A kick's table value is halved; any other shot's is doubled.
    if (window < 0) window = 0;
    if (window > kQ30) window = kQ30;
    uint32_t a = uint32_t(ArcCos(window));
    if (kick) a >>= 2;
    const int s = m_Ai.skill < 1 ? 1 : (m_Ai.skill > 18 ? 18 : m_Ai.skill);
    uint64_t i = (uint64_t(a) * m_MakeChanceScale[s - 1]) >> 32;
    if (i > 309) i = 309;
    return kick ? (m_MakeChance[i] >> 1) : 2 * m_MakeChance[i];
}

// The rack area starts at the foot spot (z = L/2) and reaches 13 units beyond it. A ball there
// counts if it lies in the 4-unit-wide strip 9 to 13 units past the spot, or between 2.0625 and 6
// units outside either 30-degree line.
bool cqPool::InRackArea(int ball) const {
    const int32_t* p = m_Ai.pos[ball];
    if (p[0] == cqAiOff) return false;
    const int32_t L = m_HalfLength, foot = L >> 1;
    const int32_t x = p[0], z = p[1];
    if (z < foot || z > foot + 13 * kOne) return false;
    const int32_t ax = x < 0 ? -x : x;
    if (z >= foot + 9 * kOne && ax <= 4 * kOne) return true;
    // Outside distance from the lines through the foot spot at 30 degrees
    // to the long string.
    const int32_t c30 = 929887697, s30 = 536870912;   // cos 30, sin 30 (2.30)
    const int64_t vx = x, vz = int64_t(z) - foot;
    for (int side = 0; side < 2; ++side) {
        const int32_t nx = side ? -c30 : c30, nz = -s30;
        // The normal is 2.30 and the offset is 16.16, so shifting right by 30 leaves a 16.16
        // signed distance.
        const int64_t d = (nx * vx + nz * vz) >> 30;
        if (d >= 0x21000 && d <= 6 * kOne) return true;   // 2.0625 .. 6.0
    }
    return false;
}

// Scores 2000 when some ball lies in the rack area and another lies in the box: |x| < W/2 and z
// between -L/2 and L/4. It scores 500 for the rack area alone and 0 otherwise.
int cqPool::RackAreaBonus() const {
    const int32_t W = m_HalfWidth, L = m_HalfLength;
    bool rack = false, box = false;
    for (int b = 1; b < 16; ++b) {
        const int32_t* p = m_Ai.pos[b];
        if (p[0] == cqAiOff) continue;
        if (InRackArea(b)) {
            rack = true;
        } else {
            const int32_t ax = p[0] < 0 ? -p[0] : p[0];
            if (ax < (W >> 1) && p[1] > -(L >> 1) && p[1] < (L >> 2)) box = true;
        }
    }
    if (rack && box) return 2000;
    if (rack) return 500;
    return 0;
}

// The first pass skips balls in the rack area. The second pass runs only if the first found no
// ball with a pocket. The ball with the lowest BestPocket value wins, and a nonzero BestPocket
// result means no pocket. The result is 0 when nothing can be pocketed.
int cqPool::ChooseNextTarget() const {
    for (int pass = 0; pass < 2; ++pass) {
        int best = 0;
        int32_t bestValue = 0;
        for (int b = 1; b < 16; ++b) {
            if (m_Ai.pos[b][0] == cqAiOff || (pass == 0 && InRackArea(b))) continue;
            int32_t v;
            int k;
            if (BestPocket(b, v, k)) continue;
            if (!best || v < bestValue) {
                best = b;
                bestValue = v;
            }
        }
        if (best) return best;
    }
    return 0;
}

// pd is the direction midway between the pocket window's edges. d1 and d2 are the signed distances
// of the cue ball and of the next ball (or a point 3.46875 beyond the foot spot) from the line
// through the target along pd. On opposite sides, with d1 = -3 units and d2 = +4, |d1 + d2| = 1 <
// 8, which gives LadderA(2).
int cqPool::NextBallQuality(int target, int pocket, int second) const {
    const int32_t* T = m_Ai.pos[target];
    const cqPocketWindow& w = m_Ai.windows.win[target][pocket];
    int32_t pd[2];
    Mid(w.d1, w.d2, pd);
    const int32_t* cue = m_Ai.pos[0];
    const int32_t d1 = Cross(pd, int64_t(cue[0]) - T[0], int64_t(cue[1]) - T[1]);
    int32_t S[2];
    if (second && m_Ai.pos[second][0] != cqAiOff) {
        S[0] = m_Ai.pos[second][0];
        S[1] = m_Ai.pos[second][1];
    } else {
        S[0] = 0;
        S[1] = (m_HalfLength >> 1) + 0x37800;   // 3.46875 behind the foot spot
    }
    const int32_t d2 = Cross(pd, int64_t(S[0]) - T[0], int64_t(S[1]) - T[1]);
    if ((d1 < 0) != (d2 < 0)) {
        const int64_t s = int64_t(d1) + d2;
        return (s < 0 ? -s : s) < 8 * kOne ? LadderA(2) : LadderA(3);
    }
    return (d1 < 0 ? -d1 : d1) < 8 * kOne ? LadderA(5) : LadderA(4);
}

int cqPool::EvalPosition(int n, int o, int target, int second) const {
    int32_t value;
    int pocket;
    int p = 0;
    // p stays 0 when the target has no pocket. A cue ball within one unit of a cushion line halves
    // it.
    if (!BestPocket(target, value, pocket)) p = MakeChance(value);
    const int32_t* cue = m_Ai.pos[0];
    const int32_t ax = cue[0] < 0 ? -cue[0] : cue[0], az = cue[1] < 0 ? -cue[1] : cue[1];
    // Frozen on a cushion: the centre as far out as it can lie.
    if (ax >= m_HalfWidth - kOne || az >= m_HalfLength - kOne) p /= 2;
    if (n <= 1) return PositionFromChances(n, o, p, 0);
    const int q = pocket >= 0 ? NextBallQuality(target, pocket, second) : LadderA(5);
    int V = PositionFromChances(n, o, p, q);
    if (m_Ai.game + 1 == cqGameStraight && n > 2) V += RackAreaBonus();
    return V;
}

// An expectation: with chance p the shooter makes the ball and goes on to t; otherwise the
// opponent faces -LadderB(o). With n ≤ 1 a make wins. With n = 1, p = 6000 and LadderB(o) = 5000:
// (6000·10000 − 4000·5000)/10000 = 4000.
int cqPool::PositionFromChances(int n, int o, int p, int q) const {
    const int64_t lbo = LadderB(o);
    if (n <= 1) return int((int64_t(p) * 10000 - (10000 - p) * lbo) / 10000);
    int64_t t;
    if (n == 2) t = (int64_t(q) * 10000 - (10000 - q) * int64_t(LadderB(1))) / 10000;
    else t = (int64_t(LadderB(n - 2)) * q - (10000 - q) * int64_t(LadderB(n - 1))) / 10000;
    return int((t * p - (10000 - p) * lbo) / 10000);
}

// Floors V at the larger of two bounds. With LadderB(o) = 8000 and LadderB(n−1) = 4000: (−7000 +
// 500 + 200) >> 1 = −3150, against −4000. So V = −5000 becomes −3150.
int cqPool::ClampPosition(int V, int n, int o) const {
    const int mid = n < 1 ? 0 : LadderB(n - 1) / 8;
    V = Max(V, (-(LadderB(o) * 7 / 8) + mid + 200) >> 1);
    V = Max(V, -LadderB(o) >> 1);
    return V;
}

// Counts are taken from the simulated positions. When the turn passes, n and o are swapped so the
// position is judged for the next shooter, and the result is negated at the end. M, the value of a
// miss, comes from the counts before the shot.
void cqPool::ScorePosition(const cqShotCandidate& c) {
    const int kind = c.call.kind;
    int counts[2];
    CountBallsToWin(counts);
    m_Ai.toWin[0] = counts[0];
    m_Ai.toWin[1] = counts[1];
    m_Ai.M = int16_t(-LadderB(m_Ai.toWinBefore[1]));
    int n = counts[0], o = counts[1];
    const bool pass = m_Ai.turnPasses != 0;
    if (pass) {
        n = counts[1];
        o = counts[0];
    }
    const uint16_t objects = uint16_t(m_Ai.out.pocketed & 0xFFFE);
    const int game = m_Ai.game + 1;
    int V;
    // A plain hit or a kick is worth what a miss is worth, from the
    // shooter's side already: it is not turned round when the turn passes.
    bool shooterSide = false;
    // The windows must match the simulated positions before any BestPocket or BestComboValue call
    // below.
    ComputeAllWindows();
    if (game == cqGameStraight) {
        // The shooter wins if the points plus the balls just pocketed reach the goal.
        if (!pass && m_Match.m_Points[m_Ai.shooter] + PopCount(objects) >= m_Match.m_PointGoal) {
            V = 10000;
        } else {
            const int t = ChooseNextTarget();
            m_Ai.target[0] = uint8_t(t);
            m_Ai.target[1] = 0;
            if (t) V = ClampPosition(EvalPosition(n, o, t, 0), n, o);
            else V = -LadderB(o) >> 2;
        }
    } else if (game == cqGameEightBall) {
        // Kinds 1 and 8 are scored as a miss.
        if (kind == 1 || kind == 8) {
            V = m_Ai.M;
            shooterSide = true;
        } else if (!pass && m_Ai.toWinBefore[0] == 1 && (objects & 0x100)) {
            V = 10000;
        } else {
            // The group of whoever shoots next.
            uint16_t group = m_Ai.playGroup;
            // The solids and stripes masks swap; any other mask stays.
            if (pass) group = group == 0x00FE ? 0xFE00 : (group == 0xFE00 ? 0x00FE : group);
            int t[2] = {0, 0};
            int32_t tv[2] = {0, 0};
            bool any = false;
            for (int b = 1; b < 16; ++b)
                if ((group & (1u << b)) && m_Ai.pos[b][0] != cqAiOff) any = true;
            // Keeps the two lowest-valued balls of the group, or only the 8 when the group is
            // cleared. A ball with no pocket gets kQ30 + 1, so it ranks after every pocketable
            // one.
            for (int b = 1; b < 16; ++b) {
                if (m_Ai.pos[b][0] == cqAiOff) continue;
                if (any ? !(group & (1u << b)) : b != 8) continue;
                int32_t v;
                int k;
                if (BestPocket(b, v, k)) v = kQ30 + 1;
                if (!t[0] || v < tv[0]) {
                    t[1] = t[0];
                    tv[1] = tv[0];
                    t[0] = b;
                    tv[0] = v;
                } else if (!t[1] || v < tv[1]) {
                    t[1] = b;
                    tv[1] = v;
                }
            }
            m_Ai.target[0] = uint8_t(t[0]);
            m_Ai.target[1] = uint8_t(t[1]);
            if (!t[0] || !CueReaches(t[0])) {
                V = -LadderB(o);
            } else {
                int32_t v;
                int k;
                // With no direct pocket, a combination among the group is tried: 2000 on a make
                // against -LadderB(o) on a miss. V stays -10000 if no combination value is within
                // kQ30.
                if (BestPocket(t[0], v, k)) {
                    V = -10000;
                    int32_t w = kQ30 + 1;
                    for (int g = 1; g < 16; ++g) {
                        if (g == t[0] || !(group & (1u << g)) || m_Ai.pos[g][0] == cqAiOff) continue;
                        const int32_t cv = BestComboValue(g, t[0]);
                        if (cv < w) w = cv;
                    }
                    if (w <= kQ30) {
                        const int64_t p = MakeChance(w);
                        V = int((p * 2000 - (10000 - p) * LadderB(o)) / 10000);
                    }
                } else {
                    V = EvalPosition(n, o, t[0], t[1]);
                }
                V = ClampPosition(V, n, o);
            }
        }
    } else {
        // 9-Ball, 6-Ball, 10-Ball and Rotation.
        int pointsAfter = m_Match.m_Points[m_Ai.shooter];
        // Rotation credits the balls just pocketed to the shooter's points.
        for (int b = 1; b < 16; ++b)
            if (objects & (1u << b)) pointsAfter += b;
        const int rotTarget = m_Match.m_Points[m_Ai.shooter ^ 1] == 60 ? 60 : 61;
        int lowest = 0, second = 0;
        for (int b = 1; b < 16; ++b) {
            if (m_Ai.pos[b][0] == cqAiOff) continue;
            if (!lowest) lowest = b;
            else if (!second) second = b;
        }
        m_Ai.target[0] = uint8_t(lowest);
        m_Ai.target[1] = uint8_t(second);
        if (kind == 1 || kind == 8) {
            V = m_Ai.M;
            shooterSide = true;
        } else if (!pass && game != cqGameRotation && (objects & m_Ai.moneyBit)) {
            V = 10000;
        } else if (!pass && game == cqGameRotation && (pointsAfter >= rotTarget || !lowest)) {
            V = 10000;
        } else if (!lowest) {
            // An empty table is a win for the shooter. If the turn passes, the sign flip below
            // makes it -10000.
            V = 10000;
        } else if (!CueReaches(lowest)) {
            V = -LadderB(o) >> 1;
        } else {
            int32_t v;
            int k;
            if (BestPocket(lowest, v, k)) {
                V = -10000;
                int32_t w = kQ30 + 1;
                for (int s = 1; s < 16; ++s) {
                    if (s == lowest || m_Ai.pos[s][0] == cqAiOff) continue;
                    const int32_t cv = BestComboValue(lowest, s);
                    if (cv < w) w = cv;
                }
                if (w <= kQ30) {
                    const int64_t p = MakeChance(w);
                    V = int((p * 2000 - (10000 - p) * LadderB(o)) / 10000);
                }
                V = ClampPosition(V, n, o);
            } else {
                V = ClampPosition(EvalPosition(n, o, lowest, second), n, o);
                // If the money ball can be reached by a combination from the lowest ball, V rises
                // to that shot's expectation when it is higher: 10000 on a make against
                // -LadderB(n) on a miss.
                if (game != cqGameRotation && lowest != m_Ai.moneyBall &&
                    m_Ai.pos[m_Ai.moneyBall][0] != cqAiOff) {
                    const int32_t w = BestComboValue(lowest, m_Ai.moneyBall);
                    if (w <= kQ30) {
                        const int64_t p = MakeChance(w);
                        V = Max(V, int((p * 10000 - (10000 - p) * LadderB(n)) / 10000));
                    }
                }
            }
        }
    }
    // Values scored as a miss are already from the shooter's side. The clamp keeps V on the ±10000
    // scale before it is narrowed to int16.
    if (pass && !shooterSide) V = -V;
    if (V > 10000) V = 10000;
    if (V < -10000) V = -10000;
    m_Ai.V = int16_t(V);
}

void cqPool::ScoreCandidate(const cqShotCandidate& c) {
    // w is the cosine between the window's two edges, so a wider window gives a smaller w. S
    // blends V and M by the make chance. With m = 6000, V = 5000 and M = −3000: (30,000,000 −
    // 12,000,000)/10000 = 1800. T, floored at 0, breaks ties, and ContinueThinking prefers the
    // smaller T.
    int32_t w = Dot(c.window1, c.window2);
    const int64_t m = MakeChance(w, c.call.kind == 7);
    const int64_t S = (m * m_Ai.V + (10000 - m) * m_Ai.M) / 10000;
    m_Ai.S = int16_t(S);
    m_Ai.T = w < 0 ? 0 : w;
}
