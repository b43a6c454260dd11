// The headless wave-out device: it plays on the virtual clock. Each poll
// takes the frames the clock has moved on by from the written headers (an
// empty queue plays silence and does not move the position) and reports the
// played headers on the polling thread. With a recording file set (or
// CQX_AUDIO_OUT), everything played, silence included, is written to a
// 16-bit PCM WAV file whose time runs with the virtual clock.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/WavFormat.h"
#include "platform/WaveOutDevice.h"

namespace plat {

namespace {

int g_DeviceCount = -1;

// The recording: a canonical WAV file in the format of the first device
// opened, its header brought up to date after every write.
class Recorder {
public:
    void SetPath(const std::string& path) {
        Close();
        m_FromEnvironment = true;
        m_Path = path;
        m_Wanted = !path.empty();
    }

    // A device opened at virtual time `now`: starts the file on the first
    // open, and fills the time since the last write with silence.
    void DeviceOpened(const WaveFormat& f, uint32_t now) {
        if (!m_Wanted && !m_FromEnvironment) {
            m_FromEnvironment = true;
            if (const char* env = std::getenv("CQX_AUDIO_OUT"); env != nullptr && *env != 0) {
                m_Path = env;
                m_Wanted = true;
            }
        }
        if (!m_Wanted)
            return;
        if (m_File == nullptr) {
            m_File = std::fopen(m_Path.c_str(), "wb");
            if (m_File == nullptr) {
                std::fprintf(stderr, "cqx: cannot write the audio recording %s\n", m_Path.c_str());
                m_Wanted = false;
                return;
            }
            m_Format = f;
            m_StartTick = now;
            m_Frames = 0;
            WriteHeader();
        }
        const uint64_t due = static_cast<uint64_t>(static_cast<uint32_t>(now - m_StartTick)) *
                             m_Format.samplesPerSec / 1000;
        if (due > m_Frames) {
            std::vector<uint8_t> silence(static_cast<size_t>(due - m_Frames) * m_Format.blockAlign, 0);
            Append(silence.data(), static_cast<uint32_t>(due - m_Frames));
        }
    }

    // Frames played by a device of format `f`.
    void Played(const WaveFormat& f, const uint8_t* data, uint32_t frames) {
        if (m_File == nullptr || frames == 0)
            return;
        if (f.samplesPerSec != m_Format.samplesPerSec) {
            if (!m_Warned)
                std::fprintf(stderr, "cqx: the audio recording keeps %u Hz; a %u Hz device is not recorded\n",
                             m_Format.samplesPerSec, f.samplesPerSec);
            m_Warned = true;
            return;
        }
        if (f.channels == m_Format.channels) {
            Append(data, frames);
            return;
        }
        // Mono to stereo or stereo to mono.
        std::vector<uint8_t> conv(static_cast<size_t>(frames) * m_Format.blockAlign);
        for (uint32_t i = 0; i < frames; ++i) {
            if (m_Format.channels == 2) {
                std::memcpy(&conv[i * 4], data + i * 2, 2);
                std::memcpy(&conv[i * 4 + 2], data + i * 2, 2);
            } else {
                std::memcpy(&conv[i * 2], data + i * 4, 2);
            }
        }
        Append(conv.data(), frames);
    }

    void Close() {
        if (m_File != nullptr)
            std::fclose(m_File);
        m_File = nullptr;
    }

private:
    void Append(const uint8_t* data, uint32_t frames) {
        // Kept below the 4 GB the header can describe.
        if (m_Frames * m_Format.blockAlign > 0xF0000000ull)
            return;
        std::fwrite(data, m_Format.blockAlign, frames, m_File);
        m_Frames += frames;
        WriteHeader();
    }

    void WriteHeader() {
        uint8_t h[kWavHeaderBytes];
        WriteWavHeader(h, m_Format.channels, m_Format.samplesPerSec, 16,
                       static_cast<uint32_t>(m_Frames * m_Format.blockAlign));
        const long end = std::ftell(m_File);
        std::fseek(m_File, 0, SEEK_SET);
        std::fwrite(h, 1, sizeof h, m_File);
        std::fseek(m_File, end < 44 ? 44 : end, SEEK_SET);
        std::fflush(m_File);
    }

    std::string m_Path;
    bool m_Wanted = false;
    bool m_FromEnvironment = false;
    bool m_Warned = false;
    std::FILE* m_File = nullptr;
    WaveFormat m_Format;
    uint32_t m_StartTick = 0;
    uint64_t m_Frames = 0;
};

Recorder& TheRecorder() {
    static Recorder recorder;
    return recorder;
}

class HeadlessWaveOut : public WaveOutDevice {
public:
    using WaveOutDevice::WaveOutDevice;

    uint32_t Start() override {
        m_LastTick = Get().GetTickCount();
        TheRecorder().DeviceOpened(m_Format, m_LastTick);
        return kWaveOk;
    }

    void Stop() override { Poll(); }

    void Poll() override {
        const uint32_t now = Get().GetTickCount();
        // A clock set back (a test) plays nothing.
        const int32_t step = static_cast<int32_t>(now - m_LastTick);
        m_ElapsedMs += step > 0 ? static_cast<uint32_t>(step) : 0;
        m_LastTick = now;
        const uint64_t due = m_ElapsedMs * m_Format.samplesPerSec / 1000;
        if (m_Accounted < due)
            m_Buffer.resize(1024u * m_Format.blockAlign);
        while (m_Accounted < due) {
            const uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(due - m_Accounted, 1024));
            uint32_t played = 0;
            const uint32_t got = Consume(m_Buffer.data(), want, true, played);
            TheRecorder().Played(m_Format, m_Buffer.data(), got);
            m_Accounted += got;
            if (HaveDone())
                DeliverDone();
        }
    }

private:
    uint32_t m_LastTick = 0;
    uint64_t m_ElapsedMs = 0;
    uint64_t m_Accounted = 0;
    // Room for one step of the pump, kept between polls.
    std::vector<uint8_t> m_Buffer;
};

}  // namespace

WaveOutDevice* CreateHeadlessWaveOut(const WaveFormat& format, WaveOutProc callback,
                                     uintptr_t instance) {
    return new HeadlessWaveOut(format, callback, instance);
}

int HeadlessWaveOutDevices() { return g_DeviceCount < 0 ? 1 : g_DeviceCount; }

void SetHeadlessWaveOutDevices(int count) { g_DeviceCount = count; }

void SetWaveOutRecording(const std::string& path) { TheRecorder().SetPath(path); }

}  // namespace plat
