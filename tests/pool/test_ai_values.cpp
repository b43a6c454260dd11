// The computer player's numbers worked out by hand: the position value and
// its lower bounds, the value of having made the next ball, the rack-area
// bonus, the candidate score, the base score of plain hits, the power
// repetitions of the search, the spread of the skill errors, and the group
// an open 8-Ball table is played at.
//
// Ladders (units of 1/10000):
//   A: 10000 9750 9500 9000 8500 8000 7500 7000 6000 5000 ...
//   B: 10000 9500 9000 8500 8000 7500 7000 6500 6000 5000 ...
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "PoolTestUtil.h"
#include "base/FixedMath.h"
#include "base/ssRand.h"
#include "pool/AiSearch.h"
#include "pool/AiSelfPlay.h"

using namespace pooltest;

namespace {

constexpr double kW = 19.0, kL = 38.0;   // the small table

// Every ball off the table in the 2-D positions of the search.
void ClearPositions(cqPool& p) {
    for (int n = 0; n < 16; ++n) {
        p.m_Ai.pos[n][0] = cqAiOff;
        p.m_Ai.pos[n][1] = 0;
    }
}

void Put(cqPool& p, int n, double x, double z) {
    p.m_Ai.pos[n][0] = Fx(x);
    p.m_Ai.pos[n][1] = Fx(z);
}

}  // namespace

// ---------------------------------------------------------------------------
// Position value.

TEST(AiValues, PositionFromChancesByHand) {
    cqPool p;
    const struct {
        int n, o, p, q, V;
    } cases[] = {
        // n <= 1: V = (p 10000 - (10000 - p) LB(o)) / 10000.
        {1, 3, 6000, 0, 2600},     // (60,000,000 - 4000 x 8500) / 10000
        {0, 0, 10000, 0, 10000},   // a sure ball wins
        {1, 1, 3333, 0, -3000},    // (33,330,000 - 6667 x 9500) / 10000 = -3000.65, towards 0
        // n = 2: t = (q 10000 - (10000 - q) LB(1)) / 10000; V = (t p - (10000 - p) LB(o)) / 10000.
        {2, 2, 5000, 9500, 12},    // t = (95,000,000 - 500 x 9500) / 10000 = 9025; (45,125,000 - 45,000,000) / 10000
        {2, 0, 10000, 8000, 6100}, // t = (80,000,000 - 2000 x 9500) / 10000; a sure ball: V = t
        // n > 2: t = (LB(n - 2) q - (10000 - q) LB(n - 1)) / 10000.
        {4, 1, 8000, 8000, 2500},  // t = (9000 x 8000 - 2000 x 8500) / 10000 = 5500; (44,000,000 - 2000 x 9500) / 10000
        {3, 5, 2000, 9000, -4470}, // t = (9500 x 9000 - 1000 x 9000) / 10000 = 7650; (15,300,000 - 8000 x 7500) / 10000
        {5, 4, 10000, 10000, 8500},// t = LB(3) = 8500 with a sure ball and q = 10000
    };
    for (const auto& c : cases)
        EXPECT_EQ(p.PositionFromChances(c.n, c.o, c.p, c.q), c.V) << c.n << " " << c.o << " " << c.p << " " << c.q;
}

TEST(AiValues, LowerBoundsByHand) {
    cqPool p;
    // V = max(V, (-(LB(o) x 7/8) + LB(n - 1) / 8 + 200) >> 1) (middle term 0
    // when n < 1), then V = max(V, -LB(o) >> 1); the shift rounds down.
    const struct {
        int V, n, o, out;
    } cases[] = {
        {-9000, 3, 2, -3275},   // -7875 + 1125 + 200 = -6550 >> 1
        {-9000, 0, 5, -3181},   // -6562 + 0 + 200 = -6362 >> 1
        {-9000, 1, 0, -3650},   // -8750 + 1250 + 200 = -7300 >> 1
        {-9000, 2, 1, -3463},   // -8312 + 1187 + 200 = -6925 >> 1 (not -3462)
        {-3000, 2, 1, -3000},   // above the bound: kept
        {1234, 5, 0, 1234},
        {-10000, 6, 9, -1619},  // LB(9) = 5000: -4375 + 7500 / 8 = 937, + 200 = -3238 >> 1
    };
    for (const auto& c : cases) EXPECT_EQ(p.ClampPosition(c.V, c.n, c.o), c.out) << c.V << " " << c.n << " " << c.o;
}

