// The table model: reading "Table.cqo", welding, the added parts, the
// diamonds, the rail groups and the draw passes.
#include "view/cqTableModel.h"

#include <algorithm>
#include <cstring>

#include "base/ssArchive.h"
#include "gfx/ssDisplay.h"
#include "gfx/ssDisplayS16.h"
#include "pool/cqPool.h"
#include "view/cqViewUtil.h"

namespace {

// File type to display kind.
int KindOf(uint32_t type)
{
    // Maps the four known file face types onto display primitive kinds; any other type value falls
    // through to textured quads. BuildFromFile checks the type only for the parts kRules pins
    // down.
    switch (type) {
    case cqo::kFlatTriangles: return ssPrimFlatTriangles;
    case cqo::kTexTriangles: return ssPrimTexTriangles;
    case cqo::kFlatQuads: return ssPrimFlatQuads;
    default: return ssPrimTexQuads;
    }
}

// Byte size of one face record of the given kind; it sizes each face store and steps through
// records by face index.
size_t RecordBytes(int kind) { return cqFaceRecordBytes(kind); }

// Types and least face counts the rail groups and passes rely on; -1: any.
struct PartRule {
    // Face type the part must have, or -1 when any type is accepted.
    int type;
    // Least face count, matching the highest face the rail ranges read. For example, part 3 is
    // read up to face 56 in kGroupRanges, part 4 up to 22, and parts 5 to 7 up to 12.
    uint32_t minFaces;
};
// Indexed by file part number. BuildFromFile rejects a file whose part breaks either rule before
// any face is copied.
const PartRule kRules[cqTableModel::kFileParts] = {
    {-1, 1}, {cqo::kTexTriangles, 0}, {-1, 0},  {cqo::kTexTriangles, 56},
    {cqo::kTexTriangles, 22}, {cqo::kFlatQuads, 12}, {cqo::kFlatQuads, 12}, {cqo::kFlatQuads, 12},
    {-1, 0}, {-1, 0}, {-1, 0}, {-1, 0},
    {-1, 0}, {cqo::kTexQuads, 24}, {-1, 0}, {cqo::kTexQuads, 12},
};

// Faces [first, end) of part `part`, with end exclusive. For example, {3, 35, 42} copies the seven
// records 35 to 41 of part 3.
struct Range {
    int part, first, end;
};
// Face ranges of the three records (flat quads, textured triangles,
// textured quads) of each rail group; a part of -1 ends a list.
const Range kGroupRanges[6][3][5] = {
    {{{5, 0, 2}, {6, 0, 2}, {7, 0, 1}, {7, 11, 12}, {-1, 0, 0}},
     {{3, 35, 42}, {3, 49, 56}, {-1, 0, 0}},
     {{15, 0, 2}, {13, 4, 6}, {13, 8, 10}, {13, 22, 24}, {-1, 0, 0}}},
    {{{5, 2, 4}, {6, 2, 4}, {7, 1, 2}, {7, 2, 3}, {-1, 0, 0}},
     {{3, 28, 35}, {4, 4, 9}, {4, 10, 11}, {-1, 0, 0}},
     {{15, 2, 4}, {13, 2, 3}, {13, 10, 12}, {-1, 0, 0}}},
    {{{5, 4, 6}, {6, 4, 6}, {7, 3, 4}, {7, 4, 5}, {-1, 0, 0}},
     {{3, 0, 7}, {4, 0, 4}, {4, 9, 10}, {-1, 0, 0}},
     {{15, 4, 6}, {13, 3, 4}, {13, 12, 14}, {-1, 0, 0}}},
    {{{5, 6, 8}, {6, 6, 8}, {7, 5, 6}, {7, 6, 7}, {-1, 0, 0}},
     {{3, 7, 14}, {3, 21, 28}, {-1, 0, 0}},
     {{15, 6, 8}, {13, 6, 8}, {13, 14, 16}, {13, 16, 18}, {-1, 0, 0}}},
    {{{5, 8, 10}, {6, 8, 10}, {7, 7, 8}, {7, 8, 9}, {-1, 0, 0}},
     {{3, 14, 21}, {4, 11, 15}, {4, 20, 21}, {-1, 0, 0}},
     {{15, 8, 10}, {13, 0, 1}, {13, 18, 20}, {-1, 0, 0}}},
    {{{5, 10, 12}, {6, 10, 12}, {7, 9, 10}, {7, 10, 11}, {-1, 0, 0}},
     {{3, 42, 49}, {4, 15, 20}, {4, 21, 22}, {-1, 0, 0}},
     {{15, 10, 12}, {13, 1, 2}, {13, 20, 22}, {-1, 0, 0}}},
};
// Record kind of each of a group's three lists, in the order of kGroupRanges' second index. It
// must match the kinds kRules forces on the source parts: 5, 6 and 7 flat quads, 3 and 4 textured
// triangles, 13 and 15 textured quads.
const int kRecordKinds[3] = {ssPrimFlatQuads, ssPrimTexTriangles, ssPrimTexQuads};

// The parts drawn before the balls that may hold faces of the table's
// outside, in the order the background draws them (the apron with the
// base, then the rails' pass). The lowered bed, the pocket liners, the
// pocket shadows and the cloth lie under the balls' lowest point.
const int kOutsideParts[] = {2, 11, 12, 10, 9, 8};

// The midpoint is computed in 64 bits so that b - a cannot overflow. The result lies between a and
// b, so it fits back into 32 bits. Division truncates toward zero, so Mid(0, -3) gives -1.
int32_t Mid(int32_t a, int32_t b)
{
    return static_cast<int32_t>(a + (static_cast<int64_t>(b) - a) / 2);
}

}  // namespace

