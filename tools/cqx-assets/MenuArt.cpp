// The menu screens' pictures, drawn at the design size 320 x 240 (the
// display rescales them):
//   "Tarrowick.tga"  the backdrop of every screen but the main menu: a dim
//                    club room, dark enough for white and yellow text,
//   "MainMenu.tga"   the main menu: the game's name, a panel behind the six
//                    buttons, a table corner with balls and a cue,
//   "Select<Room>.tga" (140 x 86) a view of each of the six rooms,
//   "6ball.tga" ... "straight.tga" (64 x 64, with alpha) the rack of each
//                    game, "1Player.tga" and "2Player.tga" (48 x 64) the
//                    practice and two-player pictures,
//   "keys.tga"       the device's keypad for the key map help.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tools/cqx-assets/ImageWriters.h"
#include "tools/cqx-assets/MenuArtKit.h"
#include "tools/cqx-assets/PoolArt.h"
#include "tools/cqx-assets/UiParts.h"
#include "app/cqKeypadLayout.h"

namespace {

using namespace assets;

constexpr int kW = 320;
constexpr int kH = 240;

bool Save(ArkWriter& ark, const Canvas& c, const std::string& name, int bits)
{
    Preview(c, name, 2);
    return AddMember(ark, name + ".tga", TgaFromCanvas(c, bits, bits == 24));
}

// A dim club room: dark panelled walls, a lamp's warm pool of light and the
// rail of a table at the bottom.
void DrawClubRoom(Canvas& cv, float lamp)
{
    cv.VerticalGradient({{0.0f, Hex(0x16222c)}, {0.6f, Hex(0x0c1318)}, {1.0f, Hex(0x06080b)}});
    // Wall panels: slim darker grooves and a lighter bevel.
    for (int x = 0; x < cv.Width(); ++x) {
        const int m = x % 40;
        for (int y = 0; y < cv.Height() * 7 / 10; ++y) {
            if (m == 0)
                cv.Blend(x, y, Hex(0x000000), 0.35f);
            else if (m == 1)
                cv.Blend(x, y, Hex(0x4a6070), 0.12f);
        }
    }
    // Dado rail.
    const int rail = cv.Height() * 7 / 10;
    cv.FillRect(0, rail, cv.Width(), rail + 2, Hex(0x3a2816));
    cv.FillRect(0, rail + 2, cv.Width(), rail + 3, Hex(0x000000, 0.6f));
    // Lamp light from above.
    cv.RadialGlow(cv.Width() / 2.0f, -10, cv.Width() * 0.7f, Hex(0xE8B060), 0.22f * lamp);
    cv.RadialGlow(cv.Width() / 2.0f, cv.Height() * 0.95f, cv.Width() * 0.55f, Hex(0x1e6a3c), 0.25f);
    cv.Vignette(0.5f);
}

bool MakeBackdrop(ArkWriter& ark)
{
    Canvas cv(kW, kH);
    DrawClubRoom(cv, 1.0f);
    // A faint table edge along the bottom.
    cv.FillRoundRect(-20, 206, kW + 20, 260, 18, Hex(0x2a1408, 0.9f), 2);
    cv.FillRoundRect(-10, 218, kW + 10, 270, 10, Hex(0x0b3e22, 0.9f), 2);
    cv.Vignette(0.7f);
    return Save(ark, cv, "Tarrowick", 24);
}

bool MakeMainMenu(ArkWriter& ark)
{
    Canvas cv(kW, kH);
    DrawClubRoom(cv, 1.3f);
    // A table corner down on the left with a few balls and a cue leaning in.
    DrawTable(cv, -160, 150, 50, 330);
    const struct {
        float x, y;
        uint32_t colour;
        bool stripe;
    } balls[] = {{18, 194, 0xE8B820, false}, {30, 212, 0xB01522, true}, {12, 220, 0x1a3c9a, false}};
    for (const auto& b : balls) {
        BallShadow(cv, b.x, b.y, 7);
        BallLook look;
        look.base = Hex(b.colour);
        look.stripe = b.stripe;
        look.spot = true;
        look.spotSize = 0.35f;
        DrawBall(cv, b.x, b.y, 7, look);
    }
    DrawCue(cv, 258, 224, -0.35f, 1.0f, 230);

    // The panel behind the buttons.
    cv.FillRoundRect(58, 74, 244, 232, 10, Hex(0x000000, 0.55f), 2);
    cv.FillRoundRect(60, 76, 242, 230, 9, Hex(0x0e1a24, 0.6f), 2);
    StrokeRoundRect(cv, 58, 74, 244, 232, 10, Hex(0xC8962E, 0.8f));

    // The name.
    TextPainter text;
    if (!text.SetFace(DejaVuPath("DejaVuSerif-Bold.ttf"), 40))
        return false;
    const std::u16string name = u"Cuestria";
    const float w = text.Measure(name, 2);
    const float x = std::floor(160 - w / 2);
    text.Draw(cv, x + 2, 54, name, {0, 0, 0, 0.75f}, {0, 0, 0, 0.75f}, 2);
    text.Draw(cv, x, 52, name, Hex(0xFFF1C0), Hex(0xC07A1E), 2);
    if (!text.SetFace(DejaVuPath("DejaVuSans.ttf"), 10))
        return false;
    text.DrawCentred(cv, 160, 66, u"P O C K E T   B I L L I A R D S", Hex(0xB8C8D8));
    return Save(ark, cv, "MainMenu", 24);
}

// ---- Room previews ------------------------------------------------------------------------

struct RoomLook {
    const char* name;
    uint32_t wallTop, wallBottom, floor, felt, rail, light;
    int pictures;      // frames on the wall
    bool neon;         // a sign glowing on the wall
    bool spotlights;   // the championship's spots
};

const RoomLook kRoomLooks[6] = {
    {"Kelvane", 0x6a3a22, 0x3a1e10, 0x2a1a10, 0x1f7a3c, 0x5a2c10, 0xF0C070, 2, false, false},
    {"Drossway", 0x3e4a40, 0x1e2620, 0x202020, 0x2a6e3a, 0x3a2614, 0xD8E0B0, 0, true, false},
    {"Mirrowgate", 0x4a2e5a, 0x24142e, 0x1a1020, 0x1c6c5a, 0x40202c, 0xE8C0F0, 3, false, false},
    {"Sallowmere", 0x7a5a30, 0x3e2c16, 0x30200e, 0x1f7040, 0x6a3a18, 0xFFE0A0, 1, false, false},
    {"Tarrowick", 0x25374a, 0x101a26, 0x14181e, 0x22683e, 0x4a2410, 0xD0E0FF, 2, false, false},
    {"Quillshore", 0x18203a, 0x080c18, 0x0c0e14, 0x1e4e9a, 0x2a1a10, 0xFFFFFF, 0, false, true},
};

bool MakeRoomPreview(ArkWriter& ark, const RoomLook& r)
{
    constexpr int S = 3;  // drawn three times larger, then reduced
    Canvas big(140 * S, 86 * S);
    const float W = static_cast<float>(big.Width()), H = static_cast<float>(big.Height());
    const float horizon = H * 0.52f;
    for (int y = 0; y < big.Height(); ++y) {
        const float t = static_cast<float>(y) / horizon;
        const Rgba c = y < horizon ? Mix(Hex(r.wallTop), Hex(r.wallBottom), t)
                                   : Mix(Hex(r.floor), Hex(0x000000), (y - horizon) / (H - horizon) * 0.6f);
        big.FillRect(0, y, big.Width(), y + 1, c);
    }
    // Frames on the wall.
    for (int i = 0; i < r.pictures; ++i) {
        const float cx = W * (i + 1) / (r.pictures + 1);
        big.FillRect(static_cast<int>(cx - 18), static_cast<int>(H * 0.12f), static_cast<int>(cx + 18),
                     static_cast<int>(H * 0.32f), Hex(0xB08840));
        big.FillRect(static_cast<int>(cx - 15), static_cast<int>(H * 0.12f + 3), static_cast<int>(cx + 15),
                     static_cast<int>(H * 0.32f - 3), Mix(Hex(r.wallTop), Hex(0x8090A0), 0.4f + 0.15f * i));
    }
    if (r.neon) {
        big.RadialGlow(W * 0.75f, H * 0.2f, 50, Hex(0xFF3060), 0.6f);
        big.FillRoundRect(W * 0.66f, H * 0.16f, W * 0.84f, H * 0.24f, 6, Hex(0xFF80A0), 2);
    }
    big.FillRect(0, static_cast<int>(horizon) - 2, big.Width(), static_cast<int>(horizon) + 2, Hex(0x000000, 0.5f));
    // The table in perspective: a trapezoid of rail with the cloth inside.
    const float tTop = H * 0.55f, tBot = H * 0.86f;
    auto trapezoid = [&](float inset, const Rgba& c) {
        for (int y = static_cast<int>(tTop + inset); y < static_cast<int>(tBot - inset); ++y) {
            const float t = (y - tTop) / (tBot - tTop);
            const float half = W * (0.26f + 0.16f * t) - inset * 1.6f;
            big.FillRect(static_cast<int>(W / 2 - half), y, static_cast<int>(W / 2 + half), y + 1, c);
        }
    };
    // Legs and shadow.
    big.FillRoundRect(W * 0.2f, tBot - 4, W * 0.8f, tBot + 14, 10, Hex(0x000000, 0.55f), 6);
    big.FillRect(static_cast<int>(W * 0.2f), static_cast<int>(tBot), static_cast<int>(W * 0.24f),
                 static_cast<int>(H * 0.96f), Hex(r.rail));
    big.FillRect(static_cast<int>(W * 0.76f), static_cast<int>(tBot), static_cast<int>(W * 0.8f),
                 static_cast<int>(H * 0.96f), Hex(r.rail));
    trapezoid(0, Hex(r.rail));
    trapezoid(7, Hex(r.felt));
    // Balls racked on the cloth.
    for (int i = 0; i < 5; ++i) {
        const float bx = W * 0.5f + (i - 2) * 7, by = tTop + 22 + (i % 2) * 5;
        big.FillDisc(bx, by, 3.5f, Hex(i == 2 ? 0x101010 : (i % 2 ? 0xD02020 : 0xF0C020)), 1);
    }
    big.FillDisc(W * 0.5f, tBot - 22, 4, Hex(0xF4F0E8), 1);
    // Lamp over the table and its light.
    big.FillRect(static_cast<int>(W / 2 - 1), 0, static_cast<int>(W / 2 + 1), static_cast<int>(H * 0.3f), Hex(0x101010));
    big.FillRoundRect(W * 0.32f, H * 0.3f, W * 0.68f, H * 0.38f, 8, Hex(0x0e3a1e), 2);
    big.RadialGlow(W / 2, H * 0.62f, W * 0.35f, Hex(r.light), 0.28f);
    if (r.spotlights) {
        for (int i = 0; i < 3; ++i)
            big.RadialGlow(W * (0.2f + 0.3f * i), 0, W * 0.3f, Hex(0xFFFFFF), 0.18f);
    }
    Canvas small = Reduce(big, S);
    small.Vignette(0.75f);
    StrokeRect(small, 0, 0, small.Width(), small.Height(), Hex(0x000000, 0.9f));
    return Save(ark, small, std::string("Select") + r.name, 24);
}

// ---- Game pictures -------------------------------------------------------------------------

const uint32_t kBallColours[16] = {0xF4F0E8, 0xE8B820, 0x1a3c9a, 0xB01522, 0x4a2270, 0xE86a10, 0x1a6a34,
                                   0x6a1a14, 0x101010, 0xE8B820, 0x1a3c9a, 0xB01522, 0x4a2270, 0xE86a10,
                                   0x1a6a34, 0x6a1a14};

// Rows of a rack from the apex down; 0 leaves a place empty.
bool MakeRack(ArkWriter& ark, const char* name, const std::vector<std::vector<int>>& rows)
{
    constexpr int S = 4;
    Canvas big(64 * S, 64 * S, Rgba{0, 0, 0, 0});
    const float r = 5.6f * S;
    const float dy = r * 1.74f;
    const float top = 32 * S - dy * (static_cast<float>(rows.size()) - 1) / 2;
    // A patch of lit cloth under the rack, fading out to the edges.
    for (int y = 0; y < big.Height(); ++y)
        for (int x = 0; x < big.Width(); ++x) {
            const float dx = (x - 32.0f * S) / (31.0f * S), dy2 = (y - 32.0f * S) / (31.0f * S);
            const float d = std::sqrt(dx * dx + dy2 * dy2);
            if (d < 1)
                big.At(x, y) = Rgba{0.08f + 0.1f * (1 - d), 0.42f + 0.2f * (1 - d), 0.2f + 0.1f * (1 - d),
                                    std::min(1.0f, (1 - d) * 2.5f)};
        }
    for (size_t row = 0; row < rows.size(); ++row) {
        const auto& balls = rows[row];
        for (size_t i = 0; i < balls.size(); ++i) {
            if (balls[i] == 0)
                continue;
            const float x = 32 * S + (static_cast<float>(i) - (static_cast<float>(balls.size()) - 1) / 2) * 2 * r;
            const float y = top + dy * static_cast<float>(row);
            BallShadow(big, x, y, r);
            BallLook look;
            look.base = Hex(kBallColours[balls[i]]);
            look.stripe = balls[i] > 8;
            look.spot = balls[i] != 0;
            look.spotSize = 0.38f;
            DrawBall(big, x, y, r, look);
        }
    }
    return Save(ark, Reduce(big, S), name, 32);
}

bool MakeGamePictures(ArkWriter& ark)
{
    bool ok = MakeRack(ark, "6ball", {{1}, {2, 3}, {4, 6, 5}});
    ok = MakeRack(ark, "8ball", {{1}, {9, 2}, {10, 8, 3}, {11, 4, 12, 5}, {13, 6, 14, 7, 15}}) && ok;
    ok = MakeRack(ark, "9ball", {{1}, {2, 3}, {4, 9, 5}, {6, 7}, {8}}) && ok;
    ok = MakeRack(ark, "10ball", {{1}, {2, 3}, {4, 10, 5}, {6, 7, 8, 9}}) && ok;
    ok = MakeRack(ark, "rotation", {{1}, {9, 10}, {4, 15, 5}, {11, 6, 12, 7}, {2, 13, 8, 14, 3}}) && ok;
    ok = MakeRack(ark, "straight", {{5}, {9, 2}, {10, 8, 3}, {11, 4, 12, 1}, {13, 6, 14, 7, 15}}) && ok;
    return ok;
}

// Silhouettes lit from behind: one player with a cue, or two players.
bool MakePlayerPicture(ArkWriter& ark, const char* name, bool two)
{
    constexpr int S = 4;
    Canvas big(48 * S, 64 * S);
    big.VerticalGradient({{0.0f, Hex(two ? 0x34507a : 0x2e6a48)}, {1.0f, Hex(0x06080c)}});
    big.RadialGlow(24 * S, 26 * S, 30 * S, Hex(two ? 0x9ab8ff : 0xA8FFC8), 0.45f);
    auto figure = [&](float cx, float scale, float shade) {
        const Rgba body{0.05f * shade, 0.06f * shade, 0.08f * shade, 1};
        const Rgba rim = Hex(0xE8F0FF, 0.5f);
        // Rim light one step out, then the figure.
        for (int pass = 0; pass < 2; ++pass) {
            const float g = pass == 0 ? 1.2f * S : 0;
            const Rgba c = pass == 0 ? rim : body;
            big.FillRoundRect(cx - 18 * S * scale - g, 44 * S - g, cx + 18 * S * scale + g, 72 * S, 10 * S * scale, c, 2);
            big.FillRoundRect(cx - 4 * S * scale - g, 34 * S, cx + 4 * S * scale + g, 46 * S, 2 * S, c, 2);
            FillEllipse(big, cx, 28 * S, 9 * S * scale + g, 11 * S * scale + g, c);
        }
    };
    if (two) {
        figure(16 * S, 0.75f, 1.6f);
        figure(32 * S, 0.8f, 1.0f);
    } else {
        figure(24 * S, 1.0f, 1.0f);
        // A cue held up across the figure.
        for (float t = 0; t < 1; t += 0.002f) {
            const float x = (8 + 34 * t) * S, y = (62 - 56 * t) * S;
            big.FillDisc(x, y, (1.8f - 1.0f * t) * S, t < 0.03f ? Hex(0x3a6ec8) : Mix(Hex(0x2a0c08), Hex(0xE8C890), std::min(1.0f, t * 1.6f)), 2);
        }
    }
    Canvas small = Reduce(big, S);
    StrokeRect(small, 0, 0, small.Width(), small.Height(), Hex(0x000000));
    return Save(ark, small, name, 24);
}

// ---- The keypad ------------------------------------------------------------------------------

bool MakeKeypad(ArkWriter& ark)
{
    Canvas cv(kW, kH);
    cv.VerticalGradient({{0.0f, Hex(0x2a3038)}, {1.0f, Hex(0x101418)}});
    cv.FillRoundRect(4, 2, 154, 200, 12, Hex(0x1a1e24), 1.5f);
    cv.FillRoundRect(156, 2, 318, 194, 12, Hex(0x1a1e24), 1.5f);
    TextPainter text;
    if (!text.SetFace(DejaVuPath("DejaVuSans-Bold.ttf"), 9))
        return false;
    for (const cqKeypadKey& k : cqKeypadKeys) {
        const float l = k.left, t = k.top, r = k.right, b = k.bottom;
        if (k.round) {
            const float cx = (l + r) / 2, cy = (t + b) / 2, rad = (r - l) / 2;
            cv.FillDisc(cx + 1, cy + 2, rad, Hex(0x000000, 0.6f), 2);
            cv.FillDisc(cx, cy, rad, Hex(0x4a525e), 1);
            cv.FillDisc(cx, cy, rad - 3, Hex(0x363c46), 1);
            cv.FillDisc(cx, cy, rad * 0.35f, Hex(0x5a6470), 1);
            // Arrows on the pad.
            for (int d = 0; d < 4; ++d) {
                const float a = d * 1.5707963f;
                const float ax = cx + std::cos(a) * rad * 0.68f, ay = cy + std::sin(a) * rad * 0.68f;
                cv.FillDisc(ax, ay, 2.5f, Hex(0xD8E0E8), 1);
            }
            continue;
        }
        cv.FillRoundRect(l + 1, t + 2, r + 1, b + 2, 6, Hex(0x000000, 0.6f), 2);
        cv.FillRoundRect(l, t, r, b, 6, Hex(0x4a525e), 1);
        cv.FillRoundRect(l + 1, t + 1, r - 1, (t + b) / 2, 5, Hex(0x5a6470, 0.6f), 2);
        text.Draw(cv, l + 4, t + 10, std::u16string(k.cap, k.cap + std::char_traits<char>::length(k.cap)),
                  Hex(0xF0C040), Hex(0xC89020));
    }
    return Save(ark, cv, "keys", 24);
}

}  // namespace

bool AddMenuArt(ArkWriter& ark)
{
    bool ok = MakeBackdrop(ark);
    ok = MakeMainMenu(ark) && ok;
    for (const RoomLook& r : kRoomLooks)
        ok = MakeRoomPreview(ark, r) && ok;
    ok = MakeGamePictures(ark) && ok;
    ok = MakePlayerPicture(ark, "1Player", false) && ok;
    ok = MakePlayerPicture(ark, "2Player", true) && ok;
    ok = MakeKeypad(ark) && ok;
    return ok;
}
