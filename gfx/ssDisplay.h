// ssDisplay: the renderer interface every drawing part of the game works
// through. 2-D fills, blits and text on the frame buffer; the texture and
// font caches; a 16.16 vector and matrix library; vertex buffers, transforms,
// outcodes and polygon clipping; primitive drawing (done by the concrete
// 16-bit device, ssDisplayS16).
//
// Two coordinate systems: the physical frame (m_Width x m_Height, as the
// device delivers it) and the logical screen callers draw on (m_VWidth x
// m_VHeight, always landscape). m_Rotate (0-3 quarter turns) maps logical to
// physical; every 2-D operation maps its rectangles and points by it and the
// 3-D pipeline turns clip coordinates, so callers never see the rotation.
#pragma once

#include <cstdint>

#include "gfx/ssGfxTypes.h"

class ssTexture;
class ssFont;
class ssArchive;
class ssFileStream;
class ssDisplay;

// Loaders of images and fonts. The texture and font code installs them with
// ssDisplay::SetMediaLoaders; until it has, every texture or font load fails
// as if the file could not be read. Any entry may be null.
struct ssMediaLoaders {
    // A new texture that converts to `bitsPerPixel`, holding one reference.
    ssTexture* (*newTexture)(ssDisplay* display, int bitsPerPixel);
    // Loads the image from the stream in `format`; returns the image result
    // (0, 0x80000000, or an error code with the top bit set).
    uint32_t (*loadTexture)(ssTexture* texture, ssFileStream* stream, int format);
    void (*rotateTexture)(ssTexture* texture, int rotate);
    void (*resampleTexture)(ssTexture* texture, int fromW, int fromH, int toW, int toH);
    void (*deleteTexture)(ssTexture* texture);
    // A new font bound to the display (used by the base CreateFont).
    ssFont* (*newFont)(ssDisplay* display, int bitsPerPixel);
    // Loads a .fnt stream at the given scale; closes the stream (the caller
    // deletes it). Returns false when the font cannot be read.
    bool (*loadFont)(ssFont* font, ssFileStream* stream, float xScale, float yScale);
    // The 8-bit name stored in the font's header.
    const char* (*fontName)(const ssFont* font);
    void (*deleteFont)(ssFont* font);
};

// One entry of the texture or font cache: the object, its three key strings
// (texture cache) and its reference count.
struct ssTextureCacheEntry {
    ssTexture* texture;
    char16_t* name;
    char16_t* folder;
    char16_t* archive;
    uint32_t refs;
};

struct ssFontCacheEntry {
    ssFont* font;
    uint32_t refs;
};

// Screen = ndc * half + half.
struct ssViewportMapping {
    int32_t halfWidth;      // integers
    int32_t halfHeight;
    int32_t halfWidthFx;    // 16.16
    int32_t halfHeightFx;
};

constexpr int ssClipStackSize = 16;
constexpr int ssMaxTextureStages = 8;
constexpr int ssShadeParamsBytes = 332;
// Clippers: at most 34 output vertices; each clipper adds at most two
// vertices per plane (five planes), written after the caller's input, so the
// caller's array needs room for count + ssClipMaxAdded vertices.
constexpr int ssClipMaxVertices = 34;
constexpr int ssClipMaxAdded = 10;
constexpr int ssClipMaxInput = ssClipMaxVertices - ssClipMaxAdded;

// Transform slots.
enum : int {
    ssTransformWorld = 0,
    ssTransformView = 1,
    ssTransformProjection = 2,
    ssTransformWorldViewProj = 3,
};

constexpr uint32_t ssResultNotFound = 0x80000005;     // LoadTexture: no file
constexpr uint32_t ssResultUnknownBuffer = 0x80000000;

class ssDisplay {
public:
    ssDisplay();

