// ssTexture: the image loaders (TGA raw and run-length, the palettised and
// stored-pixel images, JPEG), the conversions into the texture formats,
// quarter turns, rescaling, damaged files, and the display's texture cache
// with the real loaders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" {
#include <jpeglib.h>
}

#include "base/ssString.h"
#include "gfx/ImageFormats.h"
#include "gfx/ssDisplay.h"
#include "gfx/ssGfxTypes.h"
#include "gfx/ssMediaLoaders.h"
#include "gfx/ssTexture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Reads the 16-bit texel at (x, y) from offset (y * m_Width + x) * 2, so rows are taken as packed
// with no padding past m_Width; for example (1, 1) in a 2-wide image is bytes 6 and 7. memcpy
// avoids assuming that m_Pixels is aligned for uint16_t, and the value comes out in host byte
// order.
uint16_t Px16(const ssTexture& t, int x, int y)
{
    uint16_t v;
    std::memcpy(&v, t.m_Pixels + (static_cast<size_t>(y) * t.m_Width + x) * 2, 2);
    return v;
}
// Same as Px16 with 4 bytes per texel: (1, 0) is bytes 4 to 7, and (2, 1) in a 3-wide image is
// bytes 20 to 23.
uint32_t Px32(const ssTexture& t, int x, int y)
{
    uint32_t v;
    std::memcpy(&v, t.m_Pixels + (static_cast<size_t>(y) * t.m_Width + x) * 4, 4);
    return v;
}
// One byte per texel, so the index is y * m_Width + x, computed in int.
uint8_t Px8(const ssTexture& t, int x, int y) { return t.m_Pixels[y * t.m_Width + x]; }

// A result counts as a failure only when its high bit is set and it is not exactly 0x80000000,
// which the palettised and stored loads below return along with valid pixels. For example
// 0x80000002 and 0x80000005 fail, while 0 and 0x80000000 pass.
bool Failed(uint32_t r) { return (r & 0x80000000u) && r != 0x80000000u; }

// ---- Hand-made files -------------------------------------------------------------
// Written byte by byte here, not by the asset writers, so that a mistake
// shared by the writer and the loader still shows.

// 2 x 2, 24 bits, raw. Rows bottom-up: the lower row is black, blue; the
// upper row red, green.
const Bytes kTga24 = {
    0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0,
    0, 0, 0, 255, 0, 0,          // lower row: black, blue (B, G, R)
    0, 0, 255, 0, 255, 0,        // upper row: red, green
};

// 3 x 2, 32 bits, run-length. Lower row: one repeat packet of a pixel with
// alpha 0; upper row: a literal packet of three pixels.
const Bytes kTga32Rle = {
    0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0, 32, 8,
    0x82, 0x10, 0x20, 0x30, 0x00,
    0x02, 0, 0, 0, 255, 255, 255, 255, 128, 8, 4, 8, 1,
};

// Builds a 2 x 1 palettised file of 1042 bytes: a 16-byte header with width at byte 4 and height
// at byte 8, then 256 four-byte little-endian palette entries from byte 16 to 1039, entry k
// holding 0x1000 + k, then the two index bytes 3 and 200.
Bytes Palettised()
{
    // Zero-filled, so the upper bytes of width, height and every palette entry stay 0. 1040 is the
    // 16 header bytes plus 256 * 4 palette bytes.
    Bytes b(1040 + 2, 0);
    b[0] = 0x01; b[1] = 0xD0; b[2] = 0xAA; b[3] = 0x0C;
    b[4] = 2;   // width
    b[8] = 1;   // height
    for (int k = 0; k < 256; ++k) {
        const uint32_t v = 0x1000u + static_cast<uint32_t>(k);
        b[16 + 4 * k] = static_cast<uint8_t>(v);
        b[17 + 4 * k] = static_cast<uint8_t>(v >> 8);
    }
    b[1040] = 3;
    b[1041] = 200;
    return b;
}

// Builds a stored-pixel file: a 52-byte header with the magic little-endian at bytes 0 to 3, width
// at 8, height at 12 and the alpha field little-endian at 16, then the given pixel bytes unchanged
// from byte 52.
Bytes Stored(uint32_t magic, int w, int h, uint32_t alpha, const Bytes& pixels)
{
    Bytes b(52 + pixels.size(), 0);
    for (int i = 0; i < 4; ++i) {
        b[i] = static_cast<uint8_t>(magic >> (8 * i));
        b[16 + i] = static_cast<uint8_t>(alpha >> (8 * i));
    }
    // Only the low byte of each size is written, so callers keep w and h under 256.
    b[8] = static_cast<uint8_t>(w);
    b[12] = static_cast<uint8_t>(h);
    std::copy(pixels.begin(), pixels.end(), b.begin() + 52);
    return b;
}

