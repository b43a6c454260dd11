// Reading and writing the fixed records of the image and font files, and
// the writers of whole files used by the asset builder and the tests.
#include "gfx/ImageFormats.h"

#include <cstring>

namespace ssImageFile {

// ---- TGA --------------------------------------------------------------------

bool IsTga(const uint8_t* data, size_t size)
{
    // The size check runs first, so a buffer too short to hold the type byte is refused before
    // that byte is read. Only kTgaRaw and kTgaRle pass; every other image type is treated as not a
    // TGA.
    return size > kTgaOffType && (data[kTgaOffType] == kTgaRaw || data[kTgaOffType] == kTgaRle);
}

// No size is passed in, so the caller must supply at least kTgaHeaderBytes. Only four fields are
// taken, and width and height are read little-endian through GetU16.
TgaHeader ReadTgaHeader(const uint8_t* data)
{
    TgaHeader h;
    h.imageType = data[kTgaOffType];
    h.width = GetU16(data + kTgaOffWidth);
    h.height = GetU16(data + kTgaOffHeight);
    h.bitsPerPixel = data[kTgaOffBits];
    return h;
}

void WriteTgaHeader(const TgaHeader& h, uint8_t* out)
{
    // Zeroing all 18 bytes first leaves the ID length and the colour-map fields at 0, so only the
    // five fields below need writing.
    std::memset(out, 0, kTgaHeaderBytes);
    out[kTgaOffType] = h.imageType;
    PutU16(out + kTgaOffWidth, h.width);
    PutU16(out + kTgaOffHeight, h.height);
    out[kTgaOffBits] = h.bitsPerPixel;
    // Bottom-left origin; the number of alpha bits.
    out[kTgaOffDescriptor] = h.bitsPerPixel == 32 ? 8 : 0;
}

namespace {

// Writes the low bytes of a 0xAARRGGBB word in the order B, G, R, then A only when bytes is 4. For
// 24 bits the alpha byte is dropped. Example: 0x80FF2010 with 4 bytes gives 10 20 FF 80.
void PutPixel(std::vector<uint8_t>& out, uint32_t p, int bytes)
{
    out.push_back(static_cast<uint8_t>(p));
    out.push_back(static_cast<uint8_t>(p >> 8));
    out.push_back(static_cast<uint8_t>(p >> 16));
    if (bytes == 4)
        out.push_back(static_cast<uint8_t>(p >> 24));
}

// One row as run-length packets: runs of two or more equal pixels become
// repeat packets, everything else literal packets; at most 128 pixels each.
void EncodeRleRow(std::vector<uint8_t>& out, const uint32_t* row, int width, int bytes,
                  uint32_t mask)
{
    // Worked row A A A B C C: a repeat packet 0x82 with A, then a literal packet 0x00 with B, then
    // a repeat packet 0x81 with C. The literal stops before B because C C starts a pair.
    int x = 0;
    while (x < width) {
        int run = 1;
        // Pixels are compared under the mask. At 24 bits two pixels that differ only in alpha
        // count as equal, since alpha is never written.
        while (x + run < width && run < 128 && (row[x + run] & mask) == (row[x] & mask))
            ++run;
        if (run >= 2) {
            // The high bit marks a repeat packet and the low 7 bits hold the count minus one. The
            // 128 cap keeps that count within 7 bits.
            out.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
            PutPixel(out, row[x], bytes);
            x += run;
            continue;
        }
        int lit = 1;
        // A literal stops just before any pixel that equals the one after it, leaving that pair to
        // become a repeat packet on the next pass.
        while (x + lit < width && lit < 128 &&
               !(x + lit + 1 < width && (row[x + lit] & mask) == (row[x + lit + 1] & mask)))
            ++lit;
        out.push_back(static_cast<uint8_t>(lit - 1));
        for (int i = 0; i < lit; ++i)
            PutPixel(out, row[x + i], bytes);
        x += lit;
    }
}

}  // namespace

// Returns an empty vector for a non-positive size, a side over 0xFFFF (the header stores u16) or a
// depth other than 24 or 32.
std::vector<uint8_t> EncodeTga(const uint32_t* pixels, int width, int height, int bits, bool rle)
{
    std::vector<uint8_t> out;
    if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF ||
        (bits != 24 && bits != 32))
        return out;
    const int bytes = bits / 8;
    const uint32_t mask = bits == 32 ? 0xFFFFFFFFu : 0x00FFFFFFu;
    TgaHeader h;
    h.imageType = rle ? kTgaRle : kTgaRaw;
    h.width = static_cast<uint16_t>(width);
    h.height = static_cast<uint16_t>(height);
    h.bitsPerPixel = static_cast<uint8_t>(bits);
    // The header fills the first 18 bytes, and pixel bytes are then appended after it with
    // push_back.
    out.resize(kTgaHeaderBytes);
    WriteTgaHeader(h, out.data());
    // This is the raw size. Run-length output can end up smaller or larger, so the reserve only
    // serves as a hint.
    out.reserve(kTgaHeaderBytes + static_cast<size_t>(width) * height * bytes);
    // Input rows are top-down, while the header declares a bottom-left origin, so the last input
    // row is written first.
    for (int y = height - 1; y >= 0; --y) {
        const uint32_t* row = pixels + static_cast<size_t>(y) * width;
        if (rle) {
            EncodeRleRow(out, row, width, bytes, mask);
        } else {
            for (int x = 0; x < width; ++x)
                PutPixel(out, row[x], bytes);
        }
    }
    return out;
}

