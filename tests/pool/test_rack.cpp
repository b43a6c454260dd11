// Racks and ball spotting: slot tables, shuffles, jitter, the two Straight
// re-racks, re-spotting on the long string and the cue ball's return.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "PoolTestUtil.h"
#include "base/ssRand.h"

using namespace pooltest;

namespace {

constexpr int32_t kRow = 0x1BC00;
constexpr int64_t kTouch = int64_t(4) << 32;

int64_t D2(const cqBallLayout& a, const cqBallLayout& b) {
    const int64_t dx = int64_t(a.pos[0]) - b.pos[0], dz = int64_t(a.pos[2]) - b.pos[2];
    return dx * dx + dz * dz;
}

// Smallest squared distance between two balls on the table, 32.32.
int64_t MinPairD2(const cqPool& p) {
    int64_t best = INT64_MAX;
    for (int a = 0; a < 16; ++a)
        for (int b = a + 1; b < 16; ++b) {
            if (p.m_Layout[a].state == cqStateOffTable || p.m_Layout[b].state == cqStateOffTable) continue;
            best = std::min(best, D2(p.m_Layout[a], p.m_Layout[b]));
        }
    return best;
}

// Every ball on the table lies where a ball centre can lie.
bool AllOnCloth(const cqPool& p) {
    for (int n = 0; n < 16; ++n) {
        const cqBallLayout& b = p.m_Layout[n];
        if (b.state == cqStateOffTable) continue;
        if (std::abs(int64_t(b.pos[0])) > p.m_HalfWidth - 0x10000) return false;
        if (std::abs(int64_t(b.pos[2])) > p.m_HalfLength - 0x10000) return false;
    }
    return true;
}

int RackSounds(const PoolRig& r) {
    int n = 0;
    for (auto& c : r.sink.calls) n += (c.first == 0 && c.second == 0) ? 1 : 0;
    return n;
}

// Draws taken from the global generator since it was seeded with `seed`.
int DrawsSince(uint32_t seed) {
    ssRand probe(seed);
    for (int n = 0; n < 100000; ++n) {
        if (probe.State() == GlobalRand().State()) return n;
        probe.Next();
    }
    return -1;
}

struct RackCase {
    int type;
    std::vector<int> racked;      // balls on the table
    std::vector<int> shuffled;    // balls that may change places
    int jitterPasses;
};

const RackCase kRacks[] = {
    {cqGameStraight, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 2},
    {cqGameEightBall, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
     {2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14}, 2},
    {cqGameNineBall, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {2, 3, 4, 5, 6, 7, 8}, 1},
    {cqGameRotation, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
     {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, 2},
    {cqGameSixBall, {1, 2, 3, 4, 5, 6}, {2, 3}, 2},
    {cqGameTenBall, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {2, 3, 4}, 2},
};

// The rig's pool racks for its own table size.
void Prep(PoolRig& r) {
    r.pool->InitRacks();
    r.pool->m_PlayMode = cqPlayTwoPlayers;
}

// Within the reach of two jitter passes of a slot.
bool Near(int32_t a, int32_t b) { return std::abs(int64_t(a) - b) <= 1024; }

}  // namespace

// The slot tables as the racks build them: column and row of a handful of
// balls that the games rely on.
TEST(Rack, SlotTablesFollowTheTableLength) {
    for (Table t : {Table::Small, Table::Large}) {
        PoolRig r(t);
        Prep(r);
        cqPool& p = *r.pool;
        const int32_t foot = p.m_HalfLength >> 1;
        auto slot = [&](int type, int n) { return std::make_pair(p.m_RackPtr[type][n][0], p.m_RackPtr[type][n][1]); };
        EXPECT_EQ(slot(cqGameNineBall, 9), std::make_pair(0, foot + 2 * kRow));
        EXPECT_EQ(slot(cqGameNineBall, 9).second, foot + 0x37800);   // L/2 + 3.46875
        EXPECT_EQ(slot(cqGameNineBall, 1), std::make_pair(0, foot));
        EXPECT_EQ(slot(cqGameEightBall, 8), std::make_pair(0, foot + 2 * kRow));
        EXPECT_EQ(slot(cqGameEightBall, 1), std::make_pair(-0x40000, foot + 4 * kRow));
        EXPECT_EQ(slot(cqGameEightBall, 15), std::make_pair(0x40000, foot + 4 * kRow));
        EXPECT_EQ(slot(cqGameRotation, 15), std::make_pair(0, foot + 2 * kRow));
        EXPECT_EQ(slot(cqGameRotation, 2), std::make_pair(-0x40000, foot + 4 * kRow));
        EXPECT_EQ(slot(cqGameTenBall, 10), std::make_pair(0, foot + 2 * kRow));
        EXPECT_EQ(slot(cqGameSixBall, 6), std::make_pair(0, foot + 2 * kRow));
        EXPECT_EQ(slot(cqGameStraight, 15), std::make_pair(0x40000, foot + 4 * kRow));
        EXPECT_EQ(p.m_RackPtr[0], p.m_RackPtr[cqGameStraight]);
        for (int type = 1; type <= 6; ++type) {
            EXPECT_EQ(slot(type, 0), std::make_pair(0, -3 * (p.m_HalfLength >> 2)));
            // No two balls share a slot.
            std::set<std::pair<int32_t, int32_t>> used;
            for (int n = 1; n < 16; ++n) {
                if (p.m_RackPtr[type][n][0] == cqNotRacked) continue;
                EXPECT_TRUE(used.insert(slot(type, n)).second) << "game " << type << " ball " << n;
            }
        }
        EXPECT_EQ(p.m_RackPtr[cqGameNineBall][10][0], cqNotRacked);
    }
}

// Each game: the racked balls, the fixed ones on their slots, the shuffled
// ones a permutation of their slots, the flags, the sound and the number of
// random draws (one jitter pass for 9-Ball, two for the others).
TEST(Rack, NewRackOfEachGame) {
    for (const RackCase& c : kRacks) {
        for (int mode : {cqPlayPractice, cqPlayTwoPlayers, cqPlayComputer}) {
            PoolRig r;
        Prep(r);
            cqPool& p = *r.pool;
            p.m_PlayMode = uint16_t(mode);
            p.m_Match.m_Group = 2;
            p.m_Match.m_ReRackBall = 5 * 32;
            p.m_Match.power = 0x100000;
            p.m_ApexBlocked = 1;
            const uint32_t seed = 77u + uint32_t(c.type);
            SeedRand(seed);
            p.NewRack(c.type);
            SCOPED_TRACE(testing::Message() << "game " << c.type << " mode " << mode);
            EXPECT_EQ(DrawsSince(seed), int(c.shuffled.size()) + 2 * int(c.racked.size()) * c.jitterPasses);
            EXPECT_EQ(p.m_Match.m_Flags, mode == cqPlayPractice ? 1 : 7);
            EXPECT_EQ(p.m_Match.m_Group, 0);
            EXPECT_EQ(p.m_Match.m_ReRackBall, 0);
            EXPECT_EQ(p.m_Match.power, 0);
            EXPECT_EQ(p.m_ApexBlocked, 0);
            EXPECT_EQ(p.m_LayoutChanged, 1);
            EXPECT_EQ(RackSounds(r), 1);
            EXPECT_EQ(p.m_Layout[0].pos[0], 0);
            EXPECT_EQ(p.m_Layout[0].pos[2], -3 * (p.m_HalfLength >> 2));
            std::set<int> slotsLeft(c.shuffled.begin(), c.shuffled.end());
            for (int n = 0; n < 16; ++n) {
                const cqBallLayout& b = p.m_Layout[n];
                EXPECT_EQ(b.colour, cqBallColour[n][0]);
                EXPECT_EQ(b.stripe, n >= 9 ? 1 : 0);
                EXPECT_EQ(b.changed, 1);
                EXPECT_EQ(b.quat[0], 0x40000000);
                const bool racked = n == 0 || std::count(c.racked.begin(), c.racked.end(), n);
                if (!racked) {
                    EXPECT_EQ(b.state, cqStateOffTable) << n;
                    EXPECT_EQ(b.pos[0], cqNotRacked) << n;
                    continue;
                }
                EXPECT_EQ(b.state, cqStateRest) << n;
                EXPECT_EQ(b.pos[1], 0);
                if (std::count(c.shuffled.begin(), c.shuffled.end(), n)) {
                    int found = 0;
                    for (int s : c.shuffled)
                        if (slotsLeft.count(s) && Near(b.pos[0], p.m_RackPtr[c.type][s][0]) &&
                            Near(b.pos[2], p.m_RackPtr[c.type][s][1])) {
                            slotsLeft.erase(s);
                            found = 1;
                            break;
                        }
                    EXPECT_TRUE(found) << "ball " << n << " is not on a slot of the shuffled set";
                } else if (n != 0) {
                    EXPECT_TRUE(Near(b.pos[0], p.m_RackPtr[c.type][n][0]) && Near(b.pos[2], p.m_RackPtr[c.type][n][1]))
                        << "ball " << n << " left its slot";
                }
            }
            EXPECT_GE(MinPairD2(p), kTouch);
        }
    }
}

// Only the listed balls change places between racks, and they do change.
TEST(Rack, ShuffleMovesOnlyTheListedBalls) {
    for (const RackCase& c : kRacks) {
        std::set<int> moved;
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            PoolRig r;
        Prep(r);
            SeedRand(seed);
            r.pool->NewRack(c.type);
            for (int n : c.shuffled) {
                const auto* s = r.pool->m_RackPtr[c.type][n];
                if (!Near(r.pool->m_Layout[n].pos[0], s[0]) || !Near(r.pool->m_Layout[n].pos[2], s[1])) moved.insert(n);
            }
        }
        EXPECT_EQ(moved, std::set<int>(c.shuffled.begin(), c.shuffled.end())) << "game " << c.type;
    }
}

