// The rules of the scheduler that decide what happens at one instant: which
// contacts share a batch when their times tie, which contacts the shot log
// records before the cue ball's first hit, and when a contact of two moving
// balls is grazing (so the pair is not taken again at the same instant).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "PoolTestUtil.h"

using namespace pooltest;

namespace {

constexpr uint32_t kNow = 5000000;

// A rig at simulation time kNow with the balls of `states` on the table
// (ball n in states[n]; off the table beyond) and no predictions: every own
// event and pair entry says "none".
struct Instant {
    PoolRig r;
    cqPool& p = *r.pool;
    explicit Instant(const std::vector<uint8_t>& states) {
        p.LoadRingFromLayout(0);
        cqBallState* f = p.CurFrame();
        for (int n = 0; n < 16; ++n) {
            f[n].state = n < int(states.size()) ? states[n] : uint8_t(cqStateOffTable);
            f[n].pos[0] = Fx(-15 + 2.5 * n);
            f[n].pos[2] = 0;
            p.m_Own[n] = {cqTimeNone, uint16_t(n), 1};
            for (int m = 0; m < 16; ++m) p.m_PairRow[n][m] = cqTimeNoContact;
        }
        p.m_SimTime = kNow;
        p.m_HandledBytes = 0;
    }
    void Own(int ball, uint32_t delta, int partner) { p.m_Own[ball] = {kNow + delta, uint16_t(partner), 1}; }
    void Pair(int a, int b, uint32_t delta) { p.m_PairRow[a][b] = kNow + delta; }
    // The batch as "ball:partner" words.
    std::string Batch() const {
        std::string s;
        for (uint32_t i = 0; i < p.m_BatchBytes / 2; ++i)
            s.append(i ? " " : "").append(std::to_string(p.m_Batch[i].ball)).append(":").append(
                std::to_string(p.m_Batch[i].partner));
        return s;
    }
};

constexpr uint8_t R = cqStateRest, S = cqStateSpinning, Ro = cqStateRolling, Sl = cqStateSliding;

}  // namespace

// ---- ties ---------------------------------------------------------------------------

TEST(ScheduleTies, WhichContactsShareAnInstant) {
    struct Case {
        const char* what;
        std::vector<uint8_t> states;
        std::vector<std::vector<uint32_t>> own;    // {ball, delta, partner}
        std::vector<std::vector<uint32_t>> pairs;  // {a, b, delta}
        const char* batch;
        uint32_t delta;
    };
    const Case cases[] = {
        {"state changes at one delta share a batch", {Sl, Sl, Ro}, {{0, 700, 0}, {1, 700, 1}, {2, 900, 2}}, {},
         "0:0 1:1", 700},
        {"table contacts at one delta share a batch", {Sl, Ro}, {{0, 700, cqElemCushionLeft}, {1, 700, 20}}, {},
         "0:16 1:20", 700},
        {"a table contact tying a state change waits", {Sl, Ro}, {{0, 700, 0}, {1, 700, cqElemCushionLeft}}, {},
         "0:0", 700},
        {"a table contact strictly earlier wins", {Sl, Ro}, {{0, 700, 0}, {1, 699, cqElemCushionLeft}}, {},
         "1:16", 699},
        {"a pair tying a state change waits", {Sl, R}, {{0, 700, 0}}, {{0, 1, 700}}, "0:0", 700},
        {"a pair tying a table contact waits", {Sl, R}, {{0, 700, 21}}, {{0, 1, 700}}, "0:21", 700},
        {"a pair strictly earlier wins", {Sl, R}, {{0, 700, 21}}, {{0, 1, 699}}, "0:1", 699},
        {"still partners of the first ball share a batch", {Sl, R, S, R}, {}, {{0, 1, 500}, {0, 2, 500}, {0, 3, 500}},
         "0:1 0:2 0:3", 500},
        {"a tie of another moving ball is dropped", {Sl, R, Ro, R}, {}, {{0, 1, 500}, {2, 3, 500}}, "0:1", 500},
        {"a tie with a moving partner replaces the batch", {Sl, R, Ro}, {}, {{0, 1, 500}, {0, 2, 500}}, "0:2", 500},
        {"after a moving partner no tie joins", {Sl, Ro, R}, {}, {{0, 1, 500}, {0, 2, 500}}, "0:1", 500},
        {"a moving pair is read from the lower ball only", {Ro, Sl, R}, {}, {{1, 0, 300}, {0, 2, 500}}, "0:2", 500},
        {"a spinning ball has no pairs, only its own event", {R, S}, {{1, 900, 1}}, {{1, 0, 10}}, "1:1", 900},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Instant in(c.states);
        for (const auto& o : c.own) in.Own(int(o[0]), o[1], int(o[2]));
        for (const auto& pr : c.pairs) in.Pair(int(pr[0]), int(pr[1]), pr[2]);
        in.p.SelectEarliestEvents();
        EXPECT_EQ(in.Batch(), c.batch);
        EXPECT_EQ(in.p.m_NextDelta, c.delta);
    }
}

