// The SDL wave-out device. SDL's audio thread copies the written headers
// into its stream; the played headers are reported by a notifier thread of
// the device's own, so the buffer-done callback never runs inside SDL's
// callback (where SDL holds its device lock) and may write further headers.
#include "platform/sdl/SdlApi.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "platform/WaveOutDevice.h"

namespace plat {

namespace {

class SdlWaveOut : public WaveOutDevice {
public:
    using WaveOutDevice::WaveOutDevice;

    ~SdlWaveOut() override { Stop(); }

    uint32_t Start() override {
        SDL_AudioSpec want{};
        want.freq = static_cast<int>(m_Format.samplesPerSec);
        want.format = AUDIO_S16SYS;
        want.channels = static_cast<Uint8>(m_Format.channels);
        want.samples = 512;
        want.callback = &SdlWaveOut::AudioCallback;
        want.userdata = this;
        SDL_AudioSpec have{};
        // No changes allowed: SDL converts to what the hardware plays.
        m_Id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (m_Id == 0) {
            std::fprintf(stderr, "cqx: no sound: %s\n", SDL_GetError());
            return kWaveErrBadDevice;
        }
        m_OutputFrames = have.samples;
        m_Quit = false;
        m_Notifier = std::thread([this] { Notify(); });
        SDL_PauseAudioDevice(m_Id, 0);
        return kWaveOk;
    }

    uint32_t OutputFrames() const override { return m_OutputFrames; }

    void Stop() override {
        if (m_Id != 0) {
            // Returns once SDL's callback has ended and will not run again.
            SDL_CloseAudioDevice(m_Id);
            m_Id = 0;
        }
        if (m_Notifier.joinable()) {
            {
                std::lock_guard<std::mutex> lock(m_WakeLock);
                m_Quit = true;
            }
            m_Wake.notify_one();
            m_Notifier.join();
        }
    }

private:
    static void SDLCALL AudioCallback(void* user, Uint8* stream, int len) {
        auto* self = static_cast<SdlWaveOut*>(user);
        const uint32_t frames = static_cast<uint32_t>(len) / self->m_Format.blockAlign;
        uint32_t played = 0;
        self->Consume(stream, frames, false, played);
        if (self->HaveDone()) {
            {
                std::lock_guard<std::mutex> lock(self->m_WakeLock);
                self->m_Pending = true;
            }
            self->m_Wake.notify_one();
        }
    }

    void Notify() {
        std::unique_lock<std::mutex> lock(m_WakeLock);
        for (;;) {
            m_Wake.wait(lock, [this] { return m_Quit || m_Pending; });
            if (m_Quit)
                return;
            m_Pending = false;
            lock.unlock();
            DeliverDone();
            lock.lock();
        }
    }

    SDL_AudioDeviceID m_Id = 0;
    // SDL's own buffer: taken from the queue a whole buffer at a time, it
    // sounds after the buffer before it.
    std::atomic<uint32_t> m_OutputFrames{0};
    std::thread m_Notifier;
    std::mutex m_WakeLock;
    std::condition_variable m_Wake;
    bool m_Quit = false;
    bool m_Pending = false;
};

}  // namespace

bool SdlWaveOutAvailable() {
    static int state = -1;  // -1 not tried, 0 none, 1 available
    if (state < 0) {
        state = 0;
        if (const char* error = nullptr; !sdlapi::Load(&error))
            std::fprintf(stderr, "cqx: no sound: %s\n", error);
        else if (SDL_WasInit(SDL_INIT_AUDIO) != 0 || SDL_InitSubSystem(SDL_INIT_AUDIO) == 0)
            state = 1;
        else
            std::fprintf(stderr, "cqx: no sound: %s\n", SDL_GetError());
    }
    return state == 1;
}

WaveOutDevice* CreateSdlWaveOut(const WaveFormat& format, WaveOutProc callback, uintptr_t instance) {
    return new SdlWaveOut(format, callback, instance);
}

}  // namespace plat
