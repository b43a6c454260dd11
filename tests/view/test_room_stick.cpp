// The room box's geometry and visibility tests, the cue's contact point and
// the cue ball's turn, and cqx-frame as a program.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/wait.h>

#include "base/FixedMath.h"
#include "gfx/ssTexture.h"
#include "view/cqTableScene.h"

TEST(RoomBox, GeometryOfTheSixSurfaces)
{
    ssTexture walls[4], floor, ceiling;
    for (ssTexture* t : {&walls[0], &walls[1], &walls[2], &walls[3]}) {
        t->m_Width = 64;
        t->m_Height = 256;
    }
    walls[1].m_Width = 32;   // tells wall images 0 and 1 apart
    floor.m_Width = floor.m_Height = 128;
    ceiling.m_Width = ceiling.m_Height = 64;
    cqRoom room;
    room.m_SizeX = room.m_SizeZ = 288;
    room.m_Height = 80;
    for (int i = 0; i < 4; ++i)
        room.m_Textures[i] = &walls[i];
    room.m_Textures[4] = &floor;
    room.m_Textures[5] = &ceiling;
    room.Build();
    // Record 0 shows wall image 1, at x = -144.
    EXPECT_EQ(room.m_Surfaces[0].texture, &walls[1]);
    EXPECT_EQ(room.m_Surfaces[1].texture, &walls[0]);
    for (int w = 0; w < 4; ++w) {
        const cqRoomSurface& s = room.m_Surfaces[w];
        EXPECT_EQ(s.faceCount, 16);
        EXPECT_EQ(s.vertexCount, 25);
        for (int k = 0; k < 25; ++k) {
            const ssVertex& v = s.vertices[k];
            EXPECT_TRUE(std::abs(v.x) == 144 << 16 || std::abs(v.z) == 144 << 16);
            EXPECT_GE(v.y, -50 << 16);
            EXPECT_LE(v.y, 30 << 16);
        }
        // u runs up the wall over the image's width, v along it.
        const ssTexQuad& last = s.faces[15];
        EXPECT_EQ(last.u[2], (s.texture->m_Width - 1) << 16);
        EXPECT_EQ(last.v[2], (s.texture->m_Height - 1) << 16);
    }
    EXPECT_EQ(room.m_Surfaces[0].vertices[0].x, -144 << 16);
    EXPECT_EQ(room.m_Surfaces[cqRoom::kCeiling].vertices[0].y, -50 << 16);
    EXPECT_EQ(room.m_Surfaces[cqRoom::kFloor].vertices[0].y, 30 << 16);
    EXPECT_EQ(room.m_Surfaces[cqRoom::kFloor].faceCount, 9);
    // S = (h - 1) x 65536 / 3, truncated.
    EXPECT_EQ(room.m_Surfaces[cqRoom::kFloor].faces[8].u[2], 3 * (((128 - 1) << 16) / 3));
    for (ssTexture*& t : room.m_Textures)
        t = nullptr;
}

