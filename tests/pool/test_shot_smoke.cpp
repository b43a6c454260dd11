// Whole shots from start to rest: a stun shot, a break, a pot.
#include <gtest/gtest.h>

#include <cstdio>

#include "PoolTestUtil.h"

using namespace pooltest;

namespace {

// Trace hook for RunShot: silent on the final call and unless CQX_POOL_TRACE is set; otherwise one
// line with the simulated time in seconds, the next delta and each (ball, partner) pair of the
// batch, taking m_BatchBytes / 2 entries.
void PrintHook(void* ctx, const cqPool& p, bool final) {
    (void)ctx;
    if (final) return;
    if (std::getenv("CQX_POOL_TRACE") == nullptr) return;
    std::printf("t=%.4f delta=%u:", Sec(p.m_SimTime), p.m_NextDelta);
    for (uint32_t i = 0; i < p.m_BatchBytes / 2; ++i)
        std::printf(" (%d,%d)", p.m_Batch[i].ball, p.m_Batch[i].partner);
    std::printf("\n");
}

}  // namespace

TEST(ShotSmoke, StunShotOnEmptyTableStops) {
    PoolRig r;
    r.Place(0, 0, -20);
    r.Aim(0, 1, 20);
    r.pool->StartShotWithPower(r.pool->m_Match.power);
    const int events = r.pool->RunShot(PrintHook, nullptr);
    EXPECT_GT(events, 1);
    const cqBallState& b = r.pool->CurFrame()[0];
    EXPECT_EQ(b.state, cqStateRest);
    // slide for P/256 s, then roll at 5/7 P: 28.55 radii in all.
    EXPECT_NEAR(Dbl(b.pos[2]) + 20, 28.55, 0.05);
}

// Broken at power 400, the nine-ball rack must give more than ten events, end without the forced
// stop and leave all 16 balls at rest or off the table.
TEST(ShotSmoke, NineBallBreakEnds) {
    PoolRig r;
    RackNine(r, 38.0);
    r.Aim(0, 1, 400);
    r.pool->StartShotWithPower(r.pool->m_Match.power);
    const int events = r.pool->RunShot(PrintHook, nullptr);
    EXPECT_GT(events, 10);
    EXPECT_FALSE(r.pool->m_ForcedStop);
    for (int i = 0; i < 16; ++i) {
        const uint8_t s = r.pool->CurFrame()[i].state;
        EXPECT_TRUE(s == cqStateRest || s == cqStateOffTable) << i;
    }
}
