/*
 * Provides the sound sources that the audio device pulls samples from. ssSoundStream answers every
 * Read with zeros. ssOggStream opens an archive member and checks its page framing with
 * OggPagesWhole before handing it to the Vorbis decoder through the four callbacks below. Once
 * Open succeeds, the stream owns the member and the decoder until Close, which clears the decoder
 * before deleting the member. Each Read decodes 16-bit PCM, copies mono samples into both stereo
 * channels, starts again from the beginning at the end when m_Loop is set, and fills whatever
 * cannot be decoded with silence.
 */
#include "media/ssSoundStream.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstring>

#include "base/Trace.h"
#include "base/ssArchive.h"
#include "base/ssFileStream.h"
#include "media/ssAudio.h"

// ---------------------------------------------------------------------------
// ssSoundStream: a source of silence.

ssSoundStream::ssSoundStream() = default;
ssSoundStream::~ssSoundStream() = default;

// Stores nothing and always succeeds.
int ssSoundStream::Init(plat::WaveOutDevice*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                        uint32_t, uint8_t, uint8_t) {
    return 0;
}

int ssSoundStream::Spare() { return 0; }

// Ignores the names and only sets the 16-bit, 8000 Hz format that Read fills with zeros.
int ssSoundStream::Open(const char16_t*, const char16_t*, const char16_t*) {
    m_Streaming = 1;
    m_Bits = 16;
    Rewind();
    m_Rate = 8000;
    return 0;
}

int ssSoundStream::OpenStream(ssFileStream* stream, uint32_t) {
    delete stream;  // the base reads nothing
    return Open(nullptr, nullptr, nullptr);
}

int ssSoundStream::Close() { return 0; }

// Forwards the level to the owning audio device when the stream is attached to one.
void ssSoundStream::SetVolume(uint32_t level) {
    m_Volume = level;
    if (m_Owner != nullptr)
        m_Owner->SetVolume(level);
}

uint32_t ssSoundStream::GetVolume() { return m_Volume; }

int ssSoundStream::Read(uint8_t* buffer, uint32_t bytes, uint32_t, uint32_t) {
    std::memset(buffer, 0, bytes);
    return 0;
}

// Resets the block size and sample width. Both Open methods call it, and ssOggStream::Rewind adds
// a seek back to the first sample.
void ssSoundStream::Rewind() {
    m_BlockSize = 1024;
    m_Bits = 16;
}

// ---------------------------------------------------------------------------
// The decoder's callbacks over a member stream.

size_t OggReadCallback(void* ptr, size_t size, size_t count, void* source) {
    auto* s = static_cast<ssStream*>(source);
    if (s == nullptr || size == 0)
        return 0;
    // The product is formed in 64 bits so size times count cannot wrap, then it is capped to fit
    // the stream's read. The result counts whole items, so with size 4 a 10-byte read returns 2.
    const uint64_t want = static_cast<uint64_t>(size) * count;
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(want, 0x7FFFFFFF));
    return s->Read(ptr, n) / size;
}

int OggSeekCallback(void* source, ogg_int64_t offset, int origin) {
    auto* s = static_cast<ssStream*>(source);
    if (s == nullptr)
        return -1;
    s->Seek(static_cast<int32_t>(static_cast<uint32_t>(offset & 0xFFFFFFFF)), origin);
    return 0;
}

// ov_clear calls this, so ssOggStream::Close has the member closed before it deletes it.
int OggCloseCallback(void* source) {
    if (auto* s = static_cast<ssStream*>(source))
        s->Close();
    return 0;
}

long OggTellCallback(void* source) {
    auto* s = static_cast<ssStream*>(source);
    return s == nullptr ? -1 : static_cast<long>(s->Tell());
}

// The decoder libraries trust the framing of what they are given: a damaged
// page can leave their stream state inconsistent. A member is handed to them
// only when it is one logical stream of whole pages, each with its checksum,
// numbered from the first, with nothing between or after them.
namespace {

// A table-driven checksum that works from the most significant bit. The table is built once on the
// first call, and each byte is folded into the top of the running value.
uint32_t OggPageCrc(const uint8_t* data, size_t n, uint32_t crc) {
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k)
                r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    for (size_t i = 0; i < n; ++i)
        crc = (crc << 8) ^ table[((crc >> 24) ^ data[i]) & 0xFF];
    return crc;
}

uint32_t LoadLe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

