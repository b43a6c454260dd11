/*
 * Helpers for the table-scene code: reading a whole archive member or stream with a size limit,
 * setting the span mode on a 16-bit display, and sizing and writing display face records and
 * vertices.
 */
#include "view/cqViewUtil.h"

#include <cstring>
#include <memory>

#include "base/ssArchive.h"
#include "base/ssStream.h"
#include "gfx/ssDisplayS16.h"

bool cqReadWholeStream(ssStream* stream, uint32_t limit, std::vector<uint8_t>& out)
{
    out.clear();
    if (!stream)
        return false;
    // An empty stream, or one over the limit, is refused without reading, but it is still closed
    // below.
    const uint32_t size = stream->GetSize();
    bool ok = size != 0 && size <= limit;
    if (ok) {
        out.resize(size);
        // A short read fails, and the buffer is cleared so a caller never sees partial data.
        ok = stream->Read(out.data(), size) == size;
    }
    stream->Close();
    if (!ok)
        out.clear();
    return ok;
}

void cqSetSpanMode(ssDisplay* display, int mode)
{
    // Displays of any other class fail the cast and are left alone.
    if (auto* d = dynamic_cast<ssDisplayS16*>(display))
        d->m_SpanMode = mode;
}

bool cqReadArchiveMember(ssDisplay* display, const char16_t* name, const char16_t* folder,
                         const char16_t* archive, uint32_t limit, std::vector<uint8_t>& out)
{
    out.clear();
    if (!display || !display->m_Archive)
        return false;
    // The unique_ptr deletes the stream after cqReadWholeStream closes it. A null stream returns
    // false.
    std::unique_ptr<ssFileStream> stream(display->m_Archive->Open(name, folder, archive));
    return cqReadWholeStream(stream.get(), limit, out);
}

size_t cqFaceRecordBytes(int kind)
{
    switch (kind) {
    case ssPrimFlatTriangles: return sizeof(ssFlatTriangle);
    case ssPrimFlatQuads: return sizeof(ssFlatQuad);
    case ssPrimTexTriangles: return sizeof(ssTexTriangle);
    // Any other kind, including values outside 1-4, is sized as a textured quad.
    default: return sizeof(ssTexQuad);
    }
}

void cqWriteFaceRecord(int kind, const cqo::DrawnFace& f, uint32_t colour, uint8_t* dst)
{
    // An 8-bit texel coordinate becomes 16.16 whole texels; for example, 3 becomes 0x30000.
    auto texel = [](uint8_t t) { return static_cast<int32_t>(t) << 16; };
    switch (kind) {
    case ssPrimFlatTriangles: {
        // Triangle records carry a zero field between the indices and the per-corner data.
        const ssFlatTriangle r = {{f.index[0], f.index[1], f.index[2]}, 0, {colour, colour, colour}};
        // Copied byte by byte, so dst need not be aligned for the record type.
        std::memcpy(dst, &r, sizeof r);
        break;
    }
    case ssPrimFlatQuads: {
        const ssFlatQuad r = {{f.index[0], f.index[1], f.index[2], f.index[3]}, {colour, colour, colour, colour}};
        std::memcpy(dst, &r, sizeof r);
        break;
    }
    case ssPrimTexTriangles: {
        const ssTexTriangle r = {{f.index[0], f.index[1], f.index[2]},
                                 0,
                                 {texel(f.u[0]), texel(f.u[1]), texel(f.u[2])},
                                 {texel(f.v[0]), texel(f.v[1]), texel(f.v[2])}};
        std::memcpy(dst, &r, sizeof r);
        break;
    }
    default: {
        const ssTexQuad r = {{f.index[0], f.index[1], f.index[2], f.index[3]},
                             {texel(f.u[0]), texel(f.u[1]), texel(f.u[2]), texel(f.u[3])},
                             {texel(f.v[0]), texel(f.v[1]), texel(f.v[2]), texel(f.v[3])}};
        std::memcpy(dst, &r, sizeof r);
        break;
    }
    }
}

ssVertex cqVertexAt(int32_t x, int32_t y, int32_t z)
{
    // Value-initialized, so every field besides x, y and z is zero.
    ssVertex v{};
    v.x = x;
    v.y = y;
    v.z = z;
    return v;
}