// The value of having made the next ball. The pocket direction of the
// target's window is +z here, so each cross product is minus the x offset
// from the target: d1 = -(cue.x - T.x), d2 = -(second.x - T.x).
TEST(AiValues, NextBallQualityByHand) {
    PoolRig r;
    cqPool& p = *r.pool;
    const int T = 3, k = 3;
    cqPocketWindow& w = p.m_Ai.windows.win[T][k];
    w.d1[0] = w.d2[0] = 0;
    w.d1[1] = w.d2[1] = 0x40000000;
    const struct {
        double cueX, secondX;   // second ball's x; NaN-free: 99 means no second ball
        int q;
    } cases[] = {
        {-1, 7, 9500},    // d1 = 3, d2 = -5: opposite, |d1 + d2| = 2 < 8: ladder A 2
        {-1, 14, 9000},   // d2 = -12: |d1 + d2| = 9: ladder A 3
        {-11, 7, 9000},   // d1 = 13, d2 = -5: |d1 + d2| = 8 exactly, not below 8
        {-1, 0, 8000},    // d1 = 3, d2 = 2: same side, |d1| < 8: ladder A 5
        {-8, 0, 8500},    // d1 = 10: ladder A 4
        {-6, -1, 8500},   // d1 = 8 exactly: not below 8
        {-1, 99, 8000},   // no second ball: the point behind the foot spot (0, L/2 + 3.46875): d2 = 2
        {6, 99, 9500},    // d1 = -4, d2 = 2: opposite, |d1 + d2| = 2
    };
    for (const auto& c : cases) {
        ClearPositions(p);
        Put(p, T, 2.0, 0.0);
        Put(p, 0, c.cueX, -10.0);
        int second = 0;
        if (c.secondX != 99) {
            second = 9;
            Put(p, second, c.secondX, 10.0);
        }
        EXPECT_EQ(p.NextBallQuality(T, k, second), c.q) << c.cueX << " " << c.secondX;
    }
    // A second ball off the table counts as none.
    ClearPositions(p);
    Put(p, T, 2.0, 0.0);
    Put(p, 0, 6.0, -10.0);
    EXPECT_EQ(p.NextBallQuality(T, k, 9), 9500);
}

