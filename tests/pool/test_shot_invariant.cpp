// Whole-shot invariants over seeded random shots on both tables: every shot
// ends with every ball at rest or pocketed, balls never overlap beyond the
// solver's tolerance, never leave the table except into a pocket, balls
// nobody touched stay put, and energy rises only by small bounded amounts.
// Also the bit-exact fingerprint of a set of shots.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "PoolTestUtil.h"

using namespace pooltest;

namespace {

// Collects what one shot shows frame by frame through CheckHook: which balls any batch involved,
// whether a ball strayed off the cloth outside a pocket area, the closest centres of any two
// balls, and the largest energy rise beyond the allowance. Only the first stray is reported.
struct ShotCheck {
    const cqPool* pool = nullptr;
    double W = 0, L = 0;
    // Each ball's position before the shot, filled by the caller from the layout. It is compared
    // exactly against the final frame for balls no batch involved.
    int32_t start[16][3];
    bool touched[16] = {};
    double energy = 0;
    // Starts at 2.0, where two balls of radius 1 just touch; the cloth bound below uses the same
    // radius, as W - 1.
    double worstOverlap = 2.0;   // smallest centre distance seen
    double worstRise = 0;        // largest energy rise of one event beyond the slack
    std::string failure;
    int frames = 0;

    // Weighs spin squared by 0.4 against speed squared, with no mass factor. Off-table balls add
    // nothing, so a pocketed ball lowers the total and cannot count as a rise.
    static double Energy(const cqBallState* f) {
        double e = 0;
        for (int i = 0; i < 16; ++i) {
            if (f[i].state == cqStateOffTable) continue;
            const double v = Dbl(f[i].speed), w = Dbl(f[i].spin);
            e += v * v + 0.4 * w * w;
        }
        return e;
    }

    // Called once per frame by the shot hook. A batch entry marks its ball; it marks its partner
    // only below 16, because higher partners are table elements such as cushions and pockets, not
    // balls.
    void Check(const cqPool& p) {
        const cqBallState* f = p.CurFrame();
        ++frames;
        for (uint32_t i = 0; i < p.m_BatchBytes / 2; ++i) {
            touched[p.m_Batch[i].ball] = true;
            if (p.m_Batch[i].partner < 16) touched[p.m_Batch[i].partner] = true;
        }
        for (int a = 0; a < 16; ++a) {
            if (f[a].state == cqStateOffTable) continue;
            const double x = Dbl(f[a].pos[0]), z = Dbl(f[a].pos[2]);
            // The centre may come no closer than one radius to the cushion line, with 1e-4 of
            // slack for fixed-point rounding.
            const bool inside = std::fabs(x) <= W - 1 + 1e-4 && std::fabs(z) <= L - 1 + 1e-4;
            // The side-pocket channel between its two jaws.
            bool inMouth = std::fabs(z) <= 2.6953125 + 1.0 && std::fabs(x) <= W + 3.0;
            for (int k = 0; k < 6; ++k) {
                const double px = Dbl(p.m_PocketCentre[k][0]), pz = Dbl(p.m_PocketCentre[k][2]);
                // A centre within 4.6 of any of the six pocket centres is also allowed.
                if ((x - px) * (x - px) + (z - pz) * (z - pz) <= 4.6 * 4.6) inMouth = true;
            }
            // Only the earliest stray is kept, so the message names where the shot first went
            // wrong.
            if (!inside && !inMouth && failure.empty())
                failure = "ball " + std::to_string(a) + " off the cloth at " + std::to_string(x) + "," +
                          std::to_string(z);
            // Each pair is visited once (b > a); off-table balls are skipped on both sides.
            for (int b = a + 1; b < 16; ++b) {
                if (f[b].state == cqStateOffTable) continue;
                const double dx = Dbl(f[b].pos[0]) - x, dz = Dbl(f[b].pos[2]) - z;
                const double d = std::sqrt(dx * dx + dz * dz);
                if (d < worstOverlap) worstOverlap = d;
            }
        }
        const double e = Energy(f);
        // The allowance is 5% of the previous frame's energy plus 4; for example 100 allows up to
        // 109, so 110 gives a rise of 1. Because worstRise starts at 0, only excesses are
        // recorded, and each frame is compared with the one before it, not with the start.
        const double rise = e - (energy * 1.05 + 4.0);
        if (rise > worstRise) worstRise = rise;
        energy = e;
    }
};

// The final flag is ignored, so the last frame is checked like any other.
void CheckHook(void* ctx, const cqPool& p, bool final) {
    (void)final;
    static_cast<ShotCheck*>(ctx)->Check(p);
}

struct RandomShot : CueDraw {
    double dx, dz;
};

RandomShot MakeShot(ssRand& rng) {
    RandomShot s;
    // Scales one draw by 2π/32768 into an aim angle. The direction is drawn before the cue
    // parameters; changing that order shifts every later draw and the recorded hash.
    const double ang = rng.Next() / 32768.0 * 6.283185307179586;
    s.dx = std::cos(ang);
    s.dz = std::sin(ang);
    static_cast<CueDraw&>(s) = DrawCue(rng, 3.0);
    return s;
}

// An order-dependent combine: mixing the same values in another order gives a different hash.
uint64_t Mix(uint64_t h, uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h;
}

}  // namespace

