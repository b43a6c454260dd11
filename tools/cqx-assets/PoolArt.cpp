/*
 * Draws pool pictures onto a Canvas: lit balls, their shadows, a table seen from above and a cue
 * stick. DrawBall takes 4 x 4 samples in each pixel and maps them onto the unit disc.
 * ShadeBallPoint colours each sample from the sphere normal there, and the share of samples that
 * land inside the disc becomes the blend weight. DrawTable paints in layers: drop shadow, rails,
 * grain, bevels, cushions, cloth, cushion shadow, diamonds, pockets and spot. Each layer covers
 * the ones before it, so their order matters. DrawCue stamps small blended dots along the stick,
 * first for its shadow, then for the stick itself.
 */
#include "tools/cqx-assets/PoolArt.h"

#include <algorithm>
#include <cmath>

namespace assets {

namespace {




// (nx, ny, nz) is the unit normal of the sphere. ny beyond ±0.42 turns the body white, so a stripe
// ball keeps its colour only in the middle band. At the centre, normal (0,0,1), the diffuse term
// is 0.66 and k is 0.22 + 0.85 * 0.66 ≈ 0.78.
Rgba ShadeBallPoint(const BallLook& look, float nx, float ny, float nz)
{
    Rgba body = look.base;
    if (look.stripe && std::fabs(ny) > 0.42f)
        body = Hex(0xF4F1E8);
    if (look.spot) {
        // A white disc facing the viewer, slightly above centre.
        const float sx = nx, sy = ny + 0.12f;
        // The disc is centred at ny = -0.12, nx = 0, with radius spotSize.
        if (sx * sx + sy * sy < look.spotSize * look.spotSize)
            body = Hex(0xF4F1E8);
    }
    // Key light from the upper left and front.
    const float lx = -0.45f, ly = -0.6f, lz = 0.66f;
    // The light vector has a length of about 0.999, so the diffuse term stays within 0..1.
    const float diffuse = std::max(0.0f, nx * lx + ny * ly + nz * lz);
    // Half vector towards a viewer on +z.
    float hx = lx, hy = ly, hz = lz + 1.0f;
    const float hl = std::sqrt(hx * hx + hy * hy + hz * hz);
    hx /= hl;
    hy /= hl;
    hz /= hl;
    // The exponent 60 keeps the highlight tight. At the centre the half vector's z is about 0.91,
    // which gives a spec of only about 0.004.
    const float spec = std::pow(std::max(0.0f, nx * hx + ny * hy + nz * hz), 60.0f);
    // A faint bounce light from below.
    const float bounce = std::max(0.0f, ny) * 0.18f;
    const float k = 0.22f + 0.85f * diffuse + bounce;
    Rgba c{body.r * k, body.g * k, body.b * k, 1};
    // Each channel moves toward 1 by spec * 0.95, so even a full highlight keeps 5% of the lit
    // colour.
    c.r = c.r + (1 - c.r) * spec * 0.95f;
    c.g = c.g + (1 - c.g) * spec * 0.95f;
    c.b = c.b + (1 - c.b) * spec * 0.95f;
    return c;
}

}  // namespace

void DrawBall(Canvas& cv, float cx, float cy, float r, const BallLook& look)
{
    // The box reaches one pixel beyond the radius on each side so that partly covered edge pixels
    // are sampled too.
    const int x0 = static_cast<int>(std::floor(cx - r - 1)), x1 = static_cast<int>(std::ceil(cx + r + 1));
    const int y0 = static_cast<int>(std::floor(cy - r - 1)), y1 = static_cast<int>(std::ceil(cy + r + 1));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            float sr = 0, sg = 0, sb = 0;
            int hits = 0;
            for (int j = 0; j < 4; ++j) {
                for (int i = 0; i < 4; ++i) {
                    // The sample points sit at offsets 0.125, 0.375, 0.625 and 0.875 inside the
                    // pixel.
                    const float px = static_cast<float>(x) + (static_cast<float>(i) + 0.5f) / 4;
                    const float py = static_cast<float>(y) + (static_cast<float>(j) + 0.5f) / 4;
                    const float nx = (px - cx) / r, ny = (py - cy) / r;
                    const float d2 = nx * nx + ny * ny;
                    // Samples on or outside the rim are skipped, so the square root below always
                    // gets a positive argument.
                    if (d2 >= 1.0f)
                        continue;
                    const Rgba c = ShadeBallPoint(look, nx, ny, std::sqrt(1.0f - d2));
                    sr += c.r;
                    sg += c.g;
                    sb += c.b;
                    ++hits;
                }
            }
            // Coverage sets the blend weight. A pixel where 8 of its 16 samples fall inside is
            // blended at 0.5 with the average of those 8 colours.
            if (hits)
                cv.Blend(x, y, {sr / static_cast<float>(hits), sg / static_cast<float>(hits),
                                sb / static_cast<float>(hits), 1},
                         static_cast<float>(hits) / 16.0f);
        }
    }
}