TEST(CueStick, ContactPointAndTheCueBallTurn)
{
    cqPool pool;
    pool.InitStickOutline();
    pool.ResetShotState();
    EXPECT_EQ(pool.m_Match.elevation, 0x300u);
    EXPECT_EQ(pool.m_Match.drawBack, 0x20000);
    EXPECT_EQ(pool.m_ControlState, 2);
    pool.m_Match.elevation = 0;
    // Aim along (0.6, 0, 0.8), centre hit.
    pool.m_Match.aimDir[0] = static_cast<int32_t>(0.6 * 1073741824.0);
    pool.m_Match.aimDir[2] = static_cast<int32_t>(0.8 * 1073741824.0);
    pool.PlaceStick();
    const int32_t* q = pool.m_Layout[0].quat;
    // The quaternion is a unit one and turns the pole (0, 0, -1) of the
    // number patch onto the contact point (dx, 0, dz).
    auto d = [](int32_t v) { return v / 1073741824.0; };
    const double w = d(q[0]), x = d(q[1]), y = d(q[2]), z = d(q[3]);
    EXPECT_NEAR(w * w + x * x + y * y + z * z, 1.0, 1e-3);
    EXPECT_EQ(pool.m_Layout[0].changed, 1);
    // The number patch faces where the tip strikes, for a spread of aims,
    // side and height offsets and elevations: the pole drawn by the ball's
    // model matrix lands on the contact point worked out here.
    struct Turn {
        double dx, dz, tipX, tipY, elevationDegrees;
    };
    const Turn turns[] = {{0.6, 0.8, 0, 0, 0},       {0.6, 0.8, 0.4, 0, 0},   {-0.8, 0.6, -0.3, 0.2, 0},
                          {0, -1, 0.35, -0.25, 10},  {1, 0, 0.2, 0.3, 30},    {-0.28, -0.96, -0.45, 0, 60}};
    for (const Turn& t : turns) {
        SCOPED_TRACE(testing::Message() << t.dx << "," << t.dz << " tip " << t.tipX << "," << t.tipY << " el "
                                        << t.elevationDegrees);
        pool.m_Match.aimDir[0] = static_cast<int32_t>(t.dx * 1073741824.0);
        pool.m_Match.aimDir[2] = static_cast<int32_t>(t.dz * 1073741824.0);
        pool.m_Match.tip[0] = static_cast<int32_t>(t.tipX * 65536.0);
        pool.m_Match.tip[1] = static_cast<int32_t>(t.tipY * 65536.0);
        pool.m_Match.elevation = static_cast<uint32_t>(t.elevationDegrees / 360.0 * 0x40000);
        pool.PlaceStick();
        const double e = t.elevationDegrees * M_PI / 180.0;
        const double r = std::sqrt(1.0 - t.tipX * t.tipX - t.tipY * t.tipY);
        const double a = t.tipY * std::sin(e) + r * std::cos(e);
        const double want[3] = {a * t.dx + t.tipX * t.dz, r * std::sin(e) - t.tipY * std::cos(e),
                                a * t.dz - t.tipX * t.dx};
        cqDrawItem item;
        item.layout = &pool.m_Layout[0];
        int32_t m[16];
        pool.BuildBallRotation(item, m);
        // The patch's pole (0, 0, -1) as a row vector times the matrix.
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(-m[8 + k] / 65536.0, want[k], 0.01) << k;
    }
    pool.m_Match.tip[0] = pool.m_Match.tip[1] = 0;
    // Straight along the pole's axis: (w, s, 0, 0).
    pool.m_Match.aimDir[0] = 0;
    pool.m_Match.aimDir[2] = 0x40000000;
    pool.m_Match.elevation = 0x10000;   // straight down: contact at (0, 1, 0)
    pool.PlaceStick();
    EXPECT_EQ(pool.m_Layout[0].quat[3], 0);
    // The stick outline moved to the cue ball and back along the aim.
    pool.m_Match.elevation = 0;
    pool.m_Layout[0].pos[0] = 5 << 16;
    pool.PlaceStick();
    EXPECT_NEAR(pool.m_StickPoints[0][2] / 65536.0, 3320320 / 65536.0 + 2.0, 0.01);
    // Outline point 0 is (-r/2, -h) of the butt ring (r = 0.5).
    EXPECT_NEAR(pool.m_StickPoints[0][0] / 65536.0, 5.0 - 0.25, 0.01);
}