// A JPEG made with the library's encoder: w x h of one colour, RGB or grey.
Bytes EncodeJpeg(int w, int h, uint8_t r, uint8_t g, uint8_t b, bool grey = false)
{
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    // The standard error manager ends the process on a library error, so this helper has no
    // failure path of its own.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    // The library allocates and grows the output buffer itself and reports its address and length
    // through mem and size after the picture is finished.
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = static_cast<JDIMENSION>(w);
    c.image_height = static_cast<JDIMENSION>(h);
    c.input_components = grey ? 1 : 3;
    c.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    // Quality 95 keeps the decoded colours close to the input, which the tolerances in the JPEG
    // tests depend on.
    jpeg_set_quality(&c, 95, TRUE);
    jpeg_start_compress(&c, TRUE);
    // Every scanline is the same, so one row buffer is filled once and handed to the encoder until
    // next_scanline reaches the height. For grey, only r is used and g and b are ignored.
    std::vector<uint8_t> row(static_cast<size_t>(w) * (grey ? 1 : 3));
    for (int x = 0; x < w; ++x) {
        if (grey) {
            row[x] = r;
        } else {
            row[3 * x] = r;
            row[3 * x + 1] = g;
            row[3 * x + 2] = b;
        }
    }
    while (c.next_scanline < c.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    // The bytes are copied out before the compressor is destroyed, and the library-allocated
    // buffer is then released with free.
    Bytes out(mem, mem + size);
    jpeg_destroy_compress(&c);
    free(mem);
    return out;
}

bool Near(uint32_t a, uint32_t b, uint32_t tol)
{
    // Subtracts the smaller value from the larger so the unsigned difference cannot wrap. For
    // example Near(24, 26, 1) is false and Near(24, 25, 1) is true.
    return (a > b ? a - b : b - a) <= tol;
}

}  // namespace

// ---- TGA ----------------------------------------------------------------------------------

