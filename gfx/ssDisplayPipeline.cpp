// The vertex pipeline of the display: vertex buffers, the four transforms,
// the vertex transform with outcodes, perspective divide, viewport mapping
// and rotation, the outcode tests and the three polygon clippers.
#include <cstring>

#include "gfx/ssDisplay.h"

namespace {

inline int32_t Mul(int32_t a, int32_t b)
{
    return static_cast<int32_t>((static_cast<int64_t>(a) * b) >> 16);
}

inline int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint64_t>(v)); }

// 16.16 product of a coordinate and a 64-bit reciprocal, without overflow.
inline int32_t MulRecip(int32_t a, int64_t r)
{
    // The reciprocal reaches 2^32 for a w of one raw unit, so its product with a 32-bit coordinate
    // can pass 63 bits; the 128-bit multiply holds it whole before the shift.
    return Wrap(static_cast<int64_t>((static_cast<__int128>(a) * r) >> 16));
}

// 2^32 / w, the 16.16 reciprocal (w != 0).
inline int64_t Recip(int32_t w) { return (int64_t(1) << 32) / w; }

inline int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Clip coordinates (x, y, z, 1) * M, turned by the rotation.
inline void ClipCoords(const ssMatrix* M, int32_t x, int32_t y, int32_t z, int rotate,
                       int32_t out[4])
{
    // The input w is taken as 1, so m[12..15] are added unscaled.
    int32_t c[4];
    for (int j = 0; j < 4; ++j)
        c[j] = Wrap(int64_t(Mul(x, M->m[j])) + Mul(y, M->m[4 + j]) + Mul(z, M->m[8 + j]) +
                    M->m[12 + j]);
    // Quarter turns of x and y: 1 gives (y, -x), 2 gives (-x, -y), 3 gives (-y, x); z and w pass
    // through.
    switch (rotate & 3) {
    case 0: out[0] = c[0]; out[1] = c[1]; break;
    case 1: out[0] = c[1]; out[1] = Wrap(-int64_t(c[0])); break;
    case 2: out[0] = Wrap(-int64_t(c[0])); out[1] = Wrap(-int64_t(c[1])); break;
    case 3: out[0] = Wrap(-int64_t(c[1])); out[1] = c[0]; break;
    }
    out[2] = c[2];
    out[3] = c[3];
}

// Which clipper is running.
enum Flavour { kScreen = 0, kHomogeneous = 1, kNear = 2 };

// The planes. Signed distances (inside when >= 0) are taken in 64 bits.
enum Plane { kPlaneNear, kPlaneLeft, kPlaneRight, kPlaneTop, kPlaneBottom,
             kNdcLeft, kNdcRight, kNdcTop, kNdcBottom };

inline int64_t Distance(const ssScreenVertex* v, Plane p, const ssClipVolume& cv)
{
    // Clip planes compare x, y, z with ±w (near means z >= -w); the screen planes compare the
    // projected sx, sy with the clip volume. 64 bits keep sums like x + w from wrapping.
    switch (p) {
    case kPlaneNear: return int64_t(v->z) + v->w;
    case kPlaneLeft: return int64_t(v->x) + v->w;
    case kPlaneRight: return int64_t(v->w) - v->x;
    case kPlaneTop: return int64_t(v->y) + v->w;
    case kPlaneBottom: return int64_t(v->w) - v->y;
    case kNdcLeft: return int64_t(v->sx) - cv.xMin;
    case kNdcRight: return int64_t(cv.xMax) - v->sx;
    case kNdcTop: return int64_t(v->sy) - cv.yMin;
    case kNdcBottom: return int64_t(cv.yMax) - v->sy;
    }
    return 0;
}

// out * (1 - t) + in * t, t in 16.16.
inline int32_t Lerp(int32_t out, int32_t in, int32_t t)
{
    // t = 0 gives out, t = ssFxOne gives in, 0x8000 the midpoint.
    return Wrap(int64_t(Mul(out, ssFxOne - t)) + Mul(in, t));
}

}  // namespace