cqTableModel::cqTableModel() = default;

// Releases the model and both textures through Free.
cqTableModel::~cqTableModel() { Free(); }

// Only stores the pointers; Free later releases both textures through this display. Load passes
// m_Display to the archive reader and ReadFaces makes colours with it, so this call comes first.
void cqTableModel::SetTextures(ssDisplay* display, ssTexture* table, ssTexture* pocket)
{
    m_Display = display;
    m_TableTexture = table;
    m_PocketTexture = pocket;
}

// Reads one member of at most cqo::kMaxFileBytes into memory and builds from it. It returns 1 on
// success and 0 when the member can't be read or the data is rejected; this path reports no reason
// text.
int cqTableModel::Load(const char16_t* name, const char16_t* folder, const char16_t* archive)
{
    std::vector<uint8_t> bytes;
    if (!cqReadArchiveMember(m_Display, name, folder, archive, cqo::kMaxFileBytes, bytes))
        return 0;
    return LoadFromMemory(bytes.data(), bytes.size());
}

// The previous model is dropped first, so a failed load leaves an empty model, not the old one. On
// failure FreeModel runs again to clear a half-built model, and the reason goes to *error when a
// pointer is given.
int cqTableModel::LoadFromMemory(const uint8_t* data, size_t size, std::string* error)
{
    FreeModel();
    std::string why;
    cqo::FileView file;
    if (!cqo::Parse(data, size, file, why) || !BuildFromFile(file, why)) {
        FreeModel();
        if (error)
            *error = why;
        return 0;
    }
    return 1;
}

// Checks the parts against kRules, then copies faces and vertices into owned stores. It adds the
// bed copy and the pocket quads, welds every part into one shared pool, and creates the pool's
// display buffer. The rail groups are cut last because they copy face records whose indices
// WeldAll has already turned into pool indices.
bool cqTableModel::BuildFromFile(const cqo::FileView& file, std::string& error)
{
    if (file.parts.size() != kFileParts) {
        error = "a table has 16 parts, the file " + std::to_string(file.parts.size());
        return false;
    }
    for (int p = 0; p < kFileParts; ++p) {
        const cqo::PartView& part = file.parts[p];
        if (kRules[p].type >= 0 && part.type != kRules[p].type) {
            error = "part " + std::to_string(p) + " has face type " + std::to_string(part.type);
            return false;
        }
        if (part.faceCount < kRules[p].minFaces) {
            error = "part " + std::to_string(p) + " has too few faces";
            return false;
        }
    }
    // Part 0 is converted four vertices at a time and must give the pool's
    // first vertex.
    const cqo::PartView& p0 = file.parts[0];
    // ConvertVertices moves part 0's vertices in groups of four and would leave a remainder
    // untouched.
    if (p0.vertexCount % 4 != 0) {
        error = "part 0's vertex count is not a multiple of 4";
        return false;
    }
    // ReadFaces rounds part 0's triangle count down to even, so a single triangle would leave no
    // faces.
    if (p0.type == cqo::kTexTriangles && p0.faceCount < 2) {
        error = "part 0 makes no faces";
        return false;
    }
    std::memcpy(m_Header, file.header, sizeof m_Header);
    m_HasShape = false;
    for (int p = 0; p < kFileParts; ++p) {
        ReadFaces(p, file.parts[p], m_Parts[p]);
        ConvertVertices(p, file.parts[p], m_Parts[p]);
        // Before the pocket quads join the welded pool.
        m_HasShape = m_HasShape || cqPartHasShape(m_Parts[p]);
    }
    m_PartCount = kFileParts;
    DuplicatePart();
    AddPocketQuads();
    // The pool buffer is sized by m_PoolCount, so it can only be created after welding; it is
    // keyed to the pool's data pointer.
    WeldAll();
    if (m_Display) {
        m_Display->CreateVertexBuffer(m_PoolCount, 0, 0, 0, &m_PoolBuffer);
        if (m_PoolBuffer)
            m_Display->SetVertexBufferKey(m_PoolBuffer, m_Pool3d.data());
    }
    BuildRailGroups();
    return true;
}

// Part 0 is drawn flat. Textured triangles become flat triangles in one fixed colour, with the
// count rounded down to even (7 faces give 6). Textured quads become flat quads with colour
// 0xFFFF. Other untextured faces take their own rgb through MakeColor, and textured faces keep
// colour 0. Without a display every made colour is 0.
void cqTableModel::ReadFaces(int partNo, const cqo::PartView& part, cqMeshPart& out)
{
    uint32_t faces = part.faceCount;
    int kind = KindOf(part.type);
    uint32_t flat = 0;
    bool flatFixed = false;
    if (partNo == 0 && part.type == cqo::kTexTriangles) {
        kind = ssPrimFlatTriangles;
        faces = (faces / 2) * 2;
        flat = m_Display ? m_Display->MakeColor(163, 154, 135) : 0;
        flatFixed = true;
    } else if (partNo == 0 && part.type == cqo::kTexQuads) {
        kind = ssPrimFlatQuads;
        flat = 0xFFFF;
        flatFixed = true;
    }
    out.kind = kind;
    out.faceCount = faces;
    std::vector<uint8_t>& store = m_FaceStore[partNo];
    // Zero-filled to exactly `faces` records of the chosen kind, which may differ from the file's
    // kind for part 0.
    store.assign(RecordBytes(kind) * faces, 0);
    for (uint32_t f = 0; f < faces; ++f) {
        // The table stores v first, then u.
        const cqo::DrawnFace face = cqo::ReadFace(part, f, cqo::TexelOrder::VFirst);
        uint32_t colour = flat;
        if (!flatFixed && !cqo::IsTextured(part.type))
            colour = m_Display ? m_Display->MakeColor(face.rgb[0], face.rgb[1], face.rgb[2]) : 0;
        cqWriteFaceRecord(kind, face, colour, store.data() + f * RecordBytes(kind));
    }
    // A part with no faces keeps a null faces pointer; every later loop runs to faceCount and so
    // touches nothing.
    out.faces = store.empty() ? nullptr : store.data();
}