TEST(TextureTga, HandMade24BitFlippedAndConverted)
{
    ssTexture t;
    // A result of 0 is success for a TGA; the file's bottom-up rows come out top-down.
    ASSERT_EQ(t.LoadFromMemory(kTga24.data(), kTga24.size(), ssTexFmtSurface), 0u);
    EXPECT_EQ(t.m_Format, ssTexFmtSurface);
    EXPECT_EQ(t.m_Width, 2);
    EXPECT_EQ(t.m_Height, 2);
    EXPECT_EQ(t.m_LastResult, 0);
    EXPECT_EQ(Px16(t, 0, 0), 0xF800);    // red, top-left after the flip
    EXPECT_EQ(Px16(t, 1, 0), 0x07E0);
    EXPECT_EQ(Px16(t, 0, 1), 1);         // black is stored as 1, never 0
    EXPECT_EQ(Px16(t, 1, 1), 0x001F);

    // Built with 12, the surface format packs red as 0xF00, four bits per channel, and black is
    // still stored as 1.
    ssTexture t12(12);
    ASSERT_EQ(t12.LoadFromMemory(kTga24.data(), kTga24.size(), ssTexFmtSurface), 0u);
    EXPECT_EQ(Px16(t12, 0, 0), 0xF00);
    EXPECT_EQ(Px16(t12, 0, 1), 1);

    // Asked for in 4-byte formats: 0xFFRRGGBB.
    ssTexture t6;
    // In the 4-byte format black comes out as 0xFF000000: the full alpha keeps it nonzero, so no
    // substitute value is needed.
    ASSERT_EQ(t6.LoadFromMemory(kTga24.data(), kTga24.size(), ssTexFmtArgb32), 0u);
    EXPECT_EQ(Px32(t6, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(Px32(t6, 0, 1), 0xFF000000u);
}

TEST(TextureTga, TwentyFourBitInSmallFormatsIsConverted)
{
    // Each of these used to receive 4-byte pixels in a 1- or 2-byte buffer.
    struct Case { int format; int bytes; };
    const Case cases[] = {{ssTexFmtAlpha8, 1}, {ssTexFmtShade8, 1}, {ssTexFmtArgb4444, 2},
                          {ssTexFmtRgb565, 2}, {ssTexFmtPal8, 1}, {ssTexFmtBgr24, 3}};
    // Each small format must allocate exactly its own pixel size, checked through BytesPerPixel
    // for every format in the table.
    for (const Case& c : cases) {
        ssTexture t;
        ASSERT_EQ(t.LoadFromMemory(kTga24.data(), kTga24.size(), c.format), 0u) << c.format;
        EXPECT_EQ(t.BytesPerPixel(), c.bytes);
    }
    ssTexture a;
    a.LoadFromMemory(kTga24.data(), kTga24.size(), ssTexFmtArgb4444);
    EXPECT_EQ(Px16(a, 0, 0), 0xFF00);   // opaque red
    ssTexture c8;
    c8.LoadFromMemory(kTga24.data(), kTga24.size(), ssTexFmtAlpha8);
    EXPECT_EQ(Px8(c8, 1, 1), 255);       // the blue byte
    ssTexture bgr;
    bgr.LoadFromMemory(kTga24.data(), kTga24.size(), ssTexFmtBgr24);
    EXPECT_EQ(bgr.m_Pixels[2], 255);     // red's R byte
}

// After the flip, row 0 holds the file's upper row, the literal packet, and row 1 holds the three
// copies from the repeat packet, whose alpha is 0.
TEST(TextureTga, HandMadeRunLength32Bit)
{
    ssTexture t7;
    ASSERT_EQ(t7.LoadFromMemory(kTga32Rle.data(), kTga32Rle.size(), ssTexFmtSurface), 0u);
    EXPECT_EQ(Px16(t7, 0, 0), 1);        // opaque black
    EXPECT_EQ(Px16(t7, 1, 0), 0xFFFF);
    EXPECT_EQ(Px16(t7, 2, 0), 0x0821);
    // In the surface format every pixel of the alpha-0 row becomes the transparent value 0, while
    // the opaque black above becomes 1.
    for (int x = 0; x < 3; ++x)
        EXPECT_EQ(Px16(t7, x, 1), 0) << x;   // alpha 0 is transparent

    ssTexture t6;
    ASSERT_EQ(t6.LoadFromMemory(kTga32Rle.data(), kTga32Rle.size(), ssTexFmtArgb32), 0u);
    // The 4-byte format keeps alpha as read, so half alpha stays 0x80. An alpha-0 pixel keeps its
    // colour bits (0x00302010) instead of being cleared.
    EXPECT_EQ(Px32(t6, 1, 0), 0x80FFFFFFu);
    EXPECT_EQ(Px32(t6, 2, 1), 0x00302010u);

    ssTexture t8;
    ASSERT_EQ(t8.LoadFromMemory(kTga32Rle.data(), kTga32Rle.size(), ssTexFmtAlpha8), 0u);
    EXPECT_EQ(Px8(t8, 1, 0), 255);
    EXPECT_EQ(Px8(t8, 2, 0), 8);
    // Pixels of alpha 0 give 0 in this format as well.
    EXPECT_EQ(Px8(t8, 0, 1), 0);         // alpha 0

    ssTexture t11;
    ASSERT_EQ(t11.LoadFromMemory(kTga32Rle.data(), kTga32Rle.size(), ssTexFmtArgb4444), 0u);
    EXPECT_TRUE(t11.m_HasAlpha);
    // 4444 keeps the top four bits of each channel: 0x80FFFFFF becomes 8, F, F, F (0x8FFF), and
    // opaque black 0xFF000000 becomes 0xF000.
    EXPECT_EQ(Px16(t11, 0, 0), 0xF000);
    EXPECT_EQ(Px16(t11, 1, 0), 0x8FFF);
    EXPECT_EQ(Px16(t11, 2, 0), 0x1111);
}

TEST(TextureConvert, ShadeValues)
{
    struct Case { uint32_t argb; uint8_t shade; };
    const Case cases[] = {
        {0xFF808080u, 8},                     // grey: B >> 4
        {0xFF818080u, 8},                     // R and B equal in their top 7 bits
        {0x01204080u, (0x40 + 0x20 * 2 + 0x10) >> 5},    // alpha below 2
        {0xFF204080u, (0x80 >> 4) + 16},      // a colour level
        {0x00000000u, 0},
    };
    for (const Case& c : cases) {
        ssTexture t;
        // Each case is one pixel with a pitch of 4 bytes and no palette; the single output byte is
        // compared with the expected shade.
        ASSERT_EQ(t.CreateFromPixels(ssSourceArgb32, ssTexFmtShade8, &c.argb, nullptr, 1, 1, 4),
                  0u);
        EXPECT_EQ(t.m_Pixels[0], c.shade) << std::hex << c.argb;
    }
}

TEST(TextureTga, WriterRoundTrips)
{
    // A width of 37 is odd, so rows of 24-bit pixels cannot share a 4-byte-aligned stride, and
    // packets have to be split at row ends correctly.
    const int W = 37, H = 5;
    std::vector<uint32_t> pixels(W * H);
    for (int i = 0; i < W * H; ++i) {
        // Runs and single pixels both, so both packet kinds are written.
        const uint32_t v = (i / 7) % 3 == 0 ? 0x11223344u : 0x01000000u * (i & 0xFF) + i * 977u;
        pixels[i] = v;
    }
    for (int bits : {24, 32}) {
        for (bool rle : {false, true}) {
            const Bytes file = ssImageFile::EncodeTga(pixels.data(), W, H, bits, rle);
            ssTexture t;
            ASSERT_EQ(t.LoadFromMemory(file.data(), file.size(), ssTexFmtArgb32), 0u)
                << bits << rle;
            for (int i = 0; i < W * H; ++i) {
                // A 24-bit file carries no alpha, so the loader reports every pixel as opaque.
                const uint32_t want = bits == 32 ? pixels[i] : (pixels[i] | 0xFF000000u);
                ASSERT_EQ(Px32(t, i % W, i / W), want) << bits << " " << rle << " " << i;
            }
        }
    }
}

// ---- Palettised and stored-pixel images --------------------------------------------------------

TEST(TexturePalettised, PaletteBlocksExchangedBack)
{
    const Bytes file = Palettised();
    ssTexture t;
    // The requested surface format is overridden: the palettised file loads as Pal8 with result
    // 0x80000000.
    ASSERT_EQ(t.LoadFromMemory(file.data(), file.size(), ssTexFmtSurface), 0x80000000u);
    EXPECT_EQ(t.m_Format, ssTexFmtPal8);
    ASSERT_NE(t.m_Palette, nullptr);
    // Within each block of 32 entries, entries 8 to 15 and 16 to 23 are exchanged. In the block
    // from 32, entry 41 (offset 9) holds file entry 49 (offset 17), while entries 7 and 24 stay in
    // place.
    EXPECT_EQ(t.m_Palette[0], 0x1000u);
    EXPECT_EQ(t.m_Palette[8], 0x1010u);      // from file entry 16
    EXPECT_EQ(t.m_Palette[16], 0x1008u);     // from file entry 8
    EXPECT_EQ(t.m_Palette[7], 0x1007u);
    EXPECT_EQ(t.m_Palette[24], 0x1018u);
    EXPECT_EQ(t.m_Palette[32 + 9], 0x1000u + 32 + 17);
    EXPECT_EQ(t.m_Pixels[0], 3);
    EXPECT_EQ(t.m_Pixels[1], 200);

    // The writer puts them back the same way.
    uint32_t pal[256];
    for (int i = 0; i < 256; ++i)
        pal[i] = 0xFF000000u | static_cast<uint32_t>(i * 65793);
    // The indices fall on both sides of the exchanged runs and at 255; the pixels must come back
    // as written, unaffected by the palette exchange.
    const uint8_t idx[6] = {0, 8, 16, 23, 24, 255};
    const Bytes w = ssImageFile::EncodePalettised(pal, idx, 3, 2);
    ssTexture r;
    // Asked for format 0, the load still gives 0x80000000 with the whole palette and all six
    // indices intact.
    ASSERT_EQ(r.LoadFromMemory(w.data(), w.size(), 0), 0x80000000u);
    EXPECT_EQ(0, std::memcmp(r.m_Palette, pal, sizeof pal));
    EXPECT_EQ(0, std::memcmp(r.m_Pixels, idx, 6));
}

TEST(TextureStored, MagicAndAlphaChooseTheFormat)
{
    struct Case { uint32_t magic; uint32_t alpha; int format; bool hasAlpha; int bytes; };
    // The magic and the alpha field together choose the format. Alpha 4 sets m_HasAlpha, while 0
    // and 1 do not; magic 0xABCD0003 gives format 16 either way and only m_HasAlpha changes.
    const Case cases[] = {
        {0xABCD0001u, 4, 12, true, 4},  {0xABCD0001u, 0, 13, false, 4},
        {0xABCD0002u, 4, 11, true, 2},  {0xABCD0002u, 1, 7, false, 2},
        {0xABCD0003u, 4, 16, true, 4},  {0xABCD0003u, 0, 16, false, 4},
    };
    for (const Case& c : cases) {
        Bytes px(static_cast<size_t>(3 * 2 * c.bytes));
        for (size_t i = 0; i < px.size(); ++i)
            px[i] = static_cast<uint8_t>(i * 31 + 7);
        const Bytes file = Stored(c.magic, 3, 2, c.alpha, px);
        // The requested format has no effect on a stored-pixel file: each one comes back in the
        // format its header chooses.
        for (int requested : {ssTexFmtSurface, ssTexFmtArgb32, ssTexFmtAlpha8}) {
            ssTexture t;
            ASSERT_EQ(t.LoadFromMemory(file.data(), file.size(), requested), 0x80000000u);
            EXPECT_EQ(t.m_Format, c.format) << std::hex << c.magic;
            EXPECT_EQ(t.m_HasAlpha != 0, c.hasAlpha);
            EXPECT_EQ(0, std::memcmp(t.m_Pixels, px.data(), px.size()));   // as stored
        }
        // One pixel short of what the header claims.
        const Bytes cut(file.begin(), file.end() - 1);
        ssTexture bad;
        // A short file fails with 0x80000002 and leaves no pixel buffer behind.
        EXPECT_EQ(bad.LoadFromMemory(cut.data(), cut.size(), 0), 0x80000002u);
        EXPECT_EQ(bad.m_Pixels, nullptr);
    }
    // The writer's header matches the hand-made one.
    ssImageFile::StoredHeader h;
    h.magic = 0xABCD0002u;
    h.width = 3;
    h.height = 2;
    h.alpha = 4;
    const Bytes px(12, 0x5A);
    // The writer's 52-byte header must match the hand-built one byte for byte.
    EXPECT_EQ(ssImageFile::EncodeStored(h, px.data(), px.size()), Stored(0xABCD0002u, 3, 2, 4, px));
    // A byte count whose file size would wrap below the header is refused
    // before anything is written.
    EXPECT_TRUE(ssImageFile::EncodeStored(h, px.data(), SIZE_MAX).empty());
    // Adding the 52-byte header to SIZE_MAX - 51 wraps to 0, and to SIZE_MAX wraps to 51. Only 12
    // bytes sit behind px, so the length has to be rejected before any copy.
    EXPECT_TRUE(ssImageFile::EncodeStored(h, px.data(), SIZE_MAX - 51).empty());
}

// ---- JPEG ----------------------------------------------------------------------------------------

TEST(TextureJpeg, DecodesIntoTheRequestedFormat)
{
    const Bytes jpg = EncodeJpeg(16, 8, 200, 100, 50);
    ssTexture t7;
    ASSERT_EQ(t7.LoadFromMemory(jpg.data(), jpg.size(), ssTexFmtSurface), 0u);
    EXPECT_EQ(t7.m_Width, 16);
    EXPECT_EQ(t7.m_Height, 8);
    const uint16_t p = Px16(t7, 5, 5);
    // Compared in 565 units: 200 >> 3 = 25 red, 100 >> 2 = 25 green and 50 >> 3 = 6 blue. The
    // green tolerance is 2 because its 6-bit scale doubles the lossy error.
    EXPECT_TRUE(Near(p >> 11, 200 >> 3, 1) && Near((p >> 5) & 63, 100 >> 2, 2) &&
                Near(p & 31, 50 >> 3, 1))
        << std::hex << p;

    ssTexture t6;
    ASSERT_EQ(t6.LoadFromMemory(jpg.data(), jpg.size(), ssTexFmtArgb32), 0u);
    const uint32_t q = Px32(t6, 3, 3);
    EXPECT_EQ(q >> 24, 0xFFu);
    EXPECT_TRUE(Near((q >> 16) & 255, 200, 4) && Near((q >> 8) & 255, 100, 4) &&
                Near(q & 255, 50, 4))
        << std::hex << q;

    // A grey JPEG comes out as RGB.
    const Bytes grey = EncodeJpeg(8, 8, 128, 0, 0, true);
    ssTexture g;
    ASSERT_EQ(g.LoadFromMemory(grey.data(), grey.size(), ssTexFmtArgb32), 0u);
    const uint32_t gv = Px32(g, 4, 4);
    EXPECT_TRUE(Near((gv >> 16) & 255, 128, 3) && Near(gv & 255, 128, 3)) << std::hex << gv;

    // A JPEG cannot be decoded into format 1 (nor 12, 13, 16).
    for (int f : {ssTexFmtPal8, ssTexFmtStoredAlpha, ssTexFmtStored}) {
        ssTexture n;
        // Each refused format gives 0x80000002 and no pixels.
        EXPECT_EQ(n.LoadFromMemory(jpg.data(), jpg.size(), f), 0x80000002u) << f;
        EXPECT_EQ(n.m_Pixels, nullptr);
    }

    // Inside a 0xABCD0004 file with alpha, asked for in format 6.
    const Bytes wrapped = Stored(0xABCD0004u, 0, 0, 4, jpg);
    ssTexture w;
    ASSERT_EQ(w.LoadFromMemory(wrapped.data(), wrapped.size(), ssTexFmtArgb32), 0u);
    EXPECT_TRUE(w.m_HasAlpha);
    EXPECT_EQ(w.m_TargetBpp, 32);
    EXPECT_EQ(w.m_Width, 16);
}

TEST(TextureJpeg, DamagedData)
{
    const Bytes jpg = EncodeJpeg(32, 32, 10, 200, 30);
    // Truncated inside the picture data: the memory source ends it with an
    // end-of-image marker and the library finishes the picture with what
    // it has.
    size_t sos = 0;
    // FF DA is the JPEG start-of-scan marker. The loop keeps the last match, and cutting 20 bytes
    // after it leaves the scan header and only a little compressed data.
    for (size_t i = 0; i + 1 < jpg.size(); ++i)
        if (jpg[i] == 0xFF && jpg[i + 1] == 0xDA)
            sos = i;
    ASSERT_GT(sos, 0u);
    const Bytes half(jpg.begin(), jpg.begin() + static_cast<long>(sos + 20));
    ssTexture t;
    EXPECT_EQ(t.LoadFromMemory(half.data(), half.size(), ssTexFmtSurface), 0u);
    EXPECT_EQ(t.m_Width, 32);

    // Not an image at all.
    const Bytes junk = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    ssTexture j;
    EXPECT_EQ(j.LoadFromMemory(junk.data(), junk.size(), ssTexFmtSurface), 0x80000002u);
    ssTexture e;
    // A non-null pointer with length 0 must fail the same way as junk bytes.
    EXPECT_EQ(e.LoadFromMemory(junk.data(), 0, ssTexFmtSurface), 0x80000002u);

    // A frame header claiming 60000 x 60000 pixels is refused before any
    // pixel memory is asked for.
    Bytes huge = jpg;
    bool patched = false;
    // FF C0 is the baseline frame header, which the default encoder settings produce. Bytes 5 to 8
    // after it hold height and width big-endian, and 0xEA60 is 60000. The loop stops at the first
    // match so only that header changes.
    for (size_t i = 0; i + 8 < huge.size(); ++i) {
        if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
            huge[i + 5] = 0xEA; huge[i + 6] = 0x60;    // height
            huge[i + 7] = 0xEA; huge[i + 8] = 0x60;    // width
            patched = true;
            break;
        }
    }
    ASSERT_TRUE(patched);
    ssTexture h;
    EXPECT_EQ(h.LoadFromMemory(huge.data(), huge.size(), ssTexFmtSurface), 0x80000002u);
}

// ---- Damaged files ----------------------------------------------------------------------------------

TEST(TextureDamaged, EveryLoaderChecksItsSizes)
{
    // Builds an 18-byte TGA header: image type at byte 2 (2 raw, 10 run-length), little-endian
    // width at 12 to 13 and height at 14 to 15, bits per pixel at 16 and descriptor 0, followed by
    // the given body.
    auto tga = [](uint8_t type, uint16_t w, uint16_t h, uint8_t bits, const Bytes& body) {
        const uint8_t head[18] = {0, 0, type, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<uint8_t>(w),
                                  static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(h),
                                  static_cast<uint8_t>(h >> 8), bits, 0};
        Bytes b(sizeof head + body.size());
        std::copy(std::begin(head), std::end(head), b.begin());
        std::copy(body.begin(), body.end(), b.begin() + sizeof head);
        return b;
    };
    struct Case { const char* what; Bytes file; };
    Bytes pal = Palettised();
    // Dropping the last byte leaves the second index missing.
    pal.pop_back();
    const Bytes palFull = Palettised();
    // A valid 1 x 1 stored file, later cut at byte 30, inside its 52-byte header.
    const Bytes stored1 = Stored(0xABCD0001u, 1, 1, 0, Bytes(4));
    // In the run-length cases a packet byte with the high bit set repeats one pixel and the low
    // seven bits give the count minus one. For example 0x82 asks for three pixels in a 2 x 1
    // image, and 0x03 asks for four literal pixels (12 bytes) with six given.
    const Case cases[] = {
        {"TGA header cut short", Bytes(kTga24.begin(), kTga24.begin() + 10)},
        {"raw TGA one byte short", Bytes(kTga24.begin(), kTga24.end() - 1)},
        {"raw TGA claiming 65535 x 65535", tga(2, 0xFFFF, 0xFFFF, 24, Bytes(30, 1))},
        {"TGA of 16 bits", tga(2, 1, 1, 16, Bytes(2, 1))},
        {"TGA of width 0", tga(2, 0, 4, 24, Bytes(12, 1))},
        {"RLE packet past the image", tga(10, 2, 1, 24, {0x82, 1, 2, 3})},
        {"RLE literal past the data", tga(10, 4, 1, 24, {0x03, 1, 2, 3, 4, 5, 6})},
        {"RLE stops short of the image", tga(10, 4, 1, 24, {0x81, 1, 2, 3})},
        {"RLE repeat without its pixel", tga(10, 4, 1, 32, {0x83, 1, 2})},
        {"RLE of a huge image from a few bytes", tga(10, 0xFFFF, 0xFFFF, 32, {0xFF, 1, 2, 3, 4})},
        {"palettised one index short", pal},
        {"palettised header only", Bytes(palFull.begin(), palFull.begin() + 600)},
        {"stored header cut short", Bytes(stored1.begin(), stored1.begin() + 30)},
        {"stored 0 x 0", Stored(0xABCD0002u, 0, 0, 0, {})},
        {"stored JPEG with nothing after the header", Stored(0xABCD0004u, 1, 1, 0, {})},
    };
    for (const Case& c : cases) {
        ssTexture t;
        const uint32_t r = t.LoadFromMemory(c.file.data(), c.file.size(), ssTexFmtSurface);
        EXPECT_TRUE(Failed(r)) << c.what << " -> " << std::hex << r;
        // Every failure must leave no pixel buffer, whichever check rejected the file.
        EXPECT_EQ(t.m_Pixels, nullptr) << c.what;
    }
}

// ---- Turning and rescaling ---------------------------------------------------------------------------

TEST(TextureRotate, EveryFormatMovesByItsPixelSize)
{
    const int W = 5, H = 3;
    for (int format : {ssTexFmtAlpha8, ssTexFmtSurface, ssTexFmtArgb4444, ssTexFmtBgr24,
                       ssTexFmtArgb32, ssTexFmtStoredAlpha}) {
        for (int rotation = 0; rotation < 4; ++rotation) {
            ssTexture t;
            std::vector<uint32_t> src(W * H, 0xFF000000u);
            ASSERT_EQ(t.CreateFromPixels(ssSourceArgb32, format, src.data(), nullptr, W, H, W * 4),
                      0u);
            // The pixel size is read back per format, and each byte is then overwritten with i * 7
            // + 1. Since 7 is odd, every byte of the at most 60 is distinct, so a byte moved
            // within a pixel also shows.
            const int bpp = t.BytesPerPixel();
            for (int i = 0; i < W * H * bpp; ++i)
                t.m_Pixels[i] = static_cast<uint8_t>(i * 7 + 1);
            std::vector<uint8_t> old(t.m_Pixels, t.m_Pixels + W * H * bpp);
            t.Rotate(rotation);
            const bool quarter = rotation & 1;
            ASSERT_EQ(t.m_Width, quarter ? H : W);
            ASSERT_EQ(t.m_Height, quarter ? W : H);
            EXPECT_EQ(t.m_Turned, quarter ? 1 : 0);
            // m_Log2Width follows the turned width, for example IntLog2(3) = 1 after a quarter
            // turn of the 5 x 3 image.
            EXPECT_EQ(t.m_Log2Width, ssTexture::IntLog2(t.m_Width));
            // Logical (x, y) lands where the display's point mapping puts it
            // on a frame the size of the turned image.
            const int TW = t.m_Width, TH = t.m_Height;
            for (int y = 0; y < H; ++y) {
                for (int x = 0; x < W; ++x) {
                    int px = x, py = y;
                    switch (rotation) {
                    // For rotation 1 on the 5 x 3 image the turned frame is 3 x 5, so logical (0,
                    // 0) lands at (0, 4) and (4, 0) at (0, 0).
                    case 1: px = y; py = TH - x - 1; break;
                    case 2: px = TW - x - 1; py = TH - y - 1; break;
                    case 3: px = TW - y - 1; py = x; break;
                    }
                    ASSERT_EQ(0, std::memcmp(t.m_Pixels + (py * TW + px) * bpp,
                                             old.data() + (y * W + x) * bpp, bpp))
                        << "format " << format << " rotation " << rotation;
                }
            }
        }
    }
}

TEST(TextureResample, SizesConstantAreasAndChannels)
{
    // A constant image stays constant, in 16-bit and 32-bit forms.
    struct Case { int format; uint32_t argb; };
    const Case cases[] = {{ssTexFmtSurface, 0xFF9CA5B0u}, {ssTexFmtArgb32, 0x80FF4020u},
                          {ssTexFmtArgb4444, 0x80FF4020u}, {ssTexFmtAlpha8, 0xFF0000C8u}};
    for (const Case& c : cases) {
        ssTexture t;
        std::vector<uint32_t> src(16 * 8, c.argb);
        ASSERT_EQ(t.CreateFromPixels(ssSourceArgb32, c.format, src.data(), nullptr, 16, 8, 64), 0u);
        // The first pixel's bytes are kept as the expected value for every resampled pixel, since
        // the source is one colour.
        std::vector<uint8_t> first(t.m_Pixels, t.m_Pixels + t.BytesPerPixel());
        t.Resample(320, 240, 480, 360);
        // ((16 << 16) / 320 * 480) >> 16: the step is truncated first.
        ASSERT_EQ(t.m_Width, 23);
        // Worked: (16 << 16) / 320 = 3276, times 480 is 1572480, >> 16 gives 23. (8 << 16) / 240 =
        // 2184, times 360 is 786240, >> 16 gives 11.
        ASSERT_EQ(t.m_Height, 11);
        EXPECT_EQ(t.m_LoadedWidth, 23);
        for (int i = 0; i < 23 * 11; ++i)
            ASSERT_EQ(0, std::memcmp(t.m_Pixels + i * t.BytesPerPixel(), first.data(),
                                     first.size()))
                << c.format << " at " << i;
    }

    // 32-bit channels are blended on their own: half-way between two texels.
    const uint32_t two[2] = {0xFF000000u, 0xFFFF80FEu};
    ssTexture g;
    g.CreateFromPixels(ssSourceArgb32, ssTexFmtArgb32, two, nullptr, 2, 1, 8);
    // Doubling: (2 << 16) / 1 * 2 >> 16 gives width 4. Pixel 1 falls half-way, so each channel is
    // the truncated mean: 0xFF / 2 = 0x7F, 0x80 / 2 = 0x40 and 0xFE / 2 = 0x7F, while alpha stays
    // 0xFF.
    g.Resample(1, 1, 2, 1);
    ASSERT_EQ(g.m_Width, 4);
    EXPECT_EQ(Px32(g, 1, 0), 0xFF7F407Fu);

    // A turned image: the logical size follows, exchanged.
    ssTexture r;
    std::vector<uint32_t> src(16 * 8, 0xFFFFFFFFu);
    r.CreateFromPixels(ssSourceArgb32, ssTexFmtSurface, src.data(), nullptr, 16, 8, 64);
    r.Rotate(1);
    // The 16 x 8 image turned to 8 x 16 is doubled to 16 x 32. The loaded sizes are stored
    // unturned as 32 x 16, and m_DecodedWidth keeps the width as created, 16.
    r.Resample(8, 16, 16, 32);
    EXPECT_EQ(r.m_Width, 16);
    EXPECT_EQ(r.m_Height, 32);
    EXPECT_EQ(r.m_LoadedWidth, 32);
    EXPECT_EQ(r.m_LoadedHeight, 16);
    EXPECT_EQ(r.m_DecodedWidth, 16);
}

TEST(TextureResample, BlendedZeroKeptOnlyAtTransparentEdges)
{
    // Top-left transparent, the rest visible: the new top-left pixel sits
    // exactly on the transparent texel, but its neighbours are visible.
    const uint32_t px[4] = {0x00000000u, 0xFF808080u, 0xFF808080u, 0xFF808080u};
    ssTexture t;
    t.CreateFromPixels(ssSourceArgb32, ssTexFmtSurface, px, nullptr, 2, 2, 8);
    t.Resample(1, 1, 2, 2);
    // The pixel over the transparent texel comes out 1, the value the surface format uses for
    // black, rather than the transparent 0, since its neighbours are visible.
    EXPECT_EQ(Px16(t, 0, 0), 1);
    const uint32_t none[4] = {0, 0, 0, 0};
    ssTexture z;
    z.CreateFromPixels(ssSourceArgb32, ssTexFmtSurface, none, nullptr, 2, 2, 8);
    z.Resample(1, 1, 2, 2);
    // With every texel transparent, the result stays 0.
    EXPECT_EQ(Px16(z, 1, 1), 0);
}

TEST(TextureMisc, IntLog2AndReferences)
{
    // IntLog2 rounds down (255 gives 7) and maps 0 to 0.
    EXPECT_EQ(ssTexture::IntLog2(256), 8);
    EXPECT_EQ(ssTexture::IntLog2(255), 7);
    EXPECT_EQ(ssTexture::IntLog2(1), 0);
    EXPECT_EQ(ssTexture::IntLog2(0), 0);
    ssTexture t;
    EXPECT_EQ(t.m_RefCount, 0);
    // A texture that was never loaded reports -1 as its last result.
    EXPECT_EQ(t.m_LastResult, -1);
    EXPECT_EQ(t.AddRef(), 1);
    EXPECT_EQ(t.Release(), 0);
    // Releasing at a count of 0 leaves it at 0 instead of going negative.
    EXPECT_EQ(t.Release(), 0);
}

// ---- The display's texture cache with the real loaders -----------------------------------------------

namespace {

// The only override: DeviceOpen does nothing and returns 0, so Init runs with no real device.
struct CacheDisplay : ssDisplay {
    int DeviceOpen(void*) override { return 0; }
};

class TextureCache : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/cqx-tex-XXXXXX";
        // mkdtemp replaces the XXXXXX in place, so the pattern must be a writable array rather
        // than a literal.
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_Dir = pattern;
        std::filesystem::create_directories(m_Dir + "/UI");
        std::vector<uint32_t> px(8 * 4);
        for (int i = 0; i < 32; ++i)
            px[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x050403);
        // A 24-bit run-length file of 8 x 4 distinct colours, loaded later through the display's
        // cache.
        const Bytes tga = ssImageFile::EncodeTga(px.data(), 8, 4, 24, true);
        std::ofstream(m_Dir + "/UI/Pic.tga", std::ios::binary)
            .write(reinterpret_cast<const char*>(tga.data()), static_cast<long>(tga.size()));
        std::ofstream(m_Dir + "/UI/Bad.tga", std::ios::binary) << "not an image";
        // The real loaders are installed for each test and cleared in TearDown, so a later test
        // does not inherit them.
        ssInstallMediaLoaders();
    }
    void TearDown() override
    {
        ssDisplay::SetMediaLoaders(nullptr);
        std::filesystem::remove_all(m_Dir);
    }
    void Open(CacheDisplay& d, int w, int h, int rotate)
    {
        WStrCopy(d.m_ResourceRoot, 257, FromUtf8(m_Dir).c_str());
        d.Init(nullptr, w, h, 16, nullptr);
        d.m_Rotate = rotate;
        // The virtual size is taken as landscape: the longer side is the width, whatever the
        // frame's orientation.
        d.m_VWidth = std::max(w, h);
        d.m_VHeight = std::min(w, h);
    }
    std::string m_Dir;
};

}  // namespace

