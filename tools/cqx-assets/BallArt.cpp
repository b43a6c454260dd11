// The ball pictures of UI/res.ark: the number patches ("Numbers.tga", as
// material values), the light map, the ball shadow, the pocket shadow and
// the three ball-icon strips.
#include <cmath>
#include <string>

#include "tools/cqx-assets/ImageWriters.h"
#include "tools/cqx-assets/Models.h"
#include "view/cqBallColours.h"

using assets::Canvas;
using assets::Hex;
using assets::Rgba;

namespace {

// The pool colours of balls 0-15, as the balls on the table have them.
uint32_t BallColour(int n)
{
    const uint8_t* rgb = cqBallRgb(n);
    return (uint32_t{rgb[0]} << 16) | (uint32_t{rgb[1]} << 8) | rgb[2];
}

// A value picture (coverage or light) written as a 32-bit TGA: the value in
// the blue byte (and grey), alpha 255, so no texel reads as transparent.
std::vector<uint8_t> ValueTga(const std::vector<float>& v, int w, int h)
{
    Canvas c(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float t = std::fmin(1.0f, std::fmax(0.0f, v[y * w + x] / 255.0f));
            c.At(x, y) = {t, t, t, 1};
        }
    return assets::TgaFromCanvas(c, 32, false);
}

// Material m (0-15 white levels, 16-31 colour levels) as the loader reads
// it back: grey 16m + 8, or blue 16(m - 16) + 8 on black.
Rgba Material(int m)
{
    if (m <= 15) {
        const float g = (16 * m + 8) / 255.0f;
        return {g, g, g, 1};
    }
    return {0, 0, (16 * (m - 16) + 8) / 255.0f, 1};
}

bool Numbers(ArkWriter& ark)
{
    // Digits drawn large and anti-aliased, then sampled into material
    // levels: ink is white level 0 (black), paper white level 15.
    assets::TextPainter text;
    if (!text.SetFace(assets::DejaVuPath("DejaVuSans-Bold.ttf"), 15))
        return false;
    Canvas c(128, 128);
    for (int n = 0; n < 16; ++n) {
        const int cx = (n % 4) * 32, cy = (n / 4) * 32;
        const bool striped = n >= 9;
        // Ink coverage of the number, drawn white on black.
        Canvas ink(32, 32, {0, 0, 0, 1});
        if (n > 0) {
            const std::u16string label = n < 10 ? std::u16string(1, char16_t(u'0' + n))
                                                : std::u16string(u"1") + char16_t(u'0' + n - 10);
            const float tracking = n >= 10 ? -1.0f : 0.0f;
            text.DrawCentred(ink, 16, 21.5f, label, {1, 1, 1, 1}, tracking);
        }
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const float dx = x + 0.5f - 16, dy = y + 0.5f - 16;
                const float r = std::sqrt(dx * dx + dy * dy);
                int m;
                if (n == 0) {
                    // The cue ball: white with a small dot where the tip hits.
                    m = r < 2.2f ? (r < 1.4f ? 16 + 4 : 16 + 10) : 31;
                } else if (r > 13.0f) {
                    m = striped ? 15 : 31;
                } else {
                    const float cover = ink.At(x, y).r;
                    m = static_cast<int>(std::lround(15.0f * (1.0f - cover)));
                    // A soft edge between the colour and the white disc.
                    if (!striped && r > 12.2f)
                        m = 24;
                }
                c.At(cx + x, cy + y) = Material(m);
            }
    }
    return assets::AddMember(ark, "Numbers.tga", assets::TgaFromCanvas(c, 32, false));
}

bool LightMap(ArkWriter& ark)
{
    // Lambert light from the upper left and a little towards the viewer,
    // an ambient floor, and a specular spot in the highlight columns.
    std::vector<float> v(32 * 32);
    const float lx = -0.42f, ly = -0.55f, lz = 0.72f;
    const float ll = std::sqrt(lx * lx + ly * ly + lz * lz);
    const float hx = lx / ll, hy = ly / ll, hz = lz / ll + 1.0f;
    const float hl = std::sqrt(hx * hx + hy * hy + hz * hz);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            float px = (x + 0.5f - 16) / 16.0f, py = (y + 0.5f - 16) / 16.0f;
            const float d = std::sqrt(px * px + py * py);
            if (d > 0.985f) {
                px *= 0.985f / d;
                py *= 0.985f / d;
            }
            const float pz = std::sqrt(std::fmax(0.0f, 1 - px * px - py * py));
            const float diffuse = std::fmax(0.0f, (px * lx + py * ly + pz * lz) / ll);
            const float spec = std::pow(std::fmax(0.0f, (px * hx + py * hy + pz * hz) / hl), 30.0f);
            // A rim of reflected cloth light keeps the dark side from going flat.
            const float rim = 0.12f * std::pow(1 - pz, 2.0f);
            float value = 223.0f * std::fmin(1.0f, 0.24f + 0.78f * diffuse + rim);
            // The highlight ramps up to white (235 and above) only at its peak.
            if (spec > 0.3f)
                value = spec > 0.85f ? 255.0f : 224.0f + 10.9f * (spec - 0.3f) / 0.55f;
            v[y * 32 + x] = value;
        }
    return assets::AddMember(ark, "BallLightMap.tga", ValueTga(v, 32, 32));
}

