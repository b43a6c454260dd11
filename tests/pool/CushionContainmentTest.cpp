// Balls stay on the cloth: regression cases of balls that ended inside a
// cushion or inside another ball, and the seeded soak of whole racks over
// both tables and all six games.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ShotSoak.h"

using namespace pooltest;

namespace {

// Runs the shot aimed in the rig and returns the first fault of a frame
// (with the solver's tolerance) or of the final layout (strict).
std::string RunChecked(PoolRig& r) {
    cqPool& p = *r.pool;
    p.m_Mute = 1;
    p.StartShotWithPower(p.m_Match.power);
    struct Ctx { std::string fault; } ctx;
    p.RunShot(
        [](void* c, const cqPool& pool, bool) {
            Ctx& x = *static_cast<Ctx*>(c);
            if (x.fault.empty()) x.fault = CheckFrame(pool, pool.CurFrame(), 0.07);
        },
        &ctx);
    const std::string fault = CheckFrame(p, p.CurFrame(), 1.0 / 4096);
    if (!fault.empty()) return fault;
    if (!ctx.fault.empty()) return "during the shot: " + ctx.fault;
    if (p.m_ForcedStop) return "stopped by a safety limit";
    return "";
}

// A large table after a break: balls 3 and 6 roll off side by side, 6 a
// little faster and gaining on 3 at about 0.2 radii per second. Before the
// mend their slow contact went unseen, 6 sank 0.19 radii into 3 until 3
// reached the foot cushion, and the overlap resolved there pushed 3 into
// the cushion (z = 43.64), from where the next stroke drove it off the table.
void RackFootCushionCase(PoolRig& r) {
    const double x[10] = {-2.3380584716796875, -0.0294189453125, 2.017913818359375, -0.101287841796875,
                          1.0351409912109375, 1.0102081298828125, -1.051055908203125, -1.01470947265625,
                          -2.7908477783203125, 0};
    const double z[10] = {20.441513061523438, 22.167755126953125, 25.689773559570312, 29.331878662109375,
                          27.436996459960938, 23.948684692382812, 27.421875, 23.953125,
                          25.687454223632812, 25.6875};
    for (int n = 0; n < 10; ++n) r.Place(n, x[n], z[n]);
    r.Aim(-0.35935827903449535, -0.93319967016577721, 416);
}

}  // namespace

TEST(CushionContainment, SlowlyConvergingBallsMeetBeforeTheFootCushion) {
    PoolRig r(Table::Large);
    RackFootCushionCase(r);
    EXPECT_EQ(RunChecked(r), "");
    // The follow-up: every ball left on the table struck hard towards the
    // nearest end cushion stays on the table.
    TakeFinalLayout(*r.pool);
    for (int b = 0; b < 10; ++b) {
        if (r.pool->m_Layout[b].state == cqStateOffTable) continue;
        SCOPED_TRACE("follow-up on ball " + std::to_string(b));
        PoolRig f(Table::Large);
        f.Place(0, Dbl(r.pool->m_Layout[b].pos[0]), Dbl(r.pool->m_Layout[b].pos[2]));
        f.Aim(0.3, r.pool->m_Layout[b].pos[2] >= 0 ? 1 : -1, 300);
        EXPECT_EQ(RunChecked(f), "");
    }
}

// A ball left beyond a rail limit by any means is met by that cushion at
// once when it moves on towards it, rolling or sliding, instead of running
// through the cushion.
TEST(CushionContainment, BallBeyondTheRailLimitStillMeetsTheCushion) {
    struct Case { Table table; double x, z, dx, dz, power, tipY; };
    const Case cases[] = {
        {Table::Large, -8.419296264648438, 43.64056396484375, 0.3, 1.0, 300, 0.0},   // sliding away
        {Table::Large, -8.419296264648438, 43.64056396484375, 0.0, 1.0, 1.0, 0.4},   // slow, soon rolling
        {Table::Small, 18.03, 5.0, 1.0, 0.2, 120, 0.0},
        {Table::Small, -5.0, -37.2, 0.1, -1.0, 60, -0.5},
    };
    for (const Case& c : cases) {
        PoolRig r(c.table);
        r.Place(0, c.x, c.z);
        r.Aim(c.dx, c.dz, c.power, 0, c.tipY);
        SCOPED_TRACE(testing::Message() << "from " << c.x << "," << c.z);
        const std::string fault = RunChecked(r);
        EXPECT_EQ(fault, "");
    }
}

// The short soak: every game racked on both tables and played out.
TEST(CushionContainment, SoakOfWholeRacksKeepsBallsOnTheCloth) {
    int racks = 2;
    if (const char* env = std::getenv("CQX_SOAK_RACKS")) racks = std::max(1, std::atoi(env));
    const SoakStats st = RunSoak(20261214u, racks, 40);
    for (const std::string& f : st.faults) ADD_FAILURE() << f;
    EXPECT_GT(st.shots, 6 * 2 * racks * 5);
    std::printf("soak: %d shots, %d events, at most %d in one shot, %d forced stops\n", st.shots, st.events,
                st.maxEvents, st.forced);
}
