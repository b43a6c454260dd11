// The part of a wave-out device both backends share: prepared headers, the
// queue of written headers, the played position, the done list and the
// in-process volume of device 0. A backend pulls samples with Consume (on
// its audio thread, or headless on the polling thread) and reports the done
// headers with DeliverDone, never while holding the queue lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/Platform.h"

namespace plat {

class WaveOutDevice {
public:
    WaveOutDevice(const WaveFormat& format, WaveOutProc callback, uintptr_t instance);
    virtual ~WaveOutDevice();
    WaveOutDevice(const WaveOutDevice&) = delete;
    WaveOutDevice& operator=(const WaveOutDevice&) = delete;

    // Starts playing; a wave-out error code.
    virtual uint32_t Start() = 0;
    // Stops playing; no callback runs after it has returned.
    virtual void Stop() = 0;
    virtual void Poll() {}

    uint32_t Prepare(WaveHeader* h);
    uint32_t Unprepare(WaveHeader* h);
    uint32_t Write(WaveHeader* h);
    uint32_t Reset();
    uint32_t Position() const { return static_cast<uint32_t>(m_Position.load()); }
    const WaveFormat& Format() const { return m_Format; }
    // Offers the queued bytes not yet played, from `offset` bytes past the
    // play position on, header by header, to `mix` until it returns false
    // (with the queue locked, so nothing is taken meanwhile); returns the
    // bytes the queue holds past the play position.
    uint32_t MixQueued(uint32_t offset, const WaveMixFn& mix);
    // Frames the backend holds after taking them from the queue, on their
    // way to the speaker.
    virtual uint32_t OutputFrames() const { return 0; }

    // The device-0 volume every device plays at.
    static std::atomic<uint32_t> s_Volume;

protected:
    // Fills `frames` frames at `out` from the queue at the volume, silence
    // past its end. With `stopAtDone` it returns as soon as a header has
    // been played. Returns the frames written to `out`, of which `played`
    // came from headers.
    uint32_t Consume(uint8_t* out, uint32_t frames, bool stopAtDone, uint32_t& played);
    bool HaveDone();
    // Reports the played headers on the calling thread.
    void DeliverDone();

    WaveFormat m_Format;

private:
    WaveOutProc m_Callback;
    uintptr_t m_Instance;
    std::mutex m_Lock;          // queue, done list, flags
    std::mutex m_DeliveryLock;  // held while callbacks run
    std::deque<WaveHeader*> m_Queue;
    uint32_t m_HeadOffset = 0;
    std::vector<WaveHeader*> m_Done;
    std::atomic<uint64_t> m_Position{0};
};

// Backends.
WaveOutDevice* CreateSdlWaveOut(const WaveFormat& format, WaveOutProc callback, uintptr_t instance);
bool SdlWaveOutAvailable();
WaveOutDevice* CreateHeadlessWaveOut(const WaveFormat& format, WaveOutProc callback,
                                     uintptr_t instance);
int HeadlessWaveOutDevices();

}  // namespace plat
