// Pixel blending and the blits: same-size copies, keyed copies, 32-bit
// blends, stretches, clipping and the formats the blits refuse.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "gfx/Blend.h"
#include "gfx/ssDisplayS16.h"
#include "gfx/ssTexture.h"

namespace {

// Reference blends, channel by channel.
uint32_t RefBlend(uint32_t d, uint32_t s, uint32_t a, bool is444)
{
    const int shifts565[3] = {11, 5, 0}, masks565[3] = {31, 63, 31};
    const int shifts444[3] = {8, 4, 0}, masks444[3] = {15, 15, 15};
    const int* sh = is444 ? shifts444 : shifts565;
    const int* mk = is444 ? masks444 : masks565;
    const int den = is444 ? 16 : 32;
    const int aa = is444 ? static_cast<int>(a >> 1) : static_cast<int>(a);
    uint32_t out = 0;
    for (int i = 0; i < 3; ++i) {
        const int dc = (d >> sh[i]) & mk[i];
        const int sc = (s >> sh[i]) & mk[i];
        // d + floor((s - d) * a / den)
        const int num = (sc - dc) * aa;
        const int q = num >= 0 ? num / den : -((-num + den - 1) / den);
        out |= static_cast<uint32_t>(dc + q) << sh[i];
    }
    return out;
}

uint32_t RefScale(uint32_t p, uint32_t a8, bool is444)
{
    const int shifts565[3] = {11, 5, 0}, masks565[3] = {31, 63, 31};
    const int shifts444[3] = {8, 4, 0}, masks444[3] = {15, 15, 15};
    const int* sh = is444 ? shifts444 : shifts565;
    const int* mk = is444 ? masks444 : masks565;
    const uint32_t f = is444 ? a8 >> 4 : a8 >> 3;
    const uint32_t den = is444 ? 16 : 32;
    uint32_t out = 0;
    for (int i = 0; i < 3; ++i)
        out |= (((p >> sh[i]) & mk[i]) * f / den) << sh[i];
    return out;
}

struct Target {
    int w, h;
    std::vector<uint16_t> px;
    Target(int w_, int h_, uint16_t fill) : w(w_), h(h_), px(static_cast<size_t>(w_) * h_, fill) {}
    s16::Surface Surface() { return s16::MakeSurface(px.data(), w, h, w * 2, 16, false); }
    uint16_t At(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};

}  // namespace

TEST(Blend, PixelBlendsMatchTheChannelFormula)
{
    EXPECT_EQ(BlendPixel565(0x0000, 0xFFFF, 16), 0x7BEF);
    EXPECT_EQ(BlendPixel565(0x1234, 0xFFFF, 0), 0x1234);
    EXPECT_EQ(BlendPixel444(0x0123, 0x0FFF, 1), 0x0123);   // 1 >> 1 = 0
    EXPECT_EQ(BlendPixel565(0x0000, 0xFFFF, 31), (30 << 11) | (61 << 5) | 30);
    // Channels going down round towards minus infinity, as floor says.
    EXPECT_EQ(BlendPixel565(0xFFFF, 0x0000, 1), (30 << 11) | (61 << 5) | 30);
    srand(7);
    for (int i = 0; i < 20000; ++i) {
        const uint32_t d = static_cast<uint32_t>(rand()) & 0xFFFF;
        const uint32_t s = static_cast<uint32_t>(rand()) & 0xFFFF;
        const uint32_t a = static_cast<uint32_t>(rand()) & 31;
        ASSERT_EQ(BlendPixel565(d, s, a), RefBlend(d, s, a, false)) << d << " " << s << " " << a;
        ASSERT_EQ(BlendPixel444(d & 0xFFF, s & 0xFFF, a), RefBlend(d & 0xFFF, s & 0xFFF, a, true));
        const uint32_t a8 = static_cast<uint32_t>(rand()) & 0xFF;
        ASSERT_EQ(ScalePixel565(d, a8), RefScale(d, a8, false));
        ASSERT_EQ(ScalePixel444(d & 0xFFF, a8), RefScale(d & 0xFFF, a8, true));
    }
}

TEST(Blend, FourTapBlendAndTexels)
{
    // All weight on one tap gives that tap; equal weights average.
    EXPECT_EQ(Blend565(0xF800, 0x07E0, 0x001F, 0xFFFF, 0x10000, 0, 0, 0), 0xF800);
    EXPECT_EQ(Blend565(0xF800, 0x07E0, 0x001F, 0xFFFF, 0, 0, 0, 0x10000), 0xFFFF);
    EXPECT_EQ(Blend565(0x0000, 0xFFFF, 0x0000, 0xFFFF, 0x8000, 0x8000, 0, 0), 0x7BEF);
    EXPECT_EQ(Blend444(0x0F00, 0x00F0, 0x000F, 0x0000, 0x4000, 0x4000, 0x4000, 0x4000), 0x0333);

    EXPECT_EQ(Texel32To565(0xFF00FF00), 0x07E0);
    EXPECT_EQ(Texel32Opacity(0xFF00FF00), 31u);
    // Opaque green over black: green 61 of 63.
    EXPECT_EQ(BlendTexel32(false, 0x0000, 0xFF00FF00), 0x07A0);
    EXPECT_EQ(Texel32To444(0x80FF8040), 0x0F84);
    // An opacity of 0 leaves the destination.
    EXPECT_EQ(BlendTexel32(true, 0x0ABC, 0x00FFFFFF), 0x0ABC);
}

TEST(Blit, SurfaceCopiesKeyedAndUnkeyed)
{
    const uint16_t img[3 * 2] = {0x1111, 0x0000, 0x2222, 0x3333, 0x4444, 0x0000};
    const s16::Image image{img, ssTexFmtSurface, 3, 2};
    for (bool keyed : {false, true}) {
        Target t(8, 8, 0xAAAA);
        s16::BlitCopy(t.Surface(), image, 0, 0, 2, 3, 3, 2, keyed);
        EXPECT_EQ(t.At(2, 3), 0x1111);
        EXPECT_EQ(t.At(3, 3), keyed ? 0xAAAA : 0x0000);   // unkeyed copies 0 as black
        EXPECT_EQ(t.At(4, 4), keyed ? 0xAAAA : 0x0000);
        EXPECT_EQ(t.At(3, 4), 0x4444);
        EXPECT_EQ(t.At(5, 3), 0xAAAA);
        EXPECT_EQ(t.At(2, 5), 0xAAAA);
    }
}

TEST(Blit, ThirtyTwoBitTexelsBlendAndUnreadableFormatsAreRefused)
{
    const uint32_t img[2] = {0xFF00FF00, 0x00FFFFFF};
    Target t(4, 1, 0x0000);
    s16::BlitCopy(t.Surface(), s16::Image{img, ssTexFmtArgb32, 2, 1}, 0, 0, 1, 0, 2, 1, false);
    EXPECT_EQ(t.At(1, 0), 0x07A0);
    EXPECT_EQ(t.At(2, 0), 0x0000);
    for (int fmt : {12, 13, 16})
        EXPECT_TRUE(s16::BlitReadable(fmt));
    // One-byte and other two-byte images are not 32-bit texels: nothing is
    // read from them (a 2 x 1 image of one byte per pixel is 2 bytes long).
    const uint8_t small[2] = {0xFF, 0xFF};
    for (int fmt : {0, 1, 4, 5, 8, 9, 11}) {
        EXPECT_FALSE(s16::BlitReadable(fmt)) << fmt;
        Target u(4, 4, 0x1234);
        s16::BlitCopy(u.Surface(), s16::Image{small, fmt, 2, 1}, 0, 0, 0, 0, 2, 1, false);
        s16::StretchBlit(u.Surface(), s16::Image{small, fmt, 2, 1}, 0, 0, 2, 1, 0, 0, 4, 4, true);
        for (uint16_t p : u.px)
            EXPECT_EQ(p, 0x1234) << fmt;
    }
}

TEST(Blit, CopiesAreClippedToTargetAndImage)
{
    std::vector<uint16_t> img(4 * 4);
    for (int i = 0; i < 16; ++i)
        img[i] = static_cast<uint16_t>(0x100 + i);
    const s16::Image image{img.data(), ssTexFmtSurface, 4, 4};
    struct Case {
        int sx, sy, dx, dy, w, h;
        int written;
    };
    const Case cases[] = {
        {0, 0, -2, -1, 4, 4, 2 * 3},    // off the top-left of the target
        {0, 0, 4, 5, 4, 4, 2 * 1},      // off the bottom-right
        {2, 2, 0, 0, 4, 4, 2 * 2},      // past the image's edge
        {-1, -1, 0, 0, 3, 3, 2 * 2},    // before the image's origin
        {0, 0, 0, 0, 0, 4, 0},
    };
    for (const Case& c : cases) {
        Target t(6, 6, 0);
        s16::BlitCopy(t.Surface(), image, c.sx, c.sy, c.dx, c.dy, c.w, c.h, false);
        int n = 0;
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 6; ++x) {
                if (t.At(x, y) == 0)
                    continue;
                ++n;
                const int ix = c.sx + x - c.dx, iy = c.sy + y - c.dy;
                EXPECT_EQ(t.At(x, y), img[iy * 4 + ix]);
            }
        }
        EXPECT_EQ(n, c.written) << c.sx << "," << c.sy << " -> " << c.dx << "," << c.dy;
    }
}

