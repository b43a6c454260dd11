// The computer player: its tables, judge, geometry, stroke solver, skill
// errors, break plan, the think's isolation from the table shown, visible
// moves and link hooks, and a short self-play run.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "PoolTestUtil.h"
#include "base/FixedMath.h"
#include "base/ssRand.h"
#include "pool/AiSelfPlay.h"
#include "pool/ShotRunner.h"
#include "pool/AiSearch.h"

using namespace pooltest;

namespace {

constexpr double kW = 19.0, kL = 38.0;   // the small table

// Runs a whole think; returns the number of steps it took.
int Think(cqPool& p) {
    p.StartThinking();
    int steps = 1;
    while (!p.ContinueThinking()) {
        ++steps;
        if (steps > 100000) break;
    }
    return steps;
}

// The chosen stroke can be played: power inside its range, a unit aim, the
// cue tip inside the ball, the cue ball on the cloth.
void ExpectPlayable(const cqPool& p) {
    const cqShotParams& s = p.m_Ai.work;
    EXPECT_GE(s.power, 0x10000);
    EXPECT_LE(s.power, 640 * 0x10000);
    EXPECT_NEAR(std::hypot(DQ(s.aimX), DQ(s.aimZ)), 1.0, 1e-3);
    EXPECT_LT(std::pow(Dbl(s.englishX), 2) + std::pow(Dbl(s.englishY), 2), 1.0);
    EXPECT_LE(std::fabs(Dbl(s.cueX)), Dbl(p.m_HalfWidth) - 1.0 + 1e-3);
    EXPECT_LE(std::fabs(Dbl(s.cueZ)), Dbl(p.m_HalfLength) - 1.0 + 1e-3);
}

class RecordingLink : public cqLinkSink {
public:
    std::vector<std::pair<int, int>> calls;   // (id, bytes), -1 bytes for an event
    void Event(int id) override { calls.emplace_back(id, -1); }
    void Data(int id, const void* data, size_t bytes) override {
        (void)data;
        calls.emplace_back(id, int(bytes));
    }
};

}  // namespace

// ---------------------------------------------------------------------------
// Tables and chances.

TEST(AiTables, MakeChanceCurveFollowsTheErrorFunction) {
    cqPool p;
    EXPECT_EQ(p.m_MakeChance[0], 0);
    EXPECT_EQ(p.m_MakeChance[100], 3413);
    EXPECT_EQ(p.m_MakeChance[200], 4772);
    EXPECT_EQ(p.m_MakeChance[300], 4987);
    EXPECT_EQ(p.m_MakeChance[308], 4998);   // the odd entry, kept
    EXPECT_EQ(p.m_MakeChance[309], 4990);
    for (int i = 0; i < 310; ++i) {
        if (i == 308) continue;
        EXPECT_NEAR(p.m_MakeChance[i], 5000.0 * std::erf(i / 141.4), 1.0) << i;
    }
}

TEST(AiTables, MakeChanceByWindowSkillAndKick) {
    cqPool p;
    p.m_Ai.skill = 1;
    // A window of 90 degrees or more is taken as 0: the largest index.
    EXPECT_EQ(p.MakeChance(-0x10000000), 2 * 4990);
    EXPECT_EQ(p.MakeChance(0), 2 * 4990);
    // Window 1.0 (no opening at all): index 0.
    EXPECT_EQ(p.MakeChance(0x40000000), 0);
    // Half a degree: i = a * 2^18 * scale / 2^32 (skill 1: 2^28, skill 12: 2^29).
    const double a = 0.5 * M_PI / 180.0;
    const int32_t w = Q30(std::cos(a));
    const int i1 = int(a * 262144.0 / 16.0), i12 = int(a * 262144.0 / 8.0);
    EXPECT_NEAR(p.MakeChance(w), 2 * p.m_MakeChance[i1], 2 * 3);
    p.m_Ai.skill = 12;
    EXPECT_NEAR(p.MakeChance(w), 2 * p.m_MakeChance[i12], 2 * 3);
    EXPECT_GT(p.MakeChance(w), 2 * p.m_MakeChance[i1]);
    // A kick pot: a quarter of the angle and half the curve.
    EXPECT_NEAR(p.MakeChance(w, true), p.m_MakeChance[i12 / 4] / 2, 3);
}

// ---------------------------------------------------------------------------
// Balls to win.

TEST(AiJudge, NewRackRefreshesTheBallsToWin) {
    PoolRig r;
    cqPool& p = *r.pool;
    SeedRand(5);
    struct Case {
        int game;
        int shooter, other;
    } cases[] = {{cqGameNineBall, 9, 9}, {cqGameSixBall, 6, 6}, {cqGameTenBall, 10, 10}, {cqGameEightBall, 8, 8}};
    for (const Case& c : cases) {
        p.m_GameType = uint16_t(c.game);
        p.m_Ai.toWin[0] = p.m_Ai.toWin[1] = -1;
        p.NewRack(c.game);
        EXPECT_EQ(p.m_Ai.toWin[0], c.shooter) << c.game;
        EXPECT_EQ(p.m_Ai.toWin[1], c.other) << c.game;
    }
    // Straight: the goal minus the points, at most 5 and never below 0.
    p.m_GameType = cqGameStraight;
    p.m_Match.m_PointGoal = 150;
    p.m_Match.m_Player = 1;
    p.m_Match.m_Points[1] = 147;
    p.m_Match.m_Points[0] = 160;
    p.NewRack(cqGameStraight);
    EXPECT_EQ(p.m_Ai.toWin[0], 3);
    EXPECT_EQ(p.m_Ai.toWin[1], 0);
}

TEST(AiJudge, RotationTargetIsSixtyAgainstSixty) {
    cqPool p;
    p.m_GameType = cqGameRotation;
    p.m_Ai.game = cqGameRotation - 1;
    for (int n = 0; n < 16; ++n) p.m_Ai.pos[n][0] = p.m_Ai.pos[n][1] = 0;
    p.m_Ai.out.pocketed = 0;
    p.m_Ai.shooter = 0;
    // Balls 1-15 on the table; the shooter has 50: 1 + 2 + 3 + 4 = 10 reach 60.
    p.m_Match.m_Points[0] = 50;
    p.m_Match.m_Points[1] = 60;
    int n[2];
    p.CountBallsToWin(n);
    EXPECT_EQ(n[0], 4);   // target 60: the other player has exactly 60
    // The other player needs 61: 1 more ball.
    EXPECT_EQ(n[1], 1);
    p.m_Match.m_Points[1] = 59;
    p.CountBallsToWin(n);
    EXPECT_EQ(n[0], 5);   // target 61
}

// ---------------------------------------------------------------------------
// The judge of a simulated shot.

