// The .cqo readers: a hand-made file read by the stick reader, the
// generated table against the physics's geometry and the rail-group
// contract, welding, and a table of damaged files that must be refused.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>

#include "pool/cqPool.h"
#include "tests/view/ViewTestUtil.h"
#include "view/cqModel.h"
#include "view/cqTableModel.h"

namespace {

// Little-endian byte builder for hand-made files.
struct Bytes {
    std::vector<uint8_t> b;
    void u8(int v) { b.push_back(static_cast<uint8_t>(v)); }
    void u16(int v) { u8(v & 255); u8((v >> 8) & 255); }
    void u32(uint32_t v) { for (int i = 0; i < 4; ++i) u8((v >> (8 * i)) & 255); }
    void zeros(size_t n) { b.insert(b.end(), n, 0); }
    void vertex(int32_t x, int32_t y, int32_t z) { u32(x); u32(y); u32(z); u32(0xDEADBEEF); }
};

void PartHeader(Bytes& f, uint32_t faceBytes, int v, int type, int i)
{
    f.zeros(16);
    f.u32(faceBytes);
    f.u16(v);
    f.u16(type);
    f.u16(i);
    f.zeros(2);
}

// Four parts written by hand: one flat triangle (type 0), one textured
// triangle (type 1, three indices and so a pad), one flat quad, one
// textured quad.
std::vector<uint8_t> HandMadeModel()
{
    Bytes f;
    f.zeros(256);
    f.u16(4);
    f.zeros(2);
    // Part 0: flat triangle, colour (10, 20, 30).
    PartHeader(f, 20, 3, 0, 3);
    f.u16(0); f.u16(1); f.u16(2);
    f.zeros(2);                          // pad after an odd count
    f.zeros(4); f.u8(10); f.u8(20); f.u8(30); f.zeros(13);
    for (int k = 0; k < 3; ++k) f.vertex(k << 16, 0, 0);
    // Part 1: textured triangle, entries (2, 0, 1); texel bytes per slot.
    PartHeader(f, 32, 3, 1, 3);
    f.u16(2); f.u16(0); f.u16(1);
    f.zeros(2);
    f.zeros(12);
    f.u8(1); f.u8(2); f.zeros(6);        // slot 0
    f.u8(3); f.u8(4); f.zeros(6);        // slot 1
    f.u8(5); f.u8(6); f.zeros(2);        // slot 2 (the record ends at 32)
    for (int k = 0; k < 3; ++k) f.vertex(0, k << 16, 0);
    // Part 2: flat quad, colour (200, 100, 50).
    PartHeader(f, 24, 4, 4, 4);
    f.u16(0); f.u16(1); f.u16(2); f.u16(3);
    f.zeros(4); f.u8(200); f.u8(100); f.u8(50); f.zeros(17);
    for (int k = 0; k < 4; ++k) f.vertex(0, 0, k << 16);
    // Part 3: textured quad, entries (0, 1, 2, 3), texel slots k: (10k, 10k + 1).
    PartHeader(f, 40, 4, 5, 4);
    f.u16(0); f.u16(1); f.u16(2); f.u16(3);
    f.zeros(12);
    for (int k = 0; k < 4; ++k) { f.u8(10 * k); f.u8(10 * k + 1); if (k < 3) f.zeros(6); else f.zeros(2); }
    for (int k = 0; k < 4; ++k) f.vertex(k << 16, k << 16, k << 16);
    return f.b;
}

}  // namespace

