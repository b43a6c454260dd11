// The game object's clock, constants and text tables, and the table
// geometry of both table sizes.
#include <gtest/gtest.h>

#include <cmath>

#include "PoolTestUtil.h"
#include "base/ssString.h"

using namespace pooltest;

TEST(GameObject, ClockCountsFourMillisecondTicks) {
    PoolRig r;
    cqPool& p = *r.pool;
    r.clock.now = 5000;
    p.InitClock();
    EXPECT_EQ(p.GetTicks(), 0u);
    r.clock.now += 1000;
    EXPECT_EQ(p.GetTicks(), 250u);
    p.ResetPlayClock();
    EXPECT_EQ(p.GetPlayTicks(), 0u);
    r.clock.now += 400;
    EXPECT_EQ(p.GetPlayTicks(), 100u);
    // Slow motion doubles the tick length per step of k.
    p.SetTimeScale(1);
    EXPECT_EQ(p.GetPlayTicks(), 50u);
    // A scale that would not fit the 8-bit factor is kept at the slowest one
    // (no division by zero).
    for (int k : {7, 8, 31, 40, -3}) {
        p.SetTimeScale(k);
        EXPECT_NE(p.m_TimeScale, 0) << k;
        (void)p.GetPlayTicks();
    }
    p.SetTimeScale(0);
    EXPECT_EQ(p.GetPlayTicks(), 100u);
    // The application clock wraps; the game clock follows it.
    r.clock.now = 0xFFFFFF00u;
    p.InitClock();
    r.clock.now += 0x200;
    EXPECT_EQ(p.GetTicks(), 0x80u);
}

TEST(GameObject, PhysicsConstantsAndTables) {
    cqPool p;
    EXPECT_EQ(p.m_SlideSpinRate, 11983725);
    EXPECT_EQ(p.m_HalfSlideSpinRate, 5991862);
    EXPECT_EQ(p.m_SlideDecel, 4793490);
    EXPECT_EQ(p.m_HalfSlideDecel, 2396745);
    EXPECT_EQ(p.m_TwoPi, 411774);
    EXPECT_EQ(WStrCmp(p.m_ResultBanner[0], u"MATCH OVER"), 0);
    EXPECT_EQ(WStrCmp(p.m_ResultBanner[6], u"MATCH OVER"), 0);
    EXPECT_EQ(WStrCmp(p.m_ResultReason[11], u"Ball not hit"), 0);
    EXPECT_EQ(WStrLen(p.m_ControlStateName[13]), 32u);
    EXPECT_EQ(WStrCmp(p.m_Hints[1][2], u"Call Shot"), 0);
    EXPECT_EQ(WStrCmp(p.m_Hints[0][2], u"Move Ball"), 0);
    EXPECT_EQ(p.m_ScoreLadder2[16], 125);
    EXPECT_EQ(p.m_MakeChanceScale[17], 0x28000000u);
    EXPECT_EQ(p.m_Match.strokeParam, 4096u);
}

class TableGeometry : public ::testing::TestWithParam<Table> {};

TEST_P(TableGeometry, JawsCushionsAndPockets) {
    PoolRig r(GetParam());
    const cqPool& p = *r.pool;
    const double W = Dbl(p.m_HalfWidth), L = Dbl(p.m_HalfLength);
    EXPECT_EQ(p.m_RailMinX, 0x10000 - p.m_HalfWidth);
    EXPECT_EQ(p.m_RailMaxZ, p.m_HalfLength - 0x10000);
    EXPECT_EQ(p.m_CaptureRadiusSq, uint64_t(0x24000) * 0x24000);
    for (int i = 0; i < 12; ++i) {
        const double nx = DQ(p.m_JawNormal[i][0]), nz = DQ(p.m_JawNormal[i][2]);
        EXPECT_NEAR(nx * nx + nz * nz, 1.0, 1e-6) << i;
        // The normal points into the table from the jaw point.
        const double jx = Dbl(p.m_JawPoint[i][0]), jz = Dbl(p.m_JawPoint[i][2]);
        EXPECT_LT(std::fabs(jx + nx * 0.5), W + 1e-9) << i;
        EXPECT_LT(std::fabs(jz + nz * 0.5), L + 1e-9) << i;
        // The offset line is one radius out along the normal.
        EXPECT_NEAR(Dbl(p.m_JawLine[i][0]) - jx, nx, 1e-4);
        EXPECT_NEAR(Dbl(p.m_JawLine[i][2]) - jz, nz, 1e-4);
    }
    // Each cushion span ends within 2 raw units of a radius from its jaw
    // points, so no ball slips between a cushion and a jaw.
    const int32_t sideEnd = p.m_HalfLength - 206078, sideStart = 176638;
    EXPECT_TRUE(p.InSideCushionSpan(sideEnd));
    EXPECT_FALSE(p.InSideCushionSpan(sideEnd + 1));
    EXPECT_TRUE(p.InSideCushionSpan(-sideStart));
    EXPECT_FALSE(p.InSideCushionSpan(sideStart - 1));
    EXPECT_FALSE(p.InSideCushionSpan(0));   // the side-pocket gap
    EXPECT_TRUE(p.InEndCushionSpan(p.m_HalfWidth - 206078));
    EXPECT_FALSE(p.InEndCushionSpan(p.m_HalfWidth - 206077));
    // Pockets.
    EXPECT_EQ(p.m_PocketCentre[0][0], -(p.m_HalfWidth + 57344));
    EXPECT_EQ(p.m_PocketCentre[3][2], p.m_HalfLength + 57344);
    EXPECT_EQ(p.m_PocketCentre[5][0], p.m_HalfWidth + 188416);
    EXPECT_EQ(p.m_PocketCentre[5][2], 0);
    // Drawing data follows the size.
    EXPECT_EQ(p.m_CushionCentre[1][2], -p.m_HalfLength / 2);
    EXPECT_EQ(p.m_CushionEnds[4][1][0], p.m_HalfWidth - 0x10100);
    EXPECT_EQ(p.m_CushionJawNormals[0][0][0], p.m_JawNormal[5][0]);
}

