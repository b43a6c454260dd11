#include "view/cqModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

#include "gfx/ssDisplay.h"
#include "view/cqViewUtil.h"

namespace {

// Reverses `count` fields of `bytes` bytes each.
void ReverseCorners(uint8_t* first, size_t bytes, int count)
{
    uint8_t t[4];
    for (int a = 0, b = count - 1; a < b; ++a, --b) {
        std::memcpy(t, first + a * bytes, bytes);
        std::memcpy(first + a * bytes, first + b * bytes, bytes);
        std::memcpy(first + b * bytes, t, bytes);
    }
}

}  // namespace

cqModel::cqModel() { ssDisplay::SetIdentity(&m_Matrix); }

cqModel::~cqModel() { Free(); }

void cqModel::Init(ssDisplay* display, ssTexture* texture)
{
    m_Display = display;
    m_Textures[0] = texture;
}

int cqModel::Load(const char16_t* name, const char16_t* folder, const char16_t* archive)
{
    std::vector<uint8_t> bytes;
    if (!cqReadArchiveMember(m_Display, name, folder, archive, cqo::kMaxFileBytes, bytes))
        return 0;
    return LoadFromMemory(bytes.data(), bytes.size());
}

int cqModel::LoadFromMemory(const uint8_t* data, size_t size, std::string* error)
{
    Free();
    cqo::FileView file;
    std::string why;
    if (!cqo::Parse(data, size, file, why)) {
        if (error)
            *error = why;
        return 0;
    }
    std::memcpy(m_Header, file.header, sizeof m_Header);
    const size_t n = file.parts.size();
    m_Parts.assign(n, cqModelPart{});
    m_VertexStore.assign(n, {});
    m_FaceStore.assign(n, {});
    m_BackStore.assign(n, {});
    for (size_t p = 0; p < n; ++p) {
        const cqo::PartView& part = file.parts[p];
        cqModelPart& out = m_Parts[p];
        std::vector<ssVertex>& verts = m_VertexStore[p];
        verts.assign(part.vertexCount, ssVertex{});
        for (uint32_t i = 0; i < part.vertexCount; ++i) {
            verts[i].x = part.Coord(i, 0);
            verts[i].y = part.Coord(i, 1);
            verts[i].z = part.Coord(i, 2);
        }
        out.vertexCount = part.vertexCount;
        out.vertices = verts.empty() ? nullptr : verts.data();
        if (m_Display && !verts.empty()) {
            m_Display->CreateVertexBuffer(part.vertexCount, 0, 0, 0, &out.buffer);
            if (out.buffer)
                m_Display->SetVertexBufferKey(out.buffer, verts.data());
        }
        if (part.type == cqo::kFlatTriangles)
            continue;
        out.kind = part.type == cqo::kTexTriangles ? ssPrimTexTriangles
                   : part.type == cqo::kFlatQuads  ? ssPrimFlatQuads
                                                   : ssPrimTexQuads;
        std::vector<uint8_t>& faces = m_FaceStore[p];
        const size_t rec = cqFaceRecordBytes(out.kind);
        faces.assign(rec * part.faceCount, 0);
        for (uint32_t f = 0; f < part.faceCount; ++f) {
            // The stick stores u first.
            const cqo::DrawnFace face = cqo::ReadFace(part, f, cqo::TexelOrder::UFirst);
            const uint32_t colour = m_Display ? m_Display->MakeColor(face.rgb[0], face.rgb[1], face.rgb[2]) : 0;
            cqWriteFaceRecord(out.kind, face, colour, faces.data() + f * rec);
        }
        out.faceCount = part.faceCount;
        out.faces = faces.empty() ? nullptr : faces.data();
        // The same faces turned the other way: the corners in reverse
        // order, with their texels or colours.
        std::vector<uint8_t>& back = m_BackStore[p];
        back = faces;
        const int corners = out.kind == ssPrimTexTriangles ? 3 : 4;
        const bool textured = out.kind != ssPrimFlatQuads;
        for (uint32_t f = 0; f < part.faceCount; ++f) {
            uint8_t* r = back.data() + f * rec;
            ReverseCorners(r, 2, corners);
            ReverseCorners(r + rec - 4 * corners, 4, corners);
            if (textured)
                ReverseCorners(r + rec - 8 * corners, 4, corners);
        }
    }
    m_PartCount = static_cast<uint32_t>(n);
    FindBoundsAndCaps();
    // Room for the cut faces of the largest part: a face cut by each
    // half-space gains at most one corner per cut.
    size_t cutCorners = 0;
    for (const cqModelPart& part : m_Parts)
        cutCorners = std::max<size_t>(cutCorners, size_t{part.faceCount} * (4 + kMaxCuts));
    if (m_Display && cutCorners != 0) {
        m_CutVertices.assign(cutCorners, ssVertex{});
        m_CutFaces.assign(cutCorners * sizeof(ssTexTriangle), 0);
        m_Display->CreateVertexBuffer(static_cast<uint32_t>(cutCorners), 0, 0, 0, &m_CutBuffer);
        if (m_CutBuffer)
            m_Display->SetVertexBufferKey(m_CutBuffer, m_CutVertices.data());
    }
    return 1;
}