class ShotInvariants : public ::testing::TestWithParam<Table> {};

TEST_P(ShotInvariants, RandomShotsKeepInvariants) {
    const Table table = GetParam();
    // A fixed seed per table keeps every run of the 250 shots reproducible.
    ssRand rng(table == Table::Small ? 12345 : 54321);
    int forced = 0;
    double worstOverlap = 2.0, worstRise = 0;
    for (int shot = 0; shot < 250; ++shot) {
        PoolRig r(table);
        const double W = Dbl(r.pool->m_HalfWidth), L = Dbl(r.pool->m_HalfLength);
        // The ball count is drawn on every shot, even when the rack is used, so the random stream
        // stays aligned from shot to shot.
        const int count = 1 + rng.Next() % 15;
        if (shot % 5 == 0) RackNine(r, L);
        else RandomLayout(r, rng, count, W, L);
        const RandomShot s = MakeShot(rng);
        r.Aim(s.dx, s.dz, s.power, s.tipX, s.tipY, s.elevation);
        r.pool->BeginShotLog();
        r.pool->StartShotWithPower(r.pool->m_Match.power);

        ShotCheck check;
        check.pool = r.pool.get();
        check.W = W;
        check.L = L;
        for (int i = 0; i < 16; ++i)
            for (int k = 0; k < 3; ++k) check.start[i][k] = r.pool->m_Layout[i].pos[k];
        check.energy = ShotCheck::Energy(r.pool->CurFrame());
        // The cue ball is marked touched up front because the cue strike moves it without any
        // batch entry.
        check.touched[0] = true;
        const int events = r.pool->RunShot(CheckHook, &check);
        SCOPED_TRACE("shot " + std::to_string(shot));

        // Reaching the event cap would mean the shot never settled by itself.
        EXPECT_LT(events, cqMaxEventsPerShot);
        if (r.pool->m_ForcedStop) ++forced;
        EXPECT_TRUE(check.failure.empty()) << check.failure;
        const cqBallState* f = r.pool->CurFrame();
        for (int i = 0; i < 16; ++i) {
            EXPECT_TRUE(f[i].state == cqStateRest || f[i].state == cqStateOffTable) << "ball " << i;
            // Positions are compared as raw fixed-point values, so even a one-unit drift of an
            // untouched ball fails.
            if (!check.touched[i] && r.pool->m_Layout[i].state != cqStateOffTable) {
                EXPECT_EQ(f[i].pos[0], check.start[i][0]) << "untouched ball " << i << " moved";
                EXPECT_EQ(f[i].pos[2], check.start[i][2]) << "untouched ball " << i << " moved";
            }
            // A ball that starts on the table and ends off it must have a pocket index of 0 or
            // more recorded by the shot log.
            if (r.pool->m_Layout[i].state != cqStateOffTable && f[i].state == cqStateOffTable) {
                EXPECT_GE(r.pool->m_PocketOf[i], 0) << "pocketed ball " << i << " has no pocket";
            }
        }
        if (check.worstOverlap < worstOverlap) worstOverlap = check.worstOverlap;
        if (check.worstRise > worstRise) worstRise = check.worstRise;
        // Overlap may reach 0.07, the tolerance of the solver.
        EXPECT_GE(check.worstOverlap, 2.0 - 0.07);
        // A positive worstRise means some frame went past its allowance.
        EXPECT_LE(check.worstRise, 0.0);
    }
    EXPECT_EQ(forced, 0);
    std::printf("closest centres %.5f, worst energy rise beyond slack %.3f\n", worstOverlap, worstRise);
}