// ---- Vertex buffers -------------------------------------------------------------

int ssDisplay::CreateVertexBuffer(uint32_t count, uint32_t, uint32_t type, uint32_t,
                                  ssVertexBuffer** buffer)
{
    // The display owns every buffer in m_VertexBuffers until ReleaseVertexBuffers frees them all.
    // The block has at least one zeroed vertex, even for a count of 0.
    ssVertexBuffer* vb = new ssVertexBuffer();
    vb->count = count;
    vb->reserved = 0;
    vb->type = type;
    vb->key = nullptr;
    vb->vertices = new ssScreenVertex[count ? count : 1]();
    // The list is reallocated one slot larger on each creation, copying the old pointers.
    ssVertexBuffer** list = new ssVertexBuffer*[m_VertexBufferCount + 1];
    for (uint32_t i = 0; i < m_VertexBufferCount; ++i)
        list[i] = m_VertexBuffers[i];
    list[m_VertexBufferCount++] = vb;
    delete[] m_VertexBuffers;
    m_VertexBuffers = list;
    if (buffer)
        *buffer = vb;
    return 0;
}

uint32_t ssDisplay::ResizeVertexBuffer(ssVertexBuffer* buffer, uint32_t count)
{
    // Only a registered buffer is resized: the first min(old, new) vertices are kept and any new
    // ones start zeroed.
    for (uint32_t i = 0; i < m_VertexBufferCount; ++i) {
        if (m_VertexBuffers[i] != buffer)
            continue;
        ssScreenVertex* v = new ssScreenVertex[count ? count : 1]();
        uint32_t keep = buffer->count < count ? buffer->count : count;
        if (keep)
            std::memcpy(v, buffer->vertices, keep * sizeof(ssScreenVertex));
        // m_ProcessedVertices follows the block so it never points at freed memory.
        if (m_ProcessedVertices == buffer->vertices)
            m_ProcessedVertices = v;
        delete[] buffer->vertices;
        buffer->vertices = v;
        buffer->count = count;
        return 0;
    }
    return ssResultUnknownBuffer;
}

int ssDisplay::LockVertexBuffer(ssVertexBuffer* buffer, uint32_t, ssScreenVertex** data)
{
    // Hands out the block directly; the flags are ignored and nothing stays locked.
    if (data)
        *data = buffer ? buffer->vertices : nullptr;
    return 0;
}

int ssDisplay::SetVertexBufferKey(ssVertexBuffer* buffer, const void* key)
{
    // FindVertexBuffer matches this key against the model vertex pointer given to ProcessVertices
    // and DrawIndexedPrimitive.
    if (buffer)
        buffer->key = key;
    return 0;
}

int ssDisplay::ReleaseVertexBuffers()
{
    for (uint32_t i = 0; i < m_VertexBufferCount; ++i) {
        // Any pointer into a block about to be freed falls back to the default vertex.
        if (m_ProcessedVertices == m_VertexBuffers[i]->vertices)
            m_ProcessedVertices = m_DefaultVertex;
        delete[] m_VertexBuffers[i]->vertices;
        delete m_VertexBuffers[i];
    }
    delete[] m_VertexBuffers;
    m_VertexBuffers = nullptr;
    m_VertexBufferCount = 0;
    return 0;
}

ssScreenVertex* ssDisplay::FindVertexBuffer(const void* key, ssVertexBuffer** buffer)
{
    // Searched in creation order, so with duplicate keys the first buffer wins, and a buffer whose
    // key was never set matches a null key. On no match *buffer is untouched and the one-vertex
    // default block comes back, which is why callers start with vb as nullptr.
    for (uint32_t i = 0; i < m_VertexBufferCount; ++i) {
        if (m_VertexBuffers[i]->key == key) {
            if (buffer)
                *buffer = m_VertexBuffers[i];
            return m_VertexBuffers[i]->vertices;
        }
    }
    return m_DefaultVertex;
}