void BallShadow(Canvas& cv, float cx, float cy, float r)
{
    // The shadow is offset by (0.35r, 0.45r) from the ball and is slightly larger than the ball.
    cv.FillDisc(cx + r * 0.35f, cy + r * 0.45f, r * 1.05f, {0, 0, 0, 0.45f}, r * 0.7f);
}


void DrawTable(Canvas& cv, float x0, float y0, float x1, float y1)
{
    // Drop shadow of the whole table.
    cv.FillRoundRect(x0 + 3, y0 + 5, x1 + 3, y1 + 5, 12, {0, 0, 0, 0.55f}, 6);
    // Rails: polished wood with a grain and a bevel.
    cv.FillRoundRect(x0, y0, x1, y1, 12, Hex(0x5a2c10));
    // The loops stay on the canvas: a table may reach past its edges.
    const int w = cv.Width(), h = cv.Height();
    // The grain loops are clamped to both the table and the canvas.
    for (int y = std::max(0, static_cast<int>(y0)); y < std::min(h, static_cast<int>(y1)); ++y) {
        for (int x = std::max(0, static_cast<int>(x0)); x < std::min(w, static_cast<int>(x1)); ++x) {
            const float fx = static_cast<float>(x), fy = static_cast<float>(y);
            const float grain = 0.5f + 0.5f * std::sin(fx * 0.23f + std::sin(fy * 0.31f) * 2.1f +
                                                       std::sin(fx * 0.047f + fy * 0.13f) * 3.0f);
            // The darkening is scaled by the alpha already at the pixel, so the grain follows the
            // rail fill.
            cv.Blend(x, y, Hex(0x2a1206), grain * 0.28f * cv.At(x, y).a);
        }
    }
    // Highlight along the top of the rails, shade along the bottom.
    cv.FillRoundRect(x0 + 2, y0 + 1, x1 - 2, y0 + 5, 3, Hex(0xC07840, 0.35f), 2);
    cv.FillRoundRect(x0 + 2, y1 - 5, x1 - 2, y1 - 1, 3, Hex(0x000000, 0.35f), 2);

    // Cushions and cloth.
    const float rail = 13;
    // The cushion rectangle is 3 px larger than the cloth on each side. The cloth loop then
    // overwrites its inside, which leaves a 3 px cushion border.
    cv.FillRoundRect(x0 + rail - 3, y0 + rail - 3, x1 - rail + 3, y1 - rail + 3, 4, Hex(0x0b4a26));
    const float cx0 = x0 + rail, cy0 = y0 + rail, cx1 = x1 - rail, cy1 = y1 - rail;
    for (int y = std::max(0, static_cast<int>(cy0)); y < std::min(h, static_cast<int>(cy1)); ++y) {
        for (int x = std::max(0, static_cast<int>(cx0)); x < std::min(w, static_cast<int>(cx1)); ++x) {
            // u and v run from -1 to 1 across the cloth, measured at pixel centres.
            const float u = (static_cast<float>(x) + 0.5f - (cx0 + cx1) / 2) / ((cx1 - cx0) / 2);
            const float v = (static_cast<float>(y) + 0.5f - (cy0 + cy1) / 2) / ((cy1 - cy0) / 2);
            // u is weighted by 0.8, so the light falls off more slowly along x than along y.
            const float d = std::sqrt(u * u * 0.8f + v * v);
            // Light over the middle of the table, falling off to the rails;
            // a faint nap pattern.
            const float light = 1.0f - 0.55f * Clamp01(d * d * 0.6f);
            const float nap = 0.02f * std::sin(static_cast<float>(x) * 1.7f + static_cast<float>(y) * 0.9f);
            Rgba c = Mix(Hex(0x0a5a2c), Hex(0x22a860), light * light);
            c.r += nap;
            c.g += nap;
            c.b += nap;
            // The pixel is assigned, not blended, so nothing under the cloth shows through.
            cv.At(x, y) = c;
        }
    }
    // Shadow of the cushions on the cloth.
    for (int i = 0; i < 4; ++i) {
        // Four rows and four columns, at alpha 0.22, 0.17, 0.12 and 0.07, shade only the top and
        // left edges of the cloth.
        const float a = 0.22f - 0.05f * static_cast<float>(i);
        const int fi = i;
        cv.FillRect(static_cast<int>(cx0), static_cast<int>(cy0) + fi, static_cast<int>(cx1),
                    static_cast<int>(cy0) + fi + 1, {0, 0, 0, a});
        cv.FillRect(static_cast<int>(cx0) + fi, static_cast<int>(cy0), static_cast<int>(cx0) + fi + 1,
                    static_cast<int>(cy1), {0, 0, 0, a});
    }

    // Diamonds on the rails.
    for (int i = 1; i < 8; ++i) {
        // i = 4 is the middle of the long rail, where the middle pockets sit.
        if (i == 4)
            continue;
        const float dx = x0 + (x1 - x0) * static_cast<float>(i) / 8.0f;
        cv.FillDisc(dx, y0 + rail / 2, 1.3f, Hex(0xF0E6C8));
        cv.FillDisc(dx, y1 - rail / 2, 1.3f, Hex(0xF0E6C8));
    }
    // The short rails get three diamonds each, at quarters of the table's height.
    for (int i = 1; i < 4; ++i) {
        const float dy = y0 + (y1 - y0) * static_cast<float>(i) / 4.0f;
        cv.FillDisc(x0 + rail / 2, dy, 1.3f, Hex(0xF0E6C8));
        cv.FillDisc(x1 - rail / 2, dy, 1.3f, Hex(0xF0E6C8));
    }

    // Pockets: leather rims and black holes.
    const float pr = 8.5f;
    // Three x positions times two cloth edges make six pockets.
    const float px[3] = {cx0 + 1, (cx0 + cx1) / 2, cx1 - 1};
    for (int i = 0; i < 3; ++i) {
        for (float py : {cy0 + 1, cy1 - 1}) {
            // A dark rim 2 px wider than the hole, then the hole, then a faint highlight shifted
            // up and left.
            cv.FillDisc(px[i], py, pr + 2, Hex(0x1a0e06));
            cv.FillDisc(px[i], py, pr, Hex(0x020202));
            cv.FillDisc(px[i] - 1.5f, py - 1.5f, pr * 0.5f, {1, 1, 1, 0.04f}, 3);
        }
    }
    // The head string spot and the foot spot.
    cv.FillDisc(cx0 + (cx1 - cx0) * 0.25f, (cy0 + cy1) / 2, 1.0f, {1, 1, 1, 0.35f});
}