// Jitter never leaves two balls closer than a diameter, for any seed.
TEST(Rack, RacksNeverOverlapForAnySeed) {
    for (Table t : {Table::Small, Table::Large}) {
        PoolRig r(t);
        Prep(r);
        for (uint32_t seed = 0; seed < 3000; ++seed) {
            for (int type = 1; type <= 6; ++type) {
                SeedRand(seed * 7919u + uint32_t(type));
                r.pool->NewRack(type);
                ASSERT_GE(MinPairD2(*r.pool), kTouch) << "seed " << seed << " game " << type;
            }
        }
        for (uint32_t seed = 0; seed < 1000; ++seed) {
            SeedRand(seed);
            r.pool->NewRack(cqGameStraight);
            r.pool->ReRackStraight15();
            ASSERT_GE(MinPairD2(*r.pool), kTouch) << seed;
            r.ClearBalls();
            r.Place(0, 3, -20);
            r.Place(1 + seed % 15, -6, 5);
            r.pool->ReRackStraight14(1 + int(seed % 15));
            ASSERT_GE(MinPairD2(*r.pool), kTouch) << seed;
            // The empty apex stays clear of the jitter.
            for (int n = 1; n < 16; ++n) {
                if (n == int(1 + seed % 15)) continue;
                const cqBallLayout& b = r.pool->m_Layout[n];
                const int64_t dz = int64_t(b.pos[2]) - (r.pool->m_HalfLength >> 1);
                ASSERT_GE(int64_t(b.pos[0]) * b.pos[0] + dz * dz, kTouch) << seed << " ball " << n;
            }
        }
    }
}

