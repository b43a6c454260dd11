/*
 * Draws each frame of the movies (an intro break, five room openings, a championship win and an
 * early-eight-ball loss) on a Canvas, then scales each frame down to movie size as packed 0xRRGGBB
 * pixels. MakeMovieArt picks the movie. Each builder first sets up what stays fixed (backdrop,
 * table, particles, fonts). Then, for every frame at t = frame / kMovieFps, it copies that setup,
 * draws the moving parts, fades with Darken and appends ToPicture's result. Sound cues go in
 * art.hits as MovieHit entries: the intro takes them from BreakSim contacts, and the other movies
 * place them by hand at fixed times.
 */
#include "tools/cqx-assets/MovieArt.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "tools/cqx-assets/Archives.h"
#include "tools/cqx-assets/ImageWriters.h"
#include "tools/cqx-assets/Synth.h"

namespace {

using assets::Canvas;
using assets::Clamp01;
using assets::Hex;
using assets::Mix;
using assets::Rgba;

constexpr float kPi = 3.14159265f;
constexpr int kW = kArtWidth;
constexpr int kH = kArtHeight;

float Smooth(float e0, float e1, float x) {
    const float t = Clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}
// Eases out with a little overshoot.
float EaseBack(float t) {
    // The input is clamped, so the result holds 0 before the start and 1 after the end. Example: t
    // 0 gives 1 + 1·(−2.7 + 1.7) = 0; t 0.75 gives 1 + 0.0625·1.025 ≈ 1.064, past 1; t 1 gives
    // exactly 1.
    t = Clamp01(t) - 1;
    return 1 + t * t * (2.7f * t + 1.7f);
}

// The synthesiser's deterministic generator, for particles and textures. The
// seed is spread first: the seeds here are small neighbouring numbers, and
// the generator's first values from those would lie close together.
class Random {
public:
    explicit Random(uint32_t seed) : m_Rng(seed * 2654435761u + 1) {}
    // Maps the generator's Unit value linearly onto a..b, so the same seed gives the same
    // particles in every build.
    float Range(float a, float b) { return a + (b - a) * static_cast<float>(m_Rng.Unit()); }

private:
    synth::Rng m_Rng;
};

// The drawing's pixels under each of `out` movie pixels along one axis of
// `in` drawing pixels: the first, and the length of each under it.
struct Span {
    int first = 0;
    std::vector<float> parts;
};

// Output pixel i covers scale = in/out input pixels, starting at i·scale. Its parts are the
// overlaps with whole input pixels and sum to scale. Example, out 3 and in 4: pixel 0 has first 0
// and parts {1, 0.333}; pixel 1 has first 1 and parts {0.667, 0.667}. Upscaling also works: out 4
// and in 2 gives each pixel one part of 0.5.
std::vector<Span> Spans(int out, int in) {
    const float scale = static_cast<float>(in) / out;
    std::vector<Span> spans(static_cast<size_t>(out));
    for (int i = 0; i < out; ++i) {
        const float a = i * scale, b = (i + 1) * scale;
        Span& s = spans[static_cast<size_t>(i)];
        s.first = static_cast<int>(a);
        // The k < in test stops a span from reaching past the last input pixel when float rounding
        // pushes b above in.
        for (int k = s.first; k < in && k < b; ++k)
            s.parts.push_back(std::min<float>(k + 1, b) - std::max<float>(k, a));
    }
    return spans;
}

// A fraction 0-1 as a byte, rounded half up.
uint32_t ToByte(float v) {
    // Clamping first makes values above 1 (from glows and highlights) saturate at 255. Example:
    // 0.5 → 127.5 → 128; 0.498 → 126.99 → 127.
    const float f = Clamp01(v) * 255.0f;
    const auto whole = static_cast<uint32_t>(f);
    return whole + (f - static_cast<float>(whole) >= 0.5f ? 1u : 0u);
}

// The drawing scaled to the movie's size: each movie pixel the mean of the
// drawing's area under it.
MoviePicture ToPicture(const Canvas& c) {
    // The top byte is left zero and the canvas alpha is dropped.
    MoviePicture p(static_cast<size_t>(kMovieWidth) * kMovieHeight);
    const std::vector<Span> across = Spans(kMovieWidth, c.Width());
    const std::vector<Span> down = Spans(kMovieHeight, c.Height());
    for (int y = 0; y < kMovieHeight; ++y) {
        const Span& sy = down[static_cast<size_t>(y)];
        for (int x = 0; x < kMovieWidth; ++x) {
            const Span& sx = across[static_cast<size_t>(x)];
            float r = 0, g = 0, b = 0, wsum = 0;
            for (size_t j = 0; j < sy.parts.size(); ++j)
                for (size_t i = 0; i < sx.parts.size(); ++i) {
                    // Box filter: each source pixel is weighted by its overlap area, and dividing
                    // by wsum (the output pixel's area in source pixels) gives the mean colour.
                    const float w = sx.parts[i] * sy.parts[j];
                    const Rgba& q = c.At(sx.first + static_cast<int>(i), sy.first + static_cast<int>(j));
                    r += q.r * w;
                    g += q.g * w;
                    b += q.b * w;
                    wsum += w;
                }
            p[static_cast<size_t>(y) * kMovieWidth + x] =
                ToByte(r / wsum) << 16 | ToByte(g / wsum) << 8 | ToByte(b / wsum);
        }
    }
    return p;
}

// Multiplies the whole picture by k (fades).
void Darken(Canvas& c, float k) {
    // Only colour is scaled, not alpha. k 1 leaves the picture as it is and 0 makes it black; the
    // fades pass the product of their fade-in and fade-out factors.
    for (int y = 0; y < c.Height(); ++y)
        for (int x = 0; x < c.Width(); ++x) {
            Rgba& p = c.At(x, y);
            p.r *= k;
            p.g *= k;
            p.b *= k;
        }
}

// Adds light (additive glow) with a smooth falloff.
void Glow(Canvas& c, float cx, float cy, float radius, const Rgba& col, float strength) {
    c.RadialGlow(cx, cy, radius, col, strength);
}

// ---- Balls and cue --------------------------------------------------------------------

const uint32_t kBallColours[16] = {0xF4F1E6, 0xF2C21B, 0x1E48C8, 0xD22A20, 0x5E2A9A, 0xEE7614,
                                   0x137A44, 0x7E2418, 0x151515, 0xF2C21B, 0x1E48C8, 0xD22A20,
                                   0x5E2A9A, 0xEE7614, 0x137A44, 0x7E2418};

// A ball seen from above, lit from the upper left: body colour, the white
// band of a stripe (turned by `roll`), a white spot, a highlight. One
// sample a pixel, the edge anti-aliased by coverage.
void DrawBall(Canvas& c, float cx, float cy, float r, int number, float roll, float alpha = 1) {
    // number & 15 keeps the index inside the 16 colours. 0 is the cue ball, and 9–15 reuse the
    // colours of 1–7 as stripes.
    const Rgba body = Hex(kBallColours[number & 15]);
    const bool stripe = number >= 9;
    const float ca = std::cos(roll), sa = std::sin(roll);
    // Shadow first.
    c.FillDisc(cx + r * 0.3f, cy + r * 0.4f, r, {0, 0, 0, 0.4f * alpha}, r * 0.5f);
    // The box reaches one pixel past the radius so the anti-aliased rim is included.
    const int x0 = static_cast<int>(std::floor(cx - r - 1)), x1 = static_cast<int>(std::ceil(cx + r + 1));
    const int y0 = static_cast<int>(std::floor(cy - r - 1)), y1 = static_cast<int>(std::ceil(cy + r + 1));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const float nx = (static_cast<float>(x) + 0.5f - cx) / r;
            const float ny = (static_cast<float>(y) + 0.5f - cy) / r;
            const float d = std::sqrt(nx * nx + ny * ny);
            // Coverage from the signed distance in pixels: 0.5 on the exact rim (d = 1), 1 half a
            // pixel inside, 0 half a pixel outside.
            const float cov = Clamp01((1 - d) * r + 0.5f);
            if (cov <= 0)
                continue;
            // nz is the sphere's surface height: 1 at the centre, 0 at the rim. It feeds the
            // lighting and hides the spot near the edge.
            const float nz = std::sqrt(std::max(0.0f, 1 - std::min(1.0f, d * d)));
            // Markings in the ball's own turned frame.
            const float my = -nx * sa + ny * ca;
            const float mx = nx * ca + ny * sa;
            Rgba col = body;
            // A striped ball is white where the turned y is beyond ±0.5 of the radius, which
            // leaves a coloured band across the middle.
            if (stripe && std::fabs(my) > 0.5f)
                col = Hex(0xF4F1E6);
            // The number spot is a disc of radius √0.14 ≈ 0.37, centred 0.1 along the turned x,
            // cut off near the rim by nz > 0.3. The cue ball (0) has no spot.
            if (number != 0 && (mx - 0.1f) * (mx - 0.1f) + my * my < 0.14f && nz > 0.3f)
                col = Hex(0xF4F1E6);
            // Diffuse light comes from the upper left and front. The 40th-power specular term
            // gives a small bright spot. k runs from 0.25 (ambient) to 1.1.
            const float diffuse = std::max(0.0f, -0.5f * nx - 0.55f * ny + 0.67f * nz);
            const float spec = std::pow(std::max(0.0f, -0.27f * nx - 0.3f * ny + 0.91f * nz), 40.0f);
            const float k = 0.25f + 0.85f * diffuse;
            Rgba out{col.r * k + spec * 0.9f, col.g * k + spec * 0.9f, col.b * k + spec * 0.9f, 1};
            out.r = std::min(out.r, 1.0f);
            out.g = std::min(out.g, 1.0f);
            out.b = std::min(out.b, 1.0f);
            // alpha below 1 is used for balls dropping into pockets.
            c.Blend(x, y, out, cov * alpha);
        }
}