INSTANTIATE_TEST_SUITE_P(BothTables, ShotInvariants, ::testing::Values(Table::Small, Table::Large));

// The final layouts of a fixed set of shots, hashed. The constant was
// recorded once from this code; any change of the physics, or a difference
// between builds (optimisation level, sanitizers), changes it.
TEST(ShotDeterminism, FinalLayoutsHashToRecordedValue) {
    uint64_t h = 0;
    ssRand rng(777);
    for (int shot = 0; shot < 60; ++shot) {
        const Table table = shot % 2 ? Table::Large : Table::Small;
        PoolRig r(table);
        const double W = Dbl(r.pool->m_HalfWidth), L = Dbl(r.pool->m_HalfLength);
        if (shot % 6 == 0) RackNine(r, L);
        else RandomLayout(r, rng, 1 + rng.Next() % 15, W, L);
        const RandomShot s = MakeShot(rng);
        r.Aim(s.dx, s.dz, s.power, s.tipX, s.tipY, s.elevation);
        r.pool->StartShotWithPower(r.pool->m_Match.power);
        // Mixed in order: event count, final simulation time, then each ball's state, its three
        // position words and its four quaternion words, each taken as 32 bits.
        h = Mix(h, uint64_t(r.pool->RunShot(nullptr, nullptr)));
        h = Mix(h, r.pool->m_SimTime);
        const cqBallState* f = r.pool->CurFrame();
        for (int i = 0; i < 16; ++i) {
            h = Mix(h, f[i].state);
            for (int k = 0; k < 3; ++k) h = Mix(h, uint32_t(f[i].pos[k]));
            for (int k = 0; k < 4; ++k) h = Mix(h, uint32_t(f[i].quat[k]));
        }
    }
    std::printf("layout hash 0x%016llx\n", static_cast<unsigned long long>(h));
    EXPECT_EQ(h, 0x73b4107fe3b38ae5ull);
}

