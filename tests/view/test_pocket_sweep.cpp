// Low cameras all round the pockets, on both tables: rules that need no
// stored picture and no part of the drawing code. The camera of each
// picture is taken from the display's world-to-screen matrix and a ray is
// cast through every pixel against the table model's own rail tops and
// pocket-casting tops (the flat tops of the solid rim round the cloth):
//  - where a ray meets a rail top and no ball stands in front of it, the
//    pixel shows the rail's wood: neither near black (the pockets' inside)
//    nor the castings' colour;
//  - where a ray passes under the top of the rim before it reaches a ball
//    (or the cloth under a ball's shadow), the picture is the one drawn
//    with no ball on the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "view/cqTableScene.h"
#include "view/cqViewUtil.h"

namespace {

struct V3 {
    double x, y, z;
};
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// A picture's camera: the display's world-to-clip matrix in ball radii,
// the frame's rotation and its half sizes; rays through pixel centres.
class Rays {
public:
    explicit Rays(ssDisplay& d)
    {
        // The view times the projection (row vectors), the world being the
        // table's own frame.
        const int32_t* v = d.m_Transforms[ssTransformView].m;
        const int32_t* p = d.m_Transforms[ssTransformProjection].m;
        double m[16];
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                m[4 * i + j] = 0;
                for (int k = 0; k < 4; ++k)
                    m[4 * i + j] += v[4 * i + k] / 65536.0 * (p[4 * k + j] / 65536.0);
            }
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 4; ++j)
                m_A[i][j] = m[4 * i + j];
        for (int j = 0; j < 4; ++j)
            m_B[j] = m[12 + j];
        m_Rot = d.m_Rotate & 3;
        m_HalfW = d.m_ViewMap.halfWidthFx / 65536.0;
        m_HalfH = d.m_ViewMap.halfHeightFx / 65536.0;
        // The eye: clip x, y and w all 0.
        const V3 c0 = Col(0), c1 = Col(1), c3 = Col(3);
        const double det = Dot(c0, Cross(c1, c3));
        const V3 r = {-m_B[0], -m_B[1], -m_B[3]};
        // Rows of the system are c0, c1, c3 (P . cj = rj): Cramer's rule.
        const V3 a = {c0.x, c1.x, c3.x}, b = {c0.y, c1.y, c3.y}, c = {c0.z, c1.z, c3.z};
        m_Eye = {Dot(r, Cross(b, c)) / det, Dot(a, Cross(r, c)) / det, Dot(a, Cross(b, r)) / det};
        // Along the ray clip w grows (c0 x c1 . c3 > 0 points forward).
        const double sign = Dot(Cross(c0, c1), c3) > 0 ? 1 : -1;
        auto scaled = [&](V3 q) { return V3{sign * q.x, sign * q.y, sign * q.z}; };
        m_D0 = scaled(Cross(c0, c1));
        m_Du = scaled(Cross(c1, c3));
        m_Dv = scaled(Cross(c3, c0));
    }

    V3 Eye() const { return m_Eye; }

    // Where along the ray `d` the near plane lies (clip z = -w): nothing
    // nearer is drawn.
    double NearOf(V3 d) const
    {
        const double z0 = Dot(m_Eye, Col(2)) + m_B[2];
        const double rate = Dot(d, Col(2)) + Dot(d, Col(3));
        return rate > 0 ? std::max(0.0, -z0 / rate) : 0.0;
    }

    // The direction of the ray through the centre of frame pixel (px, py),
    // not of unit length: (c0 - u c3) x (c1 - v c3) is linear in u and v.
    V3 Through(int px, int py) const
    {
        const double a = (px + 0.5) / m_HalfW - 1, b = (py + 0.5) / m_HalfH - 1;
        double u = a, v = b;   // clip x / w and y / w before the frame's turn
        switch (m_Rot) {
        case 1: u = -b; v = a; break;
        case 2: u = -a; v = -b; break;
        case 3: u = b; v = -a; break;
        default: break;
        }
        return {m_D0.x + u * m_Du.x + v * m_Dv.x, m_D0.y + u * m_Du.y + v * m_Dv.y,
                m_D0.z + u * m_Du.z + v * m_Dv.z};
    }

