#include <algorithm>
#include <cstring>

#include "media/ssAudio.h"
#include "media/ssSoundStream.h"

std::atomic<ssWaveOut*> g_WaveOutDevice{nullptr};
std::recursive_mutex g_AudioLock;

// ---------------------------------------------------------------------------
// ssAudio: the abstract device does nothing.

ssAudio::~ssAudio() = default;
uint32_t ssAudio::Init(uintptr_t, uint32_t, uint32_t) { return 0; }
uint32_t ssAudio::OpenDevice(uint32_t) { return 0; }
uint32_t ssAudio::CreateSound(const uint8_t*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {
    return 0;
}
uint32_t ssAudio::PlaySound(uint32_t, uint32_t) { return 0; }
void ssAudio::Notify(uint32_t) {}
void ssAudio::SetVolume(uint32_t) {}
uint32_t ssAudio::GetVolume() { return 0; }
uint32_t ssAudio::Fill() { return 0; }
uint32_t ssAudio::AttachStream(ssSoundStream* stream) {
    if (stream != nullptr)
        stream->m_Owner = this;
    return 0;
}
uint32_t ssAudio::StartStream(ssSoundStream*) { return 0; }
void ssAudio::DetachStream(ssSoundStream*) {}
void ssAudio::StopStream(ssSoundStream*) {}
void ssAudio::Pause(uint8_t) {}
uint32_t ssAudio::GetPosition() { return 0; }
uint32_t ssAudio::GetLatency() { return 0; }
void ssAudio::StopSounds() {}

// ---------------------------------------------------------------------------
// Construction, opening, closing.

ssWaveOut::ssWaveOut() {
    m_Voices.reserve(100);
    for (auto& h : m_Ring)
        h = plat::WaveHeader{};
}

ssWaveOut::~ssWaveOut() {
    // The device is reset before the effect buffers it may still be playing
    // are freed.
    StopStreaming();
    if (m_Handle != nullptr)
        plat::WaveOutReset(m_Handle);
    {
        std::lock_guard<std::recursive_mutex> lock(g_AudioLock);
        ssWaveOut* self = this;
        g_WaveOutDevice.compare_exchange_strong(self, nullptr);
    }
    for (auto& s : m_Sounds) {
        if (m_Handle != nullptr)
            plat::WaveOutUnprepareHeader(m_Handle, s.get());
        delete[] s->data;
    }
    m_Sounds.clear();
    FreeRing();
    m_Sources.clear();
    m_Voices.clear();
    if (m_Handle != nullptr)
        plat::WaveOutClose(m_Handle);
    m_Handle = nullptr;
}

uint32_t ssWaveOut::Init(uintptr_t window, uint32_t, uint32_t) {
    m_Window = window;
    g_WaveOutDevice = this;
    m_NumDevices = plat::WaveOutGetNumDevs();
    m_DeviceId = 0xFFFF;
    for (uint32_t id = 0; id < m_NumDevices; ++id) {
        plat::WaveOutCaps caps;
        if (plat::WaveOutGetDevCaps(id, caps) == plat::kWaveOk &&
            (caps.formats & plat::kWaveFormat2M08) != 0) {
            m_DeviceId = id;
            m_Caps = caps;
            break;
        }
    }
    if (m_DeviceId == 0xFFFF)
        return 0;
    const uint32_t r = OpenDevice(0);
    if ((r & plat::kWaveErrBadFormat) == 0) {
        if (r & 4)
            return 9;
        if (r & 2)
            return 10;
        return r;
    }
    m_Channels = 2;
    m_Bits = 16;
    m_Rate = 22050;
    return OpenDevice(0);
}

uint32_t ssWaveOut::OpenDevice(uint32_t flags) {
    m_Format.formatTag = 1;
    m_Format.channels = m_Channels;
    m_Format.samplesPerSec = m_Rate;
    m_Format.avgBytesPerSec = m_Rate * m_Bits / 8 * m_Channels;
    m_Format.blockAlign = static_cast<uint16_t>(m_Bits / 8 * m_Channels);
    m_Format.bitsPerSample = m_Bits;
    m_Format.cbSize = 18;
    m_Handle = nullptr;
    const uint32_t r = plat::WaveOutOpen(&m_Handle, m_DeviceId, m_Format, &ssWaveOut::OnWaveDone, 0,
                                         flags);
    if (r != plat::kWaveOk)
        m_Handle = nullptr;
    m_Written = 0;
    m_BytesWritten = 0;
    g_WaveOutDevice = this;
    m_SavedVolume = GetVolume();
    return r;
}

// ---------------------------------------------------------------------------
// Effects.

uint32_t ssWaveOut::CreateSound(const uint8_t* data, uint32_t bytes, uint32_t channels,
                                uint32_t bits, uint32_t rate, uint32_t convert) {
    if ((data == nullptr && bytes != 0) || rate == 0 || (bits != 8 && bits != 16) ||
        (channels != 1 && channels != 2))
        return 5;
    auto h = std::make_unique<plat::WaveHeader>();
    h->user = rate;
    const uint32_t rd = m_Rate, bd = m_Bits;
    if (convert != 0) {
        // Output frames, computed as the device does (single precision).
        const float scaled = static_cast<float>(rd) / static_cast<float>(rate) * 2.0f *
                             static_cast<float>(bytes);
        const uint64_t f64 = static_cast<uint64_t>(scaled) * (bd / bits) / (bd / 8 * 2);
        const uint32_t frames = static_cast<uint32_t>(std::min<uint64_t>(f64, 0x3FFFFFFF / 4));
        h->bufferLength = frames * 4;
        h->data = new uint8_t[std::max<uint32_t>(h->bufferLength, 1)]();
        if (bits == bd && rate == rd && channels == 2) {
            std::memcpy(h->data, data, std::min(bytes, h->bufferLength));
        } else {
            const uint32_t frameBytes = bits / 8 * channels;
            const uint32_t sourceFrames = bytes / frameBytes;
            const uint32_t step = rate / rd, rem = rate % rd;
            uint32_t pos = 0, carry = 0;
            for (uint32_t i = 0; i < frames && pos < sourceFrames; ++i) {
                int16_t s;
                const uint8_t* p = data + static_cast<size_t>(pos) * frameBytes;
                if (bits == 8)
                    s = static_cast<int16_t>((static_cast<int32_t>(p[0]) - 128) * 256);
                else
                    std::memcpy(&s, p, 2);
                std::memcpy(h->data + i * 4, &s, 2);
                std::memcpy(h->data + i * 4 + 2, &s, 2);
                pos += step;
                carry += rem;
                if (carry >= rd) {
                    carry -= rd;
                    ++pos;
                }
            }
        }
    } else {
        h->bufferLength = bytes;
        h->data = new uint8_t[std::max<uint32_t>(bytes, 1)]();
        if (bytes != 0)
            std::memcpy(h->data, data, bytes);
    }
    plat::WaveHeader* raw = h.get();
    m_Sounds.push_back(std::move(h));
    const uint32_t r = plat::WaveOutPrepareHeader(m_Handle, raw);
    if (r == plat::kWaveOk)
        return 0;
    return (r & 5) != 0 ? 4 : 5;
}

uint32_t ssWaveOut::PlaySound(uint32_t id, uint32_t delay) {
    if (m_Handle == nullptr || id >= SoundCount())
        return ssAudioFail;
    if (m_Volume == 0)
        return 0;
    if (!m_StreamPlaying) {
        plat::WaveOutWrite(m_Handle, m_Sounds[id].get());
        return 0;
    }
    MixVoice(m_Sounds[id].get(), delay);
    return 0;
}

int32_t ssWaveOut::MixRule(int32_t a, int32_t s) {
    return static_cast<int32_t>(int64_t{a} + s - ((int64_t{s >> 2} * (a >> 2)) >> 14));
}

int16_t ssWaveOut::Limit(int32_t m) {
    // A soft limiter in place of a hard clamp, so that stacked effects round
    // off instead of sticking at the rails (the device's volume is applied
    // after the mix).
    constexpr int32_t kKnee = 24576, kRoom = 32766 - kKnee;
    const int64_t mag = m < 0 ? -int64_t{m} : m;
    if (mag <= kKnee)
        return static_cast<int16_t>(m);
    const int64_t x = mag - kKnee;
    const int32_t out = kKnee + static_cast<int32_t>(x * kRoom / (x + kRoom));
    return static_cast<int16_t>(m < 0 ? -out : out);
}

uint32_t ssWaveOut::GetLatency() {
    // Once the ring runs (on a stream or on silence) an effect is mixed into
    // what the device holds and has not played yet, down to the play
    // position: only the device's own buffer beyond it lies out of reach.
    // Before it runs an effect is written straight to the device and plays
    // at once.
    std::lock_guard<std::recursive_mutex> lock(g_AudioLock);
    if (m_Handle == nullptr || !m_StreamPlaying || m_Rate == 0)
        return 0;
    const uint64_t frames = plat::WaveOutGetOutputFrames(m_Handle);
    return static_cast<uint32_t>((frames * 1000 + m_Rate - 1) / m_Rate);
}

bool ssWaveOut::MixInto(ssVoice& v, int32_t* mix, uint8_t* out, uint32_t bytes) {
    for (uint32_t at = 0; at + 4 <= bytes; at += 4) {
        if (v.skip > 0) {
            v.skip -= 4;
            continue;
        }
        if (v.bytes < 4) {
            v.bytes = 0;
            v.skip = -1;
            return false;
        }
        for (int c = 0; c < 2; ++c) {
            int16_t s;
            std::memcpy(&s, v.samples + c * 2, 2);
            int32_t& m = mix[at / 2 + c];
            m = MixRule(m, s);
            const int16_t o = Limit(m);
            std::memcpy(out + at + c * 2, &o, 2);
        }
        v.samples += 4;
        v.bytes -= 4;
        if (v.bytes == 0) {
            v.skip = -1;
            return false;
        }
    }
    return v.skip >= 0 && v.bytes > 0;
}

int32_t* ssWaveOut::MixOf(const plat::WaveHeader* h, const uint8_t* data) {
    const auto i = static_cast<size_t>(h - m_Ring);
    return m_RingMix[i].get() + (data - h->data) / 2;
}

bool ssWaveOut::MixPart(ssVoice& v, uint32_t ring, uint32_t at, uint32_t bytes) {
    const uint8_t* first = v.samples;
    const uint32_t skipped = v.skip > 0 ? std::min(static_cast<uint32_t>(v.skip), bytes & ~3u) : 0;
    const bool more = MixInto(v, m_RingMix[ring].get() + at / 2, m_RingData[ring].get() + at, bytes);
    if (v.samples != first)
        m_RingParts[ring].push_back({v.tag, first, at + skipped, static_cast<uint32_t>(v.samples - first)});
    return more;
}

void ssWaveOut::SetBase(uint32_t ring, uint32_t from) {
    if (!m_RingBase[ring] || from >= m_BufferBytes)
        return;
    std::copy(m_RingMix[ring].get() + from / 2, m_RingMix[ring].get() + m_BufferBytes / 2,
              m_RingBase[ring].get() + from / 2);
    std::copy(m_RingData[ring].get() + from, m_RingData[ring].get() + m_BufferBytes,
              m_RingPlain[ring].get() + from);
    // What was mixed before `from` stays a part (it has sounded); the rest
    // is in the buffer's own samples now.
    std::vector<ssMixedPart>& parts = m_RingParts[ring];
    parts.erase(std::remove_if(parts.begin(), parts.end(), [&](const ssMixedPart& p) { return p.at >= from; }),
                parts.end());
    for (ssMixedPart& p : parts)
        p.bytes = std::min(p.bytes, from - p.at);
}

void ssWaveOut::Remix(uint32_t ring, uint32_t from, const std::vector<uint32_t>& dropped) {
    const uint32_t end = m_BufferBytes & ~3u;
    from &= ~3u;
    if (from >= end)
        return;
    int32_t* mix = m_RingMix[ring].get();
    uint8_t* out = m_RingData[ring].get();
    std::copy(m_RingBase[ring].get() + from / 2, m_RingBase[ring].get() + end / 2, mix + from / 2);
    std::copy(m_RingPlain[ring].get() + from, m_RingPlain[ring].get() + end, out + from);
    // The parts kept, each on every sample in the order it was mixed there.
    for (const ssMixedPart& p : m_RingParts[ring]) {
        if (std::binary_search(dropped.begin(), dropped.end(), p.tag))
            continue;
        const uint32_t stop = std::min(p.at + p.bytes, end);
        for (uint32_t at = std::max(p.at, from); at + 4 <= stop; at += 4) {
            for (int c = 0; c < 2; ++c) {
                int16_t s;
                std::memcpy(&s, p.samples + (at - p.at) + c * 2, 2);
                int32_t& m = mix[at / 2 + c];
                m = MixRule(m, s);
                const int16_t o = Limit(m);
                std::memcpy(out + at + c * 2, &o, 2);
            }
        }
    }
}

void ssWaveOut::ClearParts() {
    for (auto& parts : m_RingParts)
        parts.clear();
}

void ssWaveOut::StopSounds() {
    // What the device has played up to now has been heard.
    plat::WaveOutPoll();
    std::lock_guard<std::recursive_mutex> lock(g_AudioLock);
    if (m_Handle == nullptr || !m_HaveRing) {
        m_Voices.clear();
        return;
    }
    // How far each ring buffer has been played: all of it, but none of
    // one filled and not yet written and part of one the device holds.
    uint32_t played[kRingBuffers];
    std::fill_n(played, kRingBuffers, m_BufferBytes);
    for (uint32_t b = 0; b < m_Filled; ++b)
        played[(m_PlayIndex + b) % kRingBuffers] = 0;
    std::vector<uint32_t> held;  // the ring buffers the device holds, in order
    plat::WaveOutMixQueued(m_Handle, 0, [&](plat::WaveHeader* h, uint8_t* data, uint32_t) {
        if (IsRingHeader(h)) {
            const auto i = static_cast<uint32_t>(h - m_Ring);
            played[i] = static_cast<uint32_t>(data - h->data);
            held.push_back(i);
        }
        return true;
    });
    // An effect has begun once a part of it lies in what has been played.
    std::vector<uint32_t> begun, dropped;
    for (uint32_t i = 0; i < kRingBuffers; ++i)
        for (const ssMixedPart& p : m_RingParts[i])
            if (p.at < played[i])
                begun.push_back(p.tag);
    std::sort(begun.begin(), begun.end());
    const auto hasBegun = [&](uint32_t tag) { return std::binary_search(begun.begin(), begun.end(), tag); };
    for (const auto& parts : m_RingParts)
        for (const ssMixedPart& p : parts)
            if (!hasBegun(p.tag))
                dropped.push_back(p.tag);
    for (const ssVoice& v : m_Voices)
        if (!hasBegun(v.tag))
            dropped.push_back(v.tag);
    std::sort(dropped.begin(), dropped.end());
    dropped.erase(std::unique(dropped.begin(), dropped.end()), dropped.end());
    if (dropped.empty())
        return;
    // The device plays on meanwhile: an effect it reached since has begun
    // after all and is kept.
    const auto keepPlayed = [&](uint32_t ring, uint32_t upTo) {
        for (const ssMixedPart& p : m_RingParts[ring])
            if (p.at < upTo) {
                const auto it = std::lower_bound(dropped.begin(), dropped.end(), p.tag);
                if (it != dropped.end() && *it == p.tag)
                    dropped.erase(it);
            }
    };
    const auto hasDropped = [&](uint32_t ring) {
        for (const ssMixedPart& p : m_RingParts[ring])
            if (std::binary_search(dropped.begin(), dropped.end(), p.tag))
                return true;
        return false;
    };
    bool reached = false;
    plat::WaveOutMixQueued(m_Handle, 0, [&](plat::WaveHeader* h, uint8_t* data, uint32_t) {
        if (!IsRingHeader(h))
            return true;
        const auto i = static_cast<uint32_t>(h - m_Ring);
        const auto at = static_cast<uint32_t>(data - h->data);
        if (!reached) {
            reached = true;
            for (uint32_t k : held) {
                if (k == i)
                    break;
                keepPlayed(k, m_BufferBytes);
            }
            keepPlayed(i, at);
        }
        if (hasDropped(i))
            Remix(i, at, dropped);
        return true;
    });
    if (!reached)
        for (uint32_t k : held)
            keepPlayed(k, m_BufferBytes);
    for (uint32_t b = 0; b < m_Filled; ++b) {
        const uint32_t i = (m_PlayIndex + b) % kRingBuffers;
        if (std::find(held.begin(), held.end(), i) == held.end() && hasDropped(i))
            Remix(i, 0, dropped);
    }
    const auto isDropped = [&](uint32_t tag) { return std::binary_search(dropped.begin(), dropped.end(), tag); };
    for (auto& parts : m_RingParts)
        parts.erase(std::remove_if(parts.begin(), parts.end(), [&](const ssMixedPart& p) { return isDropped(p.tag); }),
                    parts.end());
    m_Voices.erase(std::remove_if(m_Voices.begin(), m_Voices.end(), [&](const ssVoice& v) { return isDropped(v.tag); }),
                   m_Voices.end());
}

uint32_t ssWaveOut::FadeFrames() const { return std::max<uint32_t>(1, m_Rate * kFadeMs / 1000); }

void ssWaveOut::FadeIn(uint8_t* buffer, uint32_t bytes) const {
    const uint32_t fade = FadeFrames();
    for (uint32_t f = 0; f < fade && f * 4 + 4 <= bytes; ++f) {
        for (int c = 0; c < 2; ++c) {
            int16_t s;
            std::memcpy(&s, buffer + f * 4 + c * 2, 2);
            s = static_cast<int16_t>(int32_t{s} * static_cast<int32_t>(f) / static_cast<int32_t>(fade));
            std::memcpy(buffer + f * 4 + c * 2, &s, 2);
        }
    }
}

void ssWaveOut::LoadMix(int32_t* mix, const uint8_t* buffer, uint32_t bytes) {
    for (uint32_t at = 0; at + 2 <= bytes; at += 2) {
        int16_t s;
        std::memcpy(&s, buffer + at, 2);
        mix[at / 2] = s;
    }
}

uint32_t ssWaveOut::FadeOutQueued() {
    const uint32_t fade = FadeFrames();
    uint32_t frame = 0;  // from the play position
    const uint32_t queued = plat::WaveOutMixQueued(
        m_Handle, 0, [&](plat::WaveHeader* h, uint8_t* data, uint32_t bytes) {
            if (!IsRingHeader(h)) {
                frame += bytes / 4;
                return true;
            }
            int32_t* mix = MixOf(h, data);
            for (uint32_t at = 0; at + 4 <= bytes; at += 4, ++frame) {
                const int64_t gain = frame < fade ? fade - frame : 0;
                for (int c = 0; c < 2; ++c) {
                    int32_t& m = mix[at / 2 + c];
                    m = static_cast<int32_t>(m * gain / fade);
                    const int16_t o = Limit(m);
                    std::memcpy(data + at + c * 2, &o, 2);
                }
            }
            // The effects in what fades are faded with it.
            SetBase(static_cast<uint32_t>(h - m_Ring), static_cast<uint32_t>(data - h->data));
            return true;
        });
    return std::min(fade, queued / 4);
}

void ssWaveOut::SilenceFilled() {
    for (uint32_t b = 0; b < m_Filled; ++b) {
        const uint32_t i = (m_PlayIndex + b) % kRingBuffers;
        std::memset(m_RingData[i].get(), 0, m_BufferBytes);
        std::fill_n(m_RingMix[i].get(), m_BufferBytes / 2, 0);
        SetBase(i);
    }
}

void ssWaveOut::MixVoice(plat::WaveHeader* effect, uint32_t delay) {
    std::lock_guard<std::recursive_mutex> lock(g_AudioLock);
    ssVoice v;
    v.samples = effect->data;
    v.bytes = effect->bufferLength & ~3u;
    v.rate = static_cast<uint32_t>(effect->user);
    v.tag = ++m_LastTag;
    // The delay counts from what is heard now: the device's own buffer
    // sounds first.
    const int64_t wanted = static_cast<int64_t>(m_Rate) * delay * 4 / 250 -
                           static_cast<int64_t>(plat::WaveOutGetOutputFrames(m_Handle)) * 4;
    const uint32_t offset = wanted > 0 ? static_cast<uint32_t>(std::min<int64_t>(wanted, 0x7FFFFFFF)) & ~3u : 0;
    // What the device holds and has not played is ours (the ring's buffers):
    // an effect due within it is mixed into it.
    bool more = true;
    std::vector<int32_t> scratch;
    const uint32_t queued = plat::WaveOutMixQueued(
        m_Handle, offset, [&](plat::WaveHeader* h, uint8_t* data, uint32_t bytes) {
            if (IsRingHeader(h))
                return more = MixPart(v, static_cast<uint32_t>(h - m_Ring), static_cast<uint32_t>(data - h->data),
                                      bytes);
            // An effect written straight to the device keeps its samples:
            // the voice only moves on through it.
            scratch.assign(bytes / 2 + 2, 0);
            std::vector<uint8_t> out(data, data + bytes);
            return more = MixInto(v, scratch.data(), out.data(), bytes);
        });
    if (!more)
        return;
    const uint64_t lead = offset > queued ? offset - queued : 0;
    const uint64_t k = lead / m_BufferBytes;
    v.skip = static_cast<int32_t>(lead % m_BufferBytes) & ~3;
    if (k < m_Filled) {
        // Into the buffers already filled, from the starting one on.
        for (uint64_t b = k; b < m_Filled && more; ++b) {
            const uint32_t index = static_cast<uint32_t>((m_PlayIndex + b) % kRingBuffers);
            more = MixPart(v, index, 0, m_BufferBytes);
        }
        if (!more)
            return;
        // The rest goes on in the next buffer Fill fills.
        v.startBuffer = m_FillCounter;
        v.skip = 0;
    } else {
        v.startBuffer = m_Written + static_cast<uint32_t>(std::min<uint64_t>(k, 0x7FFFFFFF));
    }
    if (m_Voices.size() == m_Voices.capacity())
        m_Voices.reserve(m_Voices.capacity() + 50);
    m_Voices.push_back(v);
}

// ---------------------------------------------------------------------------
// Volume and position.

void ssWaveOut::SetVolume(uint32_t level) {
    m_Volume = level;
    const uint32_t v = (level != 0 ? level : m_SavedVolume) * 6553;
    plat::WaveOutSetVolume(0, (v & 0xFFFF) | (v << 16));
}

uint32_t ssWaveOut::GetVolume() {
    uint32_t v = 0;
    if (plat::WaveOutGetVolume(0, v) != plat::kWaveOk)
        return 0;
    return (v & 0xFFFF) / 6553;
}

uint32_t ssWaveOut::GetPosition() {
    if (m_Handle == nullptr || m_Rate == 0)
        return 0;
    uint32_t frames = 0;
    plat::WaveOutGetPosition(m_Handle, frames);
    return static_cast<uint32_t>(static_cast<uint64_t>(frames) * 1000 / m_Rate);
}

// ---------------------------------------------------------------------------
// The ring.

uint32_t ssWaveOut::Fill() {
    // A device without a thread of its own plays on here.
    plat::WaveOutPoll();
    // With no stream to play, the ring runs on silence, so that effects are
    // still mixed in at their delays rather than played the moment they are
    // asked for.
    if (m_Handle != nullptr && m_PrimarySource == nullptr && !m_StreamPlaying && !m_Suspended &&
        !m_Sounds.empty())
        StartSilentRing();
    return FillRing();
}

void ssWaveOut::StartSilentRing() {
    if (!m_HaveRing) {
        if (BuildRing(kSilentBlockSize) != plat::kWaveOk) {
            FreeRing();
            return;
        }
    }
    StartRing();
}

uint32_t ssWaveOut::FillRing() {
    std::lock_guard<std::recursive_mutex> lock(g_AudioLock);
    if (m_Handle == nullptr || !m_HaveRing)
        return ssAudioFail;
    ssSoundStream* primary = m_PrimarySource;
    while (m_Filled < kRingBuffers - 2) {
        const uint32_t index = m_FillIndex;
        uint8_t* buffer = m_RingData[index].get();
        int32_t* mix = m_RingMix[index].get();
        m_FillIndex = (m_FillIndex + 1) % kRingBuffers;
        if (primary == nullptr || !primary->m_Streaming || !primary->m_Playing || m_Paused) {
            std::memset(buffer, 0, m_BufferBytes);
        } else if (const int r = primary->Read(buffer, m_BufferBytes, m_Rate, m_Bits); r != 0) {
            return static_cast<uint32_t>(r);
        } else if (m_FadeIn) {
            // The music starts mid-wave: it comes in over a few milliseconds.
            FadeIn(buffer, m_BufferBytes);
            m_FadeIn = 0;
        }
        LoadMix(mix, buffer, m_BufferBytes);
        SetBase(index);
        // Each sample takes the voices in their order.
        for (ssVoice& v : m_Voices)
            if (static_cast<int32_t>(m_FillCounter - v.startBuffer) >= 0 && v.skip >= 0 && v.bytes > 0)
                MixPart(v, index, 0, m_BufferBytes);
        ++m_Filled;
        ++m_FillCounter;
        m_Voices.erase(std::remove_if(m_Voices.begin(), m_Voices.end(),
                                      [](const ssVoice& v) { return v.skip < 0 || v.bytes == 0; }),
                       m_Voices.end());
    }
    return 0;
}

void ssWaveOut::WriteRingBuffer() {
    if (m_Filled > 0)
        --m_Filled;
    plat::WaveOutWrite(m_Handle, &m_Ring[m_PlayIndex]);
    m_PlayIndex = (m_PlayIndex + 1) % kRingBuffers;
    ++m_Written;
    m_BytesWritten += m_BufferBytes;
}

void ssWaveOut::StartStreaming() {
    if (m_PrimarySource == nullptr)
        return;
    StartRing();
}

void ssWaveOut::StartRing() {
    std::lock_guard<std::recursive_mutex> lock(g_AudioLock);
    if (m_Handle == nullptr || !m_HaveRing)
        return;
    if (m_PrimarySource != nullptr)
        m_PrimarySource->m_Playing = 1;
    m_FillIndex = m_PlayIndex = m_Filled = m_FillCounter = 0;
    m_FadeIn = 1;
    // Effects asked for before a stop do not play after the start.
    m_Voices.clear();
    ClearParts();
    // What the device has played up to now is accounted before the ring is
    // queued behind it.
    plat::WaveOutPoll();
    FillRing();
    m_StreamingActive = 1;
    m_StreamPlaying = 1;
    WriteRingBuffer();
    WriteRingBuffer();
}

void ssWaveOut::StopStreaming() {
    if (m_Handle == nullptr)
        return;
    if (m_StreamingActive) {
        // The callback writes no further buffer; what the device holds fades
        // out over a few milliseconds from what plays now and is silent
        // after it. Once the fade has played the device stops.
        uint32_t from = 0, fade = 0;
        {
            std::lock_guard<std::recursive_mutex> lock(g_AudioLock);
            m_StreamingActive = 0;
            plat::WaveOutGetPosition(m_Handle, from);
            fade = FadeOutQueued();
        }
        for (uint32_t i = 0; i < m_StopTries; ++i) {
            plat::WaveOutPoll();
            uint32_t at = 0;
            plat::WaveOutGetPosition(m_Handle, at);
            if (at - from >= fade)
                break;
            plat::Get().Sleep(m_StopSleepMs);
        }
        m_StreamPlaying = 0;
    }
    plat::WaveOutReset(m_Handle);
    std::lock_guard<std::recursive_mutex> lock(g_AudioLock);
    m_Written = 0;
    m_BytesWritten = 0;
    m_Voices.clear();
    ClearParts();
}

void ssWaveOut::OnWaveDone(plat::WaveOutDevice*, uint32_t message, uintptr_t,
                           plat::WaveHeader* header) {
    if (message != plat::kWaveMsgDone)
        return;
    std::lock_guard<std::recursive_mutex> lock(g_AudioLock);
    ssWaveOut* d = g_WaveOutDevice;
    // Only the ring's buffers drive the ring: an effect written straight to
    // the device reports its end here too.
    if (d == nullptr || !d->IsRingHeader(header))
        return;
    if (d->m_Handle == nullptr || !d->m_StreamingActive)
        return;
    // Written even when none was filled ahead: the old contents play again.
    d->WriteRingBuffer();
}

void ssWaveOut::FreeRing() {
    for (int i = 0; i < kRingBuffers; ++i) {
        if (m_RingData[i] && m_Handle != nullptr)
            plat::WaveOutUnprepareHeader(m_Handle, &m_Ring[i]);
        m_RingData[i].reset();
        m_RingMix[i].reset();
        m_RingBase[i].reset();
        m_RingPlain[i].reset();
        m_RingParts[i].clear();
        m_Ring[i] = plat::WaveHeader{};
    }
    m_HaveRing = false;
}

uint32_t ssWaveOut::CreateRing(ssSoundStream* stream) {
    if ((stream->m_Rate != m_Rate || stream->m_Bits != m_Bits) && m_Handle != nullptr) {
        plat::WaveOutClose(m_Handle);
        m_Handle = nullptr;
        m_Rate = stream->m_Rate;
        m_Bits = stream->m_Bits;
        m_Channels = 2;
        if (OpenDevice(0) != plat::kWaveOk) {
            m_Channels = 2;
            m_Bits = 16;
            m_Rate = 22050;
            if (const uint32_t r = OpenDevice(0); r != plat::kWaveOk)
                return r;
        }
        // The effects stay prepared for the device that replaced the old one.
        for (auto& s : m_Sounds)
            plat::WaveOutPrepareHeader(m_Handle, s.get());
    }
    return BuildRing(stream->m_BlockSize);
}

uint32_t ssWaveOut::BuildRing(uint32_t blockSize) {
    m_BufferBytes = kBufferMultiple * blockSize;
    for (int i = 0; i < kRingBuffers; ++i) {
        m_RingData[i].reset(new uint8_t[m_BufferBytes]());
        m_RingMix[i].reset(new int32_t[m_BufferBytes / 2]());
        m_RingBase[i].reset(new int32_t[m_BufferBytes / 2]());
        m_RingPlain[i].reset(new uint8_t[m_BufferBytes]());
        m_RingParts[i].clear();
        m_Ring[i] = plat::WaveHeader{};
        m_Ring[i].data = m_RingData[i].get();
        m_Ring[i].bufferLength = m_BufferBytes;
        if (const uint32_t r = plat::WaveOutPrepareHeader(m_Handle, &m_Ring[i]); r != plat::kWaveOk)
            return r;
    }
    m_HaveRing = true;
    return 0;
}

// ---------------------------------------------------------------------------
// Sources.

uint32_t ssWaveOut::AttachStream(ssSoundStream* stream) {
    if (stream == nullptr)
        return 0;
    ssAudio::AttachStream(stream);
    uint32_t r = 0;
    if (stream->m_Streaming) {
        if (m_PrimarySource != nullptr) {
            stream->m_Device = m_Handle;
            return 0;
        }
        // The ring may be running on silence: it stops before it is rebuilt.
        if (m_StreamPlaying)
            StopStreaming();
        FreeRing();
        r = CreateRing(stream);
        if (r != 0) {
            // The device is lost: it is closed, not left running.
            FreeRing();
            m_PrimarySource = nullptr;
            m_Sources.clear();
            m_SourceCount = 0;
            m_StreamingActive = 0;
            m_StreamPlaying = 0;
            if (m_Handle != nullptr)
                plat::WaveOutClose(m_Handle);
            m_Handle = nullptr;
        } else {
            m_PrimarySource = stream;
            stream->m_Primary = 1;
            ++m_SourceCount;
        }
    } else {
        m_Sources.push_back(stream);
        ++m_SourceCount;
    }
    stream->m_Device = m_Handle;
    return r;
}

uint32_t ssWaveOut::StartStream(ssSoundStream* stream) {
    if (m_Handle == nullptr)
        return ssAudioFail;
    if (m_StreamPlaying)
        return 0;
    if (stream != nullptr && stream == m_PrimarySource)
        StartStreaming();
    return 0;
}

void ssWaveOut::StopStream(ssSoundStream* stream) {
    if (stream != nullptr && stream->m_Primary && stream == m_PrimarySource)
        StopStreaming();
}

void ssWaveOut::DetachStream(ssSoundStream* stream) {
    if (stream == nullptr)
        return;
    // Without a device nothing plays, but the source still leaves its slot
    // so that the device never keeps a pointer to a deleted stream.
    if (stream == m_PrimarySource) {
        StopStreaming();
        m_PrimarySource = nullptr;
        stream->m_Primary = 0;
        if (m_SourceCount > 0)
            --m_SourceCount;
        return;
    }
    auto it = std::find(m_Sources.begin(), m_Sources.end(), stream);
    if (it != m_Sources.end()) {
        m_Sources.erase(it);
        if (m_SourceCount > 0)
            --m_SourceCount;
    }
}

void ssWaveOut::Pause(uint8_t flag) {
    std::lock_guard<std::recursive_mutex> lock(g_AudioLock);
    if (!m_HaveRing) {
        m_Paused = flag ? 1 : 0;
        return;
    }
    if (flag) {
        // The music goes at once, fading out over a few milliseconds.
        m_Paused = 1;
        if (m_StreamingActive)
            FadeOutQueued();
        SilenceFilled();
        return;
    }
    m_Paused = 0;
    ssSoundStream* primary = m_PrimarySource;
    if (primary == nullptr || !primary->m_Streaming || !primary->m_Playing)
        return;
    m_FadeIn = 1;
    for (uint32_t b = 0; b < m_Filled; ++b) {
        const uint32_t i = (m_PlayIndex + b) % kRingBuffers;
        uint8_t* buffer = m_RingData[i].get();
        if (primary->Read(buffer, m_BufferBytes, m_Rate, m_Bits) != 0)
            break;
        if (m_FadeIn) {
            FadeIn(buffer, m_BufferBytes);
            m_FadeIn = 0;
        }
        LoadMix(m_RingMix[i].get(), buffer, m_BufferBytes);
        SetBase(i);
    }
}