// ---- the shot log before the first hit -----------------------------------------------

TEST(ScheduleLog, CushionsBeforeTheFirstHitAreNotRecorded) {
    Instant in({Sl, R, R, R, R});
    cqPool& p = in.p;
    p.BeginShotLog();
    auto log = [&](std::vector<cqContact> batch) {
        for (size_t i = 0; i < batch.size(); ++i) p.m_Batch[i] = batch[i];
        p.m_BatchBytes = uint32_t(batch.size() * 2);
        p.LogContacts();
    };
    auto flagged = [&] {
        std::string s;
        for (int n = 0; n < 16; ++n)
            if (p.m_RailAfterHit[n]) s += std::to_string(n) + " ";
        return s;
    };
    // The cue ball kisses a cushion, a jaw and a jaw point first; an object
    // ball another ball knocked drops: none of it counts yet.
    log({{0, cqElemCushionLeft}});
    log({{0, cqElemJawFace + 3}});
    log({{0, cqElemJawPoint + 7}});
    log({{4, cqElemPocket + 2}});
    EXPECT_EQ(p.m_FirstHit, 0);
    EXPECT_EQ(flagged(), "");
    EXPECT_EQ(p.m_PocketOf[4], 2);   // the pocket is logged all the same
    // Another ball's contact is not the cue ball's first hit.
    log({{3, 2}});
    EXPECT_EQ(p.m_FirstHit, 0);
    // The first hit, then cushions count, the cue ball's own too.
    log({{0, 2}, {0, 3}});
    EXPECT_EQ(p.m_FirstHit, 2);
    EXPECT_EQ(flagged(), "");
    log({{2, cqElemCushionFar}, {0, cqElemCushionRight}});
    log({{3, cqElemPocket + 5}});
    EXPECT_EQ(flagged(), "0 2 3 ");
    EXPECT_EQ(p.m_PocketOf[3], 5);
    log({{0, 1}});
    EXPECT_EQ(p.m_FirstHit, 2);   // never changes after
}

// The same through a whole shot: the cue ball banks off the side cushion into
// ball 1, and neither ball reaches a cushion afterwards, which is a foul in
// every game that needs a rail after the hit.
TEST(ScheduleLog, BankShotIntoABallRecordsNoRail) {
    PoolRig r;
    r.Place(0, 13, -10);
    r.Place(1, 15.37, -1.86);
    r.Aim(1, 1, 20);
    r.pool->BeginShotLog();
    r.pool->StartShotWithPower(Fx(20));
    struct Probe {
        int railsBefore = 0, railsAfter = 0;
        bool ballHit = false;
    } probe;
    r.pool->RunShot(
        [](void* ctx, const cqPool& p, bool final) {
            if (final) return;
            auto* pr = static_cast<Probe*>(ctx);
            for (uint32_t i = 0; i < p.m_BatchBytes / 2; ++i) {
                const cqContact& c = p.m_Batch[i];
                if (c.partner == c.ball) continue;
                if (c.partner < 16) pr->ballHit = true;
                else if (pr->ballHit) pr->railsAfter++;
                else pr->railsBefore++;
            }
        },
        &probe);
    ASSERT_GE(probe.railsBefore, 1);   // the bank
    ASSERT_TRUE(probe.ballHit);
    ASSERT_EQ(probe.railsAfter, 0) << "the layout no longer shows the case";
    EXPECT_EQ(r.pool->m_FirstHit, 1);
    for (int n = 0; n < 16; ++n) EXPECT_EQ(r.pool->m_RailAfterHit[n], 0) << n;
}