TEST(AiJudge, VerdictsByGame) {
    cqPool p;
    cqShotCandidate c = {};
    auto reset = [&](int game) {
        p.m_GameType = uint16_t(game);
        p.m_Ai.game = game - 1;
        for (int n = 0; n < 16; ++n) {
            p.m_Ai.before[n][0] = Fx(n);
            p.m_Ai.before[n][1] = 0;
        }
        std::memset(&p.m_Ai.out, 0, sizeof p.m_Ai.out);
        std::memset(p.m_Ai.out.pocketOf, 0xFF, sizeof p.m_Ai.out.pocketOf);
        c = {};
    };
    // 8-Ball: the 8 pocketed while the shooter's group is still on the table.
    reset(cqGameEightBall);
    p.m_Match.m_Group = 1;
    p.m_Ai.playGroup = 0x00FE;
    p.m_Ai.out.firstHit = 3;
    p.m_Ai.out.railAfter = 1;
    p.m_Ai.out.pocketed = 0x100;
    p.m_Ai.out.pocketOf[8] = 2;
    c.call = {3, 2, 8, 0};
    EXPECT_EQ(p.JudgeSimulatedShot(c), -1);
    // The group cleared before: the 8 in the called pocket continues (wins).
    for (int n = 1; n < 8; ++n) p.m_Ai.before[n][0] = cqAiOff;
    p.m_Ai.out.firstHit = 8;
    EXPECT_EQ(p.JudgeSimulatedShot(c), 0);
    c.call.pocket = 4;
    EXPECT_EQ(p.JudgeSimulatedShot(c), -1);
    // Solids player hitting a stripe first.
    reset(cqGameEightBall);
    p.m_Match.m_Group = 1;
    p.m_Ai.playGroup = 0x00FE;
    p.m_Ai.out.firstHit = 12;
    p.m_Ai.out.railAfter = 1;
    EXPECT_EQ(p.JudgeSimulatedShot(c), -1);
    p.m_Ai.out.firstHit = 2;
    EXPECT_EQ(p.JudgeSimulatedShot(c), 1);   // legal, nothing down: the turn passes
    p.m_Ai.out.pocketed = 0x4;
    EXPECT_EQ(p.JudgeSimulatedShot(c), 0);
    // 9-Ball: lowest ball first, anything down continues; a scratch fouls.
    reset(cqGameNineBall);
    p.m_Ai.before[1][0] = cqAiOff;   // lowest is 2
    p.m_Ai.out.firstHit = 2;
    p.m_Ai.out.pocketed = 0x200;
    EXPECT_EQ(p.JudgeSimulatedShot(c), 0);
    p.m_Ai.out.pocketed = 0x201;
    EXPECT_EQ(p.JudgeSimulatedShot(c), -1);
    p.m_Ai.out.pocketed = 0;
    EXPECT_EQ(p.JudgeSimulatedShot(c), -1);   // no cushion after the hit
    p.m_Ai.out.railAfter = 1;
    EXPECT_EQ(p.JudgeSimulatedShot(c), 1);
    p.m_Ai.out.firstHit = 3;
    EXPECT_EQ(p.JudgeSimulatedShot(c), -1);
    // A simulation stopped at the event cap is a foul.
    p.m_Ai.out.firstHit = 2;
    p.m_Ai.out.forced = 1;
    EXPECT_EQ(p.JudgeSimulatedShot(c), -1);
    // Straight: the called ball in the called pocket, or a foul; a touch
    // that pockets a ball fouls.
    reset(cqGameStraight);
    c.call = {5, 1, 4, 9};
    p.m_Ai.out.firstHit = 4;
    p.m_Ai.out.pocketed = 1u << 9;
    p.m_Ai.out.pocketOf[9] = 1;
    EXPECT_EQ(p.JudgeSimulatedShot(c), 0);
    p.m_Ai.out.pocketOf[9] = 0;
    EXPECT_EQ(p.JudgeSimulatedShot(c), -1);
    c.call = {2, 255, 4, 0};
    EXPECT_EQ(p.JudgeSimulatedShot(c), -1);
}

