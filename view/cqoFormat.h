// The .cqo model file: the record layout shared by the model readers
// (cqTableModel, cqModel) and the asset builder's writer. Little-endian:
//
//   0    128  header (kept by the readers, not interpreted)
//   128  128  skipped
//   256  2    u16 part count P
//   258  2    skipped
//   260  ...  P part records back to back
//
// Part record: a 28-byte header (bytes 0-15 free, u32 @16 face-block size
// in bytes, u16 @20 vertex count V, u16 @22 face type, u16 @24 index count
// I, bytes 26-27 free); I u16 vertex indices; two pad bytes when I is odd;
// the face block (one record per face); V vertices of 16 bytes (x, y, z as
// i32 16.16 and four free bytes).
//
// Face types: 0 flat triangles (20-byte records, R G B at 4..6), 1 textured
// triangles (32 bytes, the two texel bytes of corner k at 12 + 8k), 4 flat
// quads (24 bytes, R G B at 4..6), 5 textured quads (40 bytes, texel bytes
// at 12 + 8k). The readers draw a triangle stored as index entries (a, b,
// c) in the corner order (a, c, b) and a quad (e0, e1, e2, e3) as (e0, e2,
// e3, e1); a face record's corner slot k belongs to index entry k.
//
// cqoParse checks every count, size and index against the file before any
// of it is used, so a reader never walks outside the bytes it was given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace cqo {

constexpr uint32_t kHeaderBytes = 128;
constexpr uint32_t kPartCountOffset = 256;
constexpr uint32_t kFirstPartOffset = 260;
constexpr uint32_t kPartHeaderBytes = 28;
constexpr uint32_t kVertexBytes = 16;
// Largest file the readers accept (a table is some tens of kilobytes).
constexpr uint32_t kMaxFileBytes = 8u << 20;

enum : uint16_t {
    kFlatTriangles = 0,
    kTexTriangles = 1,
    kFlatQuads = 4,
    kTexQuads = 5,
};

// Record size of a face type, 0 for a type the format does not have.
constexpr uint32_t FaceRecordBytes(uint32_t type)
{
    switch (type) {
    case kFlatTriangles: return 20;
    case kTexTriangles: return 32;
    case kFlatQuads: return 24;
    case kTexQuads: return 40;
    default: return 0;
    }
}
// Corners per face of a type (3 or 4), 0 for an unknown type.
constexpr uint32_t FaceCorners(uint32_t type)
{
    return type == kFlatTriangles || type == kTexTriangles ? 3
           : type == kFlatQuads || type == kTexQuads       ? 4
                                                           : 0;
}
constexpr bool IsTextured(uint32_t type) { return type == kTexTriangles || type == kTexQuads; }

// Drawn corner c comes from index entry kTriOrder[c] / kQuadOrder[c].
constexpr int kTriOrder[3] = {0, 2, 1};
constexpr int kQuadOrder[4] = {0, 2, 3, 1};

// Offsets inside a face record.
constexpr uint32_t kColourOffset = 4;
constexpr uint32_t TexelOffset(int corner) { return 12 + 8 * static_cast<uint32_t>(corner); }

inline uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t GetU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline int32_t GetI32(const uint8_t* p) { return static_cast<int32_t>(GetU32(p)); }
inline void PutU16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// One part as found in the file; the pointers point into the file bytes.
struct PartView {
    uint32_t faceBlockBytes = 0;
    uint16_t vertexCount = 0;
    uint16_t type = 0;
    uint16_t indexCount = 0;
    uint32_t faceCount = 0;         // indexCount / corners
    const uint8_t* header = nullptr;     // 28 bytes
    const uint8_t* indices = nullptr;    // indexCount u16
    const uint8_t* faces = nullptr;      // faceBlockBytes
    const uint8_t* vertices = nullptr;   // vertexCount x 16 bytes

    uint16_t Index(uint32_t entry) const { return GetU16(indices + 2 * entry); }
    const uint8_t* Face(uint32_t face) const { return faces + face * FaceRecordBytes(type); }
    int32_t Coord(uint32_t vertex, int axis) const
    {
        return GetI32(vertices + vertex * kVertexBytes + 4 * axis);
    }
};

struct FileView {
    const uint8_t* header = nullptr;     // 128 bytes
    std::vector<PartView> parts;
};