namespace {

// A corner of a face being cut: the model point, where the world has it,
// and its texel or colour.
struct CutCorner {
    double model[3];
    double world[3];
    double u, v;
};

}  // namespace

int cqModel::DrawInside(const cqHalfSpace* keep, int count)
{
    if (!m_Display || !m_CutBuffer || count < 0 || count > kMaxCuts)
        return 0;
    m_Display->SetTransform(ssTransformWorld, &m_Matrix);
    m_Display->SetTexture(0, m_Textures[m_TextureIndex & 3]);
    if (CrossesNearPlane())
        DrawCut(keep, count, true);
    DrawCut(keep, count, false);
    return 0;
}

void cqModel::DrawCut(const cqHalfSpace* keep, int count, bool back)
{
    const int32_t* m = m_Matrix.m;
    const size_t capacity = m_CutVertices.size();
    for (const cqModelPart& part : m_Parts) {
        if (part.faceCount == 0 || !part.buffer || !part.faces || !part.vertices)
            continue;
        const bool textured = part.kind != ssPrimFlatTriangles && part.kind != ssPrimFlatQuads;
        const int corners = part.kind == ssPrimFlatTriangles || part.kind == ssPrimTexTriangles ? 3 : 4;
        const size_t rec = cqFaceRecordBytes(part.kind);
        size_t vertices = 0, triangles = 0;
        for (uint32_t f = 0; f < part.faceCount; ++f) {
            const uint8_t* face = static_cast<const uint8_t*>(part.faces) + f * rec;
            // Every record starts with its indices; textured records end
            // with the u then the v of each corner, flat ones with colours.
            CutCorner poly[4 + kMaxCuts], next[4 + kMaxCuts];
            int n = 0;
            uint32_t colour = 0;
            for (int c = 0; c < corners; ++c) {
                uint16_t i;
                std::memcpy(&i, face + 2 * c, 2);
                if (i >= part.vertexCount)
                    break;
                const ssVertex& v = part.vertices[i];
                CutCorner& k = poly[n++];
                k.model[0] = v.x;
                k.model[1] = v.y;
                k.model[2] = v.z;
                for (int a = 0; a < 3; ++a)
                    k.world[a] = (k.model[0] * m[a] + k.model[1] * m[4 + a] + k.model[2] * m[8 + a]) / 65536.0 +
                                 m[12 + a];
                k.u = k.v = 0;
                if (textured) {
                    int32_t t[2];
                    std::memcpy(&t[0], face + rec - 8 * corners + 4 * c, 4);
                    std::memcpy(&t[1], face + rec - 4 * corners + 4 * c, 4);
                    k.u = t[0];
                    k.v = t[1];
                } else if (c == 0) {
                    std::memcpy(&colour, face + rec - 4 * corners, 4);
                }
            }
            if (n != corners)
                continue;
            for (int h = 0; h < count && n >= 3; ++h) {
                const cqHalfSpace& s = keep[h];
                auto side = [&](const CutCorner& k) {
                    return (s.n[0] * k.world[0] + s.n[1] * k.world[1] + s.n[2] * k.world[2]) / 65536.0 - s.d;
                };
                int out = 0;
                for (int a = 0; a < n; ++a) {
                    const CutCorner &p = poly[a], &q = poly[(a + 1) % n];
                    const double sp = side(p), sq = side(q);
                    // A face folded over itself could cross a plane more
                    // than twice: corners past the room are dropped.
                    if (sp >= 0 && out < 4 + kMaxCuts)
                        next[out++] = p;
                    if ((sp >= 0) != (sq >= 0) && out < 4 + kMaxCuts) {
                        const double t = sp / (sp - sq);
                        CutCorner& k = next[out++];
                        for (int b = 0; b < 3; ++b) {
                            k.model[b] = p.model[b] + (q.model[b] - p.model[b]) * t;
                            k.world[b] = p.world[b] + (q.world[b] - p.world[b]) * t;
                        }
                        k.u = p.u + (q.u - p.u) * t;
                        k.v = p.v + (q.v - p.v) * t;
                    }
                }
                n = out;
                std::copy(next, next + n, poly);
            }
            // Indices are 16 bits.
            if (n < 3 || vertices + n > capacity || vertices + n > 0x10000)
                continue;
            // A fan from the first corner, in the face's own turn.
            const size_t first = vertices;
            for (int a = 0; a < n; ++a) {
                ssVertex& v = m_CutVertices[vertices++];
                v = ssVertex{};
                v.x = static_cast<int32_t>(std::lround(poly[a].model[0]));
                v.y = static_cast<int32_t>(std::lround(poly[a].model[1]));
                v.z = static_cast<int32_t>(std::lround(poly[a].model[2]));
            }
            for (int a = 1; a + 1 < n; ++a) {
                const uint16_t idx[3] = {static_cast<uint16_t>(first), static_cast<uint16_t>(first + a),
                                         static_cast<uint16_t>(first + a + 1)};
                // Turned the other way for the faces' backs.
                const int c[3] = {0, back ? 2 : 1, back ? 1 : 2};
                const int k[3] = {0, back ? a + 1 : a, back ? a : a + 1};
                // The records lie as the display reads the kind drawn.
                uint8_t* dst = m_CutFaces.data() + triangles++ * (textured ? sizeof(ssTexTriangle)
                                                                          : sizeof(ssFlatTriangle));
                if (textured) {
                    ssTexTriangle r = {{idx[0], idx[c[1]], idx[c[2]]}, 0, {}, {}};
                    for (int b = 0; b < 3; ++b) {
                        r.u[b] = static_cast<int32_t>(std::lround(poly[k[b]].u));
                        r.v[b] = static_cast<int32_t>(std::lround(poly[k[b]].v));
                    }
                    std::memcpy(dst, &r, sizeof r);
                } else {
                    const ssFlatTriangle r = {{idx[0], idx[c[1]], idx[c[2]]}, 0, {colour, colour, colour}};
                    std::memcpy(dst, &r, sizeof r);
                }
            }
        }
        if (triangles != 0)
            m_Display->DrawPrimitive(textured ? ssPrimTexTriangles : ssPrimFlatTriangles, 0, m_CutVertices.data(),
                                     static_cast<int>(vertices), m_CutFaces.data(), static_cast<int>(triangles), 1,
                                     m_CutBuffer);
    }
}