    // ---- Virtual operations, in slot order --------------------------------
    virtual ~ssDisplay();                                                           // 1
    virtual int Init(void* window, int width, int height, int bitsPerPixel,
                     void* deviceWindow);                                           // 2
    virtual void OnTextureRelease(ssTexture* texture);                              // 3
    virtual ssFont* CreateFont();                                                   // 4
    virtual int DeviceOpen(void* deviceWindow);                                     // 5
    virtual int DeviceClose();                                                      // 6
    virtual void Clear();                                                           // 7
    virtual void BeginDraw();                                                       // 8
    virtual void EndDraw();                                                         // 9
    virtual void Flip();                                                            // 10
    virtual void FillStipple(uint16_t* surface, const ssRect* rect, uint32_t colourPair,
                             int pitch);                                            // 11
    virtual void FillRectNorm(const ssRect* normRect, int mode, uint32_t colour);   // 12
    virtual void FillRect(const ssRect* rect, int mode, uint32_t colour);           // 13
    virtual void FillTriangle(const ssPoint* points, int reserved, uint32_t colour); // 14
    virtual void Blit(ssTexture* texture, const ssRect* dstRect, const ssRect* srcRect,
                      int keyed);                                                   // 15
    virtual int OnTextureLoad(ssTexture* texture);                                  // 16
    virtual int Reserved16();                                                       // 17

    // Vector and matrix library (16.16). Output first; output and input may
    // be the same object unless stated.
    virtual void TransformVector(ssVector* out, const ssMatrix* m, const ssVector* v);    // 18
    // out must not be a or b.
    virtual void MatrixMultiply(ssMatrix* out, const ssMatrix* a, const ssMatrix* b);     // 19
    virtual void VectorCross(ssVector* out, const ssVector* a, const ssVector* b);        // 20
    // Raw 32-bit products, no 16.16 shift (wraps).
    virtual int32_t VectorDot(const ssVector* a, const ssVector* b);                      // 21
    virtual void VectorNormalize(ssVector* out, const ssVector* in);                      // 22
    // out must not be in.
    virtual void MatrixTranspose(ssMatrix* out, const ssMatrix* in);                      // 23
    virtual void MatrixInvertRigid(ssMatrix* out, const ssMatrix* in);                    // 24
    virtual void VectorAdd(ssVector* out, const ssVector* a, const ssVector* b);          // 25
    virtual void VectorSubtract(ssVector* out, const ssVector* a, const ssVector* b);     // 26
    virtual void VectorMultiply(ssVector* out, const ssVector* a, const ssVector* b);     // 27
    virtual void VectorScale(ssVector* out, const ssVector* v, int32_t s);                // 28
    virtual void MatrixTranslate(ssMatrix* out, const ssMatrix* in, const ssVector* v);   // 29
    virtual void VectorCopy(ssVector* out, const ssVector* in);                           // 30
    virtual void MatrixCopy(ssMatrix* out, const ssMatrix* in);                           // 31
    virtual void MatrixIdentity(ssMatrix* out);                                           // 32
    // Angles in 16.16 radians.
    virtual void MatrixRotateZ(ssMatrix* out, const ssMatrix* in, int32_t angle);         // 33
    virtual void MatrixRotateX(ssMatrix* out, const ssMatrix* in, int32_t angle);         // 34
    virtual void MatrixRotateY(ssMatrix* out, const ssMatrix* in, int32_t angle);         // 35
    // out = Rz * Rx * Ry * in; `in` is left holding Rx * Ry * in.
    virtual void MatrixRotateXYZ(ssMatrix* out, ssMatrix* in, const ssVector* angles);    // 36
    virtual void VectorClamp(ssVector* out, const ssVector* in, int32_t lo, int32_t hi);  // 37
    virtual void LookTowards(ssMatrix* out, const ssVector* eye, const ssVector* direction,
                             const ssVector* up);                                         // 38
    virtual void LookTowardsRotated(ssMatrix* out, const ssVector* eye,
                                    const ssVector* direction, const ssVector* up,
                                    const ssVector* angles);                              // 39
    virtual void Reserved39();                                                            // 40
    virtual void Reserved40();                                                            // 41
    virtual void Reserved41();                                                            // 42
    virtual void BuildViewportProjection(ssMatrix* out, int32_t focal, int32_t xScale,
                                         int32_t yScale, int32_t xOffset, int32_t yOffset,
                                         int32_t zMin, int32_t zMax, int32_t nearZ,
                                         int32_t farZ);                                   // 43
    virtual void SetPerspective(float fov, int* focal);                                   // 44
    virtual void MatrixPerspective(ssMatrix* out, float fov, float aspect, float nearZ,
                                   float farZ, int* focal);                               // 45
    virtual void ProjectVector(ssVector* out, const ssMatrix* m, const ssVector* v);      // 46
    virtual void LookAt(ssMatrix* out, const ssVector* eye, const ssVector* target,
                        const ssVector* up);                                              // 47