// Straight: rack area L/2 <= z <= L/2 + 13 and either z >= L/2 + 9 with
// |x| <= 4, or 2.0625 to 6.0 outside a line through the foot spot at 30
// degrees to the long string (distance x cos 30 - (z - L/2) sin 30 for the
// right line); centre box |x| < W/2, -L/2 < z < L/4. Small table: L/2 = 19,
// W/2 = 9.5, L/4 = 9.5.
TEST(AiValues, RackAreaBonusByHand) {
    PoolRig r;
    cqPool& p = *r.pool;
    struct Ball {
        double x, z;
    };
    const struct {
        const char* name;
        std::vector<Ball> balls;
        int bonus;
    } cases[] = {
        {"beside the rack and in the box", {{5, 21}, {0, 0}}, 2000},   // 4.330 - 1 = 3.33 outside the line
        {"behind the rack alone", {{0, 30}}, 500},
        {"box alone", {{0, 0}}, 0},
        {"rack and a ball outside the box", {{5, 21}, {15, 0}}, 500},
        {"too close to the line", {{2, 20}, {0, 0}}, 0},             // 1.732 - 0.5 = 1.23
        {"too far from the line", {{9, 21}, {-9, -18}}, 0},          // 7.79 - 1 = 6.79
        {"last rack row, left box corner", {{0, 32}, {-9, -18}}, 2000},
        {"beyond the rack area", {{0, 33}, {0, 0}}, 0},
        {"|x| = 4 behind the rack", {{4, 28}, {0, 0}}, 2000},
        {"|x| = 4.25 behind the rack", {{4.25, 28}, {0, 0}}, 0},     // 3.68 - 4.5 inside the line
        {"box edge z = L/4", {{0, 30}, {0, 9.5}}, 500},
        {"box edge |x| = W/2", {{0, 30}, {9.5, 0}}, 500},
        {"right line, left side", {{-5, 21}, {0, 0}}, 2000},
        {"2.029 outside the line", {{2.92, 20}, {0, 0}}, 0},          // 2.5287 - 0.5
        {"2.098 outside the line", {{3.0, 20}, {0, 0}}, 2000},        // 2.5981 - 0.5
        {"5.995 outside the line", {{7.5, 20}, {0, 0}}, 2000},        // 6.4952 - 0.5
        {"6.030 outside the line", {{7.54, 20}, {0, 0}}, 0},          // 6.5298 - 0.5
    };
    for (const auto& c : cases) {
        ClearPositions(p);
        Put(p, 0, 0, -28);
        int n = 1;
        for (const Ball& b : c.balls) Put(p, n++, b.x, b.z);
        EXPECT_EQ(p.RackAreaBonus(), c.bonus) << c.name;
    }
}

// S = (m V + (10000 - m) M) / 10000 with m the make chance of the
// candidate's window; T = its window value, at least 0. A window of 0 at
// skill 1: a = pi/2 = 411775 (18 fraction bits), i = a x 2^28 >> 32 =
// 25735, capped at 309: m = 2 x 4990; a kick: half the curve, 2495.
TEST(AiValues, CandidateScoreByHand) {
    cqPool p;
    p.m_Ai.skill = 1;
    const int32_t one = 0x40000000;
    const struct {
        int kind;
        int32_t w1[2], w2[2];
        int V, M, S;
        int32_t T;
    } cases[] = {
        {3, {one, 0}, {0, one}, 5000, -7500, 4975, 0},          // (9980 x 5000 - 20 x 7500) / 10000
        {3, {0, one}, {0, one}, 5000, -7500, -7500, one},       // no opening: m = 0, S = M
        {7, {one, 0}, {0, one}, 5000, -7500, -4381, 0},         // (2495 x 5000 - 7505 x 7500) / 10000 = -4381.25
        {4, {0, one}, {0, -one}, -2000, -9000, -2014, 0},       // window -1: T = 0; (-19,960,000 - 180,000) / 10000
    };
    for (const auto& c : cases) {
        cqShotCandidate cand{};
        cand.call.kind = uint8_t(c.kind);
        std::memcpy(cand.window1, c.w1, sizeof c.w1);
        std::memcpy(cand.window2, c.w2, sizeof c.w2);
        p.m_Ai.V = int16_t(c.V);
        p.m_Ai.M = int16_t(c.M);
        p.ScoreCandidate(cand);
        EXPECT_EQ(p.m_Ai.S, c.S) << c.kind << " " << c.V;
        EXPECT_EQ(p.m_Ai.T, c.T) << c.kind << " " << c.V;
    }
}

// Plain hits (kinds 0 and 1): Straight -9000; the other games minus ladder
// A of the other player's balls to win.
TEST(AiValues, BaseScoreByHand) {
    cqPool p;
    const struct {
        int game, otherToWin, score;
    } cases[] = {
        {cqGameStraight, 1, -9000}, {cqGameNineBall, 3, -9000},  {cqGameEightBall, 1, -9750},
        {cqGameEightBall, 7, -7000}, {cqGameTenBall, 10, -4000}, {cqGameRotation, 0, -10000},
    };
    for (const auto& c : cases) {
        p.m_Ai.game = c.game - 1;
        p.m_Ai.toWinBefore[1] = c.otherToWin;
        EXPECT_EQ(p.BaseScore(), c.score) << c.game << " " << c.otherToWin;
    }
}

