// ssFont and ssFontS16: loading ".fnt" files (both forms), text widths,
// drawing straight and turned text into the 16-bit render target, and
// rescaling the glyphs once at load.
#include "gfx/ssFont.h"

#include <cstring>
#include <new>

#include "base/ssStream.h"
#include "gfx/Blend.h"
#include "gfx/ssDisplay.h"

using ssImageFile::FntGlyph;

namespace {

// Font files larger than this are not fonts of ours.
constexpr uint32_t kMaxFontFileBytes = 16u << 20;

}  // namespace

// ---- ssFont -------------------------------------------------------------------------

ssFont::ssFont() = default;

// The base destructor frees the header and its strip; ssFontS16's destructor, which runs first,
// detaches a resampled strip so it is not freed twice here.
ssFont::~ssFont() { FreeGlyphs(); }

// The strip is freed before the header that points to it, and the header pointer is nulled, so a
// second call does nothing.
void ssFont::FreeGlyphs()
{
    if (m_Header) {
        delete[] m_Header->strip;
        delete m_Header;
        m_Header = nullptr;
    }
}

int ssFont::AddRef() { return ++m_RefCount; }

// The count stops at zero and the font is never deleted here; the caller decides what to do with
// the returned count.
int ssFont::Release()
{
    if (m_RefCount > 0)
        --m_RefCount;
    return m_RefCount;
}

// Null when nothing is loaded or the character is outside the table; otherwise the entry at c -
// kFntFirstChar. A glyph of width 0 is still returned.
const FntGlyph* ssFont::Glyph(uint32_t c) const
{
    if (!m_Header || !m_Header->strip || c < ssImageFile::kFntFirstChar ||
        c >= static_cast<uint32_t>(ssImageFile::kFntFirstChar + ssImageFile::kFntGlyphs))
        return nullptr;
    return &m_Header->glyphs[c - ssImageFile::kFntFirstChar];
}

// Returns -1 for a null stream and -2 for any failure after that. The old glyphs are freed first,
// so a failed load leaves the font empty rather than keeping the previous one.
int ssFont::Load(ssStream* stream)
{
    if (!stream)
        return -1;
    FreeGlyphs();
    const uint32_t size = stream->GetSize();
    // Files over 16 MiB get no buffer and so fail with -2. A zero-size stream still gets a
    // one-byte buffer, which then fails the header read because nothing was read into it.
    uint8_t* data = size <= kMaxFontFileBytes ? new (std::nothrow) uint8_t[size ? size : 1]
                                              : nullptr;
    // Only the bytes actually read (`got`) are checked from here on, not the size the stream
    // reported.
    const uint32_t got = (data && size) ? stream->Read(data, size) : 0;
    // The stream is closed on every path once it has been read, whether the load then succeeds or
    // not.
    stream->Close();

    int result = -2;
    ssFontHeader* header = new (std::nothrow) ssFontHeader;
    size_t stripOffset = 0;
    if (data && header && ssImageFile::ReadFntHeader(data, got, *header, stripOffset) &&
        header->height > 0 && header->height <= ssImageFile::kFntMaxHeight &&
        header->rowBytes > 0) {
        const size_t stripBytes = static_cast<size_t>(header->rowBytes) * header->height;
        // The strip must fit in the bytes after its offset; e.g. rowBytes 200 and height 10 need
        // 2000 bytes there.
        bool ok = got - stripOffset >= stripBytes;
        // Every glyph must lie within the strip's rows.
        for (int i = 0; ok && i < ssImageFile::kFntGlyphs; ++i) {
            const FntGlyph& g = header->glyphs[i];
            // A glyph's columns x .. x + width - 1 must lie within a strip row; zero-width glyphs
            // are not checked.
            if (g.width > 0 && static_cast<uint32_t>(g.x) + g.width > header->rowBytes)
                ok = false;
        }
        if (ok) {
            header->strip = new (std::nothrow) uint8_t[stripBytes];
            if (header->strip) {
                std::memcpy(header->strip, data + stripOffset, stripBytes);
                // Ownership passes to m_Header; clearing `header` keeps the delete below from
                // freeing it.
                m_Header = header;
                header = nullptr;
                // Spacing is height / 12 but at least 1, and a space is height / 3 wide; e.g.
                // height 30 gives 2 and 10, height 8 gives 1 and 2.
                m_Spacing = m_Header->height / 12 < 1 ? 1 : m_Header->height / 12;
                m_SpaceWidth = m_Header->height / 3;
                result = 0;
            }
        }
    }
    delete header;
    delete[] data;
    return result;
}