// The fouls only a missing cushion or a kick makes. 8-Ball: after a legal
// first contact some ball must reach a cushion (groups set, open table, or
// on the 8); a ball of either group down keeps the turn on an open table,
// only the shooter's own once the groups are set. Straight: a kick at a
// ball (kind 8, nothing called) that pockets one fouls; a kick pot counts
// by its call (the second ball when it names one).
TEST(AiJudge, NoCushionAfterContactAndStraightKicks) {
    const struct {
        const char* name;
        int game, group;        // the match's group (8-Ball: 1 player 0 solids, 0 open)
        bool onTheEight;        // the shooter's group was cleared before the shot
        cqCalledShot call;      // kind, pocket, target, second
        int firstHit, railAfter;
        int ball, pocket;       // the ball pocketed and where (0: none)
        int verdict;
    } cases[] = {
        {"8-Ball own ball, no cushion", cqGameEightBall, 1, false, {3, 1, 3, 0}, 3, 0, 0, 0, -1},
        {"8-Ball own ball, a cushion", cqGameEightBall, 1, false, {3, 1, 3, 0}, 3, 1, 0, 0, 1},
        {"8-Ball open table, no cushion", cqGameEightBall, 0, false, {3, 1, 12, 0}, 12, 0, 0, 0, -1},
        {"8-Ball open table, a cushion", cqGameEightBall, 0, false, {3, 1, 12, 0}, 12, 1, 0, 0, 1},
        // A ball down keeps the turn on an open table whichever group it is
        // of (the computer leans to the solids here); with the groups set
        // only one of the shooter's own does.
        {"8-Ball open table, the other group's ball down", cqGameEightBall, 0, false, {3, 1, 12, 0}, 12, 1, 12, 1, 0},
        {"8-Ball open table, the other group's ball down off a solid", cqGameEightBall, 0, false, {3, 1, 3, 0}, 3, 1, 12, 4, 0},
        {"8-Ball open table, own ball down", cqGameEightBall, 0, false, {3, 1, 3, 0}, 3, 1, 3, 1, 0},
        {"8-Ball groups set, the other group's ball down", cqGameEightBall, 1, false, {3, 1, 3, 0}, 3, 1, 12, 1, 1},
        {"8-Ball on the 8, no cushion", cqGameEightBall, 1, true, {3, 1, 8, 0}, 8, 0, 0, 0, -1},
        {"8-Ball on the 8, a cushion", cqGameEightBall, 1, true, {3, 1, 8, 0}, 8, 1, 0, 0, 1},
        {"Straight kick pockets a ball", cqGameStraight, 0, false, {8, 255, 5, 0}, 5, 1, 5, 2, -1},
        // Whatever its pocket byte says, a kick at a ball calls nothing.
        {"Straight kick pockets its ball there", cqGameStraight, 0, false, {8, 2, 5, 0}, 5, 1, 5, 2, -1},
        {"Straight kick, a cushion", cqGameStraight, 0, false, {8, 255, 5, 0}, 5, 1, 0, 0, 1},
        {"Straight kick, no cushion", cqGameStraight, 0, false, {8, 255, 5, 0}, 5, 0, 0, 0, -1},
        {"Straight kick pot made", cqGameStraight, 0, false, {7, 2, 5, 0}, 5, 1, 5, 2, 0},
        {"Straight kick pot, wrong pocket", cqGameStraight, 0, false, {7, 2, 5, 0}, 5, 1, 5, 3, -1},
        {"Straight kick combination, second made", cqGameStraight, 0, false, {7, 2, 5, 9}, 5, 1, 9, 2, 0},
        {"Straight kick combination, first made", cqGameStraight, 0, false, {7, 2, 5, 9}, 5, 1, 5, 2, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cqPool p;
        p.m_GameType = uint16_t(c.game);
        p.m_Ai.game = c.game - 1;
        p.m_Match.m_Group = uint8_t(c.group);
        p.m_Ai.playGroup = 0x00FE;   // the solids
        for (int n = 0; n < 16; ++n) {
            p.m_Ai.before[n][0] = (c.onTheEight && n >= 1 && n <= 7) ? cqAiOff : Fx(n);
            p.m_Ai.before[n][1] = 0;
        }
        std::memset(&p.m_Ai.out, 0, sizeof p.m_Ai.out);
        std::memset(p.m_Ai.out.pocketOf, 0xFF, sizeof p.m_Ai.out.pocketOf);
        p.m_Ai.out.firstHit = uint8_t(c.firstHit);
        p.m_Ai.out.railAfter = uint8_t(c.railAfter);
        if (c.ball) {
            p.m_Ai.out.pocketed = uint16_t(1u << c.ball);
            p.m_Ai.out.pocketOf[c.ball] = int8_t(c.pocket);
        }
        cqShotCandidate cand = {};
        cand.call = c.call;
        EXPECT_EQ(p.JudgeSimulatedShot(cand), c.verdict);
    }
}

// 9-Ball: when the lowest ball can be potted, the position is also worth
// a combination from it onto the money ball: V = max(the position value,
// (m 10000 - (10000 - m) LB(n)) / 10000) with m the make chance of the
// combination's best window; not when the lowest ball is the money ball,
// and turned round when the turn passes.
TEST(AiJudge, CombinationOnTheMoneyBall) {
    PoolRig r;
    cqPool& p = *r.pool;
    p.m_GameType = cqGameNineBall;
    p.SetMoneyBall(cqGameNineBall);
    p.InitPocketGeometry();
    p.m_Ai.game = cqGameNineBall - 1;
    p.m_Ai.skill = 12;
    p.m_Ai.shooter = 1;
    p.m_Ai.moneyBall = 9;
    p.m_Ai.moneyBit = 0x0200;
    // The cue ball straight below the 1; the 1 can be cut into either top
    // corner, or sent into the 9, which then goes into the top right one.
    r.Place(0, 0.0, 10.0);
    r.Place(1, 0.0, 20.0);
    r.Place(9, 4.0, 28.0);
    r.Place(5, -12.0, -20.0);
    p.LoadPositionsFromLayout();
    std::memset(&p.m_Ai.out, 0, sizeof p.m_Ai.out);
    p.m_Ai.toWinBefore[0] = p.m_Ai.toWinBefore[1] = 3;
    p.m_Ai.turnPasses = 0;
    cqShotCandidate cand = {};
    cand.call.kind = 3;
    p.ScorePosition(cand);
    const int V = p.m_Ai.V;

    // The parts, each with its own tests: the position value of the 1 and
    // the combination's chance.
    p.ComputeAllWindows();
    int32_t v;
    int k;
    ASSERT_FALSE(p.BestPocket(1, v, k)) << "the 1 can be potted";
    const int n = 3, o = 3;   // balls 1, 5 and 9 for either player
    const int plain = p.ClampPosition(p.EvalPosition(n, o, 1, 5), n, o);
    const int32_t w = p.BestComboValue(1, 9);
    ASSERT_LE(w, 0x40000000) << "a combination onto the 9 exists";
    const int64_t m = p.MakeChance(w);
    const int combo = int((m * 10000 - (10000 - m) * p.LadderB(n)) / 10000);
    ASSERT_GT(combo, plain) << "the layout makes the combination count";
    EXPECT_EQ(V, combo);

    // The turn passing: the opponent's value of the same, turned round.
    p.m_Ai.turnPasses = 1;
    p.ScorePosition(cand);
    EXPECT_EQ(p.m_Ai.V, -combo);

    // The 9 alone (the lowest is the money ball): its plain value only.
    p.m_Ai.turnPasses = 0;
    r.pool->m_Layout[1].state = cqStateOffTable;
    r.pool->m_Layout[5].state = cqStateOffTable;
    p.LoadPositionsFromLayout();
    p.ScorePosition(cand);
    p.ComputeAllWindows();
    EXPECT_EQ(p.m_Ai.V, p.ClampPosition(p.EvalPosition(1, 1, 9, 0), 1, 1));
}

TEST(AiJudge, FrozenOnACushionHalvesTheNextShot) {
    PoolRig r;
    cqPool& p = *r.pool;
    p.m_GameType = cqGameNineBall;
    p.m_Ai.game = cqGameNineBall - 1;
    p.m_Ai.skill = 12;
    r.Place(1, 12.0, 30.0);   // an easy corner pot for a cue ball below it
    auto value = [&](double cueX) {
        r.Place(0, cueX, 20.0);
        p.LoadPositionsFromLayout();
        p.ComputeAllWindows();
        return p.EvalPosition(1, 5, 1, 0);
    };
    const int free = value(kW - 1.5), frozen = value(kW - 1.0);   // the centre exactly at the reach
    const int32_t lbo = p.LadderB(5);
    // V = (p 10000 - (10000 - p) LB(o)) / 10000: recover p from each.
    const double pFree = (free + lbo) * 10000.0 / (10000.0 + lbo);
    const double pFrozen = (frozen + lbo) * 10000.0 / (10000.0 + lbo);
    EXPECT_GT(pFree, 1000.0);
    EXPECT_NEAR(pFrozen, pFree / 2, pFree * 0.15) << "a cue ball frozen on the cushion halves the chance";
}

// ---------------------------------------------------------------------------
// Geometry and candidates.

TEST(AiGeometry, WindowsOfABallFrozenOnTheCushion) {
    PoolRig r;
    cqPool& p = *r.pool;
    r.Place(0, 0, 0);
    r.Place(1, 1.0 - kW, -kL / 2);   // on the left cushion, two diamonds from the corner
    p.LoadPositionsFromLayout();
    p.InitPocketGeometry();
    p.ComputeAllWindows();
    const uint8_t blocked = p.m_Ai.windows.blocked[1];
    EXPECT_FALSE(blocked & 1) << "the near corner along its own cushion";
    EXPECT_TRUE(blocked & 4) << "the far corner on its own side";
    EXPECT_TRUE(blocked & 8) << "the far corner of the opposite side";
    // The open window points towards pocket 0 along the cushion.
    const cqPocketWindow& w = p.m_Ai.windows.win[1][0];
    EXPECT_LT(DQ(w.d1[1]), -0.9);
    EXPECT_LT(DQ(w.d2[1]), -0.9);
    // A ball in the way closes it.
    r.Place(2, 2.5 - kW, -kL / 2 - 8.0);
    p.LoadPositionsFromLayout();
    p.ComputeAllWindows();
    EXPECT_TRUE(p.m_Ai.windows.blocked[1] & 1);
}

TEST(AiGeometry, CandidatesRespectTheCutLimitAndTheCap) {
    ssRand rng(11);
    const int games[3] = {cqGameNineBall, cqGameEightBall, cqGameStraight};
    int pots = 0;
    for (int trial = 0; trial < 60; ++trial) {
        PoolRig r;
        cqPool& p = *r.pool;
        RandomLayout(r, rng, 3 + trial % 12, kW, kL);
        p.m_GameType = uint16_t(games[trial % 3]);
        p.m_Ai.skill = 12;
        p.m_Ai.game = p.m_GameType - 1;
        p.m_Ai.playGroup = 0x00FE;
        p.LoadPositionsFromLayout();
        p.InitPocketGeometry();
        p.ComputeAllWindows();
        cqShotCandidate list[8];
        int count = 0;
        p.BuildCandidates(list, count, 8);
        ASSERT_LE(count, 8);
        for (int i = 0; i < count; ++i) {
            const cqShotCandidate& c = list[i];
            ASSERT_LE(c.call.kind, 8);
            if (c.call.kind == 3 || c.call.kind == 4) {
                ++pots;
                const double ax = DQ(c.window1[0]) + DQ(c.window2[0]), az = DQ(c.window1[1]) + DQ(c.window2[1]);
                const double cut = (ax * DQ(c.pocketDir[0]) + az * DQ(c.pocketDir[1])) / std::hypot(ax, az);
                EXPECT_GT(cut, 0.25 - 1e-6);
                EXPECT_LE(c.call.pocket, 5);
            }
        }
    }
    EXPECT_GT(pots, 20);
}

TEST(AiGeometry, PlacementsWithBallInHand) {
    PoolRig r;
    cqPool& p = *r.pool;
    p.m_GameType = cqGameNineBall;
    p.m_Ai.skill = 6;
    r.Place(0, 0, -28.5);
    r.Place(1, 8.0, 12.0);
    r.Place(2, 10.0, 20.0);
    r.Place(3, -4.0, 0.0);
    p.LoadPositionsFromLayout();
    p.InitPocketGeometry();
    p.ComputeAllWindows();
    p.m_Ai.ballInHand = 1;
    p.m_Ai.kitchen = 0;
    int32_t spots[cqAiMaxPlacements][2];
    int count = 0;
    p.BuildPlacements(spots, count, cqAiMaxPlacements);
    ASSERT_GE(count, 3);
    ASSERT_LE(count, 6);
    for (int i = 0; i < count; ++i) {
        const double x = Dbl(spots[i][0]), z = Dbl(spots[i][1]);
        EXPECT_LE(std::fabs(x), kW - 1.0);
        EXPECT_LE(std::fabs(z), kL - 1.0);
        const double d1 = std::hypot(x - 8.0, z - 12.0);
        EXPECT_GE(d1, 4.0 - 1e-3);
        EXPECT_LE(d1, 8.0 + 1e-3);
        EXPECT_GE(std::hypot(x - 10.0, z - 20.0), 2.0);
        EXPECT_GE(std::hypot(x + 4.0, z), 2.0);
    }
    // Behind the head string: a target there yields no spot of its own, and
    // its kicks use the far cushion only.
    r.Place(1, 6.0, -25.0);
    p.LoadPositionsFromLayout();
    p.ComputeAllWindows();
    p.m_Ai.kitchen = 1;
    p.BuildPlacements(spots, count, cqAiMaxPlacements);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(spots[0][0], Fx(0));
    EXPECT_EQ(spots[0][1], Fx(-28.5));
    cqShotCandidate list[cqAiMaxCandidates];
    p.m_Ai.skill = 12;
    p.BuildCandidates(list, count, cqAiMaxCandidates);
    int kicks = 0;
    for (int i = 0; i < count; ++i) {
        if (list[i].call.kind < 7) continue;
        ++kicks;
        EXPECT_EQ(list[i].cushion, 3);
    }
    EXPECT_GT(kicks, 0);
}

// ---------------------------------------------------------------------------
// The stroke solver.

TEST(AiStroke, SolvedPotGoesInWithTheRealPhysics) {
    PoolRig r;
    cqPool& p = *r.pool;
    p.m_GameType = cqGameNineBall;
    // Ball 1 on the line to the far right corner, the cue ball behind it at a cut.
    const double px = kW + 1.4375, pz = kL + 1.4375;
    const double tx = 6.0, tz = 18.0;
    r.Place(1, tx, tz);
    r.Place(0, tx - 10.0, tz - 16.0);
    p.LoadPositionsFromLayout();
    p.InitPocketGeometry();
    p.ComputeAllWindows();
    p.m_Ai.skill = 12;
    cqShotCandidate list[cqAiMaxCandidates];
    int count = 0;
    p.BuildCandidates(list, count, cqAiMaxCandidates);
    int made = 0, tried = 0;
    for (int i = 0; i < count; ++i) {
        if (list[i].call.kind != 3 && list[i].call.kind != 4) continue;
        if (list[i].call.pocket != 3) continue;
        ASSERT_EQ(p.SolveStroke(list[i]), 0);
        ++tried;
        PoolRig sim;
        sim.Place(1, tx, tz);
        sim.Place(0, tx - 10.0, tz - 16.0);
        sim.pool->BeginShotLog();
        sim.pool->m_Mute = 1;
        sim.pool->StartShotFromParams(p.m_Ai.work);
        sim.pool->RunShot(nullptr, nullptr);
        if (sim.pool->m_PocketOf[1] == 3 && sim.pool->CurFrame()[0].state != cqStateOffTable) ++made;
    }
    (void)px;
    (void)pz;
    EXPECT_EQ(tried, 2);   // the plain pot and the one with follow
    EXPECT_EQ(made, tried);
}

TEST(AiStroke, KickAroundABlockerHitsTheTargetFirst) {
    PoolRig r;
    cqPool& p = *r.pool;
    p.m_GameType = cqGameNineBall;
    r.Place(0, 0, -24);
    r.Place(1, 0, 4);
    r.Place(2, 0, -10);   // straight in the way; the banks meet the side cushions at z = -10
    p.LoadPositionsFromLayout();
    p.InitPocketGeometry();
    p.ComputeAllWindows();
    p.m_Ai.skill = 6;
    EXPECT_FALSE(p.CueReaches(1));
    cqShotCandidate list[cqAiMaxCandidates];
    int count = 0;
    p.BuildCandidates(list, count, cqAiMaxCandidates);
    ASSERT_GT(count, 0);
    EXPECT_EQ(list[0].call.kind, 0) << "the target cannot be reached directly";
    int kicks = 0;
    for (int i = 0; i < count; ++i) {
        if (list[i].call.kind != 8) continue;
        if (p.SolveStroke(list[i]) != 0) continue;
        ++kicks;
        PoolRig sim;
        sim.Place(0, 0, -24);
        sim.Place(1, 0, 4);
        sim.Place(2, 0, -10);
        sim.pool->BeginShotLog();
        sim.pool->m_Mute = 1;
        sim.pool->StartShotFromParams(p.m_Ai.work);
        cqShotResult contacts;
        sim.pool->RunShot(cqCollectContacts, &contacts);
        EXPECT_EQ(sim.pool->m_FirstHit, 1) << "cushion " << int(list[i].cushion);
        // The cue ball's first contact is the named cushion.
        ASSERT_FALSE(contacts.contacts.empty());
        const int cushionElem[4] = {cqElemCushionLeft, cqElemCushionRight, cqElemCushionNear, cqElemCushionFar};
        EXPECT_EQ(contacts.contacts[0].ball, 0);
        EXPECT_EQ(contacts.contacts[0].partner, cushionElem[list[i].cushion]);
    }
    EXPECT_GE(kicks, 2) << "off either side cushion";
}

TEST(AiStroke, ImpossibleStrokesAreRefused) {
    PoolRig r;
    cqPool& p = *r.pool;
    r.Place(0, 0, -10);
    r.Place(1, 0, 10);
    r.Place(2, 5, 20);
    p.LoadPositionsFromLayout();
    p.InitPocketGeometry();
    cqShotCandidate c = {};
    c.cuePos[0] = Fx(0);
    c.cuePos[1] = Fx(-10);
    c.call = {1, 255, 1, 0};
    // An aim that misses the ball: the contact root is negative.
    c.window1[0] = c.window2[0] = Q30(std::sin(0.5));
    c.window1[1] = c.window2[1] = Q30(std::cos(0.5));
    EXPECT_EQ(p.SolveStroke(c), 1);
    // Straight at it: fine.
    c.window1[0] = c.window2[0] = 0;
    c.window1[1] = c.window2[1] = Q30(1.0);
    EXPECT_EQ(p.SolveStroke(c), 0);
    EXPECT_GT(p.m_Ai.work.power, Fx(384));
    // A pot whose cut needs more than 640 of power (the cue's hardest).
    c.call = {3, 3, 1, 0};
    c.pocketDir[0] = Q30(0.9999);
    c.pocketDir[1] = Q30(0.0141);
    EXPECT_EQ(p.SolveStroke(c), 1);
}

// ---------------------------------------------------------------------------
// Skill errors and the break.

TEST(AiErrors, TipStaysInsideTheBallAndPowerInRange) {
    cqPool p;
    SeedRand(3);
    p.m_Ai.skill = 1;
    p.m_Ai.toWinBefore[0] = 1;   // the widest spread
    p.m_Ai.chosen.call.kind = 3;
    for (int i = 0; i < 3000; ++i) {
        cqShotParams& s = p.m_Ai.work;
        s = {};
        s.power = Fx(i % 2 ? 639.0 : 1.5);
        s.englishX = Fx(0.9);
        s.englishY = Fx(i % 3 == 0 ? -0.42 : 0.42);
        s.aimX = 0;
        s.aimZ = Q30(1.0);
        p.AddShotErrors(0);
        ASSERT_LT(std::pow(Dbl(s.englishX), 2) + std::pow(Dbl(s.englishY), 2), 1.0);
        ASSERT_GE(s.power, Fx(1.0));
        ASSERT_LE(s.power, Fx(640.0));
    }
}

// The errors of one draw, by hand from the error table: power row s-1 per
// step with a bias of 6 steps, English rows s-1, aim row s-d (d = 4 for
// combinations, 8 for kicks, -4 for the break), a blunder plays at skill 1,
// a lost English goes before the errors are added.
TEST(AiErrors, OneDrawByHand) {
    const struct {
        const char* name;
        int skill, kind;
        cqAiErrorDraw e;
        double power, ex, ey;   // after the errors, from 300.0, 0.25, -0.125
        int aimUnits;           // the aim turned by this many 1/0x40000 turns
    } cases[] = {
        // Row 4: power -8192, English 256; aim row 5: 96.
        {"skill 5 pot", 5, 3, {0, 0, 0, 2, 0, -4, 6, 2}, 300.0 - 1.0, 0.25 - 1024 / 65536.0, -0.125 + 1536 / 65536.0, 192},
        // Kick: aim row 0 (384 a step).
        {"skill 5 kick", 5, 8, {0, 0, 0, 0, 0, 0, 0, -2}, 300.0 - 0.75, 0.25, -0.125, -768},
        // Combination: row 1 (256).
        {"skill 5 combination", 5, 6, {0, 0, 0, 0, 0, 0, 0, 1}, 300.0 - 0.75, 0.25, -0.125, 256},
        // The break: row 9 (16 a step); power row 4.
        {"skill 5 break", 5, 255, {0, 0, 0, -8, 0, 0, 0, 8}, 300.0 + 2 * 0.125, 0.25, -0.125, 128},
        // A blunder at skill 9: power row 0 (1.0 a step), aim row 1.
        {"skill 9 blunder", 9, 3, {1, 0, 0, 4, 0, 2, 0, -1}, 310.0, 0.25 + 2048 / 65536.0, -0.125, -256},
        // English lost, then the errors added (row 7: power 12288, English 64).
        {"skill 8 no English", 8, 4, {0, 1, 0, 0, 0, 2, -2, 0}, 300.0 + 6 * 12288 / 65536.0, 128 / 65536.0, -128 / 65536.0, 0},
        // Skill 12: power row 11 (1024), aim row 12 (nothing).
        {"skill 12", 12, 3, {0, 0, 0, 8, 0, 8, 8, 8}, 300.0 + 14 * 1024 / 65536.0, 0.25 + 32 / 65536.0, -0.125 + 32 / 65536.0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cqPool p;
        p.m_Ai.skill = c.skill;
        p.m_Ai.chosen.call.kind = uint8_t(c.kind);
        cqShotParams s{};
        s.power = Fx(300.0);
        s.englishX = Fx(0.25);
        s.englishY = Fx(-0.125);
        s.aimX = 0;
        s.aimZ = Q30(1.0);
        p.ApplyShotErrors(s, c.e);
        EXPECT_NEAR(Dbl(s.power), c.power, 1e-9);
        EXPECT_NEAR(Dbl(s.englishX), c.ex, 1e-9);
        EXPECT_NEAR(Dbl(s.englishY), c.ey, 1e-9);
        const double turned = std::atan2(DQ(s.aimX), DQ(s.aimZ)) * 0x40000 / (2 * M_PI);
        // The fixed-point sine and the renormalised turn give the angle to
        // within 1 %; a positive step turns clockwise (towards -x).
        EXPECT_NEAR(std::fabs(turned), std::abs(c.aimUnits), std::abs(c.aimUnits) * 0.01 + 0.01);
        if (c.aimUnits) {
            EXPECT_EQ(turned < 0, c.aimUnits > 0);
        }
    }
}

TEST(AiErrors, AimErrorRowFollowsSkillAndKind) {
    auto maxTurnDeg = [](int skill, int kind, double& shareTurned) {
        cqPool p;
        SeedRand(17);
        p.m_Ai.skill = skill;
        p.m_Ai.toWinBefore[0] = 9;   // spread 2
        p.m_Ai.chosen.call.kind = uint8_t(kind);
        double worst = 0;
        int turned = 0;
        for (int i = 0; i < 4000; ++i) {
            p.m_Ai.work = {};
            p.m_Ai.work.power = Fx(100);
            p.m_Ai.work.aimZ = Q30(1.0);
            p.AddShotErrors(0);
            const double deg = std::fabs(std::atan2(DQ(p.m_Ai.work.aimX), DQ(p.m_Ai.work.aimZ))) * 180 / M_PI;
            if (deg > 1e-6) ++turned;
            if (deg > worst) worst = deg;
        }
        shareTurned = turned / 4000.0;
        return worst;
    };
    double share;
    // Skill 12, direct pot: row 12 is all zero; only a blunder (about 3.8 %) turns it.
    maxTurnDeg(12, 3, share);
    EXPECT_LT(share, 0.06);
    EXPECT_GT(share, 0.01);
    // Kind 7 at skill 5 takes row 0 (384 units a step: up to 4.2 degrees);
    // a direct pot at skill 5 row 5 (1.05 degrees), blunders row 1 (2.8).
    EXPECT_GT(maxTurnDeg(5, 7, share), 3.5);
    EXPECT_LT(maxTurnDeg(5, 3, share), 3.0);
}

TEST(AiBreak, NineBallBreakOfASkillOneComputer) {
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        PoolRig r;
        cqPool& p = *r.pool;
        p.m_GameType = cqGameNineBall;
        p.m_Skill = 1;
        p.m_PlayMode = cqPlayComputer;
        SeedRand(seed);
        p.NewRack(cqGameNineBall);
        ASSERT_TRUE(p.m_Match.m_Flags & cqFlagBreak);
        Think(p);
        EXPECT_GT(p.m_Ai.thinkSimulations, 0) << "the break is simulated before it is played";
        const cqShotParams& s = p.m_Ai.work;
        // 640 - 384 = 256 before errors, or three quarters of it; skill 1's
        // power error is 1.0 per step, -2..14 steps.
        const double power = Dbl(s.power);
        EXPECT_TRUE((power >= 254.0 - 1e-9 && power <= 270.0 + 1e-9) || (power >= 190.0 - 1e-9 && power <= 206.0 + 1e-9))
            << seed << ": " << power;
        // The small table moves the spot in: 18.21875 x 56089 / 65536; the
        // cue ball goes there, half way to the long string, or on it.
        const double x = 18.21875 * 56089 / 65536, cx = std::fabs(Dbl(s.cueX));
        EXPECT_TRUE(std::fabs(cx - x) < 1e-3 || std::fabs(cx - x / 2) < 1e-3 || cx < 1e-3) << seed << ": " << cx;
        EXPECT_NEAR(Dbl(s.cueZ), -22.21875 * 56089 / 65536, 1e-3);
        EXPECT_EQ(p.m_Ai.chosen.call.kind, 255);
        ExpectPlayable(p);
    }
}

// A skill-1 computer about to break a fresh rack of `game`, its thinking done.
static void ThinkSkillOneBreak(cqPool& p, int game, uint32_t seed) {
    p.ReserveSearchArea();
    p.m_GameType = uint16_t(game);
    p.m_Skill = 1;
    p.m_PlayMode = cqPlayComputer;
    p.SetMoneyBall(game);
    SeedRand(seed);
    p.m_Match.m_Player = 1;
    p.NewRack(game);
    Think(p);
}

// Breaks played as the computer plays them: at skill 1 (the widest errors)
// the cue ball rarely follows the balls down. The templates alone scratch
// in a quarter to a third of the breaks.
TEST(AiBreak, SkillOneBreaksRarelyScratch) {
    for (int game : {cqGameStraight, cqGameEightBall, cqGameNineBall}) {
        SCOPED_TRACE(game);
        int scratches = 0;
        for (uint32_t seed = 1; seed <= 12; ++seed) {
            PoolRig r;
            cqPool& p = *r.pool;
            ThinkSkillOneBreak(p, game, seed);
            cqPlayChosenShot(p);
            scratches += p.m_Scratch ? 1 : 0;
        }
        EXPECT_LE(scratches, 1) << "of 12";
    }
}

// The stroke a skill-1 computer chooses to break with, replayed under many
// fresh draws of its errors (not those it chose with): the cue ball follows
// the balls down in about one break in twenty-five. Chosen on too few
// draws, the stroke that merely had the luck of those draws won, and one
// break in twelve scratched (one in ten in 6-Ball). The breaks chosen still
// spread the rack and pot about a ball in three.
TEST(AiBreak, SkillOneBreakChoiceHoldsUpUnderFreshErrors) {
    int scratches = 0, pocketed = 0, tries = 0;
    for (int game : {cqGameSixBall, cqGameTenBall}) {
        SCOPED_TRACE(game);
        int gameScratches = 0;
        for (uint32_t seed = 1; seed <= 8; ++seed) {
            PoolRig r;
            cqPool& p = *r.pool;
            ThinkSkillOneBreak(p, game, seed);
            // The stroke meant (the best score, the earlier on a tie), before
            // the errors drawn for the break itself.
            const cqSearchArea& a = *p.m_SearchArea;
            ASSERT_GT(a.breakVariantCount, 0);
            const int best = a.breakChosen;
            int32_t rack[16][2];
            std::memcpy(rack, p.m_Ai.pos, sizeof rack);
            SeedRand(1000 + seed);
            for (int k = 0; k < 100; ++k) {
                p.m_Ai.work = a.breakVariants[best];
                p.ApplyShotErrors(p.m_Ai.work, p.DrawShotErrors(1));
                std::memcpy(p.m_Ai.pos, rack, sizeof rack);
                p.SimulateShot();
                gameScratches += ((p.m_Ai.out.pocketed & 1) || p.m_Ai.out.forced) ? 1 : 0;
                pocketed += __builtin_popcount(unsigned(p.m_Ai.out.pocketed & 0xFFFE));
                ++tries;
            }
        }
        // Reviewed: 6-Ball 28, 10-Ball 39 (before the mend 84 and 47).
        EXPECT_LE(gameScratches, 48) << "of 800";
        scratches += gameScratches;
    }
    EXPECT_LE(scratches, 80) << "of " << tries;   // 5 %; before the mend 131
    EXPECT_GE(pocketed, 400) << "in " << tries;   // reviewed 471; before 529
}

// The break's simulations go a bounded amount a step, a simulation left
// half way going on at the next: the break takes many steps, yet chooses
// the stroke, with the same simulations, that one step doing all the work
// chooses.
TEST(AiBreak, ChoiceDoesNotDependOnWhereStepsEnd) {
    for (int game : {cqGameNineBall, cqGameEightBall, cqGameStraight}) {
        SCOPED_TRACE(game);
        PoolRig r;
        cqPool& p = *r.pool;
        ThinkSkillOneBreak(p, game, 3);
        const int chosen = p.m_SearchArea->breakChosen, sims = p.m_Ai.thinkSimulations;
        EXPECT_GT(p.m_Ai.thinkSteps, 4) << "the work spread over steps";
        const cqShotParams meant = p.m_SearchArea->breakVariants[chosen];

        PoolRig whole;
        cqPool& q = *whole.pool;
        q.ReserveSearchArea();
        q.m_GameType = uint16_t(game);
        q.m_Skill = 1;
        q.m_PlayMode = cqPlayComputer;
        q.SetMoneyBall(game);
        SeedRand(3);
        q.m_Match.m_Player = 1;
        q.NewRack(game);
        q.StartThinking();
        ASSERT_EQ(q.StepBreakThink(INT_MAX), 1);
        EXPECT_EQ(q.m_SearchArea->breakChosen, chosen);
        EXPECT_EQ(q.m_Ai.thinkSimulations, sims);
        EXPECT_EQ(std::memcmp(&q.m_SearchArea->breakVariants[chosen], &meant, sizeof meant), 0);
    }
}

// A computer of `skill` about to break a fresh rack of `game`, thinking it
// out as a match does, a frame starting the think and a step in each frame
// after it: the events its private table simulated in each frame.
static std::vector<int64_t> ThinkBreakByFrame(cqPool& p, int game, int skill, uint32_t seed) {
    p.ReserveSearchArea();
    p.m_GameType = uint16_t(game);
    p.m_Skill = uint16_t(skill);
    p.m_PlayMode = cqPlayComputer;
    p.SetMoneyBall(game);
    SeedRand(seed);
    p.m_Match.m_Player = 1;
    p.NewRack(game);
    const cqPool& sim = p.m_SearchArea->sim;
    std::vector<int64_t> frames;
    int64_t before = sim.m_EventTotal;
    p.StartThinking();
    frames.push_back(sim.m_EventTotal - before);
    for (int done = 0; !done && frames.size() < 1000;) {
        before = sim.m_EventTotal;
        done = p.ContinueThinking();
        frames.push_back(sim.m_EventTotal - before);
    }
    return frames;
}

// The break is thought out within 47 frames, a second and a half, counting
// the frame that starts the think: in every game at the lowest and the
// highest skill on either table, and on the dearest racks found among
// hundreds (Rotation and 8-Ball at skill 12 on the small table, dealt from
// seeds 276 and 193: 48 and 47 frames while the first frame did none of the
// work). Each frame's share of the work is what keeps a frame within its
// time (the frame-time figures are in bench/match_tick.cpp).
TEST(AiBreak, ThinkEndsWithinFortySevenSteps) {
    struct Case {
        int game;
        Table table;
        int skill;
        uint32_t seed;
    };
    std::vector<Case> cases = {{cqGameRotation, Table::Small, 12, 276}, {cqGameEightBall, Table::Small, 12, 193}};
    for (int game : {cqGameStraight, cqGameEightBall, cqGameNineBall, cqGameRotation, cqGameSixBall, cqGameTenBall})
        for (int skill : {1, 12}) cases.push_back({game, Table::Small, skill, 5});
    for (int game : {cqGameEightBall, cqGameStraight})
        for (int skill : {1, 12}) cases.push_back({game, Table::Large, skill, 5});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "game " << c.game << " skill " << c.skill
                                        << (c.table == Table::Large ? " large" : " small") << " seed " << c.seed);
        PoolRig r(c.table);
        cqPool& p = *r.pool;
        p.m_Match.m_PointGoal = 150;
        const size_t frames = ThinkBreakByFrame(p, c.game, c.skill, c.seed).size();
        EXPECT_EQ(p.m_Ai.breakThink, 1);
        EXPECT_EQ(p.m_Ai.thinking, 0) << "the think ended";
        EXPECT_LE(frames, 47u);
    }
}