// Where the cue is drawn: its model (tip at the origin, butt along -z) put
// in the table by the stick's transform must lie where the outline the
// controls grab lies: along the aim, raised by the elevation, pulled back
// by the draw-back and moved by the tip offset, English to either side.
// The reference is the outline's placement worked out here in floating
// point from the aim direction, the offsets and the elevation.
TEST(CueStick, DrawnAlongTheOutlineForEveryEnglish)
{
    cqPool pool;
    cqModel model;
    pool.m_CueModel = &model;
    struct Case {
        double travelX, travelZ;   // the way the cue ball would go
        double tipX, tipY, elevationDegrees, drawBack;
    };
    const Case cases[] = {
        {0.05, 1, -0.45, 0, 0, 2},      {0.05, 1, 0.45, 0, 0, 2},      {0.05, 1, -0.45, 0.3, 8.4375, 2},
        {0.6, 0.8, -0.3, -0.4, 0, 3.5}, {0.6, 0.8, 0.3, -0.4, 0, 3.5}, {-0.8, -0.6, -0.5, 0.2, 30, 2.5},
        {-0.8, -0.6, 0.5, 0.2, 30, 2.5}, {1, 0, -0.6, 0, 12, 2},       {0, -1, -0.2, -0.5, 5, 4},
    };
    const double ballX = 3.25, ballZ = -11.5;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "travel " << c.travelX << "," << c.travelZ << " tip " << c.tipX << ","
                                        << c.tipY << " elevation " << c.elevationDegrees << " draw-back " << c.drawBack);
        const double len = std::hypot(c.travelX, c.travelZ);
        const double tx = c.travelX / len, tz = c.travelZ / len;
        // The cue's direction word points from the ball to the butt.
        const double dx = -tx, dz = -tz;
        pool.m_Match.aimDir[0] = static_cast<int32_t>(std::lround(dx * 1073741824.0));
        pool.m_Match.aimDir[2] = static_cast<int32_t>(std::lround(dz * 1073741824.0));
        pool.m_Match.aimAngle = static_cast<uint32_t>(std::lround(std::atan2(tx, tz) / (2 * M_PI) * 0x40000)) & 0x3FFFF;
        pool.m_Match.tip[0] = static_cast<int32_t>(std::lround(c.tipX * 65536.0));
        pool.m_Match.tip[1] = static_cast<int32_t>(std::lround(c.tipY * 65536.0));
        pool.m_Match.elevation = static_cast<uint32_t>(std::lround(c.elevationDegrees / 360.0 * 0x40000));
        pool.m_Match.drawBack = static_cast<int32_t>(std::lround(c.drawBack * 65536.0));
        pool.m_Layout[0].pos[0] = static_cast<int32_t>(ballX * 65536.0);
        pool.m_Layout[0].pos[2] = static_cast<int32_t>(ballZ * 65536.0);
        pool.UpdateStickTransform();
        const int32_t* m = model.m_Matrix.m;
        const double e = c.elevationDegrees * M_PI / 180.0, se = std::sin(e), ce = std::cos(e);
        // Along the cue: 0 the tip, 40 towards the butt.
        for (const double along : {0.0, 40.0}) {
            // The outline's point on the axis: offsets, the elevation's turn
            // about the cue's sideways axis, then the aim's turn.
            const double x1 = c.tipX, y1 = c.tipY, z1 = along + c.drawBack;
            const double y2 = y1 * ce - z1 * se, z2 = y1 * se + z1 * ce;
            const double want[3] = {z2 * dx + x1 * dz + ballX, y2, z2 * dz - x1 * dx + ballZ};
            // The model's point (0, 0, -along) as a row vector times the matrix.
            const double p[3] = {0, 0, -along};
            for (int k = 0; k < 3; ++k) {
                double got = m[12 + k] / 65536.0;
                for (int i = 0; i < 3; ++i)
                    got += p[i] * (m[4 * i + k] / 65536.0);
                // The fixed-point turns are good to about 2e-3 radians.
                EXPECT_NEAR(got, want[k], 0.02 + along * 2.5e-3) << "along " << along << ", axis " << k;
            }
        }
    }
    pool.m_CueModel = nullptr;
}

namespace {

// The rotation of the unit quaternion (w, x, y, z) in double precision,
// for row vectors (a point p turns to p M), row by row.
void RotationOf(double w, double x, double y, double z, double m[9])
{
    const double r[9] = {1 - 2 * (y * y + z * z), 2 * (x * y + w * z),     2 * (x * z - w * y),
                         2 * (x * y - w * z),     1 - 2 * (x * x + z * z), 2 * (y * z + w * x),
                         2 * (x * z + w * y),     2 * (y * z - w * x),     1 - 2 * (x * x + y * y)};
    for (int i = 0; i < 9; ++i)
        m[i] = r[i];
}

}  // namespace

