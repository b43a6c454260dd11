// The window toolkit's own images, drawn at the design size 320 x 240 (the
// display rescales them for larger screens):
//   "Home.tga"  the accept icon: the 3 ball (red, its number on a white
//               spot), as the welcome page and the '3' key call it,
//   "Back.tga"  the back icon: the 9 ball (yellow stripe between white
//               caps, its number on a white spot), the '9' key,
//   "Glow.tga"  the focus glow drawn around a focused picture: a bright warm
//               ring round a 24 x 24 icon, 40 x 40, with real opacity
//               (loaded as 32-bit, blended).
// The badges are 24 x 24, 32-bit with fully transparent corners. They are
// loaded as surface pixels, where only alpha 0 is transparent, so their
// edge is decided per pixel (no half-transparent fringe) and a dark rim
// keeps the stair-steps quiet over light and dark backgrounds alike.
#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/cqx-assets/BadgeArt.h"
#include "tools/cqx-assets/ImageWriters.h"
#include "tools/cqx-assets/UiParts.h"

namespace {

using namespace assets;

constexpr int kBadge = 24;
constexpr int kGlow = 40;


// Coverage of a shape given by a signed distance (negative inside) at a
// pixel, with a one-pixel soft edge.
float Cover(float distance) { return Clamp01(0.5f - distance); }

}  // namespace

namespace assets {

float SegmentDistance(float px, float py, float ax, float ay, float bx, float by)
{
    const float vx = bx - ax, vy = by - ay;
    const float len = vx * vx + vy * vy;
    const float t = len > 0 ? Clamp01(((px - ax) * vx + (py - ay) * vy) / len) : 0;
    const float dx = px - (ax + t * vx), dy = py - (ay + t * vy);
    return std::sqrt(dx * dx + dy * dy);
}

Canvas DrawBadge(const BadgeLook& look, float outer)
{
    Canvas c(kBadge, kBadge, Rgba{0, 0, 0, 0});
    const float cx = kBadge / 2.0f, cy = kBadge / 2.0f;
    const float body = outer - 1.6f;              // the body inside the rim
    const Rgba rim = Hex(0x0C0E11);
    const Rgba white = Hex(0xFBFBF4);
    const Rgba shade = Hex(0x000000, 0.45f);
    for (int y = 0; y < kBadge; ++y) {
        for (int x = 0; x < kBadge; ++x) {
            // 4 x 4 samples decide whether the pixel belongs to the badge.
            int inside = 0;
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i) {
                    const float sx = x + (i + 0.5f) / 4 - cx, sy = y + (j + 0.5f) / 4 - cy;
                    inside += sx * sx + sy * sy <= outer * outer;
                }
            if (inside < 7)
                continue;   // transparent corner
            const float px = x + 0.5f - cx, py = y + 0.5f - cy;
            const float d = std::sqrt(px * px + py * py);
            // Body: a vertical gradient, lit a little from the upper left.
            const float t = Clamp01((py + body) / (2 * body));
            Rgba col = Mix(look.top, look.bottom, t);
            const float light = Clamp01(1 - std::sqrt((px + 4) * (px + 4) + (py + 5) * (py + 5)) / 14);
            col = Mix(col, Hex(0xFFFFFF), light * 0.25f);
            // Gloss: a soft ellipse over the upper half.
            const float gx = px / (body * 0.78f), gy = (py + body * 0.42f) / (body * 0.5f);
            const float gloss = Clamp01(1 - std::sqrt(gx * gx + gy * gy)) ;
            col = Mix(col, Hex(0xFFFFFF), std::min(0.4f, gloss * 0.9f));
            // The sign: a drop shadow one pixel down-right, then white.
            float sd = 1e9f, sdShadow = 1e9f;
            for (const BadgeSegment& s : look.symbol) {
                sd = std::min(sd, SegmentDistance(px, py, s.ax, s.ay, s.bx, s.by) - look.stroke);
                sdShadow = std::min(sdShadow, SegmentDistance(px - 1, py - 1, s.ax, s.ay, s.bx, s.by) -
                                                  look.stroke);
            }
            col = Mix(col, Rgba{0, 0, 0, 1}, Cover(sdShadow) * shade.a);
            col = Mix(col, white, Cover(sd));
            // Rim: dark outside the body, blended over one pixel.
            col = Mix(col, rim, Clamp01(d - body + 0.5f));
            col.a = 1;
            c.At(x, y) = col;
        }
    }
    return c;
}

}  // namespace assets