namespace {

// Clip coordinates (x, y, z, w) of a model point through `m`, as the
// display's projection takes them (16.16), before its rounding.
void ClipOf(const ssMatrix& m, double x, double y, double z, double c[4])
{
    for (int j = 0; j < 4; ++j)
        c[j] = (x * m.m[j] + y * m.m[4 + j] + z * m.m[8 + j]) / 65536.0 + m.m[12 + j];
}

// A point is beyond the near plane when z + w >= 0 (z/w at least -1).
double BeyondNear(const double c[4]) { return c[2] + c[3]; }

// The margin that covers the projection's rounding of a point at w.
double Slack(double w) { return 64.0 + std::fabs(w) / 256.0; }

}  // namespace

void cqModel::FindBoundsAndCaps()
{
    m_Boxes.assign(m_Parts.size(), Box{});
    m_Box = Box{};
    m_Caps.clear();
    m_Closable = false;
    size_t largest = 0;
    for (size_t p = 0; p < m_Parts.size(); ++p) {
        const cqModelPart& part = m_Parts[p];
        if (part.faceCount == 0 || !part.vertices)
            continue;
        largest = std::max<size_t>(largest, part.vertexCount);
        for (uint32_t i = 0; i < part.vertexCount; ++i) {
            const int32_t v[3] = {part.vertices[i].x, part.vertices[i].y, part.vertices[i].z};
            for (int a = 0; a < 3; ++a) {
                m_Boxes[p].lo[a] = std::min(m_Boxes[p].lo[a], v[a]);
                m_Boxes[p].hi[a] = std::max(m_Boxes[p].hi[a], v[a]);
                m_Box.lo[a] = std::min(m_Box.lo[a], v[a]);
                m_Box.hi[a] = std::max(m_Box.hi[a], v[a]);
            }
        }
    }
    m_Clip.assign(largest, {});

    // The faces' edges between points welded by place, each way round.
    using Point = std::array<int32_t, 3>;
    std::map<Point, uint32_t> ids;
    std::vector<Point> points;
    auto id = [&](const ssVertex& v) {
        const Point k = {v.x, v.y, v.z};
        const auto [it, added] = ids.emplace(k, static_cast<uint32_t>(points.size()));
        if (added)
            points.push_back(k);
        return it->second;
    };
    auto det = [&](const double* a, const double* b, const double* c) {
        return a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
               a[2] * (b[0] * c[1] - b[1] * c[0]);
    };
    auto place = [&](uint32_t i, double out[3]) {
        for (int a = 0; a < 3; ++a)
            out[a] = points[i][a] / 65536.0;
    };
    std::map<std::pair<uint32_t, uint32_t>, int> edges;
    // Six times the volume the faces enclose with the origin, each face a
    // fan from its first corner.
    double volume = 0;
    for (const cqModelPart& part : m_Parts) {
        if (part.faceCount == 0 || !part.faces || !part.vertices)
            continue;
        const int corners = cqFaceCorners(part.kind);
        const size_t rec = cqFaceRecordBytes(part.kind);
        for (uint32_t f = 0; f < part.faceCount; ++f) {
            const uint8_t* face = static_cast<const uint8_t*>(part.faces) + f * rec;
            uint32_t at[4];
            bool valid = true;
            for (int c = 0; c < corners; ++c) {
                uint16_t i;
                std::memcpy(&i, face + 2 * c, 2);
                valid = valid && i < part.vertexCount;
                at[c] = valid ? id(part.vertices[i]) : 0;
            }
            if (!valid)
                continue;
            for (int c = 0; c < corners; ++c)
                if (at[c] != at[(c + 1) % corners])
                    ++edges[{at[c], at[(c + 1) % corners]}];
            double p0[3], p1[3], p2[3];
            place(at[0], p0);
            for (int c = 1; c + 1 < corners; ++c) {
                place(at[c], p1);
                place(at[c + 1], p2);
                volume += det(p0, p1, p2);
            }
        }
    }
    // An edge that only one face has bounds an open end. Each end must be
    // a simple loop: its cap runs round it the other way.
    std::map<uint32_t, uint32_t> capNext;
    for (const auto& [e, count] : edges) {
        const auto back = edges.find({e.second, e.first});
        const int other = back == edges.end() ? 0 : back->second;
        if (count != 1 || other > 1)
            return;
        if (other == 0 && !capNext.emplace(e.second, e.first).second)
            return;
    }
    std::set<uint32_t> looped;
    for (const auto& [start, unused] : capNext) {
        if (looped.count(start))
            continue;
        std::vector<uint32_t> loop;
        for (uint32_t at = start;;) {
            if (!looped.insert(at).second)
                return;
            loop.push_back(at);
            const auto next = capNext.find(at);
            if (next == capNext.end())
                return;
            at = next->second;
            if (at == start)
                break;
        }
        double mid[3] = {0, 0, 0};
        for (uint32_t i : loop)
            for (int a = 0; a < 3; ++a)
                mid[a] += points[i][a] / 65536.0 / static_cast<double>(loop.size());
        for (size_t k = 0; k < loop.size(); ++k) {
            Cap cap{};
            place(loop[k], cap.p[0]);
            place(loop[(k + 1) % loop.size()], cap.p[1]);
            std::copy(mid, mid + 3, cap.p[2]);
            volume += det(cap.p[0], cap.p[1], cap.p[2]);
            m_Caps.push_back(cap);
        }
    }
    // With the caps the model is closed: the sign of its volume says which
    // way its faces' turn points out.
    if (!m_Caps.empty() && !(std::fabs(volume) > 1e-9))
        return;
    const double outwards = volume >= 0 ? 1 : -1;
    for (Cap& cap : m_Caps) {
        double u[3], v[3];
        for (int a = 0; a < 3; ++a) {
            u[a] = cap.p[1][a] - cap.p[0][a];
            v[a] = cap.p[2][a] - cap.p[0][a];
        }
        cap.out[0] = outwards * (u[1] * v[2] - u[2] * v[1]);
        cap.out[1] = outwards * (u[2] * v[0] - u[0] * v[2]);
        cap.out[2] = outwards * (u[0] * v[1] - u[1] * v[0]);
    }
    m_Closable = true;
}

