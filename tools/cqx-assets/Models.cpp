// The table and cue models of a room: "Table.cqo" built around the table
// geometry the physics uses (cushion noses, jaws and pockets exactly where
// the balls meet them) and "Stick.cqo", written through the record layout
// the game's readers use (view/cqoFormat.h).
//
// Table frame: x across, z along, y down; the cloth at y = +1.0, ball
// centres at y = 0, one unit one ball radius. Texel coordinates address the
// 256 x 256 atlas "Table.tga" (RoomTextures.cpp) by its regions.
#include "tools/cqx-assets/Models.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "pool/cqPool.h"
#include "tools/cqx-assets/ImageWriters.h"

namespace {

using cqo::Face;
using cqo::PartData;

struct P3 {
    double x = 0, y = 0, z = 0;
};
P3 operator+(P3 a, P3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
P3 operator-(P3 a, P3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
P3 operator*(P3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
P3 Lerp(P3 a, P3 b, double t) { return a + (b - a) * t; }
P3 Cross(P3 a, P3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Dot(P3 a, P3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

cqo::Vec3 Fx(P3 p)
{
    return {static_cast<int32_t>(std::lround(p.x * 65536.0)),
            static_cast<int32_t>(std::lround(p.y * 65536.0)),
            static_cast<int32_t>(std::lround(p.z * 65536.0))};
}
double Raw(int32_t v) { return v / 65536.0; }

// Texel coordinates (whole texels) of a point of an atlas region.
struct Texel {
    double u = 0, v = 0;
};
uint8_t Byte(double t) { return static_cast<uint8_t>(std::clamp(std::lround(t), 0L, 255L)); }

// A face with corners in any order around its outline; turned so that it
// faces `out` (the side it is seen from) in drawn order.
Face MakeFace(const std::vector<P3>& pts, const std::vector<Texel>& tex, P3 out)
{
    std::vector<int> order(pts.size());
    for (size_t i = 0; i < pts.size(); ++i)
        order[i] = static_cast<int>(i);
    const P3 n = Cross(pts[1] - pts[0], pts[2] - pts[0]);
    if (Dot(n, out) < 0)
        std::reverse(order.begin() + 1, order.end());
    Face f;
    for (size_t k = 0; k < pts.size(); ++k) {
        f.corner[k] = Fx(pts[order[k]]);
        if (!tex.empty()) {
            f.u[k] = Byte(tex[order[k]].u);
            f.v[k] = Byte(tex[order[k]].v);
        }
    }
    return f;
}

Face Flat(const std::vector<P3>& pts, P3 out, uint32_t rgb)
{
    Face f = MakeFace(pts, {}, out);
    f.r = static_cast<uint8_t>(rgb >> 16);
    f.g = static_cast<uint8_t>(rgb >> 8);
    f.b = static_cast<uint8_t>(rgb);
    return f;
}

// A face of zero area (padding of a fixed face count; never drawn).
Face Degenerate(P3 at)
{
    Face f;
    for (auto& c : f.corner)
        c = Fx(at);
    return f;
}

// Atlas regions (u0, v0, u1, v1) of Table.tga.
struct Region {
    double u0, v0, u1, v1;
    Texel At(double s, double t) const { return {u0 + (u1 - u0) * s, v0 + (v1 - v0) * t}; }
};
constexpr Region kCloth = {0.5, 0.5, 127.5, 127.5};
constexpr Region kCushion = {128.5, 0.5, 191.5, 63.5};
constexpr Region kLiner = {192.5, 0.5, 255.5, 63.5};
constexpr Region kCasting = {128.5, 64.5, 255.5, 127.5};
constexpr Region kRailWood = {0.5, 128.5, 255.5, 191.5};
constexpr Region kDarkWood = {0.5, 192.5, 255.5, 255.5};

// Profile heights (y) and depths beyond the cushion nose (d).
constexpr double kNoseY = -0.27;       // cushion nose, about 0.63 ball diameters above the cloth
constexpr double kNoseLowY = 0.35;     // where the nose turns under
constexpr double kRailTopY = -0.46;
// The cushion's back edge is the rail top's inner edge: one shared line, so
// no step face (a sliver from most views) has to close a gap between them.
constexpr double kCushionBackY = kRailTopY;
constexpr double kCushionDepth = 109312 / 65536.0;   // 1.668: cushion back (drawing data)
constexpr double kRailDepth = 5.5;
constexpr double kApronY = 4.5;
constexpr double kHoleRadius = 2.2;
constexpr double kSideAxis = 0;        // group axis kinds
constexpr int kSegments = 24;          // pocket circle steps

struct TableShape {
    double W, L;
    const cqPool* pool;
};

// One rail group's layout: the cushion nose from jaw A to jaw B, both
// jaws' back points and the rail's outer corners, all in (x, z), and the
// outward direction.
struct RailLayout {
    P3 jawA, jawB;         // nose ends (y 0)
    P3 jawDirA, jawDirB;   // along each jaw face, outwards, with unit outward depth
    P3 backA, backB;       // cushion back ends
    P3 outA, outB;         // rail top outer ends
    P3 outward;            // unit, horizontal
    bool end;              // an end rail (groups 0 and 3)
};

// Cushion k of the physics drawing data for each table rail group.
constexpr int kGroupCushion[6] = {0, 2, 5, 4, 3, 1};
// The jaws bounding each cushion (physics jaw numbers), as the physics's
// drawing data pairs them.
constexpr int kCushionJaw[6][2] = {{5, 9}, {1, 4}, {3, 8}, {0, 6}, {7, 11}, {2, 10}};

P3 JawPoint(const cqPool& p, int j) { return {Raw(p.m_JawPoint[j][0]), 0, Raw(p.m_JawPoint[j][2])}; }
P3 JawNormal(const cqPool& p, int j)
{
    return {p.m_JawNormal[j][0] / 1073741824.0, 0, p.m_JawNormal[j][2] / 1073741824.0};
}

RailLayout Layout(const TableShape& t, int group)
{
    const cqPool& p = *t.pool;
    const int k = kGroupCushion[group];
    RailLayout r;
    r.end = group == 0 || group == 3;
    const P3 c = {Raw(p.m_CushionCentre[k][0]), 0, Raw(p.m_CushionCentre[k][2])};
    r.outward = r.end ? P3{0, 0, c.z < 0 ? -1.0 : 1.0} : P3{c.x < 0 ? -1.0 : 1.0, 0, 0};
    P3 jaw[2], back[2], out[2];
    for (int e = 0; e < 2; ++e) {
        const int j = kCushionJaw[k][e];
        jaw[e] = JawPoint(p, j);
        const P3 n = JawNormal(p, j);
        // The jaw face runs along the perpendicular of its normal, outwards.
        P3 f = {-n.z, 0, n.x};
        if (Dot(f, r.outward) < 0)
            f = f * -1.0;
        back[e] = jaw[e] + f * (kCushionDepth / Dot(f, r.outward));
        (e == 0 ? r.jawDirA : r.jawDirB) = f * (1.0 / Dot(f, r.outward));
        // A side pocket's rail ends square across; a corner's rail end
        // follows its jaw.
        const P3 along = r.end ? P3{1, 0, 0} : P3{0, 0, 1};
        const bool sidePocket = !r.end && std::fabs(jaw[e].z) < t.L / 2;
        const P3 dir = sidePocket ? r.outward : f;
        (void)along;
        out[e] = back[e] + dir * ((kRailDepth - kCushionDepth) / Dot(dir, r.outward));
    }
    r.jawA = jaw[0];
    r.jawB = jaw[1];
    r.backA = back[0];
    r.backB = back[1];
    r.outA = out[0];
    r.outB = out[1];
    return r;
}

// Point at depth d beyond the nose between the ends, interpolated at s.
P3 WithY(P3 p, double y) { return {p.x, y, p.z}; }

// Texel position along a rail: distance along the cushion, scaled.
double AlongOf(const RailLayout& r, P3 p) { return r.end ? p.x : p.z; }

struct RailFaces {
    std::vector<Face> cushionTop;   // textured triangles, then the jaw faces
    std::vector<Face> lip;          // flat quads (part 5): none, the cushion meets the rail top
    std::vector<Face> noseLow;      // flat quads (part 6)
    std::vector<Face> railEnds;     // flat quads (part 7), A then B
    std::vector<Face> railTop;      // textured quads (part 13)
    std::vector<Face> nose;         // textured quads (part 15)
};

void AddQuadAsTris(std::vector<Face>& out, P3 a, P3 b, P3 c, P3 d, Texel ta, Texel tb, Texel tc,
                   Texel td, P3 facing)
{
    out.push_back(MakeFace({a, b, c}, {ta, tb, tc}, facing));
    out.push_back(MakeFace({a, c, d}, {ta, tc, td}, facing));
}

// One rail group's faces. Every line two faces meet along carries the same
// vertices on both sides (the nose line, the nose's turn under, the foot,
// the cushion back that is also the rail top's inner edge, the jaw
// profiles), so no face edge passes a corner of its neighbour: a corner in
// the middle of a neighbour's edge is rounded apart from that edge on the
// screen and opens single-pixel cracks between them.
RailFaces BuildRail(const TableShape& t, int group, const RoomLook& look)
{
    const RailLayout r = Layout(t, group);
    RailFaces f;
    const P3 up = {0, -1, 0};
    const P3 in = r.outward * -1.0;
    const double span = r.end ? 2 * t.W : t.L;
    auto along = [&](P3 p) { return (AlongOf(r, p) + span) / (2 * span); };

    // The cushion profile: the nose, its turn under and its foot on the
    // cloth, each line ending on the jaw faces' planes. The turn under is
    // cut deep enough to face away from every view more than about 36
    // degrees above the cloth: from there it would be a dark sliver under
    // the nose, less than a pixel high, drawn as a dotted line.
    constexpr double kLowDepth = 0.12, kFootDepth = 1.0;
    const P3 lowA = r.jawA + r.jawDirA * kLowDepth, lowB = r.jawB + r.jawDirB * kLowDepth;
    const P3 footA = r.jawA + r.jawDirA * kFootDepth, footB = r.jawB + r.jawDirB * kFootDepth;
    // Every lengthwise line is cut at the same places.
    constexpr double kCuts[] = {0.0, 0.5, 1.0};
    auto nose = [&](double s) { return WithY(Lerp(r.jawA, r.jawB, s), kNoseY); };
    auto low = [&](double s) { return WithY(Lerp(lowA, lowB, s), kNoseLowY); };
    auto foot = [&](double s) { return WithY(Lerp(footA, footB, s), 1.0); };
    auto back = [&](double s) { return WithY(Lerp(r.backA, r.backB, s), kCushionBackY); };
    auto outer = [&](double s) { return WithY(Lerp(r.outA, r.outB, s), kRailTopY); };

    for (size_t i = 0; i + 1 < std::size(kCuts); ++i) {
        const double s0 = kCuts[i], s1 = kCuts[i + 1];
        // Cushion top: nose to back.
        const P3 n0 = nose(s0), n1 = nose(s1), b0 = back(s0), b1 = back(s1);
        AddQuadAsTris(f.cushionTop, n0, n1, b1, b0, kCushion.At(along(n0), 0), kCushion.At(along(n1), 0),
                      kCushion.At(along(b1), 1), kCushion.At(along(b0), 1), up + in * 0.2);
        // Nose: the upper face (textured) and the turn under (flat, in shade).
        const P3 l0 = low(s0), l1 = low(s1);
        f.nose.push_back(MakeFace({n0, n1, l1, l0},
                                  {kCushion.At(along(n0), 0), kCushion.At(along(n1), 0),
                                   kCushion.At(along(n1), 0.35), kCushion.At(along(n0), 0.35)},
                                  in + up * 0.3));
        f.noseLow.push_back(Flat({l0, l1, foot(s1), foot(s0)}, in, look.cushionShade));
        // Rail top.
        const P3 o0 = outer(s0), o1 = outer(s1);
        f.railTop.push_back(MakeFace({b0, b1, o1, o0},
                                     {kRailWood.At(along(b0), 0), kRailWood.At(along(b1), 0),
                                      kRailWood.At(along(o1), 1), kRailWood.At(along(o0), 1)},
                                     up));
    }
    // Jaw faces: the cushion's ends, facing the pocket, from the profile
    // back to the cushion back and down to the cloth. Textured from the
    // cushion cloth's upper, lighter rows only: seen from above a jaw face
    // is a sliver whose pixels take texels from anywhere on it.
    for (int e = 0; e < 2; ++e) {
        const double s = e == 0 ? 0.0 : 1.0;
        const P3 j = e == 0 ? r.jawA : r.jawB;
        const P3 away = j - (e == 0 ? r.jawB : r.jawA);     // towards this end's pocket
        // Fanned from the back top corner: the profile's three points lie
        // almost on one line, and a triangle of them would be a sliver.
        const P3 pts[5] = {back(s), nose(s), low(s), foot(s), WithY(back(s), 1.0)};
        auto tex = [&](P3 p) {
            return kCushion.At(0.3 * Dot(p - j, r.outward) / kCushionDepth,
                               0.35 * (p.y - kNoseY) / (1.0 - kNoseY));
        };
        for (int k = 1; k + 1 < 5; ++k)
            f.cushionTop.push_back(MakeFace({pts[0], pts[k], pts[k + 1]},
                                            {tex(pts[0]), tex(pts[k]), tex(pts[k + 1])}, away));
    }
    // Rail ends facing the pockets.
    for (int e = 0; e < 2; ++e) {
        const P3 b = e == 0 ? r.backA : r.backB, o = e == 0 ? r.outA : r.outB;
        const P3 other = e == 0 ? r.backB : r.backA;
        f.railEnds.push_back(Flat({WithY(b, kRailTopY), WithY(o, kRailTopY), WithY(o, 1.0), WithY(b, 1.0)},
                                  b - other, look.railEdge));
    }
    return f;
}

// Fills `out` to exactly n faces from `faces` (padding with degenerate
// faces), taking them in order.
void Take(std::vector<Face>& out, std::vector<Face>& faces, size_t& next, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        if (next < faces.size())
            out.push_back(faces[next++]);
        else
            out.push_back(Degenerate(faces.empty() ? P3{} : P3{Raw(faces[0].corner[0].x), Raw(faces[0].corner[0].y), Raw(faces[0].corner[0].z)}));
    }
}

// An axis-aligned box of the table plane (x0..x1, z0..z1).
struct Box {
    double x0, z0, x1, z1;
};

// Distance from c along the ray at angle a (in the x-z plane) to where it
// leaves the box.
double RayExit(const Box& b, const P3& c, double a)
{
    const double dx = std::cos(a), dz = std::sin(a);
    double t = 1e9;
    if (dx > 1e-9) t = std::min(t, (b.x1 - c.x) / dx);
    if (dx < -1e-9) t = std::min(t, (b.x0 - c.x) / dx);
    if (dz > 1e-9) t = std::min(t, (b.z1 - c.z) / dz);
    if (dz < -1e-9) t = std::min(t, (b.z0 - c.z) / dz);
    return t;
}

// The bed: the rectangle under the cushions with a round hole at each
// pocket, as textured triangles. Around each pocket a ring runs from the
// hole to a square; the rest is cut in cells. The rings and the cells meet
// corner to corner: each ring has a ray through every cell corner on its
// square, and each cell takes the rings' corners on its sides, so no edge
// passes a neighbour's corner (that would open pixel cracks through which
// the lowered copy of the bed shows).
std::vector<Face> BuildBed(const TableShape& t)
{
    const cqPool& p = *t.pool;
    const double xb = t.W + 3.0, zb = t.L + 3.0;
    const P3 up = {0, -1, 0};
    auto tex = [&](P3 q) { return kCloth.At((q.x + xb) / (2 * xb), (q.z + zb) / (2 * zb)); };
    std::vector<Face> faces;
    std::vector<Box> boxes;
    std::vector<P3> centres;
    for (int k = 0; k < 6; ++k) {
        const P3 c = {Raw(p.m_PocketCentre[k][0]), 1.0, Raw(p.m_PocketCentre[k][2])};
        const double h = 3.0;
        boxes.push_back({std::max(c.x - h, -xb), std::max(c.z - h, -zb), std::min(c.x + h, xb), std::min(c.z + h, zb)});
        centres.push_back(c);
    }
    // The cell lines.
    std::vector<double> xs = {-xb, xb}, zs = {-zb, zb};
    for (const Box& b : boxes) {
        xs.push_back(b.x0);
        xs.push_back(b.x1);
        zs.push_back(b.z0);
        zs.push_back(b.z1);
    }
    auto refine = [](std::vector<double>& v) {
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end(), [](double a, double b) { return std::fabs(a - b) < 1e-6; }), v.end());
        std::vector<double> out;
        for (size_t i = 0; i + 1 < v.size(); ++i) {
            const int n = std::max(1, static_cast<int>(std::ceil((v[i + 1] - v[i]) / 8.0)));
            for (int k = 0; k < n; ++k)
                out.push_back(v[i] + (v[i + 1] - v[i]) * k / n);
        }
        out.push_back(v.back());
        v = out;
    };
    refine(xs);
    refine(zs);
    auto onBoxEdge = [](const Box& b, double x, double z) {
        constexpr double e = 1e-6;
        const bool inX = x > b.x0 - e && x < b.x1 + e, inZ = z > b.z0 - e && z < b.z1 + e;
        return (inZ && (std::fabs(x - b.x0) < e || std::fabs(x - b.x1) < e)) ||
               (inX && (std::fabs(z - b.z0) < e || std::fabs(z - b.z1) < e));
    };
    // The rings' corners on their squares, for the cells.
    std::vector<P3> ringCorners;
    for (size_t k = 0; k < boxes.size(); ++k) {
        const Box& b = boxes[k];
        const P3 c = centres[k];
        // Rays through the ring: evenly spaced, and through every cell
        // corner on the square (its own corners among them).
        std::vector<double> angles;
        for (int i = 0; i < 48; ++i)
            angles.push_back(2 * M_PI * i / 48);
        for (double gx : xs)
            for (double gz : zs)
                if (onBoxEdge(b, gx, gz)) {
                    double a = std::atan2(gz - c.z, gx - c.x);
                    if (a < 0)
                        a += 2 * M_PI;
                    angles.push_back(a);
                }
        std::sort(angles.begin(), angles.end());
        auto exit = [&](double a) { return RayExit(b, c, a); };
        for (size_t i = 0; i < angles.size(); ++i) {
            const double a0 = angles[i], a1 = i + 1 < angles.size() ? angles[i + 1] : angles[0] + 2 * M_PI;
            if (a1 - a0 < 1e-6)
                continue;
            const double t0 = exit(a0), t1 = exit(a1);
            const double r0 = std::min(kHoleRadius, t0), r1 = std::min(kHoleRadius, t1);
            const P3 i0 = {c.x + r0 * std::cos(a0), 1.0, c.z + r0 * std::sin(a0)};
            const P3 i1 = {c.x + r1 * std::cos(a1), 1.0, c.z + r1 * std::sin(a1)};
            const P3 o0 = {c.x + t0 * std::cos(a0), 1.0, c.z + t0 * std::sin(a0)};
            const P3 o1 = {c.x + t1 * std::cos(a1), 1.0, c.z + t1 * std::sin(a1)};
            ringCorners.push_back(o0);
            if (t0 > r0 + 1e-6)
                faces.push_back(MakeFace({i0, o0, o1}, {tex(i0), tex(o0), tex(o1)}, up));
            if (t1 > r1 + 1e-6)
                faces.push_back(MakeFace({i0, o1, i1}, {tex(i0), tex(o1), tex(i1)}, up));
        }
    }
    // Cells of the remaining rectangle, each a fan over its corners and the
    // ring corners on its sides, in order round it.
    for (size_t i = 0; i + 1 < xs.size(); ++i)
        for (size_t j = 0; j + 1 < zs.size(); ++j) {
            const double x0 = xs[i], x1 = xs[i + 1], z0 = zs[j], z1 = zs[j + 1];
            const double mx = (x0 + x1) / 2, mz = (z0 + z1) / 2;
            bool inBox = false;
            for (const Box& b : boxes)
                inBox = inBox || (mx > b.x0 && mx < b.x1 && mz > b.z0 && mz < b.z1);
            if (inBox)
                continue;
            // Perimeter position 0..4 of a point on the cell's sides.
            constexpr double e = 1e-6;
            auto perimeter = [&](const P3& q) {
                if (std::fabs(q.z - z0) < e && q.x > x0 - e && q.x < x1 + e) return (q.x - x0) / (x1 - x0);
                if (std::fabs(q.x - x1) < e && q.z > z0 - e && q.z < z1 + e) return 1 + (q.z - z0) / (z1 - z0);
                if (std::fabs(q.z - z1) < e && q.x > x0 - e && q.x < x1 + e) return 2 + (x1 - q.x) / (x1 - x0);
                if (std::fabs(q.x - x0) < e && q.z > z0 - e && q.z < z1 + e) return 3 + (z1 - q.z) / (z1 - z0);
                return -1.0;
            };
            std::vector<std::pair<double, P3>> round = {{0, {x0, 1.0, z0}}, {1, {x1, 1.0, z0}},
                                                       {2, {x1, 1.0, z1}}, {3, {x0, 1.0, z1}}};
            for (const P3& q : ringCorners) {
                const double s = perimeter(q);
                if (s > e && std::fabs(s - std::round(s)) > 1e-9 && s < 4 - e)
                    round.push_back({s, q});
            }
            std::sort(round.begin(), round.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            round.erase(std::unique(round.begin(), round.end(),
                                    [](const auto& a, const auto& b) { return std::fabs(a.first - b.first) < 1e-9; }),
                        round.end());
            if (round.size() == 4) {
                AddQuadAsTris(faces, round[0].second, round[1].second, round[2].second, round[3].second,
                              tex(round[0].second), tex(round[1].second), tex(round[2].second),
                              tex(round[3].second), up);
                continue;
            }
            // A fan from the middle, so that no edge runs along a side past
            // one of the corners on it.
            const P3 m = {mx, 1.0, mz};
            for (size_t k = 0; k < round.size(); ++k) {
                const P3 a = round[k].second, b = round[(k + 1) % round.size()].second;
                faces.push_back(MakeFace({m, a, b}, {tex(m), tex(a), tex(b)}, up));
            }
        }
    return faces;
}


// Pocket castings: the rail-height ring behind each hole out to the rail's
// outer edge, with its inner wall down to the cloth, and the liner below.
void BuildPockets(const TableShape& t, std::vector<Face>& castTop, std::vector<Face>& castWall,
                  std::vector<Face>& liner)
{
    const cqPool& p = *t.pool;
    const P3 up = {0, -1, 0};
    for (int k = 0; k < 6; ++k) {
        const P3 c = {Raw(p.m_PocketCentre[k][0]), 0, Raw(p.m_PocketCentre[k][2])};
        const bool side = k >= 4;
        const double sx = c.x < 0 ? -1 : 1, sz = c.z < 0 ? -1 : 1;
        // Back points of the two rails meeting here.
        P3 bA, bB;
        Box box;
        if (side) {
            const double back = t.W + kCushionDepth;
            const double zEnd = [&] {
                for (int g = 0; g < 6; ++g) {
                    const RailLayout r = Layout(t, g);
                    if (!r.end && r.outward.x == sx)
                        return std::min(std::fabs(r.backA.z), std::fabs(r.backB.z));
                }
                return 2.0;
            }();
            bA = {sx * back, 0, -zEnd};
            bB = {sx * back, 0, zEnd};
            box = {std::min(sx * back, sx * (t.W + kRailDepth)), -zEnd,
                   std::max(sx * back, sx * (t.W + kRailDepth)), zEnd};
        } else {
            double inX = 0, inZ = 0;
            for (int g = 0; g < 6; ++g) {
                const RailLayout r = Layout(t, g);
                for (const P3& b : {r.backA, r.backB}) {
                    if ((b.x < 0) != (sx < 0) || (b.z < 0) != (sz < 0))
                        continue;
                    if (std::fabs(std::fabs(b.x) - std::fabs(c.x)) < 4 && std::fabs(std::fabs(b.z) - std::fabs(c.z)) < 4) {
                        if (r.end)
                            bB = b, inX = std::fabs(b.x);
                        else
                            bA = b, inZ = std::fabs(b.z);
                    }
                }
            }
            const double ox = t.W + kRailDepth, oz = t.L + kRailDepth;
            box = {std::min(sx * inX, sx * ox), std::min(sz * inZ, sz * oz), std::max(sx * inX, sx * ox),
                   std::max(sz * inZ, sz * oz)};
        }
        auto angle = [&](P3 q) { return std::atan2(q.z - c.z, q.x - c.x); };
        double a0 = angle(bA), a1 = angle(bB);
        // Sweep the way that passes behind the pocket (away from the table).
        const double behind = std::atan2(side ? 0 : sz, sx);
        auto norm = [](double a) {
            while (a < 0) a += 2 * M_PI;
            while (a >= 2 * M_PI) a -= 2 * M_PI;
            return a;
        };
        double span = norm(a1 - a0);
        if (norm(behind - a0) > span) {
            std::swap(a0, a1);
            span = norm(a1 - a0);
        }
        std::vector<double> angles;
        const int steps = 16;
        for (int i = 0; i <= steps; ++i)
            angles.push_back(a0 + span * i / steps);
        for (double cx : {box.x0, box.x1})
            for (double cz : {box.z0, box.z1}) {
                const double rel = norm(std::atan2(cz - c.z, cx - c.x) - a0);
                if (rel > 1e-6 && rel < span - 1e-6)
                    angles.push_back(a0 + rel);
            }
        std::sort(angles.begin(), angles.end());
        auto exit = [&](double a) { return RayExit(box, c, a); };
        auto texTop = [&](P3 q) { return kCasting.At((q.x - c.x + 6) / 12, (q.z - c.z + 6) / 12); };
        for (size_t i = 0; i + 1 < angles.size(); ++i) {
            const double e0 = angles[i], e1 = angles[i + 1];
            if (e1 - e0 < 1e-6)
                continue;
            const double t0 = exit(e0), t1 = exit(e1);
            const double r = kHoleRadius;
            const P3 i0 = {c.x + r * std::cos(e0), kRailTopY, c.z + r * std::sin(e0)};
            const P3 i1 = {c.x + r * std::cos(e1), kRailTopY, c.z + r * std::sin(e1)};
            const P3 o0 = {c.x + std::max(t0, r) * std::cos(e0), kRailTopY, c.z + std::max(t0, r) * std::sin(e0)};
            const P3 o1 = {c.x + std::max(t1, r) * std::cos(e1), kRailTopY, c.z + std::max(t1, r) * std::sin(e1)};
            if (t0 > r + 1e-6 || t1 > r + 1e-6)
                castTop.push_back(MakeFace({i0, i1, o1, o0}, {texTop(i0), texTop(i1), texTop(o1), texTop(o0)}, up));
            const P3 inward = c - (i0 + i1) * 0.5;
            const double s0 = double(i) / angles.size(), s1 = double(i + 1) / angles.size();
            castWall.push_back(MakeFace({i0, i1, WithY(i1, 1.0), WithY(i0, 1.0)},
                                        {kLiner.At(s0, 0), kLiner.At(s1, 0), kLiner.At(s1, 0.6), kLiner.At(s0, 0.6)},
                                        WithY(inward, 0)));
        }
        for (int i = 0; i < kSegments; ++i) {
            const double e0 = 2 * M_PI * i / kSegments, e1 = 2 * M_PI * (i + 1) / kSegments;
            const P3 q0 = {c.x + kHoleRadius * std::cos(e0), 1.0, c.z + kHoleRadius * std::sin(e0)};
            const P3 q1 = {c.x + kHoleRadius * std::cos(e1), 1.0, c.z + kHoleRadius * std::sin(e1)};
            const P3 inward = c - (q0 + q1) * 0.5;
            const double s0 = double(i) / kSegments, s1 = double(i + 1) / kSegments;
            liner.push_back(MakeFace({q0, q1, WithY(q1, 2.0), WithY(q0, 2.0)},
                                     {kLiner.At(s0, 0.6), kLiner.At(s1, 0.6), kLiner.At(s1, 1), kLiner.At(s0, 1)},
                                     WithY(inward, 0)));
        }
    }
}

// Outer sides of the rails and the apron below them.
void BuildBody(const TableShape& t, std::vector<Face>& sides, std::vector<Face>& apron)
{
    const double ox = t.W + kRailDepth, oz = t.L + kRailDepth;
    const P3 corners[4] = {{-ox, 0, -oz}, {ox, 0, -oz}, {ox, 0, oz}, {-ox, 0, oz}};
    for (int e = 0; e < 4; ++e) {
        const P3 a = corners[e], b = corners[(e + 1) % 4];
        const P3 out = WithY((a + b) * 0.5, 0);
        const int n = 4;
        for (int i = 0; i < n; ++i) {
            const P3 p0 = Lerp(a, b, double(i) / n), p1 = Lerp(a, b, double(i + 1) / n);
            const double s0 = double(i) / n, s1 = double(i + 1) / n;
            sides.push_back(MakeFace({WithY(p0, kRailTopY), WithY(p1, kRailTopY), WithY(p1, 1.2), WithY(p0, 1.2)},
                                     {kDarkWood.At(s0, 0), kDarkWood.At(s1, 0), kDarkWood.At(s1, 0.3), kDarkWood.At(s0, 0.3)},
                                     out));
            // The apron steps in a little under the rail.
            const P3 q0 = p0 - out * (0.4 / std::sqrt(Dot(out, out))), q1 = p1 - out * (0.4 / std::sqrt(Dot(out, out)));
            apron.push_back(MakeFace({WithY(q0, 1.2), WithY(q1, 1.2), WithY(q1, kApronY), WithY(q0, kApronY)},
                                     {kDarkWood.At(s0, 0.35), kDarkWood.At(s1, 0.35), kDarkWood.At(s1, 1), kDarkWood.At(s0, 1)},
                                     out));
        }
        // Underside of the rail's overhang.
        const P3 inA = a - WithY(a, 0) * 0, inB = b;
        (void)inA;
        (void)inB;
    }
    // Legs: four square posts under the corners.
    for (const P3& c : corners) {
        const P3 centre = {c.x * 0.86, 0, c.z * 0.93};
        const double h = 1.6;
        const P3 q[4] = {centre + P3{-h, 0, -h}, centre + P3{h, 0, -h}, centre + P3{h, 0, h}, centre + P3{-h, 0, h}};
        for (int e = 0; e < 4; ++e) {
            const P3 a = q[e], b = q[(e + 1) % 4];
            apron.push_back(MakeFace({WithY(a, kApronY), WithY(b, kApronY), WithY(b, 30.0), WithY(a, 30.0)},
                                     {kDarkWood.At(0, 0.4), kDarkWood.At(0.1, 0.4), kDarkWood.At(0.1, 1), kDarkWood.At(0, 1)},
                                     WithY((a + b) * 0.5 - centre, 0)));
        }
    }
}

}  // namespace

bool AddRoomModels(int room, ArkWriter& ark)
{
    // Rooms 0-2 have the small table, 3-5 the large one.
    const bool large = room >= 3;
    const int32_t hw = large ? 0x163800 : 0x130000;
    const int32_t hl = large ? 0x2C7000 : 0x260000;
    return assets::AddMember(ark, "Table.cqo", BuildTableModel(hw, hl, LookOfRoom(room))) &&
           assets::AddMember(ark, "Stick.cqo", BuildStickModel());
}

std::vector<uint8_t> BuildTableModel(int32_t halfWidth, int32_t halfLength, const RoomLook& look)
{
    static cqPool pool;   // the physics's table geometry
    pool.SetTableSize(halfWidth, halfLength);
    const TableShape t = {Raw(halfWidth), Raw(halfLength), &pool};

    std::vector<PartData> parts(16);
    for (size_t i = 0; i < parts.size(); ++i)
        parts[i].name = "part" + std::to_string(i);
    // Part 0: the reference quad at the diamonds' height.
    parts[0].type = cqo::kTexQuads;
    {
        const double y = kRailTopY - 0.02, x = t.W + 3, z = t.L + 3;
        Face f;
        const P3 q[4] = {{-x, y, -z}, {x, y, -z}, {x, y, z}, {-x, y, z}};
        for (int k = 0; k < 4; ++k)
            f.corner[k] = Fx(q[k]);
        parts[0].faces.push_back(f);
    }
    parts[1].type = cqo::kTexTriangles;
    parts[1].faces = BuildBed(t);

    RailFaces rails[6];
    for (int g = 0; g < 6; ++g)
        rails[g] = BuildRail(t, g, look);
    size_t next[6][7] = {};
    // Part 3: cushion tops, 7 triangles per block.
    parts[3].type = cqo::kTexTriangles;
    for (int g : {2, 3, 4, 3, 1, 0, 5, 0})
        Take(parts[3].faces, rails[g].cushionTop, next[g][0], 7);
    // Part 4: side jaw faces.
    parts[4].type = cqo::kTexTriangles;
    const std::pair<int, size_t> jawPlan[] = {{2, 4}, {1, 5}, {2, 1}, {1, 1}, {4, 4}, {5, 5}, {4, 1}, {5, 1}};
    for (const auto& [g, n] : jawPlan)   // the jaw faces part 3 had no room for
        Take(parts[4].faces, rails[g].cushionTop, next[g][0], n);
    parts[5].type = cqo::kFlatQuads;
    parts[6].type = cqo::kFlatQuads;
    for (int g = 0; g < 6; ++g) {
        Take(parts[5].faces, rails[g].lip, next[g][2], 2);
        Take(parts[6].faces, rails[g].noseLow, next[g][3], 2);
    }
    parts[7].type = cqo::kFlatQuads;
    for (int g : {0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 0})
        Take(parts[7].faces, rails[g].railEnds, next[g][4], 1);
    parts[13].type = cqo::kTexQuads;
    const std::pair<int, size_t> topPlan[] = {{4, 1}, {5, 1}, {1, 1}, {2, 1}, {0, 2}, {3, 2}, {0, 2},
                                              {1, 2}, {2, 2}, {3, 2}, {3, 2}, {4, 2}, {5, 2}, {0, 2}};
    for (const auto& [g, n] : topPlan)
        Take(parts[13].faces, rails[g].railTop, next[g][5], n);
    parts[15].type = cqo::kTexQuads;
    for (int g = 0; g < 6; ++g)
        Take(parts[15].faces, rails[g].nose, next[g][6], 2);

    // Body, castings, liners.
    std::vector<Face> sides, apron, castTop, castWall, liner;
    BuildBody(t, sides, apron);
    BuildPockets(t, castTop, castWall, liner);
    parts[2].type = cqo::kTexQuads;
    parts[2].faces = apron;
    parts[8].type = cqo::kTexQuads;
    parts[8].faces = sides;
    parts[9].type = cqo::kTexQuads;
    parts[9].faces = castWall;
    parts[10].type = cqo::kTexQuads;
    parts[10].faces = castTop;
    parts[11].type = cqo::kFlatQuads;
    parts[12].type = cqo::kFlatQuads;
    parts[14].type = cqo::kTexQuads;
    parts[14].faces = liner;
    (void)kSideAxis;
    return cqo::Write(parts, cqo::TexelOrder::VFirst, "CQO table model");
}

std::vector<uint8_t> BuildStickModel()
{
    // Rings of eight vertices: vertex k at angle k x 45 degrees,
    // (x, y) = (-r sin, -r cos), so vertices 2 and 3 lie on the -x side and
    // 5 and 6 on +x. Each part is one tube segment: ring A (tip side) is
    // vertices 0-7, ring B 8-15.
    struct Ring {
        double z, r;
    };
    // Part 0 the tip, 1 the ferrule, 2-7 the shaft to z = -20, 8 on to the
    // wrap, 9 the butt.
    const Ring rings[] = {{0.0, 0.1875}, {-0.125, 0.1875}, {-1.0, 0.194}, {-4.1667, 0.2125},
                          {-7.3333, 0.231}, {-10.5, 0.25}, {-13.6667, 0.269}, {-16.8333, 0.288},
                          {-20.0, 0.307}, {-32.89, 0.397}, {-50.66, 0.5}};
    auto ringPoint = [](const Ring& r, int k) {
        const double th = k * M_PI / 4;
        return P3{-r.r * std::sin(th), -r.r * std::cos(th), r.z};
    };
    std::vector<PartData> parts;
    for (int p = 0; p + 1 < static_cast<int>(std::size(rings)); ++p) {
        PartData part;
        part.type = cqo::kTexQuads;
        part.name = "stick" + std::to_string(p);
        const Ring a = rings[p], b = rings[p + 1];
        std::vector<P3> pts;
        for (int k = 0; k < 8; ++k)
            pts.push_back(ringPoint(a, k));
        for (int k = 0; k < 8; ++k)
            pts.push_back(ringPoint(b, k));
        for (const P3& q : pts)
            part.vertices.push_back(Fx(q));
        // u runs along the cue (0 at the tip, 255 at the butt); v around it.
        const double ua = -a.z / 50.66 * 255.0, ub = -b.z / 50.66 * 255.0;
        for (int k = 0; k < 8; ++k) {
            const int k1 = (k + 1) % 8;
            const int idx[4] = {k, k1, 8 + k1, 8 + k};
            const double v0 = 4 + k * 7.5, v1 = v0 + 7.5;
            const Texel tex[4] = {{ua, v0}, {ua, v1}, {ub, v1}, {ub, v0}};
            const double mid = (k + 0.5) * M_PI / 4;
            const P3 out = {-std::sin(mid), -std::cos(mid), 0};
            // Order the corners to face outwards.
            int order[4] = {0, 1, 2, 3};
            if (Dot(Cross(pts[idx[1]] - pts[idx[0]], pts[idx[2]] - pts[idx[0]]), out) < 0)
                std::swap(order[1], order[3]);
            Face f;
            for (int c = 0; c < 4; ++c) {
                f.index[c] = static_cast<uint16_t>(idx[order[c]]);
                f.corner[c] = Fx(pts[idx[order[c]]]);
                f.u[c] = Byte(tex[order[c]].u);
                f.v[c] = Byte(tex[order[c]].v);
            }
            part.faces.push_back(f);
        }
        parts.push_back(part);
    }
    // The butt's cap (flat octagon in two quads).
    PartData cap;
    cap.type = cqo::kFlatQuads;
    cap.name = "cap";
    const Ring& butt = rings[std::size(rings) - 1];
    for (int q = 0; q < 2; ++q) {
        std::vector<P3> pts;
        for (int k = 0; k < 5; ++k)
            pts.push_back(ringPoint(butt, q * 4 + k));
        cap.faces.push_back(Flat({pts[0], pts[1], pts[2], pts[3]}, {0, 0, -1}, 0x1A1410));
        cap.faces.push_back(Flat({pts[0], pts[3], pts[4], pts[4]}, {0, 0, -1}, 0x1A1410));
    }
    parts.push_back(cap);
    return cqo::Write(parts, cqo::TexelOrder::UFirst, "CQO stick model");
}
