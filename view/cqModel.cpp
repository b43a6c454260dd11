#include "view/cqModel.h"

#include <cstring>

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
    m_Parts.clear();
    m_VertexStore.clear();
    m_FaceStore.clear();
    m_PartCount = 0;
}