bool cqModel::BoxBeyondNearPlane(const Box& b, const ssMatrix& wvp)
{
    if (b.lo[0] > b.hi[0])
        return true;
    double mid[3], half[3];
    for (int a = 0; a < 3; ++a) {
        mid[a] = (static_cast<double>(b.lo[a]) + b.hi[a]) / 2;
        half[a] = (static_cast<double>(b.hi[a]) - b.lo[a]) / 2;
    }
    // The least, over the box, of an affine function of the point (k, k0):
    // at the middle less the half sizes along its slopes. And the most the
    // size of any of its terms can reach.
    auto least = [&](const double k[3], double k0) {
        double v = k0;
        for (int a = 0; a < 3; ++a)
            v += (mid[a] * k[a] - half[a] * std::fabs(k[a])) / 65536.0;
        return v;
    };
    auto reach = [&](int j) {
        double v = std::fabs(static_cast<double>(wvp.m[12 + j]));
        for (int a = 0; a < 3; ++a)
            v += (std::fabs(mid[a]) + half[a]) * std::fabs(static_cast<double>(wvp.m[4 * a + j])) / 65536.0;
        return v;
    };
    // The projection rounds each product and wraps at 32 bits: nothing is
    // told for a box whose clip z or w could come near wrapping.
    if (reach(2) >= 1073741824.0 || reach(3) >= 1073741824.0)
        return false;
    // w at least 256, and z + w past the slack the rounding needs there
    // (z + w - w / 256 at least 64).
    const double w[3] = {static_cast<double>(wvp.m[3]), static_cast<double>(wvp.m[7]), static_cast<double>(wvp.m[11])};
    double past[3];
    for (int a = 0; a < 3; ++a)
        past[a] = wvp.m[4 * a + 2] + w[a] * (1 - 1.0 / 256);
    return least(w, wvp.m[15]) >= 256 && least(past, wvp.m[14] + wvp.m[15] * (1 - 1.0 / 256)) >= 64;
}

