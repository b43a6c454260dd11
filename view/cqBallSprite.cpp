/*
 * Builds and draws one ball sprite. SetResources stores the display and textures, and it must come
 * before Init, because Init creates the vertex buffers only when a display is set. Init builds the
 * number patch, stripe rings and shadow quad in model space, and it builds the shade table when
 * the sprite owns one. Draw fills the display's 8-bit buffer with a material value, rasterises the
 * patch and band into that buffer, then has DrawDisc shade the disc from m_Shade. SaveBackground
 * and RestoreBackground copy the screen rectangle to and from the display's scratch arena. This
 * file reads the fixed-point position, the radius and the matrices but never sets them.
 */
#include "view/cqBallSprite.h"

#include <algorithm>
#include <cstring>

#include "base/FixedMath.h"
#include "gfx/ssDisplayS16.h"
#include "gfx/ssTexture.h"
#include "view/cqViewUtil.h"

namespace {

// Grid values of the number patch in 1/32 radius, and their texels.
constexpr int kGrid[4] = {-20, -9, 9, 20};
// Texel offsets inside one 32-texel cell of the number texture, paired index by index with kGrid.
constexpr int kGridTexel[4] = {0, 9, 21, 31};
// Grid order of the 16 patch vertices as (x index, y index).
constexpr int kPatchOrder[16][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {2, 0}, {2, 1}, {3, 1}, {3, 0},
                                    {0, 2}, {0, 3}, {1, 3}, {1, 2}, {2, 2}, {2, 3}, {3, 3}, {3, 2}};
// Each quad lists four of the 16 vertices in kPatchOrder order. For example, quad 0 uses grid
// points (0,0), (0,1), (1,1) and (1,0), which is the top-left cell.
constexpr uint16_t kPatchQuads[9][4] = {{0, 1, 2, 3},   {1, 8, 11, 2},   {8, 9, 10, 11},
                                        {3, 2, 5, 4},   {2, 11, 12, 5},  {11, 10, 13, 12},
                                        {4, 5, 6, 7},   {5, 12, 15, 6},  {12, 13, 14, 15}};
// Segment counts of the three stripe band detail levels; StripeSegments picks one.
constexpr int kSegments[3] = {6, 8, 14};

}  // namespace

cqBallSprite::cqBallSprite()
{
    ssDisplay::SetIdentity(&m_ShadowMatrix);
    ssDisplay::SetIdentity(&m_ModelMatrix);
}

cqBallSprite::~cqBallSprite() = default;

void cqBallSprite::SetResources(ssDisplay* display, ssTexture* numbers, ssTexture* shadow,
                                ssTexture* lightMap)
{
    m_Display = display;
    m_Numbers = numbers;
    m_ShadowTexture = shadow;
    m_LightMap = lightMap;
    // With a null display the frame size keeps its previous values.
    if (display) {
        m_FrameWidth = display->m_Width;
        m_FrameHeight = display->m_Height;
    }
}

// Worked values: a radius of 5 gives d = 9 and 6 segments, radii 6 to 15 give 8 segments, and a
// radius of 16 or more gives 14.
int cqBallSprite::StripeSegments(int roundedRadius)
{
    const int d = roundedRadius + 4;
    return kSegments[std::min(d / 10, 2)];
}

