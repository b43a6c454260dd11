// The career screens' own images, drawn at the design size 320 x 240:
//   "CareerMap.tga"    the career map: the town at night on the right, its
//                      six pool rooms joined by a lit road in the order a
//                      career climbs them, a panel on the left for the room
//                      preview, and bars for the title and the icons;
//   "1_small.tga" ...  the room markers on the map: numbered badges in the
//   "6_small.tga"      room's colour, in the style of the accept and back
//                      icons, with a transparent edge where the focus glow
//                      shows (24 x 24);
//   "LockedRoom.tga"   the lock laid over a room not reached yet: a steel
//                      badge with a padlock (24 x 24);
//   "Bill.tga"         the result popup: a banknote of the game's own
//                      money, dark green with gold engraving (277 x 100).
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "tools/cqx-assets/BadgeArt.h"
#include "tools/cqx-assets/ImageWriters.h"
#include "tools/cqx-assets/UiParts.h"

namespace {

using namespace assets;

constexpr int kIcon = 24;


// A stroke of half width `half` from a to b, anti-aliased.
void Stroke(Canvas& c, float ax, float ay, float bx, float by, float half, const Rgba& col)
{
    const int x0 = std::max(0, static_cast<int>(std::min(ax, bx) - half - 2));
    const int x1 = std::min(c.Width() - 1, static_cast<int>(std::max(ax, bx) + half + 2));
    const int y0 = std::max(0, static_cast<int>(std::min(ay, by) - half - 2));
    const int y1 = std::min(c.Height() - 1, static_cast<int>(std::max(ay, by) + half + 2));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const float d = SegmentDistance(x + 0.5f, y + 0.5f, ax, ay, bx, by) - half;
            if (d < 0.5f)
                c.Blend(x, y, col, Clamp01(0.5f - d));
        }
}

