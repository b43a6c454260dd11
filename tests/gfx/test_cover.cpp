// The cover of a 16-bit surface: marking records exactly the pixels opaque
// spans write, and drawing under it gives, pixel for pixel, the plain
// drawing with the marked pixels left as they were; a polygon it skips
// whole would have changed none of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "gfx/ssDisplayS16.h"

namespace {

constexpr int kW = 100, kH = 70;

struct Lcg {
    uint32_t s;
    uint32_t Next()
    {
        s = s * 1664525u + 1013904223u;
        return s >> 8;
    }
    int32_t Range(int32_t lo, int32_t hi) { return lo + static_cast<int32_t>(Next() % static_cast<uint32_t>(hi - lo)); }
};

struct Canvas {
    std::vector<uint16_t> px;
    std::vector<uint64_t> bits;
    s16::Cover cover;
    Canvas() : px(kW * kH), bits(static_cast<size_t>((kW + 63) / 64) * kH)
    {
        cover.bits = bits.data();
        cover.words = (kW + 63) / 64;
        cover.rows = kH;
    }
    s16::Surface Surface(int mode)
    {
        s16::Surface s = s16::MakeSurface(px.data(), kW, kH, kW * 2, 16, false);
        cover.mode = mode;
        s.cover = mode == s16::kCoverOff ? nullptr : &cover;
        return s;
    }
    bool Marked(int x, int y) const { return (bits[static_cast<size_t>(y) * cover.words + x / 64] >> (x % 64)) & 1; }
    void Mark(int x, int y) { bits[static_cast<size_t>(y) * cover.words + x / 64] |= uint64_t{1} << (x % 64); }
};

// A 16 x 8 texture of colours from 1 up (0 on a few texels, for the keyed
// span) and an 8-bit one of shades with 255 on some.
struct Textures {
    std::vector<uint16_t> t16;
    std::vector<uint8_t> t8;
    s16::SpanTexture Opaque() const { return {t16.data(), 4, (16u << 16) - 1, (8u << 16) - 1}; }
    s16::SpanTexture Alpha() const { return {t8.data(), 4, (16u << 16) - 1, (8u << 16) - 1}; }
    Textures() : t16(128), t8(128)
    {
        for (int i = 0; i < 128; ++i) {
            t16[i] = static_cast<uint16_t>(i % 9 == 4 ? 0 : 0x1000 + i * 37);
            t8[i] = static_cast<uint8_t>(i % 5 == 0 ? 255 : i * 2);
        }
    }
};

// Convex polygons: triangles and quads of every size, from slivers one row
// high with steep sides to ones crossing the surface's edges, at sub-pixel
// positions (triangles of either winding: the ones facing away draw
// nothing).
std::vector<ssScreenVertex> RandomPolygon(Lcg& r)
{
    const int kind = r.Range(0, 5);
    if (kind == 4) {
        // One row high, a steep side a unit or two right of a whole pixel:
        // the walked edge can end a unit left of its corners, and the span
        // then starts a pixel before the box the corners span.
        std::vector<ssScreenVertex> v(3);
        const int32_t x = r.Range(0, kW - 4) << 16, y = r.Range(1, kH - 2) << 16;
        v[0].sx = x + r.Range(1, 3);
        v[0].sy = y + r.Range(1, 0x8000);
        v[1].sx = x + r.Range(1, 3);
        v[1].sy = y + 0x10000 + r.Range(1, 0x8000);
        v[2].sx = x + r.Range(0x10000, 20 << 16);
        v[2].sy = r.Range(v[0].sy, v[1].sy + 1);
        for (ssScreenVertex& p : v) {
            p.u = r.Range(0, 64 << 16);
            p.v = r.Range(0, 64 << 16);
            p.attr[0] = 0x4321;
        }
        if (r.Next() % 2)
            std::swap(v[0], v[2]);
        return v;
    }
    const int32_t cx = r.Range(-8 << 16, (kW + 8) << 16), cy = r.Range(-8 << 16, (kH + 8) << 16);
    int32_t w = r.Range(1, 30 << 16), h = r.Range(1, 30 << 16);
    if (kind == 0)
        h = r.Range(0x100, 0x1C000);   // one or two rows
    if (kind == 1)
        w = r.Range(0x100, 0x1C000);   // one or two columns
    std::vector<ssScreenVertex> v;
    auto add = [&](int32_t x, int32_t y) {
        ssScreenVertex s = {};
        s.sx = x;
        s.sy = y;
        s.u = r.Range(0, 64 << 16);
        s.v = r.Range(0, 64 << 16);
        s.attr[0] = 0x4321;
        v.push_back(s);
    };
    const int32_t skew = r.Range(-w, w + 1);
    add(cx - w / 2 + skew / 2, cy - h / 2);
    add(cx + w / 2, cy - h / 2 + r.Range(0, h / 2 + 1));
    add(cx + w / 2 - skew / 3, cy + h / 2);
    if (kind == 3)
        add(cx - w / 2, cy + h / 2 - r.Range(0, h / 2 + 1));
    // The left walker goes forwards through the list: wound this way the
    // polygon faces the viewer.
    std::reverse(v.begin(), v.end());
    return v;
}

enum Kind { kFlat, kOpaque, kKeyed, kAlpha };

void Draw(const s16::Surface& s, const std::vector<ssScreenVertex>& v, Kind kind, const Textures& tx)
{
    std::vector<const ssScreenVertex*> list;
    for (const ssScreenVertex& p : v)
        list.push_back(&p);
    const int n = static_cast<int>(list.size());
    if (kind == kFlat) {
        s16::FillPolygonFlat(s, list.data(), n);
        return;
    }
    int32_t du, dv;
    if (!s16::TexGradients(v[0], v[1], v[2], false, du, dv))
        return;
    const int mode = kind == kKeyed ? s16::kSpanKeyed : kind == kAlpha ? s16::kSpanAlpha : s16::kSpanOpaque;
    s16::FillPolygonTextured(s, list.data(), n, kind == kAlpha ? tx.Alpha() : tx.Opaque(), du, dv, mode);
}

}  // namespace

