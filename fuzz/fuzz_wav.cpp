// Sound-effect files as the effect bank reads them: the WAV header check,
// then the conversion into the device's form (a device without an output,
// so only the conversion runs).
#include <cstdint>

#include "media/cqSoundBank.h"
#include "media/ssAudio.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t* samples = nullptr;
    uint32_t bytes = 0;
    if (!cqParseEffectWav(data, size, samples, bytes)) return 0;
    if (samples < data || bytes > size - static_cast<size_t>(samples - data)) __builtin_trap();
    ssWaveOut device;
    device.m_Rate = 22050;  // the rate the game runs at
    device.CreateSound(samples, bytes, 1, 8, 8000, 1);
    return 0;
}