void cqBallSprite::Init(int number, int x, int y, int radius, int r, int g, int b)
{
    m_Number = static_cast<int16_t>(number);
    // Balls 0-8, and any ball whose table was not shared beforehand, get their own table. A stripe
    // keeps the pointer set by ShareShadeTable.
    if (number <= 8 || !m_Shade) {
        m_OwnShade = std::make_unique<uint16_t[]>(kShadeEntries);
        m_Shade = m_OwnShade.get();
    }
    if (number == 0)
        r = g = b = 255;
    // 8-bit to 5:6:5 components, so 255 becomes 31, 63 and 31.
    m_Colour[0] = static_cast<uint8_t>(r >> 3);
    m_Colour[1] = static_cast<uint8_t>(g >> 2);
    m_Colour[2] = static_cast<uint8_t>(b >> 3);
    m_X = x;
    m_Y = y;
    m_Radius = radius;

    // Number patch: two 4 x 4 grids on a sphere just outside the ball.
    const int32_t cellU = (number % 4) * 32, cellV = (number / 4) * 32;
    int32_t texU[16], texV[16];
    for (int k = 0; k < 16; ++k) {
        const int gx = kPatchOrder[k][0], gy = kPatchOrder[k][1];
        // 1/32 of a radius in 16.16 is 2048, so -20 becomes -40960.
        const int32_t px = kGrid[gx] * 2048, py = kGrid[gy] * 2048;   // 1/32 radius in 16.16
        const uint64_t K = 0x11FFFFFFFull;
        const uint64_t sq = static_cast<uint64_t>(SquareS64(px)) + static_cast<uint64_t>(SquareS64(py));
        // The subtraction is clamped at zero so that a point past the sphere gets z = 0 instead of
        // a wrapped unsigned value.
        const int32_t z = static_cast<int32_t>(Sqrt64(K > sq ? K - sq : 0));
        m_Patch[k] = cqVertexAt(px, py, -z);
        // The second grid is mirrored in x and lies at +z, so the number shows on two opposite
        // sides. Vertex k and vertex 16 + k share the same texels.
        m_Patch[16 + k] = cqVertexAt(-px, py, z);
        texU[k] = (kGridTexel[gx] + cellU) << 16;
        texV[k] = (kGridTexel[gy] + cellV) << 16;
    }
    // Side 1 reuses the same nine quads, shifted by 16 into the mirrored grid.
    for (int side = 0; side < 2; ++side)
        for (int q = 0; q < 9; ++q) {
            ssTexQuad& f = m_PatchFaces[side * 9 + q];
            for (int c = 0; c < 4; ++c) {
                const uint16_t k = kPatchQuads[q][c];
                f.index[c] = static_cast<uint16_t>(k + 16 * side);
                f.u[c] = texU[k];
                f.v[c] = texV[k];
            }
        }

    // Stripe bands of 6, 8 and 14 segments.
    for (int b3 = 0; b3 < 3; ++b3) {
        const int s = kSegments[b3];
        for (int i = 0; i < s; ++i) {
            int32_t sc[2];
            SinCos(i * (0x40000 / s), sc);
            const int32_t c = sc[1] >> 14, sn = sc[0] >> 14;
            auto mul = [](int32_t a, int32_t k) {
                return static_cast<int32_t>((static_cast<int64_t>(a) * k) >> 16);
            };
            // Each band has three rings of s vertices: the middle one at z = 0 with a wider scale,
            // and two narrower ones at -0x7000 and +0x7000. That makes 3s vertices, or 42 for the
            // 14-segment band.
            m_Rings[b3][i] = cqVertexAt(-mul(c, 0x11000), -mul(sn, 0x11000), 0);
            m_Rings[b3][s + i] = cqVertexAt(-mul(c, 0xF72E), -mul(sn, 0xF72E), -0x7000);
            m_Rings[b3][2 * s + i] = cqVertexAt(-mul(c, 0xF72E), -mul(sn, 0xF72E), 0x7000);
        }
        // Two quads per segment join the middle ring to each outer ring, giving 2s faces with flat
        // value 31.
        for (int i = 0; i < s; ++i) {
            const uint16_t i0 = static_cast<uint16_t>(i), i1 = static_cast<uint16_t>((i + 1) % s);
            const uint16_t S = static_cast<uint16_t>(s);
            m_RingFaces[b3][2 * i] = {{i0, i1, static_cast<uint16_t>(2 * S + i1), static_cast<uint16_t>(2 * S + i0)},
                                      {31, 31, 31, 31}};
            m_RingFaces[b3][2 * i + 1] = {{i1, i0, static_cast<uint16_t>(S + i0), static_cast<uint16_t>(S + i1)},
                                          {31, 31, 31, 31}};
        }
    }

    // Shadow quad on the cloth.
    const int32_t h = 0x16000;
    // A square of half size h lying at y = ssFxOne, textured across texels 0 to 31 in both
    // directions.
    m_ShadowVertices[0] = cqVertexAt(-h, ssFxOne, -h);
    m_ShadowVertices[1] = cqVertexAt(-h, ssFxOne, h);
    m_ShadowVertices[2] = cqVertexAt(h, ssFxOne, h);
    m_ShadowVertices[3] = cqVertexAt(h, ssFxOne, -h);
    m_ShadowFace = {{0, 3, 2, 1}, {0, 0, 31 << 16, 31 << 16}, {0, 31 << 16, 31 << 16, 0}};

    if (m_Display) {
        // Each buffer is made once and keyed to its array; later Init calls reuse it. The ring
        // buffer is keyed to the 14-segment band, and Draw passes it with whichever band it draws.
        if (!m_PatchBuffer && m_Display->CreateVertexBuffer(32, 0, 0, 0, &m_PatchBuffer) == 0 && m_PatchBuffer)
            m_Display->SetVertexBufferKey(m_PatchBuffer, m_Patch);
        if (!m_ShadowBuffer && m_Display->CreateVertexBuffer(4, 0, 0, 0, &m_ShadowBuffer) == 0 && m_ShadowBuffer)
            m_Display->SetVertexBufferKey(m_ShadowBuffer, m_ShadowVertices);
        if (!m_RingBuffer && m_Display->CreateVertexBuffer(42, 0, 0, 0, &m_RingBuffer) == 0 && m_RingBuffer)
            m_Display->SetVertexBufferKey(m_RingBuffer, m_Rings[2]);
    }
    // A shared table is left to its owner to build.
    if (m_OwnShade)
        BuildShadeTable();
}