// A tapered segment from (x0, y0) radius r0 to (x1, y1) radius r1, its colour
// chosen along it by `colour` (0 at the first end).
template <class F>
void Taper(Canvas& c, float x0, float y0, float x1, float y1, float r0, float r1, F colour) {
    // The box is padded by the larger radius plus one and clipped to the canvas, so only pixels
    // that can be covered are visited.
    const float rmax = std::max(r0, r1) + 1;
    const int bx0 = std::max(0, static_cast<int>(std::min(x0, x1) - rmax));
    const int bx1 = std::min(c.Width() - 1, static_cast<int>(std::max(x0, x1) + rmax));
    const int by0 = std::max(0, static_cast<int>(std::min(y0, y1) - rmax));
    const int by1 = std::min(c.Height() - 1, static_cast<int>(std::max(y0, y1) + rmax));
    const float dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
    for (int y = by0; y <= by1; ++y)
        for (int x = bx0; x <= bx1; ++x) {
            const float px = static_cast<float>(x) + 0.5f - x0, py = static_cast<float>(y) + 0.5f - y0;
            // t is the pixel's projection onto the segment, clamped to its ends, so both ends come
            // out rounded. A zero-length segment becomes a disc at (x0, y0).
            const float t = len2 > 0 ? Clamp01((px * dx + py * dy) / len2) : 0;
            const float ex = px - t * dx, ey = py - t * dy;
            const float d = std::sqrt(ex * ex + ey * ey);
            const float r = r0 + (r1 - r0) * t;
            // Anti-aliased as in DrawBall, against a radius that changes linearly from r0 to r1
            // along t.
            const float cov = Clamp01(r - d + 0.5f);
            if (cov > 0) {
                Rgba col = colour(t);
                // Round shading across the shaft.
                const float across = r > 0 ? d / r : 0;
                // Brightness is 1.1 along the axis and falls to 0.6 at the edge, so colours can go
                // above 1 before blending.
                const float k = 1.1f - 0.5f * across * across;
                col.r *= k;
                col.g *= k;
                col.b *= k;
                c.Blend(x, y, col, cov);
            }
        }
}

void DrawCue(Canvas& c, float tipX, float tipY, float dirX, float dirY, float length) {
    // The butt lies `length` back from the tip along the direction, so the shaft is `length`
    // pixels long only when (dirX, dirY) is a unit vector.
    const float bx = tipX - dirX * length, by = tipY - dirY * length;
    Taper(c, tipX, tipY, bx, by, 1.6f, 3.6f, [](float t) {
        // The bands are fractions of the length measured from the tip. On the intro's 170 px cue
        // the tip is about 2 px long and the ferrule about 3 px.
        if (t < 0.012f)
            return Hex(0x3A6AD0);  // chalked tip
        if (t < 0.03f)
            return Hex(0xF0EDE0);  // ferrule
        if (t < 0.62f)
            return Hex(0xE2B878);  // maple shaft
        if (t < 0.66f)
            return Hex(0xE8E4DA);
        return Mix(Hex(0x5A1E10), Hex(0x2A0A06), (t - 0.66f) / 0.34f);  // butt
    });
}

// ---- A table seen from above ------------------------------------------------------------

struct TopTable {
    // (x0, y0) is the top-left corner and (x1, y1) the bottom-right; Draw and Pockets assume x0 <
    // x1 and y0 < y1.
    float x0, y0, x1, y1;  // the cloth's playing area
    float rail = 12;
    float pocketR = 7.5f;
    Rgba cloth = Hex(0x0F6A3A);
    Rgba wood = Hex(0x5A2A10);

    // Six pocket centres: the top row left to right, then the bottom row. The middle pockets sit 2
    // px outside the long edges. BreakSim sinks balls at these same points.
    void Pockets(float out[6][2]) const {
        const float mx = (x0 + x1) / 2;
        const float p[6][2] = {{x0, y0}, {mx, y0 - 2}, {x1, y0}, {x0, y1}, {mx, y1 + 2}, {x1, y1}};
        std::copy(&p[0][0], &p[0][0] + 12, &out[0][0]);
    }

