// The two title cards shown at start-up, drawn at the design size 320 x 240:
// "Brontal.tga", the maker's card (a lettered ball over a warm glow and the
// maker's name in gold), and "Copyright.tga", the game's own card (a pool
// table seen from above with a rack of balls and a cue, the title above it
// and the copyright and credits below). Written as 24-bit run-length TGA.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tools/cqx-assets/ImageWriters.h"
#include "tools/cqx-assets/UiParts.h"

namespace {

using assets::Canvas;
using assets::Hex;
using assets::Mix;
using assets::Rgba;

constexpr int kW = 320;
constexpr int kH = 240;

float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// A lit ball seen from above-front: `base` body, an optional white stripe
// band (stripes) or white spot (solids carry their number there), a soft
// key light from the upper left, a rim and a specular highlight. Edges are
// 4 x 4 supersampled.
struct BallLook {
    Rgba base;
    bool stripe = false;
    bool spot = false;
    float spotSize = 0.45f;
};

Rgba ShadeBallPoint(const BallLook& look, float nx, float ny, float nz)
{
    Rgba body = look.base;
    if (look.stripe && std::fabs(ny) > 0.42f)
        body = Hex(0xF4F1E8);
    if (look.spot) {
        // A white disc facing the viewer, slightly above centre.
        const float sx = nx, sy = ny + 0.12f;
        if (sx * sx + sy * sy < look.spotSize * look.spotSize)
            body = Hex(0xF4F1E8);
    }
    // Key light from the upper left and front.
    const float lx = -0.45f, ly = -0.6f, lz = 0.66f;
    const float diffuse = std::max(0.0f, nx * lx + ny * ly + nz * lz);
    // Half vector towards a viewer on +z.
    float hx = lx, hy = ly, hz = lz + 1.0f;
    const float hl = std::sqrt(hx * hx + hy * hy + hz * hz);
    hx /= hl;
    hy /= hl;
    hz /= hl;
    const float spec = std::pow(std::max(0.0f, nx * hx + ny * hy + nz * hz), 60.0f);
    // A faint bounce light from below.
    const float bounce = std::max(0.0f, ny) * 0.18f;
    const float k = 0.22f + 0.85f * diffuse + bounce;
    Rgba c{body.r * k, body.g * k, body.b * k, 1};
    c.r = c.r + (1 - c.r) * spec * 0.95f;
    c.g = c.g + (1 - c.g) * spec * 0.95f;
    c.b = c.b + (1 - c.b) * spec * 0.95f;
    return c;
}

void DrawBall(Canvas& cv, float cx, float cy, float r, const BallLook& look)
{
    const int x0 = static_cast<int>(std::floor(cx - r - 1)), x1 = static_cast<int>(std::ceil(cx + r + 1));
    const int y0 = static_cast<int>(std::floor(cy - r - 1)), y1 = static_cast<int>(std::ceil(cy + r + 1));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            float sr = 0, sg = 0, sb = 0;
            int hits = 0;
            for (int j = 0; j < 4; ++j) {
                for (int i = 0; i < 4; ++i) {
                    const float px = static_cast<float>(x) + (static_cast<float>(i) + 0.5f) / 4;
                    const float py = static_cast<float>(y) + (static_cast<float>(j) + 0.5f) / 4;
                    const float nx = (px - cx) / r, ny = (py - cy) / r;
                    const float d2 = nx * nx + ny * ny;
                    if (d2 >= 1.0f)
                        continue;
                    const Rgba c = ShadeBallPoint(look, nx, ny, std::sqrt(1.0f - d2));
                    sr += c.r;
                    sg += c.g;
                    sb += c.b;
                    ++hits;
                }
            }
            if (hits)
                cv.Blend(x, y, {sr / static_cast<float>(hits), sg / static_cast<float>(hits),
                                sb / static_cast<float>(hits), 1},
                         static_cast<float>(hits) / 16.0f);
        }
    }
}

// A soft shadow under a ball on the cloth.
void BallShadow(Canvas& cv, float cx, float cy, float r)
{
    cv.FillDisc(cx + r * 0.35f, cy + r * 0.45f, r * 1.05f, {0, 0, 0, 0.45f}, r * 0.7f);
}

// ---- The maker's card ----------------------------------------------------------------

