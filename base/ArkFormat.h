// The .ark resource archive: its header and directory records, shared by the
// reader (ssArchive) and the asset builder's writer (ArkWriter), so both
// encode and decode the same bytes.
//
// Layout, all numbers little-endian:
//   0   u32 0
//   4   u32 258 (format version)
//   8   u32 n, the number of members
//   12  n directory entries of 40 bytes
//   ... member data, anywhere in the file (entries give absolute offsets)
//
// A directory entry: 32 bytes of member name (8-bit, NUL-terminated, matched
// without regard to case), u32 offset of the member's first byte from the
// start of the file, u32 size in bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

constexpr uint32_t kArkMagic = 0;
constexpr uint32_t kArkVersion = 258;
constexpr size_t kArkHeaderSize = 12;
constexpr size_t kArkEntrySize = 40;
constexpr size_t kArkNameSize = 32;  // including the terminator

struct ssArkHeader {
    uint32_t magic = kArkMagic;
    uint32_t version = kArkVersion;
    uint32_t count = 0;
};

struct ssArkEntry {
    char name[kArkNameSize] = {};
    uint32_t offset = 0;
    uint32_t size = 0;
};

inline uint32_t ArkGetU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline void ArkPutU32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

inline void EncodeArkHeader(const ssArkHeader& h, uint8_t out[kArkHeaderSize]) {
    ArkPutU32(out + 0, h.magic);
    ArkPutU32(out + 4, h.version);
    ArkPutU32(out + 8, h.count);
}

inline ssArkHeader DecodeArkHeader(const uint8_t in[kArkHeaderSize]) {
    ssArkHeader h;
    h.magic = ArkGetU32(in + 0);
    h.version = ArkGetU32(in + 4);
    h.count = ArkGetU32(in + 8);
    return h;
}

// The first two words identify an archive.
inline bool ArkHeaderValid(const ssArkHeader& h) {
    return h.magic == kArkMagic && h.version == kArkVersion;
}

inline void EncodeArkEntry(const ssArkEntry& e, uint8_t out[kArkEntrySize]) {
    std::memcpy(out, e.name, kArkNameSize);
    ArkPutU32(out + 32, e.offset);
    ArkPutU32(out + 36, e.size);
}

inline ssArkEntry DecodeArkEntry(const uint8_t in[kArkEntrySize]) {
    ssArkEntry e;
    std::memcpy(e.name, in, kArkNameSize);
    e.offset = ArkGetU32(in + 32);
    e.size = ArkGetU32(in + 36);
    return e;
}

// True when the stored name has its terminator inside the 32 bytes; a name
// without one can never match a request.
inline bool ArkEntryNameTerminated(const ssArkEntry& e) {
    return std::memchr(e.name, 0, kArkNameSize) != nullptr;
}

// Bytes taken by the header and a directory of `count` entries.
inline uint64_t ArkDirectoryEnd(uint32_t count) {
    return kArkHeaderSize + static_cast<uint64_t>(count) * kArkEntrySize;
}

// True when the member's bytes lie inside a file of `fileSize` bytes.
inline bool ArkEntryInside(const ssArkEntry& e, uint64_t fileSize) {
    return static_cast<uint64_t>(e.offset) + e.size <= fileSize;
}
