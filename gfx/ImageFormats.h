// Layouts of the image and font files the game reads: TGA (raw and
// run-length, 24 and 32 bits), the palettised image, the stored-pixel
// images and the ".fnt" bitmap font (both forms). The loaders in gfx/ and
// the writers of the asset builder both go through these definitions, so a
// field can only ever move in one place. Every record is read and written
// field by field, little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ssImageFile {

// ---- Little-endian fields -------------------------------------------------

inline uint16_t GetU16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t GetU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline void PutU16(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutU32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// Largest image any loader accepts (pixels), so that a damaged size field
// can never ask for gigabytes.
constexpr uint32_t kMaxImagePixels = 4096u * 4096u;

// ---- TGA --------------------------------------------------------------------
// Offset 2: image type; 12: width; 14: height; 16: bits per pixel; pixels
// from 18, B, G, R (and A), rows bottom-up. The loader does not read the ID
// length, colour map or descriptor; the writer sets them to 0 (ID, map) and
// to a bottom-left origin with 0 or 8 alpha bits.
constexpr size_t kTgaHeaderBytes = 18;
constexpr uint8_t kTgaRaw = 2;
constexpr uint8_t kTgaRle = 10;
constexpr size_t kTgaOffType = 2;
constexpr size_t kTgaOffWidth = 12;
constexpr size_t kTgaOffHeight = 14;
constexpr size_t kTgaOffBits = 16;
constexpr size_t kTgaOffDescriptor = 17;

struct TgaHeader {
    uint8_t imageType = kTgaRaw;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t bitsPerPixel = 24;
};

// True when the data starts like a TGA the loader reads (type 2 or 10).
bool IsTga(const uint8_t* data, size_t size);
TgaHeader ReadTgaHeader(const uint8_t* data);       // needs kTgaHeaderBytes
void WriteTgaHeader(const TgaHeader& h, uint8_t* out);  // writes kTgaHeaderBytes

// ---- Palettised image ---------------------------------------------------------
// 0: magic; 4: width; 8: height; 16: 256 palette entries of 4 bytes, in
// blocks of 32 with entries 8-15 and 16-23 exchanged; 1040: indices, rows
// top-down.
constexpr uint32_t kPalMagic = 0x0CAAD001u;
constexpr size_t kPalOffWidth = 4;
constexpr size_t kPalOffHeight = 8;
constexpr size_t kPalOffPalette = 16;
constexpr size_t kPalPaletteBytes = 1024;
constexpr size_t kPalOffPixels = 1040;

// The file's position of palette entry `entry` (and the reverse: the
// exchange is its own inverse).
constexpr int PalFileEntry(int entry)
{
    const int inBlock = entry & 31;
    if (inBlock >= 8 && inBlock < 16)
        return entry + 8;
    if (inBlock >= 16 && inBlock < 24)
        return entry - 8;
    return entry;
}

// ---- Stored-pixel images --------------------------------------------------------
// 0: magic; 8: width; 12: height; 16: 4 when the pixels carry alpha;
// pixel data from 52.
constexpr uint32_t kStored32 = 0xABCD0001u;     // u32 0xAARRGGBB: format 12 / 13
constexpr uint32_t kStored16 = 0xABCD0002u;     // u16: ARGB4444 (11) / surface (7)
constexpr uint32_t kStoredRaw32 = 0xABCD0003u;  // u32: format 16
constexpr uint32_t kStoredJpeg = 0xABCD0004u;   // a JPEG stream
constexpr size_t kStoredHeaderBytes = 52;
constexpr size_t kStoredOffWidth = 8;
constexpr size_t kStoredOffHeight = 12;
constexpr size_t kStoredOffAlpha = 16;
constexpr uint32_t kStoredAlphaFlag = 4;

struct StoredHeader {
    uint32_t magic = kStored32;
    uint16_t width = 0;
    uint16_t height = 0;
    uint32_t alpha = 0;     // kStoredAlphaFlag, or 0 for opaque
};

bool IsStoredMagic(uint32_t magic);
StoredHeader ReadStoredHeader(const uint8_t* data);       // needs kStoredHeaderBytes
void WriteStoredHeader(const StoredHeader& h, uint8_t* out);

// ---- .fnt bitmap font -------------------------------------------------------------
// New form: 0 magic 257; 4 name (128 bytes, NUL-terminated); 132 glyph
// count; 134 reserved; 136 glyph height; 138 strip row bytes; 140 reserved;
// 142 glyph table, 256 entries {u16 x, u16 width} for characters 32-287;
// 1166 reserved; 1172 the strip, one coverage byte a pixel, rows top-down.
// Older form (no magic): name at 0, the five u16 fields at 128, the first
// 510 bytes of the glyph table at 138, the strip at 652.
constexpr uint32_t kFntMagic = 257;
constexpr uint32_t kFntMagicConverted = 256;    // an older file, converted on load
constexpr size_t kFntNameBytes = 128;
constexpr int kFntGlyphs = 256;
constexpr int kFntFirstChar = 32;
constexpr size_t kFntOffName = 4;
constexpr size_t kFntOffFields = 132;
constexpr size_t kFntOffTable = 142;
constexpr size_t kFntHeaderBytes = 1172;
constexpr size_t kFntOldOffFields = 128;
constexpr size_t kFntOldOffTable = 138;
constexpr size_t kFntOldTableBytes = 510;
constexpr size_t kFntOldHeaderBytes = 652;
// Sizes the loader accepts.
constexpr int kFntMaxHeight = 255;

struct FntGlyph {
    uint16_t x = 0;
    uint16_t width = 0;
};

struct FntHeader {
    uint32_t magic = kFntMagic;
    char name[kFntNameBytes] = {};
    uint16_t glyphCount = 0;
    uint16_t reserved0 = 0;
    uint16_t height = 0;
    uint16_t rowBytes = 0;
    uint16_t reserved1 = 0;
    FntGlyph glyphs[kFntGlyphs] = {};
};

// Reads either form. `stripOffset` receives where the strip starts. False
// when the data is shorter than the header it claims.
bool ReadFntHeader(const uint8_t* data, size_t size, FntHeader& out, size_t& stripOffset);
// Writes the new form's header (kFntHeaderBytes).
void WriteFntHeader(const FntHeader& h, uint8_t* out);

// ---- Whole files ------------------------------------------------------------------
// Pixels given to the writers are 0xAARRGGBB words, rows top-down.

// A TGA of 24 or 32 bits, raw or run-length. Rows are written bottom-up.
std::vector<uint8_t> EncodeTga(const uint32_t* pixels, int width, int height, int bits, bool rle);
// A palettised image; `palette` holds the 256 entries in their natural
// order (the writer exchanges them as the file wants them).
std::vector<uint8_t> EncodePalettised(const uint32_t* palette, const uint8_t* indices, int width,
                                      int height);
// A stored-pixel image: the header and the pixel bytes as given; empty if
// `bytes` is more than any buffer can hold.
std::vector<uint8_t> EncodeStored(const StoredHeader& h, const void* data, size_t bytes);
// A font in the new form; the strip is rowBytes x height bytes.
std::vector<uint8_t> EncodeFnt(const FntHeader& h, const uint8_t* strip);

}  // namespace ssImageFile
