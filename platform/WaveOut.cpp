// Wave-out: the calls the audio code makes, the shared device queue, and the
// choice of backend (the headless device under the headless platform, SDL
// audio otherwise).
#include <algorithm>
#include <cstring>

#include "platform/WaveOutDevice.h"
#include "platform/headless/Headless.h"

namespace plat {

// Every device's Consume reads this one value: the low 16 bits scale channel 0 and the high 16
// bits scale channel 1, and all ones leaves samples unchanged.
std::atomic<uint32_t> WaveOutDevice::s_Volume{0xFFFFFFFFu};

WaveOutDevice::WaveOutDevice(const WaveFormat& format, WaveOutProc callback, uintptr_t instance)
    : m_Format(format), m_Callback(callback), m_Instance(instance) {}

WaveOutDevice::~WaveOutDevice() = default;

uint32_t WaveOutDevice::Prepare(WaveHeader* h) {
    // A null buffer is accepted only with a zero length.
    if (h == nullptr || (h->data == nullptr && h->bufferLength != 0))
        return kWaveErrInvalParam;
    std::lock_guard<std::mutex> lock(m_Lock);
    if (h->flags & kWhdrInQueue)
        return kWaveErrStillPlaying;
    // Preparing replaces every flag with the prepared bit, which clears a done bit left from an
    // earlier play. A queued header is refused above so its flags stay intact while it is being
    // read.
    h->flags = kWhdrPrepared;
    return kWaveOk;
}

uint32_t WaveOutDevice::Unprepare(WaveHeader* h) {
    if (h == nullptr)
        return kWaveErrInvalParam;
    std::lock_guard<std::mutex> lock(m_Lock);
    if (h->flags & kWhdrInQueue)
        return kWaveErrStillPlaying;
    // Only the prepared bit is cleared; a done bit is kept.
    h->flags &= ~static_cast<uint32_t>(kWhdrPrepared);
    return kWaveOk;
}

uint32_t WaveOutDevice::Write(WaveHeader* h) {
    if (h == nullptr)
        return kWaveErrInvalParam;
    std::lock_guard<std::mutex> lock(m_Lock);
    if (!(h->flags & kWhdrPrepared))
        return kWaveErrUnprepared;
    if (h->flags & kWhdrInQueue)
        return kWaveErrStillPlaying;
    // The done bit is cleared so the caller can see when this pass ends, and the prepared bit is
    // kept. A second write before the header has played is refused by the in-queue check, so a
    // header is never queued twice.
    h->flags = (h->flags & ~static_cast<uint32_t>(kWhdrDone)) | kWhdrInQueue;
    m_Queue.push_back(h);
    return kWaveOk;
}

uint32_t WaveOutDevice::Reset() {
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // Every queued header, including a partly played head, is marked done at once, and the
        // play position goes back to 0.
        for (WaveHeader* h : m_Queue)
            h->flags = (h->flags & ~static_cast<uint32_t>(kWhdrInQueue)) | kWhdrDone;
        m_Queue.clear();
        m_HeadOffset = 0;
        m_Position = 0;
    }
    // Headers returned by a reset are not reported: wait for a report in
    // progress to end, then drop the ones not yet made.
    std::lock_guard<std::mutex> delivering(m_DeliveryLock);
    // m_DeliveryLock is taken before m_Lock, the same order DeliverDone uses, so the two methods
    // cannot wait on each other.
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Done.clear();
    return kWaveOk;
}

