#include "view/cqModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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
                uint8_t* dst = m_CutFaces.data() + triangles++ * sizeof(ssTexTriangle);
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

bool cqModel::CrossesNearPlane()
{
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

int cqModel::Draw(int transform)
{
    if (!m_Display)
        return 0;
    m_Display->SetTransform(ssTransformWorld, &m_Matrix);
    m_Display->SetTexture(0, m_Textures[m_TextureIndex & 3]);
    if (CrossesNearPlane()) {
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
    m_PartCount = 0;
}
