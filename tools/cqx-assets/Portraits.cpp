// A portrait of each computer opponent of the roster, "<nickname>.tga", 48 x
// 64: head and shoulders over a backdrop in the colours of the player's
// room. Skin, face shape, hair style and colour, eyes, brows, mouth, beard,
// glasses, hats and clothes are chosen from the player's record, so every
// opponent has a face of their own, the same at every build.
#include <cmath>
#include <cstdint>
#include <string>

#include "app/cqRoster.h"
#include "tools/cqx-assets/ImageWriters.h"
#include "tools/cqx-assets/MenuArtKit.h"
#include "tools/cqx-assets/UiParts.h"

namespace {

using namespace assets;

// Everything is drawn at 192 x 256 and reduced to 48 x 64 at the end, which smooths the edges.
constexpr int S = 4;            // drawn four times larger, then reduced
// Multiply portrait pixels by U to get canvas coordinates, so 24 * U is 96.
constexpr float U = S;          // one portrait pixel

// A small generator of our own, seeded by the roster index.
struct Dice {
    uint32_t state;
    uint32_t Next()
    {
        // A linear congruential step. Unsigned overflow wraps it modulo 2^32.
        state = state * 1664525u + 1013904223u;
        // Dropping the low 8 bits leaves 24-bit values, since the low bits of this kind of
        // generator repeat quickly.
        return state >> 8;
    }
    // n must be positive.
    int Pick(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
    // Gives 0.000 to 0.999 in steps of 0.001.
    float Unit() { return static_cast<float>(Next() % 1000) / 1000.0f; }
};

const uint32_t kSkins[8] = {0xF2D0B0, 0xE8B894, 0xD8A27A, 0xC08860, 0xA06A44, 0x84522E, 0x603A20, 0xF0C8A8};
// Entries 7 and 8 are reserved for grey hair; the other players pick from the first seven.
const uint32_t kHair[9] = {0x1a1210, 0x3a2414, 0x5a3418, 0x8a5a2a, 0xC89A50, 0xE8D090, 0x8a2a10, 0xA8A8A8, 0xE8E8E8};
const uint32_t kShirts[10] = {0x2a4a7a, 0x7a2a2a, 0x2a6a3a, 0x5a3a7a, 0xC8A040, 0x202020, 0xE8E8E0,
                              0x3a7a8a, 0x8a5a2a, 0x4a4a4a};
// One backdrop per room. A room of 6 or more uses the first entry.
const uint32_t kRoomBack[6] = {0x6a3a22, 0x3e4a40, 0x4a2e5a, 0x7a5a30, 0x25374a, 0x18203a};

// Scales an RGB colour by k and caps each channel at 1; a k above 1 lightens it.
Rgba Shade(uint32_t rgb, float k)
{
    const Rgba c = Hex(rgb);
    return {std::fmin(c.r * k, 1.0f), std::fmin(c.g * k, 1.0f), std::fmin(c.b * k, 1.0f), 1};
}

// Each Pick or Unit consumes one value. Adding, removing or reordering a draw changes every later
// choice and so every portrait after it.
Canvas DrawPortrait(uint32_t index, const cqRosterEntry& e)
{
    Dice dice{index * 2654435761u + 12345u};
    // The first three values after seeding are thrown away.
    for (int i = 0; i < 3; ++i)
        dice.Next();
    Canvas c(48 * S, 64 * S);
    const uint32_t back = kRoomBack[e.room < 6 ? e.room : 0];
    c.VerticalGradient({{0.0f, Shade(back, 1.5f)}, {1.0f, Shade(back, 0.35f)}});
    c.RadialGlow(34 * U, 12 * U, 40 * U, Hex(0xFFE0B0), 0.2f);

    const uint32_t skin = kSkins[dice.Pick(8)];
    // Pick(3) runs only when the rating is above 1900, so from here on, higher-rated players draw
    // one value more than the rest.
    const bool grey = e.rating > 1900 && dice.Pick(3) == 0;
    const uint32_t hair = grey ? kHair[7 + dice.Pick(2)] : kHair[dice.Pick(7)];
    // The index shifts the shirt colour, so neighbours in the roster tend to differ.
    const uint32_t shirt = kShirts[(index * 7 + static_cast<uint32_t>(dice.Pick(10))) % 10];
    const int style = dice.Pick(8);
    // The head's radii are 9.5 to 12 and 12 to 14.5 portrait pixels.
    const float headRx = (9.5f + dice.Unit() * 2.5f) * U, headRy = (12.0f + dice.Unit() * 2.5f) * U;
    // The head's centre moves up to 1.5 px either side of the middle.
    const float cx = (24 + (dice.Unit() - 0.5f) * 3) * U, cy = 29 * U;

    // Long hair falls behind the shoulders.
    if (style == 1 || style == 7)
        FillEllipse(c, cx, cy + 6 * U, headRx + (style == 7 ? 6 : 3) * U, headRy + 8 * U, Hex(hair));

    // Shoulders and clothes.
    const float shoulderTop = cy + headRy + 3 * U;
    // The bottom edge, at 72 * U, lies below the 64 * U canvas, so the clothes run off the
    // picture.
    c.FillRoundRect(cx - 22 * U, shoulderTop, cx + 22 * U, 72 * U, 10 * U, Hex(shirt), 2);
    c.FillRoundRect(cx - 22 * U, shoulderTop, cx + 22 * U, shoulderTop + 3 * U, 8 * U, Shade(shirt, 1.3f), 2);
    const int clothes = dice.Pick(4);
    if (clothes == 1) {          // a waistcoat over a white shirt
        c.FillRoundRect(cx - 5 * U, shoulderTop, cx + 5 * U, 64 * U, 2 * U, Hex(0xF0F0E8), 2);
        c.FillRoundRect(cx - 1 * U, shoulderTop + 2 * U, cx + 1 * U, 64 * U, 1 * U, Hex(0x8a1010), 2);
    } else if (clothes == 2) {   // a collar
        FillEllipse(c, cx - 4 * U, shoulderTop + 1 * U, 5 * U, 2 * U, Hex(0xF0F0E8), 0.5f);
        FillEllipse(c, cx + 4 * U, shoulderTop + 1 * U, 5 * U, 2 * U, Hex(0xF0F0E8), -0.5f);
    } else if (clothes == 3) {   // a scarf
        c.FillRoundRect(cx - 9 * U, shoulderTop - 1 * U, cx + 9 * U, shoulderTop + 4 * U, 2 * U,
                        Hex(kShirts[(index + 3) % 10]), 2);
    }
    // Neck and head.
    c.FillRoundRect(cx - 4 * U, cy + headRy - 4 * U, cx + 4 * U, shoulderTop + 2 * U, 2 * U, Shade(skin, 0.85f), 2);
    // The ears come first so that the head covers their inner halves. Then a darker ellipse down
    // and right, and a lighter one up and left, shade the face.
    FillEllipse(c, cx - headRx, cy + 1 * U, 2 * U, 3 * U, Shade(skin, 0.9f));
    FillEllipse(c, cx + headRx, cy + 1 * U, 2 * U, 3 * U, Shade(skin, 0.9f));
    FillEllipse(c, cx, cy, headRx, headRy, Hex(skin));
    FillEllipse(c, cx + 2 * U, cy + 3 * U, headRx * 0.8f, headRy * 0.8f, Shade(skin, 0.93f));
    FillEllipse(c, cx - 2 * U, cy - 2 * U, headRx * 0.6f, headRy * 0.55f, Shade(skin, 1.06f));

    // Hair on top.
    const float top = cy - headRy;
    // Styles 1 and 7 share the short top with style 0; style 6 falls to default.
    switch (style) {
    case 0:   // short
    case 1:   // long (the rest is behind)
    case 7:
        FillEllipse(c, cx, top + 4 * U, headRx + 0.8f * U, 6 * U, Hex(hair));
        break;
    case 2:   // bald with sides
        FillEllipse(c, cx - headRx + 1 * U, cy - 2 * U, 2 * U, 5 * U, Hex(hair));
        FillEllipse(c, cx + headRx - 1 * U, cy - 2 * U, 2 * U, 5 * U, Hex(hair));
        break;
    case 3:   // curls
        // Nine discs 2.4 px apart, centred on cx, alternating between two heights.
        for (int i = 0; i < 9; ++i)
            c.FillDisc(cx + (i - 4) * 2.4f * U, top + (2.5f + (i % 2) * 1.5f) * U, 3.2f * U, Shade(hair, 0.9f + 0.05f * (i % 3)), 2);
        break;
    case 4:   // a bun
        FillEllipse(c, cx, top + 4 * U, headRx + 0.5f * U, 5.5f * U, Hex(hair));
        c.FillDisc(cx, top - 2 * U, 4.5f * U, Hex(hair), 2);
        break;
    case 5:   // a quiff
        FillEllipse(c, cx, top + 4 * U, headRx + 0.5f * U, 5 * U, Hex(hair));
        FillEllipse(c, cx - 3 * U, top + 0.5f * U, 7 * U, 4 * U, Shade(hair, 1.15f), -0.3f);
        break;
    default:  // a side parting
        FillEllipse(c, cx + 2 * U, top + 4 * U, headRx + 1 * U, 6 * U, Hex(hair), 0.15f);
        FillEllipse(c, cx - headRx + 2 * U, top + 8 * U, 3 * U, 6 * U, Hex(hair));
        break;
    }

    // Eyes and brows.
    const float eyeY = cy + (dice.Unit() - 0.5f) * 2 * U;
    const float eyeDx = (3.8f + dice.Unit()) * U;
    const float browTilt = (dice.Unit() - 0.5f) * 0.6f;
    for (int side = -1; side <= 1; side += 2) {
        const float ex = cx + side * eyeDx;
        FillEllipse(c, ex, eyeY, 2.2f * U, 1.3f * U, Hex(0xF8F8F0));
        // Each eye draws its own colour, so the two eyes can differ.
        c.FillDisc(ex + 0.3f * U, eyeY, 1.0f * U, Hex(dice.Pick(3) == 0 ? 0x3a6a9a : 0x2a1a10), 2);
        // side * browTilt mirrors the tilt between the left and right brows.
        FillEllipse(c, ex, eyeY - 3.2f * U, 2.8f * U, 0.8f * U, Shade(hair, grey ? 0.7f : 0.8f), side * browTilt);
    }
    // Nose and mouth.
    FillEllipse(c, cx + 0.5f * U, eyeY + 4.5f * U, 1.4f * U, 2.2f * U, Shade(skin, 0.82f));
    const float mouthY = eyeY + 8.5f * U;
    const int mouth = dice.Pick(3);
    // Variant 0 covers the top of the lips with skin, leaving a curved band.
    if (mouth == 0) {
        FillEllipse(c, cx, mouthY, 3.5f * U, 1.4f * U, Hex(0x8a3a30));
        FillEllipse(c, cx, mouthY - 0.6f * U, 3.5f * U, 1.0f * U, Hex(skin));
    } else if (mouth == 1) {
        FillEllipse(c, cx, mouthY, 3.0f * U, 0.8f * U, Hex(0x7a3028));
    } else {
        FillEllipse(c, cx, mouthY, 3.2f * U, 1.6f * U, Hex(0x5a1a14));
        FillEllipse(c, cx, mouthY - 0.5f * U, 2.6f * U, 0.7f * U, Hex(0xF8F8F0));
    }
    // Beards and moustaches.
    const int face = dice.Pick(6);
    if (face == 0) {
        FillEllipse(c, cx, mouthY + 2.5f * U, headRx * 0.75f, 5 * U, Shade(hair, 0.95f));
        FillEllipse(c, cx, mouthY, 3.4f * U, 1.1f * U, Hex(0x6a2a20));
    } else if (face == 1) {
        FillEllipse(c, cx, mouthY - 1.8f * U, 4.2f * U, 1.2f * U, Shade(hair, 0.9f));
    }
    // Glasses.
    if (dice.Pick(5) == 0) {
        for (int side = -1; side <= 1; side += 2)
            for (int k = 0; k < 2; ++k)
                FillEllipse(c, cx + side * eyeDx, eyeY, (3.2f - k * 0.6f) * U, (2.6f - k * 0.6f) * U,
                            k == 0 ? Hex(0x101010) : Rgba{0.8f, 0.9f, 1.0f, 0.35f});
        c.FillRect(static_cast<int>(cx - 1 * U), static_cast<int>(eyeY - 0.5f * U), static_cast<int>(cx + 1 * U),
                   static_cast<int>(eyeY + 0.5f * U), Hex(0x101010));
    }
    // Hats.
    const int hat = dice.Pick(7);
    if (hat == 0) {          // a cap
        const uint32_t capColour = kShirts[(index + 5) % 10];
        FillEllipse(c, cx, top + 3 * U, headRx + 1 * U, 6 * U, Hex(capColour));
        FillEllipse(c, cx - 5 * U, top + 7 * U, 8 * U, 2 * U, Shade(capColour, 0.7f), 0.1f);
    } else if (hat == 1) {   // a brimmed hat
        FillEllipse(c, cx, top + 5 * U, headRx + 6 * U, 2.2f * U, Hex(0x2a2420));
        c.FillRoundRect(cx - headRx + 1 * U, top - 4 * U, cx + headRx - 1 * U, top + 5 * U, 3 * U, Hex(0x2a2420), 2);
        c.FillRect(static_cast<int>(cx - headRx + 1 * U), static_cast<int>(top + 2 * U),
                   static_cast<int>(cx + headRx - 1 * U), static_cast<int>(top + 4 * U), Hex(0x8a1a10));
    }
    // An earring now and then.
    if (dice.Pick(6) == 0)
        c.FillDisc(cx - headRx, cy + 5 * U, 1.0f * U, Hex(0xF0D060), 2);

    // The vignette and the 1 px border are applied after the reduction, so the border stays one
    // final pixel wide.
    Canvas small = Reduce(c, S);
    small.Vignette(0.8f);
    StrokeRect(small, 0, 0, small.Width(), small.Height(), Hex(0x000000));
    return small;
}

}  // namespace

bool AddPortraits(ArkWriter& ark)
{
    bool ok = true;
    for (uint32_t i = 0; i < kRosterOpponents; ++i) {
        const cqRosterEntry& e = BuiltInRosterEntry(i);
        const Canvas p = DrawPortrait(i, e);
        Preview(p, std::string("portrait-") + e.nickname, 4);
        // The && order always writes the member, so a failure does not stop later portraits.
        ok = AddMember(ark, std::string(e.nickname) + ".tga", TgaFromCanvas(p, 24, false)) && ok;
    }
    return ok;
}
