// Records shared by the display, the rasteriser and every drawing part of the
// game: rectangles, points, 16.16 vectors and matrices, model and screen
// vertices, vertex buffers, the index records of DrawPrimitive, the texture
// format codes and the colour conversions.
#pragma once

#include <cstddef>
#include <cstdint>

// 16.16 one.
constexpr int32_t ssFxOne = 0x10000;

// Pixels (right and bottom exclusive unless an operation says otherwise), or
// 16.16 fractions of the logical screen for the operations named ...Norm.
struct ssRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};
static_assert(sizeof(ssRect) == 16);

inline bool operator==(const ssRect& a, const ssRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

struct ssPoint {
    int32_t x;
    int32_t y;
};
static_assert(sizeof(ssPoint) == 8);

inline bool operator==(const ssPoint& a, const ssPoint& b) { return a.x == b.x && a.y == b.y; }

// 16.16 vector.
struct ssVector {
    int32_t x;
    int32_t y;
    int32_t z;
    int32_t w;
};
static_assert(sizeof(ssVector) == 16);

// 16 values of 16.16, row-major, row vectors: v' = v * M, translation in
// elements 12, 13, 14.
struct ssMatrix {
    int32_t m[16];
    int32_t& operator()(int row, int col) { return m[row * 4 + col]; }
    int32_t operator()(int row, int col) const { return m[row * 4 + col]; }
};
static_assert(sizeof(ssMatrix) == 64);

// Model vertex, 48 bytes. The first attribute word is the flat colour (a
// surface pixel in its low 16 bits); u, v are 16.16 texel coordinates.
struct ssVertex {
    int32_t x, y, z;        // 0-11, 16.16
    int32_t extra[3];       // 12-23, not read by the transform
    uint32_t attr[4];       // 24-39
    int32_t u, v;           // 40-47
};
static_assert(sizeof(ssVertex) == 48);
static_assert(offsetof(ssVertex, attr) == 24 && offsetof(ssVertex, u) == 40);

// Transformed vertex, 60 bytes. x, y are clip coordinates already turned by
// the display rotation; sx, sy are 16.16 pixels, valid when outcode is 0.
struct ssScreenVertex {
    int32_t x, y, z, w;     // 0-15 clip space
    uint32_t attr[4];       // 16-31 copied from the model vertex
    int32_t sx, sy;         // 32-39 screen, 16.16 pixels
    int32_t zw;             // 40 z/w
    int32_t rhw;            // 44 1/w
    int32_t u, v;           // 48-55
    uint32_t outcode;       // 56-59
};
static_assert(sizeof(ssScreenVertex) == 60);
static_assert(offsetof(ssScreenVertex, sx) == 32 && offsetof(ssScreenVertex, outcode) == 56);

// Outcode bits.
enum : uint32_t {
    ssOutTop = 1,       // y < -w
    ssOutBottom = 2,    // y > w
    ssOutLeft = 4,      // x < -w
    ssOutRight = 8,     // x > w
    ssOutNear = 16,     // z < -w
    ssOutFar = 32,      // z > w
    ssOutW0 = 64,       // w == 0 (alone)
};

// One registered block of screen vertices. The key is the address of the
// model vertex array whose transformed vertices the block receives.
struct ssVertexBuffer {
    uint32_t count;
    uint32_t reserved;
    uint32_t type;
    const void* key;
    ssScreenVertex* vertices;
};

// Stream state used by DrawIndexedPrimitive.
struct ssStreamState {
    uint32_t vertexFormat;
    const void* vertexData;
    uint32_t stream;
    uint32_t stride;
    uint32_t reserved0;
    const void* indexData;
    uint32_t indexCount;
    uint32_t indexSize;     // 4
    uint32_t reserved1;
    uint32_t processedCount;
};

// Clip volume in 16.16 normalised device coordinates.
struct ssClipVolume {
    int32_t xMin, xMax;
    int32_t yMin, yMax;
    int32_t zMin, zMax;
};

// Primitive kinds of DrawPrimitive / DrawIndexedPrimitive.
enum : int {
    ssPrimFlatTriangles = 1,
    ssPrimFlatQuads = 2,
    ssPrimTexTriangles = 3,
    ssPrimTexQuads = 4,
    ssPrimVisible3 = 5,
    ssPrimVisible4 = 6,
    ssPrimLineStrips = 11,
    ssPrimPerspQuads = 16,
};

// Index records of DrawPrimitive, one per primitive. Indices are u16
// positions in the vertex array; the colours and texel coordinates are
// written into the vertices before the primitive is drawn.
struct ssFlatTriangle {             // kind 1, 20 bytes
    uint16_t index[3];
    uint16_t reserved;
    uint32_t colour[3];
};
static_assert(sizeof(ssFlatTriangle) == 20);

struct ssFlatQuad {                 // kind 2, 24 bytes
    uint16_t index[4];
    uint32_t colour[4];
};
static_assert(sizeof(ssFlatQuad) == 24);

struct ssTexTriangle {              // kind 3, 32 bytes
    uint16_t index[3];
    uint16_t reserved;
    int32_t u[3];
    int32_t v[3];
};
static_assert(sizeof(ssTexTriangle) == 32);

struct ssTexQuad {                  // kinds 4 and 16, 40 bytes
    uint16_t index[4];
    int32_t u[4];
    int32_t v[4];
};
static_assert(sizeof(ssTexQuad) == 40);

// Kind 11. (Holds a pointer, so it is wider than 20 bytes on a 64-bit
// build; it is an in-memory record only.)
struct ssLineStrip {
    uint32_t segments;              // n segments, n + 1 indices
    const uint16_t* indices;
    uint32_t colour;
    uint32_t colour2;
    uint32_t flags;                 // bit 1: two colours
};
constexpr uint32_t ssLineTwoColours = 2;

// Texture format codes (the u16 format of a texture).
enum : uint16_t {
    ssTexFmtDefault = 0,            // the display's default format
    ssTexFmtPal8 = 1,               // 8-bit indices into a 256-entry palette
    ssTexFmtRgb565 = 4,
    ssTexFmtBgr24 = 5,              // bytes B, G, R
    ssTexFmtArgb32 = 6,             // 0xAARRGGBB
    ssTexFmtSurface = 7,            // surface pixels (RGB565, or RGB444 on 12 bits)
    ssTexFmtAlpha8 = 8,             // coverage
    ssTexFmtShade8 = 9,
    ssTexFmtArgb4444 = 11,
    ssTexFmtStoredAlpha = 12,
    ssTexFmtStoredOpaque = 13,
    ssTexFmtStored = 16,
};

// Bytes per pixel of a texture format, 0 for an unknown code.
constexpr int ssTexFormatBytes(int format)
{
    switch (format) {
    case 1: case 8: case 9: return 1;
    case 4: case 7: case 11: return 2;
    case 5: return 3;
    case 6: case 12: case 13: case 16: return 4;
    default: return 0;
    }
}

// Colour conversions between 0x00RRGGBB and surface pixels.
constexpr uint32_t Rgb888To565(uint32_t c)
{
    return ((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x1F);
}
constexpr uint32_t Rgb888To444(uint32_t c)
{
    return ((c >> 12) & 0xF00) | ((c >> 8) & 0xF0) | ((c >> 4) & 0xF);
}
constexpr uint32_t Rgb565To888(uint32_t p)
{
    return ((p & 0xF800) << 8) | ((p & 0x07E0) << 5) | ((p & 0x1F) << 3);
}
constexpr uint32_t Rgb444To888(uint32_t p)
{
    return ((p & 0xF00) << 12) | ((p & 0xF0) << 8) | ((p & 0xF) << 4);
}
