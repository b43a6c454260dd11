// The rasteriser: polygon scan conversion and culling, spans of every kind,
// 8-bit targets, lines, visibility tests and perspective quads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "gfx/ssDisplayS16.h"
#include "gfx/ssTexture.h"
#include "platform/Platform.h"
#include "platform/headless/Headless.h"

namespace {

constexpr int32_t Fx(int v) { return v * 0x10000; }

// A small 16-bit target over plain memory.
struct Target {
    int w, h;
    std::vector<uint16_t> px;
    Target(int w_, int h_, uint16_t fill = 0) : w(w_), h(h_), px(static_cast<size_t>(w_) * h_, fill) {}
    s16::Surface Surface() { return s16::MakeSurface(px.data(), w, h, w * 2, 16, false); }
    uint16_t At(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
    int Count(uint16_t other) const
    {
        int n = 0;
        for (uint16_t p : px)
            n += p != other;
        return n;
    }
};

ssScreenVertex SV(int32_t sx, int32_t sy, uint32_t colour = 0xFFFF, int32_t u = 0, int32_t v = 0)
{
    ssScreenVertex r = {};
    r.sx = sx;
    r.sy = sy;
    r.attr[0] = colour;
    r.u = u;
    r.v = v;
    r.w = 0x10000;
    return r;
}

template <size_t N>
void Flat(Target& t, const ssScreenVertex (&v)[N])
{
    const ssScreenVertex* list[N];
    for (size_t i = 0; i < N; ++i)
        list[i] = &v[i];
    s16::FillPolygonFlat(t.Surface(), list, static_cast<int>(N));
}

// A display opened on the headless platform without a presentation mode.
struct Display {
    std::unique_ptr<ssDisplayS16> d;
    ssVertexBuffer* vb = nullptr;
    ssVertex model[16] = {};
    explicit Display(int w = 64, int h = 48)
    {
        plat::DeviceProfile p;
        p.width = w;
        p.height = h;
        plat::Install(plat::CreateHeadlessBackend(p));
        d = std::make_unique<ssDisplayS16>();
        d->m_Landscape = 0;
        EXPECT_EQ(d->Init(nullptr, w, h, 16, nullptr), 0);
        d->BeginDraw();
        d->CreateVertexBuffer(16, 0, 0, 0, &vb);
        d->SetVertexBufferKey(vb, model);
    }
    ~Display()
    {
        d.reset();
        plat::Uninstall();
    }
    ssScreenVertex* V() { return vb->vertices; }
    uint16_t At(int x, int y) const { return d->m_BackBuffer[y * d->m_Width + x]; }
    int Count() const
    {
        int n = 0;
        for (int i = 0; i < d->m_Width * d->m_Height; ++i)
            n += d->m_BackBuffer[i] != 0;
        return n;
    }
};

}  // namespace

// ---- Polygons --------------------------------------------------------------------------

TEST(S16Raster, CullingFollowsTheScreenWinding)
{
    // With y growing downwards, (0,0), (0,10), (10,0) is drawn and the
    // reverse order culled.
    Display dd;
    ssScreenVertex* v = dd.V();
    v[0] = SV(0, 0);
    v[1] = SV(0, Fx(10));
    v[2] = SV(Fx(10), 0);
    const ssFlatTriangle drawn = {{0, 1, 2}, 0, {0x1234, 0x1234, 0x1234}};
    dd.d->DrawPrimitive(ssPrimFlatTriangles, 1, dd.model, 3, &drawn, 1, 0, dd.vb);
    // Rows 0-9: row y covers columns 0 .. 9 - y.
    EXPECT_EQ(dd.Count(), 55);
    EXPECT_EQ(dd.At(0, 0), 0x1234);
    EXPECT_EQ(dd.At(9, 0), 0x1234);
    EXPECT_EQ(dd.At(10, 0), 0);
    EXPECT_EQ(dd.At(0, 9), 0x1234);
    EXPECT_EQ(dd.At(0, 10), 0);

    dd.d->Clear();
    const ssFlatTriangle culled = {{0, 2, 1}, 0, {0x1234, 0x1234, 0x1234}};
    dd.d->DrawPrimitive(ssPrimFlatTriangles, 1, dd.model, 3, &culled, 1, 0, dd.vb);
    EXPECT_EQ(dd.Count(), 0);

    // Handed to the filler directly (as a clipped polygon is), the reverse
    // winding gives empty spans.
    Target t(16, 16);
    const ssScreenVertex back[3] = {SV(0, 0), SV(Fx(10), 0), SV(0, Fx(10))};
    Flat(t, back);
    EXPECT_EQ(t.Count(0), 0);
}

TEST(S16Raster, FlatSpansAndClipLimits)
{
    // A 4-pixel span starting at an odd pixel: exactly x = 5 .. 8.
    Target t(16, 8);
    const ssScreenVertex quad[4] = {SV(Fx(5), 0), SV(Fx(5), Fx(3)), SV(Fx(9), Fx(3)),
                                    SV(Fx(9), 0)};
    Flat(t, quad);
    EXPECT_EQ(t.Count(0), 12);
    for (int y = 0; y < 3; ++y)
        for (int x = 5; x < 9; ++x)
            EXPECT_EQ(t.At(x, y), 0xFFFF);

    // Right edge at the clip limit: columns up to and excluding it.
    Target c(32, 8);
    s16::Surface s = c.Surface();
    s.clipRight = 20;
    s.clipBottom = 5;
    const ssScreenVertex wide[4] = {SV(Fx(10), 0), SV(Fx(10), Fx(8)), SV(Fx(30), Fx(8)),
                                    SV(Fx(30), 0)};
    const ssScreenVertex* list[4] = {&wide[0], &wide[1], &wide[2], &wide[3]};
    s16::FillPolygonFlat(s, list, 4);
    EXPECT_EQ(c.Count(0), 10 * 5);
    EXPECT_EQ(c.At(19, 4), 0xFFFF);
    EXPECT_EQ(c.At(20, 0), 0);
    EXPECT_EQ(c.At(10, 5), 0);

    // A polygon running off every side writes only inside the surface.
    Target o(8, 8);
    const ssScreenVertex big[4] = {SV(Fx(-100), Fx(-100)), SV(Fx(-100), Fx(100)),
                                   SV(Fx(100), Fx(100)), SV(Fx(100), Fx(-100))};
    Flat(o, big);
    EXPECT_EQ(o.Count(0), 64);

    // Fractional edges: pixel centres rule by ceil on both ends.
    Target f(8, 8);
    const ssScreenVertex frac[4] = {SV(0x18000, 0x8000), SV(0x18000, 0x38000),
                                    SV(0x48000, 0x38000), SV(0x48000, 0x8000)};
    Flat(f, frac);
    EXPECT_EQ(f.Count(0), 3 * 3);  // x 2..4, y 1..3
    EXPECT_EQ(f.At(2, 1), 0xFFFF);
    EXPECT_EQ(f.At(4, 3), 0xFFFF);
}

TEST(S16Raster, TexturedSpans)
{
    // An 8 x 8 texture of distinct texels; a square mapped 1:1 with texel
    // coordinates at texel centres.
    std::vector<uint16_t> tex(64);
    for (int i = 0; i < 64; ++i)
        tex[i] = static_cast<uint16_t>(i + 1);
    tex[9] = 0;  // transparent texel (1, 1)
    s16::SpanTexture st{tex.data(), 3, (8u << 16) - 1, (8u << 16) - 1};
    const int32_t h = 0x8000;
    const ssScreenVertex v[4] = {SV(Fx(2), Fx(2), 0, h, h), SV(Fx(2), Fx(10), 0, h, Fx(8) + h),
                                 SV(Fx(10), Fx(10), 0, Fx(8) + h, Fx(8) + h),
                                 SV(Fx(10), Fx(2), 0, Fx(8) + h, h)};
    const ssScreenVertex* tri[3] = {&v[0], &v[1], &v[2]};
    const ssScreenVertex* tri2[3] = {&v[0], &v[2], &v[3]};
    int32_t du = 0, dv = 0;
    ASSERT_TRUE(s16::TexGradients(v[0], v[1], v[2], false, du, dv));
    EXPECT_NEAR(du, 0x10000, 1);
    EXPECT_NEAR(dv, 0, 1);

    for (int mode : {s16::kSpanOpaque, s16::kSpanKeyed}) {
        Target t(12, 12, 0x5555);
        s16::FillPolygonTextured(t.Surface(), tri, 3, st, du, dv, mode);
        s16::FillPolygonTextured(t.Surface(), tri2, 3, st, du, dv, mode);
        for (int y = 2; y < 10; ++y) {
            for (int x = 2; x < 10; ++x) {
                const uint16_t texel = tex[(y - 2) * 8 + (x - 2)];
                const uint16_t want = texel == 0 && mode == s16::kSpanKeyed ? 0x5555 : texel;
                EXPECT_EQ(t.At(x, y), want) << mode << " " << x << "," << y;
            }
        }
        EXPECT_EQ(t.Count(0x5555), mode == s16::kSpanKeyed ? 63 : 64);
    }

    // Texel coordinates wrap: u, v shifted by a whole texture repeat.
    uint16_t dst[4] = {};
    s16::SpanTextured(dst, 4, Fx(8 * 5 + 6), Fx(-8 + 1), 0x10000, 0, st);
    EXPECT_EQ(dst[0], tex[1 * 8 + 6]);
    EXPECT_EQ(dst[1], tex[1 * 8 + 7]);
    EXPECT_EQ(dst[2], tex[1 * 8 + 0]);
}

TEST(S16Raster, AlphaSpansAndEightBitTargets)
{
    // Alpha shading: 255 leaves the pixel, 0 gives black, others scale.
    const uint8_t alpha[4] = {255, 0, 128, 64};
    s16::SpanTexture at{alpha, 2, (4u << 16) - 1, (1u << 16) - 1};
    uint16_t px[4] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    s16::SpanAlpha565(px, 4, 0, 0, 0x10000, 0, at);
    EXPECT_EQ(px[0], 0xFFFF);
    EXPECT_EQ(px[1], 0x0000);
    EXPECT_EQ(px[2], ScalePixel565(0xFFFF, 128));
    EXPECT_EQ(px[2], (15 << 11) | (31 << 5) | 15);
    EXPECT_EQ(px[3], (7 << 11) | (15 << 5) | 7);
    uint16_t q[2] = {0x0FFF, 0x0FFF};
    s16::SpanAlpha444(q, 2, 0, 0, 0x20000, 0, at);
    EXPECT_EQ(q[0], 0x0FFF);
    EXPECT_EQ(q[1], ScalePixel444(0x0FFF, 128));
    EXPECT_EQ(q[1], 0x0777);

    // 8-bit target: flat quads write the colour's low byte, textured ones
    // the 8-bit texel of a 128-wide texture.
    std::vector<uint8_t> buf(16 * 16, 0);
    const s16::Surface s8 = s16::MakeSurface(buf.data(), 16, 16, 16, 8, false);
    const ssScreenVertex q4[4] = {SV(Fx(1), Fx(1), 0x1234), SV(Fx(1), Fx(3), 0x1234),
                                  SV(Fx(4), Fx(3), 0x1234), SV(Fx(4), Fx(1), 0x1234)};
    const ssScreenVertex* l4[4] = {&q4[0], &q4[1], &q4[2], &q4[3]};
    s16::FillPolygonFlat8(s8, l4, 4);
    int written = 0;
    for (uint8_t b : buf)
        written += b != 0;
    EXPECT_EQ(written, 6);
    EXPECT_EQ(buf[1 * 16 + 1], 0x34);

    std::vector<uint8_t> tex(128 * 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            tex[y * 128 + x] = static_cast<uint8_t>(x + 3 * y);
    s16::SpanTexture t8{tex.data(), 7, (128u << 16) - 1, (128u << 16) - 1};
    uint8_t row[3] = {};
    s16::SpanTextured8(row, 3, Fx(126), Fx(5), 0x10000, 0, t8);
    EXPECT_EQ(row[0], tex[5 * 128 + 126]);
    EXPECT_EQ(row[2], tex[5 * 128 + 0]);
}

TEST(S16Raster, TexturedPrimitivesThroughTheDisplay)
{
    // Kind 4 through DrawPrimitive with a texture that has no pixels, and
    // index records pointing past the registered vertices, draw nothing.
    Display dd;
    ssScreenVertex* v = dd.V();
    v[0] = SV(Fx(2), Fx(2));
    v[1] = SV(Fx(2), Fx(20));
    v[2] = SV(Fx(20), Fx(20));
    v[3] = SV(Fx(20), Fx(2));
    const ssTexQuad q = {{0, 1, 2, 3}, {0, 0, Fx(8), Fx(8)}, {0, Fx(8), Fx(8), 0}};
    dd.d->SetTexture(0, nullptr);
    dd.d->DrawPrimitive(ssPrimTexQuads, 1, dd.model, 4, &q, 1, 0, dd.vb);
    EXPECT_EQ(dd.Count(), 0);
    const ssFlatQuad wild = {{0, 1, 2, 40}, {1, 1, 1, 1}};
    dd.d->DrawPrimitive(ssPrimFlatQuads, 1, dd.model, 4, &wild, 1, 0, dd.vb);
    EXPECT_EQ(dd.Count(), 0);
    const ssFlatQuad flat = {{0, 1, 2, 3}, {0x0F0F, 1, 1, 1}};
    dd.d->DrawPrimitive(ssPrimFlatQuads, 1, dd.model, 4, &flat, 1, 0, dd.vb);
    EXPECT_EQ(dd.Count(), 18 * 18);
    EXPECT_EQ(dd.At(2, 2), 0x0F0F);
    // Unknown modes draw nothing.
    dd.d->Clear();
    dd.d->DrawPrimitive(ssPrimFlatQuads, 2, dd.model, 4, &flat, 1, 0, dd.vb);
    EXPECT_EQ(dd.Count(), 0);
}

TEST(S16Raster, SpanModesAndTargetsThroughTheDisplay)
{
    Display dd;
    ssScreenVertex* v = dd.V();
    v[0] = SV(Fx(0), Fx(0));
    v[1] = SV(Fx(0), Fx(8));
    v[2] = SV(Fx(8), Fx(8));
    v[3] = SV(Fx(8), Fx(0));
    const int32_t h = 0x8000;
    const ssTexQuad q = {{0, 1, 2, 3}, {h, h, Fx(8) + h, Fx(8) + h}, {h, Fx(8) + h, Fx(8) + h, h}};

    std::vector<uint16_t> tex16(8 * 8, 0x0F0F);
    tex16[0] = 0;
    std::vector<uint8_t> tex8(8 * 8, 128);
    ssTexture t16(16), t8(16);
    auto use = [](ssTexture& t, void* px, int format) {
        t.m_Pixels = static_cast<uint8_t*>(px);
        t.m_ExternalPixels = 1;
        t.m_Format = static_cast<uint16_t>(format);
        t.m_Width = t.m_Height = 8;
        t.m_Log2Width = 3;
    };
    use(t16, tex16.data(), ssTexFmtSurface);
    use(t8, tex8.data(), ssTexFmtAlpha8);

    // Opaque and keyed spans of a surface-format texture.
    dd.d->SetTexture(0, &t16);
    EXPECT_EQ(dd.d->m_UWrapMask, (8 << 16) - 1);
    dd.d->m_SpanMode = 0;
    dd.d->DrawPrimitive(ssPrimTexQuads, 1, dd.model, 4, &q, 1, 0, dd.vb);
    EXPECT_EQ(dd.Count(), 63);
    EXPECT_EQ(dd.At(7, 7), 0x0F0F);
    std::fill_n(dd.d->m_BackBuffer, 64 * 48, 0x1111);
    dd.d->m_SpanMode = 1;
    dd.d->DrawPrimitive(ssPrimTexQuads, 1, dd.model, 4, &q, 1, 0, dd.vb);
    EXPECT_EQ(dd.At(0, 0), 0x1111);
    EXPECT_EQ(dd.At(1, 0), 0x0F0F);

    // Alpha shading with an 8-bit texture halves what is there.
    dd.d->SetTexture(0, &t8);
    dd.d->m_SpanMode = 2;
    dd.d->DrawPrimitive(ssPrimTexQuads, 1, dd.model, 4, &q, 1, 0, dd.vb);
    EXPECT_EQ(dd.At(1, 0), ScalePixel565(0x0F0F, 128));
    EXPECT_EQ(dd.At(8, 0), 0x1111);
    // An 8-bit texture is never read as 16-bit texels.
    dd.d->Clear();
    dd.d->m_SpanMode = 0;
    dd.d->DrawPrimitive(ssPrimTexQuads, 1, dd.model, 4, &q, 1, 0, dd.vb);
    EXPECT_EQ(dd.Count(), 0);

    // The 8-bit buffer as target: textured quads write the 8-bit texels,
    // flat quads and triangles the colour's low byte. BeginDraw goes back to
    // the back buffer.
    dd.d->SetRenderTarget(2, 0, 0, 0, 0);
    dd.d->DrawPrimitive(ssPrimTexQuads, 1, dd.model, 4, &q, 1, 0, dd.vb);
    EXPECT_EQ(dd.d->m_Buffer8[0], 128);
    EXPECT_EQ(dd.d->m_Buffer8[7 * 64 + 7], 128);
    EXPECT_EQ(dd.d->m_Buffer8[8], 0);
    v[0] = SV(Fx(10), Fx(0));
    v[1] = SV(Fx(10), Fx(4));
    v[2] = SV(Fx(14), Fx(0));
    const ssFlatTriangle ft = {{0, 1, 2}, 0, {0x1234, 0x1234, 0x1234}};
    dd.d->DrawPrimitive(ssPrimFlatTriangles, 1, dd.model, 3, &ft, 1, 0, dd.vb);
    EXPECT_EQ(dd.d->m_Buffer8[10], 0x34);
    EXPECT_EQ(dd.Count(), 0);
    dd.d->BeginDraw();
    EXPECT_EQ(dd.d->m_RenderPixels, dd.d->m_BackBuffer);
    dd.d->SetTexture(0, nullptr);
    EXPECT_EQ(dd.d->m_CurrentTexture, nullptr);
}

TEST(S16Raster, VisibilityTests)
{
    Display dd;
    ssMatrix id;
    ssDisplay::SetIdentity(&id);
    for (int i = 0; i < 3; ++i)
        dd.d->SetTransform(i, &id);
    // Model points with w = 1: inside x in [-1, 1], left of it below -1.
    auto set = [&](int i, double x, double y) {
        dd.model[i].x = static_cast<int32_t>(x * 65536);
        dd.model[i].y = static_cast<int32_t>(y * 65536);
        dd.model[i].z = 0x8000;
    };
    set(0, -2, 0);
    set(1, -3, 0.5);
    set(2, -1.5, -0.5);
    set(3, 0, 0);
    EXPECT_EQ(dd.d->DrawPrimitive(ssPrimVisible3, 0, dd.model, 3, nullptr, 0, 0, nullptr), 0);
    set(2, 0.5, 0);
    EXPECT_EQ(dd.d->DrawPrimitive(ssPrimVisible3, 0, dd.model, 3, nullptr, 0, 0, nullptr), 1);
    set(2, -1.5, 0);
    EXPECT_EQ(dd.d->DrawPrimitive(ssPrimVisible4, 0, dd.model, 4, nullptr, 0, 0, nullptr), 1);
    set(3, -1.2, 0);
    EXPECT_EQ(dd.d->DrawPrimitive(ssPrimVisible4, 0, dd.model, 4, nullptr, 0, 0, nullptr), 0);
}

// ---- Lines ------------------------------------------------------------------------------------

TEST(S16Raster, Lines)
{
    struct Case {
        int x0, y0, x1, y1;
        int pixels;
        int lastX, lastY;
    };
    const Case cases[] = {
        {0, 0, 10, 3, 10, 9, 3},   // the last end is not written
        {0, 0, 3, 10, 10, 3, 9},
        {10, 3, 0, 0, 10, 1, 0},
        {5, 5, 5, 5, 0, -1, -1},
        {0, 7, 12, 7, 12, 11, 7},
    };
    for (const Case& c : cases) {
        Target t(16, 16);
        s16::DrawLineSolid(t.Surface(), Fx(c.x0), Fx(c.y0), Fx(c.x1), Fx(c.y1), 0xFFFF);
        EXPECT_EQ(t.Count(0), c.pixels) << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
        EXPECT_EQ(t.At(c.x1, c.y1), 0);
        if (c.pixels > 0) {
            EXPECT_EQ(t.At(c.x0, c.y0), 0xFFFF);
            EXPECT_EQ(t.At(c.lastX, c.lastY), 0xFFFF);
        }
    }
    // Dashes: two pixels of each colour in turn.
    Target d(16, 2);
    s16::DrawLineTwoColour(d.Surface(), 0, 0, Fx(11), 0, 0x1111, 0x2222);
    const uint16_t want[11] = {0x1111, 0x1111, 0x2222, 0x2222, 0x1111, 0x1111,
                               0x2222, 0x2222, 0x1111, 0x1111, 0x2222};
    for (int x = 0; x < 11; ++x)
        EXPECT_EQ(d.At(x, 0), want[x]) << x;
    EXPECT_EQ(d.At(11, 0), 0);
    // Ends beyond the surface are pulled in to its last row and column.
    Target e(8, 8);
    s16::DrawLineSolid(e.Surface(), Fx(0), Fx(0), Fx(100), Fx(100), 0xFFFF);
    EXPECT_EQ(e.Count(0), 7);
}

TEST(S16Raster, LineStripsThroughTheDisplay)
{
    Display dd;
    ssScreenVertex* v = dd.V();
    v[0] = SV(Fx(1), Fx(1));
    v[1] = SV(Fx(9), Fx(1));
    v[2] = SV(Fx(9), Fx(6));
    const uint16_t idx[3] = {0, 1, 2};
    const ssLineStrip strips[2] = {{2, idx, 0x00FF, 0, 0}, {1, idx, 0x0F00, 0xF000, ssLineTwoColours}};
    dd.d->DrawPrimitive(ssPrimLineStrips, 1, dd.model, 3, &strips[0], 1, 0, dd.vb);
    EXPECT_EQ(dd.Count(), 8 + 5);
    EXPECT_EQ(dd.At(9, 1), 0x00FF);
    EXPECT_EQ(dd.At(9, 6), 0);
    dd.d->Clear();
    dd.d->DrawPrimitive(ssPrimLineStrips, 1, dd.model, 3, &strips[1], 1, 0, dd.vb);
    EXPECT_EQ(dd.At(1, 1), 0x0F00);
    EXPECT_EQ(dd.At(3, 1), 0xF000);
}

// ---- Perspective quads -----------------------------------------------------------------------

TEST(S16Raster, PerspectiveQuads)
{
    std::vector<uint16_t> tex(16 * 16);
    for (int i = 0; i < 256; ++i)
        tex[i] = static_cast<uint16_t>(i + 1);
    const s16::SpanTexture st{tex.data(), 4, (16u << 16) - 1, (16u << 16) - 1};
    std::vector<s16::PerspRow> rows(24);
    s16::PerspTable table;
    table.rows = rows.data();
    table.height = 24;
    table.width = 32;
    table.first = 24;
    table.last = -1;
    auto rowsEmpty = [&] {
        for (const s16::PerspRow& r : rows)
            if (r.state != 0)
                return false;
        return table.first > table.last;
    };
    auto quad = [](int x0, int y0, int x1, int y1) {
        std::vector<ssScreenVertex> q = {SV(Fx(x0), Fx(y0), 0, 0, 0), SV(Fx(x0), Fx(y1), 0, 0, Fx(16)),
                                         SV(Fx(x1), Fx(y1), 0, Fx(16), Fx(16)),
                                         SV(Fx(x1), Fx(y0), 0, Fx(16), 0)};
        return q;
    };
    auto scan = [&](const std::vector<ssScreenVertex>& q) {
        bool front = true;
        for (int k = 0; k < 4 && front; ++k)
            front = s16::ScanPerspectiveEdges(table, q[k], q[(k + 1) & 3]);
        return front;
    };

    // Equal w everywhere: the same as an affine copy, 1:1.
    Target t(32, 24);
    ASSERT_TRUE(scan(quad(4, 2, 20, 18)));
    s16::FillPerspectiveRows(table, t.Surface(), st);
    EXPECT_TRUE(rowsEmpty());
    EXPECT_EQ(t.Count(0), 16 * 16);
    for (int y = 2; y < 18; ++y)
        for (int x = 4; x < 20; ++x)
            ASSERT_EQ(t.At(x, y), tex[(y - 2) * 16 + (x - 4)]) << x << "," << y;

    // Wound the other way it faces away: nothing recorded, nothing drawn.
    std::vector<ssScreenVertex> back = quad(4, 2, 20, 18);
    std::swap(back[1], back[3]);
    EXPECT_FALSE(scan(back));
    EXPECT_TRUE(rowsEmpty());

    // Wholly above the top: nothing recorded.
    EXPECT_TRUE(scan(quad(4, -30, 20, -10)));
    EXPECT_TRUE(rowsEmpty());
    Target u(32, 24);
    s16::FillPerspectiveRows(table, u.Surface(), st);
    EXPECT_EQ(u.Count(0), 0);

    // Through the display, a quad above the screen is rejected and leaves
    // the row table empty.
    Display dd(32, 24);
    ssScreenVertex* v = dd.V();
    const std::vector<ssScreenVertex> q = quad(4, 2, 20, 18);
    for (int k = 0; k < 4; ++k) {
        v[k] = q[k];
        v[k].outcode = ssOutTop;
    }
    const ssTexQuad rec = {{0, 1, 2, 3}, {0, 0, Fx(16), Fx(16)}, {0, Fx(16), Fx(16), 0}};
    dd.d->DrawPrimitive(ssPrimPerspQuads, 1, dd.model, 4, &rec, 1, 0, dd.vb);
    EXPECT_EQ(dd.Count(), 0);
    for (int y = 0; y < 24; ++y)
        EXPECT_EQ(dd.d->m_PerspRows[y].state, 0);
}

TEST(S16Raster, PerspectiveQuadThroughThePipeline)
{
    // A floor crossing the near plane, drawn as a perspective quad: clipped
    // in clip space, drawn with a corrected depth, the row table left empty.
    Display dd(64, 48);
    ssMatrix id, proj;
    ssDisplay::SetIdentity(&id);
    dd.d->MatrixPerspective(&proj, 1.2f, 4.0f / 3.0f, 4.0f, 600.0f, nullptr);
    dd.d->SetTransform(ssTransformWorld, &id);
    dd.d->SetTransform(ssTransformView, &id);
    dd.d->SetTransform(ssTransformProjection, &proj);
    auto set = [&](int i, int x, int y, int z) {
        dd.model[i].x = Fx(x);
        dd.model[i].y = Fx(y);
        dd.model[i].z = Fx(z);
    };
    set(0, -10, 3, 1);
    set(1, 10, 3, 1);
    set(2, 10, 3, 40);
    set(3, -10, 3, 40);
    std::vector<uint16_t> texels(16 * 16);
    for (int i = 0; i < 256; ++i)
        texels[i] = static_cast<uint16_t>(i + 1);
    ssTexture tex(16);
    tex.m_Pixels = reinterpret_cast<uint8_t*>(texels.data());
    tex.m_ExternalPixels = 1;
    tex.m_Format = ssTexFmtSurface;
    tex.m_Width = tex.m_Height = 16;
    tex.m_Log2Width = 4;
    dd.d->SetTexture(0, &tex);
    const ssTexQuad q = {{0, 1, 2, 3}, {0, Fx(16), Fx(16), 0}, {0, 0, Fx(16), Fx(16)}};
    dd.d->DrawPrimitive(ssPrimPerspQuads, 0, dd.model, 4, &q, 1, 1, nullptr);
    // The floor fills the lower part of the frame below the horizon.
    EXPECT_GT(dd.Count(), 64 * 10);
    EXPECT_NE(dd.At(32, 47), 0);
    EXPECT_EQ(dd.At(32, 0), 0);
    for (int y = 0; y < 48; ++y)
        EXPECT_EQ(dd.d->m_PerspRows[y].state, 0);
    // Seen from below (wound the other way) it faces away.
    dd.d->Clear();
    const ssTexQuad back = {{0, 3, 2, 1}, {0, 0, Fx(16), Fx(16)}, {0, Fx(16), Fx(16), 0}};
    dd.d->DrawPrimitive(ssPrimPerspQuads, 0, dd.model, 4, &back, 1, 1, nullptr);
    EXPECT_EQ(dd.Count(), 0);
    dd.d->SetTexture(0, nullptr);
}

// Rows whose depth changes along them, against the same walk done in
// doubles: each side interpolates x, u/w, v/w and 1/w down its edge; across
// a row the depth w and u/w, v/w step linearly from the left side to the
// right, and the texel is (u/w) * w. The filler may round a texel off by
// one, never more, and every row reaches its right-hand depth.
TEST(S16Raster, PerspectiveRowsFollowTheirDepth)
{
    constexpr int kTexW = 256, kTexH = 64;
    std::vector<uint16_t> tex(kTexW * kTexH);
    for (int i = 0; i < kTexW * kTexH; ++i)
        tex[i] = static_cast<uint16_t>(i + 1);
    const s16::SpanTexture st{tex.data(), 8, (uint32_t{kTexW} << 16) - 1,
                              (uint32_t{kTexH} << 16) - 1};
    struct Corner { double x, y, w, u, v; };
    struct Case {
        const char* name;
        Corner c[4];    // top-left, bottom-left, bottom-right, top-right
    };
    const Case cases[] = {
        {"depth 1 to 4 over 160 px",
         {{0, 0, 1, 0, 0}, {0, 4, 1, 0, 4}, {160, 4, 4, 256, 4}, {160, 0, 4, 256, 0}}},
        {"depth 4 to 8 over 320 px",
         {{0, 0, 4, 0, 0}, {0, 4, 4, 0, 4}, {320, 4, 8, 255, 4}, {320, 0, 8, 255, 0}}},
        {"depth 8 down to 1 over 200 px",
         {{10, 0, 8, 255, 0}, {10, 4, 8, 255, 4}, {210, 4, 1, 0, 4}, {210, 0, 1, 0, 0}}},
        {"a floor: depth grows along the rows and up the screen",
         {{40.5, 0, 6, 0, 0}, {0, 60, 1.5, 0, 63}, {300, 60, 3, 250, 63},
          {260.25, 0, 9, 250, 0}}},
    };
    constexpr int kW = 330, kH = 64;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<s16::PerspRow> rows(kH);
        s16::PerspTable table;
        table.rows = rows.data();
        table.height = kH;
        table.width = kW;
        table.first = kH;
        table.last = -1;
        ssScreenVertex v[4];
        for (int k = 0; k < 4; ++k) {
            v[k] = SV(static_cast<int32_t>(c.c[k].x * 65536), static_cast<int32_t>(c.c[k].y * 65536),
                      0, static_cast<int32_t>(c.c[k].u * 65536),
                      static_cast<int32_t>(c.c[k].v * 65536));
            v[k].w = static_cast<int32_t>(c.c[k].w * 65536);
        }
        for (int k = 0; k < 4; ++k)
            ASSERT_TRUE(s16::ScanPerspectiveEdges(table, v[k], v[(k + 1) & 3]));
        Target t(kW, kH);
        s16::FillPerspectiveRows(table, t.Surface(), st);

        // A side of row y on the edge a-b: x, u/w, v/w, 1/w.
        struct Side { double x, uw, vw, rw; };
        auto side = [&](const Corner& a, const Corner& b, double y) {
            const double f = (y - a.y) / (b.y - a.y);
            auto lerp = [f](double p, double q) { return p + (q - p) * f; };
            return Side{lerp(a.x, b.x), lerp(a.u / a.w, b.u / b.w), lerp(a.v / a.w, b.v / b.w),
                        lerp(1 / a.w, 1 / b.w)};
        };
        int checked = 0, worst = 0;
        for (int y = 0; y < kH; ++y) {
            if (y < c.c[0].y || y >= c.c[1].y)
                continue;
            const Side l = side(c.c[0], c.c[1], y);
            const Side r = side(c.c[3], c.c[2], y);
            const double zl = 1 / l.rw, zr = 1 / r.rw;
            for (int x = static_cast<int>(std::ceil(l.x)); x < std::ceil(r.x); ++x) {
                // Where an edge crosses a pixel centre the 16.16 walk may
                // fall on either side of it.
                if (x - l.x < 1.0 / 256 || r.x - x < 1.0 / 256)
                    continue;
                const double f = (x - l.x) / (r.x - l.x);
                const double z = zl + (zr - zl) * f;
                const double u = (l.uw + (r.uw - l.uw) * f) * z;
                const double vv = (l.vw + (r.vw - l.vw) * f) * z;
                const int got = t.At(x, y) - 1;
                ASSERT_GE(got, 0) << x << "," << y;
                const int gu = got % kTexW, gv = got / kTexW;
                auto off = [](int a, double b, int size) {
                    int d = std::abs(a - (static_cast<int>(std::floor(b)) & (size - 1)));
                    return std::min(d, size - d);
                };
                const int du = off(gu, u, kTexW), dv = off(gv, vv, kTexH);
                worst = std::max({worst, du, dv});
                ASSERT_LE(du, 1) << "x " << x << " y " << y << ": texel " << gu << ", expected "
                                 << u;
                ASSERT_LE(dv, 1) << "x " << x << " y " << y << ": row " << gv << ", expected "
                                 << vv;
                ++checked;
            }
        }
        EXPECT_GT(checked, 300);
        EXPECT_LE(worst, 1);
    }
}
