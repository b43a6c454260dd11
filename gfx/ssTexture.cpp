// ssTexture: references, the conversions of decoded pixels into the texture
// formats, quarter turns and bilinear rescaling. The file loaders are in
// TextureLoaders.cpp.
#include "gfx/ssTexture.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "gfx/ImageFormats.h"
#include "gfx/ssGfxTypes.h"

ssTexture::ssTexture(int targetBits)
{
    // 18 bits per pixel is drawn as 16.
    m_TargetBpp = (targetBits == 12 || targetBits == 32) ? targetBits : 16;
}

ssTexture::~ssTexture()
{
    // FreePixels honours m_ExternalPixels, so a buffer the texture does not own is not deleted;
    // the three key strings are owned arrays.
    FreePixels();
    delete[] m_Name;
    delete[] m_Folder;
    delete[] m_Archive;
}

void ssTexture::FreePixels()
{
    // External pixels are only dropped, not deleted, and the flag is then cleared so that the next
    // buffer counts as owned.
    if (!m_ExternalPixels)
        delete[] m_Pixels;
    m_Pixels = nullptr;
    m_ExternalPixels = 0;
    delete[] m_Palette;
    m_Palette = nullptr;
}

int ssTexture::AddRef() { return ++m_RefCount; }

// Only the count changes here and the texture is never deleted; whoever sees 0 has to delete it,
// for example through the loaders' DeleteTexture.
int ssTexture::Release()
{
    if (m_RefCount > 0)
        --m_RefCount;
    return m_RefCount;
}

// Counts halvings until v is below 2: for 640 that is 640, 320, 160, 80, 40, 20, 10, 5, 2, 1,
// which is 9 shifts, so it returns 9; 0 and 1 give 0.
int ssTexture::IntLog2(uint32_t v)
{
    int n = 0;
    while (v >= 2) {
        v >>= 1;
        ++n;
    }
    return n;
}

int ssTexture::BytesPerPixel() const { return ssTexFormatBytes(m_Format); }

void ssTexture::SetSize(int width, int height)
{
    // All three size pairs start out equal. The casts to uint16_t cut off larger values, so
    // callers must range-check first, as CreateFromPixels does with its 0xFFFF limit.
    m_Width = m_LoadedWidth = m_DecodedWidth = static_cast<uint16_t>(width);
    m_Height = m_LoadedHeight = m_DecodedHeight = static_cast<uint16_t>(height);
    m_Log2Width = IntLog2(static_cast<uint32_t>(width));
    // Fresh pixels are not turned yet; Resample reads this flag to map the stored size back to the
    // logical one.
    m_Turned = 0;
}

// ---- Conversions ------------------------------------------------------------------

namespace {

// Surface pixel from 8-bit channels by their top bits; a visible colour
// that comes out 0 is stored as 1 (0 is the transparent key).
uint16_t SurfaceFromRgb(uint32_t r, uint32_t g, uint32_t b, bool is444)
{
    // Example: r=255, g=128, b=0 gives (31<<11)|(32<<5)|0 = 0xFC00 in 565, or (15<<8)|(8<<4)|0 =
    // 0xF80 in 444; opaque black gives 0 and is then stored as 1.
    uint32_t p = is444 ? ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4)
                       : ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
    return static_cast<uint16_t>(p ? p : 1);
}

// If blue and red agree in their top 7 bits, the result is b>>4 (0-15). Otherwise, alpha below 2
// gives a weighted sum of at most 127+254+127=508, shifted down to 0-15, and any other alpha gives
// (b>>4)+16, which is 16-31. Example: 0xFF808080 gives 128>>4 = 8.
uint8_t ShadeValue(uint32_t argb)
{
    const uint32_t a = argb >> 24, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF,
                   b = argb & 0xFF;
    if ((b >> 1) == (r >> 1))
        return static_cast<uint8_t>(b >> 4);
    if (a < 2)
        return static_cast<uint8_t>(((b >> 1) + (g >> 1) * 2 + (r >> 1)) >> 5);
    return static_cast<uint8_t>((b >> 4) + 16);
}

