// The sound device. ssAudio is the abstract device; ssWaveOut, the one the
// game uses, plays one streamed source (room music or a movie soundtrack)
// through a ring of 16 buffers that the main thread fills and the buffer-done
// callback hands to the device, and mixes short sound effects into the ring
// at a chosen delay. With no stream to play the ring runs on silence, so
// that effects keep their delays then too.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/Platform.h"

class ssSoundStream;

// The failure result of the operations that return u32.
constexpr uint32_t ssAudioFail = 0xFFFFFFFFu;

class ssAudio {
public:
    virtual ~ssAudio();
    virtual uint32_t Init(uintptr_t window, uint32_t a, uint32_t b);
    virtual uint32_t OpenDevice(uint32_t flags);
    virtual uint32_t CreateSound(const uint8_t* data, uint32_t bytes, uint32_t channels,
                                 uint32_t bits, uint32_t rate, uint32_t convert);
    virtual uint32_t PlaySound(uint32_t id, uint32_t delay);
    virtual void Notify(uint32_t value);
    virtual void SetVolume(uint32_t level);
    virtual uint32_t GetVolume();
    virtual uint32_t Fill();
    // Makes this device the stream's owner.
    virtual uint32_t AttachStream(ssSoundStream* stream);
    virtual uint32_t StartStream(ssSoundStream* stream);
    virtual void DetachStream(ssSoundStream* stream);
    virtual void StopStream(ssSoundStream* stream);
    virtual void Pause(uint8_t flag);
    virtual uint32_t GetPosition();
    // How far ahead of now the device may already hold its output, in
    // milliseconds: an effect asked for sooner than this sounds late.
    virtual uint32_t GetLatency();
    // Silences every effect asked for that has not begun to sound: one
    // waiting for its buffer, and what of one is already mixed ahead into the
    // ring or into what the device holds. An effect already sounding plays
    // to its end.
    virtual void StopSounds();

    // A default format, kept and not used by the wave-out device.
    uint16_t m_DefaultChannels = 2;
    uint16_t m_DefaultBits = 16;
    uint32_t m_DefaultRate = 22050;
    uint32_t m_DefaultDevice = 0xFFFF;
    // Set while the program is deactivated: the device then plays nothing,
    // not even the silence that carries effects when no stream plays.
    uint8_t m_Suspended = 0;
    // The music switch: the ring plays silence in place of the primary
    // source (effects still mix in).
    uint8_t m_Paused = 0;
};

// One effect waiting to be mixed, or being mixed, into the stream.
struct ssVoice {
    uint32_t startBuffer = 0;   // compared with the fill counter
    int32_t skip = 0;           // bytes to skip first; negative: finished
    uint32_t bytes = 0;         // bytes still to mix
    const uint8_t* samples = nullptr;  // next 16-bit stereo frame
    uint8_t flag = 0;
    uint32_t rate = 0;          // the effect's source rate (kept, not read)
    uint32_t tag = 0;           // which play call it came from
};

// A piece of a voice mixed into a ring buffer: its samples from `samples` on
// lie at byte `at` of the buffer for `bytes` bytes.
struct ssMixedPart {
    uint32_t tag = 0;
    const uint8_t* samples = nullptr;
    uint32_t at = 0;
    uint32_t bytes = 0;
};

class ssWaveOut : public ssAudio {
public:
    static constexpr int kRingBuffers = 16;
    static constexpr uint32_t kBufferMultiple = 5;
    // The block size of the ring that plays silence when no stream does.
    static constexpr uint32_t kSilentBlockSize = 1024;

    ssWaveOut();
    ~ssWaveOut() override;
    ssWaveOut(const ssWaveOut&) = delete;
    ssWaveOut& operator=(const ssWaveOut&) = delete;

    uint32_t Init(uintptr_t window, uint32_t a, uint32_t b) override;
    uint32_t OpenDevice(uint32_t flags) override;
    uint32_t CreateSound(const uint8_t* data, uint32_t bytes, uint32_t channels, uint32_t bits,
                         uint32_t rate, uint32_t convert) override;
    uint32_t PlaySound(uint32_t id, uint32_t delay) override;
    void SetVolume(uint32_t level) override;
    uint32_t GetVolume() override;
    uint32_t Fill() override;
    uint32_t AttachStream(ssSoundStream* stream) override;
    uint32_t StartStream(ssSoundStream* stream) override;
    void DetachStream(ssSoundStream* stream) override;
    void StopStream(ssSoundStream* stream) override;
    void Pause(uint8_t flag) override;
    uint32_t GetPosition() override;
    uint32_t GetLatency() override;
    void StopSounds() override;

    void StartStreaming();
    void StopStreaming();

    // The buffer-done callback (the device's thread).
    static void OnWaveDone(plat::WaveOutDevice* device, uint32_t message, uintptr_t instance,
                           plat::WaveHeader* header);
    // The mixing rule of an effect sample s into a stream sample a, with a
    // soft limit that keeps the result below full scale.
    static int16_t Mix(int32_t a, int32_t s) { return Limit(MixRule(a, s)); }
    // The rule alone, on sums that may pass full scale.
    static int32_t MixRule(int32_t a, int32_t s);
    // The soft limit: up to the knee a sum is left as it is; above it the
    // excess is bent towards full scale and never reaches it.
    static int16_t Limit(int32_t m);
    // Music starts and stops, and the music switch, ramp over this long.
    static constexpr uint32_t kFadeMs = 5;

