// A small AVI built byte by byte for the media tests (independent of the
// asset builder's writer), and a stream over bytes in memory.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/ssFileStream.h"

namespace avifixture {

// ---- A small AVI, chunk by chunk --------------------------------------------------

struct Bytes {
    // The growing output; every helper appends little-endian values here, and Close patches sizes
    // in place.
    std::vector<uint8_t> b;
    void Id(const char* f) { b.insert(b.end(), f, f + 4); }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void U16(uint16_t v) {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
    }
    void Raw(const std::vector<uint8_t>& d) { b.insert(b.end(), d.begin(), d.end()); }
    // Writes the id and a zero size placeholder, then returns the offset just past it, where the
    // body starts; Close needs that offset.
    size_t Open(const char* f) {
        Id(f);
        U32(0);
        return b.size();
    }
    // The size is the number of bytes since the body began, written over the placeholder at at-4.
    // An odd body gets one zero pad byte that is not counted: the 3-byte JUNK body has size 3 and
    // then a pad. Inner chunks must be closed before outer ones so that outer sizes include the
    // pads.
    void Close(size_t at) {
        const uint32_t n = static_cast<uint32_t>(b.size() - at);
        for (int i = 0; i < 4; ++i)
            b[at - 4 + i] = static_cast<uint8_t>(n >> (8 * i));
        if (n & 1)
            b.push_back(0);
    }
};

// Absolute index offsets count from the file start, Relative ones from the "movi" id, None writes
// no idx1, and NoVideoEntries writes idx1 with only the audio entries.
enum class Index { Absolute, Relative, None, NoVideoEntries };

struct Fixture {
    const char* handler = "VP31";
    Index index = Index::Relative;
    uint32_t rate = 15, scale = 1;
    bool audio = false;
    bool nested = false;        // frames inside a LIST "rec"
    int frames = 5;
    std::vector<std::vector<uint8_t>> data;  // the frames' bytes
};

// Frame i is 7+3i bytes (7, 10, 13, ...), so sizes alternate odd and even and exercise padding.
// Byte k is i*31+k truncated to 8 bits.
inline std::vector<uint8_t> FrameBytes(int i) {
    // Odd and even sizes, distinct contents.
    std::vector<uint8_t> d(static_cast<size_t>(7 + i * 3));
    for (size_t k = 0; k < d.size(); ++k)
        d[k] = static_cast<uint8_t>(i * 31 + k);
    return d;
}

// Builds a RIFF "AVI " file and, as a side effect, refills f.data with each frame's bytes so tests
// can compare what a reader returns. The file holds an hdrl list with the video stream list (plus
// an audio one if f.audio), a JUNK chunk, the movi list (optionally wrapped in "rec "), then idx1
// unless the index is None.
inline std::vector<uint8_t> Build(Fixture& f) {
    Bytes o;
    const size_t riff = o.Open("RIFF");
    o.Id("AVI ");
    const size_t hdrl = o.Open("LIST");
    o.Id("hdrl");
    const size_t avih = o.Open("avih");
    // The avih body is fourteen zero words, 56 bytes.
    for (int i = 0; i < 14; ++i)
        o.U32(0);
    o.Close(avih);
    // Stream 0: video.
    const size_t strl = o.Open("LIST");
    o.Id("strl");
    const size_t strh = o.Open("strh");
    o.Id("vids");
    o.Id(f.handler);
    o.U32(0);
    o.U32(0);
    o.U32(0);
    o.U32(f.scale);
    o.U32(f.rate);
    o.U32(0);
    o.U32(static_cast<uint32_t>(f.frames));
    for (int i = 0; i < 5; ++i)
        o.U32(0);
    o.Close(strh);
    // A 40-byte header of 4+4+4+2+2+4 bytes plus five zero words; the compression id here is
    // always VP31, whatever f.handler says.
    const size_t strf = o.Open("strf");
    o.U32(40);
    o.U32(64);
    o.U32(48);
    o.U16(1);
    o.U16(24);
    o.Id("VP31");
    for (int i = 0; i < 5; ++i)
        o.U32(0);
    o.Close(strf);
    o.Close(strl);
    if (f.audio) {
        const size_t strl2 = o.Open("LIST");
        o.Id("strl");
        const size_t ah = o.Open("strh");
        o.Id("auds");
        o.U32(0);
        o.U32(0);
        o.U32(0);
        o.U32(0);
        o.U32(1);
        o.U32(22050);
        o.U32(0);
        o.U32(1000);
        for (int i = 0; i < 5; ++i)
            o.U32(0);
        o.Close(ah);
        const size_t af = o.Open("strf");
        o.U16(1);      // PCM
        o.U16(2);      // channels
        o.U32(22050);
        // 22050 samples per second times the 4-byte block align.
        o.U32(88200);
        o.U16(4);      // block align
        o.U16(16);
        o.U16(0);
        o.Close(af);
        o.Close(strl2);
    }
    o.Close(hdrl);
    // Junk between the lists is skipped.
    const size_t junk = o.Open("JUNK");
    o.Raw({1, 2, 3});
    o.Close(junk);

    const size_t movi = o.Open("LIST");
    // Offset of the "movi" id; relative index offsets are measured from here.
    const size_t moviType = o.b.size();
    o.Id("movi");
    struct Entry {
        char id[5];
        uint32_t flags, offset, size;
    };
    std::vector<Entry> entries;
    size_t rec = 0;
    if (f.nested) {
        rec = o.Open("LIST");
        o.Id("rec ");
    }
    f.data.clear();
    for (int i = 0; i < f.frames; ++i) {
        f.data.push_back(FrameBytes(i));
        // The offset is taken before Open, so it points at the chunk's id. The flag 0x10 is set on
        // every third frame, so with 5 frames it falls on frames 0 and 3.
        Entry e{"00dc", i % 3 == 0 ? 0x10u : 0u, static_cast<uint32_t>(o.b.size()),
                static_cast<uint32_t>(f.data.back().size())};
        const size_t c = o.Open("00dc");
        o.Raw(f.data.back());
        o.Close(c);
        entries.push_back(e);
        if (f.audio) {
            Entry a{"01wb", 0x10, static_cast<uint32_t>(o.b.size()), 8};
            const size_t ac = o.Open("01wb");
            o.Raw(std::vector<uint8_t>(8, static_cast<uint8_t>(i)));
            o.Close(ac);
            entries.push_back(a);
        }
    }
    if (f.nested)
        o.Close(rec);
    o.Close(movi);
    if (f.index != Index::None) {
        const size_t idx = o.Open("idx1");
        for (const Entry& e : entries) {
            // Index 2 of the id is 'd' only for "00dc", so this drops the video entries and keeps
            // "01wb".
            if (f.index == Index::NoVideoEntries && e.id[2] == 'd')
                continue;
            o.Id(e.id);
            o.U32(e.flags);
            // In the relative case the first frame follows the 4-byte "movi" id directly, giving
            // offset 4, or 12 if it sits inside a "rec " list.
            o.U32(f.index == Index::Absolute ? e.offset : static_cast<uint32_t>(e.offset - moviType));
            o.U32(e.size);
        }
        o.Close(idx);
    }
    o.Close(riff);
    return o.b;
}

// A stream over bytes held in memory.
struct MemFile {
    std::shared_ptr<const std::vector<uint8_t>> image;
    std::unique_ptr<ssMemStream> stream;
    // image is declared first, so it is built before the stream that receives it.
    explicit MemFile(std::vector<uint8_t> bytes)
        : image(std::make_shared<const std::vector<uint8_t>>(std::move(bytes))),
          stream(std::make_unique<ssMemStream>(0, image, 0, static_cast<uint32_t>(image->size()))) {}
};


// A seeded generator and the damage the mutation tests do to a file: bytes
// changed, bits flipped, size-like words made large, the file cut short.
class Mutator {
public:
    explicit Mutator(uint32_t seed) : m_Seed(seed) {}
    // A linear congruential step; the low 8 bits are dropped before returning.
    uint32_t Next() {
        m_Seed = m_Seed * 1103515245u + 12345u;
        return m_Seed >> 8;
    }
    std::vector<uint8_t> Mutate(const std::vector<uint8_t>& good, int maxEdits) {
        auto b = good;
        // Makes between 1 and maxEdits edits; maxEdits must be positive or the modulo divides by
        // zero.
        const int edits = 1 + static_cast<int>(Next() % static_cast<uint32_t>(maxEdits));
        for (int e = 0; e < edits && !b.empty(); ++e) {
            const size_t i = Next() % b.size();
            switch (Next() % 4) {
            case 0: b[i] = static_cast<uint8_t>(Next()); break;
            case 1: b[i] ^= static_cast<uint8_t>(1u << (Next() % 8)); break;
            // Overwrites up to four bytes, each set to 0xFF with chance one third and otherwise to
            // a random byte.
            case 2:
                for (size_t k = 0; k < 4 && i + k < b.size(); ++k)
                    b[i + k] = static_cast<uint8_t>(Next() % 3 == 0 ? 0xFF : Next());
                break;
            // Truncates to i+1 bytes, so the buffer never empties, and later edits pick positions
            // within the shorter size.
            default: b.resize(i + 1); break;
            }
        }
        return b;
    }

private:
    uint32_t m_Seed;
};

}  // namespace avifixture