uint16_t Argb4444(uint32_t argb)
{
    // q rounds up and clamps, so any nonzero channel keeps at least 1: 1 gives 1, 0x80 gives
    // 143>>4 = 8, and 255 gives 16, which is clamped to 15.
    auto q = [](uint32_t c) { return std::min<uint32_t>((c + 15) >> 4, 15); };
    return static_cast<uint16_t>((q(argb >> 24) << 12) | (q((argb >> 16) & 0xFF) << 8) |
                                 (q((argb >> 8) & 0xFF) << 4) | q(argb & 0xFF));
}

// memcpy writes in native byte order and allows d to be unaligned.
void Store16(uint8_t* d, uint16_t v) { std::memcpy(d, &v, 2); }
void Store32(uint8_t* d, uint32_t v) { std::memcpy(d, &v, 4); }

// One 32-bit source pixel into `format`. A 24-bit source arrives here with
// alpha 255, so a 24-bit picture asked for in a 1- or 2-byte format is
// converted like any other instead of being written 4 bytes a pixel.
void StoreArgb(uint8_t* d, uint32_t argb, int format, bool is444, uint8_t& hasAlpha)
{
    switch (format) {
    case ssTexFmtSurface:
    case ssTexFmtRgb565:
        // Alpha 0 becomes the 0 key; any nonzero alpha is drawn as fully visible, and the alpha
        // value itself is not kept.
        Store16(d, (argb >> 24) == 0 ? uint16_t{0}
                                     : SurfaceFromRgb((argb >> 16) & 0xFF, (argb >> 8) & 0xFF,
                                                      argb & 0xFF, is444));
        break;
    case ssTexFmtArgb32:
    case ssTexFmtStoredAlpha:
    case ssTexFmtStoredOpaque:
    case ssTexFmtStored:
        Store32(d, argb);
        break;
    case ssTexFmtAlpha8:
        *d = (argb >> 24) ? static_cast<uint8_t>(argb) : 0;
        break;
    case ssTexFmtArgb4444:
        Store16(d, Argb4444(argb));
        // This is the only format that marks the texture as carrying alpha, and it does so on
        // every pixel written.
        hasAlpha = 1;
        break;
    case ssTexFmtBgr24:
        // The bytes go out as B, G, R from low to high, the same order ssSourceBgr24 reads, so a
        // Bgr24 source is copied byte for byte.
        d[0] = static_cast<uint8_t>(argb);
        d[1] = static_cast<uint8_t>(argb >> 8);
        d[2] = static_cast<uint8_t>(argb >> 16);
        break;
    // Any format not listed above is written as one ShadeValue byte.
    default:
        *d = ShadeValue(argb);
        break;
    }
}

}  // namespace