// Each glyph adds its width plus the spacing, a space adds space width plus spacing, and
// characters without a glyph add nothing. With spacing 2, space 8, and glyphs of widths 10 and 12,
// "A B" measures 12 + 10 + 14 = 36.
int ssFont::GetTextWidth(const char16_t* text) const
{
    int width = 0;
    if (!text)
        return 0;
    for (; *text; ++text) {
        if (*text == u' ') {
            width += m_Spacing + m_SpaceWidth;
        } else if (const FntGlyph* g = Glyph(*text)) {
            width += m_Spacing + g->width;
        }
    }
    return width;
}

// The base font draws nothing; ssFontS16 does the drawing.
int ssFont::DrawText(int, int, uint32_t, uint32_t, const char16_t*, int, const ssRect*, int)
{
    return 0;
}

int ssFont::DrawTextRotated(int, int, uint32_t, uint32_t, const char16_t*, int, const ssRect*,
                            int)
{
    return 0;
}

// ---- ssFontS16 ------------------------------------------------------------------------

ssFontS16::ssFontS16(ssDisplay* display) : m_Display(display)
{
    // Without a display the target depth keeps its default.
    if (display)
        m_TargetBpp = display->m_Bpp;
}

ssFontS16::~ssFontS16()
{
    // The resampled strip replaced the loaded one in the header.
    if (m_Header && m_Header->strip == m_ResampledStrip)
        m_Header->strip = nullptr;
    delete[] m_ResampledStrip;
    m_ResampledStrip = nullptr;
}

int ssFontS16::Load(ssStream* stream) { return Load(stream, 1.0f, 1.0f); }

int ssFontS16::Load(ssStream* stream, float scaleX, float scaleY)
{
    // ssFont::Load frees header->strip, so a strip owned by m_ResampledStrip is detached first and
    // freed here instead.
    if (m_Header && m_Header->strip == m_ResampledStrip)
        m_Header->strip = nullptr;
    delete[] m_ResampledStrip;
    m_ResampledStrip = nullptr;
    const int result = ssFont::Load(stream);
    if (result != 0)
        return result;
    // This font sets its own spacing to 0 after the base load, so glyphs touch unless the
    // resampled widths leave gaps.
    m_Spacing = 0;
    m_SpaceWidth = m_Header->height / 3;
    if (!(scaleX == 1.0f && scaleY == 1.0f))
        ResampleGlyphs(scaleX, scaleY);
    return 0;
}

namespace {

// Where a font may write: the render target (16-bit only) cut to the clip.
struct TextTarget {
    uint8_t* pixels = nullptr;
    int32_t pitch = 0;
    ssRect clip = {0, 0, 0, 0};     // exclusive, inside the target
    bool is444 = false;

    uint16_t* At(int x, int y) const
    {
        return reinterpret_cast<uint16_t*>(pixels + static_cast<ptrdiff_t>(y) * pitch) + x;
    }
    bool Inside(int x, int y) const
    {
        return x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
    }
};

// Fails for no display, no pixels, a target that is not 16-bit, or a pitch under 2. The width is
// capped at pitch / 2 pixels so no row is written past its pitch. With clip (-5, 0, 500, 300) on a
// 320 x 240 target, the result is (0, 0, 320, 240). Also false when the clip ends up empty.
bool MakeTarget(const ssDisplay* d, const ssRect* clip, TextTarget& t)
{
    if (!d || !d->m_RenderPixels || d->m_RenderBpp != 16 || d->m_RenderPitch < 2)
        return false;
    t.pixels = static_cast<uint8_t*>(d->m_RenderPixels);
    t.pitch = d->m_RenderPitch;
    t.is444 = d->m_Bpp == 12;
    int32_t w = d->m_RenderWidth;
    if (w > t.pitch / 2)
        w = t.pitch / 2;
    const ssRect c = clip ? *clip : *d->GetClipRect();
    // The clip rectangles of the display are physical and exclusive; the
    // target's own edges are always a limit as well.
    t.clip.left = c.left > 0 ? c.left : 0;
    t.clip.top = c.top > 0 ? c.top : 0;
    t.clip.right = c.right < w ? c.right : w;
    t.clip.bottom = c.bottom < d->m_RenderHeight ? c.bottom : d->m_RenderHeight;
    return t.clip.left < t.clip.right && t.clip.top < t.clip.bottom;
}

}  // namespace