// Copies the three file coordinates of each vertex; the other ssVertex fields stay zeroed.
void cqTableModel::ConvertVertices(int partNo, const cqo::PartView& part, cqMeshPart& out)
{
    std::vector<ssVertex>& store = m_VertexStore[partNo];
    store.assign(part.vertexCount, ssVertex{});
    for (uint32_t i = 0; i < part.vertexCount; ++i) {
        store[i].x = part.Coord(i, 0);
        store[i].y = part.Coord(i, 1);
        store[i].z = part.Coord(i, 2);
    }
    if (partNo == 0) {
        // Each group of four moves to the middles of its edges.
        for (uint32_t i = 0; i + 3 < part.vertexCount; i += 4) {
            // The four corners are saved first because each new corner is computed from the
            // original neighbours, not from ones already moved.
            ssVertex p[4];
            for (int k = 0; k < 4; ++k)
                p[k] = store[i + k];
            ssVertex* o = &store[i];
            // Take corners (x, z) = (0,0), (4,0), (4,4), (0,4). Corners 1 and 2 share x, so they
            // become (2,0), (4,2), (2,4), (0,2), a diamond inset in the square. In the other
            // branch corner 2 takes the z middle of the 2–0 diagonal and corner 3 the x middle of
            // edge 3–2.
            if (p[1].x == p[2].x) {
                o[0].x = Mid(p[0].x, p[1].x);
                o[1].z = Mid(p[1].z, p[2].z);
                o[2].x = Mid(p[2].x, p[3].x);
                o[3].z = Mid(p[3].z, p[0].z);
            } else {
                o[0].x = Mid(p[0].x, p[1].x);
                o[1].z = Mid(p[1].z, p[2].z);
                o[2].z = Mid(p[2].z, p[0].z);
                o[3].x = Mid(p[3].x, p[2].x);
            }
        }
    }
    out.vertexCount = part.vertexCount;
    out.vertices = store.empty() ? nullptr : store.data();
}

// Part kBedCopyPart becomes a copy of part 1's faces and vertices. Every vertex with y above 0 has
// its y doubled, for example 0x8000 becomes 0x10000; vertices at or above 0 keep their y. The
// copy's pointers refer to its own stores, taken after the copies are made.
void cqTableModel::DuplicatePart()
{
    const cqMeshPart& bed = m_Parts[1];
    cqMeshPart& copy = m_Parts[kBedCopyPart];
    m_VertexStore[kBedCopyPart] = m_VertexStore[1];
    for (ssVertex& v : m_VertexStore[kBedCopyPart])
        if (v.y > 0)
            v.y = static_cast<int32_t>(static_cast<int64_t>(v.y) * 2);
    m_FaceStore[kBedCopyPart] = m_FaceStore[1];
    copy.kind = bed.kind;
    copy.faceCount = bed.faceCount;
    copy.vertexCount = bed.vertexCount;
    copy.vertices = m_VertexStore[kBedCopyPart].empty() ? nullptr : m_VertexStore[kBedCopyPart].data();
    copy.faces = m_FaceStore[kBedCopyPart].empty() ? nullptr : m_FaceStore[kBedCopyPart].data();
}

// One textured quad per pocket: a square of half-size h around the pocket centre in x and z, at y
// = ssFxOne. Corners run (-,-), (+,-), (+,+), (-,+), with u 0, t, t, 0 and v 0, 0, t, t. Indices
// are local to this part until WeldAll rewrites them. Without m_Pool the part has no faces.
void cqTableModel::AddPocketQuads()
{
    cqMeshPart& part = m_Parts[kPocketPart];
    std::vector<ssVertex>& verts = m_VertexStore[kPocketPart];
    std::vector<uint8_t>& faces = m_FaceStore[kPocketPart];
    const int pockets = m_Pool ? 6 : 0;
    verts.assign(4 * pockets, ssVertex{});
    faces.assign(sizeof(ssTexQuad) * pockets, 0);
    const int32_t h = 0x2C000;
    for (int p = 0; p < pockets; ++p) {
        const int32_t px = m_Pool->m_PocketCentre[p][0], pz = m_Pool->m_PocketCentre[p][2];
        const int32_t xs[4] = {px - h, px + h, px + h, px - h};
        const int32_t zs[4] = {pz - h, pz - h, pz + h, pz + h};
        for (int k = 0; k < 4; ++k) {
            verts[4 * p + k].x = xs[k];
            verts[4 * p + k].y = ssFxOne;
            verts[4 * p + k].z = zs[k];
        }
        const uint16_t b = static_cast<uint16_t>(4 * p);
        const int32_t t = 31 << 16;
        ssTexQuad q = {{b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2),
                        static_cast<uint16_t>(b + 3)},
                       {0, t, t, 0},
                       {0, 0, t, t}};
        std::memcpy(faces.data() + p * sizeof q, &q, sizeof q);
    }
    part.kind = ssPrimTexQuads;
    part.faceCount = static_cast<uint32_t>(pockets);
    part.vertexCount = static_cast<uint32_t>(verts.size());
    part.vertices = verts.empty() ? nullptr : verts.data();
    part.faces = faces.empty() ? nullptr : faces.data();
}