uint32_t ssTexture::CreateFromPixels(int sourceKind, int format, const void* data,
                                     const uint32_t* palette, int width, int height, int pitch)
{
    // 0 means ssTexFormatBytes does not know the format, and the check below rejects it.
    const int bytes = ssTexFormatBytes(format);
    const int srcBytes = sourceKind == ssSourceRgb565   ? 2
                         : sourceKind == ssSourceBgr24  ? 3
                         : sourceKind == ssSourceArgb32 ? 4
                                                        : 0;
    // All argument errors report ssImageNoPixelMemory, and they do so before anything is freed, so
    // a rejected call keeps the old image. Example: width 100 from a Bgr24 source needs a pitch of
    // at least 300.
    if (bytes == 0 || srcBytes == 0 || data == nullptr || width <= 0 || height <= 0 ||
        width > 0xFFFF || height > 0xFFFF ||
        static_cast<uint64_t>(width) * static_cast<uint64_t>(height) >
            ssImageFile::kMaxImagePixels ||
        pitch < width * srcBytes)
        return ssImageNoPixelMemory;

    // From here on, a failed allocation leaves the texture with no pixels and no palette.
    FreePixels();
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    m_Pixels = new (std::nothrow) uint8_t[count * static_cast<size_t>(bytes)];
    if (!m_Pixels)
        return ssImageNoPixelMemory;
    m_Format = static_cast<uint16_t>(format);
    SetSize(width, height);
    // The palette is copied only for Pal8 with a palette given; if that allocation fails, the
    // texture simply has no palette.
    if (format == ssTexFmtPal8 && palette) {
        m_Palette = new (std::nothrow) uint32_t[256];
        if (m_Palette)
            std::memcpy(m_Palette, palette, 256 * sizeof(uint32_t));
    }

    const bool is444 = Is444();
    const uint8_t* src = static_cast<const uint8_t*>(data);
    uint8_t* dst = m_Pixels;
    // src moves on by pitch for each row while dst stays packed, so source padding is skipped and
    // the output has none.
    for (int y = 0; y < height; ++y, src += pitch) {
        for (int x = 0; x < width; ++x, dst += bytes) {
            if (sourceKind == ssSourceRgb565) {
                uint16_t p;
                std::memcpy(&p, src + 2 * x, 2);
                if (bytes == 2) {
                    // Already the surface's form; a 12-bit surface takes the
                    // top bits of each field (0 stays transparent).
                    if (is444 && p != 0) {
                        // Keeps the top 4 bits of each 565 field: red from bits 15-12, green from
                        // bits 10-7 and blue from bits 4-1; white 0xFFFF becomes 0xFFF.
                        uint16_t q = static_cast<uint16_t>(((p >> 12) << 8) |
                                                           (((p >> 7) & 0xF) << 4) |
                                                           ((p >> 1) & 0xF));
                        p = q ? q : 1;
                    }
                    Store16(dst, p);
                } else {
                    const uint32_t argb =
                        p == 0 ? 0u : 0xFF000000u | Rgb565To888(p);
                    StoreArgb(dst, argb, format, is444, m_HasAlpha);
                }
            } else if (sourceKind == ssSourceBgr24) {
                const uint8_t* s = src + 3 * x;
                // Example: source bytes 0x10, 0x20, 0x30 give 0xFF302010.
                const uint32_t argb = 0xFF000000u | (static_cast<uint32_t>(s[2]) << 16) |
                                      (static_cast<uint32_t>(s[1]) << 8) | s[0];
                StoreArgb(dst, argb, format, is444, m_HasAlpha);
            } else {
                uint32_t argb;
                // A 32-bit source is read as a native word, so its alpha reaches StoreArgb
                // unchanged.
                std::memcpy(&argb, src + 4 * x, 4);
                StoreArgb(dst, argb, format, is444, m_HasAlpha);
            }
        }
    }
    return ssImageOk;
}

// ---- Quarter turns ---------------------------------------------------------------------

void ssTexture::Rotate(int rotation)
{
    // Only the low two bits count: 5 becomes 1, and -1 becomes 3.
    rotation &= 3;
    if (rotation == 0)
        return;
    const int W = m_Width, H = m_Height;
    const int bytes = BytesPerPixel();
    const bool quarter = (rotation & 1) != 0;
    // With no pixels, the quarter-turn size swap below still happens.
    if (m_Pixels && bytes > 0 && W > 0 && H > 0) {
        const size_t total = static_cast<size_t>(W) * H * bytes;
        uint8_t* turned = new (std::nothrow) uint8_t[total];
        if (!turned)
            return;     // left as it was
        // Every format is moved by its own pixel size.
        const int newW = quarter ? H : W;
        const int newH = quarter ? W : H;
        for (int r = 0; r < newH; ++r) {
            for (int c = 0; c < newW; ++c) {
                int sr, sc;
                switch (rotation) {
                // Example with W=4 and H=2: rotation 1 makes the result 2 wide and 4 tall, and its
                // (0,0) comes from source row 0, column 3; rotation 3 takes it from row 1, column
                // 0.
                case 1: sr = c; sc = W - 1 - r; break;
                case 2: sr = H - 1 - r; sc = W - 1 - c; break;
                default: sr = H - 1 - c; sc = r; break;
                }
                std::memcpy(turned + (static_cast<size_t>(r) * newW + c) * bytes,
                            m_Pixels + (static_cast<size_t>(sr) * W + sc) * bytes,
                            static_cast<size_t>(bytes));
            }
        }
        if (!m_ExternalPixels)
            delete[] m_Pixels;
        m_Pixels = turned;
        // The turned buffer is always owned, even when the source buffer was external.
        m_ExternalPixels = 0;
    }
    if (quarter) {
        m_Width = static_cast<uint16_t>(H);
        m_Height = static_cast<uint16_t>(W);
        // m_LoadedWidth and m_LoadedHeight stay unchanged; the flag records that the stored width
        // and height are exchanged relative to them.
        m_Turned = 1;
    }
    m_Log2Width = IntLog2(m_Width);
}

