// A small scene through the whole pipeline (transform, near-plane clipping,
// rasteriser, present): a textured floor cut by the near plane, two flat
// triangles and dashed and solid lines. Drawn on each device profile at the
// rotation the device runs with and shown upright, it must be the picture
// drawn straight onto a landscape frame at rotation 0. Edges may move a
// little: pixel centres sit on the other corner when a side is flipped, the
// affine texel steps round along other edges, and a line's dash phase can
// slip by a pixel; so every differing pixel must take a value found within
// two pixels of it in the reference, and few may differ at all.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "gfx/ssDisplayS16.h"
#include "gfx/ssTexture.h"
#include "platform/Platform.h"
#include "platform/headless/Headless.h"

namespace {

constexpr int32_t Fx(double v) { return static_cast<int32_t>(v * 65536.0); }

struct Scene {
    ssVertex floor[4] = {};
    ssVertex tris[6] = {};
    ssVertex lines[5] = {};
    std::vector<uint16_t> texels;
    ssTexture tex;

    explicit Scene(ssDisplay& d) : tex(d.BitsPerPixel())
    {
        // 16 x 16 checker of 4 x 4 blocks in two colours.
        texels.resize(256);
        const uint16_t a = static_cast<uint16_t>(d.ConvertColor(0xC08040));
        const uint16_t b = static_cast<uint16_t>(d.ConvertColor(0x2060A0));
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                texels[y * 16 + x] = ((x >> 2) ^ (y >> 2)) & 1 ? a : b;
        tex.m_Pixels = reinterpret_cast<uint8_t*>(texels.data());
        tex.m_ExternalPixels = 1;
        tex.m_Format = ssTexFmtSurface;
        tex.m_Width = tex.m_Height = 16;
        tex.m_Log2Width = 4;

        auto set = [](ssVertex& v, double x, double y, double z) {
            v.x = Fx(x);
            v.y = Fx(y);
            v.z = Fx(z);
        };
        // Floor at y = 3 from z = 1 (behind the near plane) to z = 40, wound
        // so that it faces the camera.
        set(floor[0], -10, 3, 1);
        set(floor[1], 10, 3, 1);
        set(floor[2], 10, 3, 40);
        set(floor[3], -10, 3, 40);
        set(tris[0], -6, -4, 15);
        set(tris[1], -6, 0, 15);
        set(tris[2], -2, -4, 15);
        set(tris[3], 1, -3, 12);
        set(tris[4], 2, 1, 12);
        set(tris[5], 5, -2, 12);
        set(lines[0], -8, 2, 8);
        set(lines[1], 0, -1, 25);
        set(lines[2], 8, 2, 8);
        set(lines[3], 3, 2, 1);      // behind the near plane: clipped
        set(lines[4], 6, -2, 30);
    }

    void Draw(ssDisplayS16& d)
    {
        ssVertexBuffer* vb[3];
        d.CreateVertexBuffer(4, 0, 0, 0, &vb[0]);
        d.SetVertexBufferKey(vb[0], floor);
        d.CreateVertexBuffer(6, 0, 0, 0, &vb[1]);
        d.SetVertexBufferKey(vb[1], tris);
        d.CreateVertexBuffer(5, 0, 0, 0, &vb[2]);
        d.SetVertexBufferKey(vb[2], lines);

        ssMatrix id, proj;
        ssDisplay::SetIdentity(&id);
        d.MatrixPerspective(&proj, 1.2f, 4.0f / 3.0f, 4.0f, 600.0f, nullptr);
        d.SetTransform(ssTransformWorld, &id);
        d.SetTransform(ssTransformView, &id);
        d.SetTransform(ssTransformProjection, &proj);

        d.SetTexture(0, &tex);
        d.m_SpanMode = 0;
        const ssTexQuad q = {{0, 1, 2, 3},
                             {Fx(0.5), Fx(64.5), Fx(64.5), Fx(0.5)},
                             {Fx(0.5), Fx(0.5), Fx(64.5), Fx(64.5)}};
        d.DrawPrimitive(ssPrimTexQuads, 0, floor, 4, &q, 1, 1, nullptr);

        const uint32_t red = d.ConvertColor(0xE02020);
        const uint32_t green = d.ConvertColor(0x20E020);
        const ssFlatTriangle t[2] = {{{0, 1, 2}, 0, {red, red, red}},
                                     {{3, 4, 5}, 0, {green, green, green}}};
        d.DrawPrimitive(ssPrimFlatTriangles, 0, tris, 6, t, 2, 1, nullptr);

        const uint16_t strip[3] = {0, 1, 2};
        const uint16_t cut[2] = {3, 4};
        const ssLineStrip l[2] = {
            {2, strip, d.ConvertColor(0xFFFFFF), d.ConvertColor(0x0000FF), ssLineTwoColours},
            {1, cut, d.ConvertColor(0xFFFF00), 0, 0}};
        d.DrawPrimitive(ssPrimLineStrips, 0, lines, 5, l, 2, 1, nullptr);

        d.SetTexture(0, nullptr);
        d.ReleaseVertexBuffers();
    }
};

uint32_t To888(uint16_t p, bool is444)
{
    if (is444)
        return ((p >> 8 & 0xF) * 17u) << 16 | ((p >> 4 & 0xF) * 17u) << 8 | (p & 0xF) * 17u;
    return ((p >> 11 & 0x1F) * 255u / 31) << 16 | ((p >> 5 & 0x3F) * 255u / 63) << 8 |
           (p & 0x1F) * 255u / 31;
}

// The scene drawn on a plain landscape frame at rotation 0.
std::vector<uint32_t> Reference(int vw, int vh, int bpp)
{
    ssDisplayS16 d;
    d.m_Landscape = 0;
    EXPECT_EQ(d.Init(nullptr, vw, vh, bpp, nullptr), 0);
    d.BeginDraw();
    d.Clear();
    Scene scene(d);
    scene.Draw(d);
    std::vector<uint32_t> out(static_cast<size_t>(vw) * vh);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = To888(d.m_BackBuffer[i], bpp == 12);
    return out;
}

struct ProfileCase {
    int width, height, bpp;
    int rotate;         // the rotation the game sets before opening
    int upright;        // the quarter turns the picture is shown with
};

}  // namespace