// Under the cover a polygon draws what it draws plainly, except on marked
// pixels; when CoveredBox lets it be skipped (with or without the rows'
// longest runs known) it would have changed no unmarked pixel. Covers are random pixels, whole rectangles, and the
// polygon's own bounding box exactly, with and without a pixel cut out.
TEST(Cover, DrawingUnderEqualsThePlainDrawingOutsideTheMarks)
{
    Textures tx;
    Lcg r{12345};
    int skipped = 0, drawnOver = 0;
    for (int iter = 0; iter < 3000; ++iter) {
        SCOPED_TRACE(iter);
        const std::vector<ssScreenVertex> poly = RandomPolygon(r);
        const Kind kind = static_cast<Kind>(iter % 4);
        Canvas plain, under;
        for (size_t i = 0; i < plain.px.size(); ++i)
            plain.px[i] = under.px[i] = static_cast<uint16_t>(0xF000 + (i * 7919) % 0x0FFF);
        // The box the polygon's vertices span, in whole pixels.
        int32_t x0 = poly[0].sx, x1 = x0, y0 = poly[0].sy, y1 = y0;
        for (const ssScreenVertex& p : poly) {
            x0 = std::min(x0, p.sx), x1 = std::max(x1, p.sx);
            y0 = std::min(y0, p.sy), y1 = std::max(y1, p.sy);
        }
        const int bx0 = std::clamp((x0 + 0xFFFF) >> 16, 0, kW), bx1 = std::clamp((x1 + 0xFFFF) >> 16, 0, kW);
        const int by0 = std::clamp((y0 + 0xFFFF) >> 16, 0, kH), by1 = std::clamp((y1 + 0xFFFF) >> 16, 0, kH);
        switch (iter % 5) {
        case 0:
            break;
        case 1:
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x)
                    if (r.Next() % 3 == 0)
                        under.Mark(x, y);
            break;
        case 2: {
            const int rx = r.Range(0, kW), ry = r.Range(0, kH);
            for (int y = ry; y < std::min(kH, ry + r.Range(1, 40)); ++y)
                for (int x = rx; x < std::min(kW, rx + r.Range(1, 60)); ++x)
                    under.Mark(x, y);
            break;
        }
        default:
            // Exactly the box; in case 4 one pixel of its edge left clear.
            for (int y = by0; y < by1; ++y)
                for (int x = bx0; x < bx1; ++x)
                    under.Mark(x, y);
            if (iter % 5 == 4 && bx1 > bx0 && by1 > by0) {
                const int y = r.Range(by0, by1);
                const int x = r.Next() % 2 ? bx0 : bx1 - 1;
                under.bits[static_cast<size_t>(y) * under.cover.words + x / 64] &= ~(uint64_t{1} << (x % 64));
            }
            break;
        }
        Draw(plain.Surface(s16::kCoverOff), poly, kind, tx);
        // Half the time with the longest run of each row known.
        std::vector<int32_t> runs(2 * kH);
        if (iter % 2) {
            s16::FindCoverRuns(under.cover, kW, runs.data());
            under.cover.runs = runs.data();
        }
        const s16::Surface su = under.Surface(s16::kCoverUnder);
        std::vector<const ssScreenVertex*> list;
        for (const ssScreenVertex& p : poly)
            list.push_back(&p);
        if (s16::CoveredBox(su, list.data(), static_cast<int>(list.size())))
            ++skipped;
        else
            Draw(su, poly, kind, tx);
        int wrong = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const size_t i = static_cast<size_t>(y) * kW + x;
                const uint16_t want = under.Marked(x, y) ? static_cast<uint16_t>(0xF000 + (i * 7919) % 0x0FFF)
                                                         : plain.px[i];
                wrong += under.px[i] != want;
                drawnOver += under.Marked(x, y) && plain.px[i] != want;
            }
        ASSERT_EQ(wrong, 0) << "kind " << kind << " cover " << iter % 5;
    }
    // The table reaches every way out: polygons skipped whole, and marked
    // pixels the plain drawing wrote.
    EXPECT_GT(skipped, 300) << drawnOver;
    EXPECT_GT(drawnOver, 10000) << skipped;
}