bool MakeBrontal(ArkWriter& ark)
{
    Canvas cv(kW, kH);
    cv.VerticalGradient({{0.0f, Hex(0x141a3a)}, {0.55f, Hex(0x0a0d20)}, {1.0f, Hex(0x020308)}});
    cv.RadialGlow(160, 88, 150, Hex(0xE0902A), 0.30f);
    cv.RadialGlow(160, 88, 70, Hex(0xFFD27A), 0.22f);

    // Rays fanning out behind the emblem.
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - 160, dy = static_cast<float>(y) + 0.5f - 88;
            const float d = std::sqrt(dx * dx + dy * dy);
            if (d < 40)
                continue;
            const float a = std::atan2(dy, dx);
            const float ray = std::pow(0.5f + 0.5f * std::cos(a * 12.0f), 6.0f);
            const float fade = Clamp01((d - 40) / 30) * Clamp01(1.0f - d / 190);
            cv.Blend(x, y, Hex(0xFFC46A), ray * fade * 0.10f);
        }
    }

    // The emblem: a deep red ball carrying the maker's letter, on a thin
    // gold ring.
    cv.FillDisc(160, 88, 44, Hex(0xE8B85A, 0.9f), 1.2f);
    cv.FillDisc(160, 88, 42, Hex(0x0a0d20), 1.2f);
    cv.FillDisc(163, 95, 36, {0, 0, 0, 0.5f}, 8);
    BallLook look;
    look.base = Hex(0xB01522);
    look.spot = true;
    look.spotSize = 0.5f;
    DrawBall(cv, 160, 88, 36, look);

    assets::TextPainter text;
    if (!text.SetFace(assets::DejaVuPath("DejaVuSerif-Bold.ttf"), 30))
        return false;
    text.Draw(cv, std::floor(160 - text.Measure(u"B") / 2), 95, u"B", Hex(0x2a1a10), Hex(0x0a0604));

    // The name in gold, letter-spaced, with a soft shadow.
    if (!text.SetFace(assets::DejaVuPath("DejaVuSans-Bold.ttf"), 36))
        return false;
    const std::u16string name = u"BRONTAL";
    const float tracking = 5;
    const float w = text.Measure(name, tracking);
    const float x = std::floor(160 - w / 2);
    text.Draw(cv, x + 2, 178 + 2, name, {0, 0, 0, 0.7f}, {0, 0, 0, 0.7f}, tracking);
    text.Draw(cv, x, 178, name, Hex(0xFFF1C0), Hex(0xC07A1E), tracking);

    // "GAMES" between two gold rules.
    if (!text.SetFace(assets::DejaVuPath("DejaVuSans.ttf"), 11))
        return false;
    const std::u16string games = u"G A M E S";
    const float gw = text.Measure(games, 1);
    text.DrawCentred(cv, 160, 198, games, Hex(0xE8D6A8), 1);
    const int ruleY = 194;
    cv.FillRect(static_cast<int>(x), ruleY, static_cast<int>(160 - gw / 2 - 8), ruleY + 1,
                Hex(0xC8902A, 0.8f));
    cv.FillRect(static_cast<int>(160 + gw / 2 + 8), ruleY, static_cast<int>(x + w), ruleY + 1,
                Hex(0xC8902A, 0.8f));

    if (!text.SetFace(assets::DejaVuPath("DejaVuSerif-Italic.ttf"), 11))
        return false;
    text.DrawCentred(cv, 160, 226, u"presents", Hex(0x9AA0C0));
    cv.Vignette(0.55f);

    assets::Preview(cv, "Brontal", 2);
    return assets::AddMember(ark, "Brontal.tga", assets::TgaFromCanvas(cv, 24, true));
}

// ---- The game's card --------------------------------------------------------------------

