// Seams of the generated table: the bed and the rail faces must meet edge
// to edge, and a drawn table must show no pixel of what lies behind it
// between two of its faces.
//
// A corner lying inside a neighbour's edge (a T-junction) is rounded apart
// from that edge on the screen and opens single-pixel cracks; the mesh test
// finds such corners in the welded model itself. The picture test draws the
// table's passes over a background colour found nowhere on the table, from
// views along the rails, across them and from above, on the small and the
// large screen, and counts background pixels that have table on both sides
// (left and right, or above and below): a crack one pixel wide.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "pool/cqPool.h"
#include "tests/view/ViewTestUtil.h"
#include "view/cqTableModel.h"
#include "view/cqTableScene.h"

namespace {

// Drawn corners of face f of a part.
std::vector<uint16_t> Corners(const cqMeshPart& part, uint32_t f)
{
    const int n = part.kind == ssPrimFlatTriangles || part.kind == ssPrimTexTriangles ? 3 : 4;
    const auto* idx = reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(part.faces) +
                                                         f * cqFaceRecordBytes(part.kind));
    return std::vector<uint16_t>(idx, idx + n);
}

}  // namespace

class TableSeams : public ::testing::TestWithParam<int> {};

// No corner of the bed or of a rail face lies inside an edge of another of
// them (closer than 1/1024 of a ball radius to the edge, away from its
// ends).
TEST_P(TableSeams, NoCornerLiesInsideAnotherFacesEdge)
{
    const int room = GetParam();
    cqPool pool;
    cqTableModel t;
    std::string err;
    ASSERT_TRUE(LoadRoomTable(room, pool, t, err)) << err;

    // The bed on its own (the cushions stand on it and share no edge with
    // it), and the parts the rail groups are cut from.
    const std::vector<std::vector<int>> surfaces = {{1}, {3, 4, 5, 6, 7, 13, 15}};
    for (const std::vector<int>& parts : surfaces) {
        struct Edge {
            int part;
            uint16_t a, b;
        };
        std::vector<Edge> edges;
        std::set<uint16_t> used;
        for (int p : parts)
            for (uint32_t f = 0; f < t.m_Parts[p].faceCount; ++f) {
                const std::vector<uint16_t> c = Corners(t.m_Parts[p], f);
                if (std::set<uint16_t>(c.begin(), c.end()).size() < 3)
                    continue;   // padding
                for (size_t k = 0; k < c.size(); ++k) {
                    edges.push_back({p, c[k], c[(k + 1) % c.size()]});
                    used.insert(c[k]);
                }
            }
        ASSERT_GT(edges.size(), 100u);
        int found = 0;
        for (const Edge& e : edges) {
            const ssVertex& a = t.m_Pool3d[e.a];
            const ssVertex& b = t.m_Pool3d[e.b];
            const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
            const double len2 = dx * dx + dy * dy + dz * dz;
            if (len2 == 0)
                continue;
            for (uint16_t i : used) {
                if (i == e.a || i == e.b)
                    continue;
                const ssVertex& v = t.m_Pool3d[i];
                const double s = ((v.x - a.x) * dx + (v.y - a.y) * dy + (v.z - a.z) * dz) / len2;
                if (s <= 1e-4 || s >= 1 - 1e-4)
                    continue;
                const double ex = a.x + s * dx - v.x, ey = a.y + s * dy - v.y, ez = a.z + s * dz - v.z;
                if (ex * ex + ey * ey + ez * ez < 64.0 * 64.0 && ++found <= 5)
                    ADD_FAILURE() << "corner (" << v.x / 65536.0 << ", " << v.y / 65536.0 << ", "
                                  << v.z / 65536.0 << ") inside an edge of part " << e.part;
            }
        }
        EXPECT_EQ(found, 0) << "part " << parts[0] << "...";
    }
}

INSTANTIATE_TEST_SUITE_P(Rooms, TableSeams, ::testing::Values(0, 3));

// The table's passes of a full frame over a background of one colour, and
// the one-pixel cracks of background between table pixels.
TEST(TablePicture, NoBackgroundShowsBetweenTableFaces)
{
    struct View {
        int room;
        double yaw, pitch, distance;   // degrees, degrees, ball radii
    };
    // Along the far side rail low down, across the table at a side pocket,
    // down the table from each end, steep views and straight down.
    const View views[] = {
        {0, 0, -14, 130},  {0, 30, -8, 70},   {0, 90, -5, 30},   {0, 90, -20, 40},
        {0, 45, -25, 50},  {0, 180, -10, 90}, {0, 0, -60, 150},  {0, 60, -55, 110},
        {0, 90, -90, 209}, {0, 120, -40, 35}, {3, 0, -14, 130},  {3, 30, -8, 70},
        {3, 90, -5, 30},   {3, 180, -10, 90}, {3, 0, -60, 150},  {3, 90, -90, 209},
    };
    const int screens[2][2] = {{240, 320}, {480, 640}};
    constexpr uint16_t kBackground = 0xF81F;   // magenta: nowhere on the table
    for (const auto& screen : screens) {
        for (const View& v : views) {
            SCOPED_TRACE(std::to_string(v.room) + ": " + std::to_string(screen[0]) + "x" +
                         std::to_string(screen[1]) + " yaw " + std::to_string(v.yaw) + " pitch " +
                         std::to_string(v.pitch) + " distance " + std::to_string(v.distance));
            cqTableScene s;
            cqTableScene::Options o;
            o.data = CQX_TEST_DATA;
            o.width = screen[0];
            o.height = screen[1];
            o.room = v.room;
            std::string err;
            ASSERT_TRUE(s.Open(o, err)) << err;
            const int32_t target[3] = {0, 0, static_cast<int32_t>(9.5 * 65536)};
            auto angle = [](double d) { return static_cast<int32_t>(std::lround(d / 360.0 * 0x40000)); };
            s.SetOrbit(angle(v.yaw), angle(v.pitch), static_cast<int32_t>(std::lround(v.distance * 65536)),
                       target);
            s.view.UpdateMatrix();
            s.view.Apply();

            ssDisplayS16& d = s.display;
            d.BeginDraw();
            ssMatrix identity;
            ssDisplay::SetIdentity(&identity);
            d.SetTransform(ssTransformWorld, &identity);
            d.UpdateTransforms();
            const ssRect all = {0, 0, d.m_Width, d.m_Height};
            d.FillSolid(d.m_BackBuffer, &all, kBackground, d.m_RenderPitch);
            s.table.DrawBase(1);
            s.table.DrawTextured();
            s.table.DrawRailsAll();
            for (int g = 0; g < 6; ++g)
                s.table.DrawRailGroup(g);
            d.EndDraw();

            const int w = d.m_Width, h = d.m_Height;
            auto bg = [&](int x, int y) {
                return x < 0 || y < 0 || x >= w || y >= h ||
                       d.m_BackBuffer[static_cast<size_t>(y) * (d.m_RenderPitch / 2) + x] == kBackground;
            };
            int covered = 0, cracks = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    if (!bg(x, y)) {
                        ++covered;
                        continue;
                    }
                    if ((!bg(x - 1, y) && !bg(x + 1, y)) || (!bg(x, y - 1) && !bg(x, y + 1))) {
                        if (++cracks <= 3)
                            ADD_FAILURE() << "background at (" << x << ", " << y << ") between table pixels";
                    }
                }
            EXPECT_GT(covered, w * h / 8);
            EXPECT_EQ(cracks, 0);
        }
    }
}
