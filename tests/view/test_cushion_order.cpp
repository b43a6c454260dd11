// Balls at the cushions and near the camera. A ball pressed against a
// cushion shows in front of the rail when the camera looks at it from the
// table's side, and the rail hides it when the camera looks over that rail
// from outside the table; which of the two the picture shows is read off
// the pixels at the ball's centre. A ball is listed for drawing only beyond
// the near limit and only while its disc overlaps the frame.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "view/cqTableScene.h"

namespace {

constexpr int32_t kOne = 0x10000;  // a ball radius, 16.16

// Only `ball` on the table, at rest at (x, z).
void PlaceOnly(cqPool& p, int ball, int32_t x, int32_t z)
{
    for (cqBallLayout& b : p.m_Layout)
        b.state = cqStateOffTable;
    p.m_Layout[ball].state = cqStateRest;
    p.m_Layout[ball].pos[0] = x;
    p.m_Layout[ball].pos[1] = 0;
    p.m_Layout[ball].pos[2] = z;
}

void EmptyTable(cqPool& p)
{
    for (cqBallLayout& b : p.m_Layout)
        b.state = cqStateOffTable;
}

// A scene with the ball and one without, on the same screen.
class CushionOrder : public ::testing::Test {
protected:
    void SetUp() override
    {
        cqTableScene::Options o;
        o.data = CQX_TEST_DATA;
        std::string err;
        ASSERT_TRUE(withBall.Open(o, err)) << err;
        o.installPlatform = false;
        ASSERT_TRUE(without.Open(o, err)) << err;
    }

    // Both scenes drawn whole from the same orbit around the ball.
    void Draw(int32_t yaw, int32_t pitch, int32_t distance, const int32_t ball[3])
    {
        for (cqTableScene* s : {&withBall, &without}) {
            s->SetOrbit(yaw, pitch, distance, ball);
            s->pool->m_Scene.forceFull = 1;
            s->Render();
        }
    }

    // The frame's projection of the balls alone: the room's world
    // transform, as the frame sets it, then the draw list.
    void ProjectBalls()
    {
        withBall.display.SetTransform(ssTransformWorld, &withBall.room.m_Matrix);
        withBall.pool->ProjectBalls();
    }

