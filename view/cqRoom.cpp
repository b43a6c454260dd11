/*
 * Builds and draws a room of four walls, a floor and a ceiling, each with its own texture from the
 * room's archive. Load keeps the sizes, loads the six textures and calls Build, which lays each
 * surface out in 16.16 fixed point as a grid of textured quads plus a four-corner test quad, then
 * gives both vertex arrays display buffers. Walk draws each test quad first and sends the grid
 * only when that call returns nonzero; Prepare sends the grid with no faces. Load calls Free
 * first, so it may be repeated.
 */
#include "view/cqRoom.h"

#include <string>

#include "gfx/ssDisplay.h"
#include "gfx/ssTexture.h"
#include "view/cqViewUtil.h"

namespace {

// The faces of an n x n grid of cells over (n + 1) x (n + 1) vertices
// numbered row by row: cell (a, b) joins vertices (a, b), (a, b + 1),
// (a + 1, b + 1), (a + 1, b). The texture coordinate along a steps by
// `stepA`, along b by `stepB`; `uAlongB` puts u along b, else along a.
void GridFaces(ssTexQuad* faces, int n, int32_t stepA, int32_t stepB, bool uAlongB)
{
    int f = 0;
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b, ++f) {
            // Rows hold n + 1 vertices, so the next row's vertex is n + 1 further on: with n = 4,
            // cell (1, 2) has k = 7 and corners 7, 8, 13, 12.
            const uint16_t k = static_cast<uint16_t>((n + 1) * a + b);
            ssTexQuad& q = faces[f];
            q.index[0] = k;
            q.index[1] = static_cast<uint16_t>(k + 1);
            q.index[2] = static_cast<uint16_t>(k + n + 2);
            q.index[3] = static_cast<uint16_t>(k + n + 1);
            // Texture corners follow the index order: corners 0 and 1 lie on row a, corners 2 and
            // 3 on row a + 1.
            const int32_t ta[4] = {a * stepA, a * stepA, (a + 1) * stepA, (a + 1) * stepA};
            const int32_t tb[4] = {b * stepB, (b + 1) * stepB, (b + 1) * stepB, b * stepB};
            for (int i = 0; i < 4; ++i) {
                q.u[i] = uAlongB ? tb[i] : ta[i];
                q.v[i] = uAlongB ? ta[i] : tb[i];
            }
        }
}

}  // namespace

cqRoom::~cqRoom() { Free(); }

int cqRoom::Load(ssDisplay* display, int sizeX, int sizeZ, int height, const char16_t* room)
{
    Free();
    m_Display = display;
    m_SizeX = sizeX;
    m_SizeZ = sizeZ;
    m_Height = height;
    // A null room name gives the archive ".ark".
    std::u16string archive = room ? room : u"";
    archive += u".ark";
    const char16_t* names[6] = {u"Wall0.tga", u"Wall1.tga", u"Wall2.tga",
                                u"Wall3.tga", u"Floor.tga", u"Ceiling.tga"};
    // With no display every texture stays null, and the surfaces are built as if each texture were
    // 1 by 1.
    for (int i = 0; i < 6; ++i)
        m_Textures[i] = display ? display->LoadTexture(names[i], u"Rooms", archive.c_str(),
                                                       ssTexFmtSurface, 0, 0)
                                : nullptr;
    Build();
    ssDisplay::SetIdentity(&m_Matrix);
    if (display)
        display->SetTransform(ssTransformWorld, &m_Matrix);
    return 0;
}

void cqRoom::Build()
{
    for (int w = 0; w < 4; ++w) {
        // Wall record 0 shows image 1 and record 1 image 0.
        const int image = w == 0 ? 1 : (w == 1 ? 0 : w);
        BuildWall(m_Surfaces[w], m_Textures[image], w);
    }
    BuildSlab(m_Surfaces[kCeiling], m_Textures[5], false);
    BuildSlab(m_Surfaces[kFloor], m_Textures[4], true);
    for (cqRoomSurface& s : m_Surfaces)
        Register(s);
}

void cqRoom::Register(cqRoomSurface& s)
{
    if (!m_Display)
        return;
    // Walk skips a surface missing either buffer, so a failed creation only hides that surface.
    m_Display->CreateVertexBuffer(s.vertexCount, 0, 0, 0, &s.gridBuffer);
    if (s.gridBuffer)
        m_Display->SetVertexBufferKey(s.gridBuffer, s.vertices);
    m_Display->CreateVertexBuffer(4, 0, 0, 0, &s.testBuffer);
    if (s.testBuffer)
        m_Display->SetVertexBufferKey(s.testBuffer, s.testVertices);
}