// What keeps a frame within its time while the break is thought out: each
// frame's step (the one that starts the think too) simulates at most 4500
// physics events, and at most 60000 events times the balls on the table
// (an event costs about a prediction a ball), some 10 ms of the frame's 32.
// The small racks meet the first bound, the full rack the second.
TEST(AiBreak, EachThinkStepSimulatesABoundedShareOfTheWork) {
    constexpr int64_t kStepEventsMost = 4500, kStepWorkMost = 60000;
    for (int game : {cqGameSixBall, cqGameNineBall, cqGameTenBall, cqGameEightBall}) {
        PoolRig r;
        cqPool& p = *r.pool;
        const std::vector<int64_t> frames = ThinkBreakByFrame(p, game, 12, 5);
        int balls = 0;
        for (const cqBallLayout& b : p.m_Layout) balls += b.state != cqStateOffTable ? 1 : 0;
        SCOPED_TRACE(testing::Message() << "game " << game << ", " << balls << " balls");
        ASSERT_EQ(p.m_Ai.breakThink, 1);
        ASSERT_EQ(p.m_Ai.thinking, 0) << "the think ended";
        int64_t total = 0, most = 0;
        size_t busiest = 0;
        for (size_t i = 0; i < frames.size(); ++i) {
            total += frames[i];
            if (frames[i] > most) {
                most = frames[i];
                busiest = i + 1;
            }
        }
        EXPECT_LE(most, kStepEventsMost) << "events in frame " << busiest << " of " << frames.size();
        EXPECT_LE(most * balls, kStepWorkMost) << "events x balls in frame " << busiest << " of " << frames.size();
        // The work was spread over the frames.
        EXPECT_GT(total, 4 * most) << "events in all";
    }
}