// The ball's model matrix from its quaternion, against the rotation
// worked out in floating point, for turns of every size: half turns, whose
// squared components add up to 1.0, included.
TEST(BallRotation, MatrixOfTheQuaternion)
{
    cqPool pool;
    const double quats[][4] = {{1, 0, 0, 0},  {0, 1, 0, 0},       {0, 0, 1, 0},          {0, 0, 0, 1},
                               {0, 0.6, 0.8, 0}, {0.5, 0.5, 0.5, 0.5}, {0.3, -0.1, 0.9, -0.3}, {-0.2, 0.7, -0.1, 0.68}};
    for (const auto& raw : quats) {
        const double n = std::sqrt(raw[0] * raw[0] + raw[1] * raw[1] + raw[2] * raw[2] + raw[3] * raw[3]);
        const double w = raw[0] / n, x = raw[1] / n, y = raw[2] / n, z = raw[3] / n;
        cqBallLayout& b = pool.m_Layout[3];
        b.quat[0] = static_cast<int32_t>(std::lround(w * 1073741824.0));
        b.quat[1] = static_cast<int32_t>(std::lround(x * 1073741824.0));
        b.quat[2] = static_cast<int32_t>(std::lround(y * 1073741824.0));
        b.quat[3] = static_cast<int32_t>(std::lround(z * 1073741824.0));
        b.pos[0] = 5 << 16;
        b.pos[2] = -7 << 16;
        cqDrawItem item;
        item.layout = &b;
        int32_t m[16];
        pool.BuildBallRotation(item, m);
        double want[9];
        RotationOf(w, x, y, z, want);
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(m[4 * r + c] / 65536.0, want[3 * r + c], 1e-3) << w << " " << x << " " << y << " " << z
                                                                           << " [" << r << "][" << c << "]";
            EXPECT_EQ(m[4 * r + 3], 0);
        }
        EXPECT_EQ(m[12], 5 << 16);
        EXPECT_EQ(m[13], 0);
        EXPECT_EQ(m[14], -7 << 16);
        EXPECT_EQ(m[15], 0x10000);
    }
}

namespace {

// A quaternion component as stored (2.30), read through a volatile: the
// compiler cannot know the values the matrix is built from.
int32_t Stored(double v)
{
    volatile int32_t raw = static_cast<int32_t>(std::lround(v * 1073741824.0));
    return raw;
}

}  // namespace

// Quaternions whose two squared components add up to 1.0 and more (a half
// turn; a product rounded up; a saved quaternion that drifted off unit
// length): the diagonal 1 - 2 (a^2 + b^2) leaves 32 bits on the way and
// must still come out right, against the same matrix worked out in double
// precision from the stored components.
TEST(BallRotation, DiagonalOfLargeSquaresAgainstDoublePrecision)
{
    const double quats[][4] = {
        {0, 1, 0, 0},            {0, 0, 1, 0},           {0, 0, 0, 1},          {0, 0.6, 0.8, 0},
        {0, 0, 0.70710679, 0.70710679}, {0.1, 0.75, 0, 0.75}, {0, 0, 0.9, 0.9},   {0.2, 1.2, 0, 0.8},
        {-0.3, 0.95, 0.95, 0},   {0, -1.1, -1.05, 0.3},
    };
    cqPool pool;
    for (const auto& q : quats) {
        cqBallLayout& b = pool.m_Layout[5];
        for (int k = 0; k < 4; ++k)
            b.quat[k] = Stored(q[k]);
        const double w = b.quat[0] / 1073741824.0, x = b.quat[1] / 1073741824.0, y = b.quat[2] / 1073741824.0,
                     z = b.quat[3] / 1073741824.0;
        cqDrawItem item;
        item.layout = &b;
        int32_t m[16];
        pool.BuildBallRotation(item, m);
        double want[9];
        RotationOf(w, x, y, z, want);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(m[4 * r + c] / 65536.0, want[3 * r + c], 1e-3)
                    << w << " " << x << " " << y << " " << z << " [" << r << "][" << c << "]";
    }
}