// ---- Palettised image -----------------------------------------------------------

std::vector<uint8_t> EncodePalettised(const uint32_t* palette, const uint8_t* indices, int width,
                                      int height)
{
    std::vector<uint8_t> out;
    if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF)
        return out;
    const size_t count = static_cast<size_t>(width) * height;
    // Zero-filling leaves the upper halves of the width and height slots, and bytes 12 to 15, at
    // 0. The caller must provide 256 palette words and width x height index bytes.
    out.assign(kPalOffPixels + count, 0);
    PutU32(out.data(), kPalMagic);
    PutU16(out.data() + kPalOffWidth, static_cast<uint32_t>(width));
    PutU16(out.data() + kPalOffHeight, static_cast<uint32_t>(height));
    for (int i = 0; i < 256; ++i)
        PutU32(out.data() + kPalOffPalette + 4 * PalFileEntry(i), palette[i]);
    std::memcpy(out.data() + kPalOffPixels, indices, count);
    return out;
}

// ---- Stored-pixel images ----------------------------------------------------------

bool IsStoredMagic(uint32_t magic)
{
    return magic == kStored32 || magic == kStored16 || magic == kStoredRaw32 ||
           magic == kStoredJpeg;
}

StoredHeader ReadStoredHeader(const uint8_t* data)
{
    StoredHeader h;
    h.magic = GetU32(data);
    // Width and height are read as u16, so the upper halves of their 4-byte slots at 10 and 14 are
    // ignored. The buffer must hold kStoredHeaderBytes.
    h.width = GetU16(data + kStoredOffWidth);
    h.height = GetU16(data + kStoredOffHeight);
    h.alpha = GetU32(data + kStoredOffAlpha);
    return h;
}

void WriteStoredHeader(const StoredHeader& h, uint8_t* out)
{
    // Clearing first leaves bytes 20 to 51, and the upper halves of the size slots, at 0.
    std::memset(out, 0, kStoredHeaderBytes);
    PutU32(out, h.magic);
    PutU16(out + kStoredOffWidth, h.width);
    PutU16(out + kStoredOffHeight, h.height);
    PutU32(out + kStoredOffAlpha, h.alpha);
}

std::vector<uint8_t> EncodeStored(const StoredHeader& h, const void* data, size_t bytes)
{
    std::vector<uint8_t> out;
    // A count no buffer can hold would wrap the file's size below its header.
    if (bytes > out.max_size() - kStoredHeaderBytes)
        return out;
    out.resize(kStoredHeaderBytes + bytes);
    WriteStoredHeader(h, out.data());
    // memcpy runs only when there are bytes, so a null data pointer with a count of 0 is never
    // passed to it.
    if (bytes)
        std::memcpy(out.data() + kStoredHeaderBytes, data, bytes);
    return out;
}

// ---- .fnt ---------------------------------------------------------------------------

