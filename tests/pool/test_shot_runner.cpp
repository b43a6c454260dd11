// The silent shot runner behind cqx-shot agrees with what playback shows:
// the same first ball hit, the same pockets, the same final layout; its
// contact list is ordered and consistent with the pocketed balls.
#include <gtest/gtest.h>

#include <cmath>

#include "PoolTestUtil.h"
#include "pool/ShotRunner.h"

using namespace pooltest;

TEST(ShotRunner, MatchesPlayback) {
    ssRand rng(8080);
    for (int shot = 0; shot < 40; ++shot) {
        const bool large = shot % 2;
        PoolRig r(large ? Table::Large : Table::Small);
        const double W = Dbl(r.pool->m_HalfWidth), L = Dbl(r.pool->m_HalfLength);
        if (shot % 4 == 0) RackNine(r, L);
        else RandomLayout(r, rng, 1 + rng.Next() % 15, W, L);
        const double ang = rng.Next() / 32768.0 * 6.283185307179586;
        const double power = 5 + rng.Next() % 400;
        const double side = (rng.Next() % 100 - 50) / 100.0, height = (rng.Next() % 100 - 50) / 100.0;

        cqShotInput in;
        in.large = large;
        for (int n = 0; n < 16; ++n) {
            in.on[n] = r.pool->m_Layout[n].state != cqStateOffTable;
            in.x[n] = Dbl(r.pool->m_Layout[n].pos[0]);
            in.z[n] = Dbl(r.pool->m_Layout[n].pos[2]);
        }
        in.power = power;
        in.aimX = std::cos(ang);
        in.aimZ = std::sin(ang);
        in.side = side;
        in.height = height;
        cqShotResult res;
        std::string error;
        ASSERT_TRUE(cqRunShot(in, res, &error)) << error;

        // The same shot through playback, as the game plays it.
        r.Aim(in.aimX, in.aimZ, power, -side, -height);
        r.pool->BeginShotLog();
        r.pool->BeginPlayback();
        int result = 0;
        for (int i = 0; i < 100000 && result != -1; ++i) {
            r.clock.now += 32;
            result = r.pool->StepPlayback();
        }
        ASSERT_EQ(result, -1);
        SCOPED_TRACE(testing::Message() << "shot " << shot);
        EXPECT_EQ(res.firstHit, r.pool->m_FirstHit ? r.pool->m_FirstHit : -1);
        int pocketContacts = 0;
        double lastT = 0;
        for (const cqShotContact& c : res.contacts) {
            EXPECT_GE(c.t, lastT);
            lastT = c.t;
            EXPECT_NE(c.ball, c.partner);
            if (c.partner >= 22 && c.partner < 28) ++pocketContacts;
        }
        EXPECT_LE(lastT, res.time);
        int pocketed = 0;
        for (const cqShotBall& b : res.balls) {
            const cqBallLayout& l = r.pool->m_Layout[b.n];
            if (b.pocketed) {
                ++pocketed;
                EXPECT_EQ(b.pocket, r.pool->m_PocketOf[b.n]);
                // The cue ball is put back on the table when the shot ends.
                if (b.n != 0) {
                    EXPECT_EQ(l.state, cqStateOffTable);
                }
            } else {
                EXPECT_EQ(l.state, cqStateRest);
                EXPECT_EQ(Fx(b.x), l.pos[0]);
                EXPECT_EQ(Fx(b.z), l.pos[2]);
            }
        }
        EXPECT_EQ(pocketed, pocketContacts);
    }
}

TEST(ShotRunner, RefusesWhatCannotBePlayed) {
    cqShotInput in;
    cqShotResult res;
    std::string error;
    in.power = 10;
    EXPECT_FALSE(cqRunShot(in, res, &error));   // no cue ball
    in.on[0] = true;
    in.aimX = in.aimZ = 0;
    EXPECT_FALSE(cqRunShot(in, res, &error));
    in.aimZ = 1;
    in.power = 700;
    EXPECT_FALSE(cqRunShot(in, res, &error));
    in.power = 10;
    in.side = 0.9;
    in.height = 0.9;
    EXPECT_FALSE(cqRunShot(in, res, &error));
    in.side = in.height = 0;
    // Overlapping balls are played and reported.
    in.on[1] = true;
    in.x[1] = 0.5;
    in.z[1] = 0.5;
    EXPECT_TRUE(cqRunShot(in, res, &error)) << error;
    EXPECT_FALSE(res.warnings.empty());
}

// Any layout gets an answer: overlapping balls, balls beyond the cushions'
// reach, balls in a pocket mouth; every shot ends with every ball at rest
// or pocketed.
TEST(ShotRunner, AnswersForAnyLayout) {
    ssRand rng(5150);
    int forced = 0;
    for (int shot = 0; shot < 200; ++shot) {
        cqShotInput in;
        in.large = shot % 2;
        const double W = in.large ? 22.21875 : 19.0, L = in.large ? 44.4375 : 38.0;
        const int count = 2 + rng.Next() % 15;
        for (int n = 0; n < count; ++n) {
            in.on[n] = true;
            in.x[n] = (rng.Next() / 32767.0 * 2 - 1) * (W + 1.5);
            in.z[n] = (rng.Next() / 32767.0 * 2 - 1) * (L + 1.5);
            if (n > 0 && rng.Next() % 4 == 0) {   // pile onto the previous ball
                in.x[n] = in.x[n - 1] + (rng.Next() % 300 - 150) / 100.0;
                in.z[n] = in.z[n - 1] + (rng.Next() % 300 - 150) / 100.0;
            }
        }
        in.power = 1 + rng.Next() % 640;
        in.aimX = rng.Next() - 16384.0;
        in.aimZ = rng.Next() - 16384.0;
        in.side = (rng.Next() % 140 - 70) / 100.0;
        in.height = (rng.Next() % 140 - 70) / 100.0;
        if (in.side * in.side + in.height * in.height >= 0.95) in.side = 0;
        in.elevationDeg = rng.Next() % 60;
        cqShotResult res;
        std::string error;
        ASSERT_TRUE(cqRunShot(in, res, &error)) << error;
        EXPECT_LT(res.events, cqMaxEventsPerShot);
        EXPECT_LT(res.time, 100.0);
        forced += res.forcedStop;
    }
    // Piled-up layouts may need the safety limit now and then, never often.
    EXPECT_LE(forced, 10);
    std::printf("messy layouts stopped by a safety limit: %d of 200\n", forced);
}
