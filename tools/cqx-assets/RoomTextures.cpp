// The textures of a room's table scene: the table atlas, the cue and its
// two highlights, four walls, floor and ceiling; and the look of each room.
#include <cmath>
#include <cstdint>
#include <string>

#include "tools/cqx-assets/ImageWriters.h"
#include "tools/cqx-assets/Models.h"

using assets::Canvas;
using assets::Hex;
using assets::Mix;
using assets::Rgba;

namespace {

const RoomLook kLooks[6] = {
    // Kelvane: a corner bar. Green cloth, honey oak, warm brick.
    {0x1E7A3A, 0xB07A3C, 0x5A3A1C, 0x2A2018, 0x161210, 0x0E3A1C, 0x6A4622, 0x8A3E28, 0x5E2A1C, 0, 0x6A4A2C,
     0x4A3220, 0, 0x2A2420, 0xFFE2B0, 0.55f},
    // Drossway: a pool hall. Blue cloth, dark walnut, green panelling.
    {0x1F5FA8, 0x6A4428, 0x3A2414, 0x1C1814, 0x101010, 0x0E2A50, 0x40281A, 0x2F4A3A, 0x1E3228, 1, 0x3A3A40,
     0x28282E, 1, 0x1E1E22, 0xFFF2DC, 0.65f},
    // Mirrowgate: a club. Burgundy cloth, cherry, striped paper.
    {0x8A1E2C, 0x8E3A22, 0x4A1C10, 0xB08A3A, 0x1A1210, 0x400C14, 0x5A2414, 0xC8B48A, 0x9A7E5A, 2, 0x5A3A2A,
     0x3E261A, 0, 0x3A2E26, 0xFFE8C8, 0.5f},
    // Sallowmere: a tournament room. Teal cloth, black lacquer, concrete.
    {0x13827E, 0x2A2A2E, 0x151518, 0x9A9AA0, 0x0C0C0E, 0x06403E, 0x1C1C20, 0x8A8A86, 0x6E6E6A, 3, 0x4A4A50,
     0x3A3A40, 2, 0x2A2A2E, 0xF0F4FF, 0.15f},
    // Tarrowick: a manor's games room. Olive-gold cloth, mahogany, stone.
    {0x6E7A2A, 0x7A2E1A, 0x3E160C, 0xC09A48, 0x161008, 0x343A10, 0x4A1C10, 0x9A8C74, 0x726652, 4, 0x6A5030,
     0x4E3A22, 0, 0x36302A, 0xFFE0A8, 0.6f},
    // Quillshore: the championship table. Royal cloth, rosewood and gold,
    // velvet walls.
    {0x1E3FA0, 0x5A1E1A, 0x2E0E0C, 0xD4AA48, 0x100C0A, 0x0C1A4A, 0x3A1410, 0x5A1020, 0x3A0A16, 5, 0x3A1A22,
     0x2A1018, 1, 0x1A1014, 0xFFF0D0, 0.45f},
};

// Deterministic value noise.
uint32_t Hash(int x, int y, int seed)
{
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}
float Rand(int x, int y, int seed) { return (Hash(x, y, seed) & 0xFFFF) / 65535.0f; }
float Smooth(float t) { return t * t * (3 - 2 * t); }
// Tileable value noise with `period` cells across.
float Noise(float x, float y, int period, int seed)
{
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = Smooth(x - x0), fy = Smooth(y - y0);
    auto r = [&](int i, int j) {
        return Rand(((i % period) + period) % period, ((j % period) + period) % period, seed);
    };
    const float a = r(x0, y0) + (r(x0 + 1, y0) - r(x0, y0)) * fx;
    const float b = r(x0, y0 + 1) + (r(x0 + 1, y0 + 1) - r(x0, y0 + 1)) * fx;
    return a + (b - a) * fy;
}
float Fbm(float x, float y, int period, int seed)
{
    float sum = 0, amp = 0.5f;
    for (int o = 0; o < 4; ++o) {
        sum += amp * Noise(x, y, period, seed + o);
        x *= 2;
        y *= 2;
        period *= 2;
        amp *= 0.5f;
    }
    return sum;
}

Rgba Scale(Rgba c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

// Wood: grain along x, period-tiled; `t` in 0..1 across the board.
Rgba WoodAt(const RoomLook& L, float x, float y, int w, int h, int seed, bool dark)
{
    const Rgba base = Hex(dark ? L.woodDark : L.wood);
    const float warp = Fbm(x / w * 4, y / h * 4, 4, seed) * 6;
    const float rings = std::sin((y / h * 18 + warp) * 3.14159f);
    const float fibre = Noise(x / w * 64, y / h * 8, 64, seed + 7);
    const float k = 1.0f + L.grain * (0.18f * rings + 0.12f * (fibre - 0.5f));
    return Scale(base, k);
}

// ---- Table atlas ------------------------------------------------------------------------

Canvas TableAtlas(const RoomLook& L, int room)
{
    Canvas c(256, 256);
    const Rgba cloth = Hex(L.cloth);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            Rgba px;
            if (y < 128 && x < 128) {
                // Bed cloth: a fine nap with the lamp's glow towards the middle.
                const float n = Noise(x * 0.5f, y * 0.5f, 64, room * 11) - 0.5f;
                const float dx = (x - 64) / 64.0f, dy = (y - 64) / 64.0f;
                const float glow = 1.08f - 0.16f * (dx * dx * 0.6f + dy * dy * 0.4f);
                px = Scale(cloth, glow + 0.03f * n);
            } else if (y < 64 && x < 192) {
                // Cushion cloth: the cloth, a shade lighter at the nose.
                const float t = y / 63.0f;
                const float n = Noise(x * 0.5f, y * 0.5f, 32, room * 13) - 0.5f;
                px = Scale(cloth, 1.1f - 0.35f * t + 0.04f * n);
            } else if (y < 64) {
                // Pocket liner: dark leather.
                const float n = Fbm(x / 16.0f, y / 16.0f, 4, room) - 0.5f;
                px = Scale(Hex(L.liner), 1.0f + 0.3f * n);
            } else if (y < 128) {
                // Castings: polished metal or leather around the pockets.
                const float u = (x - 128) / 127.0f, v = (y - 64) / 63.0f;
                const float r = std::sqrt((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f));
                const float sheen = 0.75f + 0.45f * std::exp(-12 * (r - 0.3f) * (r - 0.3f));
                px = Scale(Hex(L.casting), sheen);
            } else if (y < 192) {
                px = WoodAt(L, static_cast<float>(x), static_cast<float>(y - 128), 256, 64, room * 3, false);
                // A polished highlight along the middle of the rail.
                const float v = (y - 128) / 63.0f;
                px = Scale(px, 1.0f + 0.12f * std::exp(-20 * (v - 0.45f) * (v - 0.45f)));
            } else {
                px = WoodAt(L, static_cast<float>(x), static_cast<float>(y - 192), 256, 64, room * 5, true);
            }
            px.a = 1;
            c.At(x, y) = px;
        }
    return c;
}

// ---- Cue stick --------------------------------------------------------------------------

// 256 x 64: u along the cue (0 tip, 255 butt), v around it. `glowShaft`,
// `glowTip`: the grabbed part lit up.
Canvas StickImage(int room, bool glowShaft, bool glowTip)
{
    Canvas c(256, 64);
    const Rgba maple = Hex(0xE8D2A0), ferrule = Hex(0xF4F0E6), tip = Hex(0x3A5FA0);
    const Rgba butt = Hex(room % 2 ? 0x2A0E08 : 0x1A1A1A), inlay = Hex(0xD8B060);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 256; ++x) {
            const float z = x / 255.0f * 50.66f;     // distance from the tip
            // Around the cue: a lit band in the middle of v.
            const float around = std::cos((y / 64.0f - 0.35f) * 3.14159f * 1.2f);
            const float shade = 0.6f + 0.45f * std::max(0.0f, around);
            Rgba px;
            if (z < 0.125f)
                px = tip;
            else if (z < 1.0f)
                px = ferrule;
            else if (z < 32.0f) {
                const float grain = Noise(x * 0.25f, y * 0.1f, 64, 9) - 0.5f;
                px = Scale(maple, 1.0f + 0.06f * grain);
            } else if (z < 33.5f)
                px = Hex(0x101010);
            else if (z < 42.0f) {
                // Wrap: fine dark thread.
                const float thread = (x + y) % 3 == 0 ? 0.7f : 1.0f;
                px = Scale(Hex(room % 3 == 2 ? 0x5A1A14 : 0x202226), thread);
            } else {
                px = butt;
                // Points of inlay.
                const float p = std::fabs(std::fmod(y / 16.0f, 1.0f) - 0.5f) * 2;
                if ((z - 42.0f) / 8.66f < 1.0f - p)
                    px = Mix(butt, inlay, 0.35f);
            }
            px = Scale(px, shade);
            // The grabbed shaft glows where the player holds it: from the
            // ferrule to the end of the shaft's first part (1 to 20 units
            // from the tip, the grab area); the butt beyond lies under the
            // button bar in the aiming view.
            if ((glowShaft && z >= 1.0f && z < 20.0f) || (glowTip && z < 8.0f))
                px = Mix(px, Hex(0xFFF080), 0.45f);
            px.a = 1;
            c.At(x, y) = px;
        }
    return c;
}

