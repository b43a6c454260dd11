// The asset builder's canvas, text painter and image-file writers.
#include "tools/cqx-assets/ImageWriters.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "gfx/ImageFormats.h"
#include "platform/Platform.h"

namespace assets {

namespace {

// Hermite ease between e0 and e1: x is clamped to a 0-1 fraction t and shaped as t*t*(3-2t), flat
// at both ends. For example, e0=0, e1=10, x=5 gives t=0.5 and a result of 0.5, while any x past e1
// gives 1.
float SmoothStep(float e0, float e1, float x)
{
    const float t = Clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

// Clamps, then rounds to the nearest of 0-255, so 0.5 becomes 127.5 and then 128, and out-of-range
// values pin to 0 or 255.
uint32_t To8(float v) { return static_cast<uint32_t>(std::lround(Clamp01(v) * 255.0f)); }

// The kerning between glyphs `prev` and `gi` in pixels; 0 where either is
// missing or the face has none.
float Kerning(FT_Face face, FT_UInt prev, FT_UInt gi)
{
    FT_Vector k;
    // Glyph index 0 stands for a character the face lacks. FreeType's default kerning mode returns
    // 26.6 fixed-point pixels, hence the division by 64.
    if (prev == 0 || gi == 0 || FT_Get_Kerning(face, prev, gi, FT_KERNING_DEFAULT, &k) != 0)
        return 0;
    return static_cast<float>(k.x) / 64.0f;
}

}  // namespace

Rgba Mix(const Rgba& a, const Rgba& b, float t)
{
    // Linear per-channel blend including alpha; t is not clamped here, so callers clamp when
    // needed.
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

Rgba Hex(uint32_t rgb, float alpha)
{
    // Takes the low 24 bits as R, G, B bytes, e.g. 0xFF8000 gives r=1, g=128/255≈0.502, b=0.
    return {static_cast<float>((rgb >> 16) & 255) / 255.0f,
            static_cast<float>((rgb >> 8) & 255) / 255.0f, static_cast<float>(rgb & 255) / 255.0f,
            alpha};
}

// ---- Canvas -------------------------------------------------------------------------

Canvas::Canvas(int width, int height, Rgba fill)
    : m_Width(width), m_Height(height), m_Px(static_cast<size_t>(width) * height, fill)
{
}

void Canvas::Blend(int x, int y, const Rgba& c, float coverage)
{
    // Off-canvas pixels are ignored silently, which lets the shape fills and text draw partly
    // outside the canvas.
    if (x < 0 || y < 0 || x >= m_Width || y >= m_Height)
        return;
    // Effective opacity is coverage times the colour's own alpha, so a translucent colour stays
    // translucent even at full coverage.
    const float a = Clamp01(coverage) * c.a;
    if (a <= 0)
        return;
    Rgba& d = At(x, y);
    // Colour is interpolated toward c by a, while alpha is accumulated "over"-style: starting from
    // d.a=0, two blends at a=0.5 give 0.5 and then 0.75.
    d.r += (c.r - d.r) * a;
    d.g += (c.g - d.g) * a;
    d.b += (c.b - d.b) * a;
    d.a = d.a + (1 - d.a) * a;
}

void Canvas::VerticalGradient(const std::vector<std::pair<float, Rgba>>& stops)
{
    if (stops.empty())
        return;
    for (int y = 0; y < m_Height; ++y) {
        // Row position from 0 at the top row to 1 at the bottom row; a one-row canvas uses 0 to
        // avoid dividing by zero.
        const float t = m_Height > 1 ? static_cast<float>(y) / static_cast<float>(m_Height - 1) : 0;
        Rgba c = stops.front().second;
        // Stops are walked in order, so positions are taken as ascending. With stops 0, 0.6 and 1
        // and t=0.9, the second stop is passed over and the third gives u=(0.9-0.6)/0.4=0.75. A t
        // beyond the last stop keeps the last colour.
        for (size_t i = 1; i < stops.size(); ++i) {
            if (t <= stops[i].first) {
                const float span = stops[i].first - stops[i - 1].first;
                // Two stops at the same position give span 0, so the earlier colour is used.
                const float u = span > 0 ? (t - stops[i - 1].first) / span : 0;
                c = Mix(stops[i - 1].second, stops[i].second, Clamp01(u));
                break;
            }
            c = stops[i].second;
        }
        for (int x = 0; x < m_Width; ++x)
            At(x, y) = c;
    }
}

void Canvas::RadialGlow(float cx, float cy, float radius, const Rgba& c, float strength)
{
    for (int y = 0; y < m_Height; ++y) {
        for (int x = 0; x < m_Width; ++x) {
            // Distances are measured from pixel centres, hence the +0.5.
            const float dx = static_cast<float>(x) + 0.5f - cx;
            const float dy = static_cast<float>(y) + 0.5f - cy;
            const float d = std::sqrt(dx * dx + dy * dy);
            // Weight is strength at the centre and falls to 0 at radius; beyond the radius
            // SmoothStep returns 1 and the pixel is skipped.
            const float w = (1.0f - SmoothStep(0, radius, d)) * strength;
            if (w > 0)
                Blend(x, y, c, w);
        }
    }
}

void Canvas::FillDisc(float cx, float cy, float r, const Rgba& c, float feather)
{
    // The scan box covers the disc plus its feather and is clipped to the canvas, so only nearby
    // pixels are visited.
    const int x0 = std::max(0, static_cast<int>(std::floor(cx - r - feather)));
    const int x1 = std::min(m_Width - 1, static_cast<int>(std::ceil(cx + r + feather)));
    const int y0 = std::max(0, static_cast<int>(std::floor(cy - r - feather)));
    const int y1 = std::min(m_Height - 1, static_cast<int>(std::ceil(cy + r + feather)));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - cx;
            const float dy = static_cast<float>(y) + 0.5f - cy;
            const float d = std::sqrt(dx * dx + dy * dy);
            // Coverage is 0.5 exactly on the circle; with feather 1 it is full at distances up to
            // r-0.5 and zero from r+0.5 on.
            const float cov = Clamp01((r - d) / feather + 0.5f);
            if (cov > 0)
                Blend(x, y, c, cov);
        }
    }
}

void Canvas::FillRoundRect(float x0, float y0, float x1, float y1, float radius, const Rgba& c,
                           float feather)
{
    const int ix0 = std::max(0, static_cast<int>(std::floor(x0 - feather)));
    const int ix1 = std::min(m_Width - 1, static_cast<int>(std::ceil(x1 + feather)));
    const int iy0 = std::max(0, static_cast<int>(std::floor(y0 - feather)));
    const int iy1 = std::min(m_Height - 1, static_cast<int>(std::ceil(y1 + feather)));
    // Half extents and centre of the box; the loop folds each pixel into one quadrant by taking
    // the absolute offset from the centre.
    const float hx = (x1 - x0) / 2, hy = (y1 - y0) / 2;
    const float cx = x0 + hx, cy = y0 + hy;
    for (int y = iy0; y <= iy1; ++y) {
        for (int x = ix0; x <= ix1; ++x) {
            // Signed distance to the rounded box.
            const float px = std::fabs(static_cast<float>(x) + 0.5f - cx) - (hx - radius);
            const float py = std::fabs(static_cast<float>(y) + 0.5f - cy) - (hy - radius);
            const float ox = std::max(px, 0.0f), oy = std::max(py, 0.0f);
            // Signed distance: positive outside, negative inside the inner box shrunk by radius.
            // After subtracting radius, the corners come out as quarter circles.
            const float d = std::sqrt(ox * ox + oy * oy) + std::min(std::max(px, py), 0.0f) - radius;
            // Like FillDisc, the edge itself gets 0.5 coverage and feather sets the width of the
            // ramp.
            const float cov = Clamp01(0.5f - d / feather);
            if (cov > 0)
                Blend(x, y, c, cov);
        }
    }
}

void Canvas::FillRect(int x0, int y0, int x1, int y1, const Rgba& c)
{
    // The range is half-open in both axes (x1 and y1 are excluded) and is clipped to the canvas.
    // Filling goes through Blend, so the colour's alpha still applies.
    for (int y = std::max(0, y0); y < std::min(m_Height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(m_Width, x1); ++x)
            Blend(x, y, c, 1.0f);
}

void Canvas::Vignette(float edge)
{
    const float cx = static_cast<float>(m_Width) / 2, cy = static_cast<float>(m_Height) / 2;
    // The centre-to-corner distance normalises t, so t reaches about 1 only at the corners.
    const float maxD = std::sqrt(cx * cx + cy * cy);
    for (int y = 0; y < m_Height; ++y) {
        for (int x = 0; x < m_Width; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - cx, dy = static_cast<float>(y) + 0.5f - cy;
            const float t = std::sqrt(dx * dx + dy * dy) / maxD;
            // There is no darkening for t up to 0.35; the factor falls smoothly to `edge` at the
            // corners. Alpha is left unchanged.
            const float k = 1.0f - (1.0f - edge) * SmoothStep(0.35f, 1.0f, t);
            Rgba& p = At(x, y);
            p.r *= k;
            p.g *= k;
            p.b *= k;
        }
    }
}

std::vector<uint32_t> Canvas::Argb() const
{
    std::vector<uint32_t> out(m_Px.size());
    for (size_t i = 0; i < m_Px.size(); ++i) {
        const Rgba& p = m_Px[i];
        // Packs alpha, red, green and blue bytes high to low, in the same row-major order as m_Px.
        out[i] = (To8(p.a) << 24) | (To8(p.r) << 16) | (To8(p.g) << 8) | To8(p.b);
    }
    return out;
}

// ---- Text -----------------------------------------------------------------------------

TextPainter::TextPainter()
{
    FT_Library lib = nullptr;
    // On failure m_Library stays null, and every later SetFace returns false.
    if (FT_Init_FreeType(&lib) == 0)
        m_Library = lib;
}

TextPainter::~TextPainter()
{
    if (m_Face)
        FT_Done_Face(static_cast<FT_Face>(m_Face));
    if (m_Library)
        FT_Done_FreeType(static_cast<FT_Library>(m_Library));
}

bool TextPainter::SetFace(const std::string& path, int pixelSize)
{
    if (!m_Library)
        return false;
    // The old face is released before the new one opens, so after a failed open the painter has no
    // face and Measure and Draw do nothing.
    if (m_Face) {
        FT_Done_Face(static_cast<FT_Face>(m_Face));
        m_Face = nullptr;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(static_cast<FT_Library>(m_Library), path.c_str(), 0, &face) != 0) {
        std::fprintf(stderr, "cqx-assets: cannot open the font %s\n", path.c_str());
        return false;
    }
    // A width of 0 tells FreeType to use the same value as the height.
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
    m_Face = face;
    m_Size = pixelSize;
    return true;
}

float TextPainter::Measure(const std::u16string& text, float tracking) const
{
    FT_Face face = static_cast<FT_Face>(m_Face);
    if (!face)
        return 0;
    float x = 0;
    FT_UInt prev = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const FT_UInt gi = FT_Get_Char_Index(face, text[i]);
        x += Kerning(face, prev, gi);
        // A glyph that fails to load adds its kerning but no advance.
        if (FT_Load_Glyph(face, gi, FT_LOAD_TARGET_LIGHT) == 0)
            x += static_cast<float>(face->glyph->advance.x) / 64.0f;
        // Tracking is added only between letters, so n letters get n-1 gaps.
        if (i + 1 < text.size())
            x += tracking;
        prev = gi;
    }
    return x;
}

void TextPainter::Draw(Canvas& canvas, float x, float y, const std::u16string& text,
                       const Rgba& top, const Rgba& bottom, float tracking) const
{
    FT_Face face = static_cast<FT_Face>(m_Face);
    if (!face)
        return;
    // The gradient spans from 0.74 of the pixel size above the baseline down to the baseline. At
    // size 40 that is y-29.6 to y, so a row at y-14.8 gets t=0.5; descender rows below the
    // baseline clamp to `bottom`.
    const float emTop = y - static_cast<float>(m_Size) * 0.74f;
    const float emBottom = y;
    FT_UInt prev = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const FT_UInt gi = FT_Get_Char_Index(face, text[i]);
        x += Kerning(face, prev, gi);
        if (FT_Load_Glyph(face, gi, FT_LOAD_TARGET_LIGHT | FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot g = face->glyph;
        const FT_Bitmap& bm = g->bitmap;
        // The pen position is rounded to a whole pixel and offset by the glyph's bearing;
        // bitmap_top counts upward, hence the subtraction.
        const int ox = static_cast<int>(std::lround(x)) + g->bitmap_left;
        const int oy = static_cast<int>(std::lround(y)) - g->bitmap_top;
        for (unsigned r = 0; r < bm.rows; ++r) {
            const float t = Clamp01((static_cast<float>(oy) + static_cast<float>(r) - emTop) /
                                    (emBottom - emTop));
            const Rgba c = Mix(top, bottom, t);
            for (unsigned k = 0; k < bm.width; ++k) {
                // Rows are pitch bytes apart, which can exceed the bitmap's width.
                const uint8_t a = bm.buffer[static_cast<int>(r) * bm.pitch + static_cast<int>(k)];
                if (a)
                    canvas.Blend(ox + static_cast<int>(k), oy + static_cast<int>(r), c,
                                 static_cast<float>(a) / 255.0f);
            }
        }
        x += static_cast<float>(g->advance.x) / 64.0f + tracking;
        prev = gi;
    }
}

void TextPainter::DrawCentred(Canvas& canvas, float cx, float y, const std::u16string& text,
                              const Rgba& colour, float tracking) const
{
    const float w = Measure(text, tracking);
    // floor keeps the start on a whole pixel. Passing one colour for both top and bottom means no
    // gradient.
    Draw(canvas, std::floor(cx - w / 2), y, text, colour, colour, tracking);
}

std::string DejaVuPath(const char* file)
{
    return std::string("/usr/share/fonts/truetype/dejavu/") + file;
}

// ---- Files ----------------------------------------------------------------------------

std::vector<uint8_t> TgaFromCanvas(const Canvas& c, int bits, bool rle)
{
    const std::vector<uint32_t> px = c.Argb();
    return ssImageFile::EncodeTga(px.data(), c.Width(), c.Height(), bits, rle);
}

bool AddMember(ArkWriter& ark, const std::string& name, std::vector<uint8_t> data)
{
    // An empty buffer is taken to mean the encoder produced nothing.
    if (data.empty()) {
        std::fprintf(stderr, "cqx-assets: %s could not be made\n", name.c_str());
        return false;
    }
    // The data is moved into the writer, so the caller's copy is gone either way.
    if (!ark.Add(name, std::move(data))) {
        std::fprintf(stderr, "cqx-assets: %s: %s\n", name.c_str(), ark.Error().c_str());
        return false;
    }
    return true;
}

void Preview(const Canvas& c, const std::string& name, int zoom)
{
    const char* dir = std::getenv("CQX_ASSETS_PREVIEW");
    // The preview runs only when the variable is set and non-empty and zoom is at least 1.
    if (!dir || !*dir || zoom < 1)
        return;
    const std::vector<uint32_t> px = c.Argb();
    const int w = c.Width() * zoom, h = c.Height() * zoom;
    std::vector<uint32_t> big(static_cast<size_t>(w) * h);
    // Nearest-neighbour enlargement: with zoom 2, big pixel (5, 3) takes source pixel (2, 1). The
    // mask clears each word's alpha byte, leaving only the RGB part.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            big[static_cast<size_t>(y) * w + x] =
                px[static_cast<size_t>(y / zoom) * c.Width() + x / zoom] & 0x00FFFFFF;
    plat::WritePng(std::string(dir) + "/" + name + ".png", big.data(), w, h);
}

}  // namespace assets
