// Video decoders of the movie player. ssVideoDecoder is the interface and
// the null decoder (it draws black); ssVP3Decoder decodes VP3 frames and
// converts each into the display's 16-bit render target, centred, turned by
// the display's rotation and, on large RGB565 screens, doubled.
#pragma once

#include <cstdint>

#include "gfx/ssGfxTypes.h"
#include "media/ssColorConvert.h"

class ssDisplay;
class ssTexture;
struct ssVp3Instance;

class ssVideoDecoder {
public:
    ssVideoDecoder();
    virtual ~ssVideoDecoder();
    ssVideoDecoder(const ssVideoDecoder&) = delete;
    ssVideoDecoder& operator=(const ssVideoDecoder&) = delete;

    // Stores them; 0, or -1 when the decoder cannot be created.
    virtual int Init(ssDisplay* display, int width, int height);
    // Decodes one compressed frame of `size` bytes.
    virtual void Decode(const ssRect* dest, const ssRect* source, const uint8_t* data,
                        uint32_t size);
    // Shows the last decoded frame on the render target.
    virtual void DrawToScreen(const ssRect* dest, const ssRect* source, const uint8_t* data,
                              uint32_t size);
    // Converts the last decoded frame into a 16-bit image.
    virtual void DrawToImage(const ssRect* dest, const ssRect* source, ssTexture* image);
    virtual int Spare();

    ssDisplay* m_Display = nullptr;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
};

class ssVP3Decoder : public ssVideoDecoder {
public:
    ssVP3Decoder();
    ~ssVP3Decoder() override;

    int Init(ssDisplay* display, int width, int height) override;
    void Decode(const ssRect* dest, const ssRect* source, const uint8_t* data,
                uint32_t size) override;
    void DrawToScreen(const ssRect* dest, const ssRect* source, const uint8_t* data,
                      uint32_t size) override;
    void DrawToImage(const ssRect* dest, const ssRect* source, ssTexture* image) override;
    int Spare() override;

    // The planes of the last decoded frame; false before the first.
    bool GetPlanes(YuvPlanes& planes);

    ssVp3Instance* m_Instance = nullptr;
    uint8_t m_DoubleSize = 0;
};

// True when a movie's video handler names the VP3 codec ("vp31", any case).
bool IsVp3Handler(const char* handler);