// ---- grazing contacts of two moving balls ----------------------------------------------

namespace {

// A rolling ball at (x, z) with velocity (vx, vz).
cqBallState Moving(double x, double z, double vx, double vz) {
    cqBallState s = MovingBall(x, z, vx, vz, std::hypot(vx, vz));
    s.state = cqStateRolling;
    return s;
}

// Ball 0 at the origin and ball 1 at (2, 0) (the normal is +x), moving as
// given; returns whether the response found the contact grazing.
bool MovingPairGrazes(double vax, double vaz, double vbx, double vbz) {
    PoolRig r;
    cqPool& p = *r.pool;
    p.LoadRingFromLayout(0);
    cqBallState* f = p.m_Ring;
    for (int i = 0; i < 16; ++i) f[i].state = cqStateOffTable;
    f[0] = Moving(0, 0, vax, vaz);
    f[1] = Moving(2, 0, vbx, vbz);
    p.BeginSimulation();
    std::memcpy(p.NextFrame(), p.CurFrame(), 16 * sizeof(cqBallState));
    p.m_Batch[0] = {0, 1};
    p.m_BatchBytes = 2;
    p.m_ExactPairBytes = 2;
    p.m_HandledBytes = 0;
    p.RespondBallPairs();
    // The entry is always written; the list grows only for a graze.
    EXPECT_EQ(p.m_Handled[0], uint16_t(0 | (1 << 8)));
    return p.m_HandledBytes == 2;
}

}  // namespace

TEST(MovingPairGraze, CountOrRelativeSpeedDecides) {
    struct Case {
        const char* what;
        double vax, vaz, vbx, vbz;
        bool grazing;
    };
    const Case cases[] = {
        // Both balls approach along the normal: a full hit.
        {"head on", 10, 0, -10, 0, false},
        // A runs into B, which runs away more slowly: a full hit from behind.
        {"from behind", 10, 0, 4, 0, false},
        // Side by side, both running along z: no normal speed at all.
        {"side by side", 0, 10, 0, -10, true},
        // Each ball's approach is at most 1/16 of its own speed (A 0.6 of 10,
        // B 0 of 10): grazing by the count, although the normal relative
        // speed 0.6 is above 1/16 of |dvx| + |dvz| (0.6 + 0 = 0.0375).
        {"both glance", 0.6, 10, 0, 10, true},
        // A's approach 0.7 is above 1/16 of its speed 10.02, B's is 0:
        // the count is 1 and the relative rule decides: 0.7 against
        // (0.7 + 20) / 16 = 1.29: grazing.
        {"one glances, fast passing", 0.7, 10, 0, -10, true},
        // The same approach with B running alongside: 0.7 against
        // (0.7 + 0) / 16: not grazing.
        {"one glances, running together", 0.7, 10, 0, 10, false},
        // B runs away along the normal faster than A approaches: its
        // -vnB = -8 counts, A's 1.0 of speed 1.0 does not; relative
        // 7 against (7 + 0)/16: not grazing.
        {"runs away", 1, 0, 8, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MovingPairGrazes(c.vax, c.vaz, c.vbx, c.vbz), c.grazing);
    }
}

// A grazing pair handled at one instant is not selected again at delta 0,
// while a pair of other balls at the same instant still is; any positive
// step forgets it.
TEST(MovingPairGraze, HandledPairIsSkippedOnlyAtDeltaZero) {
    Instant in({Ro, Sl, Sl, R});
    in.Pair(0, 1, 0);
    in.Pair(2, 3, 0);
    in.p.m_Handled[0] = uint16_t(0 | (1 << 8));
    in.p.m_HandledBytes = 2;
    in.p.SelectEarliestEvents();
    EXPECT_EQ(in.Batch(), "2:3");
    EXPECT_EQ(in.p.m_HandledBytes, 2u);   // a zero step keeps the list
    // At a positive delta the same pair is taken and the list is emptied.
    Instant later({Ro, Sl});
    later.Pair(0, 1, 40);
    later.p.m_Handled[0] = uint16_t(0 | (1 << 8));
    later.p.m_HandledBytes = 2;
    later.p.SelectEarliestEvents();
    EXPECT_EQ(later.Batch(), "0:1");
    EXPECT_EQ(later.p.m_HandledBytes, 0u);
}