TEST(Blit, StretchBilinearAndNearest)
{
    // Equal sizes: a plain copy.
    std::vector<uint16_t> img(4 * 3);
    for (int i = 0; i < 12; ++i)
        img[i] = static_cast<uint16_t>(0x0841 * (i + 1));
    const s16::Image image{img.data(), ssTexFmtSurface, 4, 3};
    Target same(4, 3, 0);
    s16::StretchBlit(same.Surface(), image, 0, 0, 4, 3, 0, 0, 4, 3, false);
    EXPECT_EQ(same.px, img);

    // 2 x 2 with a transparent texel to 4 x 4 over white: with keyBlend the
    // pixels near the 0 tap lean towards the white already there; without it
    // towards black.
    const uint16_t two[4] = {0x0000, 0x001F, 0x001F, 0x001F};
    const s16::Image small{two, ssTexFmtSurface, 2, 2};
    Target keyed(4, 4, 0xFFFF), plain(4, 4, 0xFFFF);
    s16::StretchBlit(keyed.Surface(), small, 0, 0, 2, 2, 0, 0, 4, 4, true);
    s16::StretchBlit(plain.Surface(), small, 0, 0, 2, 2, 0, 0, 4, 4, false);
    EXPECT_EQ(keyed.At(0, 0), 0xFFFF);
    EXPECT_EQ(plain.At(0, 0), 0x0000);
    EXPECT_GT(keyed.At(1, 1) >> 11, 0);      // some red from the white
    EXPECT_EQ(plain.At(1, 1) >> 11, 0);
    EXPECT_EQ(keyed.At(3, 3), 0x001F);

    // 32-bit texels, nearest, blended: 2 -> 5 columns picks 0,0,0,1,1.
    const uint32_t argb[2] = {0xFFFF0000, 0xFF0000FF};
    Target n(5, 1, 0);
    s16::StretchBlit(n.Surface(), s16::Image{argb, ssTexFmtArgb32, 2, 1}, 0, 0, 2, 1, 0, 0, 5, 1,
                     false);
    const uint16_t red = BlendTexel32(false, 0, argb[0]);
    const uint16_t blue = BlendTexel32(false, 0, argb[1]);
    const uint16_t want[5] = {red, red, red, blue, blue};
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(n.At(x, 0), want[x]) << x;

    // A stretch running off the target writes only inside it.
    Target c(3, 3, 0);
    s16::StretchBlit(c.Surface(), image, 0, 0, 4, 3, -2, -2, 8, 6, true);
    for (uint16_t p : c.px)
        EXPECT_NE(p, 0);
}