TEST(CqoReader, HandMadeModelReadsInDrawnOrder)
{
    const std::vector<uint8_t> file = HandMadeModel();
    cqModel m;
    std::string err;
    ASSERT_EQ(m.LoadFromMemory(file.data(), file.size(), &err), 1) << err;
    ASSERT_EQ(m.m_PartCount, 4u);
    // A part of flat triangles gets no faces.
    EXPECT_EQ(m.m_Parts[0].faceCount, 0u);
    // Triangle entries (2, 0, 1) drawn as (a, c, b) = (2, 1, 0); the stick
    // stores u first; texels follow their entries.
    const auto* t = static_cast<const ssTexTriangle*>(m.m_Parts[1].faces);
    ASSERT_EQ(m.m_Parts[1].kind, ssPrimTexTriangles);
    EXPECT_EQ(t->index[0], 2);
    EXPECT_EQ(t->index[1], 1);
    EXPECT_EQ(t->index[2], 0);
    EXPECT_EQ(t->u[0], 1 << 16);
    EXPECT_EQ(t->v[0], 2 << 16);
    EXPECT_EQ(t->u[1], 5 << 16);
    EXPECT_EQ(t->v[1], 6 << 16);
    EXPECT_EQ(t->u[2], 3 << 16);
    EXPECT_EQ(m.m_Parts[1].vertices[1].y, 1 << 16);
    // Quad (e0, e1, e2, e3) drawn as (e0, e2, e3, e1).
    const auto* q = static_cast<const ssTexQuad*>(m.m_Parts[3].faces);
    const int order[4] = {0, 2, 3, 1};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(q->index[c], order[c]);
        EXPECT_EQ(q->u[c], (10 * order[c]) << 16);
        EXPECT_EQ(q->v[c], (10 * order[c] + 1) << 16);
    }
    EXPECT_EQ(m.m_Parts[2].kind, ssPrimFlatQuads);
    EXPECT_EQ(m.m_Parts[2].faceCount, 1u);
}

// A stick file can be read whole and still draw nothing: no part at all,
// or only parts without faces (flat triangles). The room loader takes such
// a cue for none.
TEST(CqoReader, ModelWithNothingToDrawHasNoFaces)
{
    // The hand-made file cut down to its first `parts` parts by its count.
    const struct {
        int parts;
        bool faces;
    } cases[] = {{0, false}, {1, false}, {2, true}, {4, true}};
    for (const auto& c : cases) {
        std::vector<uint8_t> file = HandMadeModel();
        file[256] = static_cast<uint8_t>(c.parts);
        cqModel m;
        std::string err;
        ASSERT_EQ(m.LoadFromMemory(file.data(), file.size(), &err), 1) << c.parts << ": " << err;
        EXPECT_EQ(m.m_PartCount, static_cast<uint32_t>(c.parts));
        EXPECT_EQ(m.HasFaces(), c.faces) << c.parts << " parts";
    }
}

TEST(CqoReader, WriterRoundTripKeepsDrawnCornersAndTexelOrder)
{
    cqo::PartData part;
    part.type = cqo::kTexTriangles;
    cqo::Face f;
    for (int k = 0; k < 3; ++k) {
        f.corner[k] = {k << 16, 7 << 16, -k << 16};
        f.u[k] = static_cast<uint8_t>(10 + k);
        f.v[k] = static_cast<uint8_t>(20 + k);
    }
    part.faces = {f};
    for (auto order : {cqo::TexelOrder::UFirst, cqo::TexelOrder::VFirst}) {
        const auto bytes = cqo::Write({part}, order);
        cqModel m;
        ASSERT_EQ(m.LoadFromMemory(bytes.data(), bytes.size()), 1);
        const auto* t = static_cast<const ssTexTriangle*>(m.m_Parts[0].faces);
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(m.m_Parts[0].vertices[t->index[c]].x, c << 16);
            // The stick reads u first: a file written v first reads swapped.
            EXPECT_EQ(t->u[c], (order == cqo::TexelOrder::UFirst ? 10 + c : 20 + c) << 16);
        }
    }
}

class GeneratedTable : public ::testing::TestWithParam<int> {};