// A jitter step that would make an overlap is taken back for that ball.
TEST(Rack, JitterUndoesAStepIntoAnotherBall) {
    PoolRig r;
        Prep(r);
    cqPool& p = *r.pool;
    r.Place(1, 0, 0);
    p.m_Layout[2] = p.m_Layout[1];
    p.m_Layout[2].pos[2] = 0x20000;   // exactly touching ball 1
    for (uint32_t seed = 1; seed < 200; ++seed) {
        SeedRand(seed);
        p.JitterRack();
        ASSERT_GE(D2(p.m_Layout[1], p.m_Layout[2]), kTouch) << seed;
        EXPECT_LE(std::abs(p.m_Layout[1].pos[0]), 512);
        r.Place(1, 0, 0);
        p.m_Layout[2].pos[0] = 0;
        p.m_Layout[2].pos[2] = 0x20000;
    }
}

TEST(Rack, ReRackFifteen) {
    for (bool cueInRack : {false, true}) {
        PoolRig r;
        Prep(r);
        cqPool& p = *r.pool;
        r.Place(0, cueInRack ? 0.5 : 6.0, cueInRack ? 19 + 2 * 1.734375 : -3.0);
        p.m_ApexBlocked = 1;
        p.m_Match.m_ReRackBall = 3 * 32;
        p.m_Match.m_Flags = 0;
        const int32_t cueBefore[3] = {p.m_Layout[0].pos[0], 0, p.m_Layout[0].pos[2]};
        SeedRand(5);
        p.ReRackStraight15();
        EXPECT_EQ(p.m_Match.m_ReRackBall, 0);
        EXPECT_EQ(p.m_ApexBlocked, 0);
        EXPECT_EQ(p.m_Match.m_ReRackCuePos[0], cueBefore[0]);
        EXPECT_EQ(p.m_Match.m_ReRackCuePos[2], cueBefore[2]);
        EXPECT_EQ(RackSounds(r), 1);
        for (int n = 1; n < 16; ++n) EXPECT_EQ(p.m_Layout[n].state, cqStateRest);
        if (cueInRack) {
            EXPECT_EQ(p.m_Layout[0].pos[0], 0);
            EXPECT_EQ(p.m_Layout[0].pos[2], -3 * (p.m_HalfLength >> 2));
            EXPECT_EQ(p.m_Match.m_Flags, 6);
        } else {
            EXPECT_EQ(p.m_Layout[0].pos[2], cueBefore[2]);
            EXPECT_EQ(p.m_Match.m_Flags, 0);
        }
        EXPECT_GE(MinPairD2(p), kTouch);
    }
}