    // lamp scales cloth brightness: the intro uses 1, the loss movie 0.4. Drawing order: shadow,
    // wood, grain, highlight, cushion band, cloth, then sights and pockets on top.
    void Draw(Canvas& c, float lamp) const {
        c.FillRoundRect(x0 - rail + 4, y0 - rail + 6, x1 + rail + 4, y1 + rail + 6, 10, {0, 0, 0, 0.5f}, 8);
        c.FillRoundRect(x0 - rail, y0 - rail, x1 + rail, y1 + rail, 10, wood);
        // Grain is blended only over the rail. It skips the cloth and its 3 px cushion band, which
        // the next fills cover anyway.
        for (int y = static_cast<int>(y0 - rail); y < static_cast<int>(y1 + rail); ++y)
            for (int x = static_cast<int>(x0 - rail); x < static_cast<int>(x1 + rail); ++x) {
                if (x >= x0 - 3 && x < x1 + 3 && y >= y0 - 3 && y < y1 + 3)
                    continue;
                const float fx = static_cast<float>(x), fy = static_cast<float>(y);
                const float grain = 0.5f + 0.5f * std::sin(fx * 0.21f + 2.3f * std::sin(fy * 0.27f));
                c.Blend(x, y, Hex(0x1E0A04), grain * 0.3f);
            }
        c.FillRoundRect(x0 - rail + 2, y0 - rail + 1, x1 + rail - 2, y0 - rail + 4, 2, Hex(0xD08848, 0.35f), 2);
        // The cushion is a 3 px band in a darker cloth shade. It stays visible only where the
        // cloth fill below stops.
        c.FillRect(static_cast<int>(x0 - 3), static_cast<int>(y0 - 3), static_cast<int>(x1 + 3),
                   static_cast<int>(y1 + 3), Mix(cloth, Hex(0x000000), 0.35f));
        const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
        const float hw = (x1 - x0) / 2, hh = (y1 - y0) / 2;
        for (int y = static_cast<int>(y0); y < static_cast<int>(y1); ++y)
            for (int x = static_cast<int>(x0); x < static_cast<int>(x1); ++x) {
                const float u = (static_cast<float>(x) + 0.5f - cx) / hw;
                const float v = (static_cast<float>(y) + 0.5f - cy) / hh;
                // The centre gets 0.55 + 0.5·lamp (1.05 with lamp 1). Toward the corners
                // brightness drops by up to 45%, once 0.5u² + 0.8v² reaches 1, so the corners get
                // 0.5775 with lamp 1.
                const float k = (0.55f + 0.5f * lamp) * (1 - 0.45f * Clamp01(0.5f * u * u + 0.8f * v * v));
                Rgba& p = c.At(x, y);
                p = {cloth.r * k, cloth.g * k, cloth.b * k, 1};
            }
        // Diamonds on the rails.
        for (int i = 1; i < 8; ++i) {
            // i = 4 is the middle of the long rail, where the side pocket is, so each long rail
            // gets six sights. The short rails get three, at the quarters.
            if (i == 4)
                continue;
            const float x = x0 + (x1 - x0) * static_cast<float>(i) / 8;
            c.FillDisc(x, y0 - rail / 2 - 1, 1.3f, Hex(0xF0E8D0));
            c.FillDisc(x, y1 + rail / 2 + 1, 1.3f, Hex(0xF0E8D0));
        }
        for (int i = 1; i < 4; ++i) {
            const float y = y0 + (y1 - y0) * static_cast<float>(i) / 4;
            c.FillDisc(x0 - rail / 2 - 1, y, 1.3f, Hex(0xF0E8D0));
            c.FillDisc(x1 + rail / 2 + 1, y, 1.3f, Hex(0xF0E8D0));
        }
        float p[6][2];
        Pockets(p);
        for (auto& q : p) {
            c.FillDisc(q[0], q[1], pocketR + 1.5f, Hex(0x2A2A2A));
            c.FillDisc(q[0], q[1], pocketR, Hex(0x050505));
        }
    }
};

// ---- The break, simulated -------------------------------------------------------------

struct SimBall {
    // Index into kBallColours; 0 is the cue ball.
    int number;
    float x, y, vx = 0, vy = 0;
    float roll = 0;
    // Once false, the ball is skipped by movement and collisions and stays on its pocket centre.
    bool in = true;
    // Simulation time of the drop, used by the intro to shrink the ball; −1 while the ball is on
    // the table.
    float sunk = -1;  // time it dropped
};

// Simulates a break from above on a copy of a TopTable: equal balls of radius r, constant rolling
// friction, cushions at the cloth edges, pockets at the table's pocket centres. Callers fill
// `balls`, set velocities and call Step with a small dt. Each contact is recorded in `hits` with a
// strength for the soundtrack.
class BreakSim {
public:
    BreakSim(const TopTable& t, float r) : m_T(t), m_R(r) {}

    std::vector<SimBall> balls;
    std::vector<MovieHit> hits;

    // Each step has two passes. First every ball moves, slows, may sink, and bounces off cushions.
    // Then every pair is tested once for contact. now is the time stamped on hits.
    void Step(float dt, float now) {
        for (SimBall& b : balls) {
            if (!b.in)
                continue;
            const float v = std::sqrt(b.vx * b.vx + b.vy * b.vy);
            if (v > 0) {
                // Friction takes a fixed 85 px/s per second off the speed and keeps the direction;
                // a ball at 85 px/s stops after 1 s. Speed never goes below zero.
                const float nv = std::max(0.0f, v - 85.0f * dt);
                b.vx *= nv / v;
                b.vy *= nv / v;
                // roll adds distance over radius, the angle in radians a rolling ball turns.
                // DrawBall uses it to turn the markings.
                b.roll += nv * dt / m_R;
            }
            b.x += b.vx * dt;
            b.y += b.vy * dt;
            // A bounce happens only while the ball is past an edge and still moving outward, so a
            // ball already heading back cannot bounce twice. The ball is put back on lo + r or hi
            // − r, and its speed is reversed with 78% kept.
            auto cushion = [&](float& p, float& vel, float lo, float hi) {
                if (p < lo + m_R && vel < 0) {
                    p = lo + m_R;
                    Hit(MovieHit::Cushion, now, std::fabs(vel));
                    vel = -0.78f * vel;
                } else if (p > hi - m_R && vel > 0) {
                    p = hi - m_R;
                    Hit(MovieHit::Cushion, now, std::fabs(vel));
                    vel = -0.78f * vel;
                }
            };
            float pk[6][2];
            m_T.Pockets(pk);
            for (auto& q : pk) {
                const float dx = b.x - q[0], dy = b.y - q[1];
                // A ball sinks once its centre is within √1.1 ≈ 1.05 pocket radii of a pocket
                // centre. This test runs before the cushions, so a ball near a corner drops
                // instead of bouncing.
                if (dx * dx + dy * dy < m_T.pocketR * m_T.pocketR * 1.1f) {
                    b.in = false;
                    b.sunk = now;
                    b.x = q[0];
                    b.y = q[1];
                    // The sound uses the speed at the moment of the drop. The velocity is left as
                    // is, but balls off the table are no longer moved.
                    Hit(MovieHit::Pocket, now, std::sqrt(b.vx * b.vx + b.vy * b.vy));
                }
            }
            if (b.in) {
                cushion(b.x, b.vx, m_T.x0, m_T.x1);
                cushion(b.y, b.vy, m_T.y0, m_T.y1);
            }
        }
        // Pairs are tested after every ball has moved this step, each pair once with j > i.
        for (size_t i = 0; i < balls.size(); ++i)
            for (size_t j = i + 1; j < balls.size(); ++j) {
                SimBall& a = balls[i];
                SimBall& b = balls[j];
                if (!a.in || !b.in)
                    continue;
                const float dx = b.x - a.x, dy = b.y - a.y;
                const float d2 = dx * dx + dy * dy;
                // Skips pairs that don't overlap, and pairs at the same point, where no normal can
                // be found.
                if (d2 >= 4 * m_R * m_R || d2 <= 1e-6f)
                    continue;
                const float d = std::sqrt(d2), nx = dx / d, ny = dy / d;
                const float closing = (a.vx - b.vx) * nx + (a.vy - b.vy) * ny;
                // Separate, then exchange the normal speeds (equal masses).
                const float push = (2 * m_R - d) / 2;
                a.x -= nx * push;
                a.y -= ny * push;
                b.x += nx * push;
                b.y += ny * push;
                // Balls already moving apart are only separated, with no impulse and no sound.
                if (closing <= 0)
                    continue;
                // 0.97 moves all but 3% of the closing speed. Example: a hits a still b head-on at
                // 700 px/s; a keeps 21 px/s, b gets 679 px/s, and the hit has strength 1.
                const float jn = closing * 0.97f;
                a.vx -= jn * nx;
                a.vy -= jn * ny;
                b.vx += jn * nx;
                b.vy += jn * ny;
                Hit(MovieHit::Ball, now, closing);
            }
    }

private:
    void Hit(MovieHit::Kind k, float now, float speed) {
        // Strength is speed over 700 px/s, capped at 1. A contact below 0.04 (28 px/s) makes no
        // sound.
        const double s = std::min(1.0, static_cast<double>(speed) / 700.0);
        if (s < 0.04)
            return;
        // Contacts closer than 15 ms merge into one sound.
        for (auto it = hits.rbegin(); it != hits.rend() && now - it->time < 0.015; ++it)
            if (it->kind == k) {
                // Within 15 ms, the latest hit of the same kind takes this one in and keeps the
                // larger strength. Example: cushion contacts at 1.700 s (350 px/s, 0.5) and 1.710
                // s (560 px/s, 0.8) make one hit at 1.700 s with strength 0.8. Hits of other kinds
                // inside the window don't stop the search.
                it->strength = std::max(it->strength, s);
                return;
            }
        // Intro steps with a rising now, so hits stay in time order, which the backward search
        // relies on.
        hits.push_back({k, static_cast<double>(now), s});
    }