// ---- Rescaling ---------------------------------------------------------------------------

namespace {

// The channels of a pixel form: shift and mask of each.
struct ChannelSet {
    // Only the first count entries of shift and mask are used; any bits outside them are dropped
    // from the blend.
    int count;
    uint32_t shift[4];
    uint32_t mask[4];
};
constexpr ChannelSet kCh565 = {3, {11, 5, 0, 0}, {0x1F, 0x3F, 0x1F, 0}};
constexpr ChannelSet kCh444 = {3, {8, 4, 0, 0}, {0xF, 0xF, 0xF, 0}};
constexpr ChannelSet kCh4444 = {4, {12, 8, 4, 0}, {0xF, 0xF, 0xF, 0xF}};
constexpr ChannelSet kCh8888 = {4, {24, 16, 8, 0}, {0xFF, 0xFF, 0xFF, 0xFF}};
constexpr ChannelSet kCh888 = {3, {16, 8, 0, 0}, {0xFF, 0xFF, 0xFF, 0}};
constexpr ChannelSet kCh8 = {1, {0, 0, 0, 0}, {0xFF, 0, 0, 0}};

uint32_t LoadPixel(const uint8_t* p, int bytes)
{
    uint32_t v = 0;
    switch (bytes) {
    case 1: v = p[0]; break;
    case 2: { uint16_t s; std::memcpy(&s, p, 2); v = s; break; }
    // Three bytes are read as little-endian, the same layout StorePixel writes back.
    case 3: v = p[0] | (p[1] << 8) | (static_cast<uint32_t>(p[2]) << 16); break;
    default: std::memcpy(&v, p, 4); break;
    }
    return v;
}

void StorePixel(uint8_t* p, uint32_t v, int bytes)
{
    switch (bytes) {
    case 1: p[0] = static_cast<uint8_t>(v); break;
    case 2: Store16(p, static_cast<uint16_t>(v)); break;
    case 3:
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
        p[2] = static_cast<uint8_t>(v >> 16);
        break;
    default: Store32(p, v); break;
    }
}

// The weights are 16.16 fixed point that add up to 0x10000. Each channel is summed, shifted down
// 16 and clamped to its mask. Example: two taps of 31 and 0, each weighted 0x8000, give 15.
uint32_t BlendTaps(const ChannelSet& cs, const uint32_t t[4], const uint32_t w[4])
{
    uint32_t out = 0;
    for (int i = 0; i < cs.count; ++i) {
        const uint32_t s = cs.shift[i], m = cs.mask[i];
        uint64_t sum = 0;
        for (int k = 0; k < 4; ++k)
            sum += static_cast<uint64_t>((t[k] >> s) & m) * w[k];
        uint32_t c = static_cast<uint32_t>(sum >> 16);
        if (c > m)
            c = m;
        out |= c << s;
    }
    return out;
}

}  // namespace