TEST(FrameTool, WritesPicturesAndRefusesBadInput)
{
    const std::string tool = std::string(CQX_BINARY_DIR) + "/tools/cqx-frame";
    const std::string out = std::string(CQX_BINARY_DIR) + "/test_frame_tool.png";
    std::remove(out.c_str());
    auto run = [&](const std::string& json) {
        const std::string cmd = "echo '" + json + "' | " + tool + " > /dev/null 2>&1";
        return std::system(cmd.c_str());
    };
    const std::string data = std::string("\"data\":\"") + CQX_TEST_DATA + "\"";
    EXPECT_EQ(run("{" + data + ",\"room\":\"Sallowmere\",\"rack\":\"9-ball\",\"camera\":\"overhead\",\"out\":\"" +
                  out + "\"}"),
              0);
    std::ifstream png(out, std::ios::binary);
    char sig[4] = {};
    png.read(sig, 4);
    EXPECT_EQ(std::string(sig + 1, 3), "PNG");
    for (const std::string& bad :
         {std::string("not json"), "{" + data + ",\"rack\":\"snooker\"}", "{" + data + ",\"room\":9,\"rack\":\"9-ball\"}",
          "{" + data + ",\"screen\":\"1x1\",\"rack\":\"9-ball\"}", "{" + data + "}",
          "{" + data + ",\"rack\":\"9-ball\",\"camera\":{\"pitch\":30}}",
          std::string("{\"data\":\"/nonexistent\",\"rack\":\"9-ball\"}"),
          // A rotation that would turn the screen's shape.
          "{" + data + ",\"screen\":\"320x240\",\"rotation\":0,\"rack\":\"9-ball\"}",
          "{" + data + ",\"screen\":\"240x320\",\"rotation\":2,\"rack\":\"9-ball\"}"}) {
        // Refused with a message (exit 1), never a crash.
        const int status = run(bad);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << bad << ": " << status;
    }
    EXPECT_EQ(std::system((tool + " --help > /dev/null").c_str()), 0);
}

// The controls grab the cue by two screen quads made of stick vertices
// (shaft: part 2 v2, v6, part 8 v6, v2; tip: part 0 v3, v5, part 2 v5,
// v3). From the aiming view both must lie on screen with their corners in
// the order the hit test reads them.
TEST(CueStick, GrabQuadsOfTheGeneratedStickInTheAimingView)
{
    cqTableScene s;
    cqTableScene::Options o;
    o.data = CQX_TEST_DATA;
    o.width = 320;
    o.height = 240;
    std::string err;
    ASSERT_TRUE(s.Open(o, err)) << err;
    ASSERT_EQ(s.display.m_Rotate, 0);
    s.pool->NewRack(3);
    s.AimCue(0, 1);
    s.pool->m_Scene.stickVisible = 1;
    s.SetPreset("aim");
    s.Render();
    ssMatrix wv, wvp;
    s.display.MatrixMultiply(&wv, &s.stick.m_Matrix, &s.display.m_Transforms[ssTransformView]);
    s.display.MatrixMultiply(&wvp, &wv, &s.display.m_Transforms[ssTransformProjection]);
    auto project = [&](int part, int vertex) {
        const ssVertex& v = s.stick.m_Parts[part].vertices[vertex];
        const int32_t p[3] = {v.x, v.y, v.z};
        int32_t x = 0, y = 0, depth = 0;
        int64_t key = 0;
        EXPECT_TRUE(s.pool->ProjectPoint(p, &x, &y, &depth, &key, wvp.m));
        return std::pair<double, double>(x / 65536.0, y / 65536.0);
    };
    const std::pair<int, int> shaft[4] = {{2, 2}, {2, 6}, {8, 6}, {8, 2}};
    const std::pair<int, int> tip[4] = {{0, 3}, {0, 5}, {2, 5}, {2, 3}};
    for (const auto* quad : {shaft, tip}) {
        std::pair<double, double> p[4];
        for (int k = 0; k < 4; ++k) {
            p[k] = project(quad[k].first, quad[k].second);
            EXPECT_GE(p[k].first, 0);
            EXPECT_LT(p[k].first, 320);
            EXPECT_GE(p[k].second, 0);
            EXPECT_LT(p[k].second, 240);
        }
        EXPECT_LT(p[3].first, p[2].first);
        EXPECT_LT(p[0].second, p[2].second);
    }
}