    TopTable m_T;
    float m_R;
};

// ---- 0: the intro ---------------------------------------------------------------------

MovieArt Intro() {
    MovieArt art;
    art.name = "CQIntroM";
    const int frames = 9 * kMovieFps;
    // The cloth runs from (28, 54) to (292, 186): 264 by 132, two to one.
    TopTable table{28, 54, 292, 186};
    const float r = 6.2f;
    BreakSim sim(table, r);
    // The cue ball, and a rack of fifteen with its apex on the foot spot.
    sim.balls.push_back({0, 94, 120});
    // Rack order row by row from the apex: the 1 at the front, the 8 in the middle of the third
    // row (index 4).
    const int order[15] = {1, 9, 2, 10, 8, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15};
    int k = 0;
    const float apexX = 210, apexY = 120;
    for (int row = 0; row < 5; ++row)
        for (int i = 0; i <= row; ++i) {
            // Rows are r·1.74 apart and balls in a row r·2.02 apart. Neighbours therefore start
            // about 2.01 r apart, just over the 2r contact distance, so the rack is at rest and
            // not yet touching.
            const float x = apexX + static_cast<float>(row) * r * 1.74f;
            const float y = apexY + (static_cast<float>(i) - static_cast<float>(row) / 2) * r * 2.02f;
            sim.balls.push_back({order[k++], x, y});
        }
    // The cue is not simulated, so its strike sound is placed by hand at 1.6 s with strength 0.9.
    const float strike = 1.6f;
    sim.hits.push_back({MovieHit::Cue, strike, 0.9});

    // The room and table are drawn once; each frame starts from a copy.
    Canvas room(kW, kH);
    room.VerticalGradient({{0.0f, Hex(0x1A1410)}, {1.0f, Hex(0x060404)}});
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const float fx = static_cast<float>(x), fy = static_cast<float>(y);
            const float tile = 0.5f + 0.5f * std::sin(fx * 0.09f) * std::sin(fy * 0.09f);
            room.Blend(x, y, Hex(0x2A1C12), tile * 0.3f);
        }
    table.Draw(room, 1.0f);
    room.RadialGlow(160, 120, 190, Hex(0xFFE8B0), 0.18f);
    room.Vignette(0.35f);

    assets::TextPainter title, sub, small;
    title.SetFace(assets::DejaVuPath("DejaVuSerif-Bold.ttf"), 50);
    sub.SetFace(assets::DejaVuPath("DejaVuSansCondensed-Bold.ttf"), 13);
    small.SetFace(assets::DejaVuPath("DejaVuSerif-Italic.ttf"), 12);

    // 1200 steps a second means a ball at 1150 px/s moves under 1 px per step (0.96 px), far less
    // than the 12.4 px contact distance.
    const float dt = 1.0f / 1200.0f;
    // Simulation time starts at the strike, and nothing moves before it.
    float simTime = strike;
    bool struck = false;
    for (int f = 0; f < frames; ++f) {
        const float t = static_cast<float>(f) / kMovieFps;
        // The cue ball is launched once, on the first frame at or after the strike, almost
        // straight along the centre line.
        if (!struck && t >= strike) {
            sim.balls[0].vx = 1150;
            sim.balls[0].vy = 3;
            struck = true;
        }
        // Steps the simulation up to the frame time in whole steps, so simTime stays less than dt
        // behind t.
        while (struck && simTime + dt <= t) {
            simTime += dt;
            sim.Step(dt, simTime);
        }
        Canvas c = room;
        for (const SimBall& b : sim.balls) {
            // A sunk ball shrinks to nothing over 0.25 s at 70% opacity, with radius r·(1 −
            // 2·elapsed).
            if (b.in)
                DrawBall(c, b.x, b.y, r, b.number, b.roll);
            else if (t - b.sunk < 0.25f)
                DrawBall(c, b.x, b.y, r * (1 - (t - b.sunk) * 2), b.number, b.roll, 0.7f);
        }
        // The cue draws back, then goes through the ball.
        if (t < strike + 0.3f) {
            // Tip gap behind the ball: 6 px until 0.9 s, drawn back to 32 px by 1.35 s, then
            // pushed to −2 at the strike. At −2 the tip is at x 89.8, 2 px inside the ball's left
            // edge at 87.8.
            const float back = t < 0.9f ? 6 : (t < 1.35f ? 6 + 26 * Smooth(0.9f, 1.35f, t)
                                                         : 32 - 34 * Smooth(1.35f, strike, t));
            // After the strike the cue slides 40 px left over 0.3 s and is no longer drawn once
            // gone reaches 1.
            const float gone = Smooth(strike, strike + 0.3f, t);
            const SimBall& cue = sim.balls[0];
            if (gone < 1)
                DrawCue(c, 94 - r - back - gone * 40, 120 - 0.3f, 1, 0.004f, 170);
            (void)cue;
        }
        // The lamp's light flickers up as the picture fades in.
        float k = Smooth(0.0f, 1.2f, t);
        // The title over a darkened table.
        const float dim = Smooth(5.2f, 6.2f, t);
        // Between 5.2 and 6.2 s the picture dims to 40% behind the title.
        if (dim > 0)
            Darken(c, 1 - 0.6f * dim);
        if (t > 5.4f) {
            // The title slides in with EaseBack's overshoot. At s 0 its left edge is at 130; at s
            // 1 it is centred on x 160.
            const float s = EaseBack((t - 5.4f) / 0.8f);
            const float a = Clamp01((t - 5.4f) / 0.4f);
            const std::u16string name = u"Cuestria";
            const float w = title.Measure(name);
            title.Draw(c, 160 - w / 2 * s - 30 * (1 - s), 120, name,
                       Hex(0xFFF0B0, a), Hex(0xD08A20, a));
            // The subtitle slides in from 60 px right over 0.5 s from 6.0 s. The last line fades
            // in from 6.9 s.
            const float a2 = Clamp01((t - 6.0f) / 0.5f);
            sub.DrawCentred(c, 160 + 60 * (1 - a2), 150, u"P O C K E T   B I L L I A R D S", Hex(0xF0E0C0, a2), 1);
            const float a3 = Clamp01((t - 6.9f) / 0.6f);
            small.DrawCentred(c, 160, 205, u"Six rooms. One champion. Your career begins.",
                              Hex(0xC8C0B0, a3));
            // A glint runs across the title.
            const float gx = -60 + (t - 6.2f) * 260;
            // The glint's centre crosses from x −60 at 6.2 s to 304 at 7.6 s, moving 260 px a
            // second.
            if (t > 6.2f && t < 7.6f)
                Glow(c, gx, 100, 40, Hex(0xFFFFFF), 0.25f);
        }
        const float out = Smooth(8.4f, 9.0f, t);
        // Combines the 1.2 s fade-in (k) with the fade-out over the last 0.6 s.
        Darken(c, k * (1 - out));
        art.pictures.push_back(ToPicture(c));
    }
    // The soundtrack is the hand-placed cue hit followed by every contact from the break.
    art.hits = sim.hits;
    return art;
}