void ssTexture::Resample(int fromWidth, int fromHeight, int toWidth, int toHeight)
{
    const int bytes = BytesPerPixel();
    // Any invalid argument, or a texture with no pixels, returns with the texture unchanged.
    if (!m_Pixels || bytes == 0 || fromWidth <= 0 || fromHeight <= 0 || toWidth <= 0 ||
        toHeight <= 0 || m_Width == 0 || m_Height == 0)
        return;
    const uint64_t W = m_Width, H = m_Height;
    // The ratio is applied to the stored size in 16.16 fixed point: W=640, from 320, to 240 gives
    // (640<<16)/320 = 131072, then 131072*240>>16 = 480.
    const uint64_t newW64 = (((W << 16) / static_cast<uint64_t>(fromWidth)) *
                             static_cast<uint64_t>(toWidth)) >> 16;
    const uint64_t newH64 = (((H << 16) / static_cast<uint64_t>(fromHeight)) *
                             static_cast<uint64_t>(toHeight)) >> 16;
    // A result of 0, one above 0xFFFF, or too many pixels leaves the texture as it was.
    if (newW64 == 0 || newH64 == 0 || newW64 > 0xFFFF || newH64 > 0xFFFF ||
        newW64 * newH64 > ssImageFile::kMaxImagePixels)
        return;
    const int newW = static_cast<int>(newW64), newH = static_cast<int>(newH64);
    if (newW == m_Width && newH == m_Height)
        return;

    // The blend works in the pixel form of the format itself, so 32-bit and
    // 8-bit images keep their channels.
    const ChannelSet* cs = nullptr;
    switch (m_Format) {
    case ssTexFmtArgb4444: cs = &kCh4444; break;
    case ssTexFmtSurface: cs = Is444() ? &kCh444 : &kCh565; break;
    case ssTexFmtRgb565: cs = &kCh565; break;
    case ssTexFmtBgr24: cs = &kCh888; break;
    case ssTexFmtAlpha8: cs = &kCh8; break;
    case ssTexFmtPal8:
    case ssTexFmtShade8: cs = nullptr; break;     // indices and shades: nearest
    // A 4-byte format not listed above blends all four bytes; any other size falls back to nearest
    // sampling.
    default: cs = bytes == 4 ? &kCh8888 : nullptr; break;
    }

    uint8_t* out = new (std::nothrow) uint8_t[static_cast<size_t>(newW) * newH * bytes];
    if (!out)
        return;
    // Source pixels per output pixel, in 16.16 fixed point: 640 to 480 gives 87381, about 1.333.
    const uint32_t stepX = static_cast<uint32_t>((W << 16) / static_cast<uint64_t>(newW));
    const uint32_t stepY = static_cast<uint32_t>((H << 16) / static_cast<uint64_t>(newH));
    const int lastX = m_Width - 1, lastY = m_Height - 1;
    uint32_t py = 0;
    for (int y = 0; y < newH; ++y, py += stepY) {
        // The integer part is clamped to the last row so that accumulated steps cannot read past
        // the image.
        int iy = static_cast<int>(py >> 16);
        if (iy > lastY)
            iy = lastY;
        const uint32_t fy = py & 0xFFFF;
        // At the last row or column the second tap repeats the edge pixel.
        const int iy1 = iy < lastY ? iy + 1 : iy;
        uint32_t px = 0;
        for (int x = 0; x < newW; ++x, px += stepX) {
            int ix = static_cast<int>(px >> 16);
            if (ix > lastX)
                ix = lastX;
            const uint32_t fx = px & 0xFFFF;
            const int ix1 = ix < lastX ? ix + 1 : ix;
            auto at = [&](int cx, int cy) {
                return LoadPixel(m_Pixels + (static_cast<size_t>(cy) * m_Width + cx) * bytes,
                                 bytes);
            };
            const uint32_t taps[4] = {at(ix, iy), at(ix1, iy), at(ix, iy1), at(ix1, iy1)};
            uint32_t v;
            if (cs) {
                const uint32_t gx = 0x10000 - fx, gy = 0x10000 - fy;
                uint32_t w[4];
                // Example: fx = fy = 0x8000 makes every weight 0x4000, an even mix of the four
                // taps.
                w[0] = static_cast<uint32_t>((uint64_t{gx} * gy) >> 16);
                w[1] = static_cast<uint32_t>((uint64_t{fx} * gy) >> 16);
                w[2] = static_cast<uint32_t>((uint64_t{gx} * fy) >> 16);
                // The weights sum to exactly 1.0, so an even area keeps its
                // value.
                w[3] = 0x10000 - w[0] - w[1] - w[2];
                v = BlendTaps(*cs, taps, w);
                if (v == 0 && taps[1] != 0 && taps[2] != 0 && taps[3] != 0)
                    v = 1;
            } else {
                // Nearest sampling takes the top-left tap.
                v = taps[0];
            }
            StorePixel(out + (static_cast<size_t>(y) * newW + x) * bytes, v, bytes);
        }
    }
    if (!m_ExternalPixels)
        delete[] m_Pixels;
    m_Pixels = out;
    m_ExternalPixels = 0;
    m_Width = static_cast<uint16_t>(newW);
    m_Height = static_cast<uint16_t>(newH);
    // The new buffer is owned, and the stored size and its log2 follow the new dimensions.
    m_Log2Width = IntLog2(m_Width);
    // The logical size follows (exchanged when the pixels are turned).
    m_LoadedWidth = static_cast<uint16_t>(m_Turned ? newH : newW);
    m_LoadedHeight = static_cast<uint16_t>(m_Turned ? newW : newH);
}
