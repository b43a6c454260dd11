// The referee: one table of shots per game, each row a shot log and the
// match state before it, checked against the whole verdict.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "PoolTestUtil.h"
#include "base/ssRand.h"

using namespace pooltest;

namespace {

using Pair = std::array<int, 2>;

// One row of a referee table: the match before the shot, the shot as playback leaves it, and the
// whole verdict expected after ApplyRules. Rows use designated initializers, so fields must be
// named in declaration order, and any field a row leaves out keeps the default here. With all
// verdict fields left out, a row expects kind 0, reason 0, flags 0, player 0 to shoot, zero
// points, games and fouls, and group 0.
struct Case {
    const char* name;
    // Before the shot.
    int game = cqGameStraight;
    int mode = cqPlayTwoPlayers;
    int player = 0;
    bool brk = false;
    int breaker = 0;
    int group = 0;
    Pair points = {0, 0};
    Pair games = {0, 0};
    Pair fouls = {0, 0};
    int goal = 150;
    int race = 5;
    // An empty list places the game's whole rack through WholeRack, so a row cannot ask for a
    // table with no object balls; rows that need a short table list the balls, e.g. {3, 7}.
    std::vector<int> on = {};        // object balls on the table; empty: the game's whole rack
    // The shot.
    std::vector<int> pocketed = {};
    // Left at 0, no object ball was hit; the rows named "ball not hit" rely on this.
    int first = 0;                   // first ball hit
    // Judge raises m_RailAfterHit for each listed ball. Every pocketed ball also gets the flag,
    // whether or not it is listed here.
    std::vector<int> rails = {};     // balls (0: the cue ball) at a cushion after the first hit
    bool scratch = false;
    // One pocket for all the pocketed balls: Judge writes this same value into m_PocketOf for each
    // of them.
    int pocket = 0;                  // where the pocketed balls fell
    int calledPocket = 0;            // the 8's called pocket
    // Pocket 255 with kind 0 and target 0 is the default. CalledShot shows that kind 0 counts as
    // made for a human shooter, so rows without a call are not miscalls.
    cqCalledShot call = {0, 255, 0, 0};  // the computer's call
    bool setupFlag = false;
    // The verdict.
    int kind = 0;
    int reason = 0;
    // Compared with m_Match.m_Flags after the shot. Judge starts a break shot from 7 and any other
    // shot from 0.
    int flags = 0;
    int next = 0;                    // player to shoot
    Pair wantPoints = {0, 0};
    Pair wantGames = {0, 0};
    Pair wantFouls = {0, 0};
    int wantGroup = 0;
    // Checked only when no rack is made. Each ball listed must also be in pocketed, and any
    // pocketed ball not listed must still be off the table.
    std::vector<int> respotted = {}; // pocketed balls back on the long string
    // Detected through the sound sink, not the layout. When set, Check skips the respot and
    // pocketed-mask checks, because a new rack moves every ball.
    bool racked = false;             // a new rack or a re-rack was made
};

// 9-Ball racks 1-9, 6-Ball 1-6 and 10-Ball 1-10. Straight, 8-Ball and Rotation fall through to the
// full 1-15.
std::vector<int> WholeRack(int game) {
    int n = 15;
    if (game == cqGameNineBall) n = 9;
    if (game == cqGameSixBall) n = 6;
    if (game == cqGameTenBall) n = 10;
    std::vector<int> v;
    for (int i = 1; i <= n; ++i) v.push_back(i);
    return v;
}

// Object balls sit on a grid clear of the long string and of every spot.
void PlaceOnGrid(PoolRig& r, int n) {
    // Ball n takes column (n - 1) % 8 and row -8 for balls 1-8 or +8 for 9-15. For example, ball
    // 10 goes to (-11, 8). No column is at x = 0, and no two places are closer than 3 units. A
    // ball left by a shot therefore never sits on the long string.
    static const double xs[8] = {-15, -11, -7, -4, 4, 7, 11, 15};
    r.Place(n, xs[(n - 1) % 8], (n - 1) < 8 ? -8.0 : 8.0);
}

// Counts every sink call whose first member is 0, whatever the second. Check only asks whether the
// count is above zero.
int RackSounds(const PoolRig& r) {
    int n = 0;
    for (auto& c : r.sink.calls) n += c.first == 0 ? 1 : 0;
    return n;
}

// Sets up the match and the shot of a row as the game would leave them
// when the balls rest, and judges it.
void Judge(PoolRig& r, const Case& c) {
    // InitRacks runs before the balls are cleared and placed. SetMoneyBall needs the game type, so
    // it runs after m_GameType is written.
    cqPool& p = *r.pool;
    p.InitRacks();
    r.ClearBalls();
    p.m_GameType = uint16_t(c.game);
    p.m_PlayMode = uint16_t(c.mode);
    p.SetMoneyBall(c.game);
    p.m_SetupFlag = c.setupFlag ? 1 : 0;
    // The cue ball at (2, -14) is off the long string and clear of both grid rows.
    r.Place(0, 2, -14);
    for (int n : c.on.empty() ? WholeRack(c.game) : c.on) PlaceOnGrid(r, n);
    cqMatchState& m = p.m_Match;
    m.m_Player = uint8_t(c.player);
    m.m_Breaker = uint8_t(c.breaker);
    // Only a break starts from 7. ShotLogAndMasks shows that BeginShotLog then copies m_Player
    // into m_Breaker, so c.breaker matters only on shots that are not breaks.
    m.m_Flags = c.brk ? 7 : 0;
    m.m_Group = uint8_t(c.group);
    for (int i = 0; i < 2; ++i) {
        m.m_Points[i] = int16_t(c.points[i]);
        m.m_Games[i] = int16_t(c.games[i]);
        m.m_Fouls[i] = uint16_t(c.fouls[i]);
    }
    m.m_PointGoal = int16_t(c.goal);
    m.m_Race = int16_t(c.race);
    // Filling every bit makes Check prove that ApplyRules rebuilds the mask from this shot. If old
    // bits were kept, they would show up as extra balls.
    m.m_PocketedMask = 0xFFFF;   // stale from an earlier shot
    // BeginShotLog clears m_FirstHit, m_RailAfterHit, m_PocketOf and m_Scratch, as ShotLogAndMasks
    // shows. It must therefore run before the shot fields below are written, or it would wipe
    // them.
    p.BeginShotLog();
    // The undo copy is the state before the shot.
    p.m_Undo = p.m_Match;
    // The copy is taken while every ball is still on the table. UpdateBallMasks finds the pocketed
    // balls by comparing this layout with the live one (ShotLogAndMasks: balls 8 and 12 taken off
    // give a mask of 8 and 12).
    std::memcpy(p.m_UndoLayout, p.m_Layout, sizeof p.m_UndoLayout);
    p.m_CalledPocket = uint8_t(c.calledPocket);
    p.m_CalledShot.call = c.call;
    // The shot as the contact log and the end of playback leave it.
    p.m_FirstHit = uint8_t(c.first);
    for (int n : c.rails) p.m_RailAfterHit[n] = 1;
    // Each pocketed ball goes off the table with a zeroed position, the row's pocket and a raised
    // rail flag, as the end of playback would leave it.
    for (int n : c.pocketed) {
        cqBallLayout& b = p.m_Layout[n];
        b.state = cqStateOffTable;
        b.pos[0] = b.pos[1] = b.pos[2] = 0;
        p.m_PocketOf[n] = int8_t(c.pocket);
        p.m_RailAfterHit[n] = 1;
    }
    // A scratch takes the cue ball off into pocket 0, raises m_Scratch and places the cue ball
    // again before judging. ApplyRules then sees the same cue ball as after a real shot.
    if (c.scratch) {
        p.m_Layout[0].state = cqStateOffTable;
        p.m_PocketOf[0] = 0;
        p.m_Scratch = 1;
        p.PlaceCueBall();
    }
    // Clearing the sink here leaves only the sounds ApplyRules makes, so PlaceCueBall's work
    // cannot mark a row as racked. SeedRand(3) fixes any shuffle a new rack or re-rack draws.
    r.sink.calls.clear();
    SeedRand(3);
    p.ApplyRules();
}

// Compares the verdict with the row field by field. SCOPED_TRACE puts the row's name on every
// failure.
void Check(const PoolRig& r, const Case& c) {
    const cqPool& p = *r.pool;
    const cqMatchState& m = p.m_Match;
    SCOPED_TRACE(c.name);
    EXPECT_EQ(m.m_ResultKind, c.kind);
    EXPECT_EQ(m.m_ResultReason, c.reason);
    EXPECT_EQ(m.m_Flags, c.flags);
    EXPECT_EQ(m.m_Player, c.next);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ((Pair{m.m_Points[0], m.m_Points[1]}), c.wantPoints);
    EXPECT_EQ((Pair{m.m_Games[0], m.m_Games[1]}), c.wantGames);
    EXPECT_EQ((Pair{m.m_Fouls[0], m.m_Fouls[1]}), c.wantFouls);
    EXPECT_EQ(m.m_Group, c.wantGroup);
    EXPECT_EQ(RackSounds(r) > 0, c.racked);
    // A respotted ball must be back at rest with x = 0; every other pocketed ball must still be
    // off the table.
    if (!c.racked) {
        for (int n : c.pocketed) {
            const bool back = std::count(c.respotted.begin(), c.respotted.end(), n) > 0;
            EXPECT_EQ(p.m_Layout[n].state, back ? cqStateRest : cqStateOffTable) << "ball " << n;
            if (back) {
                EXPECT_EQ(p.m_Layout[n].pos[0], 0) << "ball " << n << " is not on the long string";
            }
        }
    }
    // The stored mask names every ball the shot pocketed (practice judges
    // nothing and leaves it alone).
    uint16_t mask = 0;
    for (int n : c.pocketed) mask |= cqBallBit(n);
    // The mask is compared only when no rack was made and the mode is not practice. For example,
    // pocketed {3, 10} must leave exactly bits 3 and 10.
    if (!c.racked && c.mode != cqPlayPractice) {
        EXPECT_EQ(m.m_PocketedMask, mask);
    }
}

// Each row gets a fresh rig, so no state carries from one row to the next.
void RunTable(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        PoolRig r;
        Judge(r, c);
        Check(r, c);
    }
}

