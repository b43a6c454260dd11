// Blits of the 16-bit display: same-size copies of images to the render
// target and scaled copies (bilinear for surface pixels, nearest texel for
// 32-bit images blended by their opacity). Rectangles are clipped to the
// target and to the image, so a caller's rounding can never write outside
// the frame or read outside the texture.
#include <algorithm>
#include <cstring>

#include "gfx/ssDisplayS16.h"
#include "gfx/ssTexture.h"

namespace s16 {

bool BlitReadable(int format)
{
    // These five formats are the only ones the blits handle. The surface format is read as 16-bit
    // words, and the other four are read as 32-bit texels and blended. Both the s16 blits and the
    // display methods refuse any other format.
    switch (format) {
    case ssTexFmtSurface:
    case ssTexFmtArgb32:
    case ssTexFmtStoredAlpha:
    case ssTexFmtStoredOpaque:
    case ssTexFmtStored:
        return true;
    default:
        return false;
    }
}

namespace {

bool Usable(const Surface& s, const Image& img)
{
    // Blits draw only onto a 16-bit target, from an image that has pixels, a positive size and a
    // readable format.
    return s.pixels != nullptr && s.bits == 16 && img.pixels != nullptr && img.width > 0 &&
           img.height > 0 && BlitReadable(img.format);
}

const uint16_t* Row16(const Image& img, int y)
{
    // Rows are packed with no padding: row y starts y x width elements in. The product is taken as
    // ptrdiff_t so that it cannot overflow int.
    return static_cast<const uint16_t*>(img.pixels) + static_cast<ptrdiff_t>(y) * img.width;
}
const uint32_t* Row32(const Image& img, int y)
{
    return static_cast<const uint32_t*>(img.pixels) + static_cast<ptrdiff_t>(y) * img.width;
}

// Range [lo, hi) of steps i in [0, n) for which origin + i lies in [0, size).
void Visible(int64_t origin, int64_t n, int64_t size, int64_t& lo, int64_t& hi)
{
    // Example: origin -3, n 10, size 5 gives lo 3 and hi 8, so steps 3 to 7 land on columns 0 to
    // 4. The range is empty when lo >= hi, for example when the origin is at or beyond size.
    lo = std::max<int64_t>(0, -origin);
    hi = std::min<int64_t>(n, size - origin);
}

}  // namespace

void BlitCopy(const Surface& s, const Image& img, int sx, int sy, int dx, int dy, int w, int h,
              bool keyed)
{
    if (!Usable(s, img) || w <= 0 || h <= 0)
        return;
    // Steps i in [0, w) with both the source and the destination inside.
    int64_t x0, x1, y0, y1, a, b;
    Visible(dx, w, s.width, x0, x1);
    Visible(sx, w, img.width, a, b);
    // A step is kept only when both dx+i and sx+i are in range. Example: dx -2, sx 5, w 10, target
    // width 100, image width 8: the destination gives [2,10) and the source gives [0,3), so only
    // step 2 is drawn.
    x0 = std::max(x0, a);
    x1 = std::min(x1, b);
    Visible(dy, h, s.height, y0, y1);
    Visible(sy, h, img.height, a, b);
    y0 = std::max(y0, a);
    y1 = std::min(y1, b);
    if (x0 >= x1 || y0 >= y1)
        return;
    // n is at most w, so it fits in int.
    const int n = static_cast<int>(x1 - x0);
    for (int64_t j = y0; j < y1; ++j) {
        uint16_t* dst = s.Row16(static_cast<int>(dy + j)) + (dx + x0);
        if (img.format == ssTexFmtSurface) {
            const uint16_t* src = Row16(img, static_cast<int>(sy + j)) + (sx + x0);
            // A source word of 0 counts as transparent and leaves the target pixel as it was; the
            // unkeyed path copies 2 bytes a pixel in one memcpy.
            if (keyed) {
                for (int i = 0; i < n; ++i) {
                    if (src[i] != 0)
                        dst[i] = src[i];
                }
            } else {
                std::memcpy(dst, src, static_cast<size_t>(n) * 2);
            }
        } else {
            // Every other readable format goes through the 32-bit row blend, which is given the
            // target's 4444 or 565 layout.
            BlendRowTexel32(s.is444, dst, Row32(img, static_cast<int>(sy + j)) + (sx + x0), n);
        }
    }
}

void StretchBlit(const Surface& s, const Image& img, int sx, int sy, int sw, int sh, int dx,
                 int dy, int dw, int dh, bool keyBlend)
{
    if (!Usable(s, img) || sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0)
        return;
    // Only the destination is clipped here. Source positions are clamped tap by tap instead, so a
    // source rectangle outside the image repeats its edge texels rather than reading past them.
    int64_t i0, i1, j0, j1;
    Visible(dx, dw, s.width, i0, i1);
    Visible(dy, dh, s.height, j0, j1);
    if (i0 >= i1 || j0 >= j1)
        return;
    const int lastCol = img.width - 1;
    const int lastRow = img.height - 1;
    auto clampCol = [&](int64_t x) { return static_cast<int>(std::clamp<int64_t>(x, 0, lastCol)); };
    auto clampRow = [&](int64_t y) { return static_cast<int>(std::clamp<int64_t>(y, 0, lastRow)); };

    if (img.format == ssTexFmtSurface) {
        // Bilinear: 16.16 steps from position 0, four taps per pixel.
        const int64_t xs = (int64_t{sw} << 16) / dw;
        const int64_t ys = (int64_t{sh} << 16) / dh;
        const int lastX = s.width - 1;
        const int lastY = s.height - 1;
        for (int64_t j = j0; j < j1; ++j) {
            const int64_t py = j * ys;
            const int64_t ry = sy + (py >> 16);
            const uint32_t fy = static_cast<uint32_t>(py & 0xFFFF);
            const int r0 = clampRow(ry);
            const bool rowOut = ry + 1 > lastRow || ry + 1 < 0;
            const int r1 = rowOut ? r0 : static_cast<int>(ry + 1);
            const uint16_t* row0 = Row16(img, r0);
            const uint16_t* row1 = Row16(img, r1);
            const int y = static_cast<int>(dy + j);
            uint16_t* dst = s.Row16(y);
            // This is the destination row below the current one, clamped to the last row. keyBlend
            // takes its bottom taps from it.
            const uint16_t* below = s.Row16(std::min(y + 1, lastY));
            for (int64_t i = i0; i < i1; ++i) {
                const int64_t px = i * xs;
                const int64_t rx = sx + (px >> 16);
                const uint32_t fx = static_cast<uint32_t>(px & 0xFFFF);
                const int c0 = clampCol(rx);
                const bool colOut = rx + 1 > lastCol || rx + 1 < 0;
                const int c1 = colOut ? c0 : static_cast<int>(rx + 1);
                const uint32_t p00 = row0[c0];
                uint32_t p10 = colOut ? p00 : row0[c1];
                // A neighbour beyond the last column or row takes p00.
                uint32_t p01 = rowOut ? p00 : row1[c0];
                uint32_t p11 = (colOut || rowOut) ? p00 : row1[c1];
                uint32_t t00 = p00;
                const int x = static_cast<int>(dx + i);
                if (keyBlend) {
                    // A transparent tap takes the pixel already drawn there,
                    // so keyed edges blend into the background.
                    const int xr = std::min(x + 1, lastX);
                    if (t00 == 0)
                        t00 = dst[x];
                    if (p10 == 0)
                        p10 = dst[xr];
                    if (p01 == 0)
                        p01 = below[x];
                    if (p11 == 0)
                        p11 = below[xr];
                }
                // The g values are 1 - f in 16.16. Each product is shifted back to 16 bits, so the
                // four weights sum to about 0x10000. With fx = fy = 0x8000, each weight is 0x4000.
                const uint32_t gx = 0x10000 - fx;
                const uint32_t gy = 0x10000 - fy;
                const uint32_t w00 = static_cast<uint32_t>((uint64_t{gx} * gy) >> 16);
                const uint32_t w10 = static_cast<uint32_t>((uint64_t{fx} * gy) >> 16);
                const uint32_t w01 = static_cast<uint32_t>((uint64_t{gx} * fy) >> 16);
                const uint32_t w11 = static_cast<uint32_t>((uint64_t{fx} * fy) >> 16);
                // The blend is picked to match the target's pixel layout.
                dst[x] = s.is444 ? Blend444(t00, p10, p01, p11, w00, w10, w01, w11)
                                 : Blend565(t00, p10, p01, p11, w00, w10, w01, w11);
            }
        }
        return;
    }

    // 32-bit texels, nearest: texel i of a row is floor(i * sw / dw), which
    // is what stepping sw / dw texels with the remainder carried gives.
    for (int64_t j = j0; j < j1; ++j) {
        // The texel row is floor(j x sh / dh), clamped to the image.
        const uint32_t* src = Row32(img, clampRow(sy + (j * sh) / dh));
        uint16_t* dst = s.Row16(static_cast<int>(dy + j));
        // tx and acc start as if i0 steps had already been taken, so a left-clipped blit picks the
        // same texels as an unclipped one. Example: sw 3, dw 4 gives q 0 and r 3, and i = 0..3
        // reads texels 0, 0, 1, 2, which is floor(i x 3 / 4).
        int64_t tx = (i0 * sw) / dw;
        int64_t acc = (i0 * sw) % dw;
        const int64_t q = sw / dw;
        const int64_t r = sw % dw;
        for (int64_t i = i0; i < i1; ++i) {
            const int x = static_cast<int>(dx + i);
            // The current target pixel is passed in so the texel can be blended over it by its
            // opacity.
            dst[x] = BlendTexel32(s.is444, dst[x], src[clampCol(sx + tx)]);
            tx += q;
            acc += r;
            if (acc >= dw) {
                ++tx;
                acc -= dw;
            }
        }
    }
}

}  // namespace s16