bool cqModel::CrossesNearPlane()
{
    if (!m_Display)
        return false;
    if (!m_Display->m_TransformsValid)
        m_Display->UpdateTransforms();
    if (BoxBeyondNearPlane(m_Box, m_Display->m_Transforms[ssTransformWorldViewProj]))
        return false;
    for (const cqModelPart& part : m_Parts) {
        if (part.faceCount == 0 || !part.vertices)
            continue;
        for (uint32_t i = 0; i < part.vertexCount; ++i) {
            const ssVertex& v = part.vertices[i];
            const ssVector p = {v.x, v.y, v.z, ssFxOne};
            int32_t depth = 0;
            int64_t w = 0;
            // Behind the eye, or nearer than the near plane (z/w under -1).
            if (!m_Display->ProjectPoint(&p, nullptr, nullptr, &depth, &w, nullptr) || depth < -ssFxOne)
                return true;
        }
    }
    return false;
}

namespace {

// The box round the corners of the near plane's cut, as x/w and y/w; a
// corner at a w under 1 cannot be placed (and the cut is taken as seen).
struct CutBounds {
    double lo[2] = {HUGE_VAL, HUGE_VAL};
    double hi[2] = {-HUGE_VAL, -HUGE_VAL};
    bool unplaced = false;
    void Add(double x, double y, double w)
    {
        if (w < 1) {
            unplaced = true;
            return;
        }
        lo[0] = std::min(lo[0], x / w);
        hi[0] = std::max(hi[0], x / w);
        lo[1] = std::min(lo[1], y / w);
        hi[1] = std::max(hi[1], y / w);
    }
    // Where the plane crosses from a to b (clip coordinates), or a point
    // lying on it.
    void AddEdge(const double* a, const double* b)
    {
        const double da = BeyondNear(a), db = BeyondNear(b);
        if ((da >= 0) == (db >= 0))
            return;
        const double t = da / (da - db);
        Add(a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[3] + (b[3] - a[3]) * t);
    }
    void AddIfOnPlane(const double* c)
    {
        if (std::fabs(BeyondNear(c)) <= Slack(c[3]))
            Add(c[0], c[1], c[3]);
    }
    // The screen reaches to x/w and y/w of -1 and 1 (turned or not).
    bool OnScreen() const
    {
        constexpr double kScreen = 1.0 + 1.0 / 64;
        return unplaced || (lo[0] <= kScreen && hi[0] >= -kScreen && lo[1] <= kScreen && hi[1] >= -kScreen);
    }
};

// The cut of a box by the near plane meets the screen: the box's edges
// that cross the plane, and its corners on it, bound the cut of anything
// within it.
bool BoxCutShows(const int32_t lo[3], const int32_t hi[3], const ssMatrix& wvp)
{
    double c[8][4];
    for (int k = 0; k < 8; ++k)
        ClipOf(wvp, k & 1 ? hi[0] : lo[0], k & 2 ? hi[1] : lo[1], k & 4 ? hi[2] : lo[2], c[k]);
    CutBounds cut;
    for (int k = 0; k < 8; ++k) {
        cut.AddIfOnPlane(c[k]);
        for (int bit = 1; bit < 8; bit <<= 1)
            if (!(k & bit))
                cut.AddEdge(c[k], c[k | bit]);
    }
    return cut.OnScreen();
}

}  // namespace