// Packs kind, pocket, target ball and an optional second ball into a cqCalledShot. Every argument
// is narrowed to uint8_t, so 255 stays 255 and 200 stays 200.
cqCalledShot Call(int kind, int pocket, int target, int second = 0) {
    return cqCalledShot{uint8_t(kind), uint8_t(pocket), uint8_t(target), uint8_t(second)};
}

}  // namespace

TEST(Referee, Straight) {
    // Worked scores from the rows: a pot earns 1 point, a foul costs 1 and a break foul costs 2. A
    // third foul in a row costs 15 more: 10 - 1 - 15 = -6, with the count held at 3. A fourth foul
    // gives the same result. Scores never go below -99: -95 - 16 clamps to -99, and a break
    // scratch at -98 gives -100, which clamps to -99. A legal pot clears only the shooter's fouls,
    // so {2, 1} becomes {0, 1}.
    const int S = cqGameStraight;
    RunTable({
        {.name = "legal pot", .game = S, .points = {10, 4}, .fouls = {2, 1}, .pocketed = {3}, .first = 3, .rails = {3},
         .next = 0, .wantPoints = {11, 4}, .wantFouls = {0, 1}},
        {.name = "legal safety passes", .game = S, .fouls = {2, 0}, .first = 3, .rails = {3}, .next = 1},
        {.name = "ball not hit", .game = S, .player = 1, .points = {0, 5}, .kind = 3, .reason = 12, .next = 0,
         .wantPoints = {0, 4}, .wantFouls = {0, 1}},
        {.name = "rail not hit", .game = S, .first = 4, .kind = 3, .reason = 8, .next = 1, .wantPoints = {-1, 0},
         .wantFouls = {1, 0}},
        {.name = "scratch with a pot: ball back, in hand behind the head string", .game = S, .points = {7, 0},
         .pocketed = {3}, .first = 3, .rails = {3}, .scratch = true, .kind = 2, .flags = 6, .next = 1,
         .wantPoints = {6, 0}, .wantFouls = {1, 0}, .respotted = {3}},
        {.name = "break: nothing hit", .game = S, .brk = true, .kind = 3, .reason = 12, .next = 1,
         .wantPoints = {-2, 0}, .wantFouls = {1, 0}},
        {.name = "break: two balls to a cushion", .game = S, .brk = true, .first = 1, .rails = {0, 1},
         .kind = 3, .reason = 9, .next = 1, .wantPoints = {-2, 0}, .wantFouls = {1, 0}},
        {.name = "break: three balls but not the cue ball", .game = S, .brk = true, .first = 1, .rails = {1, 2, 3},
         .kind = 3, .reason = 9, .next = 1, .wantPoints = {-2, 0}, .wantFouls = {1, 0}},
        {.name = "break: legal, nothing pocketed", .game = S, .brk = true, .fouls = {1, 0}, .first = 1,
         .rails = {0, 1, 2}, .next = 1},
        {.name = "break: scratch with two pocketed", .game = S, .brk = true, .pocketed = {4, 11}, .first = 1,
         .rails = {1}, .scratch = true, .kind = 2, .flags = 6, .next = 1, .wantPoints = {-2, 0},
         .wantFouls = {1, 0}, .respotted = {4, 11}},
        {.name = "third foul costs 15 more", .game = S, .points = {10, 0}, .fouls = {2, 0}, .first = 3,
         .kind = 3, .reason = 8, .next = 1, .wantPoints = {-6, 0}, .wantFouls = {3, 0}},
        {.name = "fourth foul costs 15 again", .game = S, .points = {10, 0}, .fouls = {3, 0}, .kind = 3,
         .reason = 12, .next = 1, .wantPoints = {-6, 0}, .wantFouls = {3, 0}},
        {.name = "never below -99", .game = S, .points = {-95, 0}, .fouls = {2, 0}, .first = 3, .kind = 3,
         .reason = 8, .next = 1, .wantPoints = {-99, 0}, .wantFouls = {3, 0}},
        {.name = "break scratch at -98", .game = S, .player = 1, .brk = true, .points = {0, -98},
         .fouls = {0, 1}, .first = 1, .scratch = true, .kind = 2, .flags = 6, .next = 0,
         .wantPoints = {0, -99}, .wantFouls = {0, 2}},
        {.name = "goal reached ends the match", .game = S, .points = {9, 3}, .goal = 10, .pocketed = {3},
         .first = 3, .kind = 1, .reason = 1, .flags = 8, .next = 0, .wantPoints = {10, 3}, .wantGames = {1, 0}},
        {.name = "human against the computer: no call needed", .game = S, .mode = cqPlayComputer,
         .pocketed = {3}, .first = 3, .pocket = 2, .next = 0, .wantPoints = {1, 0}},
        {.name = "computer's call made", .game = S, .mode = cqPlayComputer, .player = 1, .points = {0, 20},
         .pocketed = {3}, .first = 3, .pocket = 2, .call = Call(3, 2, 3), .next = 1, .wantPoints = {0, 21}},
        {.name = "computer's ball in another pocket: miscall", .game = S, .mode = cqPlayComputer, .player = 1,
         .points = {5, 20}, .fouls = {0, 0}, .pocketed = {3, 6}, .first = 3, .pocket = 2,
         .call = Call(3, 4, 3), .kind = 4, .next = 0, .wantPoints = {5, 20}, .respotted = {3, 6}},
        {.name = "computer's combination made", .game = S, .mode = cqPlayComputer, .player = 1,
         .pocketed = {6}, .first = 3, .pocket = 5, .call = Call(5, 5, 3, 6), .next = 1, .wantPoints = {0, 1}},
        {.name = "computer reaches the goal on a miscall", .game = S, .mode = cqPlayComputer, .player = 1,
         .points = {0, 149}, .games = {0, 0}, .pocketed = {3}, .first = 3, .pocket = 1, .call = Call(8, 255, 3),
         .kind = 4, .next = 0, .wantPoints = {0, 149}, .respotted = {3}},
        {.name = "set-up flag: the call applies to player 0 too", .game = S, .pocketed = {3}, .first = 3,
         .call = Call(4, 3, 3), .setupFlag = true, .kind = 4, .next = 1, .respotted = {3}},
        {.name = "one ball left: fourteen re-racked, shooter continues", .game = S, .on = {3, 7},
         .pocketed = {3}, .first = 3, .next = 0, .wantPoints = {1, 0}, .racked = true},
        {.name = "no ball left: fifteen re-racked", .game = S, .on = {3}, .pocketed = {3}, .first = 3,
         .next = 0, .wantPoints = {1, 0}, .racked = true},
    });
}