TEST_F(TextureCache, LoadsTurnsAndRescales)
{
    CacheDisplay d;
    Open(d, 480, 640, 1);
    d.m_XScale = d.m_YScale = 2.0f;
    // The name and folder differ in case from the files on disk (Pic.tga in UI), yet the load
    // finds the file.
    ssTexture* t = d.LoadTexture(u"pic.TGA", u"ui", u"res.ark", 0, 1, 1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->m_Format, ssTexFmtSurface);
    EXPECT_EQ(d.m_LastTextureResult, 0u);
    EXPECT_TRUE(t->m_Turned);
    // 8 x 4 turned to 4 x 8, then from the design size (240 x 320 turned)
    // to the frame: ((4 << 16) / 240 * 480) >> 16 = 7, likewise 15.
    EXPECT_EQ(t->m_Width, 7);
    EXPECT_EQ(t->m_Height, 15);
    EXPECT_EQ(t->m_LoadedWidth, 15);
    EXPECT_EQ(t->m_LoadedHeight, 7);
    // A second load under other casing returns the same cached object and adds a reference, so the
    // first release gives 1 and the second gives 0.
    EXPECT_EQ(d.LoadTexture(u"PIC.tga", u"UI", u"res.ark", 0, 1, 1), t);
    EXPECT_EQ(d.ReleaseTexture(t), 1);
    EXPECT_EQ(d.ReleaseTexture(t), 0);

    EXPECT_EQ(d.LoadTexture(u"Bad.tga", u"UI", u"res.ark", 0, 0, 0), nullptr);
    // A file that exists but does not decode gives 0x80000002, while a missing file gives
    // 0x80000005, and neither is kept in the cache.
    EXPECT_EQ(d.m_LastTextureResult, 0x80000002u);
    EXPECT_EQ(d.LoadTexture(u"Missing.tga", u"UI", u"res.ark", 0, 0, 0), nullptr);
    EXPECT_EQ(d.m_LastTextureResult, 0x80000005u);
    EXPECT_EQ(d.m_TextureCount, 0u);
}