// ---------------------------------------------------------------------------
// The search's power repetitions and the spread of the errors.

// One candidate through one search step: the k-th repetition adds k power
// steps, so after n evaluations the last stroke tried is p0 + s n(n - 1)/2.
// Repeated: touches, and direct pots without ball in hand.
TEST(AiValues, PowerRepetitionsByHand) {
    const struct {
        int skill, kind;
        bool ballInHand;
        int sims;
        int32_t added;
    } cases[] = {
        {1, 3, false, 2, 0x100000},       // 16.0 once
        {3, 4, false, 3, 3 * 0xAAAAA},    // 0xAAAAA + 2 x 0xAAAAA
        {6, 3, false, 4, 6 * 0x80000},    // 8.0 x (1 + 2 + 3) = 48.0
        {10, 2, false, 7, 21 * 0x49249},  // 1 + ... + 6 = 21 steps of 0x49249
        {12, 3, false, 8, 28 * 0x40000},  // 4.0 x 28 = 112.0
        {12, 3, true, 1, 0},              // ball in hand: one evaluation
        {12, 2, true, 8, 28 * 0x40000},   // a touch repeats even so
        {12, 5, false, 1, 0},             // a combination: once
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "skill " << c.skill << " kind " << c.kind << " in hand " << c.ballInHand);
        PoolRig r;
        cqPool& p = *r.pool;
        p.ReserveSearchArea();
        p.m_GameType = cqGameEightBall;
        p.m_Match.m_Group = 1;   // player 0 plays the solids
        p.m_Match.m_Player = 0;
        p.m_Match.m_Flags = 0;
        p.m_Skill = uint16_t(c.skill);
        r.Place(0, 4.0, 14.0);
        r.Place(1, 10.0, 25.0);   // a pot into the far right corner
        r.Place(2, 12.0, 31.0);   // beyond it: a combination onto it
        r.Place(9, -12.0, -20.0);
        SeedRand(3);
        p.StartThinking();
        ASSERT_EQ(p.ContinueThinking(), 0);   // the placement: its candidates
        cqSearchArea& a = *p.m_SearchArea;
        int found = -1;
        for (int i = 0; i < a.candidateCount && found < 0; ++i)
            if (a.candidates[i].call.kind == c.kind) found = i;
        ASSERT_GE(found, 0);
        const cqShotCandidate cand = a.candidates[found];
        ASSERT_EQ(p.SolveStroke(cand), 0);
        const int32_t p0 = p.m_Ai.work.power;
        a.candidates[0] = cand;
        a.candidateCount = 1;
        p.m_Ai.candidatesLeft = 1;
        p.m_Ai.candidateCursor = 0;
        p.m_Ai.placementsLeft = 1;
        p.m_Ai.ballInHand = c.ballInHand ? 1 : 0;
        p.m_Ai.thinkSimulations = 0;
        ASSERT_EQ(p.ContinueThinking(), 1);
        EXPECT_EQ(p.m_Ai.thinkSimulations, c.sims);
        EXPECT_EQ(a.sim.m_StrikePower, p0 + c.added);
    }
}

