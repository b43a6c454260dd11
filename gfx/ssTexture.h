// ssTexture: the in-memory image of the engine. A pixel array in one of the
// texture formats (gfx/ssGfxTypes.h), its size, an optional palette and the
// cache keys under which the display keeps it. Images are read from a
// stream (TGA, the palettised image, the stored-pixel images, JPEG),
// converted straight into the requested format, and may be turned by
// quarter turns and rescaled on load.
#pragma once

#include <cstddef>
#include <cstdint>

class ssStream;

// Results of loading an image.
constexpr uint32_t ssImageOk = 0;
constexpr uint32_t ssImageStored = 0x80000000u;     // a stored form taken unchanged
constexpr uint32_t ssImageNoFileMemory = 0x80000001u;
constexpr uint32_t ssImageBadData = 0x80000002u;     // undecodable JPEG or damaged file
constexpr uint32_t ssImageNoPixelMemory = 0x80000004u;

// Source kinds of ssTexture::CreateFromPixels.
enum : int {
    ssSourceRgb565 = 4,     // 2 bytes a pixel (a JPEG decoded to 16 bits)
    ssSourceBgr24 = 5,      // bytes B, G, R
    ssSourceArgb32 = 6,     // words 0xAARRGGBB
};

class ssTexture {
public:
    // `targetBits`: the display's bits per pixel (16, 12 or 32); 12 makes
    // surface pixels RGB444.
    explicit ssTexture(int targetBits = 16);
    ~ssTexture();

    int AddRef();
    // Drops a reference (never below 0); returns the count.
    int Release();

    // Reads the whole stream and decodes it into `format` (never 0: the
    // caller resolves the default). Returns an image result.
    uint32_t LoadFromStream(ssStream* stream, int reserved, int format);
    // The same from bytes in memory.
    uint32_t LoadFromMemory(const uint8_t* data, size_t size, int format);

    // Sets the format and every size field and converts `data` (rows
    // `pitch` bytes apart) into the format. 0, or ssImageNoPixelMemory (also
    // for a format or size it cannot hold).
    uint32_t CreateFromPixels(int sourceKind, int format, const void* data,
                              const uint32_t* palette, int width, int height, int pitch);

    // Turns the pixels by `rotation` quarter turns (the logical-to-frame
    // rotation of the display).
    void Rotate(int rotation);
    // Rescales by toWidth / fromWidth and toHeight / fromHeight, bilinear.
    void Resample(int fromWidth, int fromHeight, int toWidth, int toHeight);

    // floor(log2(v)), 0 below 2.
    static int IntLog2(uint32_t v);

    int BytesPerPixel() const;
    bool Is444() const { return m_TargetBpp == 12; }
    // Frees the pixels (unless external) and the palette.
    void FreePixels();

    // ---- State ------------------------------------------------------------
    uint8_t* m_Pixels = nullptr;            // rows packed: width x bytes per pixel
    char16_t* m_Name = nullptr;             // cache keys (empty until cached)
    char16_t* m_Folder = nullptr;
    char16_t* m_Archive = nullptr;
    uint32_t* m_Palette = nullptr;          // 256 entries, format 1 only
    int32_t m_LastResult = -1;
    uint16_t m_Format = 0;
    uint16_t m_Width = 0;                   // as stored (after turning and rescaling)
    uint16_t m_Height = 0;
    uint16_t m_LoadedWidth = 0;             // logical size (follows rescaling)
    uint16_t m_LoadedHeight = 0;
    uint16_t m_DecodedWidth = 0;            // size as decoded from the file
    uint16_t m_DecodedHeight = 0;
    int32_t m_Log2Width = 0;
    int32_t m_RefCount = 0;
    uint8_t m_HasAlpha = 0;
    uint8_t m_Turned = 0;
    int32_t m_TargetBpp = 16;
    uint8_t m_ExternalPixels = 0;

private:
    uint32_t LoadTga(const uint8_t* data, size_t size, int format);
    uint32_t LoadPalettised(const uint8_t* data, size_t size);
    uint32_t LoadStored(const uint8_t* data, size_t size, int format);
    uint32_t LoadJpegData(const uint8_t* data, size_t size, int format);
    void SetSize(int width, int height);

    ssTexture(const ssTexture&) = delete;
    ssTexture& operator=(const ssTexture&) = delete;
};

// Decodes a JPEG held in memory into a new pixel buffer (free it with
// delete[]): 2 bytes a pixel for formats 4 and 7, 4 bytes for 6, 8, 9 and
// 11. Null for any other format or when the data cannot be decoded (the
// library's message goes to the trace log).
uint8_t* LoadJpeg(const uint8_t* data, size_t size, int* width, int* height, int* pitch,
                  int format);