// Cheap deterministic noise in 0-1.
float Hash(int x, int y, uint32_t seed)
{
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<float>((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

// ---- Room markers and the lock -------------------------------------------------------

// The markers are a little smaller than the accept and back icons, so the
// focus glow shows around them.
constexpr float kMarkerRadius = 9.8f;

Canvas Badge(const Rgba& top, const Rgba& bottom) { return DrawBadge(BadgeLook{top, bottom, {}, 0}, kMarkerRadius); }

bool NumberedMarker(ArkWriter& ark, TextPainter& text, int room, const Rgba& top, const Rgba& bottom)
{
    Canvas c = Badge(top, bottom);
    const std::u16string digit(1, static_cast<char16_t>(u'1' + room));
    const float w = text.Measure(digit);
    const float x = std::floor(12 - w / 2 + 0.5f), base = 17;
    text.Draw(c, x + 1, base + 1, digit, {0, 0, 0, 0.75f}, {0, 0, 0, 0.75f});
    text.Draw(c, x, base, digit, Hex(0xFFFFFF), Hex(0xF4E6C0));
    // The text may have touched transparent pixels only through blending
    // into the badge; keep the corners clear.
    const Canvas clean = Badge(top, bottom);
    for (int y = 0; y < kIcon; ++y)
        for (int x2 = 0; x2 < kIcon; ++x2)
            if (clean.At(x2, y).a == 0)
                c.At(x2, y) = Rgba{0, 0, 0, 0};
    const std::string name = std::to_string(room + 1) + "_small";
    Preview(c, name, 8);
    return AddMember(ark, name + ".tga", TgaFromCanvas(c, 32, false));
}

bool LockIcon(ArkWriter& ark)
{
    Canvas c = Badge(Hex(0x6C737E), Hex(0x23272E));
    const Canvas clean = c;
    // Shackle: a thick arc above the body.
    const Rgba steel = Hex(0xE6E9EE), shadow = {0, 0, 0, 0.6f};
    for (int pass = 0; pass < 2; ++pass) {
        const float o = pass == 0 ? 0.8f : 0.0f;
        const Rgba& col = pass == 0 ? shadow : steel;
        for (int y = 0; y < kIcon; ++y)
            for (int x = 0; x < kIcon; ++x) {
                const float px = x + 0.5f - 12 - o, py = y + 0.5f - 11 - o;
                float d;
                if (py <= 0)
                    d = std::fabs(std::sqrt(px * px + py * py) - 3.6f) - 1.1f;
                else
                    d = std::min(std::fabs(px - 3.6f), std::fabs(px + 3.6f)) - 1.1f + (py > 2 ? 9 : 0);
                if (d < 0.5f)
                    c.Blend(x, y, col, Clamp01(0.5f - d));
            }
    }
    // Body and keyhole.
    c.FillRoundRect(7.3f, 11.8f, 17.7f, 19.6f, 1.5f, shadow);
    c.FillRoundRect(6.5f, 11.0f, 17.0f, 19.0f, 1.5f, Hex(0xE8C25A));
    c.FillRoundRect(6.5f, 11.0f, 17.0f, 13.0f, 1.0f, Hex(0xFFE9A0, 0.7f));
    c.FillDisc(11.75f, 14.6f, 1.3f, Hex(0x2A2008));
    c.FillRect(11, 15, 13, 18, Hex(0x2A2008));
    for (int y = 0; y < kIcon; ++y)
        for (int x = 0; x < kIcon; ++x) {
            if (clean.At(x, y).a == 0)
                c.At(x, y) = Rgba{0, 0, 0, 0};
            else
                c.At(x, y).a = 1;
        }
    Preview(c, "LockedRoom", 8);
    return AddMember(ark, "LockedRoom.tga", TgaFromCanvas(c, 32, false));
}

// ---- The map ---------------------------------------------------------------------------

// Centres of the room icons on the design screen, rooms 0-5.
constexpr float kRoomX[6] = {247, 281, 280, 245, 198, 187};
constexpr float kRoomY[6] = {183, 147, 107, 79, 100, 158};

bool CareerMap(ArkWriter& ark)
{
    Canvas c(320, 240);
    c.VerticalGradient({{0.0f, Hex(0x142238)}, {0.5f, Hex(0x0C1626)}, {1.0f, Hex(0x070C16)}});
    // A faint paper grain.
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            c.Blend(x, y, Hex(0xFFFFFF), Hash(x, y, 7) * 0.025f);

    // The town sheet on the right.
    const float sx0 = 164, sy0 = 38, sx1 = 316, sy1 = 204;
    c.FillRoundRect(sx0 + 2, sy0 + 3, sx1 + 2, sy1 + 3, 6, {0, 0, 0, 0.5f}, 3);
    c.FillRoundRect(sx0, sy0, sx1, sy1, 6, Hex(0x1B3340));
    // Blocks between the streets, each a little different.
    for (int by = 0; by < 8; ++by)
        for (int bx = 0; bx < 7; ++bx) {
            const float x0 = sx0 + 5 + bx * 21.5f, y0 = sy0 + 5 + by * 20.5f;
            const float h = Hash(bx, by, 3);
            const Rgba block = h < 0.18f ? Hex(0x24503A) : Mix(Hex(0x27414F), Hex(0x32505E), h);
            c.FillRoundRect(x0, y0, x0 + 17, y0 + 16.5f, 1.5f, block);
            if (h >= 0.18f) {
                // Lit windows.
                for (int k = 0; k < 4; ++k) {
                    const float wx = x0 + 3 + Hash(bx * 7 + k, by, 11) * 11;
                    const float wy = y0 + 3 + Hash(bx, by * 5 + k, 13) * 10;
                    if (Hash(bx + k, by + k, 17) < 0.55f)
                        c.FillRect(static_cast<int>(wx), static_cast<int>(wy), static_cast<int>(wx) + 2,
                                   static_cast<int>(wy) + 1, Hex(0xF6D98A, 0.55f));
                }
            } else {
                c.FillDisc(x0 + 6, y0 + 7, 3, Hex(0x2F6A48), 1);
                c.FillDisc(x0 + 11, y0 + 10, 3.5f, Hex(0x2F6A48), 1);
            }
        }
    // The river, curving down the town.
    for (int y = static_cast<int>(sy0); y < sy1; ++y) {
        const float t = (y - sy0) / (sy1 - sy0);
        const float cx = sx0 + 30 + 22 * std::sin(t * 3.3f + 0.4f) + t * 10;
        for (int x = static_cast<int>(cx - 8); x <= cx + 8; ++x) {
            const float d = std::fabs(x + 0.5f - cx) - 5.5f;
            c.Blend(x, y, Hex(0x1E5C86), Clamp01(0.5f - d));
            if (std::fabs(x + 0.5f - cx) < 1.2f && Hash(x, y, 5) < 0.3f)
                c.Blend(x, y, Hex(0x8FC8E8), 0.4f);
        }
    }
    // The sheet's edge.
    for (int k = 0; k < 2; ++k) {
        const float i = k * 1.0f;
        Stroke(c, sx0 + i, sy0 + 6, sx0 + i, sy1 - 6, 0.5f, Hex(k ? 0x0A141C : 0x8A7440));
        Stroke(c, sx1 - i, sy0 + 6, sx1 - i, sy1 - 6, 0.5f, Hex(k ? 0x0A141C : 0x8A7440));
        Stroke(c, sx0 + 6, sy0 + i, sx1 - 6, sy0 + i, 0.5f, Hex(k ? 0x0A141C : 0x8A7440));
        Stroke(c, sx0 + 6, sy1 - i, sx1 - 6, sy1 - i, 0.5f, Hex(k ? 0x0A141C : 0x8A7440));
    }

    // The road of a career: a dark bed, then a warm dashed line.
    for (int r = 0; r + 1 < 6; ++r)
        Stroke(c, kRoomX[r], kRoomY[r], kRoomX[r + 1], kRoomY[r + 1], 3.2f, Hex(0x0B0F14, 0.85f));
    for (int r = 0; r + 1 < 6; ++r) {
        const float dx = kRoomX[r + 1] - kRoomX[r], dy = kRoomY[r + 1] - kRoomY[r];
        const float len = std::sqrt(dx * dx + dy * dy);
        for (float s = 0; s < len; s += 7) {
            const float e = std::min(len, s + 4);
            Stroke(c, kRoomX[r] + dx * s / len, kRoomY[r] + dy * s / len, kRoomX[r] + dx * e / len,
                   kRoomY[r] + dy * e / len, 1.2f, Hex(0xF2C14E));
        }
    }
    // A dark plate under each room so its icon stands out, and a warm light.
    for (int r = 0; r < 6; ++r) {
        c.RadialGlow(kRoomX[r], kRoomY[r], 22, Hex(0xFFC25A), 0.25f);
        c.FillDisc(kRoomX[r] + 1, kRoomY[r] + 2, 13.5f, {0, 0, 0, 0.5f}, 2);
        c.FillDisc(kRoomX[r], kRoomY[r], 13, Hex(0x101820), 1);
        for (int a = 0; a < 64; ++a) {
            const float t0 = a * 6.2831853f / 64, t1 = (a + 1) * 6.2831853f / 64;
            Stroke(c, kRoomX[r] + 13 * std::cos(t0), kRoomY[r] + 13 * std::sin(t0), kRoomX[r] + 13 * std::cos(t1),
                   kRoomY[r] + 13 * std::sin(t1), 0.55f, Hex(0xC89A3C));
        }
    }
    // A compass in the lower left of the sheet.
    {
        const float cx = 300, cy = 190;
        Stroke(c, cx, cy - 9, cx, cy + 9, 0.5f, Hex(0x9AA6B0, 0.8f));
        Stroke(c, cx - 9, cy, cx + 9, cy, 0.5f, Hex(0x9AA6B0, 0.8f));
        Stroke(c, cx, cy - 9, cx - 2.5f, cy - 2, 0.6f, Hex(0xE8C25A));
        Stroke(c, cx, cy - 9, cx + 2.5f, cy - 2, 0.6f, Hex(0xE8C25A));
    }

    // The left panel for the preview and its caption.
    c.FillRoundRect(3, 60, 157, 183, 5, {0, 0, 0, 0.45f}, 2);
    c.FillRoundRect(4, 61, 156, 182, 4, Hex(0x0A1422, 0.9f));
    // The title and icon bars.
    c.FillRect(0, 0, 320, 32, Hex(0x060A12, 0.7f));
    Stroke(c, 0, 32.5f, 320, 32.5f, 0.5f, Hex(0xC8902A, 0.9f));
    c.FillRect(0, 207, 320, 240, Hex(0x060A12, 0.7f));
    Stroke(c, 0, 206.5f, 320, 206.5f, 0.5f, Hex(0xC8902A, 0.9f));

    TextPainter text;
    if (!text.SetFace(DejaVuPath("DejaVuSerif-Italic.ttf"), 10))
        return false;
    text.DrawCentred(c, 80, 52, u"Choose a room", Hex(0xC8B488));
    if (!text.SetFace(DejaVuPath("DejaVuSerif-Italic.ttf"), 9))
        return false;
    text.DrawCentred(c, 80, 197, u"Six rooms to the top table", Hex(0x9AA6B8));
    c.Vignette(0.8f);
    Preview(c, "CareerMap", 2);
    return AddMember(ark, "CareerMap.tga", TgaFromCanvas(c, 24, true));
}

// ---- The bill --------------------------------------------------------------------------

bool Bill(ArkWriter& ark)
{
    constexpr int W = 277, H = 100;
    Canvas c(W, H, Rgba{0, 0, 0, 0});
    Canvas body(W, H);
    body.VerticalGradient({{0.0f, Hex(0x2C5E40)}, {0.5f, Hex(0x1C4630)}, {1.0f, Hex(0x123222)}});
    // Engraved waves across the note.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            float v = 0;
            for (int k = 0; k < 3; ++k) {
                const float f = 0.09f + k * 0.035f;
                const float w = std::sin(x * f + k * 1.7f) * (5 + k * 2) + y;
                v += std::pow(std::fabs(std::sin(w * 0.55f)), 24.0f);
            }
            body.Blend(x, y, Hex(0x6FB488), std::min(1.0f, v) * 0.16f);
        }
    // Rosettes at the ends.
    for (int side = 0; side < 2; ++side) {
        const float cx = side == 0 ? 18 : W - 18, cy = H / 2.0f;
        body.FillDisc(cx, cy, 12, Hex(0x0E2618), 1);
        for (int a = 0; a < 24; ++a) {
            const float t = a * 6.2831853f / 24;
            Stroke(body, cx, cy, cx + 11 * std::cos(t), cy + 11 * std::sin(t), 0.45f, Hex(0xC8A050, 0.7f));
        }
        body.FillDisc(cx, cy, 5.5f, Hex(0x0E2618), 1);
    }
    // The double gold border.
    auto frame = [&](float inset, float half, const Rgba& col) {
        Stroke(body, inset, inset, W - 1 - inset, inset, half, col);
        Stroke(body, inset, H - 1 - inset, W - 1 - inset, H - 1 - inset, half, col);
        Stroke(body, inset, inset, inset, H - 1 - inset, half, col);
        Stroke(body, W - 1 - inset, inset, W - 1 - inset, H - 1 - inset, half, col);
    };
    frame(2.5f, 0.9f, Hex(0xD8B060));
    frame(5.5f, 0.45f, Hex(0xC8A050, 0.8f));
    TextPainter text;
    if (!text.SetFace(DejaVuPath("DejaVuSerif-Bold.ttf"), 12))
        return false;
    for (int side = 0; side < 2; ++side) {
        const float cx = side == 0 ? 18 : W - 18;
        text.DrawCentred(body, cx, 54, u"$", Hex(0xF0D080));
    }
    body.Vignette(0.75f);
    // Rounded corners: the popup shows the screen beneath them.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const float cx = std::clamp(x + 0.5f, 4.0f, W - 4.0f), cy = std::clamp(y + 0.5f, 4.0f, H - 4.0f);
            const float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
            if (dx * dx + dy * dy <= 16.5f) {
                c.At(x, y) = body.At(x, y);
                c.At(x, y).a = 1;
            }
        }
    Preview(c, "Bill", 2);
    return AddMember(ark, "Bill.tga", TgaFromCanvas(c, 32, false));
}

}  // namespace

bool AddCareerArt(ArkWriter& ark)
{
    bool ok = CareerMap(ark);
    ok = Bill(ark) && ok;
    ok = LockIcon(ark) && ok;
    TextPainter text;
    if (!text.SetFace(DejaVuPath("DejaVuSans-Bold.ttf"), 13))
        return false;
    const std::pair<uint32_t, uint32_t> markers[6] = {
        {0xE0A060, 0x7A3E14},   // The Kelvane: copper
        {0x5CC8B8, 0x146458},   // The Drossway: teal
        {0xB890E8, 0x4E2A84},   // The Mirrowgate: violet
        {0xF0CC58, 0x8A6010},   // Sallowmere: gold
        {0x68A8F0, 0x183E88},   // Tarrowick: blue
        {0xF07070, 0x8A1420},   // The Quillshore: crimson
    };
    for (int r = 0; r < 6; ++r)
        ok = NumberedMarker(ark, text, r, Hex(markers[r].first), Hex(markers[r].second)) && ok;
    return ok;
}