// B(k): a 16-bit draw's set bits less 8, times k, clamped to -8..8 (the
// generator gives 15 bits a value: two make the draw). The spread k is
// 5 - n for a shooter needing n < 3 balls, else 2; a break takes at most 4.
// Draw order: blunder B(2), lost English B(2), then power, elevation,
// English x, English y and aim with B(k).
TEST(AiValues, ErrorSpreadByHand) {
    auto B = [](int k) {
        const uint32_t r = ((uint32_t(Rand()) << 15) | uint32_t(Rand())) & 0xFFFF;
        const int v = (__builtin_popcount(r) - 8) * k;
        return v < -8 ? -8 : (v > 8 ? 8 : v);
    };
    const struct {
        int toWin, breakShot, k;
    } cases[] = {
        {0, 0, 5}, {1, 0, 4}, {2, 0, 3}, {3, 0, 2}, {9, 0, 2},
        {0, 1, 4}, {1, 1, 4}, {2, 1, 3}, {7, 1, 2},
    };
    for (const auto& c : cases) {
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            SCOPED_TRACE(testing::Message() << "n " << c.toWin << " break " << c.breakShot << " seed " << seed);
            cqPool p;
            p.m_Ai.skill = 7;
            p.m_Ai.toWinBefore[0] = c.toWin;
            SeedRand(seed);
            const cqAiErrorDraw e = p.DrawShotErrors(c.breakShot);
            SeedRand(seed);
            EXPECT_EQ(e.blunder, B(2) == 8 ? 1 : 0);
            const int z = B(2);
            EXPECT_EQ(e.noEnglish, (z >= 6 || z <= -6) ? 1 : 0);
            EXPECT_EQ(e.power, B(c.k));
            EXPECT_EQ(e.elevation, B(c.k));
            EXPECT_EQ(e.englishX, B(c.k));
            EXPECT_EQ(e.englishY, B(c.k));
            EXPECT_EQ(e.aim, B(c.k));
        }
    }
}

// ---------------------------------------------------------------------------
// Candidate rules.

// An open 8-Ball table: the group whose balls on the table lie nearer their
// corners, each ball (W - |x|) + (L - |z|); the 8 counts for neither; the
// solids on equal sums. Small table: W = 19, L = 38.
TEST(AiValues, OpenTableGroupByHand) {
    PoolRig r;
    cqPool& p = *r.pool;
    struct Ball {
        int n;
        double x, z;
    };
    const struct {
        const char* name;
        std::vector<Ball> balls;
        int group, shooter;
        uint16_t play;
    } cases[] = {
        {"stripe nearer", {{1, 0, 0}, {9, 15, 30}}, 0, 0, 0xFE00},                    // 57 against 4 + 8 = 12
        {"solid nearer", {{1, 15, 30}, {9, 0, 0}}, 0, 0, 0x00FE},
        {"equal sums: solids", {{1, -15, -30}, {9, 15, 30}}, 0, 0, 0x00FE},           // 12 and 12
        {"sums of two", {{1, 10, 0}, {2, 0, 30}, {9, 0, 0}, {10, 18, 37}}, 0, 0, 0xFE00},   // 47 + 27 = 74 against 57 + 2 = 59
        {"the 8 counts for neither", {{1, 0, 1}, {9, 0, 0}, {8, 18, 37}}, 0, 0, 0x00FE},   // 56 against 57
        {"groups set: solids shooter", {{1, 0, 0}, {9, 15, 30}}, 1, 0, 0x00FE},
        {"groups set: stripes shooter", {{1, 15, 30}, {9, 0, 0}}, 1, 1, 0xFE00},
        {"groups set: player 1 solids", {{1, 0, 0}, {9, 15, 30}}, 2, 1, 0x00FE},
    };
    for (const auto& c : cases) {
        ClearPositions(p);
        Put(p, 0, 0, -28);
        for (const Ball& b : c.balls) Put(p, b.n, b.x, b.z);
        p.m_Match.m_Group = uint8_t(c.group);
        p.m_Ai.shooter = c.shooter;
        EXPECT_EQ(p.ChooseGroup(), c.play) << c.name;
    }
}

