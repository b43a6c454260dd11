/*
 * Loads the game's fixed list of WAV effects from the "ui" folder of an archive into an ssAudio,
 * and plays, stops and queries sounds through it. LoadSounds calls CreateSound once for each entry
 * of cqSoundFiles, in order, and passes no samples for a file that is missing or fails
 * cqParseEffectWav. Every other method does nothing, or returns 0, while no audio is set.
 */
#include "media/cqSoundBank.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "base/Trace.h"
#include "platform/WavFormat.h"
#include "base/ssArchive.h"
#include "base/ssString.h"
#include "media/ssAudio.h"

const char* const cqSoundFiles[cqSoundCount] = {
    "rack.wav",  "b_easy.wav", "b_med.wav", "b_hard.wav", "c_easy.wav", "c_med.wav", "c_hard.wav",
    "r_easy.wav", "r_med.wav", "r_hard.wav", "p_easy.wav", "p_med.wav", "p_hard.wav",
};

namespace {

// Effects are short: anything larger is not one of them.
constexpr uint32_t kMaxEffectBytes = 1u << 22;

}  // namespace

bool cqParseEffectWav(const uint8_t* d, size_t size, const uint8_t*& samples, uint32_t& bytes) {
    // The outputs are cleared first, so a rejected file leaves them null and 0. On success,
    // samples points into d itself, right after the header.
    samples = nullptr;
    bytes = 0;
    WavInfo info;
    // PCM, one channel, 8000 Hz, 8 bits: the form the device is told.
    if (!ReadWavHeader(d, size, info) || info.channels != 1 || info.rate != 8000 || info.bits != 8)
        return false;
    samples = d + kWavHeaderBytes;
    bytes = info.dataBytes;
    return true;
}

int cqSoundBank::LoadSounds(ssAudio* audio, ssArchive* archive, const char16_t* uiArchive) {
    m_Audio = audio;
    if (audio == nullptr)
        return 0;
    int loaded = 0;
    // The buffer only grows, up to the largest file read so far, and is reused for each file.
    std::vector<uint8_t> load;  // one buffer for every file
    for (int id = 0; id < cqSoundCount; ++id) {
        const std::u16string name = Widen(cqSoundFiles[id]);
        const uint8_t* samples = nullptr;
        uint32_t bytes = 0;
        bool ok = false;
        if (archive != nullptr) {
            std::unique_ptr<ssFileStream> s(
                archive->Open(name.c_str(), u"ui", uiArchive, ssOpenForReading, ssShareReadWrite));
            if (s) {
                const uint32_t size = s->GetSize();
                // Files above 1<<22 bytes (4194304) are skipped as not being effects.
                if (size <= kMaxEffectBytes) {
                    if (load.size() < size)
                        load.resize(size);
                    // A size of 0 skips the Read call; every other file must be read in full
                    // before it is parsed.
                    const uint32_t got = size == 0 ? 0 : s->Read(load.data(), size);
                    ok = got == size && cqParseEffectWav(load.data(), got, samples, bytes);
                }
            }
        }
        if (!ok) {
            TracePrintf(0, u"Sound %s is missing or damaged", name.c_str());
            samples = nullptr;
            bytes = 0;
        }
        audio->CreateSound(samples, bytes, 1, 8, 8000, 1);
        loaded += ok ? 1 : 0;
    }
    // Counts the effects that parsed, from 0 up to cqSoundCount.
    return loaded;
}

int cqSoundBank::PlaySound(int id, int delay) {
    if (m_Audio == nullptr)
        return 0;
    return static_cast<int>(m_Audio->PlaySound(static_cast<uint32_t>(id), static_cast<uint32_t>(delay)));
}

int cqSoundBank::GetLatencyMs() {
    // The latency is capped at 1000 before it is narrowed to int.
    return m_Audio == nullptr ? 0 : static_cast<int>(std::min<uint32_t>(m_Audio->GetLatency(), 1000));
}

void cqSoundBank::StopSounds() {
    if (m_Audio != nullptr)
        m_Audio->StopSounds();
}

void cqSoundBank::NotifyAudio(uint32_t value) {
    if (m_Audio != nullptr)
        m_Audio->Notify(value);
}