bool OggPagesWhole(ssStream* stream) {
    if (stream == nullptr)
        return false;
    const uint32_t size = stream->GetSize();
    if (stream->Seek(0, ssSeekSet) != 0)
        return false;
    // 27 bytes is the fixed page header. The segment count is one byte, so at most 255 lacing
    // values follow it.
    uint8_t header[27 + 255];
    std::vector<uint8_t> body;
    uint32_t pos = 0;
    uint32_t serial = 0;
    uint32_t sequence = 0;
    // A stream too short for one header is rejected at once, and so is an empty one.
    bool ok = size >= 27;
    while (ok && pos < size) {
        // Each page must start with the capture pattern and stream structure version 0, and may
        // set none of the flag bits above the low three.
        ok = size - pos >= 27 && stream->Read(header, 27) == 27 &&
             std::memcmp(header, "OggS", 4) == 0 && header[4] == 0 && header[5] <= 7;
        if (!ok)
            break;
        const uint32_t segments = header[26];
        // The subtractions cannot underflow: pos stays at or below size, and 27 bytes were checked
        // to remain.
        ok = size - pos - 27 >= segments && stream->Read(header + 27, segments) == segments;
        if (!ok)
            break;
        // The body length is the sum of the lacing values. For example, values 255 and 10 give 265
        // body bytes and a 294-byte page.
        uint32_t bodySize = 0;
        for (uint32_t i = 0; i < segments; ++i)
            bodySize += header[27 + i];
        const uint32_t pageSize = 27 + segments + bodySize;
        // A page must end within the stream, so the loop stops exactly at its end, and trailing
        // bytes fail the next header check.
        ok = size - pos >= pageSize;
        if (!ok)
            break;
        body.resize(bodySize);
        ok = stream->Read(body.data(), bodySize) == bodySize;
        const bool first = pos == 0;
        const uint32_t stored = LoadLe32(header + 22);
        // The checksum is computed over the page with its checksum field zeroed, so the stored
        // value is read out first.
        std::memset(header + 22, 0, 4);
        uint32_t crc = OggPageCrc(header, 27 + segments, 0);
        crc = OggPageCrc(body.data(), bodySize, crc);
        // The first page fixes the serial number that every later page must carry.
        if (first)
            serial = LoadLe32(header + 14);
        // Sequence numbers must run 0, 1, 2 without gaps. The beginning-of-stream flag must be set
        // on the first page and on no other.
        ok = ok && crc == stored && LoadLe32(header + 14) == serial &&
             LoadLe32(header + 18) == sequence && ((header[5] & 2) != 0) == first;
        ++sequence;
        pos += pageSize;
    }
    // The stream is rewound even when a check failed, and a failed rewind also gives false.
    return stream->Seek(0, ssSeekSet) == 0 && ok;
}

int OpenOggCallbacks(ssStream* stream, OggVorbis_File* vf) {
    ov_callbacks cb;
    cb.read_func = OggReadCallback;
    cb.seek_func = OggSeekCallback;
    cb.close_func = OggCloseCallback;
    cb.tell_func = OggTellCallback;
    return ov_open_callbacks(stream, vf, nullptr, 0, cb);
}

// ---------------------------------------------------------------------------
// ssOggStream.

ssOggStream::ssOggStream() {
    m_Streaming = 0;
    m_Loop = 1;
}

ssOggStream::~ssOggStream() { Close(); }

int ssOggStream::Init(plat::WaveOutDevice* handle, uint32_t, uint32_t, uint32_t, uint32_t,
                      uint32_t, uint32_t, uint8_t flag1, uint8_t flag2) {
    m_Device = handle;
    m_Flag1 = flag1;
    m_Flag2 = flag2;
    return 0;
}

int ssOggStream::Spare() { return 0; }