bool cqModel::PartCutShows(size_t p, const ssMatrix& wvp)
{
    const cqModelPart& part = m_Parts[p];
    if (part.vertexCount > m_Clip.size())
        return true;
    CutBounds cut;
    for (uint32_t i = 0; i < part.vertexCount; ++i) {
        const ssVertex& v = part.vertices[i];
        ClipOf(wvp, v.x, v.y, v.z, m_Clip[i].data());
        cut.AddIfOnPlane(m_Clip[i].data());
    }
    // The faces' edges, and a quad's diagonals (the display may split it
    // along either).
    const int corners = cqFaceCorners(part.kind);
    const size_t rec = cqFaceRecordBytes(part.kind);
    static const int kQuadEdges[6][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 2}, {1, 3}};
    static const int kTriangleEdges[3][2] = {{0, 1}, {1, 2}, {2, 0}};
    for (uint32_t f = 0; f < part.faceCount; ++f) {
        uint16_t at[4] = {};
        std::memcpy(at, static_cast<const uint8_t*>(part.faces) + f * rec, 2 * static_cast<size_t>(corners));
        if (std::any_of(at, at + corners, [&](uint16_t i) { return i >= part.vertexCount; }))
            continue;
        for (int e = 0; e < (corners == 3 ? 3 : 6); ++e) {
            const int* ends = corners == 3 ? kTriangleEdges[e] : kQuadEdges[e];
            cut.AddEdge(m_Clip[at[ends[0]]].data(), m_Clip[at[ends[1]]].data());
        }
    }
    return cut.OnScreen();
}