// ---- Blits through the display ------------------------------------------------------

namespace {

struct BlitDisplay {
    ssDisplayS16 d;
    BlitDisplay(int w, int h)
    {
        d.m_Landscape = 0;
        EXPECT_EQ(d.Init(nullptr, w, h, 16, nullptr), 0);
        d.BeginDraw();
        d.Clear();
    }
    uint16_t Phys(int x, int y) const { return d.m_BackBuffer[y * d.m_Width + x]; }
    int Count() const
    {
        int n = 0;
        for (int i = 0; i < d.m_Width * d.m_Height; ++i)
            n += d.m_BackBuffer[i] != 0;
        return n;
    }
};

// A logical image turned by `rot` quarter turns, as images loaded for
// blitting are: logical texel (x, y) of a w x h image lands where the point
// mapping sends it.
void Turned(const std::vector<uint16_t>& logical, int w, int h, int rot, std::vector<uint16_t>& out,
            int& tw, int& th)
{
    tw = (rot & 1) ? h : w;
    th = (rot & 1) ? w : h;
    out.assign(static_cast<size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int px = x, py = y;
            switch (rot) {
            case 1: px = y; py = th - 1 - x; break;
            case 2: px = tw - 1 - x; py = th - 1 - y; break;
            case 3: px = tw - 1 - y; py = x; break;
            default: break;
            }
            out[py * tw + px] = logical[y * w + x];
        }
    }
}