// ---- Transform ------------------------------------------------------------------

int ssDisplay::TransformVertexArray(ssScreenVertex* out, const ssVertex* in, int count,
                                    const ssMatrix* matrix)
{
    // Set before the checks, so it points at out even when nothing is transformed. Returns 0 on
    // empty or null input, 1 otherwise.
    m_ProcessedVertices = out;
    if (count <= 0 || !out || !in)
        return 0;
    // A null matrix uses the stored combined matrix as it stands; nothing here brings it up to
    // date.
    if (!matrix)
        matrix = &m_Transforms[ssTransformWorldViewProj];
    const ssViewportMapping vm = m_ViewMap;
    for (int i = 0; i < count; ++i) {
        const ssVertex& s = in[i];
        ssScreenVertex& d = out[i];
        int32_t c[4];
        ClipCoords(matrix, s.x, s.y, s.z, m_Rotate, c);
        const int32_t x = c[0], y = c[1], z = c[2], w = c[3];
        d.x = x;
        d.y = y;
        d.z = z;
        d.w = w;
        uint32_t code = 0;
        // Each axis sets at most one bit, and a value equal to ±w is inside. A zero w gets ssOutW0
        // alone, since no division is possible.
        if (w == 0) {
            code = ssOutW0;
        } else {
            const int64_t nw = -int64_t(w);
            if (x < nw)
                code |= ssOutLeft;
            else if (x > w)
                code |= ssOutRight;
            if (y < nw)
                code |= ssOutTop;
            else if (y > w)
                code |= ssOutBottom;
            if (z < nw)
                code |= ssOutNear;
            else if (z > w)
                code |= ssOutFar;
        }
        d.outcode = code;
        // Only fully inside vertices get zw, rhw and a pixel position; the others keep whatever
        // those fields held. sx = nx * halfWidth + halfWidth maps -1..1 to 0..2*halfWidth, so nx 0
        // gives halfWidth.
        if (code == 0) {
            const int64_t r = Recip(w);
            const int32_t nx = MulRecip(x, r), ny = MulRecip(y, r);
            d.zw = MulRecip(z, r);
            d.rhw = Wrap(r);
            d.sx = Wrap(int64_t(Mul(nx, vm.halfWidthFx)) + vm.halfWidthFx);
            d.sy = Wrap(int64_t(Mul(ny, vm.halfHeightFx)) + vm.halfHeightFx);
        }
        // Attributes and texture coordinates are copied unchanged whatever the outcode.
        std::memcpy(d.attr, s.attr, sizeof d.attr);
        d.u = s.u;
        d.v = s.v;
    }
    return 1;
}

int ssDisplay::ProcessVertices(const ssVertex* in, int count, const ssMatrix* matrix)
{
    ssVertexBuffer* vb = nullptr;
    ssScreenVertex* block = FindVertexBuffer(in, &vb);
    m_ProcessedVertices = block;
    // The block must hold every vertex: the one-vertex default block serves
    // a single vertex only, and a registered block its own count.
    const uint32_t room = vb ? vb->count : 1;
    if (count > 0 && static_cast<uint32_t>(count) > room)
        return 0;
    return TransformVertexArray(block, in, count, matrix);
}

int ssDisplay::SetTransform(int which, const ssMatrix* matrix)
{
    // An out-of-range index or a null matrix changes nothing but still marks the combined matrices
    // stale.
    if (which >= 0 && which < 4 && matrix)
        m_Transforms[which] = *matrix;
    m_TransformsValid = false;
    return 0;
}

void ssDisplay::UpdateTransforms()
{
    // View times projection, then world times that, so a row vector goes through world, view and
    // projection in that order; the result overwrites the ssTransformWorldViewProj slot.
    MatrixMultiply(&m_ViewProjection, &m_Transforms[ssTransformView],
                   &m_Transforms[ssTransformProjection]);
    MatrixMultiply(&m_Transforms[ssTransformWorldViewProj], &m_Transforms[ssTransformWorld],
                   &m_ViewProjection);
    m_TransformsValid = true;
}