// Checks the whole file and fills `out`; false with the reason in `error`
// when anything does not fit: the file size, a part header, a face type, an
// index count that is not whole faces, a face block whose size differs from
// faces x record size, a vertex index at or beyond V, a part running past
// the end of the file.
inline bool Parse(const uint8_t* data, size_t size, FileView& out, std::string& error)
{
    out = FileView{};
    if (!data || size < kFirstPartOffset) {
        error = "file shorter than the model header";
        return false;
    }
    if (size > kMaxFileBytes) {
        error = "file too large for a model";
        return false;
    }
    out.header = data;
    const uint32_t count = GetU16(data + kPartCountOffset);
    size_t pos = kFirstPartOffset;
    out.parts.reserve(count);
    for (uint32_t p = 0; p < count; ++p) {
        const std::string where = "part " + std::to_string(p) + ": ";
        if (size - pos < kPartHeaderBytes) {
            error = where + "header past the end of the file";
            return false;
        }
        PartView part;
        part.header = data + pos;
        part.faceBlockBytes = GetU32(part.header + 16);
        part.vertexCount = GetU16(part.header + 20);
        part.type = GetU16(part.header + 22);
        part.indexCount = GetU16(part.header + 24);
        pos += kPartHeaderBytes;
        const uint32_t corners = FaceCorners(part.type);
        if (corners == 0) {
            error = where + "unknown face type " + std::to_string(part.type);
            return false;
        }
        if (part.indexCount % corners != 0) {
            error = where + "index count is not a whole number of faces";
            return false;
        }
        part.faceCount = part.indexCount / corners;
        if (static_cast<uint64_t>(part.faceCount) * FaceRecordBytes(part.type) !=
            part.faceBlockBytes) {
            error = where + "face block size does not match the face count";
            return false;
        }
        const uint64_t indexBytes = 2ull * part.indexCount + (part.indexCount & 1u) * 2ull;
        const uint64_t need = indexBytes + part.faceBlockBytes +
                              static_cast<uint64_t>(part.vertexCount) * kVertexBytes;
        if (need > size - pos) {
            error = where + "runs past the end of the file";
            return false;
        }
        part.indices = data + pos;
        part.faces = part.indices + indexBytes;
        part.vertices = part.faces + part.faceBlockBytes;
        pos += static_cast<size_t>(need);
        for (uint32_t i = 0; i < part.indexCount; ++i) {
            if (part.Index(i) >= part.vertexCount) {
                error = where + "vertex index " + std::to_string(part.Index(i)) +
                        " beyond its " + std::to_string(part.vertexCount) + " vertices";
                return false;
            }
        }
        out.parts.push_back(part);
    }
    return true;
}

// Byte order of a texel pair in the file: the table stores v first, the
// stick u first.
enum class TexelOrder { VFirst, UFirst };

// One face of a part in drawn corner order: vertex indices, texel
// coordinates (whole texels) and the colour bytes.
struct DrawnFace {
    uint32_t corners = 0;
    uint16_t index[4] = {};
    uint8_t u[4] = {}, v[4] = {};
    uint8_t rgb[3] = {};
};

inline DrawnFace ReadFace(const PartView& part, uint32_t face, TexelOrder order)
{
    DrawnFace out;
    out.corners = FaceCorners(part.type);
    const int* perm = out.corners == 3 ? kTriOrder : kQuadOrder;
    const uint8_t* rec = part.Face(face);
    const uint32_t bytes = FaceRecordBytes(part.type);
    for (uint32_t c = 0; c < out.corners; ++c) {
        const int entry = perm[c];
        out.index[c] = part.Index(face * out.corners + entry);
        const uint32_t at = TexelOffset(entry);
        if (at + 1 < bytes) {
            const uint8_t first = rec[at], second = rec[at + 1];
            out.u[c] = order == TexelOrder::UFirst ? first : second;
            out.v[c] = order == TexelOrder::UFirst ? second : first;
        }
    }
    for (int k = 0; k < 3; ++k)
        out.rgb[k] = rec[kColourOffset + k];
    return out;
}

// ---- Writing (the asset builder and the tests) -----------------------------

struct Vec3 {
    int32_t x = 0, y = 0, z = 0;
};

