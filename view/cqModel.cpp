#include "view/cqModel.h"

#include <cstring>
#include <memory>

#include "base/ssArchive.h"
#include "gfx/ssDisplay.h"
#include "view/cqViewUtil.h"

cqModel::cqModel() { ssDisplay::SetIdentity(&m_Matrix); }

cqModel::~cqModel() { Free(); }

void cqModel::Init(ssDisplay* display, ssTexture* texture)
{
    m_Display = display;
    m_Textures[0] = texture;
}

int cqModel::Load(const char16_t* name, const char16_t* folder, const char16_t* archive)
{
    if (!m_Display || !m_Display->m_Archive)
        return 0;
    std::unique_ptr<ssFileStream> stream(m_Display->m_Archive->Open(name, folder, archive));
    std::vector<uint8_t> bytes;
    if (!cqReadWholeStream(stream.get(), cqo::kMaxFileBytes, bytes))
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
        const uint32_t corners = cqo::FaceCorners(part.type);
        const int* perm = corners == 3 ? cqo::kTriOrder : cqo::kQuadOrder;
        std::vector<uint8_t>& faces = m_FaceStore[p];
        for (uint32_t f = 0; f < part.faceCount; ++f) {
            const uint8_t* rec = part.Face(f);
            uint16_t idx[4];
            int32_t u[4], v[4];
            for (uint32_t c = 0; c < corners; ++c) {
                const int entry = perm[c];
                idx[c] = part.Index(f * corners + entry);
                const uint8_t* t = rec + cqo::TexelOffset(entry);
                u[c] = static_cast<int32_t>(t[0]) << 16;
                v[c] = static_cast<int32_t>(t[1]) << 16;
            }
            const uint32_t colour =
                m_Display ? m_Display->MakeColor(rec[4], rec[5], rec[6]) : 0;
            if (part.type == cqo::kTexTriangles) {
                ssTexTriangle r = {{idx[0], idx[1], idx[2]}, 0, {u[0], u[1], u[2]}, {v[0], v[1], v[2]}};
                faces.insert(faces.end(), reinterpret_cast<uint8_t*>(&r),
                             reinterpret_cast<uint8_t*>(&r) + sizeof r);
                out.kind = ssPrimTexTriangles;
            } else if (part.type == cqo::kFlatQuads) {
                ssFlatQuad r = {{idx[0], idx[1], idx[2], idx[3]}, {colour, colour, colour, colour}};
                faces.insert(faces.end(), reinterpret_cast<uint8_t*>(&r),
                             reinterpret_cast<uint8_t*>(&r) + sizeof r);
                out.kind = ssPrimFlatQuads;
            } else {
                ssTexQuad r = {{idx[0], idx[1], idx[2], idx[3]},
                               {u[0], u[1], u[2], u[3]},
                               {v[0], v[1], v[2], v[3]}};
                faces.insert(faces.end(), reinterpret_cast<uint8_t*>(&r),
                             reinterpret_cast<uint8_t*>(&r) + sizeof r);
                out.kind = ssPrimTexQuads;
            }
        }
        out.faceCount = part.faceCount;
        out.faces = faces.empty() ? nullptr : faces.data();
    }
    m_PartCount = static_cast<uint32_t>(n);
    return 1;
}

int cqModel::Draw(int transform)
{
    if (!m_Display)
        return 0;
    m_Display->SetTransform(ssTransformWorld, &m_Matrix);
    m_Display->SetTexture(0, m_Textures[m_TextureIndex & 3]);
    for (const cqModelPart& part : m_Parts) {
        if (part.faceCount == 0 || !part.buffer)
            continue;
        m_Display->DrawPrimitive(part.kind, 0, part.vertices, static_cast<int>(part.vertexCount),
                                 part.faces, static_cast<int>(part.faceCount), transform,
                                 part.buffer);
    }
    return 0;
}

void cqModel::Free()
{
    m_Parts.clear();
    m_VertexStore.clear();
    m_FaceStore.clear();
    m_PartCount = 0;
}