// ---------------------------------------------------------------------------
// The think.

TEST(AiThink, LeavesTheTableShownTheRingAndTheShotLogAlone) {
    PoolRig r;
    cqPool& p = *r.pool;
    const int games[3] = {cqGameNineBall, cqGameEightBall, cqGameStraight};
    for (int g : games) {
        p.m_GameType = uint16_t(g);
        p.m_PlayMode = cqPlayComputer;
        p.m_Skill = 12;
        SeedRand(uint32_t(g));
        p.NewRack(g);
        // Play the break so that the ring holds a recorded shot.
        Think(p);
        cqPlayChosenShot(p);
        p.m_Match.m_Player = 1;
        p.m_Match.m_Flags = cqFlagBallInHand;   // placements are tried too
        p.m_FirstHit = 7;
        p.m_Scratch = 1;
        p.m_LowestBall = 3;
        p.m_RailAfterHit[5] = 1;
        p.m_PocketOf[4] = 2;
        const std::vector<cqBallState> ring = r.ring;
        cqBallLayout layout[16], undo[16];
        std::memcpy(layout, p.m_Layout, sizeof layout);
        std::memcpy(undo, p.m_UndoLayout, sizeof undo);
        const cqMatchState match = p.m_Match;
        uint8_t rail[16];
        int8_t pocketOf[16];
        std::memcpy(rail, p.m_RailAfterHit, 16);
        std::memcpy(pocketOf, p.m_PocketOf, 16);
        const uint32_t curRec = p.m_CurRec, lastFrame = p.m_LastFrameNo;
        const size_t sounds = r.sink.calls.size();

        Think(p);
        EXPECT_GT(p.m_Ai.thinkSimulations, 0) << g;
        EXPECT_EQ(std::memcmp(layout, p.m_Layout, sizeof layout), 0) << g;
        EXPECT_EQ(std::memcmp(undo, p.m_UndoLayout, sizeof undo), 0) << g;
        EXPECT_EQ(std::memcmp(ring.data(), r.ring.data(), ring.size() * sizeof(cqBallState)), 0) << g;
        EXPECT_EQ(std::memcmp(&match, &p.m_Match, sizeof match), 0) << g;
        EXPECT_EQ(p.m_FirstHit, 7);
        EXPECT_EQ(p.m_Scratch, 1);
        EXPECT_EQ(p.m_LowestBall, 3);
        EXPECT_EQ(std::memcmp(rail, p.m_RailAfterHit, 16), 0);
        EXPECT_EQ(std::memcmp(pocketOf, p.m_PocketOf, 16), 0);
        EXPECT_EQ(p.m_CurRec, curRec);
        EXPECT_EQ(p.m_LastFrameNo, lastFrame);
        EXPECT_EQ(r.sink.calls.size(), sounds) << "the think is silent";
        ExpectPlayable(p);
    }
}