private:
    V3 Col(int j) const { return {m_A[0][j], m_A[1][j], m_A[2][j]}; }
    double m_A[3][4] = {}, m_B[4] = {};
    int m_Rot = 0;
    double m_HalfW = 1, m_HalfH = 1;
    V3 m_Eye = {}, m_D0 = {}, m_Du = {}, m_Dv = {};
};

// A flat convex top of the rim (y grows downwards): its height and its
// edges as inward unit normals in x, z with their constants.
struct Top {
    double y;
    int n;
    double nx[4], nz[4], c[4];
    double x0, z0, x1, z1;   // bounds
    // (x, z) inside every edge by at least `margin`.
    bool Inside(double px, double pz, double margin) const
    {
        if (px < x0 || px > x1 || pz < z0 || pz > z1)
            return false;
        for (int k = 0; k < n; ++k)
            if (nx[k] * px + nz[k] * pz - c[k] < margin)
                return false;
        return true;
    }
};

// The faces of one model part as tops, those lying flat.
void AddTops(const cqTableModel& t, int part, std::vector<Top>& out)
{
    const cqMeshPart& p = t.m_Parts[part];
    const size_t rec = cqFaceRecordBytes(p.kind);
    const int corners = p.kind == ssPrimFlatTriangles || p.kind == ssPrimTexTriangles ? 3 : 4;
    for (uint32_t f = 0; f < p.faceCount; ++f) {
        double x[4], z[4], y[4];
        for (int c = 0; c < corners; ++c) {
            uint16_t i;
            std::memcpy(&i, static_cast<const uint8_t*>(p.faces) + f * rec + 2 * c, 2);
            ASSERT_LT(i, t.m_PoolCount);
            const ssVertex& v = t.m_Pool3d[i];
            x[c] = v.x / 65536.0;
            y[c] = v.y / 65536.0;
            z[c] = v.z / 65536.0;
        }
        // Flat, and not a padding face with no area.
        double area = 0;
        bool flat = true;
        for (int k = 0; k < corners; ++k) {
            area += x[k] * z[(k + 1) % corners] - x[(k + 1) % corners] * z[k];
            flat = flat && std::fabs(y[k] - y[0]) < 0.01;
        }
        if (!flat || std::fabs(area) < 1e-3)
            continue;
        Top top = {};
        top.y = y[0];
        top.x0 = top.x1 = x[0];
        top.z0 = top.z1 = z[0];
        for (int k = 0; k < corners; ++k) {
            const int j = (k + 1) % corners;
            const double ex = x[j] - x[k], ez = z[j] - z[k];
            const double len = std::hypot(ex, ez);
            top.x0 = std::min(top.x0, x[k]);
            top.x1 = std::max(top.x1, x[k]);
            top.z0 = std::min(top.z0, z[k]);
            top.z1 = std::max(top.z1, z[k]);
            if (len < 1e-9)
                continue;
            // Inside lies to the left of each edge of a face wound with a
            // positive area.
            const double s = area > 0 ? 1 : -1;
            top.nx[top.n] = -s * ez / len;
            top.nz[top.n] = s * ex / len;
            top.c[top.n] = top.nx[top.n] * x[k] + top.nz[top.n] * z[k];
            ++top.n;
        }
        out.push_back(top);
    }
}

// Distance along the ray to the first of the spheres (ball centres at
// y = 0, radius `r`), or a large number.
double FirstBall(V3 eye, V3 d, const std::vector<V3>& balls, double r)
{
    // In units of d's length.
    const double len = std::sqrt(Dot(d, d));
    d = {d.x / len, d.y / len, d.z / len};
    double best = 1e30;
    for (const V3& c : balls) {
        const V3 o = eye - c;
        const double b = Dot(o, d), q = Dot(o, o) - r * r;
        const double disc = b * b - q;
        if (disc < 0)
            continue;
        const double t = -b - std::sqrt(disc);
        if (t > 0)
            best = std::min(best, t / len);
    }
    return best;
}