// ---- Walls, floor, ceiling --------------------------------------------------------------

// A wall drawn upright (x along the wall, y down) on a 256 x 64 canvas, then
// stored turned: the image's x runs from the ceiling to the floor and its y
// along the wall, 64 x 256.
Canvas WallImage(const RoomLook& L, int room, int which)
{
    const int W = 256, H = 64;
    Canvas up(W, H);
    const Rgba a = Hex(L.wallA), b = Hex(L.wallB);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const float n = Fbm(x / 32.0f, y / 32.0f, 8, room * 17 + which) - 0.5f;
            Rgba px;
            switch (L.wallStyle) {
            case 0: {   // brick: rows of 4, bricks of 12, mortar lines
                const int row = y / 4, off = (row % 2) * 6;
                const bool mortar = y % 4 == 3 || (x + off) % 12 == 11;
                const float tone = Rand((x + off) / 12, row, room) * 0.25f;
                px = mortar ? Scale(Hex(0xA89A86), 0.6f) : Scale(Mix(a, b, tone * 3), 1.0f + 0.2f * n);
                break;
            }
            case 1: {   // wainscot panels below, plain above
                const bool lower = y > 38;
                const int panel = x % 32;
                const bool frame = lower && (panel < 2 || panel > 29 || y < 41 || y > 60);
                px = lower ? WoodAt(L, float(x), float(y), W, H, room, !frame) : Scale(a, 1.0f + 0.1f * n);
                if (y == 38 || y == 39)
                    px = Scale(Hex(L.wood), 0.8f);
                break;
            }
            case 2: {   // striped paper above a dado rail
                const bool stripe = (x / 6) % 2 == 0;
                px = Scale(stripe ? a : b, 1.0f + 0.06f * n);
                if (y > 44)
                    px = WoodAt(L, float(x), float(y), W, H, room, true);
                if (y == 44 || y == 45)
                    px = Hex(L.casting);
                break;
            }
            case 3: {   // concrete with shutter lines and a light strip
                px = Scale(a, 0.9f + 0.35f * n);
                if (x % 64 == 0 || y % 21 == 0)
                    px = Scale(px, 0.85f);
                if (y >= 8 && y <= 9)
                    px = Hex(0xDCE8FF);
                break;
            }
            case 4: {   // stone blocks
                const int row = y / 8, off = (row % 2) * 10;
                const bool joint = y % 8 == 0 || (x + off) % 20 == 0;
                const float tone = Rand((x + off) / 20, row, room + 3);
                px = joint ? Scale(b, 0.55f) : Scale(Mix(a, b, tone * 0.6f), 1.0f + 0.3f * n);
                break;
            }
            default: {  // velvet with gold moulding
                const float fold = std::sin(x / 256.0f * 3.14159f * 32) * 0.12f;
                px = Scale(a, 1.0f + fold + 0.08f * n);
                if (y < 3 || (y > 46 && y < 49))
                    px = Hex(L.casting);
                if (y >= 49)
                    px = WoodAt(L, float(x), float(y), W, H, room, true);
                break;
            }
            }
            // The lamp over the table lights the walls' middle; corners fall
            // into shadow; the floor line is darker.
            const float across = (x - W / 2) / float(W / 2);
            const float lit = 0.75f + 0.3f * std::exp(-across * across * 2.5f) - 0.15f * (y / float(H));
            px = Scale(px, lit);
            px.a = 1;
            up.At(x, y) = px;
        }
    Canvas turned(H, W);
    for (int y = 0; y < W; ++y)
        for (int x = 0; x < H; ++x)
            turned.At(x, y) = up.At(y, x);
    return turned;
}