TEST(AiThink, SpreadsOverStepsWithCountersAndClampsTheSkill) {
    for (int skill : {0, 1, 12, 13, 2401}) {
        PoolRig r;
        cqPool& p = *r.pool;
        p.m_GameType = cqGameNineBall;
        p.m_PlayMode = cqPlayComputer;
        p.m_Skill = uint16_t(skill);
        SeedRand(9);
        p.NewRack(cqGameNineBall);
        p.m_Match.m_Flags = cqFlagBallInHand;
        p.m_Match.m_Player = 1;
        p.StartThinking();
        EXPECT_GE(p.m_Ai.skill, 1);
        EXPECT_LE(p.m_Ai.skill, 12);
        EXPECT_GT(p.m_Ai.placementsLeft, 1) << "ball in hand tries several spots";
        int steps = 1, maxPlacements = p.m_Ai.placementsLeft;
        while (!p.ContinueThinking()) {
            ++steps;
            EXPECT_LE(p.m_Ai.placementsLeft, maxPlacements);
            EXPECT_LE(p.m_Ai.candidatesLeft, cqAiMaxCandidates);
            ASSERT_LT(steps, 10000);
        }
        EXPECT_EQ(p.m_Ai.placementsLeft, 0);
        EXPECT_GT(steps, 3);
        EXPECT_EQ(p.m_Skill, uint16_t(skill)) << "the stored skill is kept";
        ExpectPlayable(p);
    }
}