// Whether the ray passes, between 0 and `until`, through the solid under
// a top: more than `margin` under it and inside its edges.
bool PassesUnder(V3 eye, V3 d, const Top& top, double from, double until, double margin)
{
    double lo = 0, hi = until;
    // y from top + margin down to the cloth's underside.
    auto slab = [&](double o, double dd, double a, double b) {
        if (std::fabs(dd) < 1e-12)
            return o >= a && o <= b;
        double t0 = (a - o) / dd, t1 = (b - o) / dd;
        if (t0 > t1)
            std::swap(t0, t1);
        lo = std::max(lo, t0);
        hi = std::min(hi, t1);
        return lo < hi;
    };
    if (!slab(eye.y, d.y, top.y + margin, 2.0))
        return false;
    // The edges' half-planes, moved in by the margin.
    for (int k = 0; k < top.n; ++k) {
        const double g0 = top.nx[k] * eye.x + top.nz[k] * eye.z - top.c[k] - margin;
        const double g1 = top.nx[k] * d.x + top.nz[k] * d.z;
        if (std::fabs(g1) < 1e-12) {
            if (g0 < 0)
                return false;
            continue;
        }
        const double t = -g0 / g1;
        if (g1 > 0)
            lo = std::max(lo, t);
        else
            hi = std::min(hi, t);
        if (lo >= hi)
            return false;
    }
    // Where the near plane cuts the solid open, what lies in it is no
    // matter of the drawing order.
    return lo < hi && lo >= from;
}

struct Rgb {
    int r, g, b;
};
Rgb Of565(uint16_t p) { return {(p >> 11 & 31) * 255 / 31, (p >> 5 & 63) * 255 / 63, (p & 31) * 255 / 31}; }

// Near the castings' colour `c` as their texture shades it.
bool IsCasting(Rgb p, Rgb c)
{
    const double cc = c.r * c.r + c.g * c.g + c.b * c.b;
    const double s = (p.r * c.r + p.g * c.g + p.b * c.b) / cc;
    if (s < 0.6 || s > 1.35)
        return false;
    return std::fabs(p.r - s * c.r) <= 12 && std::fabs(p.g - s * c.g) <= 12 && std::fabs(p.b - s * c.b) <= 12;
}

struct Counts {
    int cameras = 0, beyond = 0, nearSide = 0, black = 0, casting = 0, overRail = 0;
    std::string firstBlack, firstCasting, firstOver;
};

// Pixels a camera must show of a fault to count it.
const int kFaultPixels = 3;