bool cqModel::OpeningShows(const ssMatrix& wvp)
{
    // Where the near plane cuts the model: within the cut of the box round
    // it, within the cuts of the parts' boxes, at last their faces' own.
    if (BoxCutShows(m_Box.lo, m_Box.hi, wvp)) {
        for (size_t p = 0; p < m_Parts.size() && p < m_Boxes.size(); ++p) {
            const cqModelPart& part = m_Parts[p];
            if (part.faceCount == 0 || !part.faces || !part.vertices || BoxBeyondNearPlane(m_Boxes[p], wvp) ||
                !BoxCutShows(m_Boxes[p].lo, m_Boxes[p].hi, wvp))
                continue;
            if (PartCutShows(p, wvp))
                return true;
        }
    }
    if (m_Caps.empty())
        return false;
    // The eye: the model point whose clip x, y and w are all 0.
    double a[3][3], r[3];
    const int rows[3] = {0, 1, 3};
    for (int k = 0; k < 3; ++k) {
        for (int c = 0; c < 3; ++c)
            a[k][c] = wvp.m[4 * c + rows[k]] / 65536.0;
        r[k] = -static_cast<double>(wvp.m[12 + rows[k]]);
    }
    auto det3 = [](const double (&q)[3][3]) {
        return q[0][0] * (q[1][1] * q[2][2] - q[1][2] * q[2][1]) - q[0][1] * (q[1][0] * q[2][2] - q[1][2] * q[2][0]) +
               q[0][2] * (q[1][0] * q[2][1] - q[1][1] * q[2][0]);
    };
    const double d = det3(a);
    double scale = 1;
    for (const auto& row : a)
        scale *= std::fabs(row[0]) + std::fabs(row[1]) + std::fabs(row[2]);
    if (!(std::fabs(d) > 1e-12 * scale))
        return true;
    double eye[3];
    for (int c = 0; c < 3; ++c) {
        double q[3][3];
        for (int k = 0; k < 3; ++k)
            for (int l = 0; l < 3; ++l)
                q[k][l] = l == c ? r[k] : a[k][l];
        eye[c] = det3(q) / d / 65536.0;
    }
    // A cap facing the eye lets the inside be seen, unless it lies wholly
    // nearer than the near plane.
    for (const Cap& cap : m_Caps) {
        const double facing = (eye[0] - cap.p[0][0]) * cap.out[0] + (eye[1] - cap.p[0][1]) * cap.out[1] +
                              (eye[2] - cap.p[0][2]) * cap.out[2];
        if (facing < 0)
            continue;
        int nearer = 0;
        for (const auto& p : cap.p) {
            double c[4];
            ClipOf(wvp, p[0] * 65536.0, p[1] * 65536.0, p[2] * 65536.0, c);
            nearer += BeyondNear(c) < -Slack(c[3]);
        }
        if (nearer != 3)
            return true;
    }
    return false;
}

bool cqModel::InsideShows()
{
    if (!m_Display)
        return false;
    if (!m_Display->m_TransformsValid)
        m_Display->UpdateTransforms();
    const ssMatrix& wvp = m_Display->m_Transforms[ssTransformWorldViewProj];
    if (BoxBeyondNearPlane(m_Box, wvp))
        return false;
    if (m_Closable && !OpeningShows(wvp))
        return false;
    return CrossesNearPlane();
}

int cqModel::Draw(int transform)
{
    if (!m_Display)
        return 0;
    m_Display->SetTransform(ssTransformWorld, &m_Matrix);
    m_Display->SetTexture(0, m_Textures[m_TextureIndex & 3]);
    if (InsideShows()) {
        for (size_t p = 0; p < m_Parts.size(); ++p) {
            const cqModelPart& part = m_Parts[p];
            if (part.faceCount == 0 || !part.buffer || p >= m_BackStore.size() ||
                m_BackStore[p].size() != cqFaceRecordBytes(part.kind) * part.faceCount)
                continue;
            m_Display->DrawPrimitive(part.kind, 0, part.vertices, static_cast<int>(part.vertexCount),
                                     m_BackStore[p].data(), static_cast<int>(part.faceCount), transform,
                                     part.buffer);
        }
    }
    for (const cqModelPart& part : m_Parts) {
        if (part.faceCount == 0 || !part.buffer)
            continue;
        m_Display->DrawPrimitive(part.kind, 0, part.vertices, static_cast<int>(part.vertexCount),
                                 part.faces, static_cast<int>(part.faceCount), transform,
                                 part.buffer);
    }
    return 0;
}

bool cqModel::HasFaces() const
{
    for (const cqModelPart& part : m_Parts)
        if (part.faceCount != 0)
            return true;
    return false;
}

bool cqPartHasShape(const cqMeshPart& part)
{
    if (part.faceCount == 0 || part.vertices == nullptr || part.vertexCount == 0)
        return false;
    const ssVertex& first = part.vertices[0];
    for (uint32_t i = 1; i < part.vertexCount; ++i) {
        const ssVertex& v = part.vertices[i];
        if (v.x != first.x || v.y != first.y || v.z != first.z)
            return true;
    }
    return false;
}

bool cqModel::HasShape() const
{
    for (const cqModelPart& part : m_Parts)
        if (cqPartHasShape(part))
            return true;
    return false;
}

void cqModel::Free()
{
    m_CutBuffer = nullptr;
    m_CutVertices.clear();
    m_CutFaces.clear();
    m_Parts.clear();
    m_VertexStore.clear();
    m_FaceStore.clear();
    m_BackStore.clear();
    m_Boxes.clear();
    m_Box = Box{};
    m_Caps.clear();
    m_Closable = false;
    m_Clip.clear();
    m_PartCount = 0;
}