TEST_P(GeneratedTable, MatchesThePhysicsAndTheRailGroupContract)
{
    const int room = GetParam();
    cqPool pool;
    cqTableModel t;
    std::string err;
    ASSERT_TRUE(LoadRoomTable(room, pool, t, err)) << err;
    t.InitDiamonds();

    // Rail-group records: 6 flat quads; 14, 13, 12, 14, 12, 13 textured
    // triangles; 8, 5, 5, 8, 5, 5 textured quads.
    const uint32_t tris[6] = {14, 13, 12, 14, 12, 13}, quads[6] = {8, 5, 5, 8, 5, 5};
    for (int g = 0; g < 6; ++g) {
        EXPECT_EQ(t.m_Groups[g][0].faceCount, 6u);
        EXPECT_EQ(t.m_Groups[g][1].faceCount, tris[g]);
        EXPECT_EQ(t.m_Groups[g][2].faceCount, quads[g]);
    }
    // The exact counts of the rail parts.
    const std::pair<int, uint32_t> counts[] = {{3, 56}, {4, 22}, {5, 12}, {6, 12}, {7, 12}, {13, 24}, {15, 12}};
    for (const auto& [p, n] : counts)
        EXPECT_EQ(t.m_Parts[p].faceCount, n) << "part " << p;

    // Every jaw point of the physics is a welded corner at the nose height
    // (the cushion nose meets the jaw face there).
    auto hasCornerAt = [&](int32_t x, int32_t z) {
        for (uint32_t i = 0; i < t.m_PoolCount; ++i)
            if (std::abs(t.m_Pool3d[i].x - x) < 64 && std::abs(t.m_Pool3d[i].z - z) < 64 &&
                t.m_Pool3d[i].y < 0)
                return true;
        return false;
    };
    for (int j = 0; j < 12; ++j)
        EXPECT_TRUE(hasCornerAt(pool.m_JawPoint[j][0], pool.m_JawPoint[j][2])) << "jaw " << j;
    // Cushion noses: every nose corner of part 15 lies on x = +-W or z = +-L
    // (or the jaw ends of them).
    const auto* nose = static_cast<const ssTexQuad*>(t.m_Parts[15].faces);
    int onNose = 0;
    for (uint32_t f = 0; f < t.m_Parts[15].faceCount; ++f)
        for (int c = 0; c < 4; ++c) {
            const ssVertex& v = t.m_Pool3d[nose[f].index[c]];
            if (v.y < -0x4000)
                onNose += std::abs(std::abs(v.x) - pool.m_HalfWidth) < 64 ||
                          std::abs(std::abs(v.z) - pool.m_HalfLength) < 64;
        }
    EXPECT_EQ(onNose, 24);
    // Diamonds beyond the nose on the rail top.
    EXPECT_EQ(t.m_DiamondVertices[4].x, -0x2AAA);
    EXPECT_EQ(t.m_DiamondVertices[5].z, -(pool.m_HalfLength + 0x30000) + 0x2AAA);
    EXPECT_LT(t.m_DiamondVertices[0].y, 0);
    // Part 16 is the bed at twice its depth; the pocket quads sit around the
    // physics's pocket centres.
    const auto* pq = static_cast<const ssTexQuad*>(t.m_Parts[17].faces);
    ASSERT_EQ(t.m_Parts[17].faceCount, 6u);
    for (int p = 0; p < 6; ++p) {
        const ssVertex& a = t.m_Pool3d[pq[p].index[0]];
        EXPECT_EQ(a.x, pool.m_PocketCentre[p][0] - 0x2C000);
        EXPECT_EQ(a.z, pool.m_PocketCentre[p][2] - 0x2C000);
        EXPECT_EQ(a.y, 0x10000);
    }
    const auto* bedCopy = static_cast<const ssTexTriangle*>(t.m_Parts[16].faces);
    EXPECT_EQ(t.m_Pool3d[bedCopy[0].index[0]].y, 0x20000);
}

INSTANTIATE_TEST_SUITE_P(Rooms, GeneratedTable, ::testing::Values(0, 3, 5));

TEST(CqoReader, StickHasTheGrabVerticesWhereTheControlsLookForThem)
{
    const std::vector<uint8_t> file = DataMember("Rooms", "Kelvane.ark", "Stick.cqo");
    cqModel m;
    ASSERT_EQ(m.LoadFromMemory(file.data(), file.size()), 1);
    ASSERT_GE(m.m_PartCount, 9u);
    for (int p : {0, 2, 8})
        ASSERT_GE(m.m_Parts[p].vertexCount, 16u);
    // Vertices 2 and 3 on the -x side, 5 and 6 on +x; part 8's first ring
    // near z = -20; the tip at z = 0.
    const ssVertex* p2 = m.m_Parts[2].vertices;
    EXPECT_LT(p2[2].x, 0);
    EXPECT_LT(p2[3].x, 0);
    EXPECT_GT(p2[5].x, 0);
    EXPECT_GT(p2[6].x, 0);
    EXPECT_NEAR(m.m_Parts[8].vertices[0].z / 65536.0, -20.0, 0.01);
    EXPECT_EQ(m.m_Parts[0].vertices[0].z, 0);
}