// Sweeps one room's table: orbits 24 radii round each pocket at every 15
// degrees of yaw and nine pitches from the lowest the view allows to -14
// degrees, with balls touching the cushions beside every pocket's jaws.
Counts Sweep(int room, Rgb castingColour)
{
    Counts out;
    cqTableScene s;
    cqTableScene::Options o;
    o.data = CQX_TEST_DATA;
    o.room = room;
    std::string err;
    if (!s.Open(o, err)) {
        ADD_FAILURE() << err;
        return out;
    }
    cqPool& p = *s.pool;
    p.m_Scene.hudShown = 0;
    const double W = p.m_HalfWidth / 65536.0, L = p.m_HalfLength / 65536.0;
    std::vector<Top> railTops, rim;
    AddTops(s.table, 13, railTops);
    rim = railTops;
    AddTops(s.table, 10, rim);
    if (railTops.size() < 12) {
        ADD_FAILURE() << "the model has " << railTops.size() << " flat rail tops";
        return out;
    }
    // The rails' outer edges.
    double outerX = 0, outerZ = 0;
    for (const Top& t : railTops) {
        outerX = std::max({outerX, -t.x0, t.x1});
        outerZ = std::max({outerZ, -t.z0, t.z1});
    }
    std::vector<V3> balls;
    for (double sx : {-1.0, 1.0})
        for (double sz : {-1.0, 1.0}) {
            balls.push_back({sx * (W - 4.3), 0, sz * (L - 1)});
            balls.push_back({sx * (W - 1), 0, sz * (L - 4.3)});
            balls.push_back({sx * (W - 1), 0, sz * 4.0});
        }
    auto place = [&](bool on) {
        p.ClearTable();
        for (size_t b = 0; on && b < balls.size(); ++b) {
            cqBallLayout& l = p.m_Layout[b];
            l.state = cqStateRest;
            l.pos[0] = static_cast<int32_t>(std::lround(balls[b].x * 65536));
            l.pos[1] = 0;
            l.pos[2] = static_cast<int32_t>(std::lround(balls[b].z * 65536));
        }
    };
    // Two corners on a diagonal and a side pocket: every side's rails and
    // both kinds of pocket.
    const double pockets[3][2] = {{-W, -L}, {W, L}, {W, 0}};
    const int w = s.display.m_Width, h = s.display.m_Height;
    const size_t n = static_cast<size_t>(w) * h;
    std::vector<uint16_t> with(n), without(n);
    std::vector<uint8_t> overMask(n);
    for (const auto& pocket : pockets)
        for (int yaw = 0; yaw < 360; yaw += 15)
            for (int k = 0; k < 9; ++k) {
                const int32_t pitch = -384 + (k * (-14 * 65536 / 90 + 384)) / 8;
                const int32_t target[3] = {static_cast<int32_t>(pocket[0] * 65536), 0,
                                           static_cast<int32_t>(pocket[1] * 65536)};
                s.SetOrbit(yaw * 0x40000 / 360, pitch, 24 * 0x10000, target);
                ++out.cameras;
                // Only a camera beyond a side sees a rail in front of the
                // balls or into a pocket's casting.
                const V3 at = Rays(s.display).Eye();
                if (std::fabs(at.x) <= W && std::fabs(at.z) <= L)
                    continue;
                // Nor one within 2 radii of the table's outer sides (the
                // near plane cuts them open) or within the rail itself.
                const double outX = std::max(0.0, std::fabs(at.x) - outerX);
                const double outZ = std::max(0.0, std::fabs(at.z) - outerZ);
                const double gap = std::hypot(outX, outZ);
                const bool inRail = gap == 0 && at.y > railTops[0].y;
                if ((gap > 0 && gap < 2.0) || inRail) {
                    ++out.nearSide;
                    continue;
                }
                ++out.beyond;
                place(true);
                s.Render();
                with.assign(s.display.m_BackBuffer, s.display.m_BackBuffer + n);
                place(false);
                s.Render();
                without.assign(s.display.m_BackBuffer, s.display.m_BackBuffer + n);
                const Rays rays(s.display);
                const V3 eye = rays.Eye();
                const std::string name = "pocket (" + std::to_string(static_cast<int>(pocket[0])) + ", " +
                                         std::to_string(static_cast<int>(pocket[1])) + ") yaw " +
                                         std::to_string(yaw) + " pitch step " + std::to_string(k);
                int black = 0, casting = 0, over = 0;
                std::fill(overMask.begin(), overMask.end(), 0);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        const size_t i = static_cast<size_t>(y) * w + x;
                        if (with[i] == without[i])
                            continue;
                        const V3 d = rays.Through(x, y);
                        double until = FirstBall(eye, d, balls, 1.15);
                        if (until > 1e29 && d.y > 0)
                            until = (1.0 - eye.y) / d.y;   // a shadow on the cloth
                        const double near = rays.NearOf(d);
                        if (until < 1e29 && std::any_of(rim.begin(), rim.end(), [&](const Top& r) {
                                return PassesUnder(eye, d, r, near, until, 0.12);
                            }))
                            overMask[i] = 1;
                    }
                // A ball over a rail shows as a patch; its outline against
                // the rail's edge may differ from the geometry's by a
                // pixel (a line of pixels with fewer than three such
                // neighbours each).
                for (int y = 1; y + 1 < h; ++y)
                    for (int x = 1; x + 1 < w; ++x) {
                        const size_t i = static_cast<size_t>(y) * w + x;
                        if (!overMask[i])
                            continue;
                        int around = 0;
                        for (int dy = -1; dy <= 1; ++dy)
                            for (int dx = -1; dx <= 1; ++dx)
                                around += overMask[i + static_cast<size_t>(dy * w + dx)];
                        if (around - 1 >= 3)
                            ++over;
                    }
                // Whether a pixel shows a rail top with no ball in front of it.
                const bool aboveTops = eye.y < railTops[0].y - 0.02;
                auto onTop = [&](int x, int y) {
                    const size_t i = static_cast<size_t>(y) * w + x;
                    const V3 d = rays.Through(x, y);
                    if (d.y <= 0)
                        return false;
                    const double t = (railTops[0].y - eye.y) / d.y;
                    const double hx = eye.x + t * d.x, hz = eye.z + t * d.z;
                    return (std::fabs(hx) > W + 1 || std::fabs(hz) > L + 1) && std::fabs(hx) < W + 6 &&
                           std::fabs(hz) < L + 6 &&
                           std::any_of(railTops.begin(), railTops.end(),
                                       [&](const Top& r) { return r.Inside(hx, hz, 0.12); }) &&
                           (with[i] == without[i] || FirstBall(eye, d, balls, 1.15) > t);
                };
                // Each near-black or casting-coloured pixel that shows a
                // rail top, as its eight neighbours do (seen edge-on, a top
                // is a row or two where the faces round it share pixels).
                for (int y = 1; aboveTops && y + 1 < h; ++y)
                    for (int x = 1; x + 1 < w; ++x) {
                        const Rgb c = Of565(with[static_cast<size_t>(y) * w + x]);
                        const bool dark = std::max({c.r, c.g, c.b}) < 28;
                        if (!dark && !IsCasting(c, castingColour))
                            continue;
                        bool inner = true;
                        for (int dy = -1; dy <= 1 && inner; ++dy)
                            for (int dx = -1; dx <= 1 && inner; ++dx)
                                inner = onTop(x + dx, y + dy);
                        if (inner)
                            ++(dark ? black : casting);
                    }
                if (black >= kFaultPixels && ++out.black == 1)
                    out.firstBlack = name + ": " + std::to_string(black) + " pixels";
                if (casting >= kFaultPixels && ++out.casting == 1)
                    out.firstCasting = name + ": " + std::to_string(casting) + " pixels";
                if (over >= kFaultPixels && ++out.overRail == 1)
                    out.firstOver = name + ": " + std::to_string(over) + " pixels";
            }
    return out;
}

