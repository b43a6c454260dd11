// Pixel blending shared by the fills, the spans, the blits and the fonts.
//
// Every function works on 16-bit surface pixels: RGB565, or RGB444 held as
// 0x0RGB on a 12-bit screen. The blends use the "spread" form of a pixel,
// which moves the green field into the upper half-word so that all three
// channels can be multiplied by one weight at once without running into
// each other; the result is folded back into 16 bits.
#pragma once

#include <cstdint>
#include <cstring>

// Spread and fold of an RGB565 pixel: red and blue stay, green goes to bits
// 21-26.
constexpr uint32_t kSpreadMask565 = 0x07E0F81Fu;
constexpr uint32_t kSpreadMask444 = 0x00F00F0Fu;

constexpr uint32_t Spread565(uint32_t p)
{
    return (p & kSpreadMask565) | ((p & 0x07E0u) << 16);
}
constexpr uint32_t Fold565(uint32_t s)
{
    s &= kSpreadMask565;
    return (s | (s >> 16)) & 0xFFFFu;
}
constexpr uint32_t Spread444(uint32_t p)
{
    return (p & kSpreadMask444) | ((p & 0x00F0u) << 16);
}
constexpr uint32_t Fold444(uint32_t s)
{
    s &= kSpreadMask444;
    return (s | (s >> 16)) & 0xFFFFu;
}

// Every channel becomes d + floor((s - d) * a / 32), a = 0..31. Written as
// floor((s * a + d * (32 - a)) / 32), which is the same value and keeps every
// channel of the spread form non-negative (the largest field, green, needs
// 11 bits and ends at bit 31).
constexpr uint16_t BlendPixel565(uint32_t dst, uint32_t src, uint32_t a)
{
    a &= 31;
    const uint32_t r = Spread565(src) * a + Spread565(dst) * (32 - a);
    return static_cast<uint16_t>(Fold565(r >> 5));
}

// As BlendPixel565 for RGB444: a is halved first, then
// d + floor((s - d) * a / 16).
constexpr uint16_t BlendPixel444(uint32_t dst, uint32_t src, uint32_t a)
{
    a = (a & 31) >> 1;
    const uint32_t r = Spread444(src) * a + Spread444(dst) * (16 - a);
    return static_cast<uint16_t>(Fold444(r >> 4));
}

// Blend by the display's depth.
constexpr uint16_t BlendPixel(bool is444, uint32_t dst, uint32_t src, uint32_t a)
{
    return is444 ? BlendPixel444(dst, src, a) : BlendPixel565(dst, src, a);
}

// Every channel times (a8 >> 3) / 32, truncated (alpha shading: 255 keeps
// almost everything, 0 gives black).
constexpr uint16_t ScalePixel565(uint32_t p, uint32_t a8)
{
    return static_cast<uint16_t>(Fold565((Spread565(p) * ((a8 & 0xFF) >> 3)) >> 5));
}
// Every channel times (a8 >> 4) / 16.
constexpr uint16_t ScalePixel444(uint32_t p, uint32_t a8)
{
    return static_cast<uint16_t>(Fold444((Spread444(p) * ((a8 & 0xFF) >> 4)) >> 4));
}

// Four taps with 16.16 weights that sum to 1.0: every channel is
// (sum of channel * weight) >> 16. Each channel is summed on its own: a
// 6-bit channel times a 17-bit weight leaves no room for the others, but
// four such products stay below 2^25.
inline uint16_t Blend565(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t w00,
                         uint32_t w10, uint32_t w01, uint32_t w11)
{
    auto ch = [&](uint32_t shift, uint32_t mask) {
        const uint32_t sum = ((p00 >> shift) & mask) * w00 + ((p10 >> shift) & mask) * w10 +
                             ((p01 >> shift) & mask) * w01 + ((p11 >> shift) & mask) * w11;
        const uint32_t c = sum >> 16;
        return (c > mask ? mask : c) << shift;
    };
    return static_cast<uint16_t>(ch(11, 0x1F) | ch(5, 0x3F) | ch(0, 0x1F));
}
inline uint16_t Blend444(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t w00,
                         uint32_t w10, uint32_t w01, uint32_t w11)
{
    auto ch = [&](uint32_t shift) {
        const uint32_t sum = ((p00 >> shift) & 0xF) * w00 + ((p10 >> shift) & 0xF) * w10 +
                             ((p01 >> shift) & 0xF) * w01 + ((p11 >> shift) & 0xF) * w11;
        const uint32_t c = sum >> 16;
        return (c > 0xF ? 0xF : c) << shift;
    };
    return static_cast<uint16_t>(ch(8) | ch(4) | ch(0));
}

// 32-bit texels 0xAARRGGBB as surface pixels, and their 5-bit opacity.
constexpr uint16_t Texel32To565(uint32_t t)
{
    return static_cast<uint16_t>((((t >> 16 & 0xFF) >> 3) << 11) | (((t >> 8 & 0xFF) >> 2) << 5) |
                                 ((t & 0xFF) >> 3));
}
constexpr uint16_t Texel32To444(uint32_t t)
{
    return static_cast<uint16_t>((((t >> 16 & 0xFF) >> 4) << 8) | (((t >> 8 & 0xFF) >> 4) << 4) |
                                 ((t & 0xFF) >> 4));
}
constexpr uint32_t Texel32Opacity(uint32_t t) { return t >> 27; }

// A 32-bit texel blended over a surface pixel by its opacity. An opacity of
// 31 still leaves 1/32 of the destination.
constexpr uint16_t BlendTexel32(bool is444, uint32_t dst, uint32_t texel)
{
    return is444 ? BlendPixel444(dst, Texel32To444(texel), Texel32Opacity(texel))
                 : BlendPixel565(dst, Texel32To565(texel), Texel32Opacity(texel));
}

// Row helpers used by the fills, spans and blits.
// `count` pixels of one colour: a single pixel up to a 4-byte boundary, then
// four pixels per store, then the pixels left over.
inline void FillRow16(uint16_t* dst, int count, uint16_t colour)
{
    if (count <= 0)
        return;
    if ((reinterpret_cast<uintptr_t>(dst) & 2) != 0) {
        *dst++ = colour;
        --count;
    }
    const uint64_t quad = colour * 0x0001000100010001ull;
    for (; count >= 4; count -= 4, dst += 4)
        std::memcpy(dst, &quad, 8);
    for (; count > 0; --count)
        *dst++ = colour;
}
// Blends `count` pixels with one colour at a fixed weight.
void BlendRow(bool is444, uint16_t* row, int count, uint32_t colour, uint32_t a);
// Blends `count` 32-bit texels over the row by their own opacity.
void BlendRowTexel32(bool is444, uint16_t* row, const uint32_t* texels, int count);