// 9-Ball family: the lowest ball is the target; with the path clear a plain
// hit (kind 1) comes first, then each pocket's pot with draw (kind 4)
// followed by the same pot (kind 3); with the path blocked one plain hit
// (kind 0) and no pots.
TEST(AiValues, NineBallListOrder) {
    PoolRig r;
    cqPool& p = *r.pool;
    p.m_GameType = cqGameNineBall;
    p.m_Ai.game = cqGameNineBall - 1;
    p.m_Ai.skill = 6;
    p.m_Ai.ballInHand = p.m_Ai.kitchen = 0;
    p.InitPocketGeometry();
    auto build = [&](std::vector<cqShotCandidate>& out) {
        p.LoadPositionsFromLayout();
        p.ComputeAllWindows();
        cqShotCandidate list[cqAiMaxCandidates];
        int count = 0;
        p.BuildCandidates(list, count, cqAiMaxCandidates);
        out.assign(list, list + count);
    };
    r.Place(0, 4.0, 14.0);
    r.Place(1, 10.0, 25.0);
    r.Place(5, -12.0, -20.0);
    std::vector<cqShotCandidate> list;
    build(list);
    ASSERT_GE(list.size(), 3u);
    EXPECT_EQ(list[0].call.kind, 1);
    EXPECT_EQ(list[0].call.target, 1);
    int pots = 0;
    for (size_t i = 1; i < list.size(); ++i) {
        EXPECT_EQ(list[i].call.target, 1);
        if (list[i].call.kind == 4) {
            ++pots;
            ASSERT_LT(i + 1, list.size());
            EXPECT_EQ(list[i + 1].call.kind, 3);
            EXPECT_EQ(list[i + 1].call.pocket, list[i].call.pocket);
        }
        if (list[i].call.kind == 3) {
            EXPECT_EQ(list[i - 1].call.kind, 4);
        }
    }
    EXPECT_GE(pots, 1);
    // Ball 5 in the way.
    r.Place(5, 7.0, 19.5);
    build(list);
    ASSERT_GE(list.size(), 1u);
    EXPECT_EQ(list[0].call.kind, 0);
    EXPECT_EQ(list[0].call.target, 1);
    for (const cqShotCandidate& c : list) {
        EXPECT_NE(c.call.kind, 1);
        EXPECT_NE(c.call.kind, 3);
        EXPECT_NE(c.call.kind, 4);
    }
}

// ---------------------------------------------------------------------------
// A ball resting in a pocket's mouth.

// A solid at rest in the left side pocket's mouth, beyond the line of its
// jaw points, with the cue ball in hand (a layout a skill-1 run reached and
// then fouled on for hundreds of shots): the ball's window points into the
// pocket, and the computer pots it rather than touching at a ball it cannot
// reach past the jaws.
TEST(AiValues, BallInASidePocketMouthIsPotted) {
    struct Ball {
        int n;
        double x, z;
    };
    const Ball layout[] = {{0, -0.5527, -14.0348}, {2, -19.8846, 1.2532}, {8, -0.4601, 22.1881},
                           {9, 17.0484, 18.3676},  {10, -0.8774, 24.3742}, {11, -17.5620, -6.4723},
                           {12, -17.9205, 7.9492}, {13, -17.0773, -11.2636}, {14, 11.3205, 35.7034},
                           {15, 11.1632, -11.3937}};
    int potted = 0;
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        PoolRig r;
        cqPool& p = *r.pool;
        p.ReserveSearchArea();
        p.m_GameType = cqGameEightBall;
        p.m_PlayMode = cqPlayComputer;
        p.m_Skill = 1;
        p.m_Match.m_Player = 1;
        p.m_Match.m_Group = 2;   // player 1 plays the solids
        p.m_Match.m_Flags = cqFlagBallInHand;
        for (const Ball& b : layout) r.Place(b.n, b.x, b.z);
        p.InitPocketGeometry();
        p.LoadPositionsFromLayout();
        p.ComputeAllWindows();
        ASSERT_FALSE(p.m_Ai.windows.blocked[2] & 0x10) << "the side pocket it lies in is open";
        const cqPocketWindow& w = p.m_Ai.windows.win[2][4];
        EXPECT_LT(DQ(w.d1[0]) + DQ(w.d2[0]), 0.0) << "its window points into the pocket (-x)";
        SeedRand(seed);
        p.StartThinking();
        while (!p.ContinueThinking()) {
        }
        EXPECT_TRUE(p.m_Ai.chosen.call.kind >= 3 && p.m_Ai.chosen.call.kind <= 6) << int(p.m_Ai.chosen.call.kind);
        cqPlayChosenShot(p);
        EXPECT_NE(p.m_Match.m_ResultReason, cqReasonNoBall);
        if (p.m_Layout[2].state == cqStateOffTable) ++potted;
    }
    EXPECT_GE(potted, 4) << "of 6";
}

