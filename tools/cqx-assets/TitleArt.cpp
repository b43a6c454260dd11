// The two title cards shown at start-up, drawn at the design size 320 x 240:
// "Brontal.tga", the maker's card (a lettered ball over a warm glow and the
// maker's name in gold), and "Copyright.tga", the game's own card (a pool
// table seen from above with a rack of balls and a cue, the game's name
// above it and the copyright and credits below). Written as 24-bit run-length TGA.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tools/cqx-assets/ImageWriters.h"
#include "tools/cqx-assets/PoolArt.h"
#include "tools/cqx-assets/UiParts.h"

namespace {

using assets::Canvas;
using assets::Clamp01;
using assets::Hex;
using assets::Mix;
using assets::Rgba;
using assets::BallLook;
using assets::BallShadow;
using assets::DrawBall;
using assets::DrawCue;
using assets::DrawTable;

constexpr int kW = 320;
constexpr int kH = 240;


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

    // The game's name above the table, lettered as on the main menu.
    assets::TextPainter text;
    if (!text.SetFace(assets::DejaVuPath("DejaVuSerif-Bold.ttf"), 28))
        return false;
    const std::u16string title = u"Cuestria";
    const float titleW = text.Measure(title, 2);
    const float titleX = std::floor(160 - titleW / 2);
    text.Draw(cv, titleX + 2, 34, title, {0, 0, 0, 0.7f}, {0, 0, 0, 0.7f}, 2);
    text.Draw(cv, titleX, 32, title, Hex(0xFFF1C0), Hex(0xC07A1E), 2);
    if (!text.SetFace(assets::DejaVuPath("DejaVuSans.ttf"), 8))
        return false;
    text.DrawCentred(cv, 160, 45, u"P O C K E T   B I L L I A R D S", Hex(0xB8C8D8));

    // Copyright and credits below it.
    if (!text.SetFace(assets::DejaVuPath("DejaVuSans.ttf"), 10))
        return false;
    text.DrawCentred(cv, 160, 219, u"Cuestria \u00A9 2026 Brontal Games. All rights reserved.",
                     Hex(0xE6E6E6));
    if (!text.SetFace(assets::DejaVuPath("DejaVuSansCondensed.ttf"), 9))
        return false;
    text.DrawCentred(cv, 160, 233, u"Type: DejaVu fonts, FreeType", Hex(0x8C98A8));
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