Canvas FloorImage(const RoomLook& L, int room)
{
    Canvas c(128, 128);
    const Rgba a = Hex(L.floorA), b = Hex(L.floorB);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            Rgba px;
            const float n = Fbm(x / 16.0f, y / 16.0f, 8, room * 23) - 0.5f;
            if (L.floorStyle == 0) {        // planks along z
                const int plank = x / 8;
                const float tone = Rand(plank, (y + plank * 37) / 48, room);
                px = Scale(Mix(a, b, tone), 1.0f + 0.25f * n);
                if (x % 8 == 0 || (y + plank * 37) % 48 == 0)
                    px = Scale(b, 0.6f);
            } else if (L.floorStyle == 1) { // carpet with a border pattern
                px = Scale(a, 1.0f + 0.15f * n);
                const int d = std::min(std::min(x, 127 - x), std::min(y, 127 - y));
                if (d > 14 && d < 18)
                    px = Hex(L.casting);
                if ((x / 4 + y / 4) % 2 == 0 && d > 6 && d < 12)
                    px = Scale(b, 1.2f);
            } else {                         // tiles
                const bool dark = ((x / 16) + (y / 16)) % 2 == 0;
                px = Scale(dark ? b : a, 1.0f + 0.15f * n);
                if (x % 16 == 0 || y % 16 == 0)
                    px = Scale(b, 0.7f);
            }
            // A pool of lamp light under the table.
            const float dx = (x - 64) / 64.0f, dy = (y - 64) / 64.0f;
            px = Scale(px, 0.7f + 0.45f * std::exp(-(dx * dx + dy * dy) * 2.0f));
            px.a = 1;
            c.At(x, y) = px;
        }
    return c;
}