// ---- 1-5: the rooms -------------------------------------------------------------------

struct RoomStyle {
    const char16_t* name;
    const char16_t* tagline;
    uint32_t sky0, sky1;    // background gradient
    uint32_t cloth, wood;
    uint32_t light;         // lamp colour
    uint32_t text0, text1;  // title gradient
    // Selects both RoomBackground's texture and Room's animated effects; 0 selects neither.
    int pattern;            // 1 brick and rain, 2 mirrors, 3 lake, 4 panels, 5 arena
};

// Indexed by room number; MakeMovieArt sends only 1–5 to Room.
const RoomStyle kRoomStyles[6] = {
    {u"Kelvane", u"", 0, 0, 0, 0, 0, 0, 0, 0},
    {u"Drossway", u"A back-street bar. Bring cash.", 0x201418, 0x0A0608, 0x1C6E3C, 0x4A2410,
     0xFFB060, 0xFF6A5A, 0xB0202A, 1},
    {u"Mirrowgate", u"The hall of mirrors. Trust nothing.", 0x0C1830, 0x04060E, 0x1A5A8C, 0x2A2E3A,
     0xB8D8FF, 0xE8F4FF, 0x6A9AD8, 2},
    {u"Sallowmere", u"The lake club. Calm water, cold eyes.", 0x10281E, 0x020A08, 0x2A7A50,
     0x6A4A2A, 0xD8FFD0, 0xD8FFE0, 0x4AA878, 3},
    {u"Tarrowick", u"Old money. Older rivals.", 0x2A1808, 0x0A0402, 0x7A1A22, 0x3A1A08, 0xFFD890,
     0xFFF0C0, 0xC08A30, 4},
    {u"Quillshore", u"The championship arena.", 0x1A0A2A, 0x04020A, 0x2A3AA8, 0x181820, 0xFFFFFF,
     0xFFFFFF, 0xB070FF, 5},
};

// Lays a gradient, then blends a pattern over it with strength v; pixels where v is 0 keep the
// gradient.
void RoomBackground(Canvas& c, const RoomStyle& s) {
    c.VerticalGradient({{0.0f, Hex(s.sky0)}, {1.0f, Hex(s.sky1)}});
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const float fx = static_cast<float>(x), fy = static_cast<float>(y);
            float v = 0;
            Rgba col = Hex(0x000000);
            switch (s.pattern) {
            case 1: {  // bricks
                // Bricks are 22 px wide and 9 px tall, with odd rows shifted half a brick (11 px).
                // Mortar lies on every 9th row and on each brick's first column.
                const int row = y / 9;
                const int bx = (x + (row & 1) * 11) % 22;
                const bool mortar = y % 9 == 0 || bx == 0;
                col = mortar ? Hex(0x0A0808) : Hex(0x5A2A1E);
                v = mortar ? 0.6f : 0.22f + 0.08f * std::sin(fx * 1.7f + fy * 0.9f);
                break;
            }
            case 2: {  // tall mirror panels with bevels
                // Mirror panels 64 px wide, each with a 3 px pale bevel on the left; the panel
                // tint fades toward the bottom.
                const int px = x % 64;
                col = px < 3 ? Hex(0xC0D8F0) : Hex(0x203A60);
                v = px < 3 ? 0.35f : 0.25f * (1 - fy / kH);
                break;
            }
            case 3:  // a night sky and distant shore
                col = Hex(0xC0FFE0);
                // Stars appear only where this sine passes 0.996, a scattered few pixels, and only
                // above row 120.
                v = (std::sin(fx * 12.9898f + fy * 78.233f) > 0.996f && y < 120) ? 0.8f : 0.0f;
                break;
            case 4: {  // wood panels with gold trim
                // Panels are 80 by 120 px with a 2 px gold trim on the left and top. The wood
                // grain wavers along a sine.
                const int px = x % 80, py = y % 120;
                const bool trim = px < 2 || py < 2;
                col = trim ? Hex(0xC09040) : Hex(0x4A2410);
                v = trim ? 0.5f : 0.3f + 0.15f * std::sin(fx * 0.4f + 3 * std::sin(fy * 0.05f));
                break;
            }
            case 5:  // the crowd in the dark
                col = Hex(0x503A70);
                v = y < 110 ? 0.25f * (0.5f + 0.5f * std::sin(fx * 0.8f) * std::sin(fy * 0.9f)) : 0;
                break;
            }
            if (v > 0)
                c.Blend(x, y, col, v);
        }
}

// The table in perspective: (u across -1..1, v along 0..1) to the screen
// for a camera at distance `dist` behind the near end and height `h`.
struct Persp {
    // cx is the screen x of the table's centre line; horizon is the screen y at infinite depth;
    // dist is the depth of the near end; h moves points down the screen in proportion to scale.
    float cx, horizon, focal, dist, h;
    // Depth z = dist + v·len and scale = focal/z. When z < 1 it returns false and leaves the
    // outputs untouched. Example with focal 260, dist 4, h 2, len 2: v 0 gives scale 65 and sy
    // horizon + 130; v 1 gives scale 43.3 and sy horizon + 86.7.
    bool Map(float u, float v, float halfW, float len, float& sx, float& sy, float& scale) const {
        const float z = dist + v * len;
        if (z < 1)
            return false;
        scale = focal / z;
        sx = cx + u * halfW * scale;
        sy = horizon + h * scale;
        return true;
    }
};

void PerspTable(Canvas& c, const Persp& p, const RoomStyle& s, float lamp) {
    const float halfW = 1.0f, len = 2.0f;
    // 241 rows are spread between the far and near ends. Neighbouring rows often land on the same
    // pixel row and simply overwrite it.
    const int steps = 240;
    // Fill row by row between the near and far ends.
    float nx = 0, ny = 0, ns = 0, fx = 0, fy = 0, fs = 0;
    p.Map(0, 0, halfW, len, nx, ny, ns);
    p.Map(0, 1, halfW, len, fx, fy, fs);
    const Rgba wood = Hex(s.wood), cloth = Hex(s.cloth);
    for (int i = 0; i <= steps; ++i) {
        // v from the screen row, inverting the projection.
        const float sy = fy + (ny - fy) * static_cast<float>(i) / steps;
        // Inverts sy = horizon + h·scale, then gets z = focal/scale and v = (z − dist)/len, so
        // each row has its true depth. With a negative h (the mirror), rows above the horizon
        // still give a positive scale.
        const float scale = (sy - p.horizon) / p.h;
        if (scale <= 0)
            continue;
        const float z = p.focal / scale;
        const float v = (z - p.dist) / len;
        const int y = static_cast<int>(sy);
        if (y < 0 || y >= kH)
            continue;
        const float rail = 0.12f;
        const float half = halfW * scale;
        const float railW = rail * scale;
        // Each row spans the cloth's half width plus the side rail, so the rails widen with scale
        // along with the cloth.
        for (int x = std::max(0, static_cast<int>(p.cx - half - railW));
             x <= std::min(kW - 1, static_cast<int>(p.cx + half + railW)); ++x) {
            const float u = (static_cast<float>(x) - p.cx) / scale;
            // Cloth is where |u| < 1 and v lies between 0.06 and 0.94 (rail/len), so the end rails
            // are 0.12 deep like the side rails. The rest of the span is wood at a fixed 0.7
            // brightness.
            const bool onCloth = std::fabs(u) < halfW && v > rail / len && v < 1 - rail / len;
            Rgba col = onCloth ? cloth : wood;
            // Cloth is brightest at the centre (u 0, v 0.5), at 0.55 + 0.45·lamp. It loses up to
            // 0.4 toward the side rails and 0.15 toward the ends.
            const float light = onCloth ? (0.55f + 0.45f * lamp) * (1 - 0.4f * std::fabs(u) - 0.3f * std::fabs(v - 0.5f))
                                        : 0.7f;
            col.r *= light;
            col.g *= light;
            col.b *= light;
            c.At(x, y) = col;
        }
    }
}