// Each glyph is drawn as height rows of gw + m_Spacing columns, with every pixel tested against
// the clip. Coverage bytes are shifted down to 0-31 opacities for BlendPixel, so a byte of 200
// blends at 25. Bytes below 8 count as empty and take the background when fillBack is set. The
// return value is always 0.
int ssFontS16::DrawText(int x, int y, uint32_t colour, uint32_t backColour, const char16_t* text,
                        int fillBack, const ssRect* clip, int mirrored)
{
    TextTarget t;
    if (!text || !m_Header || !m_Header->strip || !MakeTarget(m_Display, clip, t))
        return 0;
    const uint16_t fg = static_cast<uint16_t>(colour);
    const uint16_t bg = static_cast<uint16_t>(backColour);
    // The step applies to both axes: mirrored text runs right to left and its rows go upwards.
    const int step = mirrored ? -1 : 1;
    const int h = m_Header->height;
    const int rowBytes = m_Header->rowBytes;
    for (; *text; ++text) {
        if (*text == u' ') {
            x += step * m_SpaceWidth;
            continue;
        }
        const FntGlyph* g = Glyph(*text);
        // A missing glyph does not advance x either.
        if (!g)
            continue;       // no table entry: nothing drawn
        const int gw = g->width;
        for (int r = 0; r < h; ++r) {
            const int py = y + step * r;
            const uint8_t* cover = m_Header->strip + static_cast<size_t>(r) * rowBytes + g->x;
            for (int k = 0; k < gw + m_Spacing; ++k) {
                const int px = x + step * k;
                if (!t.Inside(px, py))
                    continue;
                uint16_t* p = t.At(px, py);
                // Columns in the spacing gap past the glyph have no coverage, so they only take
                // the background.
                const uint32_t a = k < gw ? cover[k] >> 3 : 0;
                if (a)
                    *p = BlendPixel(t.is444, *p, fg, a);
                else if (fillBack)
                    *p = bg;
            }
        }
        x += step * (gw + m_Spacing);
    }
    return 0;
}

int ssFontS16::DrawTextRotated(int x, int y, uint32_t colour, uint32_t backColour,
                               const char16_t* text, int fillBack, const ssRect* clip,
                               int mirrored)
{
    TextTarget t;
    if (!text || !m_Header || !m_Header->strip || !MakeTarget(m_Display, clip, t))
        return 0;
    const uint16_t fg = static_cast<uint16_t>(colour);
    const uint16_t bg = static_cast<uint16_t>(backColour);
    // Glyph rows run along x, columns against y (upwards); mirrored the
    // other way round (downwards).
    const int rowStep = mirrored ? -1 : 1;
    const int colStep = mirrored ? 1 : -1;
    const int h = m_Header->height;
    const int rowBytes = m_Header->rowBytes;
    for (; *text; ++text) {
        if (*text == u' ') {
            // Turned text advances along y; unmirrored it moves up the screen.
            y += colStep * m_SpaceWidth;
            continue;
        }
        const FntGlyph* g = Glyph(*text);
        if (!g)
            continue;
        const int gw = g->width;
        for (int r = 0; r < h; ++r) {
            const int px = x + rowStep * r;
            const uint8_t* cover = m_Header->strip + static_cast<size_t>(r) * rowBytes + g->x;
            for (int k = 0; k < gw + m_Spacing; ++k) {
                const int py = y + colStep * k;
                if (!t.Inside(px, py))
                    continue;
                uint16_t* p = t.At(px, py);
                const uint32_t a = k < gw ? cover[k] : 0;
                // Any coverage blends (bytes 1-7 at opacity 0 leave the
                // pixel); only empty pixels take the background.
                if (a)
                    *p = BlendPixel(t.is444, *p, fg, a >> 3);
                else if (fillBack)
                    *p = bg;
            }
        }
        // The advance is the same as DrawText's, but along y.
        y += colStep * (gw + m_Spacing);
    }
    return 0;
}

