// The orbit view against a double-precision reference, its limits and flag
// handshake; the game object's camera record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "gfx/ssDisplayS16.h"
#include "pool/cqPool.h"
#include "view/cqView.h"

namespace {

double Rad(int32_t angle) { return angle * 2 * M_PI / 0x40000; }
double D(int32_t v) { return v / 65536.0; }

// p' = (p + t) R, R the yaw then the pitch rotation; the table of the
// view matrix written out independently.
void Reference(double yaw, double pitch, const double t[3], const double p[3], double out[3])
{
    const double sy = std::sin(yaw), cy = std::cos(yaw), sp = std::sin(pitch), cp = std::cos(pitch);
    const double q[3] = {p[0] + t[0], p[1] + t[1], p[2] + t[2]};
    // Yaw about the vertical axis.
    const double x1 = q[0] * cy - q[2] * sy, z1 = q[0] * sy + q[2] * cy, y1 = q[1];
    // Pitch about x.
    out[0] = x1;
    out[1] = y1 * cp + z1 * sp;
    out[2] = z1 * cp - y1 * sp;
}

void Apply(const ssMatrix& m, const double p[3], double out[3])
{
    for (int j = 0; j < 3; ++j)
        out[j] = p[0] * D(m(0, j)) + p[1] * D(m(1, j)) + p[2] * D(m(2, j)) + D(m(3, j));
}

}  // namespace

TEST(OrbitView, MatrixMatchesTheReference)
{
    uint32_t seed = 12345;
    auto rnd = [&seed](int lo, int hi) {
        seed = seed * 1103515245u + 12345u;
        return lo + static_cast<int>((seed >> 8) % static_cast<uint32_t>(hi - lo));
    };
    for (int k = 0; k < 200; ++k) {
        const int32_t yaw = rnd(-0x40000, 0x40000), pitch = rnd(-65536, -384);
        const int32_t t[3] = {rnd(-30, 30) << 16, rnd(-3, 3) << 16, rnd(-50, 50) << 16};
        ssMatrix m;
        cqView::BuildMatrix(&m, yaw, pitch, 0, t);
        const double td[3] = {D(t[0]), D(t[1]), D(t[2])};
        const double p[3] = {rnd(-20, 20) * 1.0, rnd(-2, 2) * 1.0, rnd(-40, 40) * 1.0};
        double want[3], got[3];
        Reference(Rad(yaw), Rad(pitch), td, p, want);
        Apply(m, p, got);
        // The sine table has no interpolation: angles land on its steps.
        double size = 0;
        for (int j = 0; j < 3; ++j)
            size += std::fabs(p[j] + td[j]);
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(got[j], want[j], 0.01 + 0.0015 * size) << k << " " << j;
    }
}

TEST(OrbitView, LimitsAndFlags)
{
    cqPool pool;
    cqView v;
    v.m_Pool = &pool;
    pool.m_Match.elevation = 0;
    // Pitch clamps at -384 and -65536; the yaw never wraps.
    const int32_t up[3] = {5000, 0x50000, 0};
    v.Orbit(up);
    EXPECT_EQ(v.m_Pitch, -384);
    EXPECT_EQ(v.m_Yaw, 0x50000);
    const int32_t down[3] = {-100000, 0, 7};
    v.Orbit(down);
    EXPECT_EQ(v.m_Pitch, -65536);
    EXPECT_EQ(v.m_Roll, 7);

    // Zoom: applied below 180.0 even past it, not at 180.0; a negative step
    // only from just above 25.0; the matrix is uploaded every time.
    struct ZoomCase {
        int32_t from, delta, to;
    };
    const ZoomCase zooms[] = {{0xB3FFFF, 0x20000, 0xB5FFFF}, {0xB40000, 0x10000, 0xB40000},
                              {0x190001, -0x10000, 0x180001}, {0x190000, -0x10000, 0x190000}};
    for (const ZoomCase& z : zooms) {
        v.m_Distance = z.from;
        v.UpdateMatrix();
        const int32_t before = v.m_Matrix(3, 2);
        v.m_Changed = 0;
        v.Zoom(z.delta);
        EXPECT_EQ(v.m_Distance, z.to);
        EXPECT_EQ(v.m_Matrix(3, 2) - before, z.to - z.from);
        EXPECT_EQ(v.m_Changed, 1);
    }
    // Pan clamps x and z to the table, not y.
    const int32_t far[3] = {100 << 16, 70 << 16, -200 << 16};
    v.Pan(far);
    EXPECT_EQ(v.m_Target[0], pool.m_HalfWidth);
    EXPECT_EQ(v.m_Target[1], 70 << 16);
    EXPECT_EQ(v.m_Target[2], -pool.m_HalfLength);
    // SetDistance leaves the matrix until the next rebuild.
    const ssMatrix before = v.m_Matrix;
    v.SetDistance(0x300000);
    EXPECT_EQ(0, std::memcmp(&before, &v.m_Matrix, sizeof before));
    EXPECT_EQ(v.m_DefaultDistance, 0x300000);
    v.UpdateMatrix();
    EXPECT_NE(0, std::memcmp(&before, &v.m_Matrix, sizeof before));
}

