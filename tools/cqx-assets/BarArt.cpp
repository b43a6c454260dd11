// The match's button bar: ten slices side by side, one per button id, in
// id order: 0 ball in hand, 1 aim, 2 zoom, 3 move view, 4 rotate view,
// 5 move ball, 6 undo, 7 call pocket, 8 replay, 9 blank.
//   "ButtonBar.tga", "ButtonBarS.tga"  460 x 28 (46-pixel slices) for the
//                                      320 x 240 design, rescaled by the display;
//   "BBar240.tga", "BBar240S.tga"      350 x 22 (35-pixel slices), used
//                                      unscaled on a 240 x 240 screen.
// The "S" image is the pressed (highlighted) look with the same geometry.
// The slices share the toolkit's panel colours (face 0x485C50, light bevel
// 0xF8FCF8) and carry white line icons; the pressed slice is lit in the
// warm colour of the focus glow. The bar is blitted without a colour key,
// so every pixel is opaque.
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "tools/cqx-assets/ImageWriters.h"
#include "tools/cqx-assets/UiParts.h"

namespace {

using namespace assets;

constexpr float kPi = 3.14159265f;


float SegmentDistance(float px, float py, float ax, float ay, float bx, float by)
{
    const float vx = bx - ax, vy = by - ay;
    const float len2 = vx * vx + vy * vy;
    const float t = len2 > 0 ? Clamp01(((px - ax) * vx + (py - ay) * vy) / len2) : 0;
    const float dx = px - (ax + t * vx), dy = py - (ay + t * vy);
    return std::sqrt(dx * dx + dy * dy);
}

// A shape of an icon in icon units (the icon spans -1..1 both ways): the
// signed distance of a point (negative inside), in icon units.
using Shape = std::function<float(float, float)>;

Shape Disc(float cx, float cy, float r)
{
    return [=](float x, float y) { return std::hypot(x - cx, y - cy) - r; };
}
Shape Ring(float cx, float cy, float r, float w)
{
    return [=](float x, float y) { return std::fabs(std::hypot(x - cx, y - cy) - r) - w; };
}
Shape Line(float ax, float ay, float bx, float by, float w)
{
    return [=](float x, float y) { return SegmentDistance(x, y, ax, ay, bx, by) - w; };
}
// An arc of a ring from angle a0 to a1 (radians, y down, clockwise growing).
Shape Arc(float cx, float cy, float r, float w, float a0, float a1)
{
    return [=](float x, float y) {
        float a = std::atan2(y - cy, x - cx);
        while (a < a0)
            a += 2 * kPi;
        if (a <= a1)
            return std::fabs(std::hypot(x - cx, y - cy) - r) - w;
        const float d0 = std::hypot(x - (cx + r * std::cos(a0)), y - (cy + r * std::sin(a0)));
        const float d1 = std::hypot(x - (cx + r * std::cos(a1)), y - (cy + r * std::sin(a1)));
        return std::min(d0, d1) - w;
    };
}
// A filled triangle.
Shape Tri(float ax, float ay, float bx, float by, float cx, float cy)
{
    return [=](float x, float y) {
        auto side = [&](float px, float py, float qx, float qy) {
            return (qx - px) * (y - py) - (qy - py) * (x - px);
        };
        const float s1 = side(ax, ay, bx, by), s2 = side(bx, by, cx, cy), s3 = side(cx, cy, ax, ay);
        const bool inside = (s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0);
        const float d = std::min({SegmentDistance(x, y, ax, ay, bx, by),
                                  SegmentDistance(x, y, bx, by, cx, cy),
                                  SegmentDistance(x, y, cx, cy, ax, ay)});
        return inside ? -d : d;
    };
}
// An arrow head pointing from (x, y) along the angle a.
Shape Head(float x, float y, float a, float size)
{
    const float c = std::cos(a), s = std::sin(a);
    const float bx = x - c * size, by = y - s * size;
    return Tri(x, y, bx - s * size * 0.7f, by + c * size * 0.7f, bx + s * size * 0.7f,
               by - c * size * 0.7f);
}

struct Layer {
    Shape shape;
    Rgba colour;
};

// The ten icons. The stroke colour is the icon's ink; a few parts have
// colours of their own (the balls, the pocket).
std::vector<Layer> Icon(int id, const Rgba& ink)
{
    const Rgba white = Hex(0xFFFFFF), dark = Hex(0x101410), eight = Hex(0x141414);
    const Rgba felt = Hex(0x1F6E3A);
    const float w = 0.085f;  // stroke half width
    switch (id) {
    case 0:  // ball in hand: an open palm under a cue ball
        return {{Line(-0.85f, 0.35f, -0.35f, 0.78f, w * 1.2f), ink},
                {Line(-0.35f, 0.78f, 0.55f, 0.78f, w * 1.2f), ink},
                {Line(0.55f, 0.78f, 0.9f, 0.38f, w * 1.2f), ink},
                {Disc(0.02f, 0.0f, 0.55f), dark},
                {Disc(0.02f, 0.0f, 0.46f), white},
                {Disc(-0.12f, -0.16f, 0.12f), Hex(0xFFFFFF)}};
    case 1:  // aim: cross hairs
        return {{Ring(0, 0, 0.58f, w), ink},
                {Line(0, -0.95f, 0, -0.3f, w), ink},
                {Line(0, 0.3f, 0, 0.95f, w), ink},
                {Line(-0.95f, 0, -0.3f, 0, w), ink},
                {Line(0.3f, 0, 0.95f, 0, w), ink},
                {Disc(0, 0, 0.11f), ink}};
    case 2:  // zoom: a magnifier with a plus
        return {{Ring(-0.2f, -0.2f, 0.55f, w), ink},
                {Line(0.2f, 0.2f, 0.85f, 0.85f, w * 1.9f), ink},
                {Line(-0.45f, -0.2f, 0.05f, -0.2f, w), ink},
                {Line(-0.2f, -0.45f, -0.2f, 0.05f, w), ink}};
    case 3:  // move view: arrows in four directions
        return {{Line(-0.75f, 0, 0.75f, 0, w), ink},
                {Line(0, -0.75f, 0, 0.75f, w), ink},
                {Head(0.98f, 0, 0, 0.32f), ink},
                {Head(-0.98f, 0, kPi, 0.32f), ink},
                {Head(0, 0.98f, kPi / 2, 0.32f), ink},
                {Head(0, -0.98f, -kPi / 2, 0.32f), ink}};
    case 4:  // rotate view: a circular arrow around a ball
        return {{Arc(0, 0, 0.72f, w, -kPi * 0.35f, kPi * 1.3f), ink},
                {Head(0.72f * std::cos(-kPi * 0.35f) + 0.1f, 0.72f * std::sin(-kPi * 0.35f) + 0.14f,
                      kPi * 0.15f, 0.36f),
                 ink},
                {Disc(0, 0, 0.26f), ink}};
    case 5:  // move ball: a ball with arrows to the sides
        return {{Disc(0, 0, 0.44f), dark},
                {Disc(0, 0, 0.36f), Hex(0xE8C020)},
                {Line(0.55f, 0, 0.8f, 0, w), ink},
                {Head(1.0f, 0, 0, 0.28f), ink},
                {Line(-0.55f, 0, -0.8f, 0, w), ink},
                {Head(-1.0f, 0, kPi, 0.28f), ink},
                {Line(0, 0.55f, 0, 0.78f, w), ink},
                {Head(0, 0.98f, kPi / 2, 0.26f), ink},
                {Line(0, -0.55f, 0, -0.78f, w), ink},
                {Head(0, -0.98f, -kPi / 2, 0.26f), ink}};
    case 6:  // undo: an arrow curling back to the left
        return {{Arc(0.05f, 0.1f, 0.6f, w * 1.1f, -kPi * 1.0f, kPi * 0.45f), ink},
                {Head(-0.6f, 0.35f, kPi * 0.5f, 0.4f), ink}};
    case 7:  // call pocket: a pocket with the 8-ball about to drop
        return {{Disc(0, 0.35f, 0.62f), felt},
                {Disc(0, 0.42f, 0.48f), dark},
                {Disc(0.05f, -0.28f, 0.45f), Hex(0x000000)},
                {Disc(0.05f, -0.28f, 0.38f), eight},
                {Disc(0.05f, -0.34f, 0.17f), white},
                {Line(0.05f, -0.39f, 0.05f, -0.29f, 0.05f), eight}};
    case 8:  // replay: a circular arrow around a play sign
        return {{Arc(0, 0, 0.78f, w, -kPi * 0.75f, kPi * 0.95f), ink},
                {Head(-0.52f, -0.64f, -kPi * 0.15f, 0.36f), ink},
                {Tri(-0.22f, -0.36f, -0.22f, 0.36f, 0.4f, 0), ink}};
    default:  // blank
        return {};
    }
}

// One slice, at (x0, 0) of the canvas, w x h.
void DrawSlice(Canvas& c, int x0, int w, int h, int id, bool pressed)
{
    const Rgba face = Hex(0x485C50);
    const Rgba top = pressed ? Hex(0xF2B54A) : Mix(face, Hex(0xFFFFFF), 0.18f);
    const Rgba bottom = pressed ? Hex(0x9A5A12) : Mix(face, Hex(0x000000), 0.35f);
    const Rgba light = Hex(0xF8FCF8), shadow = Hex(0x1A221D);
    for (int y = 0; y < h; ++y) {
        const float t = h > 1 ? static_cast<float>(y) / static_cast<float>(h - 1) : 0;
        Rgba col = Mix(top, bottom, t);
        // A soft sheen over the upper third.
        col = Mix(col, Hex(0xFFFFFF), Clamp01(0.33f - t) * (pressed ? 0.35f : 0.22f));
        for (int x = 0; x < w; ++x)
            c.At(x0 + x, y) = col;
    }
    // Bevel: light on the top and left, dark on the bottom and right.
    for (int x = 0; x < w; ++x) {
        c.Blend(x0 + x, 0, pressed ? shadow : light, pressed ? 0.8f : 0.55f);
        c.Blend(x0 + x, h - 1, pressed ? light : shadow, pressed ? 0.45f : 0.9f);
    }
    for (int y = 0; y < h; ++y) {
        c.Blend(x0, y, pressed ? shadow : light, pressed ? 0.8f : 0.35f);
        c.Blend(x0 + w - 1, y, pressed ? light : shadow, pressed ? 0.35f : 0.9f);
    }
    const std::vector<Layer> icon = Icon(id, pressed ? Hex(0x2A1A06) : Hex(0xF4F6EE));
    if (icon.empty())
        return;
    // The icon's box: centred, 80% of the height (a pressed icon sits one
    // pixel lower and to the right, as a pushed button).
    const float half = static_cast<float>(h) * 0.40f;
    const float cx = x0 + w / 2.0f + (pressed ? 0.7f : 0), cy = h / 2.0f + (pressed ? 0.7f : 0);
    const int S = 4;
    for (int y = 1; y < h - 1; ++y) {
        for (int x = x0 + 1; x < x0 + w - 1; ++x) {
            for (const Layer& l : icon) {
                int hits = 0;
                for (int j = 0; j < S; ++j)
                    for (int i = 0; i < S; ++i) {
                        const float px = (x + (i + 0.5f) / S - cx) / half;
                        const float py = (y + (j + 0.5f) / S - cy) / half;
                        hits += l.shape(px, py) <= 0;
                    }
                if (hits)
                    c.Blend(x, y, l.colour, static_cast<float>(hits) / (S * S));
            }
        }
    }
}

Canvas DrawBar(int slice, int height, bool pressed)
{
    Canvas c(slice * 10, height, Hex(0x485C50));
    for (int id = 0; id < 10; ++id)
        DrawSlice(c, slice * id, slice, height, id, pressed);
    // Opaque everywhere: the bar is blitted without a key.
    for (int y = 0; y < c.Height(); ++y)
        for (int x = 0; x < c.Width(); ++x)
            c.At(x, y).a = 1;
    return c;
}

bool AddBar(ArkWriter& ark, const Canvas& c, const char* name)
{
    assets::Preview(c, name, 3);
    return assets::AddMember(ark, std::string(name) + ".tga", assets::TgaFromCanvas(c, 24, false));
}

}  // namespace

bool AddButtonBarArt(ArkWriter& ark)
{
    bool ok = AddBar(ark, DrawBar(46, 28, false), "ButtonBar");
    ok = AddBar(ark, DrawBar(46, 28, true), "ButtonBarS") && ok;
    ok = AddBar(ark, DrawBar(35, 22, false), "BBar240") && ok;
    ok = AddBar(ark, DrawBar(35, 22, true), "BBar240S") && ok;
    return ok;
}
