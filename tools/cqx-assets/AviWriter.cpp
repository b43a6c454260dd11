/*
 * Builds a complete AVI file in memory: a RIFF holding an "hdrl" header list (the main header, one
 * video stream header and its format), a "movi" list with one "00dc" chunk per frame, and an
 * "idx1" index. Out appends fields to a byte vector through AviPutU32 and AviPutU16. Begin writes
 * a fourcc and a zero size word and returns that word's position; End later patches it. Each Begin
 * therefore needs a matching End after its contents, innermost chunk first.
 */
#include "tools/cqx-assets/AviWriter.h"

#include <algorithm>
#include <cstring>

#include "media/ssAviFormat.h"

namespace {

class Out {
public:
    size_t Size() const { return m_B.size(); }
    void Id(const char* fourcc) { m_B.insert(m_B.end(), fourcc, fourcc + 4); }
    void U32(uint32_t v) {
        uint8_t b[4];
        AviPutU32(b, v);
        m_B.insert(m_B.end(), b, b + 4);
    }
    void U16(uint16_t v) {
        uint8_t b[2];
        AviPutU16(b, v);
        m_B.insert(m_B.end(), b, b + 2);
    }
    void Bytes(const uint8_t* p, size_t n) { m_B.insert(m_B.end(), p, p + n); }
    void Zeros(size_t n) { m_B.insert(m_B.end(), n, 0); }
    // Starts a chunk (or list); End fills in its size and pads it.
    size_t Begin(const char* fourcc) {
        Id(fourcc);
        const size_t at = m_B.size();
        U32(0);
        return at;
    }
    // The size counts only the contents after the size word. For example, five bytes written after
    // Begin give a size of 5; being odd, it gets one pad byte, which is appended after the size is
    // stored and so is not counted.
    void End(size_t at) {
        const uint32_t size = static_cast<uint32_t>(m_B.size() - at - 4);
        AviPutU32(m_B.data() + at, size);
        if (size & 1)
            m_B.push_back(0);
    }
    std::vector<uint8_t>& Data() { return m_B; }

private:
    std::vector<uint8_t> m_B;
};

}  // namespace

std::vector<uint8_t> WriteAvi(int width, int height, uint32_t rate,
                              const std::vector<AviVideoFrame>& frames) {
    const uint32_t count = static_cast<uint32_t>(frames.size());
    uint32_t largest = 0;
    for (const auto& f : frames)
        largest = std::max<uint32_t>(largest, static_cast<uint32_t>(f.data.size()));
    Out o;
    const size_t riff = o.Begin("RIFF");
    o.Id("AVI ");

    const size_t hdrl = o.Begin("LIST");
    o.Id("hdrl");
    const size_t avih = o.Begin("avih");
    // A rate of 0 writes 0 here instead of dividing by zero; a rate of 15 gives 66666
    // microseconds.
    o.U32(rate != 0 ? 1000000 / rate : 0);  // microseconds a frame
    o.U32(largest * rate);                   // bytes a second at most
    o.U32(0);                                // padding granularity
    o.U32(0x10);                             // flags: has an index
    o.U32(count);
    o.U32(0);                                // initial frames
    o.U32(1);                                // streams
    o.U32(largest);
    o.U32(static_cast<uint32_t>(width));
    o.U32(static_cast<uint32_t>(height));
    // The ten fields above take 40 bytes; zeros fill out the rest of the header's fixed size.
    o.Zeros(kAviMainHeaderSize - 40);
    o.End(avih);

    const size_t strl = o.Begin("LIST");
    o.Id("strl");
    const size_t strh = o.Begin("strh");
    o.Id("vids");                            // 0 type
    o.Id("vp31");                            // 4 handler
    o.U32(0);                                // 8 flags
    o.U16(0);                                // 12 priority
    o.U16(0);                                // 14 language
    o.U32(0);                                // 16 initial frames
    o.U32(1);                                // 20 scale
    o.U32(rate);                             // 24 rate
    o.U32(0);                                // 28 start
    o.U32(count);                            // 32 length
    o.U32(largest);                          // 36 suggested buffer size
    o.U32(0xFFFFFFFFu);                      // 40 quality
    o.U32(0);                                // 44 sample size
    o.U16(0);                                // 48 frame rectangle
    o.U16(0);
    o.U16(static_cast<uint16_t>(width));
    o.U16(static_cast<uint16_t>(height));
    o.End(strh);
    const size_t strf = o.Begin("strf");
    o.U32(kAviBitmapHeaderSize);             // 0 header size
    o.U32(static_cast<uint32_t>(width));     // 4
    o.U32(static_cast<uint32_t>(height));    // 8
    o.U16(1);                                // 12 planes
    o.U16(24);                               // 14 bits
    o.Id("VP31");                            // 16 compression
    o.U32(static_cast<uint32_t>(width * height * 3));  // 20 image size
    // The fields above take 24 bytes; zeros fill out the rest of the bitmap header.
    o.Zeros(kAviBitmapHeaderSize - 24);
    o.End(strf);
    o.End(strl);
    o.End(hdrl);

    const size_t movi = o.Begin("LIST");
    // The position of the "movi" type word, the origin of every index offset.
    const size_t moviType = o.Size();
    o.Id("movi");
    std::vector<uint32_t> offsets;
    for (const auto& f : frames) {
        // Taken before Begin, so the offset points at the chunk's id. The first frame sits right
        // after "movi", at offset 4.
        offsets.push_back(static_cast<uint32_t>(o.Size() - moviType));
        const size_t c = o.Begin("00dc");
        o.Bytes(f.data.data(), f.data.size());
        o.End(c);
    }
    o.End(movi);

    const size_t idx1 = o.Begin("idx1");
    for (size_t i = 0; i < frames.size(); ++i) {
        o.Id("00dc");
        // Non-key frames carry no flags.
        o.U32(frames[i].key ? kAviKeyFrame : 0);
        o.U32(offsets[i]);
        o.U32(static_cast<uint32_t>(frames[i].data.size()));
    }
    o.End(idx1);
    o.End(riff);
    // Moves the buffer out, leaving Out empty.
    return std::move(o.Data());
}