void cqBallSprite::BuildShadeTable()
{
    if (!m_Shade)
        return;
    const bool is444 = m_Display && m_Display->BitsPerPixel() == 12;
    const float R = m_Colour[0], G = m_Colour[1], B = m_Colour[2];
    auto pack = [is444](uint32_t r, uint32_t g, uint32_t b, bool highlight) {
        r = std::min(r, 31u);
        g = std::min(g, 63u);
        b = std::min(b, 31u);
        if (is444) {
            if (highlight)
                r = std::min(r, 30u);
            return static_cast<uint16_t>(((r & 0x1E) << 7) | ((g >> 2) << 4) | (b >> 1));
        }
        return static_cast<uint16_t>(r << 11 | g << 5 | b);
    };
    // There are 16 light levels, L = 0, 2, ... 30. Row L/2 holds white and row 16 + L/2 holds the
    // ball colour. Columns 0-223 ramp from black up to the level, and columns 224-255 ramp on
    // towards full white over 11 steps. For example, with L = 30, column 223 gives red 30 and
    // column 235 gives 32, clamped to 31.
    for (int L = 0; L <= 30; L += 2) {
        uint16_t* white = m_Shade + (L / 2) * 256;
        uint16_t* colour = m_Shade + (16 + L / 2) * 256;
        // Colour rows scale the colour by L/31.
        const float s = L / 31.0f;
        const float fl = static_cast<float>(L);
        for (int c = 0; c < 224; ++c) {
            const float f = c / 223.0f;
            white[c] = pack(static_cast<uint32_t>(f * fl), static_cast<uint32_t>(f * 2 * fl),
                            static_cast<uint32_t>(f * fl), false);
            colour[c] = pack(static_cast<uint32_t>(f * R * s), static_cast<uint32_t>(f * G * s),
                             static_cast<uint32_t>(f * B * s), false);
        }
        for (int c = 224; c < 256; ++c) {
            const float f = std::min(1.0f, (c - 224) / 11.0f);
            white[c] = pack(static_cast<uint32_t>(fl + f * (32 - fl)), static_cast<uint32_t>(2 * fl + f * (64 - 2 * fl)),
                            static_cast<uint32_t>(fl + f * (32 - fl)), true);
            colour[c] = pack(static_cast<uint32_t>(R + f * (32 - R * s)), static_cast<uint32_t>(G + f * (64 - G * s)),
                             static_cast<uint32_t>(B + f * (32 - B * s)), true);
        }
    }
}

bool cqBallSprite::Skipped() const
{
    // A ball wholly past the top or left edge (with a margin) or with a radius under 2 is neither
    // drawn nor shadowed.
    return m_X + m_Radius < 4 || m_Y + m_Radius < 4 || m_Radius < 2;
}

uint32_t cqBallSprite::BallBlend565(uint32_t a, uint32_t b, uint32_t t)
{
    // Green is copied into the upper half, leaving gaps between the fields, so one multiply blends
    // all three channels; t runs from 0 (all a) to 32 (all b).
    const uint32_t sa = (a & 0x07E0F81F) | ((a & 0x07E0) << 16);
    const uint32_t sb = (b & 0x07E0F81F) | ((b & 0x07E0) << 16);
    const uint32_t ea = sa & 0x07E0F81F, eb = sb & 0x07E0F81F;
    const uint32_t r = (ea + (((eb - ea) * t) >> 5)) & 0x07E0F81F;
    return (r | (r >> 16)) & 0xFFFF;
}

uint32_t cqBallSprite::BallBlend444(uint32_t a, uint32_t b, uint32_t t)
{
    // The 4:4:4 version moves green to bits 20-23 and halves t into 16ths.
    const uint32_t ea = (a & 0xF0F) | ((a & 0xF0) << 16);
    const uint32_t eb = (b & 0xF0F) | ((b & 0xF0) << 16);
    const uint32_t u = t >> 1;
    const uint32_t r = (ea + (((eb - ea) * u) >> 4)) & 0xF00F0F;
    return (r | (r >> 16)) & 0xFFF;
}

