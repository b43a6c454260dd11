// Collision responses, the scheduler's batches and the contact log, and the
// contact sounds.
#include <gtest/gtest.h>

#include <cmath>

#include "PoolTestUtil.h"

using namespace pooltest;

namespace {

void SetSpin(cqBallState& s, double wx, double wy, double wz) {
    const double l = std::sqrt(wx * wx + wy * wy + wz * wz);
    s.spin = Fx(l);
    s.axis[0] = l ? Q30(wx / l) : 0;
    s.axis[1] = l ? Q30(wy / l) : 0;
    s.axis[2] = l ? Q30(wz / l) : 0;
}

double Vx(const cqBallState& s) { return Dbl(s.speed) * DQ(s.dir[0]); }
double Vz(const cqBallState& s) { return Dbl(s.speed) * DQ(s.dir[2]); }

// Frame 0 of a rig from the layout, then hand-made ball states, then the
// segments.
void Begin(PoolRig& r) { r.pool->BeginSimulation(); }

}  // namespace

TEST(CushionResponse, HeadOnWithoutSpin) {
    PoolRig r;
    const int32_t n[3] = {0x40000000, 0, 0};
    for (double V : {10.0, 1.0, 0.05}) {
        cqBallState s = MovingBall(-18, 0, -1, 0, V);
        const int32_t vn = r.pool->BounceOff(s, n, r.pool->m_RailBounce);
        EXPECT_NEAR(Dbl(vn), V, 1e-4);
        // 0.6875 vn + 1.6875 x 0.25
        EXPECT_NEAR(Dbl(s.speed), 0.6875 * V + 0.421875, 1e-3) << V;
        EXPECT_NEAR(DQ(s.dir[0]), 1.0, 1e-6);
        EXPECT_EQ(s.dir[2], 0);
        EXPECT_GE(Dbl(s.speed), 0.42);
    }
}

TEST(CushionResponse, EnglishChangesTheRebound) {
    PoolRig r;
    const int32_t n[3] = {0x40000000, 0, 0};
    double exitVz[3];
    const double wy[3] = {-20, 0, 20};   // running, none, reverse
    for (int k = 0; k < 3; ++k) {
        cqBallState s = MovingBall(-18, 0, -1, 1, 20);
        SetSpin(s, 0, wy[k], 0);
        r.pool->BounceOff(s, n, r.pool->m_RailBounce);
        EXPECT_GT(Vx(s), 0);
        exitVz[k] = Vz(s);
    }
    EXPECT_GT(exitVz[0], exitVz[1]);
    EXPECT_GT(exitVz[1], exitVz[2]);
}

TEST(BallResponse, FullBallStunStopsTheCueBall) {
    PoolRig r;
    r.Place(0, 0, 0);
    r.Place(5, 0, 6);
    r.Aim(0, 1, 200);   // fast: still sliding (stunned) at the contact
    r.pool->StartShotWithPower(Fx(200));
    r.pool->FindNextEvent();
    ASSERT_EQ(r.pool->m_BatchBytes, 2u);
    EXPECT_EQ(r.pool->m_Batch[0].ball, 0);
    EXPECT_EQ(r.pool->m_Batch[0].partner, 5);
    r.pool->ProcessEvent();
    const cqBallState* f = r.pool->CurFrame();
    EXPECT_LT(Dbl(f[0].speed), 0.01);
    // It keeps the little follow it picked up while sliding to the ball.
    EXPECT_EQ(f[0].state, cqStateSliding);
    // The object ball takes 15/16 of the normal speed, straight on.
    const double arrival = 200 - 73.142857 * Sec(r.pool->m_SimTime);
    EXPECT_NEAR(Dbl(f[5].speed), arrival * 15 / 16, 0.05);
    EXPECT_NEAR(DQ(f[5].dir[2]), 1.0, 1e-6);
}

TEST(BallResponse, CutShotSendsObjectBallAlongTheNormal) {
    PoolRig r;
    r.pool->LoadRingFromLayout(0);
    cqBallState* f = r.pool->m_Ring;
    for (int i = 0; i < 16; ++i) f[i].state = cqStateOffTable;
    f[0] = MovingBall(0, 0, 0, 1, 50);
    f[3] = MovingBall(1.2, 1.6, 0, 1, 0);   // at 2.0, 37 degrees off line
    f[3].state = cqStateRest;
    Begin(r);
    std::memcpy(r.pool->NextFrame(), r.pool->CurFrame(), 16 * sizeof(cqBallState));
    r.pool->m_Batch[0] = {0, 3};
    r.pool->m_BatchBytes = 2;
    r.pool->m_ExactPairBytes = 2;
    r.pool->RespondBallPairs();
    const cqBallState* g = r.pool->NextFrame();
    EXPECT_NEAR(DQ(g[3].dir[0]), 0.6, 0.01);
    EXPECT_NEAR(DQ(g[3].dir[2]), 0.8, 0.01);
    // The cue ball goes off roughly at a right angle.
    EXPECT_LT(std::fabs(Vx(g[0]) * 0.6 + Vz(g[0]) * 0.8), 1.0);
}