// A room's opening movie: the camera flies in toward a table over the room's backdrop, the room's
// effects play, then its name, number and tagline appear. 7 s, fading in and out.
MovieArt Room(int room) {
    const RoomStyle& s = kRoomStyles[room];
    MovieArt art;
    art.name = std::string(kRoomNames[room]) + "M";
    const int frames = 7 * kMovieFps;
    Canvas bg(kW, kH);
    RoomBackground(bg, s);
    assets::TextPainter big, sub, tag;
    big.SetFace(assets::DejaVuPath(room == 4 ? "DejaVuSerif-Bold.ttf" : "DejaVuSans-Bold.ttf"), 40);
    sub.SetFace(assets::DejaVuPath("DejaVuSansCondensed-Bold.ttf"), 14);
    tag.SetFace(assets::DejaVuPath("DejaVuSerif-Italic.ttf"), 13);
    // Seeded per room, so each room's 90 raindrops start from the same places and speeds in every
    // build.
    Random rnd(static_cast<uint32_t>(room) * 977u);
    struct Drop { float x, y, speed; };
    std::vector<Drop> drops(90);
    for (auto& d : drops)
        d = {rnd.Range(0, kW), rnd.Range(0, kH), rnd.Range(240, 360)};
    // A few balls resting on the table, in table coordinates.
    const float ballsUV[6][2] = {{-0.4f, 0.62f}, {0.3f, 0.7f}, {0.05f, 0.8f}, {-0.1f, 0.35f}, {0.55f, 0.5f}, {-0.6f, 0.88f}};

    for (int f = 0; f < frames; ++f) {
        const float t = static_cast<float>(f) / kMovieFps;
        Canvas c = bg;
        // The camera flies in from far away and settles.
        const float fly = Smooth(0.0f, 3.2f, t);
        // Over the first 3.2 s the camera closes in from dist 9 to 4 and height 1.1 to 2.0, the
        // horizon moves from y 110 to 70, and the sideways sway dies out.
        Persp p{160 + 30 * std::sin(t * 0.7f + room) * (1 - fly), 110 - 40 * fly, 260, 9 - 5.0f * fly,
                1.1f + 0.9f * fly};
        // Only room 1 flickers; the product of two sines keeps lamp between 0.8 and 1.
        const float lamp = room == 1 ? 0.8f + 0.2f * std::sin(t * 23) * std::sin(t * 7) : 1.0f;
        // Mirror room: a flipped table is drawn first, with negative height, about a horizon 2 px
        // lower, at half light. The whole frame is then dimmed to 90% before the real table is
        // drawn over it.
        if (s.pattern == 2) {
            // A reflection in the floor mirror first.
            Persp m = p;
            m.h = -p.h;
            m.horizon = p.horizon + 2;
            PerspTable(c, m, s, lamp * 0.5f);
            Darken(c, 0.9f);
        }
        if (s.pattern == 3) {
            // Water: moving ripples in the lower half.
            for (int y = 150; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    // w lies in −1..1, so the water blend runs from 0.02 to 0.22 and moves with t.
                    const float w = std::sin(static_cast<float>(x) * 0.08f + t * 2 + static_cast<float>(y) * 0.3f) *
                                    std::sin(static_cast<float>(y) * 0.5f - t * 1.3f);
                    c.Blend(x, y, Hex(0x60C0A0), 0.12f + 0.1f * w);
                }
        }
        // The glow sits 2·focal/dist below the horizon: 57.8 px at the start (dist 9) and 130 px
        // at the end (dist 4). At the end that is the near end of the table, once h reaches 2.
        c.RadialGlow(p.cx, p.horizon + 60 * (p.focal / p.dist) / 30, 150, Hex(s.light), 0.25f * lamp);
        PerspTable(c, p, s, lamp);
        for (int i = 0; i < 6; ++i) {
            float sx, sy, sc;
            // Doubling v with len 1 gives the same depth as v on a table of length 2. Each ball is
            // raised by its radius, 0.06·scale, so it rests on the cloth; its number is (3i +
            // room) % 16.
            if (p.Map(ballsUV[i][0], ballsUV[i][1] * 2, 1, 1, sx, sy, sc))
                DrawBall(c, sx, sy - 0.06f * sc, 0.06f * sc, (i * 3 + room) % 16, 0.3f * i);
        }
        // Effects of the room.
        switch (s.pattern) {
        case 1:  // rain outside and a neon sign
            for (auto& d : drops) {
                // fmod wraps each drop back in from the top and left. It drifts 0.2 px across per
                // pixel down and is drawn as a 6 px streak.
                const float y = std::fmod(d.y + d.speed * t, static_cast<float>(kH));
                const float x = std::fmod(d.x + 0.2f * d.speed * t, static_cast<float>(kW));
                for (int k2 = 0; k2 < 6; ++k2)
                    c.Blend(static_cast<int>(x + k2 * 0.2f), static_cast<int>(y + k2), Hex(0x9AB0D0), 0.25f);
            }
            // The sign is off while sin(9t) ≤ −0.7, roughly a quarter of the time, and stays lit
            // after 4 s.
            if (std::sin(t * 9) > -0.7f || t > 4)
                sub.Draw(c, 244, 112, u"P O O L", Hex(0xFF4050), Hex(0xFF8090));
            c.RadialGlow(268, 106, 40, Hex(0xFF3040), 0.15f);
            break;
        case 2:  // glints sweeping across the mirrors
            for (int g = 0; g < 3; ++g) {
                // Three glints, 130 px apart, each cross from x −70 to 390 at 120 px/s and wrap
                // every 460 px, about 3.8 s.
                const float gx = std::fmod(t * 120 + g * 130, 460.0f) - 70;
                c.RadialGlow(gx, 40 + g * 20, 30, Hex(0xFFFFFF), 0.2f);
            }
            break;
        case 3:  // fireflies
            for (int i = 0; i < 14; ++i) {
                // Fireflies are spread by index over 280 px and drift on sines; `on` fades each in
                // and out.
                const float fx = 20 + std::fmod(i * 53.0f + 10 * std::sin(t + i), 280.0f);
                const float fy = 30 + 40 * std::sin(t * 0.5f + i * 1.3f) + i * 3;
                const float on = 0.5f + 0.5f * std::sin(t * 3 + i * 2.1f);
                c.FillDisc(fx, fy, 1.5f, Hex(0xE8FF90, on), 1.5f);
                c.RadialGlow(fx, fy, 8, Hex(0xC8FF60), 0.15f * on);
            }
            break;
        case 4: {  // a chandelier swinging gently
            // A pendulum about 60 px long swings ±0.25 rad below the top centre; the cord is a
            // thin taper from (160, 0) to the lamp.
            const float a = 0.25f * std::sin(t * 1.6f);
            const float lx = 160 + 60 * std::sin(a), ly = 10 + 60 * std::cos(a);
            Taper(c, 160, 0, lx, ly, 0.6f, 0.6f, [](float) { return Hex(0x806040); });
            c.FillDisc(lx, ly, 6, Hex(0xFFE0A0));
            c.RadialGlow(lx, ly, 70, Hex(0xFFD080), 0.3f);
            break;
        }
        case 5:  // spotlights sweeping, camera flashes in the crowd
            // Two beams start at x 20 and 300 at the top and lean inward by 0.5 rad, plus a swing
            // of up to ±0.6 rad. The centre shifts by tan(angle) per row, and the beam widens 0.15
            // px per row and fades toward its edges.
            for (int b = 0; b < 2; ++b) {
                const float ang = std::sin(t * 0.9f + b * 2.0f) * 0.6f;
                const float ox = b == 0 ? 20.0f : 300.0f;
                for (int y = 0; y < kH; y += 1) {
                    const float cxl = ox + std::tan(ang + (b == 0 ? 0.5f : -0.5f)) * y;
                    const float w = 6 + y * 0.15f;
                    for (int x = static_cast<int>(cxl - w); x <= static_cast<int>(cxl + w); ++x)
                        c.Blend(x, y, Hex(0xE0D0FF), 0.08f * (1 - std::fabs(x - cxl) / w));
                }
            }
            for (int i = 0; i < 10; ++i) {
                // Ten flash slots cycle 1.7 times a second with staggered phases. A flash lights
                // only in the first 8% of a cycle, about 47 ms.
                const float phase = std::fmod(t * 1.7f + i * 0.37f, 1.0f);
                if (phase < 0.08f) {
                    // The seed combines slot and cycle count (the whole part of the same sum), so
                    // a flash keeps one spot while lit and moves every cycle.
                    Random r2(static_cast<uint32_t>(i * 31 + static_cast<int>(t * 1.7f + i * 0.37f)));
                    c.RadialGlow(r2.Range(10, 310), r2.Range(10, 100), 10, Hex(0xFFFFFF), 0.6f);
                }
            }
            break;
        }
        // The room's name slides in, the number and tagline follow.
        if (t > 2.6f) {
            // From 2.6 s the name slides in from 260 px right with overshoot over 0.7 s, over a
            // dark band from row 26 to 80 that fades in within 0.3 s.
            const float s1 = EaseBack((t - 2.6f) / 0.7f);
            const float a1 = Clamp01((t - 2.6f) / 0.3f);
            const std::u16string name = s.name;
            // Measured with the same last argument it is drawn with, so the centring matches the
            // drawn width.
            const float w = big.Measure(name, 1);
            c.FillRect(0, 26, kW, 80, Hex(0x000000, 0.45f * a1));
            big.Draw(c, 160 - w / 2 + (1 - s1) * 260, 66, name, Hex(s.text0, a1), Hex(s.text1, a1), 1);
            const float a2 = Clamp01((t - 3.3f) / 0.5f);
            // Counted as the map and the intro count them: the first
            // room is room 1 of 6, and movie n opens room n + 1.
            std::u16string number = u"ROOM  ";
            // For movies 1 to 5 this gives the digits 2 to 6.
            number += static_cast<char16_t>(u'1' + room);
            number += u"  OF  6";
            sub.DrawCentred(c, 160, 20 - 8 * (1 - a2), number, Hex(0xF0F0F0, a2), 2);
            // Each caption has its own clock: the number from 3.3 s, the tagline from 4.0 s.
            const float a3 = Clamp01((t - 4.0f) / 0.6f);
            tag.DrawCentred(c, 160, 236 - 4, s.tagline, Hex(0xE0D8C8, a3));
        }
        c.Vignette(0.45f);
        const float in = Smooth(0.0f, 0.6f, t), out = 1 - Smooth(6.4f, 7.0f, t);
        Darken(c, in * out);
        art.pictures.push_back(ToPicture(c));
    }
    return art;
}