void DrawCue(Canvas& cv, float tipX, float tipY, float dirX, float dirY, float length)
{
    // The direction is normalised so that s below is measured in pixels.
    const float l = std::sqrt(dirX * dirX + dirY * dirY);
    dirX /= l;
    dirY /= l;
    const float nx = -dirY, ny = dirX;
    // Shadow first, then the stick: tip, ferrule, shaft, wrap, butt.
    for (int pass = 0; pass < 2; ++pass) {
        // The shadow pass is offset by (4, 6).
        const float ox = pass == 0 ? 4.0f : 0.0f, oy = pass == 0 ? 6.0f : 0.0f;
        for (float s = 0; s < length; s += 0.35f) {
            const float t = s / length;
            // The half width grows from 1 at the tip to 3.4 at the butt.
            const float halfW = 1.0f + 2.4f * t;
            Rgba c;
            if (pass == 0)
                c = {0, 0, 0, 0.28f};
            else if (s < 2.0f)
                c = Hex(0x3a6ec8);          // chalked tip
            else if (s < 6.0f)
                c = Hex(0xF4F0E4);          // ferrule
            else if (t < 0.62f)
                c = Mix(Hex(0xE8C890), Hex(0xD0A060), t);   // maple shaft
            else if (t < 0.66f)
                c = Hex(0xE0E0E0);          // joint ring
            else if (t < 0.86f)
                c = Mix(Hex(0x401810), Hex(0x2a0c08), (t - 0.66f) * 5);   // wrap
            else
                c = Hex(0x120806);          // butt
            // Points step backward from the tip, against the direction.
            const float bx = tipX - dirX * s + ox, by = tipY - dirY * s + oy;
            for (float w = -halfW; w <= halfW; w += 0.35f) {
                Rgba shaded = c;
                if (pass == 1) {
                    // Round: lighter along one edge.
                    const float k = 0.75f + 0.45f * (1.0f - std::fabs(w / halfW + 0.35f));
                    shaded = {c.r * k, c.g * k, c.b * k, 1};
                }
                const float fx = bx + nx * w, fy = by + ny * w;
                // The 0.35 px steps land on each pixel several times, so the low weights build up
                // to the final opacity.
                cv.Blend(static_cast<int>(std::floor(fx)), static_cast<int>(std::floor(fy)), shaded,
                         pass == 0 ? 0.06f : 0.22f);
            }
        }
    }
}

}  // namespace assets