// Searches the pool linearly for a vertex within 255 units on every axis, since the difference
// must lie strictly between -256 and 256; the first match wins. For example, with (0,0,0) pooled,
// (255,0,-255) welds to index 0 and (256,0,0) gets a new index. Only x, y and z are carried into
// the pool.
uint32_t cqTableModel::WeldVertex(const ssVertex& v)
{
    auto close = [](int32_t a, int32_t b) {
        const int64_t d = static_cast<int64_t>(a) - b;
        return d > -256 && d < 256;
    };
    for (uint32_t i = 0; i < m_PoolCount; ++i) {
        const ssVertex& p = m_Pool3d[i];
        if (close(p.x, v.x) && close(p.y, v.y) && close(p.z, v.z))
            return i;
    }
    ssVertex n{};
    n.x = v.x;
    n.y = v.y;
    n.z = v.z;
    m_Pool3d.push_back(n);
    return m_PoolCount++;
}

// Rewrites each face's corner indices in place, from the part's own vertex array to pool indices.
// It then frees the per-part stores and points every part at the pool. Because the rewrite is in
// place, the faces must still hold part-local indices when this runs, as they do once per
// BuildFromFile.
void cqTableModel::WeldAll()
{
    m_Pool3d.clear();
    m_PoolCount = 0;
    for (int p = 0; p < kParts; ++p) {
        cqMeshPart& part = m_Parts[p];
        const int corners = cqFaceCorners(part.kind);
        const size_t rec = RecordBytes(part.kind);
        for (uint32_t f = 0; f < part.faceCount; ++f) {
            // Every record kind starts with its indices.
            uint16_t* idx = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(part.faces) + f * rec);
            for (int c = 0; c < corners; ++c) {
                // Read and written through memcpy, so the record bytes are never accessed as an
                // aligned uint16_t.
                uint16_t i;
                std::memcpy(&i, idx + c, 2);
                const uint32_t w = WeldVertex(part.vertices[i]);
                // The pool index is narrowed to 16 bits, so the pool must stay under 65536
                // vertices for faces to address it.
                i = static_cast<uint16_t>(w);
                std::memcpy(idx + c, &i, 2);
            }
        }
    }
    // The part stores are freed only after the first loop, because that loop reads vertices
    // through pointers into them.
    for (int p = 0; p < kParts; ++p) {
        m_VertexStore[p].clear();
        m_VertexStore[p].shrink_to_fit();
        m_Parts[p].vertices = m_Pool3d.empty() ? nullptr : m_Pool3d.data();
        m_Parts[p].vertexCount = m_PoolCount;
    }
}

// Concatenates the face ranges in kGroupRanges into three owned lists per group, all sharing the
// pool. For example, group 0's flat quads are faces 0–1 of part 5, 0–1 of part 6, and faces 0 and
// 11 of part 7, six records in all. kRules guarantees each source part has the list's kind and
// enough faces for every range.
void cqTableModel::BuildRailGroups()
{
    for (int g = 0; g < kGroups; ++g) {
        for (int r = 0; r < 3; ++r) {
            const int kind = kRecordKinds[r];
            const size_t rec = RecordBytes(kind);
            std::vector<uint8_t>& store = m_GroupStore[g][r];
            store.clear();
            for (const Range* range = kGroupRanges[g][r]; range->part >= 0; ++range) {
                const cqMeshPart& src = m_Parts[range->part];
                const uint8_t* from = static_cast<const uint8_t*>(src.faces);
                store.insert(store.end(), from + range->first * rec, from + range->end * rec);
            }
            cqMeshPart& out = m_Groups[g][r];
            out.kind = kind;
            out.faceCount = static_cast<uint32_t>(store.size() / rec);
            out.faces = store.empty() ? nullptr : store.data();
            out.vertices = m_Pool3d.empty() ? nullptr : m_Pool3d.data();
            out.vertexCount = m_PoolCount;
        }
        // Every group gets three lists, even if one holds no faces.
        m_GroupRecordCount[g] = 3;
    }
}