void UseImage(ssTexture& t, std::vector<uint16_t>& px, int format, int w, int h)
{
    t.m_Pixels = reinterpret_cast<uint8_t*>(px.data());
    t.m_ExternalPixels = 1;
    t.m_Format = static_cast<uint16_t>(format);
    t.m_Width = static_cast<uint16_t>(w);
    t.m_Height = static_cast<uint16_t>(h);
}

}  // namespace

TEST(Blit, RotatedBlitShowsTheLogicalImage)
{
    const int w = 6, h = 4;
    std::vector<uint16_t> logical(w * h);
    for (int i = 0; i < w * h; ++i)
        logical[i] = static_cast<uint16_t>(0x100 + i);
    for (int rot = 0; rot < 4; ++rot) {
        SCOPED_TRACE(rot);
        BlitDisplay b(24, 16);
        b.d.m_Rotate = rot;
        std::vector<uint16_t> turned;
        int tw, th;
        Turned(logical, w, h, rot, turned, tw, th);
        ssTexture tex(16);
        UseImage(tex, turned, ssTexFmtSurface, tw, th);
        // Logical source {1, 1, 5, 3} drawn at logical (3, 2).
        const ssRect src = {1, 1, 5, 3};
        const ssRect dst = {3, 2, 7, 4};
        b.d.Blit(&tex, &dst, &src, 0);
        EXPECT_EQ(b.Count(), 8);
        for (int j = 0; j < 2; ++j) {
            for (int i = 0; i < 4; ++i) {
                const ssPoint p = b.d.RotatePoint(3 + i, 2 + j);
                EXPECT_EQ(b.Phys(p.x, p.y), logical[(1 + j) * w + (1 + i)]) << i << "," << j;
            }
        }
    }
}

TEST(Blit, DisplayBlitEdgeCases)
{
    BlitDisplay b(16, 16);
    std::vector<uint16_t> px(4 * 4, 0x0F0F);
    ssTexture tex(16);
    UseImage(tex, px, ssTexFmtSurface, 4, 4);
    const ssRect src = {0, 0, 4, 4};
    // Missing texture, missing rectangles: nothing drawn.
    const ssRect dst = {0, 0, 4, 4};
    b.d.Blit(nullptr, &dst, &src, 0);
    b.d.Blit(&tex, nullptr, &src, 0);
    b.d.Blit(&tex, &dst, nullptr, 0);
    EXPECT_EQ(b.Count(), 0);
    // Formats the blits cannot read are refused.
    tex.m_Format = ssTexFmtPal8;
    b.d.Blit(&tex, &dst, &src, 0);
    tex.m_Format = ssTexFmtAlpha8;
    b.d.StretchBlit(&tex, 0, 0, 4, 4, 0, 0, 8, 8, 1);
    EXPECT_EQ(b.Count(), 0);
    tex.m_Format = ssTexFmtSurface;
    // A destination hanging off the frame is cut to it.
    const ssRect off = {14, 14, 18, 18};
    b.d.Blit(&tex, &off, &src, 0);
    EXPECT_EQ(b.Count(), 4);
    // Different sizes go through the stretch: 4 x 4 to 8 x 8.
    b.d.Clear();
    const ssRect big = {2, 2, 10, 10};
    b.d.Blit(&tex, &big, &src, 1);
    EXPECT_EQ(b.Count(), 64);
    EXPECT_EQ(b.Phys(2, 2), 0x0F0F);
    EXPECT_EQ(b.Phys(9, 9), 0x0F0F);
}