void DrawTable(Canvas& cv, float x0, float y0, float x1, float y1)
{
    // Drop shadow of the whole table.
    cv.FillRoundRect(x0 + 3, y0 + 5, x1 + 3, y1 + 5, 12, {0, 0, 0, 0.55f}, 6);
    // Rails: polished wood with a grain and a bevel.
    cv.FillRoundRect(x0, y0, x1, y1, 12, Hex(0x5a2c10));
    for (int y = static_cast<int>(y0); y < static_cast<int>(y1); ++y) {
        for (int x = static_cast<int>(x0); x < static_cast<int>(x1); ++x) {
            const float fx = static_cast<float>(x), fy = static_cast<float>(y);
            const float grain = 0.5f + 0.5f * std::sin(fx * 0.23f + std::sin(fy * 0.31f) * 2.1f +
                                                       std::sin(fx * 0.047f + fy * 0.13f) * 3.0f);
            cv.Blend(x, y, Hex(0x2a1206), grain * 0.28f * cv.At(x, y).a);
        }
    }
    // Highlight along the top of the rails, shade along the bottom.
    cv.FillRoundRect(x0 + 2, y0 + 1, x1 - 2, y0 + 5, 3, Hex(0xC07840, 0.35f), 2);
    cv.FillRoundRect(x0 + 2, y1 - 5, x1 - 2, y1 - 1, 3, Hex(0x000000, 0.35f), 2);

    // Cushions and cloth.
    const float rail = 13;
    cv.FillRoundRect(x0 + rail - 3, y0 + rail - 3, x1 - rail + 3, y1 - rail + 3, 4, Hex(0x0b4a26));
    const float cx0 = x0 + rail, cy0 = y0 + rail, cx1 = x1 - rail, cy1 = y1 - rail;
    for (int y = static_cast<int>(cy0); y < static_cast<int>(cy1); ++y) {
        for (int x = static_cast<int>(cx0); x < static_cast<int>(cx1); ++x) {
            const float u = (static_cast<float>(x) + 0.5f - (cx0 + cx1) / 2) / ((cx1 - cx0) / 2);
            const float v = (static_cast<float>(y) + 0.5f - (cy0 + cy1) / 2) / ((cy1 - cy0) / 2);
            const float d = std::sqrt(u * u * 0.8f + v * v);
            // Light over the middle of the table, falling off to the rails;
            // a faint nap pattern.
            const float light = 1.0f - 0.55f * Clamp01(d * d * 0.6f);
            const float nap = 0.02f * std::sin(static_cast<float>(x) * 1.7f + static_cast<float>(y) * 0.9f);
            Rgba c = Mix(Hex(0x0a5a2c), Hex(0x22a860), light * light);
            c.r += nap;
            c.g += nap;
            c.b += nap;
            cv.At(x, y) = c;
        }
    }
    // Shadow of the cushions on the cloth.
    for (int i = 0; i < 4; ++i) {
        const float a = 0.22f - 0.05f * static_cast<float>(i);
        const int fi = i;
        cv.FillRect(static_cast<int>(cx0), static_cast<int>(cy0) + fi, static_cast<int>(cx1),
                    static_cast<int>(cy0) + fi + 1, {0, 0, 0, a});
        cv.FillRect(static_cast<int>(cx0) + fi, static_cast<int>(cy0), static_cast<int>(cx0) + fi + 1,
                    static_cast<int>(cy1), {0, 0, 0, a});
    }

    // Diamonds on the rails.
    for (int i = 1; i < 8; ++i) {
        if (i == 4)
            continue;
        const float dx = x0 + (x1 - x0) * static_cast<float>(i) / 8.0f;
        cv.FillDisc(dx, y0 + rail / 2, 1.3f, Hex(0xF0E6C8));
        cv.FillDisc(dx, y1 - rail / 2, 1.3f, Hex(0xF0E6C8));
    }
    for (int i = 1; i < 4; ++i) {
        const float dy = y0 + (y1 - y0) * static_cast<float>(i) / 4.0f;
        cv.FillDisc(x0 + rail / 2, dy, 1.3f, Hex(0xF0E6C8));
        cv.FillDisc(x1 - rail / 2, dy, 1.3f, Hex(0xF0E6C8));
    }

    // Pockets: leather rims and black holes.
    const float pr = 8.5f;
    const float px[3] = {cx0 + 1, (cx0 + cx1) / 2, cx1 - 1};
    for (int i = 0; i < 3; ++i) {
        for (float py : {cy0 + 1, cy1 - 1}) {
            cv.FillDisc(px[i], py, pr + 2, Hex(0x1a0e06));
            cv.FillDisc(px[i], py, pr, Hex(0x020202));
            cv.FillDisc(px[i] - 1.5f, py - 1.5f, pr * 0.5f, {1, 1, 1, 0.04f}, 3);
        }
    }
    // The head string spot and the foot spot.
    cv.FillDisc(cx0 + (cx1 - cx0) * 0.25f, (cy0 + cy1) / 2, 1.0f, {1, 1, 1, 0.35f});
}

void DrawCue(Canvas& cv, float tipX, float tipY, float dirX, float dirY, float length)
{
    const float l = std::sqrt(dirX * dirX + dirY * dirY);
    dirX /= l;
    dirY /= l;
    const float nx = -dirY, ny = dirX;
    // Shadow first, then the stick: tip, ferrule, shaft, wrap, butt.
    for (int pass = 0; pass < 2; ++pass) {
        const float ox = pass == 0 ? 4.0f : 0.0f, oy = pass == 0 ? 6.0f : 0.0f;
        for (float s = 0; s < length; s += 0.35f) {
            const float t = s / length;
            const float halfW = 1.0f + 2.4f * t;
            Rgba c;
            if (pass == 0)
                c = {0, 0, 0, 0.28f};
            else if (s < 2.0f)
                c = Hex(0x3a6ec8);          // chalked tip
            else if (s < 6.0f)
                c = Hex(0xF4F0E4);          // ferrule
            else if (t < 0.62f)
                c = Mix(Hex(0xE8C890), Hex(0xD0A060), t);   // maple shaft
            else if (t < 0.66f)
                c = Hex(0xE0E0E0);          // joint ring
            else if (t < 0.86f)
                c = Mix(Hex(0x401810), Hex(0x2a0c08), (t - 0.66f) * 5);   // wrap
            else
                c = Hex(0x120806);          // butt
            const float bx = tipX - dirX * s + ox, by = tipY - dirY * s + oy;
            for (float w = -halfW; w <= halfW; w += 0.35f) {
                Rgba shaded = c;
                if (pass == 1) {
                    // Round: lighter along one edge.
                    const float k = 0.75f + 0.45f * (1.0f - std::fabs(w / halfW + 0.35f));
                    shaded = {c.r * k, c.g * k, c.b * k, 1};
                }
                const float fx = bx + nx * w, fy = by + ny * w;
                cv.Blend(static_cast<int>(std::floor(fx)), static_cast<int>(std::floor(fy)), shaded,
                         pass == 0 ? 0.06f : 0.22f);
            }
        }
    }
}