bool ssTextureImage(const ssTexture* texture, s16::Image& out)
{
    // Resetting first means false leaves an empty image. The image points at the texture's pixels,
    // and nothing is copied.
    out = s16::Image{};
    if (texture == nullptr || texture->m_Pixels == nullptr || texture->m_Width == 0 ||
        texture->m_Height == 0)
        return false;
    out.pixels = texture->m_Pixels;
    out.format = texture->m_Format;
    out.width = texture->m_Width;
    out.height = texture->m_Height;
    return true;
}

// ---- ssDisplayS16 ---------------------------------------------------------------

void ssDisplayS16::Blit(ssTexture* texture, const ssRect* dstRect, const ssRect* srcRect,
                        int keyed)
{
    s16::Image img;
    if (dstRect == nullptr || srcRect == nullptr || !ssTextureImage(texture, img))
        return;
    // Images the blits cannot read are refused rather than read as 32-bit.
    if (!s16::BlitReadable(img.format))
        return;
    const ssRect& d = *dstRect;
    const ssRect& s = *srcRect;
    const int64_t W = m_Width, H = m_Height, TW = img.width, TH = img.height;
    int64_t dx, dy, dw, dh, sx, sy, sw, sh;
    // The low two bits of m_Rotate pick a quarter turn, and each case maps the logical rectangles
    // (right and bottom exclusive) onto the frame's axes. Example, case 2 with W 240 and d.left
    // 10, d.right 50: dx is 190 and dw is 40, so columns 190 to 229 mirror 10 to 49. Cases 1 and 3
    // swap width and height.
    switch (m_Rotate & 3) {
    case 1:
        dx = d.top;
        dy = H - d.right;
        dw = int64_t{d.bottom} - d.top;
        dh = int64_t{d.right} - d.left;
        sx = s.top;
        sy = TH - s.right;
        sw = int64_t{s.bottom} - s.top;
        sh = int64_t{s.right} - s.left;
        break;
    case 2:
        dx = W - d.right;
        dy = H - d.bottom;
        dw = int64_t{d.right} - d.left;
        dh = int64_t{d.bottom} - d.top;
        sx = TW - s.right;
        sy = TH - s.bottom;
        sw = int64_t{s.right} - s.left;
        sh = int64_t{s.bottom} - s.top;
        break;
    case 3:
        dx = W - d.bottom;
        dy = d.left;
        dw = int64_t{d.bottom} - d.top;
        dh = int64_t{d.right} - d.left;
        sx = TW - s.bottom;
        sy = s.left;
        sw = int64_t{s.bottom} - s.top;
        sh = int64_t{s.right} - s.left;
        break;
    default:
        dx = d.left;
        dy = d.top;
        dw = int64_t{d.right} - d.left;
        dh = int64_t{d.bottom} - d.top;
        sx = s.left;
        sy = s.top;
        sw = int64_t{s.right} - s.left;
        sh = int64_t{s.bottom} - s.top;
        break;
    }
    // The sizes are computed in int64 and can come out near 2^32. Any value outside the int range
    // is refused, so the casts below keep each value.
    for (int64_t v : {dx, dy, dw, dh, sx, sy, sw, sh}) {
        if (v < -0x7FFFFFFF || v > 0x7FFFFFFF)
            return;
    }
    auto i = [](int64_t v) { return static_cast<int>(v); };
    // Differing sizes take the scaled path, which is passed 1 for keyBlend whatever keyed holds.
    // Equal sizes take the same-size copy with keyed.
    if (dw != sw || dh != sh) {
        StretchBlit(texture, i(sx), i(sy), i(sw), i(sh), i(dx), i(dy), i(dw), i(dh), 1);
        return;
    }
    s16::BlitCopy(RenderSurface(), img, i(sx), i(sy), i(dx), i(dy), i(dw), i(dh), keyed != 0);
}

void ssDisplayS16::StretchBlit(ssTexture* texture, int sx, int sy, int sw, int sh, int dx,
                               int dy, int dw, int dh, int keyBlend)
{
    s16::Image img;
    // The coordinates are already in the frame's axes, with no rotation applied. The texture is
    // checked here, so this method does not depend on Blit having checked it.
    if (!ssTextureImage(texture, img) || !s16::BlitReadable(img.format))
        return;
    s16::StretchBlit(RenderSurface(), img, sx, sy, sw, sh, dx, dy, dw, dh, keyBlend != 0);
}