TEST(BallResponse, OverlapSeparatedAndGrazingRemembered) {
    PoolRig r;
    r.pool->LoadRingFromLayout(0);
    cqBallState* f = r.pool->m_Ring;
    for (int i = 0; i < 16; ++i) f[i].state = cqStateOffTable;
    f[0] = MovingBall(0, 0, 0, 1, 30);
    f[7] = MovingBall(1.99, 0.05, 0, 1, 0);   // overlapping, nearly side by side: a graze
    f[7].state = cqStateRest;
    Begin(r);
    std::memcpy(r.pool->NextFrame(), r.pool->CurFrame(), 16 * sizeof(cqBallState));
    r.pool->m_Batch[0] = {0, 7};
    r.pool->m_BatchBytes = 2;
    r.pool->m_ExactPairBytes = 2;
    r.pool->m_HandledBytes = 0;
    r.pool->RespondBallPairs();
    const cqBallState* g = r.pool->NextFrame();
    const double d = std::hypot(Dbl(g[7].pos[0] - g[0].pos[0]), Dbl(g[7].pos[2] - g[0].pos[2]));
    EXPECT_NEAR(d, 2.0000305, 2e-5);
    EXPECT_EQ(r.pool->m_HandledBytes, 2u);
    EXPECT_TRUE(r.pool->InHandledList(uint16_t(0 | (7 << 8))));
}

// Two moving balls, against the pair rule worked in doubles: each takes
// 15/16 of the other's speed along the line of centres in place of its own,
// and the friction of the contact (mu = 0.0625 + vr / 16384) acts on each
// ball's contact-point velocity, a ball taking half of what acts on the
// other. Spinless balls: the contact-point velocity of a ball is its
// tangential speed laid along its own velocity's signs.
TEST(BallResponse, TwoMovingBallsMatchThePairRule) {
    struct Case {
        const char* what;
        double bx, bz;    // B's centre; A's is at the origin
        double va[2], vb[2];
    } cases[] = {
        {"head-on", 0, 2, {0, 40}, {0, -20}},
        {"a faster ball catching a slower one", 0, 2, {0, 50}, {0, 10}},
        {"across the line of centres", 1.2, 1.6, {18, 24}, {-15, 0}},
        {"both along the table's width", -2, 0, {-30, 4}, {12, -3}},
    };
    const auto sign = [](double v) { return v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The reference.
        const double len = std::hypot(c.bx, c.bz), n[2] = {c.bx / len, c.bz / len};
        const double vnA = c.va[0] * n[0] + c.va[1] * n[1], vnB = c.vb[0] * n[0] + c.vb[1] * n[1];
        const double kv = 2.0 / 7.0 * (0.0625 + std::fabs(vnB - vnA) / 16384.0);
        const double vtA = std::fabs(-c.va[0] * n[1] + c.va[1] * n[0]);
        const double vtB = std::fabs(-c.vb[0] * n[1] + c.vb[1] * n[0]);
        const double uA[2] = {std::fabs(n[1]) * vtA * sign(c.va[0]), std::fabs(n[0]) * vtA * sign(c.va[1])};
        const double uB[2] = {std::fabs(n[1]) * vtB * sign(c.vb[0]), std::fabs(n[0]) * vtB * sign(c.vb[1])};
        double wantA[2], wantB[2];
        for (int i = 0; i < 2; ++i) {
            wantA[i] = c.va[i] - kv * uA[i] + kv * uB[i] / 2 + (15.0 / 16.0 * vnB - vnA) * n[i];
            wantB[i] = c.vb[i] + kv * uA[i] / 2 - kv * uB[i] + (15.0 / 16.0 * vnA - vnB) * n[i];
        }
        // Parting after the contact: the separation guard has nothing to do.
        ASSERT_LT((wantA[0] - wantB[0]) * n[0] + (wantA[1] - wantB[1]) * n[1], 0.0);

        PoolRig r;
        r.pool->LoadRingFromLayout(0);
        cqBallState* f = r.pool->m_Ring;
        for (int i = 0; i < 16; ++i) f[i].state = cqStateOffTable;
        f[2] = MovingBall(0, 0, c.va[0], c.va[1], std::hypot(c.va[0], c.va[1]));
        f[9] = MovingBall(c.bx, c.bz, c.vb[0], c.vb[1], std::hypot(c.vb[0], c.vb[1]));
        Begin(r);
        std::memcpy(r.pool->NextFrame(), r.pool->CurFrame(), 16 * sizeof(cqBallState));
        r.pool->m_Batch[0] = {2, 9};
        r.pool->m_BatchBytes = 2;
        r.pool->m_ExactPairBytes = 2;
        r.pool->RespondBallPairs();
        const cqBallState* g = r.pool->NextFrame();
        EXPECT_NEAR(Vx(g[2]), wantA[0], 2e-3);
        EXPECT_NEAR(Vz(g[2]), wantA[1], 2e-3);
        EXPECT_NEAR(Vx(g[9]), wantB[0], 2e-3);
        EXPECT_NEAR(Vz(g[9]), wantB[1], 2e-3);
    }
}