// ---- Damaged copies of good files ------------------------------------------------------------------

TEST(TextureDamaged, MutatedFilesFailCleanly)
{
    // Good files of every kind, then many damaged copies of each (bytes
    // changed, cut short, header fields set to extremes). Each copy must
    // load or fail with an error; a loaded image must be whole. Run under
    // the sanitizers this shows any read or write outside the buffers.
    std::vector<uint32_t> px(23 * 9);
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = (i % 5 == 0) ? 0x80402010u : 0xFF000000u | static_cast<uint32_t>(i * 40503u);
    uint32_t pal[256] = {};
    std::vector<uint8_t> idx(23 * 9, 7);
    ssImageFile::StoredHeader sh;
    sh.magic = 0xABCD0001u;
    sh.width = 23;
    sh.height = 9;
    const std::vector<Bytes> good = {
        ssImageFile::EncodeTga(px.data(), 23, 9, 24, false),
        ssImageFile::EncodeTga(px.data(), 23, 9, 24, true),
        ssImageFile::EncodeTga(px.data(), 23, 9, 32, true),
        ssImageFile::EncodePalettised(pal, idx.data(), 23, 9),
        ssImageFile::EncodeStored(sh, px.data(), px.size() * 4),
        EncodeJpeg(23, 9, 90, 160, 220),
    };
    uint32_t seed = 12345;
    // A fixed linear congruential step returning 15 bits (0 to 32767), so every run damages the
    // same bytes in the same way.
    auto next = [&] {
        seed = seed * 214013u + 2531011u;
        return (seed >> 16) & 0x7FFF;
    };
    int loaded = 0, failed = 0;
    for (const Bytes& file : good) {
        for (int round = 0; round < 300; ++round) {
            Bytes b = file;
            // Kind 0 truncates to a shorter length, possibly 0. Kind 1 changes four random bytes.
            // Kinds 2 and 3 set one of the first 64 bytes to 0xFF or 0x00 and randomise the byte
            // after it.
            const int kind = static_cast<int>(next() % 4);
            if (kind == 0) {
                // Each round starts from a full copy, so b.size() is never 0 in the modulo.
                b.resize(next() % b.size());
            } else if (kind == 1) {
                for (int n = 0; n < 4; ++n)
                    b[next() % b.size()] = static_cast<uint8_t>(next());
            } else {
                // Size fields and the RLE headers near the front.
                const size_t at = next() % std::min<size_t>(b.size(), 64);
                b[at] = kind == 2 ? 0xFF : 0x00;
                if (at + 1 < b.size())
                    b[at + 1] = static_cast<uint8_t>(next());
            }
            for (int format : {ssTexFmtSurface, ssTexFmtArgb32, ssTexFmtAlpha8}) {
                ssTexture t;
                const uint32_t r = t.LoadFromMemory(b.data(), b.size(), format);
                if (Failed(r)) {
                    ++failed;
                    EXPECT_EQ(t.m_Pixels, nullptr);
                    continue;
                }
                ++loaded;
                ASSERT_NE(t.m_Pixels, nullptr);
                ASSERT_GT(t.BytesPerPixel(), 0);
                // Touch every byte of the image.
                unsigned sum = 0;
                // The size is computed in size_t from the dimensions the loader reports, so
                // reading all of it checks that the buffer matches them.
                const size_t n = static_cast<size_t>(t.m_Width) * t.m_Height * t.BytesPerPixel();
                for (size_t i = 0; i < n; ++i)
                    sum += t.m_Pixels[i];
                (void)sum;
                // The loaded image is also turned and rescaled by 4 / 3, so damaged but accepted
                // sizes pass through those paths as well.
                t.Rotate(1);
                t.Resample(3, 2, 4, 3);
            }
        }
    }
    EXPECT_GT(loaded, 0);
    // Both counts must be nonzero: some damaged copies still load and some are refused.
    EXPECT_GT(failed, 0);
}