uint32_t WaveOutDevice::Consume(uint8_t* out, uint32_t frames, bool stopAtDone, uint32_t& played) {
    const uint32_t align = m_Format.blockAlign;
    const uint32_t volume = s_Volume.load();
    const int32_t gain[2] = {static_cast<int32_t>(volume & 0xFFFF),
                             static_cast<int32_t>(volume >> 16)};
    const uint32_t channels = m_Format.channels;
    played = 0;
    uint32_t done = 0;
    std::lock_guard<std::mutex> lock(m_Lock);
    while (done < frames && !m_Queue.empty()) {
        WaveHeader* h = m_Queue.front();
        // Only whole frames are played: with blockAlign 4 and bufferLength 10, usable is 8 bytes
        // (two frames), and the last 2 bytes are skipped.
        const uint32_t usable = h->bufferLength / align * align;
        // m_HeadOffset is the byte offset into the front header. Clamping it makes a header
        // shorter than the offset count as empty.
        const uint32_t left = (usable - std::min(m_HeadOffset, usable)) / align;
        const uint32_t n = std::min(left, frames - done);
        const auto* src = reinterpret_cast<const uint8_t*>(h->data) + m_HeadOffset;
        for (uint32_t f = 0; f < n; ++f) {
            for (uint32_t c = 0; c < channels; ++c) {
                int16_t s;
                std::memcpy(&s, src + (f * channels + c) * 2, 2);
                // Each sample is scaled by its channel's 16-bit gain over 65535: 1000 at gain
                // 0x8000 gives 32768000 / 65535 = 500, and gain 0xFFFF leaves it unchanged. Mono
                // uses only channel 0's gain.
                const int32_t v = (static_cast<int32_t>(s) * gain[c & 1]) / 65535;
                const int16_t o = static_cast<int16_t>(v);
                std::memcpy(out + ((done + f) * channels + c) * 2, &o, 2);
            }
        }
        done += n;
        played += n;
        m_HeadOffset += n * align;
        m_Position += n;
        // n equals left only when the last frame of the header has been taken. This includes a
        // header with no usable frames, which is retired at once with n = 0.
        if (n == left) {
            m_Queue.pop_front();
            m_HeadOffset = 0;
            h->flags = (h->flags & ~static_cast<uint32_t>(kWhdrInQueue)) | kWhdrDone;
            m_Done.push_back(h);
            // With stopAtDone the caller gets control right after each finished header and can
            // report it before more is played; the rest of out is left unfilled.
            if (stopAtDone)
                return done;
        }
    }
    // blockAlign is channels*2, as checked at open, so done*align is the byte where the samples
    // written above end.
    if (done < frames)
        std::memset(out + done * align, 0, (frames - done) * align);
    return frames;
}

uint32_t WaveOutDevice::MixQueued(uint32_t offset, const WaveMixFn& mix) {
    std::lock_guard<std::mutex> lock(m_Lock);
    uint32_t queued = 0;
    bool mixing = true;
    // The play offset applies to the first header only; later headers start at byte 0.
    uint32_t head = m_HeadOffset;
    for (WaveHeader* h : m_Queue) {
        const uint32_t usable = h->bufferLength / m_Format.blockAlign * m_Format.blockAlign;
        const uint32_t from = std::min(head, usable);
        const uint32_t left = usable - from;
        if (mixing && offset < queued + left) {
            // Example: head 400 in a header with 1000 usable bytes, followed by one with 800. With
            // offset 700, the first header has 600 left and is skipped. The second starts at 700 -
            // 600 = 100, so mix gets 700 bytes from byte 100, and 1400 is returned.
            const uint32_t at = from + (offset > queued ? offset - queued : 0);
            // Once mix returns false, later headers are still counted but are not offered.
            mixing = mix(h, h->data + at, usable - at);
        }
        queued += left;
        head = 0;
    }
    return queued;
}

bool WaveOutDevice::HaveDone() {
    std::lock_guard<std::mutex> lock(m_Lock);
    return !m_Done.empty();
}

void WaveOutDevice::DeliverDone() {
    std::lock_guard<std::mutex> delivering(m_DeliveryLock);
    // The list is swapped out under m_Lock, and the callbacks run with only m_DeliveryLock held,
    // so a callback may call Write or Prepare on this device. Reset waits on m_DeliveryLock for a
    // delivery in progress to end.
    std::vector<WaveHeader*> done;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        done.swap(m_Done);
    }
    for (WaveHeader* h : done)
        if (m_Callback != nullptr)
            m_Callback(this, kWaveMsgDone, m_Instance, h);
}

// ---------------------------------------------------------------------------

namespace {

bool Headless() {
    // True only when a backend exists and it is the headless one. The device count, caps name and
    // device type all follow from this.
    return HasBackend() && dynamic_cast<HeadlessBackend*>(&Get()) != nullptr;
}

// The open devices, for polling (main thread only).
std::vector<WaveOutDevice*>& Open() {
    static std::vector<WaveOutDevice*> open;
    return open;
}

}  // namespace

uint32_t WaveOutGetNumDevs() {
    if (Headless())
        return static_cast<uint32_t>(HeadlessWaveOutDevices());
    // SDL offers a single device, id 0, when its audio is available.
    return SdlWaveOutAvailable() ? 1 : 0;
}

uint32_t WaveOutGetDevCaps(uint32_t id, WaveOutCaps& caps) {
    if (id >= WaveOutGetNumDevs())
        return kWaveErrBadDevice;
    caps = WaveOutCaps{};
    // The caps were zeroed and strncpy writes at most size-1 bytes, so the last byte stays 0 and
    // the name is always terminated.
    std::strncpy(caps.name, Headless() ? "Headless wave out" : "SDL audio", sizeof caps.name - 1);
    caps.formats = 0xFFF;  // every classic format bit
    caps.channels = 2;
    return kWaveOk;
}

