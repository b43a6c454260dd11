// The canonical WAV file: a 44-byte header ("RIFF", "WAVE", a 16-byte "fmt "
// chunk of PCM, then "data" with its length at byte 40) and the samples from
// byte 44. The effect files, the asset builder that writes them and the
// headless device's recording all use this one definition.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

constexpr size_t kWavHeaderBytes = 44;
constexpr size_t kWavDataLengthAt = 40;

struct WavInfo {
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint16_t bits = 0;
    uint32_t dataBytes = 0;  // the length at byte 40
};

inline void WavPut16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void WavPut32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint16_t WavGet16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t WavGet32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Writes the header for `dataBytes` bytes of PCM samples.
inline void WriteWavHeader(uint8_t* h, uint16_t channels, uint32_t rate, uint16_t bits,
                           uint32_t dataBytes) {
    const uint16_t align = static_cast<uint16_t>(channels * (bits / 8));
    std::memcpy(h, "RIFF", 4);
    WavPut32(h + 4, 36 + dataBytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    WavPut32(h + 16, 16);
    WavPut16(h + 20, 1);
    WavPut16(h + 22, channels);
    WavPut32(h + 24, rate);
    WavPut32(h + 28, rate * align);
    WavPut16(h + 32, align);
    WavPut16(h + 34, bits);
    std::memcpy(h + 36, "data", 4);
    WavPut32(h + 40, dataBytes);
}

// Reads a canonical header: false unless the file starts with one of PCM
// whose data length fits in `size`.
inline bool ReadWavHeader(const uint8_t* d, size_t size, WavInfo& info) {
    if (d == nullptr || size < kWavHeaderBytes)
        return false;
    if (std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "WAVEfmt ", 8) != 0 ||
        std::memcmp(d + 36, "data", 4) != 0 || WavGet32(d + 16) != 16 || WavGet16(d + 20) != 1)
        return false;
    info.channels = WavGet16(d + 22);
    info.rate = WavGet32(d + 24);
    info.bits = WavGet16(d + 34);
    info.dataBytes = WavGet32(d + kWavDataLengthAt);
    return info.dataBytes <= size - kWavHeaderBytes;
}