// The re-racks the referee makes leave every ball on the table.
TEST(Referee, StraightReRacks) {
    // With balls 3 and 7 on and 3 pocketed, ball 7 is the one left. The fourteen re-rack records
    // it as 7 * 32 and blocks the apex. With only 3 on, the fifteen re-rack clears both values.
    for (int left : {0, 1}) {
        PoolRig r;
        Case c{.name = "re-rack", .on = left ? std::vector<int>{3, 7} : std::vector<int>{3}, .pocketed = {3},
               .first = 3};
        Judge(r, c);
        int on = 0;
        // Counts object balls not off the table. After either re-rack, all 15 must be present.
        for (int n = 1; n < 16; ++n) on += r.pool->m_Layout[n].state != cqStateOffTable;
        EXPECT_EQ(on, 15);
        EXPECT_EQ(r.pool->m_Match.m_ReRackBall, left ? 7 * 32 : 0);
        EXPECT_EQ(r.pool->m_ApexBlocked, left ? 1 : 0);
    }
}

TEST(Referee, EightBall) {
    // m_Group names who holds the solids: 1 for player 0 and 2 for player 1. So "player 2 breaks
    // in two stripes" expects 1, and a stripes shooter who is player 1 also plays under group 1.
    // GroupQuestions checks the same rule.
    const int E = cqGameEightBall;
    RunTable({
        {.name = "break pockets two solids: breaker takes solids", .game = E, .brk = true, .pocketed = {2, 5},
         .first = 1, .rails = {3}, .next = 0, .wantGroup = 1},
        {.name = "player 2 breaks in two stripes: player 1 gets solids", .game = E, .player = 1, .brk = true,
         .pocketed = {10, 12}, .first = 1, .rails = {3}, .next = 1, .wantGroup = 1},
        {.name = "open table, one of each: still open", .game = E, .pocketed = {3, 10}, .first = 3,
         .next = 0, .wantGroup = 0},
        {.name = "open table: the 8 may be hit first", .game = E, .pocketed = {3}, .first = 8, .next = 0,
         .wantGroup = 1},
        {.name = "own ball pocketed", .game = E, .group = 1, .pocketed = {3}, .first = 3, .next = 0,
         .wantGroup = 1},
        {.name = "only the other group pocketed: pass", .game = E, .group = 1, .pocketed = {10}, .first = 3,
         .next = 1, .wantGroup = 1},
        {.name = "stripes player pockets a stripe", .game = E, .player = 1, .group = 1, .pocketed = {12},
         .first = 12, .next = 1, .wantGroup = 1},
        {.name = "nothing pocketed: pass", .game = E, .group = 2, .first = 10, .rails = {10}, .next = 1,
         .wantGroup = 2},
        {.name = "other group first", .game = E, .group = 1, .first = 10, .rails = {10}, .kind = 3,
         .reason = 10, .flags = 2, .next = 1, .wantGroup = 1},
        {.name = "the 8 first while not on it", .game = E, .group = 1, .first = 8, .rails = {8}, .kind = 3,
         .reason = 10, .flags = 2, .next = 1, .wantGroup = 1},
        {.name = "stripes player hits a solid", .game = E, .group = 2, .first = 3, .rails = {3}, .kind = 3,
         .reason = 10, .flags = 2, .next = 1, .wantGroup = 2},
        {.name = "on the 8, another ball first", .game = E, .group = 1, .on = {8, 9, 10}, .first = 10,
         .rails = {10}, .kind = 3, .reason = 11, .flags = 2, .next = 1, .wantGroup = 1},
        {.name = "rail not hit", .game = E, .group = 1, .first = 3, .kind = 3, .reason = 8, .flags = 2,
         .next = 1, .wantGroup = 1},
        {.name = "ball not hit", .game = E, .kind = 3, .reason = 12, .flags = 2, .next = 1},
        {.name = "solids player's foul: the solid comes back, the stripe stays down", .game = E, .group = 1,
         .pocketed = {3, 10}, .first = 10, .kind = 3, .reason = 10, .flags = 2, .next = 1, .wantGroup = 1,
         .respotted = {3}},
        {.name = "stripes player's foul: the stripe comes back", .game = E, .group = 2, .pocketed = {3, 10},
         .first = 3, .kind = 3, .reason = 10, .flags = 2, .next = 1, .wantGroup = 2, .respotted = {10}},
        {.name = "foul on an open table: everything comes back", .game = E, .pocketed = {3, 10},
         .first = 3, .scratch = true, .kind = 2, .flags = 2, .next = 1, .respotted = {3, 10}},
        {.name = "break foul: in hand behind the head string", .game = E, .brk = true, .first = 1, .kind = 3,
         .reason = 8, .flags = 6, .next = 1},
        {.name = "break scratch", .game = E, .brk = true, .pocketed = {2}, .first = 1, .scratch = true,
         .kind = 2, .flags = 6, .next = 1, .respotted = {2}},
        {.name = "8 on the break wins", .game = E, .brk = true, .games = {1, 2}, .pocketed = {8}, .first = 1,
         .kind = 1, .reason = 1, .flags = 7, .next = 1, .wantGames = {2, 2}, .racked = true},
        {.name = "8 on the break with a scratch comes back", .game = E, .brk = true, .pocketed = {8, 3},
         .first = 1, .scratch = true, .kind = 2, .flags = 6, .next = 1, .respotted = {3, 8}},
        // The rack that decides the match stays as the shot left it.
        {.name = "on the 8, called pocket: rack and match won", .game = E, .group = 1, .games = {4, 1},
         .on = {8, 9, 10}, .pocketed = {8}, .first = 8, .pocket = 3, .calledPocket = 3, .kind = 1, .reason = 1,
         .flags = 8, .next = 0, .wantGames = {5, 1}},
        {.name = "the 8 early loses rack and match", .game = E, .player = 1, .group = 1, .games = {4, 2},
         .on = {1, 8, 9, 10}, .pocketed = {8, 10}, .first = 10, .rails = {10}, .pocket = 1, .kind = 1,
         .reason = 4, .flags = 8, .next = 0, .wantGames = {5, 2}},
        {.name = "on the 8, rack won, the break alternates", .game = E, .player = 1, .breaker = 1, .group = 2,
         .on = {8, 12}, .pocketed = {8}, .first = 8, .pocket = 2, .calledPocket = 2, .kind = 1, .reason = 2,
         .flags = 7, .next = 0, .wantGames = {0, 1}, .racked = true},
        {.name = "the 8 in another pocket loses", .game = E, .group = 1, .on = {8, 9}, .pocketed = {8},
         .first = 8, .pocket = 2, .calledPocket = 3, .kind = 1, .reason = 3, .flags = 7, .next = 1,
         .wantGames = {0, 1}, .racked = true},
        {.name = "last solid and the 8 together lose", .game = E, .group = 1, .on = {7, 8, 9}, .pocketed = {7, 8},
         .first = 7, .kind = 1, .reason = 3, .flags = 7, .next = 1, .wantGames = {0, 1}, .racked = true},
        {.name = "the 8 early loses", .game = E, .player = 1, .group = 1, .pocketed = {8}, .first = 9,
         .kind = 1, .reason = 4, .flags = 7, .next = 1, .wantGames = {1, 0}, .racked = true},
        {.name = "the 8 with a scratch loses", .game = E, .group = 1, .on = {8, 9}, .pocketed = {8}, .first = 8,
         .scratch = true, .kind = 1, .reason = 3, .flags = 7, .next = 1, .wantGames = {0, 1}, .racked = true},
        {.name = "scratch on the 8 loses", .game = E, .group = 1, .on = {8, 9}, .first = 8, .scratch = true,
         .kind = 1, .reason = 3, .flags = 7, .next = 1, .wantGames = {0, 1}, .racked = true},
        {.name = "the computer on the 8 needs its call", .game = E, .mode = cqPlayComputer, .player = 1,
         .group = 1, .on = {3, 8}, .pocketed = {8}, .first = 8, .pocket = 4, .call = Call(3, 4, 8),
         .kind = 1, .reason = 2, .flags = 7, .next = 1, .wantGames = {0, 1}, .racked = true},
        {.name = "... and loses without it", .game = E, .mode = cqPlayComputer, .player = 1, .group = 1,
         .on = {3, 8}, .pocketed = {8}, .first = 8, .pocket = 4, .call = Call(3, 1, 8), .kind = 1, .reason = 4,
         .flags = 7, .next = 1, .wantGames = {1, 0}, .racked = true},
        {.name = "break after a finished match: racks start again", .game = E, .brk = true, .games = {5, 3},
         .first = 1, .rails = {1}, .next = 1, .wantGames = {0, 0}},
    });
}