TEST(OrbitView, MoveTargetKeepsTheCamera)
{
    cqPool pool;
    cqView v;
    v.m_Pool = &pool;
    pool.m_Match.elevation = 0x300;
    v.m_Yaw = 0x9000;
    v.m_Pitch = -5000;
    v.UpdateMatrix();
    // Camera position: the point the matrix takes to the origin.
    auto camera = [](const ssMatrix& m, double out[3]) {
        // Rows 0-2 are orthonormal: p = -T R^T.
        for (int k = 0; k < 3; ++k)
            out[k] = -(D(m(3, 0)) * D(m(k, 0)) + D(m(3, 1)) * D(m(k, 1)) + D(m(3, 2)) * D(m(k, 2)));
    };
    double before[3], after[3];
    camera(v.m_Matrix, before);
    const int32_t point[3] = {-5 << 16, 1 << 16, 12 << 16};
    v.MoveTarget(point);
    v.UpdateMatrix();
    camera(v.m_Matrix, after);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(before[k], after[k], 0.01) << k;
}

TEST(OrbitView, StickTransformPointsTheButtBackAlongTheAim)
{
    // With yaw = -a the model's -z axis (towards the butt) turns to
    // (-sin a, ., -cos a) scaled; a positive elevation lifts the butt.
    const int32_t a = 0x8000;   // 45 degrees
    const int32_t zero[3] = {0, 0, 0};
    ssMatrix m;
    cqView::BuildTransform(&m, -a, -0x1000, 0, zero);
    const double p[3] = {0, 0, -10};
    double out[3];
    Apply(m, p, out);
    EXPECT_LT(out[1], 0);   // up is -y
    EXPECT_NEAR(out[0] / out[2], std::tan(Rad(a)), 0.01);
    EXPECT_LT(out[2], 0);
}

TEST(CameraRecord, ResetTableViewAimsDownTheTable)
{
    cqPool pool;
    pool.ResetTableView();
    EXPECT_EQ(pool.m_Match.aimDir[0], 0);
    EXPECT_EQ(pool.m_Match.aimDir[1], 0);
    EXPECT_EQ(pool.m_Match.aimDir[2], -0x40000000);
    EXPECT_EQ(pool.m_Match.viewWord, 2);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(pool.m_Match.aimFrame[6 + k], -pool.m_Camera.forward[k]);
    // The camera was tipped down towards the table.
    EXPECT_GT(pool.m_Camera.forward[1], 0);
}

// The aim the camera sets is sent to the link as event 5 with its 12 bytes.
TEST(CameraRecord, ResetTableViewSendsTheAimToTheLink)
{
    struct Sink : cqLinkSink {
        std::vector<std::pair<int, std::vector<uint8_t>>> got;
        void Data(int id, const void* data, size_t bytes) override
        {
            const auto* b = static_cast<const uint8_t*>(data);
            got.emplace_back(id, std::vector<uint8_t>(b, b + bytes));
        }
    } sink;
    cqPool pool;
    pool.m_Link = &sink;
    pool.ResetTableView();
    ASSERT_EQ(sink.got.size(), 1u);
    EXPECT_EQ(sink.got[0].first, cqLinkAimDirection);
    ASSERT_EQ(sink.got[0].second.size(), 12u);
    EXPECT_EQ(std::memcmp(sink.got[0].second.data(), pool.m_Match.aimDir, 12), 0);
}

TEST(CameraRecord, RotateClampedHalvesTheTurnUntilItFits)
{
    for (int32_t pitch : {-60000, -20000, -3000, 40000, 65536}) {
        cqPool pool;
        pool.ResetTableView();
        pool.m_Camera.pendingPitch = pitch;
        pool.UpdateTargetDelta();
        pool.RotateCameraClamped();
        EXPECT_FALSE(pool.m_Camera.pendingPitch < -1 && pool.m_Camera.forward[1] < 0x30000000) << pitch;
        EXPECT_FALSE(pool.m_Camera.pendingPitch >= 1 && pool.m_Camera.up[1] < 0) << pitch;
    }
}

TEST(CameraRecord, AimDirectionFromAVerticalFrame)
{
    cqPool pool;
    // Forward row vertical: the direction comes from the up row.
    const int32_t frame[9] = {0x40000000, 0, 0, 0, 0, 0x40000000, 0, 0x40000000, 0};
    std::memcpy(pool.m_Match.aimFrame, frame, sizeof frame);
    pool.UpdateAimDirection();
    EXPECT_EQ(pool.m_Match.aimDir[2], -0x40000000);
    // Both rows vertical: no direction.
    const int32_t flat[9] = {0x40000000, 0, 0, 0, 0x40000000, 0, 0, 0x40000000, 0};
    std::memcpy(pool.m_Match.aimFrame, flat, sizeof flat);
    pool.UpdateAimDirection();
    EXPECT_EQ(pool.m_Match.aimDir[0], 0);
    EXPECT_EQ(pool.m_Match.aimDir[2], 0);
}