    cqTableScene withBall, without;
};

// The 3 x 3 pixels about the listed ball's centre: how many of them the
// ball changed.
int ChangedAtCentre(const cqTableScene& a, const cqTableScene& b)
{
    const cqSceneState& s = a.pool->m_Scene;
    if (s.count != 1)
        return -1;
    const int cx = s.list[0]->screenX >> 16, cy = s.list[0]->screenY >> 16;
    const int w = a.display.m_Width, h = a.display.m_Height;
    int changed = 0;
    for (int y = cy - 1; y <= cy + 1; ++y)
        for (int x = cx - 1; x <= cx + 1; ++x)
            if (x >= 0 && y >= 0 && x < w && y < h)
                changed += a.display.m_BackBuffer[static_cast<size_t>(y) * w + x] !=
                           b.display.m_BackBuffer[static_cast<size_t>(y) * w + x];
    return changed;
}

TEST_F(CushionOrder, ABallAgainstACushionIsHiddenOnlyFromOutsideThatRail)
{
    const int32_t W = withBall.pool->m_HalfWidth, L = withBall.pool->m_HalfLength;
    // Each cushion (both ends, and each side on both halves of the table),
    // the ball touching it, and the yaw of an orbit that puts the camera
    // outside the table beyond that cushion.
    struct Cushion {
        const char* name;
        int32_t x, z;
        int32_t outsideYaw;
    } const cushions[] = {
        {"-z end", 0, -L + kOne, 0},
        {"+z end", 0, L - kOne, 0x20000},
        {"+x side, -z half", W - kOne, -L / 2, 0x30000},
        {"+x side, +z half", W - kOne, L / 2, 0x30000},
        {"-x side, -z half", -W + kOne, -L / 2, 0x10000},
        {"-x side, +z half", -W + kOne, L / 2, 0x10000},
    };
    for (const Cushion& c : cushions) {
        PlaceOnly(*withBall.pool, 0, c.x, c.z);
        EmptyTable(*without.pool);
        const int32_t ball[3] = {c.x, 0, c.z};

        // Low, from outside: the ray to the ball's centre passes through the
        // cushion, which covers it.
        Draw(c.outsideYaw, -0x1400, 12 * kOne, ball);
        const int32_t* cam = withBall.pool->m_Camera.pos;
        ASSERT_TRUE(cam[0] < -W || cam[0] > W || cam[2] < -L || cam[2] > L)
            << c.name << ": the camera is not outside the table";
        EXPECT_EQ(ChangedAtCentre(withBall, without), 0) << c.name << " seen from outside";

        // From the table's side, looking down past the ball at the same
        // cushion: the ball covers the rail behind it.
        Draw(c.outsideYaw + 0x20000, -0x400, 20 * kOne, ball);
        ASSERT_TRUE(cam[0] > -W && cam[0] < W && cam[2] > -L && cam[2] < L)
            << c.name << ": the camera is not over the table";
        EXPECT_EQ(ChangedAtCentre(withBall, without), 9) << c.name << " seen from the table";
    }
}

// A ball standing in a corner pocket's mouth, well past a cushion's nose
// (inside that rail's zone), is ordered against that rail by the jaw line
// at the rail's end: the rail is drawn over it when the camera lies behind
// the jaw line (its camera value below the line's constant), whether or not
// the camera is beyond the rail. An end rail takes the jaw on the ball's
// side of the table's length (line A for x < 0); a side rail, away from
// the side pocket, the jaw whose normal points along z the way the ball
// lies (else line A). Every other rail goes by the beyond rule alone.
//
// Worked by hand on the small table (W 19, L 38; jaw ends e = 1.0039,
// f = 1.66797, g = 1.890625; normals as the table geometry gives them):
//   rail 4 (+z end), line B: N11 (0.614883, -0.788819) through
//     (W - e, L + f) = (17.9961, 39.66797): constant -20.2254;
//   rail 0 (-z end), line A: N5 (-0.614883, 0.788819) through
//     (e - W, -L - f): constant -20.2254;
//   rail 5 (+x side, +z half), line B: N10 (-0.788819, 0.614883) through
//     (W + f, L - e) = (20.66797, 36.9961): constant 6.4450;
//   rail 2 (+x side, -z half) for a ball at z > 0, line A: N3 (-0.315563,
//     0.948906) through (W + f, -g): constant -8.3161;
//   rail 1 (-x side, -z half), line B: N4 (0.788819, -0.614883) through
//     (-W - f, e - L): constant 6.4450;
//   rail 3 (-x side, +z half) for a ball at z < 0, line A: N0 (0.315563,
//     -0.948906) through (-W - f, g): constant -8.3161.
// Each case gives the camera value less the constant for the rails the
// ball is in the zone of; every case is several radii clear of a line.
TEST_F(CushionOrder, ABallInACornerMouthIsOrderedByTheJawLines)
{
    cqPool& p = *withBall.pool;
    ASSERT_EQ(p.m_HalfWidth, 19 * kOne);
    ASSERT_EQ(p.m_HalfLength, 38 * kOne);
    struct Case {
        const char* name;
        double ballX, ballZ;      // in the mouth, radii
        double cameraX, cameraZ;  // where the camera stands over the table
        const char* covered;      // rails 0-5 drawn over the ball ('1')
    } const cases[] = {
        // Rail 4 zone (z 37.7 > 37), x > 0: line B, -0.614883 x 12 -
        // 0.788819 x 30 = -31.04 (-10.82 from the constant): covered.
        {"+z end mouth, from the table's -x side", 17.5, 37.7, -12, 30, "000010"},
        // Rail 0 zone, x < 0: line A, -0.614883 x 12 - 0.788819 x 30 =
        // -31.04 (-10.82): covered.
        {"-z end mouth, from the table's +x side", -17.5, -37.7, 12, -30, "100000"},
        // Rails 2 and 5 zone (x 18.7 > 18): rail 5 line B, 0 < 6.445
        // (-6.44): covered; rail 2 line A, 0 > -8.316 (+8.32): not.
        {"+x side mouth, from the table's centre", 18.7, 36.5, 0, 0, "000001"},
        // The same ball from further down the table: rail 5 line B,
        // 9.466 - 17.217 = -7.75 (-14.20); rail 2 line A, 3.787 - 26.569 =
        // -22.78 (-14.47): both cover it.
        {"+x side mouth, from down the table", 18.7, 36.5, -12, -28, "001001"},
        // Rails 1 and 3 zone (x -18.7 < -18), the camera beyond them:
        // rail 1 line B, -25.242 + 18.446 = -6.80 (-13.24): covered; rail 3
        // line A, -10.098 + 28.467 = 18.37 (+26.69): not, beyond or not.
        {"-x side mouth, from outside that side", -18.7, -36.5, -32, -30, "010000"},
        // Rail 4 zone, x > 0: line B, 19.676 - 23.665 = -3.99 (+16.24):
        // not covered though it is the camera's end; the camera beyond the
        // +x side covers the ball by rails 2 and 5 (outside their zone).
        {"+z end mouth, from outside the +x side", 17.5, 37.7, 32, 30, "001001"},
    };
    const int32_t pitch = -0x800;
    const double lift = std::cos(pitch * 2 * M_PI / 0x40000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t ball[3] = {static_cast<int32_t>(std::lround(c.ballX * kOne)), 0,
                                 static_cast<int32_t>(std::lround(c.ballZ * kOne))};
        PlaceOnly(p, 0, ball[0], ball[2]);
        EmptyTable(*without.pool);
        // An orbit around the ball that stands the camera where the case
        // says: yaw 0 looks along +z from behind, a quarter turn along +x.
        const double ox = c.cameraX - c.ballX, oz = c.cameraZ - c.ballZ;
        const int32_t yaw = static_cast<int32_t>(std::lround(std::atan2(-ox, -oz) / (2 * M_PI) * 0x40000)) & 0x3FFFF;
        const int32_t distance = static_cast<int32_t>(std::lround(std::hypot(ox, oz) / lift * kOne));
        Draw(yaw, pitch, distance, ball);
        const int32_t* cam = p.m_Camera.pos;
        ASSERT_NEAR(cam[0] / 65536.0, c.cameraX, 0.1);
        ASSERT_NEAR(cam[2] / 65536.0, c.cameraZ, 0.1);
        ASSERT_EQ(p.m_Scene.count, 1u) << "the ball is not listed";
        // The frame's order: a rail drawn over the ball leaves it no ball to
        // draw after itself.
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(p.m_Scene.groups[k].count, c.covered[k] == '1' ? 0 : 1) << "rail " << k;
    }
}

// The view depth of a ball at (x, z) (its centre on the cloth), as the
// view transform gives it.
int64_t ViewDepth(ssDisplay& d, int32_t x, int32_t z)
{
    if (!d.m_TransformsValid)
        d.UpdateTransforms();
    const int32_t* v = d.m_Transforms[ssTransformView].m;
    return ((int64_t{x} * v[2] + int64_t{z} * v[10]) >> 16) + v[14];
}

TEST_F(CushionOrder, ABallIsListedOnlyBeyondTheNearLimit)
{
    cqPool& p = *withBall.pool;
    const int32_t ball[3] = {0, 0, 0};
    PlaceOnly(p, 0, 0, 0);
    Draw(0, -0x1000, 12 * kOne, ball);
    const int64_t depth = ViewDepth(withBall.display, 0, 0);
    ASSERT_GT(depth, 0x40000);
    // The near limit moved so that the ball sits exactly 1.0625 beyond it,
    // one step nearer and one step farther.
    struct Case {
        int64_t gap;  // the ball's depth less the near limit
        bool listed;
    } const cases[] = {{0x11000, false}, {0x11001, true}, {0x10FFF, false}, {0x30000, true}};
    for (const Case& c : cases) {
        p.m_Scene.nearLimit = static_cast<int32_t>(depth - c.gap);
        ProjectBalls();
        EXPECT_EQ(p.m_Scene.count, c.listed ? 1u : 0u) << "depth less the near limit " << c.gap;
    }
}

TEST_F(CushionOrder, ABallIsListedWhileItsDiscTouchesTheFrame)
{
    // The camera straight down over the table's centre; the ball moved
    // across each edge of the frame in small steps. Where its disc (the
    // projected centre and radius) still touches the frame it is listed and
    // changes the picture; wholly outside it is not listed.
    cqPool& p = *withBall.pool;
    const int32_t centre[3] = {0, 0, 0};
    Draw(0, -0x10000, 40 * kOne, centre);
    const int fw = p.m_Scene.frameWidth, fh = p.m_Scene.frameHeight;
    ASSERT_GT(fw, 0);
    ProjectBalls();
    const int32_t* combined = withBall.display.m_Transforms[ssTransformWorldViewProj].m;
    int listedOutside = 0, missingInside = 0, unseen = 0, edgeCases = 0;
    for (int axis = 0; axis < 2; ++axis) {
        for (int32_t v = -60 * kOne; v <= 60 * kOne; v += kOne / 8) {
            const int32_t x = axis == 0 ? v : 0, z = axis == 0 ? 0 : v;
            PlaceOnly(p, 0, x, z);
            ProjectBalls();
            // The reference: the disc of the ball's projection against the
            // frame, the radius from the focal length and the view depth.
            const int32_t pt[3] = {x, 0, z};
            int32_t sx = 0, sy = 0;
            ASSERT_TRUE(p.ProjectPoint(pt, &sx, &sy, nullptr, nullptr, combined));
            const int64_t depth = ViewDepth(withBall.display, x, z);
            const int r = static_cast<int>(((int64_t{p.m_Scene.focal} << 32) / depth) >> 16);
            const int cx = sx >> 16, cy = sy >> 16;
            const bool touches = cx + r >= 0 && cy + r >= 0 && cx - r <= fw && cy - r <= fh;
            const bool clear = cx + r < -1 || cy + r < -1 || cx - r > fw + 1 || cy - r > fh + 1;
            if (touches && p.m_Scene.count != 1)
                ++missingInside;
            if (clear && p.m_Scene.count != 0)
                ++listedOutside;
            // A ball with a good part of its disc inside shows.
            const bool wellInside = cx + r / 2 >= 0 && cy + r / 2 >= 0 && cx - r / 2 < fw && cy - r / 2 < fh;
            if (wellInside && !(cx >= 0 && cy >= 0 && cx < fw && cy < fh)) {
                ++edgeCases;
                p.m_Scene.forceFull = 1;
                withBall.Render();
                EmptyTable(*without.pool);
                without.pool->m_Scene.forceFull = 1;
                without.Render();
                const size_t n = static_cast<size_t>(withBall.display.m_Width) * withBall.display.m_Height;
                int changed = 0;
                for (size_t i = 0; i < n; ++i)
                    changed += withBall.display.m_BackBuffer[i] != without.display.m_BackBuffer[i];
                unseen += changed == 0;
            }
        }
    }
    EXPECT_EQ(missingInside, 0);
    EXPECT_EQ(listedOutside, 0);
    EXPECT_GT(edgeCases, 8) << "the sweep must cross the frame's edges with the ball half inside";
    EXPECT_EQ(unseen, 0) << "a ball half inside the frame is not drawn";
}

}  // namespace