// One face as it is to be drawn: corners in drawn order, with texel
// coordinates (u, v in whole texels) or one colour.
struct Face {
    Vec3 corner[4];
    // With PartData::vertices: the vertex of each drawn corner.
    uint16_t index[4] = {};
    uint8_t u[4] = {}, v[4] = {};
    uint8_t r = 0, g = 0, b = 0;
};

struct PartData {
    uint16_t type = kTexTriangles;
    std::string name;               // up to 16 characters in the free header bytes
    std::vector<Face> faces;
    // When not empty, the part's vertices, shared by the faces through
    // Face::index (their corner positions are then not used).
    std::vector<Vec3> vertices;
};

// The file bytes. Each face gets its own vertices (the table reader welds
// them); its corners are written in the permuted order that the readers
// turn back into the drawn order.
inline std::vector<uint8_t> Write(const std::vector<PartData>& parts, TexelOrder order,
                                  const char* tag = "CQO model")
{
    std::vector<uint8_t> out(kFirstPartOffset, 0);
    std::strncpy(reinterpret_cast<char*>(out.data()), tag, kHeaderBytes - 1);
    PutU16(out.data() + kPartCountOffset, static_cast<uint16_t>(parts.size()));
    for (const PartData& part : parts) {
        const uint32_t corners = FaceCorners(part.type);
        const uint32_t rec = FaceRecordBytes(part.type);
        const uint32_t faces = static_cast<uint32_t>(part.faces.size());
        const uint32_t indexCount = faces * corners;
        const bool shared = !part.vertices.empty();
        const uint32_t vertexCount =
            shared ? static_cast<uint32_t>(part.vertices.size()) : faces * corners;
        std::vector<uint8_t> hdr(kPartHeaderBytes, 0);
        std::memcpy(hdr.data(), part.name.data(), std::min<size_t>(part.name.size(), 16));
        PutU32(hdr.data() + 16, faces * rec);
        PutU16(hdr.data() + 20, static_cast<uint16_t>(vertexCount));
        PutU16(hdr.data() + 22, part.type);
        PutU16(hdr.data() + 24, static_cast<uint16_t>(indexCount));
        out.insert(out.end(), hdr.begin(), hdr.end());
        // Index entry k of face f names vertex corners*f + k; entry k holds
        // the drawn corner whose order slot is k.
        const int* perm = corners == 3 ? kTriOrder : kQuadOrder;
        auto drawnOf = [&](uint32_t entry) {
            for (uint32_t c = 0; c < corners; ++c)
                if (static_cast<uint32_t>(perm[c]) == entry)
                    return c;
            return 0u;
        };
        for (uint32_t i = 0; i < indexCount; ++i) {
            uint8_t b[2];
            const uint32_t f = i / corners, k = i % corners;
            PutU16(b, shared ? part.faces[f].index[drawnOf(k)] : static_cast<uint16_t>(i));
            out.insert(out.end(), b, b + 2);
        }
        if (indexCount & 1u)
            out.insert(out.end(), 2, 0);
        for (const Face& f : part.faces) {
            std::vector<uint8_t> r(rec, 0);
            if (IsTextured(part.type)) {
                for (uint32_t k = 0; k < corners; ++k) {
                    const uint32_t c = drawnOf(k);
                    const uint8_t first = order == TexelOrder::VFirst ? f.v[c] : f.u[c];
                    const uint8_t second = order == TexelOrder::VFirst ? f.u[c] : f.v[c];
                    r[TexelOffset(static_cast<int>(k))] = first;
                    r[TexelOffset(static_cast<int>(k)) + 1] = second;
                }
            } else {
                r[kColourOffset] = f.r;
                r[kColourOffset + 1] = f.g;
                r[kColourOffset + 2] = f.b;
            }
            out.insert(out.end(), r.begin(), r.end());
        }
        auto putVertex = [&out](const Vec3& p) {
            uint8_t b[16] = {};
            PutU32(b, static_cast<uint32_t>(p.x));
            PutU32(b + 4, static_cast<uint32_t>(p.y));
            PutU32(b + 8, static_cast<uint32_t>(p.z));
            out.insert(out.end(), b, b + 16);
        };
        if (shared) {
            for (const Vec3& p : part.vertices)
                putVertex(p);
        } else {
            for (const Face& f : part.faces)
                for (uint32_t k = 0; k < corners; ++k)
                    putVertex(f.corner[drawnOf(k)]);
        }
    }
    return out;
}

}  // namespace cqo
