// Stored, reviewed pictures of the renderer. A small scene through the whole
// pipeline (transform, clipping, rasteriser, present) on each device profile
// in the mode it runs with, and the 8-bit target, are compared pixel for
// pixel with PNG files under tests/fixtures/gfx/golden/. The renderer is
// fixed point and deterministic, so the comparison is exact.
//
// The scene: a perspective-corrected floor cut by the near plane, a wall
// receding in perspective and its mirror drawn affine, a colour-keyed sign,
// an alpha-shaded shadow on the floor, two flat triangles, and solid,
// dashed and clipped lines. Perspective quads correct the depth at the ends
// of each frame row only and step it linearly between them, so where the
// depth changes along a frame row the texture bends: the wall on a
// landscape frame, the floor on a portrait frame drawn a quarter turn
// round.
//
// On a mismatch the picture drawn is written to golden-actual/ in the build
// folder, for a reviewer to compare with the stored one. CQX_GOLDEN_WRITE=1
// writes the stored pictures instead (look at each before committing it).
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "gfx/ssDisplayS16.h"
#include "gfx/ssTexture.h"
#include "platform/Platform.h"
#include "platform/headless/Headless.h"
#include "tests/gfx/GoldenPicture.h"
#include "tests/gfx/ShownPicture.h"

namespace {

constexpr int32_t Fx(double v) { return static_cast<int32_t>(v * 65536.0); }

// ---- The scene ------------------------------------------------------------------------

// A texture over pixels the test owns.
struct TestTexture {
    std::vector<uint8_t> bytes;
    ssTexture tex;
    TestTexture(int bpp, int format, int w, int log2w, int h, int bytesPerTexel) : tex(bpp)
    {
        bytes.assign(static_cast<size_t>(w) * h * bytesPerTexel, 0);
        tex.m_Pixels = bytes.data();
        tex.m_ExternalPixels = 1;
        tex.m_Format = static_cast<uint16_t>(format);
        tex.m_Width = static_cast<uint16_t>(w);
        tex.m_Height = static_cast<uint16_t>(h);
        tex.m_Log2Width = static_cast<uint16_t>(log2w);
    }
    void Set16(int i, uint32_t v) { reinterpret_cast<uint16_t*>(bytes.data())[i] = static_cast<uint16_t>(v); }
};

struct Scene {
    // Model vertices: floor, right wall, left wall, sign, shadow, triangles,
    // lines.
    ssVertex floor[4] = {}, wallR[4] = {}, wallL[4] = {}, sign[4] = {}, shadow[4] = {};
    ssVertex tris[6] = {}, lines[5] = {};
    TestTexture checker, bricks, star, blob;