    // Vertex pipeline.
    virtual int CreateVertexBuffer(uint32_t count, uint32_t reserved, uint32_t type,
                                   uint32_t reserved2, ssVertexBuffer** buffer);          // 48
    virtual uint32_t ResizeVertexBuffer(ssVertexBuffer* buffer, uint32_t count);          // 49
    virtual int LockVertexBuffer(ssVertexBuffer* buffer, uint32_t reserved,
                                 ssScreenVertex** data);                                  // 50
    virtual int SetVertexBufferKey(ssVertexBuffer* buffer, const void* key);              // 51
    virtual int ReleaseVertexBuffers();                                                   // 52
    virtual ssScreenVertex* FindVertexBuffer(const void* key, ssVertexBuffer** buffer);   // 53
    virtual int TransformVertexArray(ssScreenVertex* out, const ssVertex* in, int count,
                                     const ssMatrix* matrix);                             // 54
    virtual int ProcessVertices(const ssVertex* in, int count, const ssMatrix* matrix);   // 55
    virtual int SetVertexFormat(uint32_t word);                                           // 56
    virtual int SetStreamSource(uint32_t stream, const void* data, uint32_t stride);      // 57
    virtual int SetIndices(const void* data, uint32_t count);                             // 58
    virtual int SetShadeParams(const void* block);                                        // 59
    virtual int SetTexture(int stage, ssTexture* texture);                                // 60
    virtual int DrawIndexedPrimitive(int kind, int firstVertex, int vertexCount,
                                     int firstIndex, int primCount);                      // 61
    virtual int DrawPrimitive(int kind, int mode, const ssVertex* vertices, int count,
                              const void* records, int primCount, int transform,
                              ssVertexBuffer* vertexBuffer);                              // 62
    virtual int SetTransform(int which, const ssMatrix* matrix);                          // 63
    // Returns the written w record (64-bit, 32 fraction bits) or null.
    virtual int64_t* ProjectPoint(const ssVector* v, int32_t* sx, int32_t* sy, int32_t* sz,
                                  int64_t* w, const ssMatrix* matrix);                    // 64
    virtual int ProjectPolygon(const ssVertex* vertices, int count, int reserved,
                               int clipCount, ssPoint* points);                           // 65
    virtual void UpdateTransforms();                                                      // 66
    virtual void DrawTriangle(const ssScreenVertex* a, const ssScreenVertex* b,
                              const ssScreenVertex* c);                                   // 67
    // Clippers: `vertices` holds `count` records followed by room for
    // ssClipMaxAdded more; *out receives the list of output vertex pointers
    // (valid until the next clip); the result is the output count.
    virtual int ClipPolygonScreen(ssScreenVertex*** out, ssScreenVertex* vertices,
                                  int count);                                             // 68
    virtual int ClipPolygonHomogeneous(ssScreenVertex*** out, ssScreenVertex* vertices,
                                       int count);                                        // 69
    virtual int ClipPolygonNear(ssScreenVertex*** out, ssScreenVertex* vertices,
                                int count);                                               // 70
    virtual uint32_t OutcodeX(const ssScreenVertex* v);                                   // 71
    virtual uint32_t OutcodeY(const ssScreenVertex* v);                                   // 72
    virtual uint32_t OutcodeScreenX(const ssScreenVertex* v);                             // 73
    virtual uint32_t OutcodeScreenY(const ssScreenVertex* v);                             // 74
    virtual uint32_t OutcodeFar(const ssScreenVertex* v);                                 // 75
    virtual uint32_t OutcodeScreen(const ssScreenVertex* v);                              // 76
    virtual uint32_t MakeColor(int r, int g, int b);                                      // 77
    virtual void OnTextureUpdate(ssTexture* texture);                                     // 78
    virtual int Reserved78();                                                             // 79
    virtual void Reserved79();                                                            // 80
    virtual int Reserved80();                                                             // 81