// ---- Stream state -----------------------------------------------------------------

int ssDisplay::SetVertexFormat(uint32_t word)
{
    m_Stream.vertexFormat = word;
    return 0;
}

int ssDisplay::SetStreamSource(uint32_t stream, const void* data, uint32_t stride)
{
    m_Stream.vertexData = data;
    m_Stream.stream = stream;
    m_Stream.stride = stride;
    // Resetting processedCount makes the next DrawIndexedPrimitive transform the new stream.
    m_Stream.processedCount = 0;
    return 0;
}

int ssDisplay::SetIndices(const void* data, uint32_t count)
{
    m_Stream.indexData = data;
    m_Stream.indexCount = count;
    // Indices are always 32-bit, and count is in indices, not bytes.
    m_Stream.indexSize = 4;
    return 0;
}

int ssDisplay::SetShadeParams(const void* block)
{
    // Copies the full size of m_ShadeParams, so the block must be at least that large.
    if (block)
        std::memcpy(m_ShadeParams, block, sizeof m_ShadeParams);
    return 0;
}

int ssDisplay::SetTexture(int stage, ssTexture* texture)
{
    // An out-of-range stage is ignored without an error.
    if (stage >= 0 && stage < ssMaxTextureStages)
        m_StageTextures[stage] = texture;
    return 0;
}

// ---- Drawing (base behaviours) ------------------------------------------------------

// The stream's model vertices are ssVertex records; triangles are three u32
// indices each. Triangles wholly outside one plane are dropped, those that
// cross a plane are clipped and handed on as fans.
int ssDisplay::DrawIndexedPrimitive(int, int firstVertex, int vertexCount, int firstIndex,
                                    int primCount)
{
    if (!m_TransformsValid)
        UpdateTransforms();
    const ssVertex* model = static_cast<const ssVertex*>(m_Stream.vertexData);
    const uint32_t* indices = static_cast<const uint32_t*>(m_Stream.indexData);
    if (!model || !indices || firstVertex < 0 || vertexCount < 0 || firstIndex < 0 ||
        primCount <= 0)
        return 0;

    ssVertexBuffer* vb = nullptr;
    ssScreenVertex* block = FindVertexBuffer(model, &vb);
    // The block keyed by the model pointer must hold firstVertex + vertexCount entries; with no
    // registered block only one vertex fits.
    const uint32_t room = vb ? vb->count : 1;
    const uint32_t needed = uint32_t(firstVertex) + uint32_t(vertexCount);
    if (needed > room)
        return 0;
    // processedCount is the end of the last transformed range. A draw ending at or before it
    // reuses the block, and only vertices firstVertex to needed - 1 are transformed.
    if (m_Stream.processedCount < needed) {
        TransformVertexArray(block + firstVertex, model + firstVertex, vertexCount,
                             &m_Transforms[ssTransformWorldViewProj]);
        m_Stream.processedCount = needed;
    }
    m_ProcessedVertices = block;

    // Keeps whole triangles inside the index data: 10 indices, firstIndex 3 and primCount 5 need
    // 18, so primCount becomes (10 - 3) / 3 = 2.
    const uint64_t lastIndex = uint64_t(firstIndex) + uint64_t(primCount) * 3;
    if (lastIndex > m_Stream.indexCount)
        primCount = m_Stream.indexCount > uint32_t(firstIndex)
                        ? int((m_Stream.indexCount - uint32_t(firstIndex)) / 3)
                        : 0;
    const uint32_t* tri = indices + firstIndex;
    for (int p = 0; p < primCount; ++p, tri += 3) {
        // Indices outside the transformed range skip the triangle.
        if (tri[0] >= needed || tri[1] >= needed || tri[2] >= needed)
            continue;
        const ssScreenVertex* a = &block[tri[0]];
        const ssScreenVertex* b = &block[tri[1]];
        const ssScreenVertex* c = &block[tri[2]];
        // A bit set in all three outcodes puts every vertex beyond one plane, so the triangle is
        // dropped; no bits at all means it is drawn unclipped.
        if (a->outcode & b->outcode & c->outcode)
            continue;
        if ((a->outcode | b->outcode | c->outcode) == 0) {
            DrawTriangle(a, b, c);
            continue;
        }
        // ClipPolygon writes new vertices after the three inputs, hence the ssClipMaxAdded spare
        // slots; poly points into m_ClipOut, whose entries point into local.
        ssScreenVertex local[3 + ssClipMaxAdded];
        local[0] = *a;
        local[1] = *b;
        local[2] = *c;
        ssScreenVertex** poly = nullptr;
        int n = ClipPolygonHomogeneous(&poly, local, 3);
        // The clipped polygon is drawn as a fan around its first vertex; fewer than three vertices
        // draw nothing.
        for (int i = 1; i + 1 < n; ++i)
            DrawTriangle(poly[0], poly[i], poly[i + 1]);
    }
    return 0;
}