TEST(CqoReader, WeldJoinsCornersCloserThan256)
{
    cqTableModel t;
    ssVertex a{}, b{}, c{};
    a.x = 0x10000;
    b.x = 0x10000 + 255;
    b.y = -255;
    b.z = 255;
    c.x = 0x10000 + 256;
    EXPECT_EQ(t.WeldVertex(a), 0u);
    EXPECT_EQ(t.WeldVertex(b), 0u);
    EXPECT_EQ(t.WeldVertex(c), 1u);
    EXPECT_EQ(t.m_PoolCount, 2u);
}

// Damaged tables are refused whole: nothing built, no out-of-bounds read
// (the sanitizer build runs this too), the draw passes stay safe.
TEST(CqoReader, DamagedTablesAreRefused)
{
    const std::vector<uint8_t> good = DataMember("Rooms", "Kelvane.ark", "Table.cqo");
    ASSERT_GT(good.size(), 1000u);
    cqPool pool;
    cqo::FileView view;
    std::string err;
    ASSERT_TRUE(cqo::Parse(good.data(), good.size(), view, err));
    auto offsetOf = [&](const uint8_t* p) { return static_cast<size_t>(p - good.data()); };

    struct Damage {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> apply;
    };
    const Damage cases[] = {
        {"part count 15", [&](auto& f) { cqo::PutU16(&f[256], 15); }},
        {"part count 17", [&](auto& f) { cqo::PutU16(&f[256], 17); }},
        {"part count 65535", [&](auto& f) { cqo::PutU16(&f[256], 65535); }},
        {"index beyond V", [&](auto& f) { cqo::PutU16(&f[offsetOf(view.parts[3].indices) + 4], 60000); }},
        {"face block too small",
         [&](auto& f) { cqo::PutU32(&f[offsetOf(view.parts[1].header) + 16], view.parts[1].faceBlockBytes - 32); }},
        {"face block huge",
         [&](auto& f) { cqo::PutU32(&f[offsetOf(view.parts[1].header) + 16], 0xFFFFFFF0u); }},
        {"unknown face type", [&](auto& f) { cqo::PutU16(&f[offsetOf(view.parts[5].header) + 22], 3); }},
        {"bed of quads",
         [&](auto& f) { cqo::PutU16(&f[offsetOf(view.parts[1].header) + 22], cqo::kTexQuads); }},
        {"too few rail faces",
         [&](auto& f) {
             // Part 7 shortened by one face: index count and block shrink, the
             // rest of the file shifts by the removed bytes.
             const cqo::PartView& p = view.parts[7];
             cqo::PutU16(&f[offsetOf(p.header) + 24], p.indexCount - 4);
             cqo::PutU32(&f[offsetOf(p.header) + 16], p.faceBlockBytes - 24);
             f.erase(f.begin() + offsetOf(p.faces) + p.faceBlockBytes - 24, f.begin() + offsetOf(p.faces) + p.faceBlockBytes);
             f.erase(f.begin() + offsetOf(p.indices) + 2 * p.indexCount - 8, f.begin() + offsetOf(p.indices) + 2 * p.indexCount);
         }},
        {"part 0 vertex count not a multiple of 4",
         [&](auto& f) { cqo::PutU16(&f[offsetOf(view.parts[0].header) + 20], 5); }},
        {"index count not whole faces", [&](auto& f) { cqo::PutU16(&f[offsetOf(view.parts[13].header) + 24], 95); }},
    };
    for (const Damage& d : cases) {
        std::vector<uint8_t> f = good;
        d.apply(f);
        cqTableModel t;
        t.SetPool(&pool);
        std::string why;
        EXPECT_EQ(t.LoadFromMemory(f.data(), f.size(), &why), 0) << d.what;
        EXPECT_FALSE(t.Loaded()) << d.what;
        EXPECT_FALSE(why.empty()) << d.what;
        t.InitDiamonds();
        t.DrawBase(1);
        t.DrawTextured();
        t.DrawRailsAll();
        t.DrawRailGroup(0);
    }
    // Every truncation of the file.
    for (size_t n = 0; n < good.size(); n += 97) {
        cqTableModel t;
        t.SetPool(&pool);
        EXPECT_EQ(t.LoadFromMemory(good.data(), n), 0) << n;
    }
    // And the good one loads.
    cqTableModel t;
    t.SetPool(&pool);
    EXPECT_EQ(t.LoadFromMemory(good.data(), good.size()), 1);
}