// Scales the glyph widths and the height, then rebuilds one packed strip by bilinear sampling in
// 16.16. Any early return leaves the font exactly as it was. Scales outside (0, 16], NaN included,
// are refused.
void ssFontS16::ResampleGlyphs(float scaleX, float scaleY)
{
    if (!m_Header || !m_Header->strip || !(scaleX > 0.0f) || !(scaleY > 0.0f) ||
        scaleX > 16.0f || scaleY > 16.0f)
        return;
    const int oldH = m_Header->height;
    const int oldRow = m_Header->rowBytes;
    // The height is rounded to nearest: height 12 at scale 1.5 gives 18.
    const int newH = static_cast<int>(static_cast<float>(oldH) * scaleY + 0.5f);
    if (newH < 1 || newH > ssImageFile::kFntMaxHeight)
        return;

    // New widths, the truncated fractions carried on from glyph to glyph.
    FntGlyph glyphs[ssImageFile::kFntGlyphs];
    float carry = 0.0f;
    uint32_t total = 0;
    // The fractions dropped from widths add up in `carry`, and each time carry exceeds 1 the glyph
    // gets a column more. Three widths of 5 at 1.5 become 7, 7 and 8: the carry goes 0.5, 1.0 (not
    // above 1), then 1.5.
    for (int i = 0; i < ssImageFile::kFntGlyphs; ++i) {
        const float w = static_cast<float>(m_Header->glyphs[i].width) * scaleX;
        int nw = static_cast<int>(w);
        carry += w - static_cast<float>(nw);
        if (carry > 1.0f) {
            ++nw;
            carry -= 1.0f;
        }
        // Glyphs are packed side by side in table order; their old x offsets are not kept.
        glyphs[i].x = static_cast<uint16_t>(total);
        glyphs[i].width = static_cast<uint16_t>(nw);
        total += static_cast<uint32_t>(nw);
        if (total > 0xFFFF)
            return;     // the strip's row length would not fit its field
    }
    if (total == 0)
        return;

    // The strip is zero-filled, so rows of glyphs of width 0 stay empty.
    uint8_t* strip = new (std::nothrow) uint8_t[static_cast<size_t>(total) * newH]();
    if (!strip)
        return;
    // The source distance per target pixel in 16.16: scale 2 gives 32768, half a source pixel.
    const uint32_t stepX = static_cast<uint32_t>(65536.0f / scaleX);
    const uint32_t stepY = static_cast<uint32_t>(65536.0f / scaleY);
    const uint8_t* old = m_Header->strip;
    for (int i = 0; i < ssImageFile::kFntGlyphs; ++i) {
        const int gx = m_Header->glyphs[i].x, gw = m_Header->glyphs[i].width;
        // Coverage of the old glyph; 0 right of its last column and below
        // its last row.
        auto at = [&](uint32_t cx, uint32_t cy) -> uint32_t {
            if (cx >= static_cast<uint32_t>(gw) || cy >= static_cast<uint32_t>(oldH))
                return 0;
            return old[static_cast<size_t>(cy) * oldRow + gx + cx];
        };
        for (int ny = 0; ny < newH; ++ny) {
            const uint32_t py = static_cast<uint32_t>(ny) * stepY;
            const uint32_t iy = py >> 16, fy = py & 0xFFFF;
            for (int nx = 0; nx < glyphs[i].width; ++nx) {
                const uint32_t px = static_cast<uint32_t>(nx) * stepX;
                const uint32_t ix = px >> 16, fx = px & 0xFFFF;
                const uint64_t fx64 = fx, fy64 = fy;
                const uint64_t gxw = 0x10000 - fx64, gyw = 0x10000 - fy64;
                // The two 16-bit weights multiply to a 32-bit fraction, so the sum is the value
                // times 2^32. At fx = fy = 0x8000, four taps of 100 each weigh 2^30 and give
                // exactly 100 after the shift.
                const uint64_t sum = at(ix, iy) * gxw * gyw + at(ix + 1, iy) * fx64 * gyw +
                                     at(ix, iy + 1) * gxw * fy64 +
                                     at(ix + 1, iy + 1) * fx64 * fy64;
                uint64_t v = sum >> 32;
                if (v > 255)
                    v = 255;
                strip[static_cast<size_t>(ny) * total + glyphs[i].x + nx] =
                    static_cast<uint8_t>(v);
            }
        }
    }

    // The space width is scaled and almost truncated; e.g. 10 at scale 1.5 gives 15.
    m_SpaceWidth = static_cast<int32_t>(static_cast<float>(m_SpaceWidth) * scaleX + 0.00005f);
    std::memcpy(m_Header->glyphs, glyphs, sizeof glyphs);
    m_Header->height = static_cast<uint16_t>(newH);
    m_Header->rowBytes = static_cast<uint16_t>(total);
    // The loaded strip is freed here; a strip from an earlier resample is freed on the next line
    // instead, so neither is freed twice.
    if (m_Header->strip != m_ResampledStrip)
        delete[] m_Header->strip;
    delete[] m_ResampledStrip;
    m_ResampledStrip = strip;
    m_Header->strip = strip;
}