int ssDisplay::DrawPrimitive(int, int, const ssVertex*, int, const void*, int, int,
                             ssVertexBuffer*)
{
    return 0;
}

// The projection of single points and polygons is the same for every
// device, so it lives here rather than in the 16-bit device alone.
int64_t* ssDisplay::ProjectPoint(const ssVector* v, int32_t* sx, int32_t* sy, int32_t* sz,
                                 int64_t* w, const ssMatrix* matrix)
{
    if (!matrix) {
        if (!m_TransformsValid)
            UpdateTransforms();
        matrix = &m_Transforms[ssTransformWorldViewProj];
    }
    int32_t c[4];
    ClipCoords(matrix, v->x, v->y, v->z, m_Rotate, c);
    // A zero or negative raw w zeroes sx and sy, leaves sz and w alone and returns null.
    if (c[3] < 1) {
        if (sx)
            *sx = 0;
        if (sy)
            *sy = 0;
        return nullptr;
    }
    const int64_t r = Recip(c[3]);
    if (sx)
        *sx = Wrap((int64_t(MulRecip(c[0], r)) + ssFxOne) * (m_RenderWidth / 2));
    if (sy)
        *sy = Wrap((int64_t(MulRecip(c[1], r)) + ssFxOne) * (m_RenderHeight / 2));
    if (sz)
        *sz = MulRecip(c[2], r);
    if (!w)
        return nullptr;
    *w = int64_t(c[3]) * 65536;   // 32 fraction bits
    return w;
}

int ssDisplay::ProjectPolygon(const ssVertex* vertices, int count, int, int clipCount,
                              ssPoint* points)
{
    if (!vertices || count <= 0 || !points)
        return 0;
    if (!m_TransformsValid)
        UpdateTransforms();
    // Fails when the block registered for vertices is too small, or when more than one vertex is
    // given with none registered.
    if (!ProcessVertices(vertices, count, &m_Transforms[ssTransformWorldViewProj]))
        return 0;
    const ssScreenVertex* pv = m_ProcessedVertices;
    // Both codes cover all count vertices, even when clipCount selects fewer.
    uint32_t orCode = 0, andCode = ~0u;
    for (int i = 0; i < count; ++i) {
        orCode |= pv[i].outcode;
        andCode &= pv[i].outcode;
    }
    if (andCode)
        return 0;

    // Screen position in whole pixels, turned back to logical coordinates.
    const int32_t W = m_Width, H = m_Height;
    auto toLogical = [this, W, H](const ssScreenVertex* v) {
        // The shift floors to whole pixels, and the rotation is undone with the unrotated width
        // and height; for rotation 1, pixel (x, y) becomes (H - y, x).
        const int32_t x = v->sx >> 16, y = v->sy >> 16;
        switch (m_Rotate & 3) {
        case 1: return ssPoint{H - y, x};
        case 2: return ssPoint{W - x, H - y};
        case 3: return ssPoint{y, W - x};
        default: return ssPoint{x, y};
        }
    };

    int n = clipCount < count ? clipCount : count;
    if (n <= 0)
        return 0;
    if (orCode) {
        if (n > ssClipMaxInput)
            return 0;
        // The clipper writes new vertices after the inputs and overwrites screen fields, so it
        // works on a copy and the processed block stays intact. points must have room for m, which
        // can exceed n.
        ssScreenVertex local[ssClipMaxVertices];
        std::memcpy(local, pv, size_t(n) * sizeof(ssScreenVertex));
        ssScreenVertex** out = nullptr;
        // The near flavour clips z against w in clip space, then projects and clips against the
        // clip volume rectangle.
        const int m = ClipPolygonNear(&out, local, n);
        if (m < 3)
            return 0;
        for (int i = 0; i < m; ++i)
            points[i] = toLogical(out[i]);
        return m;
    }
    for (int i = 0; i < n; ++i)
        points[i] = toLogical(&pv[i]);
    return n;
}