TEST(BallResponse, SymmetricClusterGivesMirrorVelocities) {
    PoolRig r;
    r.pool->LoadRingFromLayout(0);
    cqBallState* f = r.pool->m_Ring;
    for (int i = 0; i < 16; ++i) f[i].state = cqStateOffTable;
    f[1] = MovingBall(0, 0, 0, 1, 100);
    f[2] = MovingBall(-1.0, 1.7320508, 0, 1, 0);
    f[3] = MovingBall(1.0, 1.7320508, 0, 1, 0);
    f[2].state = f[3].state = cqStateRest;
    Begin(r);
    std::memcpy(r.pool->NextFrame(), r.pool->CurFrame(), 16 * sizeof(cqBallState));
    r.pool->m_Batch[0] = {1, 2};
    r.pool->m_Batch[1] = {1, 3};
    r.pool->m_BatchBytes = 4;
    r.pool->m_ExactPairBytes = 4;
    r.pool->RespondBallPairs();
    const cqBallState* g = r.pool->NextFrame();
    EXPECT_NEAR(Vx(g[2]), -Vx(g[3]), 0.01);
    EXPECT_NEAR(Vz(g[2]), Vz(g[3]), 0.01);
    EXPECT_GT(Vz(g[2]), 10);
    EXPECT_EQ(g[2].state, cqStateSliding);
    // Energy does not grow.
    const double before = 100.0 * 100.0;
    double after = 0;
    for (int b : {1, 2, 3}) after += Dbl(g[b].speed) * Dbl(g[b].speed);
    EXPECT_LT(after, before);
}

// Extras within 1/16 s: the cue ball meets a ball and, a moment later, the
// ball touching it behind; only pairs whose centres are 2.0 to 2.06 apart
// in the built frame stay in the batch.
TEST(Scheduler, NearSimultaneousExtrasAreFiltered) {
    PoolRig r;
    r.Place(0, 0, 0);
    r.Place(1, 0, 10);
    r.Place(2, 0.3, 12.0);   // a later, separate contact
    r.Aim(0, 1, 300);
    r.pool->StartShotWithPower(Fx(300));
    r.pool->FindNextEvent();
    ASSERT_GE(r.pool->m_BatchBytes, 2u);
    EXPECT_EQ(r.pool->m_Batch[0].partner, 1);
    r.pool->ProcessEvent();
    // Ball 2 was not touching the cue ball at the contact: filtered out.
    EXPECT_EQ(r.pool->m_BatchBytes, 2u);
}

TEST(Scheduler, StateChangesShareABatchAndFramesCount) {
    PoolRig r;
    r.pool->LoadRingFromLayout(0);
    cqBallState* f = r.pool->m_Ring;
    for (int i = 0; i < 16; ++i) f[i].state = cqStateOffTable;
    f[4] = MovingBall(-5, 0, 0, 1, 10);
    f[6] = MovingBall(5, 0, 0, 1, 10);
    Begin(r);
    r.pool->FindNextEvent();
    ASSERT_EQ(r.pool->m_BatchBytes, 4u);
    EXPECT_EQ(r.pool->m_Batch[0].partner, 4);
    EXPECT_EQ(r.pool->m_Batch[1].partner, 6);
    EXPECT_EQ(r.pool->m_LastFrameNo, 0u);
    r.pool->ProcessEvent();
    EXPECT_EQ(r.pool->m_LastFrameNo, 1u);
    EXPECT_EQ(r.pool->m_CurRec, 16u);
    EXPECT_EQ(r.pool->CurFrame()[4].state, cqStateRolling);
    // A zero-time batch adds no frame.
    r.pool->m_NextDelta = 0;
    r.pool->m_BatchBytes = 0;
    r.pool->ProcessEvent();
    EXPECT_EQ(r.pool->m_LastFrameNo, 1u);
    // The record index wraps after 4080, the frame number after 255.
    r.pool->m_NextRec = 4080;
    r.pool->m_NextFrameNo = 255;
    r.pool->CommitFrame();
    EXPECT_EQ(r.pool->m_CurRec, 4080u);
    EXPECT_EQ(r.pool->m_NextRec, 0u);
    EXPECT_EQ(r.pool->m_NextFrameNo, 0u);
}