TEST(Referee, NineBallFamily) {
    // Fouls are kept per player. A legal shot clears only the shooter's count ({1, 2} becomes {0,
    // 2}), and a third foul loses the rack. A break starts both counts again, so a break foul from
    // {2, 2} ends at {1, 0}. 6-Ball and 10-Ball rows share the table and differ only in the money
    // ball.
    const int N = cqGameNineBall;
    RunTable({
        {.name = "lowest first, a ball pocketed: continue", .game = N, .fouls = {2, 0}, .pocketed = {3},
         .first = 1, .next = 0},
        {.name = "the 9 on a legal shot wins", .game = N, .games = {1, 1}, .fouls = {1, 2}, .pocketed = {9},
         .first = 1, .kind = 1, .reason = 1, .flags = 7, .next = 0, .wantGames = {2, 1}, .wantFouls = {0, 2},
         .racked = true},
        {.name = "player 2 wins the match with the 9", .game = N, .player = 1, .games = {2, 4}, .pocketed = {9, 2},
         .first = 1, .kind = 1, .reason = 2, .flags = 8, .next = 0, .wantGames = {2, 5}},
        {.name = "the 9 with a foul comes back", .game = N, .pocketed = {9, 4}, .first = 2, .kind = 3, .reason = 7,
         .flags = 2, .next = 1, .wantFouls = {1, 0}, .respotted = {9}},
        {.name = "the 9 with a scratch comes back", .game = N, .pocketed = {9}, .first = 1, .scratch = true,
         .kind = 2, .flags = 2, .next = 1, .wantFouls = {1, 0}, .respotted = {9}},
        {.name = "ball not hit", .game = N, .kind = 3, .reason = 12, .flags = 2, .next = 1, .wantFouls = {1, 0}},
        {.name = "low ball not hit first", .game = N, .first = 4, .rails = {4}, .kind = 3, .reason = 7, .flags = 2,
         .next = 1, .wantFouls = {1, 0}},
        {.name = "legal safety", .game = N, .fouls = {2, 2}, .first = 1, .rails = {1}, .next = 1,
         .wantFouls = {0, 2}},
        {.name = "rail not hit", .game = N, .first = 1, .kind = 3, .reason = 8, .flags = 2, .next = 1,
         .wantFouls = {1, 0}},
        {.name = "lowest ball after others are gone", .game = N, .on = {5, 6, 9}, .pocketed = {6}, .first = 5,
         .next = 0},
        {.name = "third foul loses the rack; the other player breaks", .game = N, .fouls = {2, 1}, .first = 3,
         .rails = {3}, .kind = 1, .reason = 3, .flags = 7, .next = 1, .wantGames = {0, 1}, .wantFouls = {3, 1},
         .racked = true},
        {.name = "third foul gives the opponent the match", .game = N, .player = 1, .games = {4, 2},
         .fouls = {0, 2}, .scratch = true, .kind = 1, .reason = 4, .flags = 8, .next = 0,
         .wantGames = {5, 2}, .wantFouls = {0, 3}},
        {.name = "a break clears the fouls", .game = N, .brk = true, .fouls = {2, 2}, .first = 1, .kind = 3,
         .reason = 8, .flags = 2, .next = 1, .wantFouls = {1, 0}},
        {.name = "6-Ball: the 6 wins", .game = cqGameSixBall, .pocketed = {6}, .first = 1, .kind = 1, .reason = 1,
         .flags = 7, .next = 0, .wantGames = {1, 0}, .racked = true},
        {.name = "6-Ball: another ball pocketed: continue", .game = cqGameSixBall, .on = {1, 2, 6}, .pocketed = {2},
         .first = 1, .next = 0},
        {.name = "6-Ball: the 6 with a foul comes back", .game = cqGameSixBall, .pocketed = {6, 3}, .first = 6,
         .kind = 3, .reason = 7, .flags = 2, .next = 1, .wantFouls = {1, 0}, .respotted = {6}},
        {.name = "10-Ball: the 10 wins", .game = cqGameTenBall, .player = 1, .pocketed = {10}, .first = 1,
         .kind = 1, .reason = 2, .flags = 7, .next = 1, .wantGames = {0, 1}, .racked = true},
        {.name = "10-Ball: the 9 is an ordinary ball", .game = cqGameTenBall, .pocketed = {9}, .first = 1,
         .next = 0},
    });
}

