/*
 * Parses an AVI movie held in a borrowed ssStream and hands out its video frames in order. Open
 * checks the RIFF header, and ParseHeaders walks the top-level chunks to find the header list, the
 * "movi" list and any "idx1" index. ParseHeaderList takes the first video and the first audio
 * stream from the header list. The index entries are then checked against the file, or the "movi"
 * list is scanned, and BuildTables turns them into the frame and audio tables. The reads and seeks
 * share m_CurrentFrame and the stream's position, and most of them hold m_Mutex through Locked.
 */
#include "media/ssAviDemuxer.h"

#include <algorithm>
#include <cstring>

#include "base/ssStream.h"
#include "media/ssAviFormat.h"

namespace {

// The index grows from room for 256 entries in steps of 4096.
constexpr size_t kIndexFirst = 256;
// ScanMovi grows m_Index by this many entries whenever it is full, so each reallocation adds a
// fixed step rather than doubling.
constexpr size_t kIndexStep = 4096;
// A header list larger than this is not a movie's.
constexpr uint32_t kMaxHeaderList = 1u << 20;
// Streams larger than this cannot be sought with the stream interface.
constexpr uint64_t kMaxFile = 0x7FFFFFFFu;

// Compares only the first three characters, ignoring case, so an id ending in "db" also matches
// one ending in "dc" from the same stream.
bool SameId3(const char* a, const char* b) {
    for (int i = 0; i < 3; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Holds the mutex from construction to the end of the scope, so every early return unlocks it;
// copying is deleted so that no copy unlocks it a second time.
class Locked {
public:
    explicit Locked(plat::Mutex& m) : m_M(m) { m_M.Lock(); }
    ~Locked() { m_M.Unlock(); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    plat::Mutex& m_M;
};

}  // namespace

ssDemuxer::~ssDemuxer() = default;

ssAviDemuxer::ssAviDemuxer() = default;
ssAviDemuxer::~ssAviDemuxer() = default;

int ssAviDemuxer::Spare1() { return 1; }
const char* ssAviDemuxer::GetName() { return "AVI Demuxer"; }
int ssAviDemuxer::Spare4() { return 1; }
// ParseHeaderList sets m_AudioStream to kNoAudio when the format gave no channels, so such a movie
// reports 0 here.
int ssAviDemuxer::GetAudioStream() { return m_AudioStream == kNoAudio ? 0 : 1; }
int32_t ssAviDemuxer::GetWidth() { return m_Width; }
int32_t ssAviDemuxer::GetHeight() { return m_Height; }
const char* ssAviDemuxer::GetVideoCodec() { return m_VideoHandler; }
const char* ssAviDemuxer::GetAudioCodec() { return m_AudioHandler; }
const uint8_t* ssAviDemuxer::GetVideoFormat() { return m_VideoFormat; }
uint32_t ssAviDemuxer::GetCurrentFrame() { return m_CurrentFrame; }
uint32_t ssAviDemuxer::GetFrameCount() { return m_FrameCount; }
uint32_t ssAviDemuxer::GetAudioBits() { return m_AudioBits; }
uint32_t ssAviDemuxer::GetAudioChannels() { return m_AudioChannels; }
uint32_t ssAviDemuxer::GetAudioRate() { return m_AudioRate; }
const uint8_t* ssAviDemuxer::GetAudioFormat() { return m_AudioFormatCopy; }
int ssAviDemuxer::Spare21() { return 0; }
int ssAviDemuxer::SetAudioPosition(uint32_t) { return 0; }
int ssAviDemuxer::Spare25() { return 0; }

// Writes the substitute back into m_FrameRate. A rate of 30000/1001 stays about 29.97, while 0 or
// exactly 23 becomes 25.
double ssAviDemuxer::GetFrameRate() {
    if (m_FrameRate == 0.0 || m_FrameRate == 23.0)
        m_FrameRate = 25.0;
    return m_FrameRate;
}

// Example: 250 frames at 25 frames a second give 250 x 1000 / 25 = 10000 ms. Results too large for
// 32 bits are capped at 0xFFFFFFFF.
uint32_t ssAviDemuxer::GetDuration() {
    const double rate = GetFrameRate();
    if (rate <= 0.0)
        return 0;
    const double ms = static_cast<double>(m_FrameCount) * 1000.0 / rate;
    return ms >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(ms);
}

// Restores the state before any parse, with no audio stream. Open calls it before each attempt, so
// a failed first parse leaves nothing behind for the second.
void ssAviDemuxer::Clear() {
    std::memset(m_VideoFormat, 0, sizeof m_VideoFormat);
    std::memset(m_AudioFormatCopy, 0, sizeof m_AudioFormatCopy);
    m_AudioFormatData.clear();
    m_Width = m_Height = 0;
    m_FrameRate = 0.0;
    std::memset(m_VideoHandler, 0, sizeof m_VideoHandler);
    std::memset(m_AudioHandler, 0, sizeof m_AudioHandler);
    m_VideoStream = 0;
    m_FrameCount = 0;
    std::memset(m_VideoId, 0, sizeof m_VideoId);
    m_CurrentFrame = 0;
    m_AudioTag = 0;
    m_AudioChannels = 0;
    m_AudioRate = 0;
    m_AudioBits = 0;
    m_AudioBlockAlign = 0;
    m_AudioStream = kNoAudio;
    m_AudioLength = 0;
    m_AudioChunkCount = 0;
    std::memset(m_AudioId, 0, sizeof m_AudioId);
    m_AudioPosition = 0;
    m_Index.clear();
    m_Frames.clear();
    m_Audio.clear();
    m_MoviFirst = 0;
    m_HaveIdx1 = false;
}

// Testing n against m_FileSize - at, after at <= m_FileSize, avoids the overflow that at + n could
// cause. The 32-bit seek keeps the value because Open refuses files above kMaxFile, and comparing
// the returned position catches a failed seek.
bool ssAviDemuxer::ReadAt(uint64_t at, void* out, uint32_t n) {
    if (m_Stream == nullptr || at > m_FileSize || n > m_FileSize - at)
        return false;
    if (m_Stream->Seek(static_cast<int32_t>(at), ssSeekSet) != at)
        return false;
    return m_Stream->Read(out, n) == n;
}

// Only "RIFF" at byte 0 and "AVI " at byte 8 are checked; the RIFF size field is not used.
bool ssAviDemuxer::CheckFileHeader() {
    uint8_t h[kAviFileHeaderSize];
    return ReadAt(0, h, sizeof h) && AviIdIs(h, "RIFF") && AviIdIs(h + 8, "AVI ");
}

// A null stream gives a file size of 0, so ReadAt fails and Open returns -1. When the index or
// tables cannot be built, the headers are parsed again without tables: Open still returns 0, but
// HasTable is false and ReadFrame then only moves the frame counter.
int ssAviDemuxer::Open(ssStream* stream) {
    Locked lock(m_Mutex);
    Clear();
    m_Stream = stream;
    m_FileSize = stream != nullptr ? stream->GetSize() : 0;
    if (m_FileSize > kMaxFile || !CheckFileHeader())
        return -1;
    if (ParseHeaders(true))
        return 0;
    // The index could not be had: the headers alone, without tables.
    Clear();
    if (m_Stream->Seek(0, ssSeekSet) != 0 || !CheckFileHeader())
        return -1;
    return ParseHeaders(false) ? 0 : -1;
}

bool ssAviDemuxer::ParseHeaders(bool withIndex) {
    std::vector<uint8_t> hdrl;
    bool haveHdrl = false, haveMovi = false;
    std::vector<uint8_t> idx1;
    uint64_t pos = kAviFileHeaderSize;
    // 1. The top-level chunks.
    while (pos + kAviChunkHeaderSize <= m_FileSize) {
        // Room for a list header: the chunk header is read first and the list type is read into h
        // + 8 only when the chunk is a LIST.
        uint8_t h[kAviListHeaderSize];
        if (!ReadAt(pos, h, kAviChunkHeaderSize))
            break;
        const uint32_t size = AviGetU32(h + 4);
        const uint64_t data = pos + kAviChunkHeaderSize;
        // A list's size includes its 4-byte type, so a size below 4 cannot hold one.
        if (AviIdIs(h, "LIST") && size >= 4 && ReadAt(data, h + 8, 4)) {
            if (AviIdIs(h + 8, "hdrl") && !haveHdrl) {
                // The list's data inside the file, and at most a sane size.
                const uint64_t avail = std::min<uint64_t>(size - 4, m_FileSize - (data + 4));
                if (avail > kMaxHeaderList)
                    return false;
                hdrl.resize(static_cast<size_t>(avail));
                if (!ReadAt(data + 4, hdrl.data(), static_cast<uint32_t>(avail)))
                    return false;
                // Only the first header list, "movi" list and index are taken; later ones are
                // stepped over.
                haveHdrl = true;
            } else if (AviIdIs(h + 8, "movi") && !haveMovi) {
                // The first chunk inside "movi", just past its 4-byte type.
                m_MoviFirst = data + 4;
                haveMovi = true;
            }
        } else if (AviIdIs(h, "idx1") && !m_HaveIdx1) {
            // Whole entries inside the file only.
            const uint64_t avail = std::min<uint64_t>(size, m_FileSize - data);
            // Whole entries only: with 16-byte entries, 100 bytes give 6 entries (96 bytes), and
            // the trailing partial entry is dropped.
            const uint64_t count = avail / kAviIndexEntrySize;
            idx1.resize(static_cast<size_t>(count * kAviIndexEntrySize));
            if (count > 0 && !ReadAt(data, idx1.data(), static_cast<uint32_t>(idx1.size())))
                return false;
            m_HaveIdx1 = true;
        }
        // Chunks are padded to even sizes. The size is 32-bit and pos is 64-bit, so pos always
        // moves forward and the loop ends.
        pos = data + size + (size & 1);
    }
    // 2.
    if (!haveHdrl || !haveMovi)
        return false;
    // 3-5.
    if (!ParseHeaderList(hdrl))
        return false;
    // 6.
    if (m_Stream->Seek(static_cast<int32_t>(m_MoviFirst), ssSeekSet) != m_MoviFirst)
        return false;
    // Headers only: m_Index and the tables stay empty.
    if (!withIndex)
        return true;

    // 7. The index, when it fits the file; else the scan.
    uint64_t base = 0;
    bool indexed = false;
    if (m_HaveIdx1) {
        const size_t count = idx1.size() / kAviIndexEntrySize;
        m_Index.reserve(std::max(kIndexFirst, count));
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* e = idx1.data() + i * kAviIndexEntrySize;
            ssAviIndexEntry entry;
            std::memcpy(entry.id, e, 4);
            entry.flags = AviGetU32(e + 4);
            entry.offset = AviGetU32(e + 8);
            entry.size = AviGetU32(e + 12);
            m_Index.push_back(entry);
        }
        // The first video entry decides whether the index offsets count from the file start or
        // from the "movi" type.
        const auto first = std::find_if(m_Index.begin(), m_Index.end(), [&](const ssAviIndexEntry& e) {
            return SameId3(e.id, m_VideoId);
        });
        if (first == m_Index.end())
            return false;
        uint8_t h[kAviChunkHeaderSize];
        // A candidate position counts only if a chunk header there has the entry's id and size.
        auto matches = [&](uint64_t at) {
            return ReadAt(at, h, sizeof h) && std::memcmp(h, first->id, 4) == 0 &&
                   AviGetU32(h + 4) == first->size;
        };
        // Offsets count from the file start, so a chunk's data lies one chunk header past its
        // offset.
        if (matches(first->offset)) {
            base = kAviChunkHeaderSize;
            indexed = true;
        } else if (static_cast<uint64_t>(first->offset) + m_MoviFirst >= 4 &&
                   matches(static_cast<uint64_t>(first->offset) + m_MoviFirst - 4)) {
            base = m_MoviFirst + 4;
            indexed = true;
        }
    }
    // 8.
    if (!indexed) {
        // Scanned entries hold absolute header positions, hence a base of one chunk header.
        if (!ScanMovi())
            return false;
        base = kAviChunkHeaderSize;
    }
    // 9.
    return BuildTables(base);
}

// Walks the header list flat: a LIST is entered by stepping over only its 12-byte header, so each
// "strl" list's chunks follow one another. `next` ties each "strf" to the "strh" just before it,
// and stream numbers follow the order of the "strh" chunks.
bool ssAviDemuxer::ParseHeaderList(const std::vector<uint8_t>& hdrl) {
    enum class Next { None, Video, Audio } next = Next::None;
    bool haveVideoStrh = false, haveVideoStrf = false, haveAudioStrh = false, haveAudioStrf = false;
    uint32_t streams = 0;
    const uint64_t end = hdrl.size();
    uint64_t p = 0;
    while (p + kAviChunkHeaderSize <= end) {
        const uint8_t* h = hdrl.data() + p;
        const uint32_t size = AviGetU32(h + 4);
        if (AviIdIs(h, "LIST")) {
            p += kAviListHeaderSize;
            continue;
        }
        const uint64_t data = p + kAviChunkHeaderSize;
        // Clamps the chunk's data to what is left of the list, so a size that runs past the end
        // reads no further.
        const uint64_t inside = std::min<uint64_t>(size, end - data);
        const uint8_t* d = hdrl.data() + data;
        if (AviIdIs(h, "strh")) {
            ++streams;
            next = Next::None;
            if (inside >= kAviStrhMinSize) {
                const uint32_t scale = AviGetU32(d + kAviStrhScale);
                const uint32_t rate = AviGetU32(d + kAviStrhRate);
                const uint32_t length = AviGetU32(d + kAviStrhLength);
                if (AviIdIs(d + kAviStrhType, "vids") && !haveVideoStrh) {
                    haveVideoStrh = true;
                    std::memcpy(m_VideoHandler, d + kAviStrhHandler, 4);
                    if (scale != 0)
                        m_FrameRate = static_cast<double>(rate) / static_cast<double>(scale);
                    m_FrameCount = length;
                    m_VideoStream = streams - 1;
                    next = Next::Video;
                } else if (AviIdIs(d + kAviStrhType, "auds") && !haveAudioStrh) {
                    haveAudioStrh = true;
                    std::memcpy(m_AudioHandler, d + kAviStrhHandler, 4);
                    const uint32_t bits = m_AudioBits == 0 ? 16 : m_AudioBits;
                    const uint32_t sample =
                        std::max<uint32_t>(1, (bits + 7) / 8 * m_AudioChannels);
                    // A 32-bit estimate; when the tables are built, BuildTables replaces it with
                    // the sum of the audio chunk sizes.
                    m_AudioLength = static_cast<uint32_t>(
                        std::min<uint64_t>(static_cast<uint64_t>(length) * sample, 0xFFFFFFFFu));
                    m_AudioStream = streams - 1;
                    next = Next::Audio;
                }
            }
        } else if (AviIdIs(h, "strf")) {
            if (next == Next::Video && !haveVideoStrf && inside >= kAviBitmapHeaderSize) {
                haveVideoStrf = true;
                std::memcpy(m_VideoFormat, d, kAviBitmapHeaderSize);
                m_Width = static_cast<int32_t>(AviGetU32(d + kAviBitmapWidth));
                m_Height = static_cast<int32_t>(AviGetU32(d + kAviBitmapHeight));
            } else if (next == Next::Audio && !haveAudioStrf && inside >= 16) {
                haveAudioStrf = true;
                std::memcpy(m_AudioFormatCopy, d, std::min<uint64_t>(inside, kAviWaveFormatSize));
                m_AudioFormatData.assign(d, d + inside);
                m_AudioTag = AviGetU16(d + kAviWaveTag);
                m_AudioChannels = AviGetU16(d + kAviWaveChannels);
                m_AudioRate = AviGetU32(d + kAviWaveRate);
                m_AudioBlockAlign = AviGetU16(d + kAviWaveBlockAlign);
                m_AudioBits = AviGetU16(d + kAviWaveBits);
                if (m_AudioBits == 0)
                    m_AudioBits = 16;
            }
            // Any "strf" ends the pairing, so a second "strf" for the same stream is ignored.
            next = Next::None;
        }
        p = data + size + (size & 1);
    }
    // 4. A picture of a size no screen shows is refused with the rest.
    if (!haveVideoStrh || !haveVideoStrf || m_FrameCount == 0)
        return false;
    if (m_Width <= 0 || m_Height <= 0 || m_Width > kMaxDimension || m_Height > kMaxDimension)
        return false;
    // 5.
    AviChunkId(m_VideoId, m_VideoStream, "db");
    // A format without channels counts as no audio. The audio id is then built for kNoAudio, and
    // BuildTables never matches it because it tests m_AudioStream first.
    if (m_AudioChannels == 0)
        m_AudioStream = kNoAudio;
    AviChunkId(m_AudioId, m_AudioStream, "wb");
    return true;
}

// Scans from the first "movi" chunk to the end of the file, not just to the end of the list. It
// keeps chunks whose third and fourth characters are db, dc or wb in any case. Their flags stay 0,
// so no scanned frame counts as a key frame. A failed read ends the scan with the entries found so
// far, and it always returns true.
bool ssAviDemuxer::ScanMovi() {
    m_Index.clear();
    m_Index.reserve(kIndexFirst);
    uint64_t pos = m_MoviFirst;
    while (pos + kAviChunkHeaderSize <= m_FileSize) {
        uint8_t h[kAviChunkHeaderSize];
        if (!ReadAt(pos, h, sizeof h))
            break;
        if (AviIdIs(h, "LIST")) {
            pos += kAviListHeaderSize;
            continue;
        }
        const uint32_t size = AviGetU32(h + 4);
        const char c2 = static_cast<char>(std::tolower(h[2]));
        const char c3 = static_cast<char>(std::tolower(h[3]));
        if ((c2 == 'd' && (c3 == 'b' || c3 == 'c')) || (c2 == 'w' && c3 == 'b')) {
            if (m_Index.size() == m_Index.capacity())
                m_Index.reserve(m_Index.capacity() + kIndexStep);
            ssAviIndexEntry e;
            std::memcpy(e.id, h, 4);
            e.offset = static_cast<uint32_t>(pos);
            e.size = size;
            m_Index.push_back(e);
        }
        // Moves at least one chunk header each time, so the scan always ends.
        pos += kAviChunkHeaderSize + static_cast<uint64_t>(size) + (size & 1);
    }
    return true;
}

// An entry's data lies at e.offset + base. A chunk outside the file gets offset 0 and size 0, and
// ReadFrame skips it. m_FrameCount becomes the number of video chunks found, replacing the
// header's count.
bool ssAviDemuxer::BuildTables(uint64_t base) {
    m_Frames.clear();
    m_Audio.clear();
    uint64_t total = 0;
    for (const ssAviIndexEntry& e : m_Index) {
        // A chunk whose data does not lie inside the file counts as empty.
        const uint64_t data = e.offset + base;
        const bool inside = data <= m_FileSize && e.size <= m_FileSize - data;
        const uint32_t offset = inside ? static_cast<uint32_t>(data) : 0;
        const uint32_t size = inside ? e.size : 0;
        if (SameId3(e.id, m_VideoId)) {
            m_Frames.push_back({offset, size, e.flags});
        } else if (m_AudioStream != kNoAudio && std::memcmp(e.id, m_AudioId, 4) == 0) {
            // `before` is the running total. Example: audio chunks of 4000, 4000 and 2000 bytes
            // get 0, 4000 and 8000, and m_AudioLength becomes 10000.
            m_Audio.push_back({offset, size, static_cast<uint32_t>(std::min<uint64_t>(total, 0xFFFFFFFFu))});
            total += size;
        }
    }
    m_FrameCount = static_cast<uint32_t>(m_Frames.size());
    m_AudioChunkCount = static_cast<uint32_t>(m_Audio.size());
    if (m_Frames.empty())
        return false;
    m_AudioLength = static_cast<uint32_t>(std::min<uint64_t>(total, 0xFFFFFFFFu));
    m_Stream->Seek(static_cast<int32_t>(m_MoviFirst), ssSeekSet);
    m_CurrentFrame = 0;
    return true;
}

// Needs an Open that found the "movi" list. It ignores any "idx1" and uses absolute offsets.
int ssAviDemuxer::BuildIndex() {
    Locked lock(m_Mutex);
    if (m_Stream == nullptr || m_MoviFirst == 0)
        return -1;
    if (!ScanMovi() || !BuildTables(kAviChunkHeaderSize))
        return -1;
    return 0;
}

uint32_t ssAviDemuxer::GetFrameSize() {
    if (m_Frames.empty() || m_CurrentFrame >= m_Frames.size())
        return 0;
    return m_Frames[m_CurrentFrame].size;
}

// The last listed frame is never read: with 10 frames, frames 0 to 8 are readable and frame 9
// returns -1, and fewer than 2 frames always return -1. A chunk larger than `capacity` is not
// read, and the frame still moves on.
int ssAviDemuxer::ReadFrame(uint8_t** buffer, uint32_t capacity) {
    if (m_Frames.empty() || buffer == nullptr || *buffer == nullptr) {
        ++m_CurrentFrame;
        return 0;
    }
    if (m_FrameCount < 2 || m_CurrentFrame > m_FrameCount - 2)
        return -1;
    Locked lock(m_Mutex);
    const ssAviFrameEntry& f = m_Frames[m_CurrentFrame];
    if (f.size == 0) {
        ++m_CurrentFrame;
        return 0;
    }
    uint32_t got = 0;
    if (f.size <= capacity && m_Stream->Seek(static_cast<int32_t>(f.offset), ssSeekSet) == f.offset)
        got = m_Stream->Read(*buffer, f.size);
    ++m_CurrentFrame;
    return got == f.size ? 0 : static_cast<int>(std::min<uint32_t>(f.size, 0x7FFFFFFF));
}

// Negative frames become 0. There is no upper bound; past the end, GetFrameSize returns 0 and
// ReadFrame returns -1.
int ssAviDemuxer::SetFrameLocked(int32_t frame) {
    if (m_Frames.empty())
        return -1;
    m_CurrentFrame = static_cast<uint32_t>(std::max(frame, 0));
    return 0;
}

int ssAviDemuxer::SetFrame(int32_t frame) { return SetFrameLocked(frame); }

// Does not seek the stream; ReadFrame seeks to each frame's offset anyway.
void ssAviDemuxer::Reset() {
    m_CurrentFrame = 0;
    m_AudioPosition = 0;
}

// Without a table every frame counts as a key frame; an out-of-range frame takes frame 0's flag.
bool ssAviDemuxer::IsKeyFrame(int64_t frame) const {
    if (m_Frames.empty())
        return true;
    if (frame < 0 || frame >= static_cast<int64_t>(m_FrameCount) ||
        frame >= static_cast<int64_t>(m_Frames.size()))
        frame = 0;
    return (m_Frames[static_cast<size_t>(frame)].flags & kAviKeyFrame) != 0;
}

// Moves at least one frame and stops at m_FrameCount when no key frame follows.
uint32_t ssAviDemuxer::NextKeyFrameLocked() {
    do {
        ++m_CurrentFrame;
    } while (m_CurrentFrame < m_FrameCount && !IsKeyFrame(m_CurrentFrame));
    return m_CurrentFrame;
}

uint32_t ssAviDemuxer::NextKeyFrame() {
    Locked lock(m_Mutex);
    return NextKeyFrameLocked();
}

// Steps back two first: after ReadFrame has moved past the frame it read, the search starts before
// that frame, not at it. It then goes back to a key frame or to frame 0.
uint32_t ssAviDemuxer::PrevKeyFrame() {
    Locked lock(m_Mutex);
    if (m_CurrentFrame > 1)
        m_CurrentFrame -= 2;
    while (m_CurrentFrame > 0 && !IsKeyFrame(m_CurrentFrame))
        --m_CurrentFrame;
    return m_CurrentFrame;
}

// Example: 200 frames at 50% gives frame 100, moved on to the next key frame; a percent past 100
// or no key frame ahead gives frame 0. Audio bytes are proportional and rounded down to the block:
// frame 1 of 3 with 1000 bytes and an alignment of 4 gives 333, then 332.
int ssAviDemuxer::SeekPercent(uint32_t percent) {
    Locked lock(m_Mutex);
    uint64_t frame = static_cast<uint64_t>(m_FrameCount) * percent / 100;
    // On to the next key frame; 0 when none is left.
    while (frame < m_FrameCount && !IsKeyFrame(static_cast<int64_t>(frame)))
        ++frame;
    if (frame >= m_FrameCount)
        frame = 0;
    const int r = SetFrameLocked(static_cast<int32_t>(frame));
    if (m_AudioStream != kNoAudio && m_FrameCount != 0) {
        uint64_t bytes = frame * m_AudioLength / m_FrameCount;
        if (m_AudioBlockAlign > 1)
            bytes -= bytes % m_AudioBlockAlign;
        m_AudioPosition = static_cast<uint32_t>(bytes);
        SetAudioPosition(m_AudioPosition);
    }
    return r;
}