    // Device.
    uintptr_t m_Window = 0;
    uint32_t m_DeviceId = 0xFFFF;
    uint32_t m_NumDevices = 0;
    plat::WaveOutCaps m_Caps;
    plat::WaveOutDevice* m_Handle = nullptr;
    uint16_t m_Channels = 2;
    uint16_t m_Bits = 16;
    uint32_t m_Rate = 8000;
    plat::WaveFormat m_Format;
    uint32_t m_SavedVolume = 0;
    uint32_t m_Volume = 0;

    // Effects: one header per effect, the id is its index.
    std::vector<std::unique_ptr<plat::WaveHeader>> m_Sounds;
    uint32_t SoundCount() const { return static_cast<uint32_t>(m_Sounds.size()); }

    // Sources: the primary (streamed) source has a slot of its own; the
    // others (streams that failed to open, second streams) are only listed.
    ssSoundStream* m_PrimarySource = nullptr;
    std::vector<ssSoundStream*> m_Sources;
    uint32_t m_SourceCount = 0;

    // Ring.
    plat::WaveHeader m_Ring[kRingBuffers];
    std::unique_ptr<uint8_t[]> m_RingData[kRingBuffers];
    // Each ring buffer's mix before the limit (one value a sample): effects
    // mixed in at different times are limited once, on their sum.
    std::unique_ptr<int32_t[]> m_RingMix[kRingBuffers];
    // Each ring buffer before any effect (its mix and its samples), and the
    // effects mixed into it in the order they were, so that the buffer can be
    // mixed again without some of them.
    std::unique_ptr<int32_t[]> m_RingBase[kRingBuffers];
    std::unique_ptr<uint8_t[]> m_RingPlain[kRingBuffers];
    std::vector<ssMixedPart> m_RingParts[kRingBuffers];
    uint32_t m_LastTag = 0;
    // The next music read into the ring ramps up from silence.
    uint8_t m_FadeIn = 0;
    bool m_HaveRing = false;
    uint32_t m_BufferBytes = 2304;
    uint32_t m_FillIndex = 0;
    uint32_t m_PlayIndex = 0;
    uint32_t m_Filled = 0;
    uint32_t m_Written = 0;
    uint32_t m_BytesWritten = 0;
    uint32_t m_FillCounter = 0;

    std::atomic<uint8_t> m_StreamPlaying{0};
    std::atomic<uint8_t> m_StreamingActive{0};

    std::vector<ssVoice> m_Voices;

    // How long StopStreaming waits for the buffers in the device, per try
    // and in tries (tests shorten it).
    uint32_t m_StopSleepMs = 10;
    uint32_t m_StopTries = 50;

private:
    uint32_t CreateRing(ssSoundStream* stream);
    uint32_t BuildRing(uint32_t blockSize);
    // Starts the ring, on the primary source or on silence.
    void StartRing();
    void StartSilentRing();
    uint32_t FillRing();
    void FreeRing();
    void MixVoice(plat::WaveHeader* effect, uint32_t delay);
    // Mixes a voice into `bytes` bytes of a ring buffer (its mix at `mix`,
    // the limited samples at `out`); false once it is spent.
    static bool MixInto(ssVoice& v, int32_t* mix, uint8_t* out, uint32_t bytes);
    // Mixes a voice into ring buffer `ring` from byte `at` for `bytes` bytes
    // and notes the part it mixed there; false once it is spent.
    bool MixPart(ssVoice& v, uint32_t ring, uint32_t at, uint32_t bytes);
    // Takes ring buffer `ring` as it stands from byte `from` on as it is
    // before effects: the parts mixed there are part of it now.
    void SetBase(uint32_t ring, uint32_t from = 0);
    // Mixes ring buffer `ring` again from byte `from` on, from its mix before
    // effects and its parts, leaving out those of the tags in `dropped`
    // (sorted).
    void Remix(uint32_t ring, uint32_t from, const std::vector<uint32_t>& dropped);
    void ClearParts();
    // The mix of the ring buffer bytes at `data` of ring header `h`.
    int32_t* MixOf(const plat::WaveHeader* h, const uint8_t* data);
    uint32_t FadeFrames() const;
    // Ramps the start of a buffer of music up from silence.
    void FadeIn(uint8_t* buffer, uint32_t bytes) const;
    // Takes a ring buffer's samples as its mix.
    static void LoadMix(int32_t* mix, const uint8_t* buffer, uint32_t bytes);
    // Fades out what the device holds and has not played from the play
    // position on, silence after the fade; returns the frames of the fade
    // it holds.
    uint32_t FadeOutQueued();
    // Silences the filled buffers not yet written.
    void SilenceFilled();
    void WriteRingBuffer();
    bool IsRingHeader(const plat::WaveHeader* h) const {
        return h >= &m_Ring[0] && h < &m_Ring[kRingBuffers];
    }
};

// The device the buffer-done callback serves, and the lock of the ring, the
// voices, the paused flag and the primary source's reads (it is entered
// again when StartStreaming fills the ring).
extern std::atomic<ssWaveOut*> g_WaveOutDevice;
extern std::recursive_mutex g_AudioLock;