    explicit Scene(ssDisplay& d)
        : checker(d.BitsPerPixel(), ssTexFmtSurface, 16, 4, 16, 2),
          bricks(d.BitsPerPixel(), ssTexFmtSurface, 32, 5, 16, 2),
          star(d.BitsPerPixel(), ssTexFmtSurface, 16, 4, 16, 2),
          blob(d.BitsPerPixel(), ssTexFmtAlpha8, 16, 4, 16, 1)
    {
        // Floor: 16 x 16 checker of 4 x 4 blocks.
        const uint32_t a = d.ConvertColor(0xC08040), b = d.ConvertColor(0x2060A0);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                checker.Set16(y * 16 + x, ((x >> 2) ^ (y >> 2)) & 1 ? a : b);
        // Walls: 32 x 16 bricks, mortar lines every 8 rows and staggered
        // every 16 columns.
        const uint32_t brick = d.ConvertColor(0xA03020), mortar = d.ConvertColor(0xD0D0C0);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 32; ++x) {
                const int shift = (y / 8) & 1 ? 8 : 0;
                const bool m = y % 8 == 0 || (x + shift) % 16 == 0;
                bricks.Set16(y * 32 + x, m ? mortar : brick);
            }
        // Sign: a yellow ring with a green centre; outside it texel 0
        // (transparent when keyed).
        const uint32_t ring = d.ConvertColor(0xF0E040), centre = d.ConvertColor(0x30C040);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const int dx = 2 * x - 15, dy = 2 * y - 15, r2 = dx * dx + dy * dy;
                star.Set16(y * 16 + x, r2 <= 64 ? centre : r2 <= 196 ? ring : 0);
            }
        // Shadow: 8-bit darkening, 255 (untouched) outside, down to 64 at
        // the centre.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const int dx = 2 * x - 15, dy = 2 * y - 15, r2 = dx * dx + dy * dy;
                blob.bytes[static_cast<size_t>(y) * 16 + x] =
                    static_cast<uint8_t>(r2 >= 225 ? 255 : 64 + r2 * 191 / 225);
            }

        auto set = [](ssVertex& v, double x, double y, double z) {
            v.x = Fx(x);
            v.y = Fx(y);
            v.z = Fx(z);
        };
        // Floor at y = 3 from z = 1 (behind the near plane) to z = 40.
        set(floor[0], -10, 3, 1);
        set(floor[1], 10, 3, 1);
        set(floor[2], 10, 3, 40);
        set(floor[3], -10, 3, 40);
        // Walls at x = +-7 from z = 10 to 40: the depth changes along every
        // row.
        set(wallR[0], 7, -4, 10);
        set(wallR[1], 7, -4, 40);
        set(wallR[2], 7, 3, 40);
        set(wallR[3], 7, 3, 10);
        set(wallL[0], -7, -4, 40);
        set(wallL[1], -7, -4, 10);
        set(wallL[2], -7, 3, 10);
        set(wallL[3], -7, 3, 40);
        // Sign facing the camera, shadow just above the floor (anticlockwise
        // on the screen, so that they face the camera).
        set(sign[0], -1, -3, 18);
        set(sign[1], -1, 1, 18);
        set(sign[2], 3, 1, 18);
        set(sign[3], 3, -3, 18);
        set(shadow[0], -2, 2.96875, 17);
        set(shadow[1], -2, 2.96875, 11);
        set(shadow[2], 4, 2.96875, 11);
        set(shadow[3], 4, 2.96875, 17);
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

    static void Camera(ssDisplayS16& d)
    {
        ssMatrix id, proj;
        ssDisplay::SetIdentity(&id);
        d.MatrixPerspective(&proj, 1.2f, 4.0f / 3.0f, 4.0f, 600.0f, nullptr);
        d.SetTransform(ssTransformWorld, &id);
        d.SetTransform(ssTransformView, &id);
        d.SetTransform(ssTransformProjection, &proj);
    }

    void Draw(ssDisplayS16& d)
    {
        ssVertex* models[] = {floor, wallR, wallL, sign, shadow, tris, lines};
        const int counts[] = {4, 4, 4, 4, 4, 6, 5};
        ssVertexBuffer* vb = nullptr;
        for (int i = 0; i < 7; ++i) {
            d.CreateVertexBuffer(counts[i], 0, 0, 0, &vb);
            d.SetVertexBufferKey(vb, models[i]);
        }
        Camera(d);

        const ssRect all = {0, 0, d.m_VWidth, d.m_VHeight};
        d.FillRect(&all, 1, d.ConvertColor(0x182838));

        d.m_SpanMode = 0;
        d.SetTexture(0, &checker.tex);
        const ssTexQuad fq = {{0, 1, 2, 3},
                              {Fx(0.5), Fx(64.5), Fx(64.5), Fx(0.5)},
                              {Fx(0.5), Fx(0.5), Fx(64.5), Fx(64.5)}};
        d.DrawPrimitive(ssPrimPerspQuads, 0, floor, 4, &fq, 1, 1, nullptr);

        d.SetTexture(0, &bricks.tex);
        const ssTexQuad wq = {{0, 1, 2, 3},
                              {0, Fx(96), Fx(96), 0},
                              {0, 0, Fx(28), Fx(28)}};
        d.DrawPrimitive(ssPrimPerspQuads, 0, wallR, 4, &wq, 1, 1, nullptr);
        const ssTexQuad lq = {{0, 1, 2, 3},
                              {Fx(96), 0, 0, Fx(96)},
                              {0, 0, Fx(28), Fx(28)}};
        d.DrawPrimitive(ssPrimTexQuads, 0, wallL, 4, &lq, 1, 1, nullptr);

        d.m_SpanMode = 2;
        d.SetTexture(0, &blob.tex);
        const ssTexQuad sq = {{0, 1, 2, 3}, {0, 0, Fx(16), Fx(16)}, {0, Fx(16), Fx(16), 0}};
        d.DrawPrimitive(ssPrimTexQuads, 0, shadow, 4, &sq, 1, 1, nullptr);

        d.m_SpanMode = 1;
        d.SetTexture(0, &star.tex);
        d.DrawPrimitive(ssPrimTexQuads, 0, sign, 4, &sq, 1, 1, nullptr);
        d.m_SpanMode = 0;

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

enum class Mode { Probe, GDI, RAW };

struct ProfileCase {
    const char* name;
    int width, height, bpp;
    bool rawDevice;
    Mode mode;
};

// A display opened on a headless device as start-up opens it.
struct Device {
    std::unique_ptr<ssDisplayS16> d;
    Device(const ProfileCase& c)
    {
        plat::DeviceProfile profile;
        profile.width = c.width;
        profile.height = c.height;
        profile.bpp = c.bpp;
        profile.rawFrameBuffer = c.rawDevice;
        plat::Install(plat::CreateHeadlessBackend(profile));
        d = std::make_unique<ssDisplayS16>();
        switch (c.mode) {
        case Mode::Probe: d->ProbeMode(nullptr); break;
        case Mode::GDI: d->UseGDI = true; break;
        case Mode::RAW: d->UseRAW = true; break;
        }
        const int shortSide = std::min(c.width, c.height);
        const int longSide = std::max(c.width, c.height);
        d->m_Rotate = shortSide < longSide ? 1 : 0;
        EXPECT_EQ(d->Init(nullptr, shortSide, longSide, 16, nullptr), 0);
        if (c.width > c.height)
            d->m_RotatedFrame -= 1;
    }
    ~Device()
    {
        d.reset();
        plat::Uninstall();
    }
};

}  // namespace