bool MakeCopyright(ArkWriter& ark)
{
    Canvas cv(kW, kH);
    cv.VerticalGradient({{0.0f, Hex(0x1b2430)}, {0.5f, Hex(0x0d1218)}, {1.0f, Hex(0x05070a)}});
    cv.RadialGlow(160, 120, 200, Hex(0x3a5068), 0.25f);

    const float tx0 = 14, ty0 = 50, tx1 = 306, ty1 = 200;
    DrawTable(cv, tx0, ty0, tx1, ty1);

    // The rack at the foot spot, apex towards the cue ball.
    const Rgba colours[8] = {Hex(0xF2C200), Hex(0x1a3fb0), Hex(0xC81818), Hex(0x5a2a90),
                             Hex(0xF07010), Hex(0x107a3a), Hex(0x7a1414), Hex(0x101010)};
    const int order[15] = {1, 9, 2, 10, 8, 3, 11, 7, 14, 4, 5, 13, 15, 6, 12};
    const float r = 6.2f;
    const float apexX = 214, apexY = 125;
    struct Placed { float x, y; int n; };
    std::vector<Placed> balls;
    int k = 0;
    for (int col = 0; col < 5; ++col) {
        for (int row = 0; row <= col; ++row) {
            const float bx = apexX + static_cast<float>(col) * r * 1.74f;
            const float by = apexY + (static_cast<float>(row) - static_cast<float>(col) / 2.0f) * r * 2.02f;
            balls.push_back({bx, by, order[k++]});
        }
    }
    const float cueX = 88, cueY = 131;
    for (const Placed& b : balls)
        BallShadow(cv, b.x, b.y, r);
    BallShadow(cv, cueX, cueY, r);
    for (const Placed& b : balls) {
        BallLook look;
        const int n = b.n;
        look.base = colours[(n - 1) % 8];
        look.stripe = n > 8;
        look.spot = n <= 8;
        look.spotSize = 0.38f;
        DrawBall(cv, b.x, b.y, r, look);
    }
    BallLook cue;
    cue.base = Hex(0xF6F3EA);
    DrawBall(cv, cueX, cueY, r, cue);
    DrawCue(cv, cueX - 9, cueY + 4, 1.0f, -0.30f, 120);

    // The title above the table.
    assets::TextPainter text;
    if (!text.SetFace(assets::DejaVuPath("DejaVuSans-Bold.ttf"), 30))
        return false;
    const std::u16string title = u"cqx";
    const float titleW = text.Measure(title, 1);
    const float titleX = std::floor(112 - titleW / 2);
    text.Draw(cv, titleX + 2, 38, title, {0, 0, 0, 0.7f}, {0, 0, 0, 0.7f}, 1);
    text.Draw(cv, titleX, 36, title, Hex(0xFFFFFF), Hex(0x9ad8ff), 1);
    if (!text.SetFace(assets::DejaVuPath("DejaVuSansCondensed-Bold.ttf"), 15))
        return false;
    text.Draw(cv, titleX + titleW + 10, 35, u"3D POOL", Hex(0xFFE08A), Hex(0xE0A030), 2);

    // Copyright and credits below it.
    if (!text.SetFace(assets::DejaVuPath("DejaVuSans.ttf"), 10))
        return false;
    text.DrawCentred(cv, 160, 219, u"\u00A9 2026 The cqx developers. All rights reserved.",
                     Hex(0xE6E6E6));
    if (!text.SetFace(assets::DejaVuPath("DejaVuSansCondensed.ttf"), 9))
        return false;
    text.DrawCentred(cv, 160, 233,
                     u"Published by Brontal Games \u2022 Type: DejaVu fonts, FreeType",
                     Hex(0x8C98A8));
    cv.Vignette(0.7f);

    assets::Preview(cv, "Copyright", 2);
    return assets::AddMember(ark, "Copyright.tga", assets::TgaFromCanvas(cv, 24, true));
}

}  // namespace

bool AddTitleArt(ArkWriter& ark)
{
    bool ok = MakeBrontal(ark);
    ok = MakeCopyright(ark) && ok;
    return ok;
}