TEST(Referee, Rotation) {
    // A legal shot scores the sum of the pocketed numbers: 10 + 3 + 15 = 28. 61 points win the
    // rack (50 + 11), and 45 + 15 = 60 does not. Pocketing the last ball wins even below 61 (40 +
    // 15 = 55). A break clears points and fouls, so {30, 44} becomes {4, 0} after ball 4 falls.
    const int R = cqGameRotation;
    RunTable({
        {.name = "pocketed balls score their numbers", .game = R, .points = {10, 0}, .fouls = {1, 0},
         .pocketed = {3, 15}, .first = 1, .next = 0, .wantPoints = {28, 0}},
        {.name = "61 wins the rack", .game = R, .points = {50, 40}, .pocketed = {11}, .first = 1, .kind = 1,
         .reason = 1, .flags = 7, .next = 0, .wantPoints = {61, 40}, .wantGames = {1, 0}, .racked = true},
        {.name = "the last ball wins the rack", .game = R, .player = 1, .points = {60, 40}, .on = {15},
         .pocketed = {15}, .first = 15, .kind = 1, .reason = 2, .flags = 7, .next = 1, .wantPoints = {60, 55},
         .wantGames = {0, 1}, .racked = true},
        {.name = "60 points do not win", .game = R, .points = {45, 0}, .pocketed = {15}, .first = 1, .next = 0,
         .wantPoints = {60, 0}},
        {.name = "a foul scores nothing and the balls come back", .game = R, .points = {10, 0},
         .pocketed = {5, 12}, .first = 2, .kind = 3, .reason = 7, .flags = 2, .next = 1, .wantPoints = {10, 0},
         .wantFouls = {1, 0}, .respotted = {5, 12}},
        {.name = "scratch: the balls come back", .game = R, .pocketed = {1}, .first = 1, .scratch = true,
         .kind = 2, .flags = 2, .next = 1, .wantFouls = {1, 0}, .respotted = {1}},
        {.name = "legal safety", .game = R, .fouls = {1, 0}, .first = 1, .rails = {6}, .next = 1},
        {.name = "rail not hit", .game = R, .first = 1, .kind = 3, .reason = 8, .flags = 2, .next = 1,
         .wantFouls = {1, 0}},
        {.name = "ball not hit", .game = R, .kind = 3, .reason = 12, .flags = 2, .next = 1, .wantFouls = {1, 0}},
        {.name = "third foul loses the rack", .game = R, .points = {30, 20}, .fouls = {2, 0}, .first = 4,
         .kind = 1, .reason = 3, .flags = 7, .next = 1, .wantPoints = {30, 20}, .wantGames = {0, 1},
         .wantFouls = {3, 0}, .racked = true},
        {.name = "three fouls bring the opponent to the race: match over", .game = R, .player = 1,
         .games = {2, 1}, .fouls = {0, 2}, .race = 3, .first = 2, .kind = 1, .reason = 4, .flags = 8,
         .next = 0, .wantGames = {3, 1}, .wantFouls = {0, 3}},
        {.name = "a break clears points and fouls", .game = R, .brk = true, .points = {30, 44}, .fouls = {1, 2},
         .pocketed = {4}, .first = 1, .next = 0, .wantPoints = {4, 0}},
    });
}