// ---- 6: the championship won --------------------------------------------------------

void Trophy(Canvas& c, float cx, float cy, float scale, float shine) {
    // The darker gold is used for the base and handles and blends toward the lighter one up the
    // stem and across the bowl. Every size is multiplied by `scale` around (cx, cy).
    const Rgba gold0 = Hex(0xFFE890), gold1 = Hex(0xB07810);
    // Base and stem.
    c.FillRoundRect(cx - 30 * scale, cy + 40 * scale, cx + 30 * scale, cy + 56 * scale, 3 * scale, Hex(0x3A2410));
    c.FillRoundRect(cx - 22 * scale, cy + 32 * scale, cx + 22 * scale, cy + 42 * scale, 2 * scale, gold1);
    Taper(c, cx, cy + 32 * scale, cx, cy + 8 * scale, 5 * scale, 3 * scale,
          [&](float t) { return Mix(gold1, gold0, t); });
    // Handles.
    for (int side = -1; side <= 1; side += 2)
        for (int i = 0; i < 40; ++i) {
            // Each handle is 40 discs along a half turn. It bulges up to 12·scale beyond 30·scale,
            // and y runs from cy − 22·scale down to cy + 4·scale.
            const float a = static_cast<float>(i) / 39 * kPi;
            const float hx = cx + side * (30 + 12 * std::sin(a)) * scale;
            const float hy = cy - (22 - 26 * (1 - std::cos(a)) / 2) * scale;
            c.FillDisc(hx, hy, 2.6f * scale, gold1);
        }
    // The bowl: a half disc, shaded across.
    const float r = 32 * scale;
    for (int y = static_cast<int>(cy - 30 * scale); y <= static_cast<int>(cy + 10 * scale); ++y)
        for (int x = static_cast<int>(cx - r); x <= static_cast<int>(cx + r); ++x) {
            // dy is 0 at the rim and 1 at the bottom. The half width is r at the rim and narrows
            // to about 0.29 r at the bottom (√0.2 · 0.65).
            const float dy = (static_cast<float>(y) - (cy - 30 * scale)) / (40 * scale);
            const float half = r * std::sqrt(std::max(0.0f, 1 - dy * dy * 0.8f)) * (1 - 0.35f * dy);
            const float dx = static_cast<float>(x) - cx;
            if (std::fabs(dx) > half)
                continue;
            const float u = dx / half;
            // Shading peaks left of centre, at u = −0.3, the side facing the light.
            const float k = 0.5f + 0.5f * std::cos((u + 0.3f) * 1.4f);
            Rgba col = Mix(gold1, gold0, k);
            // A narrow Gaussian glint centred at u = 2·shine − 1; as shine goes from 0 to 1 it
            // sweeps from the left edge to the right.
            const float glint = std::exp(-std::pow((u - (shine * 2 - 1)) * 6, 2.0f));
            col = Mix(col, Hex(0xFFFFFF), glint * 0.7f);
            c.Blend(x, y, col, Clamp01(half - std::fabs(dx) + 0.5f));
        }
    c.FillRoundRect(cx - r - 2, cy - 32 * scale, cx + r + 2, cy - 27 * scale, 2, gold0);
}

