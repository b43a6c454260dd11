// The AVI (RIFF) movie layout: chunk headers, the stream header and format
// records and the index entry, shared by the demuxer (ssAviDemuxer) and the
// asset builder's writer, so both read and write the same bytes.
//
// All numbers are little-endian.
//   file      "RIFF" u32 size "AVI "                      (12 bytes)
//   chunk     fourcc, u32 data size, data padded to an even size
//   list      "LIST" u32 size, fourcc list type, chunks
//   top level LIST "hdrl" (stream headers), LIST "movi" (media chunks),
//             "idx1" (index); anything else is skipped
//   "strh"    the stream header: type at 0 ("vids"/"auds"), handler at 4,
//             scale at 20, rate at 24, length at 32
//   "strf"    video: a 40-byte bitmap header (width at 4, height at 8);
//             audio: an 18-byte wave format (tag 0, channels 2, samples per
//             second 4, block align 12, bits 14)
//   "idx1"    16-byte entries {chunk id, flags (0x10 key frame), offset,
//             size}; the offset is of the chunk header, absolute or counted
//             from the "movi" list type
//   chunk ids two decimal digits of the stream number and "db"/"dc" (video)
//             or "wb" (audio)
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/ArkFormat.h"

constexpr size_t kAviFileHeaderSize = 12;
constexpr size_t kAviChunkHeaderSize = 8;
constexpr size_t kAviListHeaderSize = 12;

// "strh" fields and its usual size.
constexpr size_t kAviStrhType = 0;
constexpr size_t kAviStrhHandler = 4;
constexpr size_t kAviStrhScale = 20;
constexpr size_t kAviStrhRate = 24;
constexpr size_t kAviStrhLength = 32;
constexpr size_t kAviStrhMinSize = 36;  // every field read lies below
constexpr size_t kAviStrhSize = 56;

// "strf" of a video stream: the bitmap header.
constexpr size_t kAviBitmapHeaderSize = 40;
constexpr size_t kAviBitmapWidth = 4;
constexpr size_t kAviBitmapHeight = 8;
constexpr size_t kAviBitmapPlanes = 12;
constexpr size_t kAviBitmapBitCount = 14;
constexpr size_t kAviBitmapCompression = 16;
constexpr size_t kAviBitmapImageSize = 20;

// "strf" of an audio stream: the wave format.
constexpr size_t kAviWaveFormatSize = 18;
constexpr size_t kAviWaveTag = 0;
constexpr size_t kAviWaveChannels = 2;
constexpr size_t kAviWaveRate = 4;
constexpr size_t kAviWaveBlockAlign = 12;
constexpr size_t kAviWaveBits = 14;

// "avih", the main header the writer puts first in "hdrl".
constexpr size_t kAviMainHeaderSize = 56;

// "idx1" entries.
constexpr size_t kAviIndexEntrySize = 16;
constexpr uint32_t kAviKeyFrame = 0x10;

inline uint16_t AviGetU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t AviGetU32(const uint8_t* p) { return ArkGetU32(p); }
inline void AviPutU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void AviPutU32(uint8_t* p, uint32_t v) { ArkPutU32(p, v); }

inline bool AviIdIs(const uint8_t* p, const char* fourcc) { return std::memcmp(p, fourcc, 4) == 0; }

// The media chunk id of a stream: two decimal digits and a two-letter kind
// ("db", "dc", "wb").
inline void AviChunkId(char out[4], uint32_t stream, const char* kind) {
    out[0] = static_cast<char>('0' + stream / 10 % 10);
    out[1] = static_cast<char>('0' + stream % 10);
    out[2] = kind[0];
    out[3] = kind[1];
}