// Practice: the verdict is cleared and a scratch marked, nothing else.
TEST(Referee, PracticeJudgesNothing) {
    // Game types 1 to 6 are all run with the same two practice rows. Only the scratch kind is
    // recorded; scores, fouls and the mask are left as they were.
    for (int game = 1; game <= 6; ++game) {
        RunTable({
            {.name = "practice scratch", .game = game, .mode = cqPlayPractice, .player = 1, .points = {3, 4},
             .fouls = {1, 1}, .pocketed = {2}, .first = 5, .scratch = true, .kind = 2, .flags = 0, .next = 1,
             .wantPoints = {3, 4}, .wantFouls = {1, 1}},
            {.name = "practice foul", .game = game, .mode = cqPlayPractice, .brk = true, .next = 0},
        });
    }
}

// Whether the computer made its call: by candidate kind, play mode, the
// shooter and the set-up flag.
TEST(Referee, CalledShot) {
    // Each row gives the mode, the shooter, the set-up flag, the computer's call and whether
    // IsCalledShotMade should report it made.
    struct Row {
        int mode, player;
        bool setup;
        cqCalledShot call;
        bool made;
    };
    const Row rows[] = {
        {cqPlayTwoPlayers, 1, false, Call(0, 255, 3), true},   // humans never call
        {cqPlayComputer, 0, false, Call(0, 255, 3), true},
        {cqPlayComputer, 1, false, Call(3, 2, 3), true},
        {cqPlayComputer, 1, false, Call(4, 2, 3), true},
        {cqPlayComputer, 1, false, Call(3, 1, 3), false},
        {cqPlayComputer, 1, false, Call(5, 4, 3, 6), true},
        {cqPlayComputer, 1, false, Call(6, 4, 6, 3), false},    // the second ball is the one called
        {cqPlayComputer, 1, false, Call(7, 2, 3, 0), true},     // kick pot of the target
        {cqPlayComputer, 1, false, Call(7, 4, 3, 6), true},     // kick pot through a second ball
        {cqPlayComputer, 1, false, Call(7, 2, 3, 6), false},
        {cqPlayComputer, 1, false, Call(1, 2, 3), false},
        {cqPlayComputer, 1, false, Call(2, 2, 3), false},
        {cqPlayComputer, 1, false, Call(8, 2, 3), false},
        {cqPlayComputer, 1, false, Call(3, 255, 9), false},     // ball 9 stayed up: -1 is no pocket 255
        {cqPlayComputer, 1, false, Call(3, 2, 200), false},     // a target that is no ball
        {cqPlayComputer, 0, true, Call(3, 2, 3), true},
        {cqPlayTwoPlayers, 0, true, Call(0, 255, 3), false},
    };
    for (const Row& row : rows) {
        PoolRig r;
        cqPool& p = *r.pool;
        // BeginShotLog sets every m_PocketOf to -1, so only ball 3 (pocket 2) and ball 6 (pocket
        // 4) count as fallen. For example, Call(5, 4, 3, 6) is made because ball 6 fell in pocket
        // 4. Call(3, 255, 9) is not made, because ball 9's -1 is not read as pocket 255.
        p.BeginShotLog();
        p.m_PocketOf[3] = 2;
        p.m_PocketOf[6] = 4;
        p.m_PlayMode = uint16_t(row.mode);
        p.m_Match.m_Player = uint8_t(row.player);
        p.m_SetupFlag = row.setup;
        p.m_CalledShot.call = row.call;
        EXPECT_EQ(p.IsCalledShotMade(), row.made)
            << "mode " << row.mode << " player " << row.player << " kind " << int(row.call.kind);
    }
    // The 8's called pocket: the computer's pocket is never checked.
    PoolRig r;
    cqPool& p = *r.pool;
    p.BeginShotLog();
    p.m_PocketOf[8] = 3;
    p.m_PlayMode = cqPlayComputer;
    p.m_Match.m_Player = 1;
    EXPECT_TRUE(p.IsCalledPocket(8, 0));
    p.m_Match.m_Player = 0;
    EXPECT_TRUE(p.IsCalledPocket(8, 3));
    EXPECT_FALSE(p.IsCalledPocket(8, 2));
    EXPECT_FALSE(p.IsCalledPocket(9, 255));
}