// Two rolling balls can first separate and then converge before either
// stops; Newton from 0 alone does not see that contact. Count how often the
// outcome of ordinary shots depends on it.
TEST(ShotDeterminism, RollingPairsNeedFullSolverRarely) {
    int differ = 0, total = 0;
    double closestNewtonOnly = 2.0;
    // Both passes restart from seed 2024; the second one plays the same shots at 0.3 of their
    // power.
    for (int pass = 0; pass < 2; ++pass) {
        ssRand rng(2024);
        for (int shot = 0; shot < 300; ++shot) {
            const Table table = shot % 2 ? Table::Large : Table::Small;
            uint64_t h[2] = {0, 0};
            for (int mode = 0; mode < 2; ++mode) {
                // Both modes draw from a copy of the master generator, so they see the same layout
                // and shot. After mode 1 the master takes the copy's state, and the next shot
                // continues from there.
                ssRand local = rng;
                PoolRig r(table);
                // Mode 0 leaves the full rolling-pair solver off, which is the Newton-only case
                // whose closest centres are reported.
                r.pool->m_FullSolverRolling = uint8_t(mode);
                const double W = Dbl(r.pool->m_HalfWidth), L = Dbl(r.pool->m_HalfLength);
                RandomLayout(r, local, 1 + local.Next() % 15, W, L);
                const RandomShot s = MakeShot(local);
                r.Aim(s.dx, s.dz, s.power * (pass ? 0.3 : 1.0), s.tipX, s.tipY, s.elevation);
                r.pool->StartShotWithPower(r.pool->m_Match.power);
                // Has no pool and no start positions; only the closest centres are read back.
                ShotCheck check;
                check.W = W;
                check.L = L;
                r.pool->RunShot(CheckHook, &check);
                if (mode == 0 && check.worstOverlap < closestNewtonOnly) closestNewtonOnly = check.worstOverlap;
                const cqBallState* f = r.pool->CurFrame();
                // Only the final x and z positions are hashed, so the two modes count as different
                // only when a ball ends somewhere else.
                for (int i = 0; i < 16; ++i) h[mode] = Mix(Mix(h[mode], uint32_t(f[i].pos[0])), uint32_t(f[i].pos[2]));
                if (mode == 1) rng = local;
            }
            ++total;
            if (h[0] != h[1]) ++differ;
        }
    }
    std::printf("shots whose outcome depends on the rolling-pair solver: %d of %d; closest centres with Newton only %.4f\n",
                differ, total, closestNewtonOnly);
    // Up to a tenth of all shots from both passes may depend on the solver.
    EXPECT_LE(differ, total / 10);
}

// The silent entry points give the same shot as the played one: the
// computer player's strike record and the cue controls agree, and the
// computer-simulation flag changes orientations only.
TEST(ShotDeterminism, EntryPointsAndSimulationFlagAgree) {
    ssRand rng(99);
    for (int shot = 0; shot < 20; ++shot) {
        PoolRig a, b, c;
        // All three rigs get identical layouts from copies of one generator; the shot itself is
        // then drawn from the state after the layout.
        ssRand la = rng, lb = rng, lc = rng;
        RandomLayout(a, la, 9, 19, 38);
        RandomLayout(b, lb, 9, 19, 38);
        RandomLayout(c, lc, 9, 19, 38);
        rng = la;
        const RandomShot s = MakeShot(rng);
        a.Aim(s.dx, s.dz, s.power, s.tipX, s.tipY, s.elevation);
        a.pool->StartShot();
        const int ea = a.pool->RunShot(nullptr, nullptr);

        cqShotParams p;
        p.power = a.pool->m_Match.power;
        p.elevation = a.pool->m_Match.elevation;
        // Aim and side english are passed with the opposite sign to the m_Match fields, vertical
        // english with the same sign; the cue offsets are zero.
        p.aimX = -a.pool->m_Match.aimDir[0];
        p.aimZ = -a.pool->m_Match.aimDir[2];
        p.englishX = -a.pool->m_Match.tip[0];
        p.englishY = a.pool->m_Match.tip[1];
        p.cueX = p.cueZ = 0;
        b.pool->StartShotFromParams(p);
        const int eb = b.pool->RunShot(nullptr, nullptr);

        c.Aim(s.dx, s.dz, s.power, s.tipX, s.tipY, s.elevation);
        // Flag on for rig c. It is then compared only on state, position and orientation: its
        // orientation must equal its starting layout.
        c.pool->m_CompSim = 1;
        c.pool->StartShotWithPower(c.pool->m_Match.power);
        const int ec = c.pool->RunShot(nullptr, nullptr);

        EXPECT_EQ(ea, eb);
        EXPECT_EQ(ea, ec);
        EXPECT_EQ(a.pool->m_SimTime, b.pool->m_SimTime);
        EXPECT_EQ(a.pool->m_SimTime, c.pool->m_SimTime);
        for (int i = 0; i < 16; ++i) {
            const cqBallState &fa = a.pool->CurFrame()[i], &fb = b.pool->CurFrame()[i], &fc = c.pool->CurFrame()[i];
            EXPECT_EQ(std::memcmp(&fa, &fb, sizeof fa), 0) << i;
            EXPECT_EQ(fa.state, fc.state);
            EXPECT_EQ(std::memcmp(fa.pos, fc.pos, sizeof fa.pos), 0) << i;
            EXPECT_EQ(std::memcmp(fc.quat, c.pool->m_Layout[i].quat, sizeof fc.quat), 0) << i;
        }
        // Only the played shot sounds the cue strike (the callers of the
        // silent entry points mute the contacts themselves).
        auto cueStrikes = [](const RecordingSink& sink) {
            int n = 0;
            // Counts sink calls whose first value is 4 to 6, the codes this test takes as a cue
            // strike.
            for (auto& call : sink.calls) n += call.first >= 4 && call.first <= 6;
            return n;
        };
        EXPECT_EQ(cueStrikes(a.sink), 1);
        EXPECT_EQ(cueStrikes(b.sink), 0);
        EXPECT_EQ(cueStrikes(c.sink), 0);
    }
}