TEST(PocketSweep, RailTopsShowWoodAndHideTheBallsBehindThem)
{
    struct Case {
        int room;
        const char* table;
        Rgb casting;
    } const cases[] = {{0, "small table", {42, 32, 24}}, {4, "large table", {192, 154, 72}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        const Counts k = Sweep(c.room, c.casting);
        std::printf("%s: %d cameras, %d drawn (beyond a side; %d more within 2 radii of its side or in a rail); "
                    "near-black %d, casting colour %d, ball over a rail %d\n",
                    c.table, k.cameras, k.beyond, k.nearSide, k.black, k.casting, k.overRail);
        EXPECT_EQ(k.black, 0) << "near-black on a rail top, first at " << k.firstBlack;
        EXPECT_EQ(k.casting, 0) << "the castings' colour on a rail top, first at " << k.firstCasting;
        EXPECT_EQ(k.overRail, 0) << "a ball under a rail's top edge, first at " << k.firstOver;
    }
}

}  // namespace

namespace {

// The cue ball by the +x rail's nose near a corner, seen low from behind it
// along the cue with the camera past the +x side and an end: the rail and
// the table's side stand in front of the cue where it runs under the
// rail's top, nearest the cue ball; the cue is drawn there only where no
// rail stands in front of it. The cue's axis is where the stick's matrix
// puts the model's (tip at z = 0, butt along -z, 0.5 at most across).
TEST(PocketSweep, TheCueByACornerIsHiddenWhereARailStandsInFrontOfIt)
{
    cqTableScene s;
    cqTableScene::Options o;
    o.data = CQX_TEST_DATA;
    std::string err;
    ASSERT_TRUE(s.Open(o, err)) << err;
    cqPool& p = *s.pool;
    p.m_Scene.hudShown = 0;
    const double W = p.m_HalfWidth / 65536.0, L = p.m_HalfLength / 65536.0;
    std::vector<Top> rim;
    AddTops(s.table, 13, rim);
    AddTops(s.table, 10, rim);
    ASSERT_GE(rim.size(), 12u);
    const int w = s.display.m_Width, h = s.display.m_Height;
    const size_t n = static_cast<size_t>(w) * h;
    // The cue ball 1.2 radii from the +x rail's nose and 7 from an end's;
    // the camera 20 radii off behind it along the cue, past the +x side
    // and the end; the cue crosses the +x rail, the nearer one.
    struct Case {
        double end;   // +1: by the +z end, -1: the -z end
        int yaw;      // degrees off looking along -x, towards that end
        int pitch;    // degrees
    } const cases[] = {{1, 25, -3}, {1, 35, -5}, {-1, 25, -3}, {-1, 35, -5}};
    for (const Case& c : cases) {
        SCOPED_TRACE("end " + std::to_string(static_cast<int>(c.end)) + ", yaw " + std::to_string(c.yaw) +
                     ", pitch " + std::to_string(c.pitch));
        const double bx = W - 1.2, bz = c.end * (L - 7);
        p.ClearTable();
        p.m_Layout[0].state = cqStateRest;
        p.m_Layout[0].pos[0] = static_cast<int32_t>(std::lround(bx * 65536));
        p.m_Layout[0].pos[1] = 0;
        p.m_Layout[0].pos[2] = static_cast<int32_t>(std::lround(bz * 65536));
        // The camera off along (cos a, sin a) from the ball; the cue points
        // from it to the ball.
        const double a = c.yaw * c.end * M_PI / 180;
        s.AimCue(-std::cos(a), -std::sin(a));
        const int32_t target[3] = {p.m_Layout[0].pos[0], 0, p.m_Layout[0].pos[2]};
        // Yaw 270 looks along -x; a turn of the view towards +z lowers it.
        const int yaw = 270 - static_cast<int>(c.yaw * c.end);
        s.SetOrbit(((yaw % 360 + 360) % 360) * 0x40000 / 360, c.pitch * 65536 / 90, 20 * 0x10000, target);
        std::vector<uint16_t> with, without;
        for (int stick : {1, 0}) {
            p.m_Scene.stickVisible = static_cast<uint8_t>(stick);
            s.Render();
            (stick ? with : without).assign(s.display.m_BackBuffer, s.display.m_BackBuffer + n);
        }
        const Rays rays(s.display);
        const V3 eye = rays.Eye();
        ASSERT_TRUE(eye.x > W && std::fabs(eye.z) > L) << "the camera is not past the side and the end";
        const int32_t* m = s.stick.m_Matrix.m;
        const V3 tip = {m[12] / 65536.0, m[13] / 65536.0, m[14] / 65536.0};
        const V3 back = {-m[8] / 65536.0, -m[9] / 65536.0, -m[10] / 65536.0};
        std::vector<uint8_t> fault(n, 0);
        int cue = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const size_t i = static_cast<size_t>(y) * w + x;
                if (with[i] == without[i])
                    continue;
                ++cue;
                // The first point along the ray within the cue (0.19 across
                // at the tip, 0.5 at the butt 50.66 behind it, a little
                // more for the pixels' edges): the cue's depth here.
                V3 d = rays.Through(x, y);
                const double len = std::sqrt(Dot(d, d));
                d = {d.x / len, d.y / len, d.z / len};
                double tRay = -1;
                for (double t = 0.5; t < 80 && tRay < 0; t += 0.05) {
                    const V3 q = {eye.x + t * d.x - tip.x, eye.y + t * d.y - tip.y, eye.z + t * d.z - tip.z};
                    const double along = std::clamp(Dot(q, back), 0.0, 50.66);
                    const V3 off = {q.x - along * back.x, q.y - along * back.y, q.z - along * back.z};
                    const double r = 0.1875 + along * (0.5 - 0.1875) / 50.66 + 0.05;
                    if (Dot(off, off) < r * r)
                        tRay = t;
                }
                if (tRay < 0)
                    continue;   // not the cue: its shadow or an edge pixel
                const double near = rays.NearOf(d);
                fault[i] = std::any_of(rim.begin(), rim.end(), [&](const Top& r) {
                    return PassesUnder(eye, d, r, near, tRay - 0.1, 0.12);
                });
            }
        // Patches, not a pixel along the cue's outline.
        int shown = 0;
        for (int y = 1; y + 1 < h; ++y)
            for (int x = 1; x + 1 < w; ++x) {
                const size_t i = static_cast<size_t>(y) * w + x;
                int around = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        around += fault[i + static_cast<size_t>(dy * w + dx)];
                shown += fault[i] && around - 1 >= 3;
            }
        EXPECT_GT(cue, 300) << "the cue is not in the picture";
        EXPECT_LT(shown, kFaultPixels) << shown << " pixels of the cue drawn where a rail stands in front of it";
    }
}

}  // namespace
