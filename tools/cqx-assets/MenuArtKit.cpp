/*
 * Small raster helpers that draw onto a Canvas. Reduce shrinks an image by box-averaging each
 * block of pixels, and the drawing functions below it paint through Canvas::Blend with a coverage
 * value. That coverage gives anti-aliased edges.
 */
#include "tools/cqx-assets/MenuArtKit.h"

#include <algorithm>
#include <cmath>

namespace assets {

Canvas Reduce(const Canvas& big, int f)
{
    // Integer division truncates the size: a 10 x 7 canvas with f = 2 gives 5 x 3, and the last
    // source row is dropped.
    Canvas out(big.Width() / f, big.Height() / f, Rgba{0, 0, 0, 0});
    const float n = static_cast<float>(f * f);
    for (int y = 0; y < out.Height(); ++y)
        for (int x = 0; x < out.Width(); ++x) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int j = 0; j < f; ++j)
                for (int i = 0; i < f; ++i) {
                    const Rgba& p = big.At(x * f + i, y * f + j);
                    // Weighting by alpha keeps transparent pixels from darkening the mean: two
                    // opaque red and two clear pixels give pure red at alpha 0.5.
                    r += p.r * p.a;
                    g += p.g * p.a;
                    b += p.b * p.a;
                    a += p.a;
                }
            out.At(x, y) = a > 0 ? Rgba{r / a, g / a, b / a, a / n} : Rgba{0, 0, 0, 0};
        }
    return out;
}

void StrokeRect(Canvas& c, int x0, int y0, int x1, int y1, const Rgba& colour)
{
    for (int x = x0; x < x1; ++x) {
        c.Blend(x, y0, colour, 1);
        c.Blend(x, y1 - 1, colour, 1);
    }
    // Starts one row below y0 and stops one above y1 - 1, so the corners are not blended twice.
    for (int y = y0 + 1; y < y1 - 1; ++y) {
        c.Blend(x0, y, colour, 1);
        c.Blend(x1 - 1, y, colour, 1);
    }
}

void StrokeRoundRect(Canvas& c, float x0, float y0, float x1, float y1, float radius, const Rgba& colour)
{
    // Distance to the rounded outline, one pixel wide.
    for (int y = static_cast<int>(y0) - 1; y <= static_cast<int>(y1) + 1; ++y)
        for (int x = static_cast<int>(x0) - 1; x <= static_cast<int>(x1) + 1; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            const float qx = std::max({x0 + radius - px, 0.0f, px - (x1 - radius)});
            const float qy = std::max({y0 + radius - py, 0.0f, py - (y1 - radius)});
            // Signed distance to the outline: negative inside. Coverage peaks at d = -0.5, which
            // keeps the one-pixel band just inside the edge.
            const float d = std::sqrt(qx * qx + qy * qy) - radius;
            const float cover = std::clamp(1.0f - std::fabs(d + 0.5f), 0.0f, 1.0f);
            if (cover > 0)
                c.Blend(x, y, colour, cover);
        }
}

void FillEllipse(Canvas& c, float cx, float cy, float rx, float ry, const Rgba& colour, float angle)
{
    const float ca = std::cos(angle), sa = std::sin(angle);
    const float reach = std::max(rx, ry) + 2;
    for (int y = static_cast<int>(cy - reach); y <= static_cast<int>(cy + reach); ++y)
        for (int x = static_cast<int>(cx - reach); x <= static_cast<int>(cx + reach); ++x) {
            const float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
            // Rotates the offset into the ellipse's axes, so u² + v² = 1 on the outline.
            const float u = (dx * ca + dy * sa) / rx, v = (-dx * sa + dy * ca) / ry;
            // Scaling by the smaller radius turns the normalised distance into roughly pixels, so
            // coverage fades over about one pixel.
            const float d = (std::sqrt(u * u + v * v) - 1.0f) * std::min(rx, ry);
            const float cover = std::clamp(0.5f - d, 0.0f, 1.0f);
            if (cover > 0)
                c.Blend(x, y, colour, cover);
        }
}

}  // namespace assets