// The win movie: turning rays, timed fireworks, a rising trophy, falling confetti and the CHAMPION
// title, over 9 s.
MovieArt Win() {
    MovieArt art;
    art.name = "WinM";
    const int frames = 9 * kMovieFps;
    assets::TextPainter big, sub;
    big.SetFace(assets::DejaVuPath("DejaVuSerif-Bold.ttf"), 38);
    sub.SetFace(assets::DejaVuPath("DejaVuSansCondensed-Bold.ttf"), 15);
    Random rnd(4242);
    struct Bit { float x, y, vx, vy, spin, phase; uint32_t colour; float born; };
    std::vector<Bit> confetti;
    const uint32_t colours[6] = {0xFFD040, 0xFF4060, 0x40C0FF, 0x60FF80, 0xFFFFFF, 0xC060FF};
    // All 160 bits start 10–260 px above the top, are born at 1.5 s and fall at 30–70 px/s, so
    // they arrive over several seconds. Colours cycle through the six.
    for (int i = 0; i < 160; ++i)
        confetti.push_back({rnd.Range(0, kW), rnd.Range(-260, -10), rnd.Range(-15, 15), rnd.Range(30, 70),
                            rnd.Range(2, 8), rnd.Range(0, 6), colours[i % 6], 1.5f});
    struct Burst { float x, y, t; uint32_t colour; };
    const Burst bursts[5] = {{70, 60, 2.4f, 0xFF6080}, {250, 50, 3.1f, 0x60D0FF}, {160, 40, 3.9f, 0xFFE060},
                             {90, 80, 5.0f, 0x90FF90}, {230, 70, 5.6f, 0xFFFFFF}};
    // Each firework gets a full-strength Pocket sound at its burst time; these are the movie's
    // only hits.
    for (const Burst& b : bursts)
        art.hits.push_back({MovieHit::Pocket, static_cast<double>(b.t), 1.0});
    for (int f = 0; f < frames; ++f) {
        const float t = static_cast<float>(f) / kMovieFps;
        Canvas c(kW, kH);
        c.VerticalGradient({{0.0f, Hex(0x101848)}, {1.0f, Hex(0x020410)}});
        // Rays turning behind the trophy.
        const float cx = 160, cy = 120;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const float a = std::atan2(static_cast<float>(y) - cy, static_cast<float>(x) - cx);
                // Twelve slowly turning rays. fall is 1 at the centre and halves about 95 px out,
                // and the rays fade in between 0.3 and 1.5 s.
                const float ray = 0.5f + 0.5f * std::sin(a * 12 + t * 0.8f);
                const float dx = static_cast<float>(x) - cx, dy = static_cast<float>(y) - cy;
                const float fall = 1 / (1 + (dx * dx + dy * dy) / 9000);
                c.Blend(x, y, Hex(0xFFD870), ray * fall * 0.35f * Smooth(0.3f, 1.5f, t));
            }
        // Fireworks.
        for (const Burst& b : bursts) {
            const float age = t - b.t;
            if (age < 0 || age > 1.6f)
                continue;
            for (int i = 0; i < 28; ++i) {
                const float a = static_cast<float>(i) / 28 * 2 * kPi;
                // Each of the 28 sparks eases out toward 55 px, falls 12·age² px, and fades to
                // nothing at 1.6 s. The centre glow is gone after 0.5 s.
                const float d = 55 * (1 - std::exp(-age * 3));
                const float px = b.x + std::cos(a) * d, py = b.y + std::sin(a) * d + 12 * age * age;
                c.FillDisc(px, py, 1.6f, Hex(b.colour, 1 - age / 1.6f), 1.2f);
            }
            c.RadialGlow(b.x, b.y, 40, Hex(b.colour), 0.3f * std::max(0.0f, 1 - age * 2));
        }
        // The trophy starts 160 px below its place and rises with overshoot over 1.2 s from 0.4 s.
        // Its glint sweeps across once every 2.5 s.
        const float rise = EaseBack((t - 0.4f) / 1.2f);
        Trophy(c, cx, cy + 14 + (1 - rise) * 160, 1.0f, std::fmod(t * 0.4f, 1.0f));
        // Confetti.
        for (const Bit& b : confetti) {
            // Every bit is born at 1.5 s. Bits more than 4 px above or below the picture are
            // skipped.
            if (t < b.born)
                continue;
            const float age = t - b.born;
            const float x = b.x + b.vx * age + 8 * std::sin(age * 2 + b.phase);
            const float y = b.y + b.vy * age;
            if (y < -4 || y > kH + 4)
                continue;
            // The half width swings between 0.5 and 3 px as the bit spins, like a flat piece
            // turning edge-on.
            const float w = 2.5f * std::fabs(std::cos(age * b.spin + b.phase)) + 0.5f;
            c.FillRect(static_cast<int>(x - w), static_cast<int>(y - 1.5f), static_cast<int>(x + w) + 1,
                       static_cast<int>(y + 1.5f) + 1, Hex(b.colour));
        }
        if (t > 1.6f) {
            // From 1.6 s the word drops from 60 px above row 48 with overshoot. The line below
            // fades in from 2.6 s.
            const float s = EaseBack((t - 1.6f) / 0.7f);
            const float a = Clamp01((t - 1.6f) / 0.3f);
            const std::u16string word = u"CHAMPION";
            const float w = big.Measure(word, 3);
            big.Draw(c, 160 - w / 2, 48 - (1 - s) * 60, word, Hex(0xFFF4C0, a), Hex(0xE0A020, a), 3);
            const float a2 = Clamp01((t - 2.6f) / 0.6f);
            sub.DrawCentred(c, 160, 222, u"Quillshore is yours.", Hex(0xF0F0FF, a2));
        }
        c.Vignette(0.5f);
        Darken(c, Smooth(0.0f, 0.5f, t) * (1 - Smooth(8.4f, 9.0f, t)));
        art.pictures.push_back(ToPicture(c));
    }
    return art;
}

// ---- 7: the eight ball too early ------------------------------------------------------

MovieArt Lose() {
    MovieArt art;
    art.name = "LoseM";
    // The loss movie: on a dim table the eight ball rolls into the bottom-right pocket, then a
    // line of text appears; 5 s.
    const int frames = 5 * kMovieFps;
    TopTable table{28, 54, 292, 186};
    table.cloth = Hex(0x2A4A3A);
    Canvas room(kW, kH);
    room.VerticalGradient({{0.0f, Hex(0x101418)}, {1.0f, Hex(0x040506)}});
    table.Draw(room, 0.4f);
    assets::TextPainter sub;
    sub.SetFace(assets::DejaVuPath("DejaVuSerif-Italic.ttf"), 18);
    // One pocket sound at 2.2 s, when the ball reaches the pocket.
    art.hits.push_back({MovieHit::Pocket, 2.2, 0.6});
    for (int f = 0; f < frames; ++f) {
        const float t = static_cast<float>(f) / kMovieFps;
        Canvas c = room;
        const float go = Smooth(0.2f, 2.2f, t);
        // Eases from (160, 120) to the bottom-right pocket (292, 186), which is (x1, y1), between
        // 0.2 and 2.2 s; the ball turns with go·20.
        const float x = 160 + (292 - 160) * go, y = 120 + (186 - 120) * go;
        // Until 2.2 s the ball rolls. For the next 0.3 s it shrinks into the pocket at 70%
        // opacity, and after 2.5 s it is gone.
        if (t < 2.2f)
            DrawBall(c, x, y, 6.2f, 8, go * 20);
        else if (t < 2.5f)
            DrawBall(c, 292, 186, 6.2f * (1 - (t - 2.2f) / 0.3f), 8, 20, 0.7f);
        if (t > 2.6f)
            sub.DrawCentred(c, 160, 40, u"The eight ball, too soon.", Hex(0xD0D8E0, Clamp01((t - 2.6f) / 0.6f)));
        c.Vignette(0.3f);
        Darken(c, Smooth(0.0f, 0.4f, t) * (1 - Smooth(4.4f, 5.0f, t)));
        art.pictures.push_back(ToPicture(c));
    }
    return art;
}

}  // namespace

// Movie 0 is the intro, 1–5 are the rooms and 6 is the win; any other number, 7 included, gives
// the loss movie.
MovieArt MakeMovieArt(int movie) {
    if (movie == 0)
        return Intro();
    if (movie >= 1 && movie <= 5)
        return Room(movie);
    if (movie == 6)
        return Win();
    return Lose();
}