// Places the diamonds just outside the table's edge at the height of pool vertex 0. Welding starts
// from part 0's first corner, and BuildFromFile requires part 0 to make faces. The end rows sit at
// x = -h, 0, h; the sides at z = ±q, ±2q, ±3q. With hz = 0x100000, q is 0x40000 and the end rows
// lie at z = ±0x130000.
void cqTableModel::InitDiamonds()
{
    m_HaveDiamonds = false;
    if (!Loaded() || !m_Pool || m_PoolCount == 0)
        return;
    const int32_t hx = m_Pool->m_HalfWidth, hz = m_Pool->m_HalfLength;
    const int32_t y = m_Pool3d[0].y;
    const int32_t e = hz + 0x30000, s = hx + 0x30000, q = hz / 4, h = hx / 2;
    const int32_t at[kDiamonds][2] = {
        {-h, -e}, {0, -e}, {h, -e}, {s, -q}, {s, -2 * q}, {s, -3 * q},
        {s, 3 * q}, {s, 2 * q}, {s, q}, {-h, e}, {0, e}, {h, e},
        {-s, 3 * q}, {-s, 2 * q}, {-s, q}, {-s, -q}, {-s, -2 * q}, {-s, -3 * q},
    };
    const int32_t d = 0x2AAA;
    const uint32_t c1 = m_Display ? m_Display->MakeColor(187, 176, 169) : 0;
    const uint32_t c2 = m_Display ? m_Display->MakeColor(167, 156, 149) : 0;
    for (int k = 0; k < kDiamonds; ++k) {
        const int32_t x = at[k][0], z = at[k][1];
        // Each diamond is a square turned 45 degrees, with corners at distance d from its centre.
        const int32_t xs[4] = {x - d, x, x + d, x};
        const int32_t zs[4] = {z, z + d, z, z - d};
        for (int i = 0; i < 4; ++i) {
            ssVertex& v = m_DiamondVertices[4 * k + i];
            v = ssVertex{};
            v.x = xs[i];
            v.y = y;
            v.z = zs[i];
        }
        const uint16_t b = static_cast<uint16_t>(4 * k);
        const uint16_t idx[8] = {b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2),
                                 static_cast<uint16_t>(b + 3), b, static_cast<uint16_t>(b + 3),
                                 static_cast<uint16_t>(b + 3), b};
        std::memcpy(m_DiamondIndices[k], idx, sizeof idx);
        // The outline, then the closing and crossing strokes: one strip of
        // the first seven indices.
        m_DiamondLines[k] = {4, m_DiamondIndices[k], c1, c2, ssLineTwoColours};
    }
    // The diamond buffer is created only while null, so it is kept across reloads; FreeModel
    // leaves it as it is.
    if (m_Display && !m_DiamondBuffer) {
        m_Display->CreateVertexBuffer(kDiamonds * 4, 0, 0, 0, &m_DiamondBuffer);
        if (m_DiamondBuffer)
            m_Display->SetVertexBufferKey(m_DiamondBuffer, m_DiamondVertices);
    }
    m_HaveDiamonds = true;
    // Runs here because sorting needs m_Pool and the welded pool, both checked above.
    SortOutside();
}