// The shot log at the start of a shot, and the masks the referee derives.
TEST(Referee, ShotLogAndMasks) {
    // Balls 4, 8 and 12 are on, so the lowest ball is 4. The fields set before BeginShotLog are
    // stale values it must clear, and flags 7 make it a break, so the shooter (player 1) becomes
    // the breaker.
    PoolRig r;
    cqPool& p = *r.pool;
    r.Place(0, 0, -20);
    for (int n : {4, 8, 12}) PlaceOnGrid(r, n);
    p.m_Match.m_Player = 1;
    p.m_Match.m_Breaker = 0;
    p.m_Match.m_Flags = 7;
    p.m_Scratch = 1;
    p.m_FirstHit = 9;
    p.m_RailAfterHit[3] = 1;
    p.m_PocketOf[5] = 2;
    p.BeginShotLog();
    EXPECT_EQ(p.m_ShotStartFlags, 7);
    EXPECT_EQ(p.m_Match.m_Breaker, 1);
    EXPECT_EQ(p.m_LowestBall, 4);
    EXPECT_EQ(p.m_Scratch, 0);
    EXPECT_EQ(p.m_FirstHit, 0);
    for (int n = 0; n < 16; ++n) {
        EXPECT_EQ(p.m_RailAfterHit[n], 0);
        EXPECT_EQ(p.m_PocketOf[n], -1);
    }
    // Not a break: the breaker stays.
    p.m_Match.m_Flags = 2;
    p.m_Match.m_Player = 0;
    p.BeginShotLog();
    EXPECT_EQ(p.m_Match.m_Breaker, 1);

    // The undo copy holds 4, 8 and 12 on the table. Taking 8 and 12 off afterwards makes them this
    // shot's pockets: the count is 2, and the on-table mask keeps the upper sixteen bits set along
    // with the cue ball and ball 4.
    std::memcpy(p.m_UndoLayout, p.m_Layout, sizeof p.m_UndoLayout);
    p.m_Layout[8].state = cqStateOffTable;
    p.m_Layout[12].state = cqStateOffTable;
    p.m_RailAfterHit[0] = p.m_RailAfterHit[8] = p.m_RailAfterHit[12] = 1;
    p.UpdateBallMasks();
    // The rail count includes the cue ball and pocketed balls: the flags on 0, 8 and 12 give 3.
    p.CountRailBalls();
    EXPECT_EQ(p.m_OnTableMask, 0xFFFF0000u | cqMaskCue | cqBallBit(4));
    EXPECT_EQ(p.m_Match.m_PocketedMask, cqBallBit(8) | cqBallBit(12));
    EXPECT_EQ(p.m_PocketedCount, 2);
    EXPECT_EQ(p.m_RailBallCount, 3);

    // No object ball on the table: the lowest ball is 0.
    r.ClearBalls();
    r.Place(0, 0, 0);
    p.BeginShotLog();
    EXPECT_EQ(p.m_LowestBall, 0);
}