// Marking sets exactly the pixels an opaque textured or flat polygon
// writes, adding to what was marked; keyed and alpha polygons mark nothing.
TEST(Cover, MarkingRecordsWhatOpaqueSpansWrite)
{
    Textures tx;
    Lcg r{777};
    int opaqueMarks = 0;
    for (int iter = 0; iter < 2000; ++iter) {
        SCOPED_TRACE(iter);
        const std::vector<ssScreenVertex> poly = RandomPolygon(r);
        const Kind kind = static_cast<Kind>(iter % 4);
        Canvas c;
        // A colour no texel and no flat polygon has.
        std::fill(c.px.begin(), c.px.end(), uint16_t{0xFFFF});
        const int pre = r.Range(0, kW);   // column already marked in every row
        for (int y = 0; y < kH; ++y)
            c.Mark(pre, y);
        Draw(c.Surface(s16::kCoverMark), poly, kind, tx);
        int wrong = 0, marked = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const bool written = c.px[static_cast<size_t>(y) * kW + x] != 0xFFFF;
                const bool want = x == pre || (written && (kind == kFlat || kind == kOpaque));
                wrong += c.Marked(x, y) != want;
                marked += c.Marked(x, y) && x != pre;
            }
        ASSERT_EQ(wrong, 0) << "kind " << kind;
        if (kind == kKeyed || kind == kAlpha) {
            EXPECT_EQ(marked, 0);
        } else {
            opaqueMarks += marked;
        }
    }
    EXPECT_GT(opaqueMarks, 20000);
}

// The longest run of marked pixels in each row, against a count pixel by
// pixel: rows empty, full, with runs across words and at both ends, and
// with ties (the first run wins).
TEST(Cover, LongestRunOfEachRow)
{
    Lcg r{99};
    Canvas c;
    for (int y = 0; y < kH; ++y) {
        const int kind = y % 5;
        for (int x = 0; x < kW; ++x) {
            const bool on = kind == 0 ? false
                            : kind == 1 ? true
                            : kind == 2 ? (x >= y % 40 && x < 60 + y % 40)
                            : kind == 3 ? (x % 8 < 4)
                                        : r.Next() % 4 != 0;
            if (on)
                c.Mark(x, y);
        }
    }
    std::vector<int32_t> runs(2 * kH);
    s16::FindCoverRuns(c.cover, kW, runs.data());
    for (int y = 0; y < kH; ++y) {
        int bestA = 0, bestB = 0;
        for (int a = 0; a < kW;) {
            if (!c.Marked(a, y)) {
                ++a;
                continue;
            }
            int b = a;
            while (b < kW && c.Marked(b, y))
                ++b;
            if (b - a > bestB - bestA)
                bestA = a, bestB = b;
            a = b;
        }
        EXPECT_EQ(runs[2 * y], bestA) << y;
        EXPECT_EQ(runs[2 * y + 1], bestB) << y;
    }
}