TEST(GoldenScene, EachProfileInItsMode)
{
    const ProfileCase cases[] = {
        {"scene-240x320-gapi", 240, 320, 16, false, Mode::Probe},
        {"scene-320x240-gapi", 320, 240, 16, false, Mode::Probe},
        {"scene-240x240-gdi", 240, 240, 16, false, Mode::Probe},
        {"scene-480x640-gdi", 480, 640, 16, false, Mode::Probe},
        {"scene-240x320x12-gapi", 240, 320, 12, false, Mode::Probe},
        {"scene-240x320x12-raw", 240, 320, 12, true, Mode::Probe},
        {"scene-240x240x12-gdi", 240, 240, 12, false, Mode::Probe},
        {"scene-480x640x12-gdi", 480, 640, 12, false, Mode::Probe},
        {"scene-320x240x12-raw", 320, 240, 12, true, Mode::RAW},
    };
    for (const ProfileCase& c : cases) {
        SCOPED_TRACE(c.name);
        Device dev(c);
        ssDisplayS16& d = *dev.d;
        d.BeginDraw();
        d.Clear();
        Scene scene(d);
        scene.Draw(d);
        int w = 0, h = 0;
        const std::vector<uint32_t> pic = PresentAndShow(d, w, h);
        ASSERT_EQ(w, d.m_VWidth);
        ASSERT_EQ(h, d.m_VHeight);
        golden::ExpectGolden("gfx", c.name, pic, w, h);
    }
}