uint32_t WaveOutOpen(WaveOutDevice** device, uint32_t id, const WaveFormat& f,
                     WaveOutProc callback, uintptr_t instance, uint32_t) {
    if (device == nullptr)
        return kWaveErrInvalParam;
    *device = nullptr;
    if (id >= WaveOutGetNumDevs())
        return kWaveErrBadDevice;
    // One rate for everything: 8000 Hz is refused, so that the game opens
    // at 22050 Hz and converts its effects there.
    const bool rateOk = f.samplesPerSec == 11025 || f.samplesPerSec == 22050 ||
                        f.samplesPerSec == 44100;
    // Only 16-bit PCM (format tag 1), mono or stereo, with blockAlign of exactly two bytes per
    // channel passes. Consume relies on that frame size.
    if (f.formatTag != 1 || f.bitsPerSample != 16 || f.channels < 1 || f.channels > 2 || !rateOk ||
        f.blockAlign != f.channels * 2)
        return kWaveErrBadFormat;
    WaveOutDevice* d = Headless() ? CreateHeadlessWaveOut(f, callback, instance)
                                  : CreateSdlWaveOut(f, callback, instance);
    if (d == nullptr)
        return kWaveErrNoMem;
    // A device that fails to start is deleted and its code returned, with *device left null and
    // the open list unchanged.
    if (const uint32_t r = d->Start(); r != kWaveOk) {
        delete d;
        return r;
    }
    *device = d;
    Open().push_back(d);
    return kWaveOk;
}

uint32_t WaveOutClose(WaveOutDevice* device) {
    if (device == nullptr)
        return kWaveErrInvalHandle;
    // Reset runs first so the queued headers are marked done without a callback; Stop runs next so
    // that no callback runs after the delete.
    device->Reset();
    device->Stop();
    auto& open = Open();
    // The device leaves the polling list before it is deleted, so WaveOutPoll no longer reaches
    // it.
    open.erase(std::remove(open.begin(), open.end(), device), open.end());
    delete device;
    return kWaveOk;
}

uint32_t WaveOutPrepareHeader(WaveOutDevice* device, WaveHeader* header) {
    return device == nullptr ? kWaveErrInvalHandle : device->Prepare(header);
}

uint32_t WaveOutUnprepareHeader(WaveOutDevice* device, WaveHeader* header) {
    return device == nullptr ? kWaveErrInvalHandle : device->Unprepare(header);
}

uint32_t WaveOutWrite(WaveOutDevice* device, WaveHeader* header) {
    return device == nullptr ? kWaveErrInvalHandle : device->Write(header);
}

uint32_t WaveOutReset(WaveOutDevice* device) {
    return device == nullptr ? kWaveErrInvalHandle : device->Reset();
}

uint32_t WaveOutGetPosition(WaveOutDevice* device, uint32_t& frames) {
    frames = 0;
    if (device == nullptr)
        return kWaveErrInvalHandle;
    // Frames played since the open or the last reset.
    frames = device->Position();
    return kWaveOk;
}

uint32_t WaveOutMixQueued(WaveOutDevice* device, uint32_t offset, const WaveMixFn& mix) {
    return device == nullptr ? 0 : device->MixQueued(offset, mix);
}

uint32_t WaveOutGetOutputFrames(WaveOutDevice* device) {
    return device == nullptr ? 0 : device->OutputFrames();
}

uint32_t WaveOutGetVolume(uint32_t id, uint32_t& volume) {
    // Only id 0 names the volume, and every device shares it.
    if (id != 0)
        return kWaveErrBadDevice;
    volume = WaveOutDevice::s_Volume.load();
    return kWaveOk;
}

uint32_t WaveOutSetVolume(uint32_t id, uint32_t volume) {
    if (id != 0)
        return kWaveErrBadDevice;
    WaveOutDevice::s_Volume = volume;
    return kWaveOk;
}

void WaveOutPoll() {
    // A callback may close a device: poll a copy of the list.
    const std::vector<WaveOutDevice*> open = Open();
    // A device closed by an earlier callback in this pass is no longer in the live list, so it is
    // skipped.
    for (WaveOutDevice* d : open)
        if (std::find(Open().begin(), Open().end(), d) != Open().end())
            d->Poll();
}

}  // namespace plat