// The computer (player 1) to play `game` at `skill` against a person.
void ComputerToPlay(cqPool& p, int game, int skill) {
    p.m_GameType = uint16_t(game);
    p.m_PlayMode = cqPlayComputer;
    p.m_Skill = uint16_t(skill);
    p.m_Match.m_Player = 1;
}

TEST(AiThink, SetUpFlagRaisesTheComputersSkillForOneThink) {
    PoolRig r;
    cqPool& p = *r.pool;
    ComputerToPlay(p, cqGameNineBall, 12);
    p.m_SetupFlag = 1;
    SeedRand(4);
    p.NewRack(cqGameNineBall);
    p.m_Match.m_Player = 1;
    p.StartThinking();
    EXPECT_EQ(p.m_Ai.skill, 13);
    while (!p.ContinueThinking()) {
    }
    EXPECT_EQ(p.m_Skill, 12);
    ExpectPlayable(p);   // skill 13 breaks with 640 - 1.0 and row 12: no errors
    EXPECT_EQ(p.m_Ai.work.power, Fx(639.0));
    p.m_Match.m_Player = 0;
    p.StartThinking();
    EXPECT_EQ(p.m_Ai.skill, 12);
}

TEST(AiThink, EveryCandidateFoulingStillGivesAPlayableStroke) {
    PoolRig r;
    cqPool& p = *r.pool;
    ComputerToPlay(p, cqGameEightBall, 1);
    p.m_Match.m_Group = 2;   // player 1 has solids
    p.m_Match.m_Flags = 0;
    // Ball 1 in the far corner behind a wall of stripes: every touch hits a
    // stripe first.
    r.Place(1, kW - 1.0, kL - 1.0);
    const double wall[6][2] = {{kW - 3.0, kL - 1.0}, {kW - 3.0, kL - 3.0}, {kW - 1.0, kL - 3.0},
                               {kW - 5.0, kL - 1.0}, {kW - 1.0, kL - 5.0}, {kW - 5.0, kL - 3.5}};
    for (int i = 0; i < 6; ++i) r.Place(9 + i, wall[i][0], wall[i][1]);
    r.Place(8, -10, 10);
    r.Place(0, -kW + 3.0, -kL + 3.0);
    Think(p);
    EXPECT_EQ(p.m_Ai.usedFallback, 0) << "a foul that leaves the cue ball up, not the fallback";
    EXPECT_EQ(p.m_Ai.bestScore, -10000);
    EXPECT_EQ(p.m_Ai.bestTie, 0x7FFFFFFD) << "a foul that hits a ball and keeps the cue ball up";
    ExpectPlayable(p);

    // The cue ball still in a pocket: the think starts from its return spot.
    p.m_Layout[0].state = cqStateOffTable;
    Think(p);
    ExpectPlayable(p);

    // Nothing to play at all: the plain hit.
    r.ClearBalls();
    r.Place(0, 0, -20);
    p.m_Match.m_Group = 2;
    p.m_Skill = 1;
    Think(p);
    EXPECT_EQ(p.m_Ai.usedFallback, 2);
    EXPECT_NEAR(Dbl(p.m_Ai.work.power), 390.0, 8.0) << "384 and the skill-1 power error";
    ExpectPlayable(p);
}

// ---------------------------------------------------------------------------
// Visible moves and the link.

TEST(AiMoves, BallSlideEndsExactlyOnTheSpot) {
    for (double dx : {0.0, 7.5}) {
        PoolRig r;
        cqPool& p = *r.pool;
        RecordingLink link;
        p.m_Link = &link;
        r.Place(0, 1.0, -25.0);
        p.m_Ai.work.cueX = Fx(1.0 + dx);
        p.m_Ai.work.cueZ = Fx(-25.0 + dx / 2);
        r.clock.now = 4000;
        p.InitClock();
        p.BeginBallSlide();
        int calls = 0;
        for (int tick = 0; tick <= 170; ++tick) {
            r.clock.now = 4000 + 4 * tick;
            ASSERT_EQ(p.StepBallSlide(), 0) << tick;
            ++calls;
        }
        r.clock.now = 4000 + 4 * 171;   // 3 x 171 = 513 >= 512: about 683 ms
        EXPECT_EQ(p.StepBallSlide(), 1);
        EXPECT_EQ(p.m_Layout[0].pos[0], p.m_Ai.work.cueX);
        EXPECT_EQ(p.m_Layout[0].pos[2], p.m_Ai.work.cueZ);
        ASSERT_EQ(int(link.calls.size()), calls + 1);
        for (auto& c : link.calls) EXPECT_EQ(c, std::make_pair(10, 12));
    }
}

TEST(AiMoves, StickSwingTakesTheShortWay) {
    PoolRig r;
    cqPool& p = *r.pool;
    RecordingLink link;
    p.m_Link = &link;
    auto dirOf = [](int32_t angle, int32_t out[3]) {
        int32_t sc[2];
        SinCos(angle, sc);
        out[0] = -sc[0];
        out[1] = 0;
        out[2] = -sc[1];
    };
    dirOf(0x3F000, p.m_Undo.aimDir);
    int32_t target[3];
    dirOf(0x01000, target);
    p.m_Ai.work.aimX = -target[0];
    p.m_Ai.work.aimZ = -target[2];
    p.m_Ai.work.englishX = Fx(0.25);
    p.m_Ai.work.englishY = Fx(-0.125);
    p.m_Ai.work.elevation = 768;
    r.clock.now = 0;
    p.InitClock();
    p.BeginStickSwing();
    EXPECT_NEAR(p.m_Ai.moveChange[0], 0x2000, 64) << "forward through 0, not back almost a turn";
    EXPECT_EQ(p.m_Match.tip[0], Fx(-0.25));
    EXPECT_EQ(p.m_Match.tip[1], Fx(-0.125));
    r.clock.now = 4 * 85;
    EXPECT_EQ(p.StepStickSwing(), 0);
    const double mid = std::atan2(-DQ(p.m_Match.aimDir[0]), -DQ(p.m_Match.aimDir[2]));
    EXPECT_LT(std::fabs(mid), 2 * M_PI * 0x1000 / 0x40000 + 0.01) << "between the two, near 0";
    r.clock.now = 4 * 171;
    EXPECT_EQ(p.StepStickSwing(), 1);
    EXPECT_EQ(p.m_Match.aimDir[0], target[0]);
    EXPECT_EQ(p.m_Match.aimDir[2], target[2]);
    EXPECT_EQ(p.m_Match.elevation, 768u);
    ASSERT_GE(link.calls.size(), 4u);
    const size_t n = link.calls.size();
    EXPECT_EQ(link.calls[n - 3], std::make_pair(5, 12));
    EXPECT_EQ(link.calls[n - 2], std::make_pair(6, 8));
    EXPECT_EQ(link.calls[n - 1], std::make_pair(8, 4));
}