// ---------------------------------------------------------------------------
// Straight on two fouls in a row.

// The stroke the computer meant, played on the table with its aim off by
// one spread of its skill's aim error either way and judged by the
// referee: with two fouls behind it (a third costs 15 points more) the
// computer of skill 1 picks strokes that stay legal when missed so; with
// none behind it, it does not always.
TEST(AiValues, StraightOnTwoFoulsPlaysShotsThatStayLegalWhenMissed)
{
    auto missesThatFoul = [](int fouls, int& checked) {
        int bad = 0;
        checked = 0;
        ssRand rng(29);
        for (int trial = 0; trial < 24; ++trial) {
            PoolRig r;
            cqPool& p = *r.pool;
            p.ReserveSearchArea();
            RandomLayout(r, rng, 4 + trial % 6, kW, kL);
            p.m_GameType = cqGameStraight;
            p.m_PlayMode = cqPlayComputer;
            p.m_Skill = 1;
            cqMatchState& m = p.m_Match;
            m.m_PointGoal = 150;
            m.m_Race = 1;
            m.m_Player = 1;
            m.m_Flags = 0;
            m.m_Fouls[1] = uint16_t(fouls);
            SeedRand(uint32_t(trial + 1));
            p.StartThinking();
            while (!p.ContinueThinking()) {
            }
            const cqShotCandidate cand = p.m_Ai.bestCand;
            if (p.m_Ai.usedFallback || p.m_Ai.bestScore <= -10000 || cand.call.kind <= 1) continue;
            const int kind = cand.call.kind;
            const int d = (kind == 5 || kind == 6) ? 4 : ((kind == 7 || kind == 8) ? 8 : 0);
            const int32_t sigma = cqAiErrorRow[std::max(0, 1 - d)][2] * 4;
            cqBallLayout layout[16];
            std::memcpy(layout, p.m_Layout, sizeof layout);
            const cqMatchState match = m;
            const cqShotParams meant = p.m_Ai.best;
            ++checked;
            for (int side = -1; side <= 1; side += 2) {
                std::memcpy(p.m_Layout, layout, sizeof layout);
                m = match;
                int32_t sc[2];
                SinCos((sigma * side) & 0x3FFFF, sc);
                const double c = DQ(sc[1]), s = DQ(sc[0]);
                const double ax = DQ(meant.aimX), az = DQ(meant.aimZ);
                p.m_Ai.work = meant;
                p.m_Ai.work.aimX = Q30(ax * c - az * s);
                p.m_Ai.work.aimZ = Q30(ax * s + az * c);
                p.m_Ai.chosen = cand;
                cqPlayChosenShot(p);
                const int result = m.m_ResultKind;
                if (result == cqResultFoul || result == cqResultScratch || result == cqResultMiscall) {
                    ++bad;
                    break;
                }
            }
        }
        return bad;
    };
    int checked = 0;
    EXPECT_EQ(missesThatFoul(2, checked), 0);
    EXPECT_GE(checked, 8);
    EXPECT_GT(missesThatFoul(0, checked), 0) << "the layouts hold shots a miss turns into a foul";
}