// The fourteen-ball re-rack: the ball left on the table, the cue ball and
// where each ends.
TEST(Rack, ReRackFourteen) {
    const double L = 38.0;
    const double apexZ = L / 2;
    struct Case {
        const char* name;
        int v;
        double vx, vz;        // the ball left on the table
        double cx, cz;        // the cue ball
        double wantVx, wantVz;  // where v ends (NAN: unmoved)
        double wantCx, wantCz;  // where the cue ball ends (NAN: unmoved)
        int flags;
    };
    const double U = NAN;
    const Case cases[] = {
        {"ball 1 left: apex stays empty", 1, 8, -6, 3, -20, U, U, U, U, 0},
        {"ball left away from the rack", 5, 8, -6, 3, -20, U, U, U, U, 0},
        {"ball left in the rack: head spot", 5, 0.3, apexZ + 3.4, 3, -20, 0, -L / 2, U, U, 0},
        {"cue ball on the head spot: centre spot", 5, 0.3, apexZ + 3.4, 0, -L / 2, 0, 0, U, U, 0},
        {"cue ball in the rack too: foot spot", 5, 0.3, apexZ + 3.4, -1.2, apexZ + 5.0, 0, L / 2, 0, -28.5, 6},
        {"cue ball in the rack, ball behind the head string", 9, 5, -25, -1.2, apexZ + 5.0, U, U, 0, -L / 2, 0},
        {"... and on the head spot", 9, 0.5, -L / 2 - 1.0, -1.2, apexZ + 5.0, U, U, 0, 0, 0},
        {"cue ball in the rack, ball in front of the head string", 9, 5, 2, -1.2, apexZ + 5.0, U, U, 0, -28.5, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PoolRig r;
        Prep(r);
        cqPool& p = *r.pool;
        r.Place(0, c.cx, c.cz);
        r.Place(c.v, c.vx, c.vz);
        p.m_Match.m_Flags = 0;
        SeedRand(11);
        p.ReRackStraight14(c.v);
        EXPECT_EQ(p.m_Match.m_ReRackBall, 32 * c.v);
        EXPECT_EQ(p.m_Match.m_ReRackBallPos[0], Fx(c.vx));
        EXPECT_EQ(p.m_Match.m_ReRackBallPos[2], Fx(c.vz));
        EXPECT_EQ(p.m_Match.m_ReRackCuePos[2], Fx(c.cz));
        EXPECT_EQ(p.m_ApexBlocked, 1);
        EXPECT_EQ(RackSounds(r), 1);
        EXPECT_EQ(p.m_Match.m_Flags, c.flags);
        const cqBallLayout& v = p.m_Layout[c.v];
        EXPECT_EQ(v.pos[0], std::isnan(c.wantVx) ? Fx(c.vx) : Fx(c.wantVx));
        EXPECT_EQ(v.pos[2], std::isnan(c.wantVz) ? Fx(c.vz) : Fx(c.wantVz));
        EXPECT_EQ(p.m_Layout[0].pos[0], std::isnan(c.wantCx) ? Fx(c.cx) : Fx(c.wantCx));
        EXPECT_EQ(p.m_Layout[0].pos[2], std::isnan(c.wantCz) ? Fx(c.cz) : Fx(c.wantCz));
        for (int n = 0; n < 16; ++n) EXPECT_EQ(p.m_Layout[n].state, cqStateRest) << n;
        // The other fourteen fill slots 2-15, the apex stays empty.
        std::set<int> slots;
        for (int n = 1; n < 16; ++n) {
            if (n == c.v) continue;
            int found = 0;
            for (int s = 2; s < 16; ++s)
                if (Near(p.m_Layout[n].pos[0], p.m_RackPtr[1][s][0]) && Near(p.m_Layout[n].pos[2], p.m_RackPtr[1][s][1])) {
                    found = s;
                    break;
                }
            EXPECT_NE(found, 0) << "ball " << n;
            slots.insert(found);
        }
        EXPECT_EQ(slots.size(), 14u);
        EXPECT_GE(MinPairD2(p), kTouch);
    }
}

// Any cue ball and any ball left: the re-rack ends with nothing
// overlapping and everything on the cloth.
TEST(Rack, ReRackFourteenNeverLeavesAnOverlap) {
    for (Table t : {Table::Small, Table::Large}) {
        PoolRig r(t);
        Prep(r);
        const double W = Dbl(r.pool->m_HalfWidth) - 1, L = Dbl(r.pool->m_HalfLength) - 1;
        const double foot = Dbl(r.pool->m_HalfLength) / 2;
        ssRand rng(99);
        auto coord = [&](double half) { return (rng.Next() / 32767.0 * 2 - 1) * half; };
        auto rackZ = [&]() { return foot - 2 + (rng.Next() % 1000) / 100.0; };
        for (int i = 0; i < 3000; ++i) {
            r.ClearBalls();
            const int v = 1 + rng.Next() % 15;
            double vx, vz, cx, cz;
            // Half of the layouts crowd the foot of the table.
            const bool crowd = i & 1;
            do {
                vx = crowd ? coord(4.5) : coord(W);
                vz = crowd ? rackZ() : coord(L);
                cx = crowd ? coord(4.5) : coord(W);
                cz = crowd ? rackZ() : coord(L);
            } while (std::hypot(vx - cx, vz - cz) < 2.0);
            r.Place(0, cx, cz);
            r.Place(v, vx, vz);
            SeedRand(uint32_t(i));
            r.pool->ReRackStraight14(v);
            ASSERT_GE(MinPairD2(*r.pool), kTouch) << "layout " << i;
            ASSERT_TRUE(AllOnCloth(*r.pool)) << "layout " << i;
        }
    }
}

// ---------------------------------------------------------------------------
// Spotting.

TEST(Spot, TwoBallsWithTheFootSpotFree) {
    PoolRig r;
        Prep(r);
    cqPool& p = *r.pool;
    r.Place(0, 0, -20);
    p.m_GameType = cqGameStraight;
    p.m_Match.m_PocketedMask = cqBallBit(4) | cqBallBit(11);
    p.ReSpotPocketed();
    const int32_t foot = p.m_HalfLength >> 1;
    EXPECT_EQ(p.m_Layout[4].pos[0], 0);
    EXPECT_EQ(p.m_Layout[4].pos[2], foot);
    EXPECT_EQ(p.m_Layout[11].pos[0], 0);
    EXPECT_EQ(p.m_Layout[11].pos[2], foot + 0x20000 + 1);
    EXPECT_EQ(p.m_Layout[4].state, cqStateRest);
    EXPECT_EQ(p.m_Layout[11].changed, 1);
    EXPECT_EQ(p.m_LayoutChanged, 1);
}

// A ball a little behind the foot spot, and one beside the string: the
// point steps past each by the clearance its sideways offset leaves.
// (Stepping by the straight-line distance instead would go back and forth
// between 0.62 and 1.9 behind the first ball for ever.)
TEST(Spot, SearchStepsPastEachBallOnce) {
    PoolRig r;
        Prep(r);
    cqPool& p = *r.pool;
    const double foot = 19.0;
    r.Place(1, 0, foot + 1.9);
    EXPECT_EQ(p.FindSpotBehindFoot(2), Fx(foot + 1.9) + 0x20000 + 1);
    r.Place(3, 1.2, foot + 1.9 + 2.5);
    const int32_t z = p.FindSpotBehindFoot(2);
    const int32_t clear = int32_t(std::floor(std::sqrt(4.0 - 1.2 * 1.2) * 65536.0)) + 1;
    EXPECT_NEAR(z, Fx(foot + 1.9 + 2.5) + clear, 2);
    // The point is free.
    int32_t pt[3] = {0, 0, z};
    for (int k = 0; k < 16; ++k) {
        if (p.m_Layout[k].state == cqStateOffTable) continue;
        EXPECT_EQ(p.SpotOverlap(pt, k), 0) << k;
    }
}

// No room behind the foot spot: every ball of the mask goes in front of it,
// the highest-numbered one nearest.
TEST(Spot, NoRoomBehindTheFootSpot) {
    PoolRig r;
        Prep(r);
    cqPool& p = *r.pool;
    // Balls 1-5 fill the string from the foot spot to the foot rail.
    for (int n = 1; n <= 5; ++n) r.Place(n, 0, 19.5 + 3.9 * (n - 1));
    r.Place(0, 5, -20);
    ASSERT_EQ(p.FindSpotBehindFoot(9), cqNotRacked);
    p.m_GameType = cqGameStraight;
    p.m_Match.m_PocketedMask = cqBallBit(7) | cqBallBit(9) | cqBallBit(12);
    p.ReSpotPocketed();
    const int32_t foot = p.m_HalfLength >> 1;
    for (int n : {7, 9, 12}) {
        EXPECT_EQ(p.m_Layout[n].pos[0], 0) << n;
        EXPECT_LT(p.m_Layout[n].pos[2], foot) << n;
    }
    EXPECT_GT(p.m_Layout[12].pos[2], p.m_Layout[9].pos[2]);
    EXPECT_GT(p.m_Layout[9].pos[2], p.m_Layout[7].pos[2]);
    EXPECT_GE(MinPairD2(p), kTouch);
}

// The front search never passes the head rail: with the whole string in
// front of the foot spot taken it reports no room, and every spotting
// operation still ends on a free place on the cloth.
TEST(Spot, FrontSearchStopsAtTheHeadRail) {
    PoolRig r;
        Prep(r);
    cqPool& p = *r.pool;
    // Fourteen balls 4.0 apart cover the string from the foot spot to the
    // head rail (-37 .. 19 on the small table).
    for (int n = 1; n <= 14; ++n) r.Place(n, 0, 17.0 - 4.0 * (n - 1));
    r.Place(0, 8, 0);
    EXPECT_EQ(p.FindSpotInFront(15), cqNotRacked);
    p.m_Layout[15].state = cqStateOffTable;
    p.SpotBall(15);
    EXPECT_EQ(p.m_Layout[15].state, cqStateRest);
    EXPECT_GE(MinPairD2(p), kTouch);
    EXPECT_TRUE(AllOnCloth(p));
    p.m_Layout[15].state = cqStateOffTable;
    p.SpotBallOnLongString(15);
    EXPECT_EQ(p.m_Layout[15].state, cqStateRest);
    EXPECT_GE(MinPairD2(p), kTouch);
    EXPECT_TRUE(AllOnCloth(p));
}

// 9-Ball, 6-Ball and 10-Ball put back only their money ball.
TEST(Spot, MoneyBallGamesPutBackOnlyTheMoneyBall) {
    struct Case { int type; int money; };
    for (Case c : {Case{cqGameNineBall, 9}, Case{cqGameSixBall, 6}, Case{cqGameTenBall, 10}}) {
        PoolRig r;
        Prep(r);
        cqPool& p = *r.pool;
        r.Place(0, 5, -20);
        p.m_GameType = uint16_t(c.type);
        p.SetMoneyBall(c.type);
        EXPECT_EQ(p.m_MoneyBall, c.money);
        EXPECT_EQ(p.m_MoneyBallMask, cqBallBit(c.money));
        EXPECT_EQ(p.m_MoneyBallBit, 1u << c.money);
        p.m_Match.m_PocketedMask = cqBallBit(3) | cqBallBit(c.money) | cqMaskCue;
        p.ReSpotPocketed();
        EXPECT_EQ(p.m_Layout[3].state, cqStateOffTable) << c.type;
        EXPECT_EQ(p.m_Layout[c.money].state, cqStateRest) << c.type;
        EXPECT_EQ(p.m_Layout[c.money].pos[2], p.m_HalfLength >> 1);
        EXPECT_EQ(p.m_Layout[0].pos[0], Fx(5));   // the cue ball is never spotted
    }
    // The other games put back every ball of the mask.
    PoolRig r;
    Prep(r);
    r.pool->m_GameType = cqGameRotation;
    r.pool->m_Match.m_PocketedMask = cqBallBit(3) | cqBallBit(9);
    r.pool->ReSpotPocketed();
    EXPECT_EQ(r.pool->m_Layout[3].pos[2], r.pool->m_HalfLength >> 1);
    EXPECT_EQ(r.pool->m_Layout[9].state, cqStateRest);
}

// Random crowded tables: every search ends, and a spotted ball lands free
// on the cloth.
TEST(Spot, EverySearchEndsOnACrowdedTable) {
    for (Table t : {Table::Small, Table::Large}) {
        PoolRig r(t);
        Prep(r);
        cqPool& p = *r.pool;
        const double W = Dbl(p.m_HalfWidth), L = Dbl(p.m_HalfLength);
        ssRand rng(4242);
        for (int i = 0; i < 1500; ++i) {
            r.ClearBalls();
            // Balls packed near the long string (the worst case for the
            // searches), or anywhere.
            std::vector<std::pair<double, double>> placed;
            const int count = 8 + rng.Next() % 8;
            for (int n = 0; n < count; ++n) {
                for (int tries = 0; tries < 200; ++tries) {
                    const double x = (i & 1) ? (rng.Next() % 500) / 100.0 - 2.5 : (rng.Next() / 32767.0 * 2 - 1) * (W - 1);
                    const double z = (rng.Next() / 32767.0 * 2 - 1) * (L - 1);
                    bool ok = true;
                    for (auto& q : placed) ok = ok && std::hypot(q.first - x, q.second - z) >= 2.0;
                    if (!ok) continue;
                    placed.emplace_back(x, z);
                    r.Place(n, x, z);
                    break;
                }
            }
            // Spot the other balls one after another with each method.
            uint16_t mask = 0;
            for (int n = 1; n < 16; ++n)
                if (p.m_Layout[n].state == cqStateOffTable) mask |= cqBallBit(n);
            const int method = i % 3;
            if (method == 0) {
                p.m_GameType = cqGameStraight;
                p.m_Match.m_PocketedMask = mask;
                p.ReSpotPocketed();
            } else {
                for (int n = 1; n < 16; ++n) {
                    if (!(mask & cqBallBit(n))) continue;
                    if (method == 1) p.SpotBall(n);
                    else p.SpotBallOnLongString(n);
                }
            }
            for (int n = 0; n < 16; ++n) ASSERT_EQ(p.m_Layout[n].state, cqStateRest) << i;
            ASSERT_GE(MinPairD2(p), kTouch) << "layout " << i << " method " << method;
            ASSERT_TRUE(AllOnCloth(p)) << "layout " << i << " method " << method;
        }
    }
}

// ---------------------------------------------------------------------------
// Cue ball after a scratch.

TEST(CueBall, ReturnsToTheFourSpotsInTurn) {
    struct Case { Table t; double z0, z1; };
    for (Case c : {Case{Table::Small, -28.5, -24.5}, Case{Table::Large, -33.328125, -37.328125}}) {
        PoolRig r(c.t);
        Prep(r);
        cqPool& p = *r.pool;
        const std::pair<double, double> spots[4] = {{0, c.z0}, {4, c.z0}, {0, c.z1}, {4, c.z1}};
        for (int blocked = 0; blocked <= 4; ++blocked) {
            r.ClearBalls();
            for (int k = 0; k < blocked; ++k) r.Place(1 + k, spots[k].first, spots[k].second);
            // A pocketed ball's stored position holds no place.
            r.Place(9, 0, c.z0);
            p.m_Layout[9].state = cqStateOffTable;
            p.PlaceCueBall();
            EXPECT_EQ(p.m_Layout[0].state, cqStateRest);
            EXPECT_EQ(p.m_Layout[0].changed, 1);
            EXPECT_GE(MinPairD2(p), kTouch) << blocked;
            EXPECT_TRUE(AllOnCloth(p));
            if (blocked < 4) {
                EXPECT_EQ(p.m_Layout[0].pos[0], Fx(spots[blocked].first)) << blocked;
                EXPECT_EQ(p.m_Layout[0].pos[2], Fx(spots[blocked].second)) << blocked;
            } else {
                // The nearest free place by the kitchen spot, still behind
                // the head string.
                EXPECT_LT(p.m_Layout[0].pos[2], -(p.m_HalfLength >> 1));
            }
        }
    }
}

TEST(CueBall, AlwaysFindsAPlaceOnACrowdedKitchen) {
    PoolRig r;
        Prep(r);
    cqPool& p = *r.pool;
    // Fifteen balls packed round the kitchen spot.
    int n = 1;
    for (int row = -1; row <= 1 && n < 16; ++row)
        for (int col = -2; col <= 2 && n < 16; ++col) r.Place(n++, col * 2.0, -28.5 + row * 2.0);
    p.PlaceCueBall();
    EXPECT_GE(MinPairD2(p), kTouch);
    EXPECT_TRUE(AllOnCloth(p));
}