TEST(AiMoves, PreStrokeWithPowerSixteen) {
    PoolRig r;
    cqPool& p = *r.pool;
    RecordingLink link;
    p.m_Link = &link;
    p.m_Ai.work.power = Fx(16.0);   // P = 1.0
    r.clock.now = 0;
    p.InitClock();
    p.BeginPreStroke();
    std::vector<std::pair<int, int32_t>> seen;   // (step, draw-back)
    int ret = 0;
    for (int tick = 1; tick < 2000 && !ret; ++tick) {
        r.clock.now = 4 * tick;
        const int step = p.m_PreStrokeStep;
        ret = p.StepPreStroke();
        seen.emplace_back(step, p.m_Match.drawBack);
    }
    ASSERT_EQ(ret, 1);
    EXPECT_EQ(p.m_Match.drawBack, Fx(1.0));
    int32_t maxStep0 = 0;
    bool step4Start = false;
    for (size_t i = 0; i < seen.size(); ++i) {
        const int step = seen[i].first;
        const int32_t d = seen[i].second;
        if (step == 0) maxStep0 = std::max(maxStep0, d);
        if (step == 1 || step == 2) {
            EXPECT_EQ(d, Fx(2.0)) << "P + 1 and 2.0 are the same";
        }
        if (step == 3) {
            EXPECT_LE(d, Fx(2.0));
            EXPECT_GE(d, Fx(1.0));
        }
        if (step == 4 && !step4Start) {
            step4Start = true;
            EXPECT_GT(d, Fx(1.9)) << "the stroke starts again from P + 1";
            EXPECT_LE(d, Fx(2.0));
        }
    }
    EXPECT_LE(maxStep0, Fx(3.0));
    EXPECT_TRUE(step4Start);
    EXPECT_EQ(link.calls.size(), seen.size());
    for (auto& c : link.calls) EXPECT_EQ(c, std::make_pair(7, 4));
}

// The practice strokes and the stroke with power 64 (P = 4.0), against a
// model worked out apart: eased legs 3.0 -> 5.0 -> 2.0 -> 5.0 -> 1.0, each
// leg ending once 1.5 x its ticks reach 128 (tick 86 of the leg; one tick
// is 4 ms), the value (1 - (1 - u)^2) of the way with u = floor(1.5 t) /
// 128; then the stroke from 5.0 by (1.0 - 5.0) t / 30 over play ticks 0-14
// and exactly 1.0 at tick 15, when the shot may be struck.
TEST(AiMoves, PreStrokeLegsAndStrokeFollowTheModel) {
    PoolRig r;
    cqPool& p = *r.pool;
    p.m_Ai.work.power = Fx(64.0);
    r.clock.now = 0;
    p.InitClock();
    p.BeginPreStroke();
    EXPECT_EQ(p.m_Match.drawBack, Fx(3.0));
    const double legs[4][2] = {{3.0, 5.0}, {5.0, 2.0}, {2.0, 5.0}, {5.0, 1.0}};
    int tick = 0;
    for (int leg = 0; leg < 4; ++leg) {
        for (int t = 1; t <= 86; ++t) {
            r.clock.now = 4 * uint32_t(++tick);
            ASSERT_EQ(p.StepPreStroke(), 0);
            const double u = std::min(1.0, std::floor(1.5 * t) / 128.0);
            const double want = legs[leg][0] + (legs[leg][1] - legs[leg][0]) * (1.0 - (1.0 - u) * (1.0 - u));
            ASSERT_NEAR(Dbl(p.m_Match.drawBack), want, 0.02) << "leg " << leg << " tick " << t;
        }
        EXPECT_EQ(p.m_Match.drawBack, Fx(legs[leg][1])) << "leg " << leg << " ends on its mark";
        EXPECT_EQ(p.m_PreStrokeStep, leg + 1);
    }
    for (int t = 0; t <= 15; ++t) {
        r.clock.now = 4 * uint32_t(tick + t);
        const int done = p.StepPreStroke();
        ASSERT_EQ(done, t == 15 ? 1 : 0) << "play tick " << t;
        const double want = t == 15 ? 1.0 : 5.0 + (1.0 - 5.0) * t / 30.0;
        EXPECT_NEAR(Dbl(p.m_Match.drawBack), want, 1e-4) << "play tick " << t;
    }
}

TEST(AiLink, WithoutASinkNothingHappens) {
    cqPool p;
    int32_t v[3] = {1, 2, 3};
    p.SendLinkEvent(13);
    p.SendLinkData(5, v, 12);
    RecordingLink link;
    p.m_Link = &link;
    p.SendLinkEvent(22);
    p.SendLinkData(15, v, 2);
    ASSERT_EQ(link.calls.size(), 2u);
    EXPECT_EQ(link.calls[0], std::make_pair(22, -1));
    EXPECT_EQ(link.calls[1], std::make_pair(15, 2));
}

// ---------------------------------------------------------------------------
// A short self-play run; the long one is a benchmark.

TEST(AiSelfPlay, SmokeRunIsRepeatableAndSkillShows) {
    cqSelfPlayConfig cfg;
    cfg.game = cqGameNineBall;
    cfg.racks = 12;
    cfg.seed = 7;
    cfg.skill = 1;
    cqSelfPlayResult weak, strong, again;
    ASSERT_TRUE(cqRunSelfPlay(cfg, weak, nullptr));
    cfg.skill = 12;
    ASSERT_TRUE(cqRunSelfPlay(cfg, strong, nullptr));
    ASSERT_TRUE(cqRunSelfPlay(cfg, again, nullptr));
    EXPECT_EQ(strong.checksum, again.checksum);
    // Every chosen stroke and resting layout of the run, pinned: a change
    // to the computer player shows here (review it, then update).
    EXPECT_EQ(strong.checksum, 0x61da24bb6bd4f471ull) << std::hex << strong.checksum;
    EXPECT_EQ(weak.unfinished, 0);
    EXPECT_EQ(strong.unfinished, 0);
    auto rate = [](const cqSelfPlaySide& s) { return double(s.potsMade) / double(std::max<int64_t>(1, s.potAttempts)); };
    EXPECT_GT(rate(strong.side[1]), rate(weak.side[1]) + 0.15);
    EXPECT_GT(double(strong.side[1].ballsPocketed) / strong.side[1].innings,
              double(weak.side[1].ballsPocketed) / weak.side[1].innings);

    // Every game finishes its racks, alone and against itself; each run's
    // strokes and layouts pinned as above.
    const uint64_t pinned[7] = {0, 0x016cdbc150081d34ull, 0x3026b0b1c33dcad6ull, 0x8d5956f3a82d4918ull,
                                0x02f2deee0c0fbeb2ull, 0x0e72b182dfa294d0ull, 0x47af5d67c7c8db93ull};
    for (int g = cqGameStraight; g <= cqGameTenBall; ++g) {
        cqSelfPlayConfig c;
        c.game = g;
        c.racks = 2;
        c.skill = 6;
        c.opponentSkill = g % 2 ? 0 : 9;
        cqSelfPlayResult res;
        ASSERT_TRUE(cqRunSelfPlay(c, res, nullptr)) << g;
        EXPECT_EQ(res.racks, 2);
        EXPECT_EQ(res.unfinished, 0) << g;
        EXPECT_GT(res.side[1].thinks, 0);
        EXPECT_EQ(res.checksum, pinned[g]) << g << ": 0x" << std::hex << res.checksum;
    }
    std::string error;
    cfg.skill = 13;
    EXPECT_FALSE(cqRunSelfPlay(cfg, weak, &error));
    EXPECT_FALSE(error.empty());
}
