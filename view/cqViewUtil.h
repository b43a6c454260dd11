// Small helpers shared by the table-scene code: reading a whole stream with
// a size limit, and the display's span mode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/ssGfxTypes.h"
#include "view/cqoFormat.h"

class ssDisplay;
class ssStream;

// The whole member of an archive through the display's archive manager,
// at most `limit` bytes; false when it cannot be read.
bool cqReadArchiveMember(ssDisplay* display, const char16_t* name, const char16_t* folder,
                         const char16_t* archive, uint32_t limit, std::vector<uint8_t>& out);

// A vertex at (x, y, z), 16.16, the rest of it zero.
ssVertex cqVertexAt(int32_t x, int32_t y, int32_t z);

// Bytes of a display face record of a primitive kind (1-4).
size_t cqFaceRecordBytes(int kind);
// Corners of a face of a primitive kind (1-4): 3 or 4.
inline int cqFaceCorners(int kind) { return kind == ssPrimFlatTriangles || kind == ssPrimTexTriangles ? 3 : 4; }
// How far the table point (x, z) lies out towards side 0-3, the sides in
// the order -z, -x, +x, +z.
template <typename T>
constexpr T cqOutward(int side, T x, T z)
{
    return side == 0 ? -z : side == 1 ? -x : side == 2 ? x : z;
}
// Writes a face as the display's record of `kind`: its indices, its texel
// coordinates as 16.16 whole texels, or `colour` at every corner.
void cqWriteFaceRecord(int kind, const cqo::DrawnFace& face, uint32_t colour, uint8_t* dst);

// Reads the whole stream (closing it) into `out`; false when the stream is
// null, empty, larger than `limit` or short.
bool cqReadWholeStream(ssStream* stream, uint32_t limit, std::vector<uint8_t>& out);

// Sets the span mode of textured primitives on a 16-bit display (0 opaque,
// 2 alpha darkening); does nothing on other displays.
void cqSetSpanMode(ssDisplay* display, int mode);