// Gives each outside face bit k for every side it lies wholly beyond, in the order -z, -x, +x, +z
// of `along`. Per side it keeps the farthest outward reach and the least y, the top, of those
// faces. Faces not on that outline are then marked kWithinOutline. Last, it lists the faces that
// may sit behind the outside and the castings' spans along each side.
void cqTableModel::SortOutside()
{
    const int32_t hx = m_Pool->m_HalfWidth, hz = m_Pool->m_HalfLength;
    size_t largest = 0;
    for (int k = 0; k < 4; ++k) {
        m_HasOutside[k] = false;
        m_OutsideReach[k] = INT32_MIN;
        m_OutsideTop[k] = INT32_MAX;
    }
    for (int p : kOutsideParts) {
        const cqMeshPart& part = m_Parts[p];
        std::vector<uint8_t>& sides = m_OutsideSides[p];
        sides.assign(part.faceCount, 0);
        const size_t rec = RecordBytes(part.kind);
        const int corners = cqFaceCorners(part.kind);
        for (uint32_t f = 0; f < part.faceCount; ++f) {
            const uint8_t* face = static_cast<const uint8_t*>(part.faces) + f * rec;
            // All four bits start set; each corner clears the sides it is not at or beyond. With
            // hx = 100, corners at x = 100 and 120 keep +x, while one corner at x = 90 clears it.
            // A corner index outside the pool clears every bit.
            unsigned beyond = kBeyondMinusZ | kBeyondMinusX | kBeyondPlusX | kBeyondPlusZ;
            bool aboveBalls = false;
            for (int c = 0; c < corners; ++c) {
                uint16_t i;
                std::memcpy(&i, face + 2 * c, 2);
                if (i >= m_PoolCount) {
                    beyond = 0;
                    break;
                }
                const ssVertex& v = m_Pool3d[i];
                // y grows downwards; a ball reaches from -1.0 to 1.0.
                aboveBalls = aboveBalls || v.y < ssFxOne;
                if (v.z > -hz) beyond &= ~kBeyondMinusZ;
                if (v.x > -hx) beyond &= ~kBeyondMinusX;
                if (v.x < hx) beyond &= ~kBeyondPlusX;
                if (v.z < hz) beyond &= ~kBeyondPlusZ;
            }
            // A face wholly at or under the balls' lowest point hides none
            // of them from a camera above the cloth.
            sides[f] = static_cast<uint8_t>(aboveBalls ? beyond : 0);
            for (int k = 0; k < 4; ++k) {
                if (!(sides[f] & (1u << k)))
                    continue;
                m_HasOutside[k] = true;
                for (int c = 0; c < corners; ++c) {
                    uint16_t i;
                    std::memcpy(&i, face + 2 * c, 2);
                    const ssVertex& v = m_Pool3d[i];
                    // Outward along -z, -x, +x, +z (a file's extreme
                    // points kept within 32 bits).
                    const int64_t along[4] = {-int64_t{v.z}, -int64_t{v.x}, v.x, v.z};
                    // Negating INT32_MIN in 64 bits gives 2^31, so the outward distance is capped
                    // to fit 32 bits.
                    const int32_t reach = static_cast<int32_t>(std::min<int64_t>(along[k], INT32_MAX));
                    m_OutsideReach[k] = std::max(m_OutsideReach[k], reach);
                    m_OutsideTop[k] = std::min(m_OutsideTop[k], std::max(v.y, -INT32_MAX));
                }
            }
        }
        // The biggest outside part's face bytes size m_OutsideStore, so DrawOutsideFaces can
        // gather any subset of one part.
        largest = std::max(largest, rec * part.faceCount);
    }
    // The body's outer sides lie on the outline, every corner at their
    // side's reach; the rest (the pocket castings) lies within it.
    constexpr int32_t kOnOutline = ssFxOne / 16;
    for (int p : kOutsideParts) {
        const cqMeshPart& part = m_Parts[p];
        std::vector<uint8_t>& sides = m_OutsideSides[p];
        const size_t rec = RecordBytes(part.kind);
        const int corners = cqFaceCorners(part.kind);
        for (uint32_t f = 0; f < part.faceCount; ++f) {
            if (sides[f] == 0)
                continue;
            const uint8_t* face = static_cast<const uint8_t*>(part.faces) + f * rec;
            bool onOutline = false;
            // A face is on the outline if, for at least one of its sides, every corner is within
            // kOnOutline of that side's reach as measured by cqOutward. Otherwise it is marked a
            // casting.
            for (int k = 0; k < 4 && !onOutline; ++k) {
                if (!(sides[f] & (1u << k)))
                    continue;
                onOutline = true;
                for (int c = 0; c < corners; ++c) {
                    uint16_t i;
                    std::memcpy(&i, face + 2 * c, 2);
                    const ssVertex& v = m_Pool3d[i];
                    onOutline = onOutline && cqOutward<int64_t>(k, v.x, v.z) >= int64_t{m_OutsideReach[k]} - kOnOutline;
                }
            }
            if (!onOutline)
                sides[f] |= kWithinOutline;
        }
    }
    m_OutsideStore.assign(largest, 0);

    // The faces the outside may stand in front of, per side.
    for (int k = 0; k < 4; ++k) {
        std::vector<std::array<uint16_t, 4>>& under = m_UnderOutsideTop[k];
        under.clear();
        // The cached answer of FacesBehindOutside is dropped whenever the faces are sorted again.
        m_BehindOutside[k].known = false;
        if (!m_HasOutside[k])
            continue;
        // Keeps a face when some corner lies lower than the side's top (larger y) and some corner
        // lies inside the reach less the tolerance. Triangles repeat their last corner to fill
        // four indices. Given `castings`, only faces marked within the outline are considered.
        auto add = [&](const cqMeshPart& part, const std::vector<uint8_t>* castings) {
            const size_t rec = RecordBytes(part.kind);
            const int corners = cqFaceCorners(part.kind);
            for (uint32_t f = 0; f < part.faceCount; ++f) {
                if (castings && ((*castings)[f] & kWithinOutline) == 0)
                    continue;
                const uint8_t* face = static_cast<const uint8_t*>(part.faces) + f * rec;
                std::array<uint16_t, 4> idx{};
                bool low = false, inside = false, valid = true;
                for (int c = 0; c < 4; ++c) {
                    std::memcpy(&idx[c], face + 2 * std::min(c, corners - 1), 2);
                    if (idx[c] >= m_PoolCount) {
                        valid = false;
                        break;
                    }
                    const ssVertex& v = m_Pool3d[idx[c]];
                    low = low || v.y > m_OutsideTop[k];
                    inside = inside || cqOutward<int64_t>(k, v.x, v.z) < int64_t{m_OutsideReach[k]} - kOnOutline;
                }
                if (valid && low && inside)
                    under.push_back(idx);
            }
        };
        for (int g = 0; g < kGroups; ++g)
            for (int r = 0; r < 3; ++r)
                add(m_Groups[g][r], nullptr);
        for (int p : kOutsideParts)
            if (m_OutsideSides[p].size() == m_Parts[p].faceCount)
                add(m_Parts[p], &m_OutsideSides[p]);

        // The castings' stretches along the side, overlapping ones joined.
        std::vector<std::pair<int32_t, int32_t>>& spans = m_CastingSpans[k];
        spans.clear();
        for (int p : kOutsideParts) {
            const cqMeshPart& part = m_Parts[p];
            if (m_OutsideSides[p].size() != part.faceCount)
                continue;
            const size_t rec = RecordBytes(part.kind);
            const int corners = cqFaceCorners(part.kind);
            for (uint32_t f = 0; f < part.faceCount; ++f) {
                const uint8_t sides = m_OutsideSides[p][f];
                if (!(sides & kWithinOutline) || !(sides & (1u << k)))
                    continue;
                const uint8_t* face = static_cast<const uint8_t*>(part.faces) + f * rec;
                int32_t lo = INT32_MAX, hi = INT32_MIN;
                for (int c = 0; c < corners; ++c) {
                    uint16_t i;
                    std::memcpy(&i, face + 2 * c, 2);
                    const ssVertex& v = m_Pool3d[i];
                    // The position along the side: x for the -z and +z sides, z for the -x and +x
                    // sides.
                    const int32_t across = k == 0 || k == 3 ? v.x : v.z;
                    lo = std::min(lo, across);
                    hi = std::max(hi, across);
                }
                spans.emplace_back(lo, hi);
            }
        }
        // Sorted by start, then merged while each start is at or before the last end. For example,
        // (0,10), (5,20), (30,40) become (0,20), (30,40); spans that only touch join too.
        std::sort(spans.begin(), spans.end());
        size_t joined = 0;
        for (const auto& span : spans) {
            if (joined > 0 && span.first <= spans[joined - 1].second)
                spans[joined - 1].second = std::max(spans[joined - 1].second, span.second);
            else
                spans[joined++] = span;
        }
        spans.resize(joined);
    }
}

// True if any joined span of that side overlaps [lo, hi], ends included. It is false for a side
// outside 0..3 or a side with no spans.
bool cqTableModel::CastingsAcross(int side, double lo, double hi) const
{
    if (side < 0 || side > 3)
        return false;
    for (const auto& [from, to] : m_CastingSpans[side])
        if (from <= hi && lo <= to)
            return true;
    return false;
}