TEST(GoldenScene, SamePictureOnEveryProfileAndRotation)
{
    const ProfileCase cases[] = {
        {240, 320, 16, 1, 1},   // portrait, drawn turned
        {320, 240, 16, 1, 0},   // landscape: the turned frame takes the turn back
        {240, 240, 16, 0, 0},
        {240, 240, 16, 1, 1},
        {480, 640, 16, 1, 1},
        {240, 320, 12, 1, 1},
    };
    for (const ProfileCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.bpp << " rot "
                                        << c.rotate);
        plat::DeviceProfile profile;
        profile.width = c.width;
        profile.height = c.height;
        profile.bpp = c.bpp;
        plat::Install(plat::CreateHeadlessBackend(profile));
        plat::Get().SetUprightRotation(c.upright);
        {
            ssDisplayS16 d;
            d.ProbeMode(nullptr);
            d.m_Rotate = c.rotate;
            ASSERT_EQ(d.Init(nullptr, std::min(c.width, c.height), std::max(c.width, c.height), 16,
                             nullptr),
                      0);
            if (c.width > c.height)
                d.m_RotatedFrame -= 1;
            ASSERT_EQ(d.m_Rotate, c.upright);
            d.BeginDraw();
            d.Clear();
            Scene scene(d);
            scene.Draw(d);
            d.m_FullCopy = 1;
            d.Flip();
            d.EndDraw();

            int w = 0, h = 0;
            const std::vector<uint32_t> pic = plat::Get().UprightPicture(w, h);
            ASSERT_EQ(w, d.m_VWidth);
            ASSERT_EQ(h, d.m_VHeight);
            const std::vector<uint32_t> ref = Reference(w, h, d.m_Bpp);

            int drawn = 0, differing = 0, unexplained = 0;
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    const uint32_t r = ref[y * w + x];
                    const uint32_t p = pic[y * w + x];
                    drawn += r != 0;
                    if (r == p)
                        continue;
                    ++differing;
                    bool near = false;
                    for (int dy = -2; dy <= 2 && !near; ++dy)
                        for (int dx = -2; dx <= 2 && !near; ++dx) {
                            const int nx = x + dx, ny = y + dy;
                            near = nx >= 0 && ny >= 0 && nx < w && ny < h && ref[ny * w + nx] == p;
                        }
                    unexplained += !near;
                }
            }
            // The floor alone covers a good part of the frame.
            EXPECT_GT(drawn, w * h / 4);
            // The floor is cut by the near plane; the clipped polygon's texel
            // coordinates are not on one affine plane, so walking its other
            // edges (as the turned frame does) moves a few texel borders
            // further.
            EXPECT_LE(unexplained, w * h / 5000);
            EXPECT_LT(differing, w * h / 40);
            if (c.upright == 0) {
                EXPECT_EQ(differing, 0);
            }
            if (getenv("CQX_GOLDEN_DUMP")) {
                const std::string base = std::string(getenv("CQX_GOLDEN_DUMP")) + "/" +
                                         std::to_string(c.width) + "x" + std::to_string(c.height) +
                                         "r" + std::to_string(c.rotate);
                plat::WritePng(base + "-pic.png", pic.data(), w, h);
                plat::WritePng(base + "-ref.png", ref.data(), w, h);
            }
        }
        plat::Uninstall();
    }
}