namespace {

Canvas DrawGlow()
{
    // A bright ring hugging the 24 x 24 icon it is drawn behind, fading out
    // over the 8 pixels round it: the icon covers the middle, so the ring
    // is what shows, strong enough to read on the dark map.
    Canvas c(kGlow, kGlow, Rgba{0, 0, 0, 0});
    const float cx = kGlow / 2.0f, cy = kGlow / 2.0f;
    const float edge = kBadge / 2.0f + 0.5f, reach = kGlow / 2.0f - edge;
    const Rgba inner = Hex(0xFFF6C8), outer = Hex(0xFFB43C);
    for (int y = 0; y < kGlow; ++y) {
        for (int x = 0; x < kGlow; ++x) {
            const float px = x + 0.5f - cx, py = y + 0.5f - cy;
            const float d = std::sqrt(px * px + py * py);
            const float out = Clamp01((d - edge) / reach);  // 0 at the icon's edge, 1 at the glow's
            const float fall = 1 - out * out * (3 - 2 * out);
            Rgba col = Mix(outer, inner, fall);
            col.a = d < edge ? 0.95f : 0.95f * fall;
            c.At(x, y) = col;
        }
    }
    return c;
}

// A pool ball as a badge: its colour, white caps for a stripe, and its
// number on a white spot. Only the badge's own pixels are drawn on.
Canvas BallIcon(const TextPainter& text, const Rgba& top, const Rgba& bottom, bool stripe, char16_t digit)
{
    const Canvas clean = DrawBadge(BadgeLook{top, bottom, {}, 0});
    Canvas c = clean;
    const float cx = kBadge / 2.0f, cy = kBadge / 2.0f, body = 11.4f - 1.6f;
    for (int y = 0; y < kBadge; ++y)
        for (int x = 0; x < kBadge; ++x) {
            if (clean.At(x, y).a == 0)
                continue;
            const float px = x + 0.5f - cx, py = y + 0.5f - cy;
            const float d = std::sqrt(px * px + py * py);
            if (stripe && std::fabs(py) > 5.2f && d < body - 0.4f) {
                // The white caps keep the ball's light and shade.
                const float shade = Clamp01((py + body) / (2 * body));
                c.At(x, y) = Mix(Hex(0xFBFBF4), Hex(0xB8B8B0), shade * 0.8f);
            }
        }
    c.FillDisc(cx, cy, 5.4f, Hex(0xFBFBF4));
    const std::u16string number(1, digit);
    const float w = text.Measure(number);
    text.Draw(c, std::floor(cx - w / 2 + 0.5f), 16, number, Hex(0x151515), Hex(0x151515));
    for (int y = 0; y < kBadge; ++y)
        for (int x = 0; x < kBadge; ++x)
            if (clean.At(x, y).a == 0)
                c.At(x, y) = Rgba{0, 0, 0, 0};
            else
                c.At(x, y).a = 1;
    return c;
}

bool AddImage(ArkWriter& ark, const Canvas& c, const char* name)
{
    assets::Preview(c, name, 8);
    return assets::AddMember(ark, std::string(name) + ".tga", assets::TgaFromCanvas(c, 32, false));
}

}  // namespace

bool AddUiToolkitArt(ArkWriter& ark)
{
    TextPainter text;
    if (!text.SetFace(DejaVuPath("DejaVuSans-Bold.ttf"), 9))
        return false;
    bool ok = AddImage(ark, BallIcon(text, Hex(0xF0483A), Hex(0x8A1410), false, u'3'), "Home");
    ok = AddImage(ark, BallIcon(text, Hex(0xFFD84A), Hex(0xB08A10), true, u'9'), "Back") && ok;
    ok = AddImage(ark, DrawGlow(), "Glow") && ok;
    return ok;
}