int ssOggStream::Open(const char16_t* name, const char16_t* folder, const char16_t* archive) {
    // Without an archive nothing is opened and 0 is returned, so Read gives silence.
    if (m_Archive == nullptr)
        return 0;
    // Releases the member and decoder of any earlier Open.
    Close();
    ssFileStream* file = m_Archive->Open(name, folder, archive, ssOpenForReading, ssShareReadWrite);
    if (file == nullptr) {
        TracePrintf(0, u"Can't open Ogg file %s", name);
        return -1;
    }
    std::memset(&m_Vorbis, 0, sizeof m_Vorbis);
    // OggPagesWhole leaves the member at its start, which is where the decoder begins reading.
    if (!OggPagesWhole(file) || OpenOggCallbacks(file, &m_Vorbis) < 0) {
        // The decoder does not close a stream it failed to open.
        TracePrintf(0, u"Input does not appear to be an Ogg bitstream.");
        delete file;
        return -1;
    }
    vorbis_info* info = ov_info(&m_Vorbis, -1);
    // Read fills stereo from one or two channels only.
    if (info == nullptr || info->channels < 1 || info->channels > 2 || info->rate < 1000 ||
        info->rate > 192000) {
        TracePrintf(0, u"Input does not appear to be an Ogg bitstream.");
        ov_clear(&m_Vorbis);
        delete file;
        return -1;
    }
    // From here the stream owns the member, and Close clears the decoder and deletes it.
    m_File = file;
    m_DecoderOpen = true;
    if (vorbis_comment* c = ov_comment(&m_Vorbis, -1)) {
        for (int i = 0; i < c->comments; ++i)
            if (c->user_comments != nullptr && c->user_comments[i] != nullptr)
                TracePrintf(2, u"%S", c->user_comments[i]);
    }
    TracePrintf(2, u"Bitstream is %d channel, %ldHz", info->channels, info->rate);
    TracePrintf(2, u"Decoded length: %lld samples",
                static_cast<long long>(ov_pcm_total(&m_Vorbis, -1)));
    if (vorbis_comment* c = ov_comment(&m_Vorbis, -1))
        TracePrintf(2, u"Encoded by: %S", c->vendor != nullptr ? c->vendor : "");
    m_Streaming = 1;
    m_Bits = 16;
    m_EndOfData = 0;
    // Runs after m_DecoderOpen is set, so it also seeks the decoder to the first sample.
    Rewind();
    m_Rate = static_cast<uint32_t>(info->rate);
    m_Channels = static_cast<uint16_t>(info->channels);
    return 0;
}

int ssOggStream::OpenStream(ssFileStream* stream, uint32_t) {
    // Takes ownership of the given stream, which Close deletes.
    Close();
    m_File = stream;
    m_Bits = 16;
    m_Streaming = 1;
    Rewind();
    return 0;
}

int ssOggStream::Close() {
    if (m_File != nullptr) {
        // The decoder is cleared before the member is deleted, because clearing reaches the member
        // through the callbacks.
        if (m_DecoderOpen)
            ov_clear(&m_Vorbis);
        delete m_File;
        m_File = nullptr;
    }
    m_DecoderOpen = false;
    return 0;
}

void ssOggStream::Rewind() {
    ssSoundStream::Rewind();
    if (m_DecoderOpen)
        ov_pcm_seek_page(&m_Vorbis, 0);
}

void ssOggStream::Decode(uint8_t* out, uint32_t bytes) {
    uint32_t pos = 0;
    int failures = 0;
    bool restarted = false;
    while (pos < bytes) {
        if (!m_DecoderOpen) {
            break;
        }
        int section = 0;
        const long r = ov_read(&m_Vorbis, reinterpret_cast<char*>(out + pos),
                               static_cast<int>(bytes - pos), &section);
        if (r > 0) {
            // The clamp keeps pos from ever passing bytes.
            pos += static_cast<uint32_t>(std::min<long>(r, bytes - pos));
            failures = 0;
            restarted = false;
            continue;
        }
        if (r < 0) {
            // A hole or damage in the data: skip it, but give up on this
            // read when nothing decodes.
            if (++failures < 8)
                continue;
            break;
        }
        // The end: a looping stream goes on from the start in the same read,
        // so the loop has no gap.
        m_EndOfData = 1;
        // restarted stays set until data decodes again. A stream that ends again right after the
        // seek therefore stops here instead of looping forever.
        if (!m_Loop || restarted)
            break;
        ov_pcm_seek_page(&m_Vorbis, 0);
        m_EndOfData = 0;
        restarted = true;
    }
    // Anything not decoded becomes silence, such as the tail after a non-looping end.
    if (pos < bytes)
        std::memset(out + pos, 0, bytes - pos);
}

int ssOggStream::Read(uint8_t* buffer, uint32_t bytes, uint32_t, uint32_t) {
    // A finished non-looping stream gives silence without touching the decoder.
    if (m_EndOfData && !m_Loop) {
        std::memset(buffer, 0, bytes);
        return 0;
    }
    // Rounds down to whole stereo frames of two 16-bit samples, so 4099 becomes 4096.
    bytes &= ~3u;
    if (m_Channels == 2) {
        Decode(buffer, bytes);
        return 0;
    }
    // For mono, half the bytes are decoded into m_Temp, which only grows and is reused. For 4096
    // output bytes that is 2048 bytes, or 1024 samples.
    const uint32_t half = bytes / 2;
    if (m_Temp.size() < half)
        m_Temp.resize(half);
    Decode(m_Temp.data(), half);
    // Each mono sample is written to both the left and the right slot of one 4-byte output frame.
    for (uint32_t i = half / 2; i-- > 0;) {
        std::memcpy(buffer + i * 4, &m_Temp[i * 2], 2);
        std::memcpy(buffer + i * 4 + 2, &m_Temp[i * 2], 2);
    }
    return 0;
}