void cqRoom::BuildWall(cqRoomSurface& s, ssTexture* tex, int record)
{
    // Half-sizes shifted into 16.16.
    const int32_t X = (m_SizeX / 2) << 16, Z = (m_SizeZ / 2) << 16, Y = (m_Height / 2) << 16;
    const int32_t w = tex ? tex->m_Width : 1, h = tex ? tex->m_Height : 1;
    // Plane and the run of the columns.
    int32_t sx = 0, sz = 0, dx = 0, dz = 0;
    switch (record) {
    // Each wall starts at one corner of the floor plan and runs along one side; the walls go round
    // the room in turn.
    case 0: sx = -X; sz = -Z; dz = (m_SizeZ / 4) << 16; break;
    case 1: sx = -X; sz = Z; dx = (m_SizeX / 4) << 16; break;
    case 2: sx = X; sz = Z; dz = -((m_SizeZ / 4) << 16); break;
    default: sx = X; sz = -Z; dx = -((m_SizeX / 4) << 16); break;
    }
    // Rows climb from -Y in quarter-heights, and the whole grid sits 10 units lower than the test
    // quad.
    const int32_t rowStep = (m_Height / 4) << 16, lift = 10 << 16;
    for (int c = 0; c < 5; ++c)
        for (int r = 0; r < 5; ++r)
            s.vertices[5 * c + r] = cqVertexAt(sx + c * dx, -Y + r * rowStep - lift, sz + c * dz);
    // A quarter of w - 1 and of h - 1 texels: with w = 256, four rows of U make u run 255 texels
    // up the wall, while v runs across it.
    const int32_t U = (w - 1) << 14, V = (h - 1) << 14;
    GridFaces(s.faces, 4, V, U, true);
    s.faceCount = 16;
    s.vertexCount = 25;
    s.texture = tex;
    const int32_t ex = sx + 4 * dx, ez = sz + 4 * dz;
    // The test quad covers the wall's full height, unlowered, with texels over the whole texture.
    s.testVertices[0] = cqVertexAt(sx, -Y, sz);
    s.testVertices[1] = cqVertexAt(sx, Y, sz);
    s.testVertices[2] = cqVertexAt(ex, Y, ez);
    s.testVertices[3] = cqVertexAt(ex, -Y, ez);
    s.testFace = {{0, 1, 2, 3}, {0, w << 16, w << 16, 0}, {0, 0, h << 16, h << 16}};
}

void cqRoom::BuildSlab(cqRoomSurface& s, ssTexture* tex, bool floor)
{
    const int32_t X = (m_SizeX / 2) << 16, Z = (m_SizeZ / 2) << 16, Y = (m_Height / 2) << 16;
    const int32_t w = tex ? tex->m_Width : 1, h = tex ? tex->m_Height : 1;
    // Floor at +Y, ceiling at -Y, both lowered by 10 units as the walls are.
    const int32_t y = (floor ? Y : -Y) - (10 << 16);
    const int32_t stepX = (m_SizeX / 3) << 16, stepZ = (m_SizeZ / 3) << 16;
    const int32_t z0 = floor ? Z : -Z, dz = floor ? -stepZ : stepZ;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            s.vertices[4 * i + j] = cqVertexAt(-X + i * stepX, y, z0 + j * dz);
    // The shift is done in 64 bits because (h - 1) << 16 overflows int32 once h exceeds 32768;
    // with h = 256, S = 255 * 65536 / 3, that is 85.0 texels per cell, used along both axes.
    const int32_t S = static_cast<int32_t>((static_cast<int64_t>(h - 1) << 16) / 3);
    GridFaces(s.faces, 3, S, S, false);
    s.faceCount = 9;
    s.vertexCount = 16;
    s.texture = tex;
    const int32_t ty = floor ? Y : -Y;
    // The floor's corners run in the opposite turn to the ceiling's, mirroring z0 and dz above.
    if (floor) {
        s.testVertices[0] = cqVertexAt(-X, ty, Z);
        s.testVertices[1] = cqVertexAt(-X, ty, -Z);
        s.testVertices[2] = cqVertexAt(X, ty, -Z);
        s.testVertices[3] = cqVertexAt(X, ty, Z);
    } else {
        s.testVertices[0] = cqVertexAt(-X, ty, -Z);
        s.testVertices[1] = cqVertexAt(-X, ty, Z);
        s.testVertices[2] = cqVertexAt(X, ty, Z);
        s.testVertices[3] = cqVertexAt(X, ty, -Z);
    }
    s.testFace = {{0, 1, 2, 3}, {0, w << 16, w << 16, 0}, {0, 0, h << 16, h << 16}};
}

int cqRoom::Draw(int transform)
{
    return Walk(transform, true);
}

int cqRoom::Prepare(int transform)
{
    return Walk(transform, false);
}

int cqRoom::Walk(int transform, bool draw)
{
    if (!m_Display)
        return 0;
    for (cqRoomSurface& s : m_Surfaces) {
        if (s.faceCount == 0 || !s.testBuffer || !s.gridBuffer)
            continue;
        // A zero result from the test quad leaves the surface out: no texture is set and its grid
        // is not sent.
        if (m_Display->DrawPrimitive(ssPrimVisible4, 0, s.testVertices, 4, &s.testFace, 1, transform,
                                     s.testBuffer) == 0)
            continue;
        m_Display->SetTexture(0, s.texture);
        // With no faces the grid's vertices are still made.
        m_Display->DrawPrimitive(ssPrimTexQuads, 0, s.vertices, s.vertexCount, s.faces, draw ? s.faceCount : 0,
                                 transform, s.gridBuffer);
    }
    return 0;
}

void cqRoom::Free()
{
    for (ssTexture*& t : m_Textures) {
        // Without a display the pointers are only cleared, not released.
        if (t && m_Display)
            m_Display->ReleaseTexture(t);
        t = nullptr;
    }
    for (cqRoomSurface& s : m_Surfaces)
        s = cqRoomSurface{};
}