void ssDisplay::DrawTriangle(const ssScreenVertex*, const ssScreenVertex*, const ssScreenVertex*) {}

// ---- Outcodes ----------------------------------------------------------------------
// The clip-space tests read x, y, w; the screen-space tests read the
// normalised screen x, y (sx, sy while clipping) and z/w against the clip
// volume. A value on a bound is inside.

uint32_t ssDisplay::OutcodeX(const ssScreenVertex* v)
{
    // Negating in 64 bits avoids overflow when w is INT32_MIN.
    if (v->x < -int64_t(v->w))
        return ssOutLeft;
    if (v->x > v->w)
        return ssOutRight;
    return 0;
}

uint32_t ssDisplay::OutcodeY(const ssScreenVertex* v)
{
    if (v->y < -int64_t(v->w))
        return ssOutTop;
    if (v->y > v->w)
        return ssOutBottom;
    return 0;
}

uint32_t ssDisplay::OutcodeScreenX(const ssScreenVertex* v)
{
    if (v->sx < m_ClipVolume.xMin)
        return ssOutLeft;
    if (v->sx > m_ClipVolume.xMax)
        return ssOutRight;
    return 0;
}

uint32_t ssDisplay::OutcodeScreenY(const ssScreenVertex* v)
{
    if (v->sy < m_ClipVolume.yMin)
        return ssOutTop;
    if (v->sy > m_ClipVolume.yMax)
        return ssOutBottom;
    return 0;
}

uint32_t ssDisplay::OutcodeFar(const ssScreenVertex* v)
{
    // Tests only the far bound; a zw equal to zMax is inside.
    return v->zw > m_ClipVolume.zMax ? uint32_t(ssOutFar) : 0u;
}

uint32_t ssDisplay::OutcodeScreen(const ssScreenVertex* v)
{
    uint32_t code = OutcodeScreenY(v) | OutcodeScreenX(v);
    // z/w below zMin counts as near, above zMax as far.
    if (v->zw < m_ClipVolume.zMin)
        code |= ssOutNear;
    else if (v->zw > m_ClipVolume.zMax)
        code |= ssOutFar;
    return code;
}

// ---- Clippers -------------------------------------------------------------------------

int ssDisplay::ClipPolygonScreen(ssScreenVertex*** out, ssScreenVertex* vertices, int count)
{
    return ClipPolygon(out, vertices, count, kScreen);
}

int ssDisplay::ClipPolygonHomogeneous(ssScreenVertex*** out, ssScreenVertex* vertices, int count)
{
    return ClipPolygon(out, vertices, count, kHomogeneous);
}

int ssDisplay::ClipPolygonNear(ssScreenVertex*** out, ssScreenVertex* vertices, int count)
{
    return ClipPolygon(out, vertices, count, kNear);
}