TEST(Referee, GroupQuestions) {
    // Balls 8, 9 and 10 are on, and the undo layout matches the table. No solid is on the table,
    // which settles the answers below.
    PoolRig r;
    cqPool& p = *r.pool;
    r.Place(0, 0, -20);
    for (int n : {8, 9, 10}) PlaceOnGrid(r, n);
    std::memcpy(p.m_UndoLayout, p.m_Layout, sizeof p.m_UndoLayout);
    p.m_Match.m_PocketedMask = 0;
    p.m_Match.m_Player = 0;
    p.m_Match.m_Group = 0;
    EXPECT_FALSE(p.IsGroupCleared());   // an open table has no group
    p.m_Match.m_Group = 1;              // player 0 solids: none left
    EXPECT_TRUE(p.IsGroupCleared());
    EXPECT_TRUE(p.IsOnEightBall());
    // Ball 7 was on in the undo layout and fell on this shot. The group still counts as cleared,
    // but the player is not yet on the 8.
    p.m_Match.m_PocketedMask = cqBallBit(7);   // the last solid fell on this shot
    EXPECT_TRUE(p.IsGroupCleared());
    EXPECT_FALSE(p.IsOnEightBall());
    p.m_Match.m_Player = 1;             // player 1 stripes: two left
    EXPECT_FALSE(p.IsGroupCleared());
    // Group 2 gives player 1 the solids, and none is left.
    p.m_Match.m_Group = 2;              // player 1 solids
    EXPECT_TRUE(p.IsGroupCleared());
}
