#include "ui/ssUiDraw.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "gfx/ssDisplay.h"
#include "gfx/ssTexture.h"
#include "ui/ssWindow.h"

namespace ssUi {

namespace {

constexpr int kDepth = 16;
ssRect g_Clip[kDepth];
int g_Depth = 0;

ssRect Screen(const ssDisplay* d) { return {0, 0, d->m_VWidth, d->m_VHeight}; }

// The rectangle cut to the current clip; false when nothing is left.
bool Cut(const ssDisplay* d, const ssRect& r, ssRect& out)
{
    return IntersectRect(out, r, CurrentClip(d));
}

}  // namespace

ssRect CurrentClip(const ssDisplay* d)
{
    // Deeper than the stack holds: the deepest rectangle kept still bounds
    // everything pushed after it.
    return g_Depth > 0 ? g_Clip[std::min(g_Depth, kDepth) - 1] : Screen(d);
}

int ClipDepth() { return g_Depth; }

void PushClip(ssDisplay* d, const ssRect& r)
{
    ssRect c;
    if (!Cut(d, r, c))
        c = {0, 0, 0, 0};
    if (g_Depth < kDepth)
        g_Clip[g_Depth] = c;
    ++g_Depth;
    d->PushClipRect(&c);
}

void PopClip(ssDisplay* d)
{
    if (g_Depth > 0)
        --g_Depth;
    d->PopClipRect();
}

void Fill(ssDisplay* d, const ssRect& r, int mode, uint32_t colour)
{
    ssRect c;
    if (Cut(d, r, c))
        d->FillRect(&c, mode, colour);
}

void Blit(ssDisplay* d, ssTexture* t, const ssRect& dst, const ssRect& src, int keyed)
{
    if (t == nullptr)
        return;
    const int w = std::min(dst.right - dst.left, src.right - src.left);
    const int h = std::min(dst.bottom - dst.top, src.bottom - src.top);
    if (w <= 0 || h <= 0)
        return;
    // The source cut to the image, moving the destination with it.
    const ssRect image = {0, 0, ssWindow::ImageWidth(t), ssWindow::ImageHeight(t)};
    ssRect s = {src.left, src.top, src.left + w, src.top + h};
    ssRect sc;
    if (!IntersectRect(sc, s, image))
        return;
    ssRect dd = {dst.left + (sc.left - s.left), dst.top + (sc.top - s.top),
                 dst.left + (sc.right - s.left), dst.top + (sc.bottom - s.top)};
    // Then the destination cut to the clip, moving the source with it.
    ssRect dc;
    if (!Cut(d, dd, dc))
        return;
    const ssRect finalSrc = {sc.left + (dc.left - dd.left), sc.top + (dc.top - dd.top),
                             sc.left + (dc.right - dd.left), sc.top + (dc.bottom - dd.top)};
    d->Blit(t, &dc, &finalSrc, keyed);
}

void Triangle(ssDisplay* d, const ssPoint pts[3], uint32_t colour)
{
    const ssRect clip = CurrentClip(d);
    if (IsRectEmpty(clip))
        return;
    // Corner points are whole pixels and the rasteriser may fill the pixel
    // on an edge through them (which one depends on the turn of the frame),
    // so a triangle is kept within the last column and row inside the clip.
    const int right = clip.right - 1, bottom = clip.bottom - 1;
    bool inside = true;
    for (int i = 0; i < 3; ++i)
        inside = inside && pts[i].x >= clip.left && pts[i].x <= right && pts[i].y >= clip.top &&
                 pts[i].y <= bottom;
    if (inside) {
        d->FillTriangle(pts, 0, colour);
        return;
    }
    // Cut the triangle against the four edges, then fan the polygon left.
    struct P { double x, y; };
    std::vector<P> poly = {{double(pts[0].x), double(pts[0].y)},
                           {double(pts[1].x), double(pts[1].y)},
                           {double(pts[2].x), double(pts[2].y)}};
    auto cut = [&](auto inside, auto cross) {
        std::vector<P> out;
        for (size_t i = 0; i < poly.size(); ++i) {
            const P a = poly[i], b = poly[(i + 1) % poly.size()];
            const bool ia = inside(a), ib = inside(b);
            if (ia)
                out.push_back(a);
            if (ia != ib)
                out.push_back(cross(a, b));
        }
        poly.swap(out);
    };
    const double l = clip.left, t = clip.top, r = right, b = bottom;
    auto atX = [](double x) {
        return [x](P a, P b2) { double k = (x - a.x) / (b2.x - a.x); return P{x, a.y + k * (b2.y - a.y)}; };
    };
    auto atY = [](double y) {
        return [y](P a, P b2) { double k = (y - a.y) / (b2.y - a.y); return P{a.x + k * (b2.x - a.x), y}; };
    };
    cut([&](P p) { return p.x >= l; }, atX(l));
    cut([&](P p) { return p.x <= r; }, atX(r));
    cut([&](P p) { return p.y >= t; }, atY(t));
    cut([&](P p) { return p.y <= b; }, atY(b));
    for (size_t i = 1; i + 1 < poly.size(); ++i) {
        const ssPoint tri[3] = {
            {static_cast<int32_t>(std::lround(poly[0].x)), static_cast<int32_t>(std::lround(poly[0].y))},
            {static_cast<int32_t>(std::lround(poly[i].x)), static_cast<int32_t>(std::lround(poly[i].y))},
            {static_cast<int32_t>(std::lround(poly[i + 1].x)),
             static_cast<int32_t>(std::lround(poly[i + 1].y))}};
        d->FillTriangle(tri, 0, colour);
    }
}

void Text(ssDisplay* d, ssFont* font, int x, int y, const char16_t* text, int length,
          uint32_t colour, uint32_t back, uint32_t shadowColour, bool opaque, bool shadow,
          const ssRect& clip, bool wrapped, bool centred)
{
    ssRect c;
    if (font == nullptr || text == nullptr || !Cut(d, clip, c))
        return;
    // Wrapped text lays its lines out in the given clip and draws each word
    // inside the display's clip stack, which holds the toolkit's clip.
    if (wrapped)
        c = clip;
    d->DrawText(font, x, y, text, length, colour, back, shadowColour, opaque ? 1 : 0,
                shadow ? 1 : 0, 0, 0, &c, wrapped ? 1 : 0, centred ? 1 : 0);
}

}  // namespace ssUi