Canvas CeilingImage(const RoomLook& L, int room)
{
    Canvas c(128, 128);
    const Rgba base = Hex(L.ceiling);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            const float n = Fbm(x / 16.0f, y / 16.0f, 8, room * 29) - 0.5f;
            Rgba px = Scale(base, 1.0f + 0.2f * n);
            if (x % 32 == 0 || y % 32 == 0)
                px = Scale(base, 0.7f);
            // The lamp's shade over the table: a bright oblong in the middle.
            const float dx = (x - 64) / 20.0f, dy = (y - 64) / 34.0f;
            const float lamp = std::exp(-(dx * dx + dy * dy) * 2);
            px = Mix(px, Hex(L.light), 0.85f * lamp);
            px.a = 1;
            c.At(x, y) = px;
        }
    return c;
}

bool Add(ArkWriter& ark, const std::string& name, const Canvas& c)
{
    assets::Preview(c, name, 2);
    return assets::AddMember(ark, name, assets::TgaFromCanvas(c, 24, false));
}

}  // namespace

const RoomLook& LookOfRoom(int room) { return kLooks[(room % 6 + 6) % 6]; }

bool AddRoomTextures(int room, ArkWriter& ark)
{
    const RoomLook& L = LookOfRoom(room);
    bool ok = Add(ark, "Table.tga", TableAtlas(L, room));
    ok = Add(ark, "Stick.tga", StickImage(room, false, false)) && ok;
    ok = Add(ark, "StickShoot.tga", StickImage(room, true, false)) && ok;
    ok = Add(ark, "StickTip.tga", StickImage(room, false, true)) && ok;
    for (int d = 0; d < 4; ++d)
        ok = Add(ark, "Wall" + std::to_string(d) + ".tga", WallImage(L, room, d)) && ok;
    ok = Add(ark, "Floor.tga", FloorImage(L, room)) && ok;
    ok = Add(ark, "Ceiling.tga", CeilingImage(L, room)) && ok;
    return ok;
}