void cqBallSprite::Draw()
{
    auto* d = dynamic_cast<ssDisplayS16*>(m_Display);
    // DrawDisc needs the 16-bit display and its 8-bit material buffer.
    if (!d || Skipped() || !m_Shade || !d->m_Buffer8)
        return;
    d->SetTexture(0, m_Numbers);
    // The cleared square is the rounded radius plus a 4-pixel margin, clamped to the frame.
    const int32_t dd = ((m_RadiusFx + 0x8000) >> 16) + 4;
    const int32_t cx = (m_XFx + 0x8000) >> 16, cy = (m_YFx + 0x8000) >> 16;
    ssRect r = {std::clamp(cx - dd, 0, m_FrameWidth), std::clamp(cy - dd, 0, m_FrameHeight),
                std::clamp(cx + dd, 0, m_FrameWidth), std::clamp(cy + dd, 0, m_FrameHeight)};
    // Solids fill with 31 (the brightest colour row) and stripes with 15 (the brightest white
    // row), while the band is drawn as 31. The order matters: DrawDisc reads what the fill and the
    // primitives leave in m_Buffer8.
    d->FillRect8(d->m_Buffer8, &r, m_Number <= 8 ? 31 : 15, 0);
    d->SetRenderTarget(2, 0, 0, 0, 0);
    d->SetTransform(ssTransformWorld, &m_ModelMatrix);
    if (m_PatchBuffer && m_Numbers)
        d->DrawPrimitive(ssPrimTexQuads, 0, m_Patch, 32, m_PatchFaces, 18, 1, m_PatchBuffer);
    if (m_Number >= 9 && m_RingBuffer) {
        // dd - 4 is the rounded radius, so the band drawn matches the one StripeSegments chooses.
        const int s = StripeSegments(dd - 4);
        const int b = s == kSegments[0] ? 0 : s == kSegments[1] ? 1 : 2;
        d->DrawPrimitive(ssPrimFlatQuads, 0, m_Rings[b], 3 * s, m_RingFaces[b], 2 * s, 1, m_RingBuffer);
    }
    d->SetRenderTarget(1, 0, 0, 0, 0);
    DrawDisc(*d);
}

void cqBallSprite::DrawDisc(ssDisplayS16& d)
{
    const int32_t W = std::min<int32_t>(m_FrameWidth, d.m_RenderWidth);
    const int32_t H = std::min<int32_t>(m_FrameHeight, d.m_RenderHeight);
    auto* px = static_cast<uint16_t*>(d.m_RenderPixels);
    const uint8_t* mat = d.m_Buffer8;
    if (!px || !mat || W <= 0 || H <= 0)
        return;
    const int32_t pitch = d.m_RenderWidth;
    const int64_t r = m_RadiusFx, cx = m_XFx, cy = m_YFx;
    // e = d² - r² is close to 2r(d - r), so T, which is proportional to r, keeps the soft rim at a
    // roughly constant pixel width.
    const int64_t T = (2 * r * 38912) >> 16;
    if (T <= 0)
        return;
    // S = 2^28 / T, so (e * S) >> 24 equals 16e / T. Coverage is then 32 at e = -T, 16 at the edge
    // itself, and 0 at e = T.
    const int64_t S = ((int64_t{4096} << 32) / T) >> 16;
    const int32_t left = static_cast<int32_t>((cx - r + 0x8000) >> 16);
    const int32_t right = static_cast<int32_t>((cx + r + 0x8000) >> 16);
    const int32_t top = static_cast<int32_t>((cy - r + 0x8000) >> 16);
    const int32_t bottom = static_cast<int32_t>((cy + r + 0x8000) >> 16);
    const int32_t span = std::max(1, right - left);
    const int32_t rows = std::max(1, bottom - top);
    const uint8_t* light = nullptr;
    s16::Image lm;
    if (ssTextureImage(m_LightMap, lm) && lm.width == 32 && lm.height == 32 &&
        ssTexFormatBytes(lm.format) == 1)
        light = static_cast<const uint8_t*>(lm.pixels);
    const bool is444 = d.Is444();
    const int64_t r2 = r * r;
    // The light map's column of each pixel column, the same in every row.
    const int32_t j0 = std::max(0, left - 1), j1 = std::min(W - 1, right + 1);
    m_LightColumns.resize(static_cast<size_t>(std::max(0, j1 - j0 + 1)));
    for (int32_t j = j0; j <= j1; ++j)
        m_LightColumns[static_cast<size_t>(j - j0)] =
            static_cast<uint8_t>(std::clamp(static_cast<int>(((j - left) * 32) / span), 0, 31));
    for (int32_t i = std::max(0, top - 1); i <= std::min(H - 1, bottom + 1); ++i) {
        const int64_t dy = (int64_t{i} << 16) - cy;
        // Row i maps onto the light map's 32 rows, so the top row uses row 0 and the bottom row is
        // clamped to 31.
        const int lv = std::clamp(static_cast<int>(((i - top) * 32) / rows), 0, 31);
        uint16_t* row = px + static_cast<ptrdiff_t>(i) * pitch;
        const uint8_t* mrow = mat + static_cast<ptrdiff_t>(i) * pitch;
        for (int32_t j = j0; j <= j1; ++j) {
            const int64_t dx = (int64_t{j} << 16) - cx;
            const int64_t e = (dx * dx + dy * dy - r2 + 0x8000) >> 16;
            // Outside the disc the pixel is left as it is.
            if (e >= T)
                continue;
            const int lu = m_LightColumns[static_cast<size_t>(j - j0)];
            // Without a 32 x 32 one-byte light map, every pixel uses column 160, which lies inside
            // the 0-223 ramp.
            const uint32_t lightValue = light ? light[lv * 32 + lu] : 160;
            // The low 5 bits of the material pick one of the 32 shade rows.
            const uint32_t shade = m_Shade[(mrow[j] & 31) * 256 + lightValue];
            // Fully covered pixels take the shade with no blend.
            if (e <= -T) {
                row[j] = static_cast<uint16_t>(shade);
                continue;
            }
            const int64_t a = e < 0 ? 16 + ((-e * S) >> 24) : 16 - ((e * S) >> 24);
            const uint32_t t = static_cast<uint32_t>(std::clamp<int64_t>(a, 0, 32));
            row[j] = static_cast<uint16_t>(is444 ? BallBlend444(row[j], shade, t) : BallBlend565(row[j], shade, t));
        }
    }
}