// Cue ball -> ball 3 -> cushion -> pocket: the contact log.
TEST(Scheduler, ContactLog) {
    PoolRig r;
    const double W = Dbl(r.pool->m_HalfWidth), L = Dbl(r.pool->m_HalfLength);
    // Ball 3 straight in front of the corner pocket (W, L); cue ball behind.
    r.Place(3, W - 4, L - 4);
    r.Place(0, W - 10, L - 10);
    r.Aim(1, 1, 60);
    r.pool->BeginShotLog();
    r.pool->StartShotWithPower(Fx(60));
    r.pool->RunShot(nullptr, nullptr);
    EXPECT_EQ(r.pool->m_FirstHit, 3);
    EXPECT_EQ(r.pool->m_PocketOf[3], 3);
    EXPECT_EQ(r.pool->m_RailAfterHit[3], 1);
    EXPECT_EQ(r.pool->CurFrame()[3].state, cqStateOffTable);
}

TEST(Sounds, LevelsDelaysAndMute) {
    EXPECT_EQ(cqPool::SoundLevel(Fx(31.9)), 0);
    EXPECT_EQ(cqPool::SoundLevel(Fx(40.0)), 1);
    EXPECT_EQ(cqPool::SoundLevel(Fx(100.0)), 2);
    EXPECT_EQ(cqPool::SoundLevel(-5), 0);
    EXPECT_EQ(cqPool::LoudnessStep(0), 63);
    EXPECT_EQ(cqPool::LoudnessStep(0x7FFFFFFF), 0);

    PoolRig r;
    r.pool->ResetPlayClock();
    r.pool->m_SimTime = cqSimPerSecond;   // a contact one second into the shot
    r.pool->PlayBallSound(Fx(40));
    r.pool->PlayRailSound(Fx(100));
    r.pool->PlayPocketSound(0);
    r.pool->PlayCueSound(Fx(10));
    // They wait until the simulation has passed them, then go out together.
    EXPECT_TRUE(r.sink.calls.empty());
    r.pool->SendSounds(true);
    ASSERT_EQ(r.sink.calls.size(), 4u);
    EXPECT_EQ(r.sink.calls[0], std::make_pair(2, 250));
    EXPECT_EQ(r.sink.calls[1], std::make_pair(9, 250));
    EXPECT_EQ(r.sink.calls[2], std::make_pair(10, 250 + 31 + 1));
    EXPECT_EQ(r.sink.calls[3], std::make_pair(4, 1));
    // A contact already shown plays at once.
    r.clock.now += 2000;
    r.pool->PlayBallSound(0);
    r.pool->SendSounds(true);
    EXPECT_EQ(r.sink.calls.back().second, 1);
    r.pool->m_Mute = 1;
    r.pool->PlayBallSound(Fx(100));
    r.pool->PlayCueSound(Fx(100));
    r.pool->SendSounds(true);
    EXPECT_EQ(r.sink.calls.size(), 5u);
}

TEST(Pocket, PocketedBallKeepsItsFramePositionAndShowsZero) {
    PoolRig r;
    r.Place(0, 0, 0);
    r.Aim(-1, 0, 40);
    r.pool->StartShot();
    r.pool->RunShot(nullptr, nullptr);
    const cqBallState& s = r.pool->CurFrame()[0];
    EXPECT_EQ(s.state, cqStateOffTable);
    EXPECT_NE(s.pos[0], 0);   // where it was captured
    r.pool->SeekPlayback(0x7FFF0000u);
    EXPECT_EQ(r.pool->m_Layout[0].pos[0], 0);
    EXPECT_EQ(r.pool->m_Layout[0].state, cqStateOffTable);
    // The cue, rail-free pocket sounds were queued.
    bool pocketSound = false;
    for (auto& c : r.sink.calls) pocketSound |= c.first >= 10;
    EXPECT_TRUE(pocketSound);
}