// Cached per side against eye, under, and the view and projection matrices; when all of them are
// unchanged the last answer comes back without checking faces. It answers true when there is no
// display or no screen vertex array covering the whole pool.
bool cqTableModel::FacesBehindOutside(int side, const int32_t eye[3], double under) const
{
    if (side < 0 || side > 3 || !m_HasOutside[side])
        return false;
    const ssScreenVertex* screen = m_PoolBuffer ? m_PoolBuffer->vertices : nullptr;
    if (!screen || m_PoolBuffer->count < m_PoolCount || !m_Display)
        return true;
    BehindOutside& last = m_BehindOutside[side];
    // The pool's screen vertices follow the view and the projection (the
    // world transform is the balls' by now).
    const ssMatrix& view = m_Display->m_Transforms[ssTransformView];
    const ssMatrix& projection = m_Display->m_Transforms[ssTransformProjection];
    // The doubles and matrix entries are compared exactly, so any change recomputes the answer.
    if (last.known && last.under == under && std::equal(eye, eye + 3, last.eye) &&
        std::equal(view.m, view.m + 16, last.view.m) && std::equal(projection.m, projection.m + 16, last.projection.m))
        return last.behind;
    last.known = true;
    last.view = view;
    last.projection = projection;
    std::copy(eye, eye + 3, last.eye);
    last.under = under;
    last.behind = FacesBehindOutsideFrom(side, eye, under, screen);
    return last.behind;
}

// For each face that passes the clip and facing test, the sight line from the eye to each corner
// is followed to the outside's reach. With eye along 10 at y -5, reach 6, and a corner along 2 at
// y 3, it crosses at -5 + 8·4/8 = -1. That is at or below `under` = -2, so the answer is true. A
// corner not nearer the table than the eye answers true at once, and that test also keeps the
// division's denominator positive.
bool cqTableModel::FacesBehindOutsideFrom(int side, const int32_t eye[3], double under, const ssScreenVertex* screen) const
{
    const double reach = m_OutsideReach[side], eyeY = eye[1];
    const double eyeAlong = cqOutward<double>(side, eye[0], eye[2]);
    for (const std::array<uint16_t, 4>& f : m_UnderOutsideTop[side]) {
        // Drawn as the rasteriser draws it: nothing wholly off one edge of
        // the view, a face cut by an edge whichever way it faces, else one
        // facing the eye.
        uint32_t all = ~0u, any = 0;
        // `all` keeps the clip bits every corner shares, so nonzero means the face is wholly off
        // one edge. `any` is zero only for a face fully on screen, and only then are back-facing
        // faces skipped.
        for (uint16_t i : f) {
            all &= screen[i].outcode;
            any |= screen[i].outcode;
        }
        if (all != 0 || (any == 0 && !s16::FrontFacing(screen[f[0]], screen[f[1]], screen[f[2]])))
            continue;
        for (uint16_t i : f) {
            const ssVertex& v = m_Pool3d[i];
            const double a = cqOutward<double>(side, v.x, v.z);
            if (eyeAlong <= a || eyeY + (v.y - eyeY) * (eyeAlong - reach) / (eyeAlong - a) >= under)
                return true;
        }
    }
    return false;
}

// Writes reach and top only when it returns true.
bool cqTableModel::OutsideReach(int side, int32_t* reach, int32_t* top) const
{
    if (side < 0 || side > 3 || !m_HasOutside[side])
        return false;
    *reach = m_OutsideReach[side];
    *top = m_OutsideTop[side];
    return true;
}

void cqTableModel::DrawOutside(unsigned sides) { DrawOutsideFaces(sides, 0); }

void cqTableModel::DrawCastings(unsigned sides) { DrawOutsideFaces(sides, kWithinOutline); }

// Copies matching faces of each outside part into m_OutsideStore and draws them part by part in
// kOutsideParts order, setting the texture before the first drawn part. Outside faces need just
// one requested side. Castings must also lie on no side beyond those asked, so a -x and -z casting
// draws for DrawCastings(-x | -z) but not for DrawCastings(-x). Parts not yet sorted are skipped.
void cqTableModel::DrawOutsideFaces(unsigned sides, unsigned within)
{
    if (!Loaded() || !m_Display || !m_PoolBuffer || sides == 0)
        return;
    bool textured = false;
    for (int p : kOutsideParts) {
        const cqMeshPart& part = m_Parts[p];
        const std::vector<uint8_t>& beyond = m_OutsideSides[p];
        if (beyond.size() != part.faceCount)
            continue;
        const size_t rec = RecordBytes(part.kind);
        size_t n = 0;
        for (uint32_t f = 0; f < part.faceCount; ++f)
            if ((beyond[f] & sides) != 0 && (beyond[f] & kWithinOutline) == within &&
                (!within || (beyond[f] & ~(sides | kWithinOutline)) == 0) &&
                (n + 1) * rec <= m_OutsideStore.size())
                std::memcpy(m_OutsideStore.data() + rec * n++, static_cast<const uint8_t*>(part.faces) + f * rec, rec);
        if (n == 0)
            continue;
        if (!textured)
            m_Display->SetTexture(0, m_TableTexture);
        textured = true;
        m_Display->DrawPrimitive(part.kind, 0, m_Pool3d.data(), static_cast<int>(m_PoolCount),
                                 m_OutsideStore.data(), static_cast<int>(n), 0, m_PoolBuffer);
    }
}

// Draws a part against the whole welded pool and its buffer; it does nothing for an empty part or
// without the buffer.
void cqTableModel::DrawPool(const cqMeshPart& part)
{
    if (!m_Display || part.faceCount == 0 || !m_PoolBuffer)
        return;
    m_Display->DrawPrimitive(part.kind, 0, m_Pool3d.data(), static_cast<int>(m_PoolCount),
                             part.faces, static_cast<int>(part.faceCount), 0, m_PoolBuffer);
}

