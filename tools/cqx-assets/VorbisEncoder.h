// Ogg Vorbis encoding for the asset builder's soundtracks (libvorbisenc;
// never linked into a program with the game's integer decoder).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Raised whenever EncodeVorbis writes other bytes for the same samples and
// settings; every cache key of encoded sound includes it.
constexpr uint32_t kVorbisEncoderVersion = 1;

// Encodes interleaved samples (-1..1), `channels` to a frame, at `rate` Hz
// with VBR `quality` (-0.1..1) into a whole Ogg file. The fixed `serial`
// keeps the bytes the same from build to build. `title` goes into the
// comments. Empty on failure.
std::vector<uint8_t> EncodeVorbis(const std::vector<float>& samples, int channels, int rate, float quality,
                                  int serial, const std::string& title);