// Between events, the layouts playback shows never let two balls pass
// through each other: sampled inside every frame, centres stay apart.
TEST(ShotDeterminism, NoPassThroughBetweenFrames) {
    ssRand rng(4711);
    double closest = 2.0;
    for (int shot = 0; shot < 120; ++shot) {
        const Table table = shot % 2 ? Table::Large : Table::Small;
        PoolRig r(table);
        const double W = Dbl(r.pool->m_HalfWidth), L = Dbl(r.pool->m_HalfLength);
        if (shot % 4 == 0) RackNine(r, L);
        else RandomLayout(r, rng, 3 + rng.Next() % 13, W, L);
        const RandomShot s = MakeShot(rng);
        r.Aim(s.dx, s.dz, s.power, s.tipX, s.tipY, s.elevation);
        cqPool& p = *r.pool;
        p.StartShotWithPower(p.m_Match.power);
        // Runs the shot by hand, in the same order RunShot's steps are called here: find the next
        // batch, log it, process it, until no batch remains or the guard reaches the event cap.
        for (int guard = 0; guard < cqMaxEventsPerShot; ++guard) {
            // The record before the event, from which the frame is sampled.
            const uint32_t prevRec = p.m_CurRec;
            p.FindNextEvent();
            if (!p.m_HaveBatch) break;
            const uint32_t delta = p.m_NextDelta;
            p.LogContacts();
            p.ProcessEvent();
            // Restarts the buffered-frame count at 1 before it reaches 256.
            if (p.m_FramesBuffered >= 256) p.m_FramesBuffered = 1;
            // Frames shorter than 64 time units are not sampled.
            if (delta < 64) continue;
            for (int k = 1; k < 4; ++k) {
                // Samples at 1/4, 1/2 and 3/4 of the step; for delta 1000 that is 250, 500 and
                // 750. The 64-bit product keeps delta * k from overflowing. The sample is written
                // into m_Layout.
                p.GetBallsAtTime(prevRec, uint32_t(uint64_t(delta) * k / 4));
                for (int a = 0; a < 16; ++a) {
                    if (p.m_Layout[a].state == cqStateOffTable) continue;
                    for (int b = a + 1; b < 16; ++b) {
                        if (p.m_Layout[b].state == cqStateOffTable) continue;
                        const double d = std::hypot(Dbl(p.m_Layout[a].pos[0] - p.m_Layout[b].pos[0]),
                                                    Dbl(p.m_Layout[a].pos[2] - p.m_Layout[b].pos[2]));
                        closest = std::min(closest, d);
                        // 1.9 allows a little interpenetration between events, but not two balls
                        // passing through each other.
                        EXPECT_GE(d, 1.9) << "shot " << shot << " balls " << a << "," << b;
                    }
                }
            }
        }
    }
    std::printf("closest centres inside frames %.4f\n", closest);
}