bool Shadow(ArkWriter& ark)
{
    // 32 texels over +-1.375 radii: a soft dark disc a little larger than
    // the ball's contact, fading to 255 (no change) by 14 texels.
    std::vector<float> v(32 * 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const float dx = x - 15.5f, dy = y - 15.5f;
            const float r = std::sqrt(dx * dx + dy * dy) / 11.6f;   // in ball radii
            // Dark under the ball, a soft penumbra out to 1.3 radii.
            const float t = std::fmin(1.0f, std::fmax(0.0f, (r - 0.8f) / 0.5f));
            const float s = t * t * (3 - 2 * t);
            v[y * 32 + x] = 96.0f + (255.0f - 96.0f) * s;
        }
    return assets::AddMember(ark, "BallShadow.tga", ValueTga(v, 32, 32));
}

bool Pocket(ArkWriter& ark)
{
    // Over +-2.75 radii: the hole (radius 2.2, 12.8 texels) darkens towards
    // black in its depth; outside it nothing changes.
    std::vector<float> v(32 * 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const float dx = x - 15.5f, dy = y - 15.5f;
            const float r = std::sqrt(dx * dx + dy * dy) / 12.8f;
            float value = 255.0f;
            if (r < 1.15f) {
                const float t = std::fmin(1.0f, r);
                value = 8.0f + 60.0f * t * t;
                if (r > 1.0f)
                    value = 68.0f + (255.0f - 68.0f) * (r - 1.0f) / 0.15f;
            }
            v[y * 32 + x] = value;
        }
    return assets::AddMember(ark, "pocket.tga", ValueTga(v, 32, 32));
}

// A 4 x 4 strip of ball icons, cell n showing ball n: a lit disc in the
// ball's colour (a band of it on white for the stripes) with its number in
// black on a white spot, as on the table.
bool Icons(ArkWriter& ark, const char* name, int cell)
{
    // The numbers are drawn four times larger and averaged down.
    constexpr int kOver = 4;
    const float spot = 0.56f;                  // the spot's radius in ball radii
    assets::TextPainter text;
    const int big = cell * kOver;
    if (!text.SetFace(assets::DejaVuPath("DejaVuSans-Bold.ttf"), static_cast<int>(std::lround(big * 0.5f))))
        return false;
    Canvas c(cell * 4, cell * 4, {0, 0, 0, 0});
    const float r = cell * 0.5f - 0.6f;
    for (int n = 0; n < 16; ++n) {
        const float cx = (n % 4) * cell + cell * 0.5f, cy = (n / 4) * cell + cell * 0.5f;
        const Rgba colour = Hex(BallColour(n));
        Canvas ink(big, big, {0, 0, 0, 1});
        if (n > 0) {
            const std::u16string label = n < 10 ? std::u16string(1, char16_t(u'0' + n))
                                                : std::u16string(u"1") + char16_t(u'0' + n - 10);
            const float size = static_cast<float>(text.PixelSize());
            text.DrawCentred(ink, big * 0.5f, big * 0.5f + size * 0.36f, label, {1, 1, 1, 1},
                             n >= 10 ? -0.12f * size : 0.0f);
        }
        for (int y = 0; y < cell; ++y)
            for (int x = 0; x < cell; ++x) {
                const float px = (n % 4) * cell + x + 0.5f, py = (n / 4) * cell + y + 0.5f;
                const float dx = (px - cx) / r, dy = (py - cy) / r;
                const float d = std::sqrt(dx * dx + dy * dy);
                if (d > 1.0f + 1.0f / r)
                    continue;
                const float cover = std::fmin(1.0f, (1.0f + 1.0f / r - d) * r * 0.5f + 0.5f);
                Rgba base = colour;
                if (n >= 9 && std::fabs(dy) > 0.5f)
                    base = Hex(0xFFFFFF);
                if (n > 0 && d < spot)
                    base = Hex(0xFFFFFF);
                const float light = 0.55f + 0.5f * std::fmax(0.0f, -0.5f * dx - 0.6f * dy +
                                                                      0.62f * std::sqrt(std::fmax(0.0f, 1 - d * d)));
                Rgba p = {std::fmin(1.0f, base.r * light), std::fmin(1.0f, base.g * light),
                          std::fmin(1.0f, base.b * light), cover};
                if (n > 0 && d < spot) {
                    float inked = 0;
                    for (int sy = 0; sy < kOver; ++sy)
                        for (int sx = 0; sx < kOver; ++sx)
                            inked += ink.At(x * kOver + sx, y * kOver + sy).r;
                    inked /= kOver * kOver;
                    p = {0.96f * (1 - inked), 0.96f * (1 - inked), 0.92f * (1 - inked), cover};
                }
                c.At(static_cast<int>(px), static_cast<int>(py)) = p;
            }
    }
    assets::Preview(c, name, 4);
    return assets::AddMember(ark, name, assets::TgaFromCanvas(c, 32, false));
}

}  // namespace

bool AddBallArt(ArkWriter& ark)
{
    bool ok = Numbers(ark);
    ok = LightMap(ark) && ok;
    ok = Shadow(ark) && ok;
    ok = Pocket(ark) && ok;
    ok = Icons(ark, "Balls44.tga", 11) && ok;
    ok = Icons(ark, "Balls52.tga", 13) && ok;
    ok = Icons(ark, "Balls68.tga", 17) && ok;
    return ok;
}
