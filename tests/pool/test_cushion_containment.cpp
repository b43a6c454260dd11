// Balls stay on the cloth: regression cases of balls that ended inside a
// cushion or inside another ball, and the seeded soak of whole racks over
// both tables and all six games.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <vector>

#include "ShotSoak.h"

using namespace pooltest;

namespace {

// Runs the shot aimed in the rig and returns the first fault of a recorded
// frame (with the solver's tolerance) or of the final layout (strict).
// With a pair (a, b) given, also the closest their centres came in any
// frame.
std::string RunChecked(PoolRig& r, int a = -1, int b = -1, double* closest = nullptr) {
    cqPool& p = *r.pool;
    p.m_Mute = 1;
    p.StartShotWithPower(p.m_Match.power);
    ShotWatch ctx;
    ctx.a = a;
    ctx.b = b;
    p.RunShot(ShotWatch::Hook, &ctx);
    if (closest) *closest = ctx.closest;
    const std::string fault = CheckFrame(p, p.CurFrame(), kSoakRounding);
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
    // The follow-up: the cue ball driven hard at ball 3 from that layout,
    // and every ball left on the table struck alone towards the nearest end
    // cushion, all stay on the table.
    TakeFinalLayout(*r.pool);
    {
        SCOPED_TRACE("follow-up at ball 3");
        PoolRig f(Table::Large);
        for (int b = 0; b < 10; ++b) f.pool->m_Layout[b] = r.pool->m_Layout[b];
        const cqBallLayout &cue = f.pool->m_Layout[0], &three = f.pool->m_Layout[3];
        f.Aim(Dbl(three.pos[0]) - Dbl(cue.pos[0]), Dbl(three.pos[2]) - Dbl(cue.pos[2]), 300);
        EXPECT_EQ(RunChecked(f), "");
    }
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

namespace {

// A shot the soak found at fault, kept in raw units: the layout before the
// stroke and the stroke as the cue controls hold it.
struct SoakCase {
    const char* what;
    Table table;
    std::vector<std::array<int32_t, 3>> balls;   // {n, x, z}
    int32_t aimX, aimZ, tipX, tipY, power;
    uint32_t elevation;
    int a, b;   // a pair that must never come closer than a diameter, or -1
};

const SoakCase kSoakCases[] = {
    // Ball 5 glances off 7 (listed as handled at that instant), then 2
    // drives 7 back into 5 at the same instant: the handled listing hid the
    // new contact and 7 ran 0.52 radii deep into 5.
    {"a grazed pair met again at the same instant", Table::Large,
     {{0, -5434, -2094831}, {1, -283, 1455820}, {2, -131072, 1683456}, {3, -197118, 1797613},
      {4, 131564, 1683233}, {5, 65536, 1797120}, {6, -65536, 1569792}, {7, -65536, 1797120},
      {8, 65684, 1569624}, {9, 196608, 1797120}, {10, 0, 1683456}},
     -13221569, -1073660419, -8101, -32820, 9303287, 0, 5, 7},
    // After the break 13 and 15 roll off together, first parting, then
    // closing: Newton from 0 alone never saw them meet.
    {"two rolling balls that part and then close", Table::Large,
     {{0, 0, -2184192}, {1, 482, 1455811}, {2, -262419, 1910850}, {3, 262568, 1910847},
      {4, 65536, 1569792}, {5, -65536, 1797120}, {6, -196941, 1796933}, {7, -65536, 1569792},
      {8, 196608, 1797120}, {9, 0, 1910784}, {10, 65536, 1797120}, {11, -131072, 1910784},
      {12, 131301, 1911250}, {13, 131217, 1683503}, {14, -131302, 1683367}, {15, 0, 1683456}},
     -829229423, 682129070, 1941, 11565, 23613473, 0, 13, 15},
    // Ball 5, knocked into the side pocket's mouth, bounces off the jaw
    // point and runs along the mouth: a cushion contact found for later
    // spared the jaw points, and 5 ran into the side cushion.
    {"a ball in a pocket mouth meets the far jaw point", Table::Small,
     {{0, -483770, -434058}, {2, 30433, -1317888}, {4, 855544, -1705936}, {5, -601637, 1939486},
      {6, 704932, -461382}, {7, -781960, 1892412}, {8, -538538, -1814089}, {9, 879981, -308996},
      {10, 775360, 2390204}, {11, 492696, 2119254}, {14, 1028704, 1090519}},
     170662647, -1060092338, 536, -895, 39153284, 5159, -1, -1},
    // The cue ball swerves into a jaw point: Newton's first step overshot
    // the contact on the bending path and the overlap was accepted.
    {"a swerving ball meets a jaw point on time", Table::Small,
     {{0, -786913, -2241030}, {2, -1157319, -2198149}, {4, 1052211, 1300301}, {5, -382370, 350824},
      {10, -654343, -2360413}},
     -717498197, 798822785, -13158, 41924, 22929999, 0, -1, -1},
    // The cue ball strikes 1, bounces off the foot cushion into it again at
    // the same instant and, spinning, slides on pressed against it: the gap
    // that opened was too thin to show, the solver gave the pair up and the
    // two sank 0.12 radii into each other.
    {"a pair pressed together by a sliding ball's spin", Table::Large,
     {{0, 367810, 2294670}, {1, -1313479, 2772780}, {2, -1162392, -2651369}, {3, -1377105, 2621721},
      {4, -1280070, -1252145}, {5, 1029727, 2783339}, {6, -824243, 1979089}},
     1013180103, -355510314, 15349, 4801, 2987886, 0, 0, 1},
    // Ball 3 rolls up on the cue ball 4.8 s ahead; so far ahead the rounding
    // of the 24.8 terms let Newton's last step land at f = -72, below the
    // -64 it accepted, and the pair was given up: 3 ran 0.27 radii into 0.
    {"a contact far ahead that Newton oversteps", Table::Large,
     {{0, 1115370, 210125}, {1, 914079, -270574}, {2, -1300526, 1759930}, {3, 1356016, 797577},
      {5, -575012, -737529}, {6, -21448, 556881}, {7, -616771, -1263660}, {8, -746346, 1816741},
      {9, -1122805, 2044985}, {11, 1254496, -2039566}, {12, -129867, 1981481}, {13, -863754, 1703148},
      {14, -600170, -595429}, {15, -507398, 1506004}},
     -554086973, -919733184, 25883, 25824, 10810498, 0, 0, 3},
    // The cue ball, with heavy swerve, curves through the side pocket's
    // mouth: the far end cushion, found first, spared the jaw points, and
    // the ball ran on behind the side cushion.
    {"a swerving ball curving through a side pocket's mouth", Table::Small,
     {{0, 977694, -886383}, {1, 1154352, 1840390}, {2, -847592, 790146}, {3, 1153266, -1493958},
      {4, -672421, 2336960}, {5, -546525, -1386597}, {6, -73169, 1354383}, {7, 1130220, -636176},
      {8, 219857, -136432}},
     1029925488, 303603349, 29244, 34687, 34639610, 6667, -1, -1},
};

}  // namespace

TEST(CushionContainment, ShotsTheSoakFoundAtFault) {
    for (const SoakCase& c : kSoakCases) {
        SCOPED_TRACE(c.what);
        PoolRig r(c.table);
        for (const auto& b : c.balls) {
            cqBallLayout& l = r.pool->m_Layout[b[0]];
            l.pos[0] = b[1];
            l.pos[2] = b[2];
            l.state = cqStateRest;
        }
        cqMatchState& m = r.pool->m_Match;
        m.aimDir[0] = c.aimX;
        m.aimDir[2] = c.aimZ;
        m.tip[0] = c.tipX;
        m.tip[1] = c.tipY;
        m.power = c.power;
        m.elevation = c.elevation;
        double closest = 1e9;
        EXPECT_EQ(RunChecked(r, c.a, c.b, &closest), "");
        if (c.a >= 0) {
            EXPECT_GE(closest, 2.0 - kSoakRounding);
        }
    }
}

// The short soak: every game racked on both tables and played out.
TEST(CushionContainment, SoakOfWholeRacksKeepsBallsOnTheCloth) {
    int racks = 2;
    uint32_t seed = 20261214u;
    if (const char* env = std::getenv("CQX_SOAK_RACKS")) racks = std::max(1, std::atoi(env));
    if (const char* env = std::getenv("CQX_SOAK_SEED")) seed = uint32_t(std::strtoul(env, nullptr, 10));
    const SoakStats st = RunSoak(seed, racks, 40);
    for (const std::string& f : st.faults) ADD_FAILURE() << f;
    EXPECT_GT(st.shots, 6 * 2 * racks * 5);
    std::printf("soak: %d shots, %d events, at most %d in one shot, %d forced stops\n", st.shots, st.events,
                st.maxEvents, st.forced);
}