void cqBallSprite::DrawShadow()
{
    if (!m_Display || Skipped() || !m_ShadowBuffer)
        return;
    m_Display->SetTexture(0, m_ShadowTexture);
    m_Display->SetTransform(ssTransformWorld, &m_ShadowMatrix);
    // Span mode 2 is used only for the shadow. The number texture is put back afterwards so the
    // sprite's other draws find it bound.
    cqSetSpanMode(m_Display, 2);
    if (m_ShadowTexture)
        m_Display->DrawPrimitive(ssPrimTexQuads, 0, m_ShadowVertices, 4, &m_ShadowFace, 1, 1, m_ShadowBuffer);
    cqSetSpanMode(m_Display, 0);
    m_Display->SetTexture(0, m_Numbers);
}

bool cqBallSprite::SaveBackground()
{
    auto* d = dynamic_cast<ssDisplayS16*>(m_Display);
    // Cleared first so that a failed save leaves RestoreBackground nothing to do.
    m_Saved = nullptr;
    if (!d)
        return false;
    ssRect r = m_SaveRect;
    r.left = std::clamp(r.left, 0, m_FrameWidth);
    r.right = std::clamp(r.right, 0, m_FrameWidth);
    r.top = std::clamp(r.top, 0, m_FrameHeight);
    r.bottom = std::clamp(r.bottom, 0, m_FrameHeight);
    m_SavedRect = r;
    // An empty rectangle counts as success with nothing saved.
    if (r.right <= r.left || r.bottom <= r.top)
        return true;
    // Two bytes per pixel.
    const uint64_t bytes = static_cast<uint64_t>(r.right - r.left) * (r.bottom - r.top) * 2;
    // The arena hands out its start again when full; a block that does not
    // fit is not taken, so saves never overlap.
    if (!d->m_Scratch || d->m_ScratchUsed + bytes >= d->m_ScratchSize)
        return false;
    m_Saved = d->ScratchAlloc(static_cast<uint32_t>(bytes));
    d->SaveRect(m_Saved, &r);
    return true;
}

void cqBallSprite::RestoreBackground()
{
    auto* d = dynamic_cast<ssDisplayS16*>(m_Display);
    if (!d || !m_Saved)
        return;
    // Restores the clamped rectangle that was actually copied. Clearing m_Saved makes a second
    // call do nothing.
    d->RestoreRect(m_Saved, &m_SavedRect);
    m_Saved = nullptr;
}