void cqTableModel::DrawBase(int full)
{
    Base(full, true);
}

void cqTableModel::PrepareBase(int full)
{
    Base(full, false);
}

// Shared by DrawBase and PrepareBase. Preparing does the same vertex work, but it sets no texture
// afterwards and draws none of the three parts.
void cqTableModel::Base(int full, bool draw)
{
    if (!Loaded() || !m_Display)
        return;
    MakeVertices(full);
    // The diamonds' vertices are made again with every base, drawn or not.
    if (m_HaveDiamonds && m_DiamondBuffer)
        m_Display->DrawPrimitive(ssPrimLineStrips, 0, m_DiamondVertices, kDiamonds * 4, &m_DiamondLines[0],
                                 draw ? 1 : 0, 1, m_DiamondBuffer);
    if (!draw)
        return;
    m_Display->SetTexture(0, m_TableTexture);
    // The pockets' walls under the cloth before the body's sides: from a
    // camera outside the table, low enough to see them, the sides stand in
    // front of them.
    DrawPool(m_Parts[kBedCopyPart]);
    DrawPool(m_Parts[14]);
    DrawPool(m_Parts[2]);
}

// When full is nonzero, it updates stale transforms first, then passes every pool vertex to
// ProcessVertices with the world-view-projection matrix. With full zero, only the table texture is
// set.
void cqTableModel::MakeVertices(int full)
{
    if (!Loaded() || !m_Display)
        return;
    m_Display->SetTexture(0, m_TableTexture);
    if (full) {
        if (!m_Display->m_TransformsValid)
            m_Display->UpdateTransforms();
        m_Display->ProcessVertices(m_Pool3d.data(), static_cast<int>(m_PoolCount),
                                   &m_Display->m_Transforms[ssTransformWorldViewProj]);
    }
}

// Leaves the display in span mode 0 with the table texture.
void cqTableModel::EndTableState()
{
    if (!Loaded() || !m_Display)
        return;
    cqSetSpanMode(m_Display, 0);
    m_Display->SetTexture(0, m_TableTexture);
}

void cqTableModel::DrawTextured()
{
    DrawPocketShades();
    DrawCloth();
}

// Pocket shades use span mode 2 and the pocket texture. DrawTextured runs DrawCloth next, which
// sets mode 0 and the table texture back.
void cqTableModel::DrawPocketShades()
{
    if (!Loaded() || !m_Display)
        return;
    cqSetSpanMode(m_Display, 2);
    m_Display->SetTexture(0, m_PocketTexture);
    DrawPool(m_Parts[kPocketPart]);
}

void cqTableModel::DrawCloth()
{
    if (!Loaded() || !m_Display)
        return;
    cqSetSpanMode(m_Display, 0);
    m_Display->SetTexture(0, m_TableTexture);
    DrawPool(m_Parts[1]);
}

void cqTableModel::DrawRails()
{
    if (!Loaded() || !m_Display)
        return;
    m_Display->SetTexture(0, m_TableTexture);
    // Rail parts in the order they appear at the end of kOutsideParts.
    for (int p : {11, 12, 10, 9, 8})
        DrawPool(m_Parts[p]);
}

void cqTableModel::DrawRailsAll()
{
    if (!Loaded() || !m_Display)
        return;
    DrawRails();
    m_Display->SetTexture(0, m_TableTexture);
    // These are the parts every rail group is cut from, so this draws all groups' faces whole,
    // part by part.
    for (int p : {7, 6, 5, 15, 3, 4, 13})
        DrawPool(m_Parts[p]);
}

// Draws one group's three lists, then the three diamond strips starting at 3·group; group 2 draws
// strips 6, 7 and 8.
void cqTableModel::DrawRailGroup(int group)
{
    if (!Loaded() || !m_Display || group < 0 || group >= kGroups)
        return;
    m_Display->SetTexture(0, m_TableTexture);
    for (int r = 0; r < 3; ++r)
        DrawPool(m_Groups[group][r]);
    if (m_HaveDiamonds && m_DiamondBuffer)
        m_Display->DrawPrimitive(ssPrimLineStrips, 0, m_DiamondVertices, kDiamonds * 4,
                                 &m_DiamondLines[3 * group], 3, 0, m_DiamondBuffer);
}

// Clears faces, vertices, groups, outside marks and the pool. It keeps the textures, the display
// and the diamond buffer, and it resets m_PoolBuffer without a display call.
void cqTableModel::FreeModel()
{
    for (int p = 0; p < kParts; ++p) {
        m_Parts[p] = cqMeshPart{};
        m_FaceStore[p].clear();
        m_VertexStore[p].clear();
    }
    for (int g = 0; g < kGroups; ++g) {
        m_GroupRecordCount[g] = 0;
        for (int r = 0; r < 3; ++r) {
            m_Groups[g][r] = cqMeshPart{};
            m_GroupStore[g][r].clear();
        }
    }
    for (std::vector<uint8_t>& sides : m_OutsideSides)
        sides.clear();
    for (bool& has : m_HasOutside)
        has = false;
    m_Pool3d.clear();
    m_PoolCount = 0;
    m_PartCount = 0;
    m_HaveDiamonds = false;
    m_PoolBuffer = nullptr;
}

// Textures are released only when a display is set; the pointers are cleared in either case.
void cqTableModel::Free()
{
    FreeModel();
    if (m_Display) {
        if (m_TableTexture)
            m_Display->ReleaseTexture(m_TableTexture);
        if (m_PocketTexture)
            m_Display->ReleaseTexture(m_PocketTexture);
    }
    m_TableTexture = nullptr;
    m_PocketTexture = nullptr;
}