INSTANTIATE_TEST_SUITE_P(BothTables, TableGeometry, ::testing::Values(Table::Small, Table::Large));

// A room change rebuilds every derived point.
TEST(TableGeometryChange, SmallToLargeMovesEverything) {
    PoolRig r(Table::Small);
    const int32_t oldJaw = r.pool->m_JawPoint[11][0], oldPocket = r.pool->m_PocketCentre[3][2];
    SetTable(*r.pool, Table::Large);
    EXPECT_NE(r.pool->m_JawPoint[11][0], oldJaw);
    EXPECT_NE(r.pool->m_PocketCentre[3][2], oldPocket);
    EXPECT_EQ(r.pool->m_RailMaxX, 1456128 - 0x10000);
}

// Rolling straight at the middle of a side cushion: contact at x = W - 1;
// aimed at the side pocket: no cushion, the ball drops.
TEST(TableGeometryChange, RollingContacts) {
    for (Table t : {Table::Small, Table::Large}) {
        PoolRig r(t);
        const double W = Dbl(r.pool->m_HalfWidth), L = Dbl(r.pool->m_HalfLength);
        r.Place(0, 0, L / 2);
        r.Aim(1, 0, 30);
        r.pool->StartShotWithPower(Fx(30));
        r.pool->FindNextEvent();
        // First the slide ends; go on until the first table contact.
        for (int guard = 0; guard < 10 && r.pool->m_Batch[0].partner == 0; ++guard) {
            r.pool->LogContacts();
            r.pool->ProcessEvent();
            r.pool->FindNextEvent();
        }
        EXPECT_EQ(r.pool->m_Batch[0].partner, cqElemCushionRight);
        r.pool->ProcessEvent();
        EXPECT_EQ(r.pool->CurFrame()[0].pos[0], r.pool->m_RailMaxX);

        PoolRig s(t);
        s.Place(0, 0, 0);
        s.Aim(-1, 0, 40);
        s.pool->BeginShotLog();
        s.pool->StartShotWithPower(Fx(40));
        s.pool->RunShot(nullptr, nullptr);
        EXPECT_EQ(s.pool->CurFrame()[0].state, cqStateOffTable);
        EXPECT_EQ(s.pool->m_PocketOf[0], 4);
        (void)W;
    }
}

// A ball running along a side cushion into the corner reaches the rail line
// beyond the cushion's span: it meets the corner jaw or drops, never the
// cushion there.
TEST(TableGeometryChange, CornerJawInsteadOfCushion) {
    for (Table t : {Table::Small, Table::Large}) {
        PoolRig r(t);
        const double W = Dbl(r.pool->m_HalfWidth), L = Dbl(r.pool->m_HalfLength);
        r.Place(0, W - 1.5, L - 12);
        r.Aim(0.05, 1, 60);
        r.pool->StartShotWithPower(Fx(60));
        int first = -1;
        for (int guard = 0; guard < 20 && first < 0; ++guard) {
            r.pool->FindNextEvent();
            ASSERT_TRUE(r.pool->m_HaveBatch);
            const int partner = r.pool->m_Batch[0].partner;
            if (partner >= 16) first = partner;
            r.pool->ProcessEvent();
        }
        EXPECT_TRUE(first == cqElemJawFace + 10 || first == cqElemJawPoint + 10 || first == cqElemPocket + 3)
            << first;
        // Where it met the rail line, z lies beyond the cushion's span.
        EXPECT_GT(Dbl(r.pool->CurFrame()[0].pos[2]), L - 3.14453125 - 1.0);
    }
}