// The 8-bit buffer: flat quads (their colour's low byte) and textured
// primitives reading an 8-bit texture 128 texels wide, one cut by the near
// plane. Shown upright as grey levels.
TEST(GoldenScene, EightBitTarget)
{
    const ProfileCase c = {"target8-240x320", 240, 320, 16, false, Mode::Probe};
    Device dev(c);
    ssDisplayS16& d = *dev.d;
    d.BeginDraw();
    d.SetRenderTarget(2, 0, 0, 0, 0);
    ASSERT_EQ(d.m_RenderBpp, 8);
    const ssRect all = {0, 0, d.m_Width, d.m_Height};
    d.FillRect8(d.m_Buffer8, &all, 24, d.m_Width);

    // 128 x 64 texture: diagonal bands with a grid.
    TestTexture t8(16, ssTexFmtShade8, 128, 7, 64, 1);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x)
            t8.bytes[static_cast<size_t>(y) * 128 + x] =
                static_cast<uint8_t>(x % 16 == 0 || y % 16 == 0 ? 250 : 60 + ((x + y) % 32) * 4);

    ssVertex quads[8] = {}, tex[4] = {}, cut[4] = {};
    auto set = [](ssVertex& v, double x, double y, double z) {
        v.x = Fx(x);
        v.y = Fx(y);
        v.z = Fx(z);
    };
    set(quads[0], -8, -5, 20);
    set(quads[1], -8, 0, 20);
    set(quads[2], -2, 0, 20);
    set(quads[3], -2, -5, 20);
    set(quads[4], -5, -3, 14);
    set(quads[5], -6, 2, 14);
    set(quads[6], 0, 3, 14);
    set(quads[7], 1, -2, 14);
    set(tex[0], 1, -5, 16);
    set(tex[1], 1, 1, 16);
    set(tex[2], 8, 1, 22);
    set(tex[3], 8, -5, 22);
    set(cut[0], -10, 3, 1);
    set(cut[1], 10, 3, 1);
    set(cut[2], 10, 3, 40);
    set(cut[3], -10, 3, 40);
    ssVertexBuffer* vb = nullptr;
    for (ssVertex* m : {quads, tex, cut}) {
        d.CreateVertexBuffer(m == quads ? 8 : 4, 0, 0, 0, &vb);
        d.SetVertexBufferKey(vb, m);
    }
    Scene::Camera(d);

    d.SetTexture(0, &t8.tex);
    const ssTexQuad cq = {{0, 1, 2, 3}, {0, Fx(256), Fx(256), 0}, {0, 0, Fx(128), Fx(128)}};
    d.DrawPrimitive(ssPrimTexQuads, 0, cut, 4, &cq, 1, 1, nullptr);
    const ssFlatQuad fq[2] = {{{0, 1, 2, 3}, {200, 200, 200, 200}},
                              {{4, 5, 6, 7}, {0x1280, 0x1280, 0x1280, 0x1280}}};
    d.DrawPrimitive(ssPrimFlatQuads, 0, quads, 8, fq, 2, 1, nullptr);
    const ssTexTriangle tt[2] = {{{0, 1, 2}, 0, {0, 0, Fx(128)}, {0, Fx(64), Fx(64)}},
                                 {{0, 2, 3}, 0, {0, Fx(128), Fx(128)}, {0, Fx(64), 0}}};
    d.DrawPrimitive(ssPrimTexTriangles, 0, tex, 4, tt, 2, 1, nullptr);
    d.SetTexture(0, nullptr);
    d.ReleaseVertexBuffers();

    // Turned upright, as the player would see it.
    const int w = d.m_VWidth, h = d.m_VHeight;
    std::vector<uint32_t> pic(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const ssPoint p = d.RotatePoint(x, y);
            pic[static_cast<size_t>(y) * w + x] =
                uint32_t{d.m_Buffer8[static_cast<size_t>(p.y) * d.m_Width + p.x]} * 0x010101u;
        }
    golden::ExpectGolden("gfx", c.name, pic, w, h);
}