bool ssDisplay::ProjectClipVertex(ssScreenVertex* v)
{
    // A false return ends the clip with 0.
    if (v->w == 0)
        return false;
    const int64_t r = Recip(v->w);
    v->rhw = Wrap(r);
    // Unlike TransformVertexArray, sx and sy stay normalised here; ClipPolygon maps them to pixels
    // at the end.
    v->sx = MulRecip(v->x, r);
    v->sy = MulRecip(v->y, r);
    v->zw = MulRecip(v->z, r);
    return true;
}

// Sutherland-Hodgman, one plane at a time, over a list of vertex pointers.
// New vertices go into the caller's array after its `count` inputs (at most
// ssClipMaxAdded of them); an intersection is always computed from the
// outside vertex towards the inside one, so an edge gives the same new
// vertex whichever way it is walked. The lists never exceed
// ssClipMaxVertices entries: input beyond ssClipMaxInput vertices, or a
// (non-convex) polygon that would need more room, gives 0.
int ssDisplay::ClipPolygon(ssScreenVertex*** out, ssScreenVertex* vertices, int count,
                           int flavour)
{
    // Reset first, so a failed clip leaves an empty index list and out still pointing at
    // m_ClipOut.
    m_ClipIndexCount = 0;
    if (out)
        *out = m_ClipOut;
    if (!vertices || count <= 0 || count > ssClipMaxInput)
        return 0;

    // One spare slot each for the copy of the first vertex that closes the loop.
    ssScreenVertex* bufA[ssClipMaxVertices + 1];
    ssScreenVertex* bufB[ssClipMaxVertices + 1];
    ssScreenVertex** cur = bufA;
    ssScreenVertex** next = bufB;
    int n = count;
    for (int i = 0; i < count; ++i)
        cur[i] = &vertices[i];
    int added = 0;
    const ssClipVolume cv = m_ClipVolume;

    static const Plane kHomPlanes[] = {kPlaneNear, kPlaneLeft, kPlaneRight, kPlaneTop,
                                       kPlaneBottom};
    static const Plane kNdcPlanes[] = {kPlaneNear, kNdcLeft, kNdcRight, kNdcTop, kNdcBottom};
    // The homogeneous flavour clips all five planes in clip space and projects at the end. The
    // other two clip only near in clip space, then project and clip against the volume's
    // rectangle. Only the screen flavour leaves u and v alone.
    const Plane* planes = flavour == kHomogeneous ? kHomPlanes : kNdcPlanes;
    const bool interpolateUV = flavour != kScreen;

    for (int pi = 0; pi < 5; ++pi) {
        const Plane plane = planes[pi];
        // Runs once, after the near plane; vertices added by the near clip are projected here too,
        // and their 255 outcode is replaced.
        if (flavour != kHomogeneous && pi == 1) {
            // Into normalised screen space: every vertex is projected.
            for (int i = 0; i < n; ++i) {
                if (!ProjectClipVertex(cur[i]))
                    return 0;
                cur[i]->outcode = OutcodeScreenY(cur[i]) | OutcodeScreenX(cur[i]);
            }
        }
        if (n == 0)
            return 0;
        // Closes the loop so the last edge runs back to the first vertex.
        cur[n] = cur[0];
        int m = 0;
        for (int i = 0; i < n; ++i) {
            ssScreenVertex* a = cur[i];
            ssScreenVertex* b = cur[i + 1];
            const int64_t da = Distance(a, plane, cv);
            const int64_t db = Distance(b, plane, cv);
            // Each edge adds its start vertex when inside, plus a new vertex when it crosses; a
            // vertex exactly on the plane counts as inside.
            const bool ina = da >= 0, inb = db >= 0;
            if (ina) {
                if (m >= ssClipMaxVertices)
                    return 0;
                next[m++] = a;
            }
            if (ina == inb)
                continue;
            if (m >= ssClipMaxVertices || added >= ssClipMaxAdded)
                return 0;
            const ssScreenVertex* vo = ina ? b : a;
            const ssScreenVertex* vi = ina ? a : b;
            const int64_t dOut = ina ? db : da;
            const int64_t dIn = ina ? da : db;
            // t = d_out / (d_out - d_in), 16.16; d_out < 0 <= d_in.
            const int32_t t = static_cast<int32_t>(dOut * 65536 / (dOut - dIn));
            // The new vertex starts as a copy of the inside one, so every field not interpolated
            // below comes from it.
            ssScreenVertex* nv = &vertices[count + added++];
            *nv = *vi;
            if (plane == kPlaneNear && flavour != kHomogeneous) {
                nv->x = Lerp(vo->x, vi->x, t);
                nv->y = Lerp(vo->y, vi->y, t);
                nv->z = Lerp(vo->z, vi->z, t);
                // On the near plane z + w = 0, so w comes from z exactly instead of being
                // interpolated.
                nv->w = Wrap(-int64_t(nv->z));
                if (interpolateUV) {
                    nv->u = Lerp(vo->u, vi->u, t);
                    nv->v = Lerp(vo->v, vi->v, t);
                }
                // A placeholder that the projection step before the next plane replaces.
                nv->outcode = 255;
            } else if (flavour == kHomogeneous) {
                nv->x = Lerp(vo->x, vi->x, t);
                nv->y = Lerp(vo->y, vi->y, t);
                nv->z = Lerp(vo->z, vi->z, t);
                nv->w = Lerp(vo->w, vi->w, t);
                nv->u = Lerp(vo->u, vi->u, t);
                nv->v = Lerp(vo->v, vi->v, t);
                if (plane == kPlaneNear)
                    nv->outcode = OutcodeX(nv) | OutcodeY(nv);
                else if (plane == kPlaneBottom)
                    nv->outcode = 0;
                else
                    nv->outcode = OutcodeY(nv);
            } else {
                // The coordinate across the plane is put on it exactly.
                nv->sx = Lerp(vo->sx, vi->sx, t);
                nv->sy = Lerp(vo->sy, vi->sy, t);
                if (plane == kNdcLeft)
                    nv->sx = cv.xMin;
                else if (plane == kNdcRight)
                    nv->sx = cv.xMax;
                else if (plane == kNdcTop)
                    nv->sy = cv.yMin;
                else
                    nv->sy = cv.yMax;
                // zw and rhw are interpolated linearly in screen space.
                nv->zw = Lerp(vo->zw, vi->zw, t);
                nv->rhw = Lerp(vo->rhw, vi->rhw, t);
                if (interpolateUV) {
                    nv->u = Lerp(vo->u, vi->u, t);
                    nv->v = Lerp(vo->v, vi->v, t);
                }
                nv->outcode = OutcodeScreenY(nv);
            }
            next[m++] = nv;
        }
        ssScreenVertex** swap = cur;
        cur = next;
        next = swap;
        n = m;
    }

    // Here projection happens only after all five planes; a zero w fails the clip.
    if (flavour == kHomogeneous) {
        for (int i = 0; i < n; ++i)
            if (!ProjectClipVertex(cur[i]))
                return 0;
    }

    // Finish: clamp into the clip volume, map to pixels, note the positions.
    const ssViewportMapping vm = m_ViewMap;
    for (int i = 0; i < n; ++i) {
        ssScreenVertex* v = cur[i];
        // Clamping keeps a vertex left just past a bound by rounding inside the volume; the pixel
        // mapping then matches TransformVertexArray.
        const int32_t nx = Clamp(v->sx, cv.xMin, cv.xMax);
        const int32_t ny = Clamp(v->sy, cv.yMin, cv.yMax);
        v->sx = Wrap(int64_t(Mul(nx, vm.halfWidthFx)) + vm.halfWidthFx);
        v->sy = Wrap(int64_t(Mul(ny, vm.halfHeightFx)) + vm.halfHeightFx);
        m_ClipOut[i] = v;
        // Indices are offsets from vertices, covering both inputs and added vertices; the pointers
        // in m_ClipOut are valid only while the caller's array lives.
        m_ClipIndices[m_ClipIndexCount++] = static_cast<uint16_t>(v - vertices);
    }
    return n;
}