    // ---- Other operations --------------------------------------------------
    static void SetMediaLoaders(const ssMediaLoaders* loaders);
    static const ssMediaLoaders* MediaLoaders();

    // Texture cache. Format 0 is the default format.
    ssTexture* LoadTexture(const char16_t* name, const char16_t* folder,
                           const char16_t* archive, int format, int rotate, int rescale);
    // Remaining references.
    int ReleaseTexture(ssTexture* texture);
    // Font cache.
    ssFont* LoadFont(const char16_t* name, const char16_t* folder, const char16_t* archive);
    int ReleaseFont(ssFont* font);
    ssFont* GetDefaultFont();

    uint32_t ConvertColor(uint32_t colour) const;
    uint32_t ConvertColorBack(uint32_t pixel) const;

    // Logical to physical, right and bottom inclusive.
    void RotateRect(ssRect* out, const ssRect* rect) const;
    // Logical to physical, right and bottom exclusive (the fills).
    void RotateRectExclusive(ssRect* out, const ssRect* rect) const;
    // A logical pixel to the physical one.
    ssPoint RotatePoint(int32_t x, int32_t y) const;
    // 16.16 rectangle of the logical screen to pixels.
    void NormRectToPixels(ssRect* out, const ssRect* normRect, int rotate) const;

    // Clip stack of 16 physical rectangles.
    void PushClipRect(const ssRect* rect);
    void PopClipRect();
    const ssRect* GetClipRect() const;

    static void SetIdentity(ssMatrix* m);

    // Text (gfx/Text.cpp). MeasureText: the incoming *width is the wrap
    // width; returns the last line's width and the total height.
    void MeasureText(ssFont* font, const char16_t* text, int* width, int* height, int wrap);
    // The height of text word-wrapped, as the wrapped drawing lays it out,
    // within `width` pixels: its lines, the font's spacing between them.
    int WrappedTextHeight(ssFont* font, const char16_t* text, int width);
    // Width and height as 16.16 fractions of the logical screen.
    void MeasureTextNorm(ssFont* font, const char16_t* text, int* width, int* height);
    // Logical pixels; `length` limits the wrapped forms; colours are
    // surface pixels; `clip` is logical (or null for the current clip).
    void DrawText(ssFont* font, int x, int y, const char16_t* text, int length, uint32_t colour,
                  uint32_t backColour, uint32_t shadowColour, int fillBack, int shadow,
                  int hidden, int reserved, const ssRect* clip, int wrapped, int centred);
    // x and y as 16.16 fractions of the logical screen.
    void DrawTextNorm(ssFont* font, int32_t nx, int32_t ny, const char16_t* text, int length,
                      uint32_t colour, uint32_t backColour, uint32_t shadowColour, int fillBack,
                      int shadow, int hidden, int reserved, const ssRect* clip, int wrapped,
                      int centred);
    // Word-wrapped text at a physical position inside a physical clip
    // (null: the current clip), lines centred when asked. The rotated form
    // lays the words along the frame's y axis.
    void DrawTextWrapped(ssFont* font, int x, int y, const char16_t* text, int length,
                         uint32_t colour, uint32_t backColour, int fillBack, const ssRect* clip,
                         int centred, int mirrored);
    void DrawTextWrappedRotated(ssFont* font, int x, int y, const char16_t* text, int length,
                                uint32_t colour, uint32_t backColour, int fillBack,
                                const ssRect* clip, int centred, int mirrored);