bool ReadFntHeader(const uint8_t* data, size_t size, FntHeader& out, size_t& stripOffset)
{
    // Resetting first means a false return leaves a default header, and fields that neither form
    // reads stay zero.
    out = FntHeader{};
    // The magic is checked only when 4 bytes exist. Anything else, including a short buffer or
    // another first word, is read as the older form, which then needs 652 bytes.
    if (size >= 4 && GetU32(data) == kFntMagic) {
        if (size < kFntHeaderBytes)
            return false;
        out.magic = kFntMagic;
        std::memcpy(out.name, data + kFntOffName, kFntNameBytes);
        const uint8_t* f = data + kFntOffFields;
        out.glyphCount = GetU16(f);
        out.reserved0 = GetU16(f + 2);
        out.height = GetU16(f + 4);
        out.rowBytes = GetU16(f + 6);
        out.reserved1 = GetU16(f + 8);
        // There are 256 entries of 4 bytes from offset 142, so the table ends at 1166, inside the
        // 1172-byte header already checked.
        for (int i = 0; i < kFntGlyphs; ++i) {
            out.glyphs[i].x = GetU16(data + kFntOffTable + 4 * i);
            out.glyphs[i].width = GetU16(data + kFntOffTable + 4 * i + 2);
        }
        stripOffset = kFntHeaderBytes;
    } else {
        if (size < kFntOldHeaderBytes)
            return false;
        out.magic = kFntMagicConverted;
        std::memcpy(out.name, data, kFntNameBytes);
        const uint8_t* f = data + kFntOldOffFields;
        out.glyphCount = GetU16(f);
        out.reserved0 = GetU16(f + 2);
        out.height = GetU16(f + 4);
        out.rowBytes = GetU16(f + 6);
        out.reserved1 = GetU16(f + 8);
        // The first 510 bytes of the table: 127 whole entries and the x of
        // the 128th; the rest stays empty.
        uint8_t table[kFntGlyphs * 4] = {};
        // Copying into the zero-filled local means the last entry's width reads 0 instead of
        // reading past the 510 bytes the older form holds.
        std::memcpy(table, data + kFntOldOffTable, kFntOldTableBytes);
        for (int i = 0; i < kFntGlyphs; ++i) {
            out.glyphs[i].x = GetU16(table + 4 * i);
            out.glyphs[i].width = GetU16(table + 4 * i + 2);
        }
        stripOffset = kFntOldHeaderBytes;
    }
    // Forces a terminator even when the file fills all 128 name bytes.
    out.name[kFntNameBytes - 1] = 0;
    return true;
}

void WriteFntHeader(const FntHeader& h, uint8_t* out)
{
    std::memset(out, 0, kFntHeaderBytes);
    // The new magic is always written, whatever h.magic holds, so a converted older font is saved
    // in the new form. Bytes 1166 to 1171 stay zero.
    PutU32(out, kFntMagic);
    std::memcpy(out + kFntOffName, h.name, kFntNameBytes);
    out[kFntOffName + kFntNameBytes - 1] = 0;
    uint8_t* f = out + kFntOffFields;
    PutU16(f, h.glyphCount);
    PutU16(f + 2, h.reserved0);
    PutU16(f + 4, h.height);
    PutU16(f + 6, h.rowBytes);
    PutU16(f + 8, h.reserved1);
    for (int i = 0; i < kFntGlyphs; ++i) {
        PutU16(out + kFntOffTable + 4 * i, h.glyphs[i].x);
        PutU16(out + kFntOffTable + 4 * i + 2, h.glyphs[i].width);
    }
}

std::vector<uint8_t> EncodeFnt(const FntHeader& h, const uint8_t* strip)
{
    // The strip holds rowBytes x height bytes. Example: 300 x 16 gives 4800 bytes after the
    // 1172-byte header, 5972 in all. The caller's strip must be that long, and two u16 values
    // multiplied in size_t cannot overflow.
    const size_t stripBytes = static_cast<size_t>(h.rowBytes) * h.height;
    std::vector<uint8_t> out(kFntHeaderBytes + stripBytes);
    WriteFntHeader(h, out.data());
    if (stripBytes)
        std::memcpy(out.data() + kFntHeaderBytes, strip, stripBytes);
    return out;
}

}  // namespace ssImageFile