    // Bits per pixel of the surface.
    int BitsPerPixel() const { return m_Bpp; }

    // ---- State --------------------------------------------------------------
    uint32_t m_UiUnit = 4;
    uint32_t m_LastTextureResult = 0;
    uint32_t m_FontCount = 0;
    ssFontCacheEntry* m_Fonts = nullptr;
    uint32_t m_TextureCount = 0;
    ssTextureCacheEntry* m_Textures = nullptr;
    void* m_DeviceWindow = nullptr;
    // Render target.
    void* m_RenderPixels = nullptr;
    int32_t m_RenderPitch = 0;          // bytes per row
    int32_t m_RenderBpp = 16;           // 16, or 8 for the 8-bit buffer
    int32_t m_RenderWidth = 0;
    int32_t m_RenderHeight = 0;
    int32_t m_DesignWidth = 320;
    int32_t m_DesignHeight = 240;
    void* m_Window = nullptr;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Bpp = 16;
    int32_t m_RotatedFrame = 0;
    int32_t m_Rotate = 0;
    int32_t m_VWidth = 0;
    int32_t m_VHeight = 0;
    ssRect m_Viewport = {0, 0, 0, 0};
    ssViewportMapping m_ViewMap = {0, 0, 0, 0};
    int32_t m_FrameRowBytes = 0;
    char16_t m_ResourceRoot[257] = {};
    float m_XScale = 1.0f;
    float m_YScale = 1.0f;
    ssClipVolume m_ClipVolume = {-ssFxOne, ssFxOne, -ssFxOne, ssFxOne, 0, ssFxOne};
    uint16_t m_ClipIndices[ssClipMaxVertices] = {};
    int32_t m_ClipIndexCount = 0;
    ssScreenVertex* m_ProcessedVertices = nullptr;
    ssScreenVertex* m_DefaultVertex = nullptr;
    ssVertexBuffer** m_VertexBuffers = nullptr;
    uint32_t m_VertexBufferCount = 0;
    ssArchive* m_Archive = nullptr;
    int32_t m_DefaultTextureFormat = ssTexFmtSurface;
    ssStreamState m_Stream = {};
    ssTexture* m_StageTextures[ssMaxTextureStages] = {};
    uint8_t m_ShadeParams[ssShadeParamsBytes] = {};
    ssMatrix m_Transforms[4] = {};
    ssMatrix m_ViewProjection = {};
    bool m_TransformsValid = false;
    ssTexture* m_CurrentTexture = nullptr;
    int32_t m_UWrapMask = 0;
    int32_t m_VWrapMask = 0;
    int32_t m_ClipIndex = 0;
    ssRect m_ClipStack[ssClipStackSize] = {};
    // Current clip rectangle in 16.16 physical pixels.
    int32_t m_ClipLeft = 0;
    int32_t m_ClipTop = 0;
    int32_t m_ClipRight = 0;
    int32_t m_ClipBottom = 0;

protected:
    // Shared scheme of the three clippers; see ssDisplayPipeline.cpp.
    int ClipPolygon(ssScreenVertex*** out, ssScreenVertex* vertices, int count, int flavour);
    // Projects a clipped vertex (1/w, x/w, y/w, z/w); false when w is 0.
    static bool ProjectClipVertex(ssScreenVertex* v);

    ssScreenVertex* m_ClipOut[ssClipMaxVertices + 1] = {};

private:
    ssDisplay(const ssDisplay&) = delete;
    ssDisplay& operator=(const ssDisplay&) = delete;
};
