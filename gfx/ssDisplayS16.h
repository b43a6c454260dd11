// ssDisplayS16: the 16-bit display device. A software frame buffer of RGB565
// pixels (RGB444 on 12-bit screens) presented in one of three ways chosen
// once per device: GDI (a DIB and a blit), RAW (copying into the raw frame
// buffer) or GAPI (the Game API frame buffer, copying only changed words).
// Its rasteriser draws flat and textured polygons, lines and perspective
// quads; its blits copy and stretch images.
//
// The pixel work itself lives in namespace s16 as free functions over a
// plain surface description, so it can be driven and measured without a
// device; the class maps its state onto them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/Blend.h"
#include "gfx/ssDisplay.h"
#include "gfx/ssGfxTypes.h"

namespace s16 {

// A render target: `width` x `height` pixels of `bits` (16 or 8) bits,
// rows `pitch` bytes apart. The rasteriser stops spans at `clipRight` and
// rows at `clipBottom` (whole pixels, exclusive, never beyond the surface);
// nothing is ever written outside the surface.
// Pixels a frame has already drawn for good, one bit each. While marking,
// every opaque textured or flat span sets its bits; while drawing under,
// polygon spans and lines leave the set pixels as they are, and a polygon
// whose box lies wholly on set pixels is not walked at all. Nothing else
// (fills, blits, text, perspective quads) looks at it, so only polygons
// and lines may be drawn under.
enum : int { kCoverOff = 0, kCoverMark = 1, kCoverUnder = 2 };
struct Cover {
    uint64_t* bits = nullptr;   // `words` words a row, bit x of a row at word x / 64
    int32_t words = 0;
    int32_t rows = 0;
    int32_t mode = kCoverOff;
    // While drawing under: the longest run of set bits in each row,
    // [runs[2y], runs[2y + 1]), so that most boxes are tested a row at a
    // time without reading the bits (null: none known).
    const int32_t* runs = nullptr;
};

// Finds the longest run of set bits in each row of the cover, into `runs`
// (two entries a row).
void FindCoverRuns(const Cover& c, int width, int32_t* runs);

struct Surface {
    uint8_t* pixels = nullptr;
    int32_t pitch = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bits = 16;
    bool is444 = false;
    int32_t clipRight = 0;
    int32_t clipBottom = 0;
    const Cover* cover = nullptr;   // 16-bit surfaces only

    uint16_t* Row16(int y) const
    {
        return reinterpret_cast<uint16_t*>(pixels + static_cast<ptrdiff_t>(y) * pitch);
    }
    uint8_t* Row8(int y) const { return pixels + static_cast<ptrdiff_t>(y) * pitch; }
};

// A surface over plain memory, clip limits at its edges.
Surface MakeSurface(void* pixels, int width, int height, int pitch, int bits, bool is444);

// Span modes of textured primitives.
enum : int { kSpanOpaque = 0, kSpanKeyed = 1, kSpanAlpha = 2 };

// The current texture as the spans address it: texel (u, v) is at
// ((v & vMask) >> 16) << log2Width + ((u & uMask) >> 16). Texels are 16-bit
// surface pixels for the opaque and keyed spans, 8-bit values for the alpha
// span and for 8-bit targets.
struct SpanTexture {
    const void* texels = nullptr;
    int32_t log2Width = 0;
    uint32_t uMask = 0;     // (width << 16) - 1
    uint32_t vMask = 0;     // (height << 16) - 1
};

// An image to blit: `width` x `height` texels of a texture format, rows
// packed.
struct Image {
    const void* pixels = nullptr;
    int32_t format = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// ---- Fills (exact rectangles, clipped to the surface) --------------------
void FillSolid(const Surface& s, const ssRect& r, uint32_t colour);
// Checkerboard: the pattern word's low half on even pixels and its high half
// on odd pixels of even rows (counted from the rectangle's top), exchanged
// on odd rows.
void FillStipple(const Surface& s, const ssRect& r, uint32_t pattern);
// Every pixel becomes the colour at 18/32.
void FillBlend(const Surface& s, const ssRect& r, uint32_t colour);
// Bytes of an 8-bit surface.
void FillRect8(const Surface& s, const ssRect& r, uint8_t value);

// ---- Spans ----------------------------------------------------------------
// `count` pixels from `dst`, texel coordinates starting at (u, v) and
// stepping (du, dv) per pixel.
void SpanTextured(uint16_t* dst, int count, uint32_t u, uint32_t v, uint32_t du, uint32_t dv,
                  const SpanTexture& t);
void SpanTexturedKeyed(uint16_t* dst, int count, uint32_t u, uint32_t v, uint32_t du,
                       uint32_t dv, const SpanTexture& t);
void SpanAlpha565(uint16_t* dst, int count, uint32_t u, uint32_t v, uint32_t du, uint32_t dv,
                  const SpanTexture& t);
void SpanAlpha444(uint16_t* dst, int count, uint32_t u, uint32_t v, uint32_t du, uint32_t dv,
                  const SpanTexture& t);
// How the four 16-bit span kinds above are computed: the plain loop, or
// vector code chosen once at start-up for the processor found. Every path
// gives the same pixels; SetSpanPath (for tests and benchmarks) takes any
// path up to the best one the processor has.
enum class SpanPath : int { kPortable = 0, kAvx2 = 1, kAvx512 = 2 };
SpanPath BestSpanPath();
SpanPath CurrentSpanPath();
void SetSpanPath(SpanPath path);
// 8-bit target: the texel at ((v & vMask) >> 16) * 128 + ((u & uMask) >> 16)
// of an 8-bit texture 128 texels wide.
void SpanTextured8(uint8_t* dst, int count, uint32_t u, uint32_t v, uint32_t du, uint32_t dv,
                   const SpanTexture& t);

// ---- Polygons ---------------------------------------------------------------
// Convex polygons given as a list of vertex pointers (screen x, y in 16.16).
// Only front faces fill: wound the other way the spans are empty.
// The flat colour is the first attribute word of the vertex where the first
// left edge starts.
void FillPolygonFlat(const Surface& s, const ssScreenVertex* const* v, int count);
void FillPolygonFlat8(const Surface& s, const ssScreenVertex* const* v, int count);
// Affine texturing with constant gradients du/dx, dv/dx (16.16); u and v
// are stepped along the left edges.
void FillPolygonTextured(const Surface& s, const ssScreenVertex* const* v, int count,
                         const SpanTexture& t, int32_t du, int32_t dv, int spanMode);
void FillPolygonTextured8(const Surface& s, const ssScreenVertex* const* v, int count,
                          const SpanTexture& t, int32_t du, int32_t dv);

// Texel gradients across x from three vertices. False when the primitive
// is to be skipped (|A| of 0, or below 128 for a clipped polygon).
bool TexGradients(const ssScreenVertex& v0, const ssScreenVertex& v1, const ssScreenVertex& v2,
                  bool clipped, int32_t& du, int32_t& dv);

// True when drawing under the cover would leave every pixel the polygon
// can reach as it is: its box, one pixel wider on each side than its
// vertices, is set in every row it spans.
bool CoveredBox(const Surface& s, const ssScreenVertex* const* v, int count);

// Back-face test on whole pixels: true when drawn.
bool FrontFacing(const ssScreenVertex& v0, const ssScreenVertex& v1, const ssScreenVertex& v2);

// ---- Lines ------------------------------------------------------------------
// Ends in 16.16 pixels; writes max(|dx|, |dy|) pixels from the first end,
// not the last one.
void DrawLineSolid(const Surface& s, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                   uint32_t colour);
// Pixels 1 and 2 of every four in the first colour, 3 and 4 in the second.
void DrawLineTwoColour(const Surface& s, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                       uint32_t colour, uint32_t colour2);

// ---- Perspective quads -------------------------------------------------------
// One row of the perspective row table: state 0 empty, 1 one edge seen,
// 2 both sides seen; each side holds x (16.16), u/w, v/w and 1/w.
struct PerspSide {
    int64_t x;
    int64_t uw;
    int64_t vw;
    int64_t rw;
};
struct PerspRow {
    int32_t state;
    PerspSide left;
    PerspSide right;
};
struct PerspTable {
    PerspRow* rows = nullptr;
    int32_t height = 0;
    int32_t width = 0;      // x is clamped to 0 .. width << 16
    int32_t first = 0;      // rows in use, first > last when none
    int32_t last = -1;
};
// Records the edge a-b (clip w in x, y, z, w; screen x, y; u, v); false when
// the quad turns out to face away (the used rows are then emptied).
bool ScanPerspectiveEdges(PerspTable& table, const ssScreenVertex& a, const ssScreenVertex& b);
// Fills every row with both sides seen and empties the table.
void FillPerspectiveRows(PerspTable& table, const Surface& s, const SpanTexture& t);
// Empties the used rows.
void ClearPerspectiveRows(PerspTable& table);

// ---- Blits ------------------------------------------------------------------
// True for the formats the blits can read: surface pixels (7) and the
// 32-bit forms (6, 12, 13, 16).
bool BlitReadable(int format);
// Same-size copy of the w x h block at (sx, sy) of the image to (dx, dy).
// Surface pixels are copied (texels of 0 skipped when keyed); 32-bit texels
// are blended by their opacity. Clipped to the surface and the image.
void BlitCopy(const Surface& s, const Image& img, int sx, int sy, int dx, int dy, int w, int h,
              bool keyed);
// Scales the sw x sh block at (sx, sy) to dw x dh at (dx, dy): surface
// pixels bilinear (with keyBlend a tap of 0 takes the destination pixel
// there), 32-bit texels nearest and blended. Clipped likewise.
void StretchBlit(const Surface& s, const Image& img, int sx, int sy, int sw, int sh, int dx,
                 int dy, int dw, int dh, bool keyBlend);

}  // namespace s16

// The pixels, format and stored size of a texture (rows packed, size as
// stored after turning and rescaling); false for a null texture or one
// without pixels.
bool ssTextureImage(const ssTexture* texture, s16::Image& out);

class ssDisplayS16 : public ssDisplay {
public:
    ssDisplayS16();
    ~ssDisplayS16() override;

    // ---- Device (mode probe, open, close, present) ----------------------
    // Sets exactly one of UseGDI, UseRAW, UseGAPI; returns the last platform
    // result.
    int ProbeMode(void* window);
    // 0 when the device is open; non-zero when it could not be (no frame, no
    // Game API display, no DIB), so start-up can stop.
    int DeviceOpen(void* deviceWindow) override;
    int DeviceClose() override;
    void Clear() override;
    void BeginDraw() override;
    void EndDraw() override;
    void Flip() override;
    // The two GAPI copies of the changed 32-bit words.
    void FlipChanged();
    void FlipChangedAndClear();

    // ---- Fills (colours are surface pixels) -------------------------------
    void FillStipple(uint16_t* surface, const ssRect* rect, uint32_t colourPair,
                     int pitch) override;
    void FillRectNorm(const ssRect* normRect, int mode, uint32_t colour) override;
    void FillRect(const ssRect* rect, int mode, uint32_t colour) override;
    void FillTriangle(const ssPoint* points, int reserved, uint32_t colour) override;
    void FillSolid(uint16_t* surface, const ssRect* rect, uint32_t colour, int pitch);
    void FillBlend(uint16_t* surface, const ssRect* rect, uint32_t colour, int pitch);
    void FillRect8(uint8_t* surface, const ssRect* rect, uint32_t value, int pitch);

    // ---- Blits --------------------------------------------------------------
    void Blit(ssTexture* texture, const ssRect* dstRect, const ssRect* srcRect,
              int keyed) override;
    // Physical positions and sizes: source within the texture as stored,
    // destination within the render target.
    virtual void StretchBlit(ssTexture* texture, int sx, int sy, int sw, int sh, int dx, int dy,
                             int dw, int dh, int keyBlend);                      // 82

    // ---- Rasteriser ---------------------------------------------------------
    int SetTexture(int stage, ssTexture* texture) override;
    int DrawPrimitive(int kind, int mode, const ssVertex* vertices, int count,
                      const void* records, int primCount, int transform,
                      ssVertexBuffer* vertexBuffer) override;
    int DrawIndexedPrimitive(int kind, int firstVertex, int vertexCount, int firstIndex,
                             int primCount) override;
    void DrawLines(ssScreenVertex* vertices, int count, const ssLineStrip* records,
                   int recordCount);
    void DrawPerspectiveQuads(ssScreenVertex* vertices, int count, const ssTexQuad* records,
                              int primCount);

    // ---- Screen utilities (scratch arena, saved rectangles, targets) --------
    void SetRenderTarget(uintptr_t target, uint32_t override_, uint32_t height, uint32_t pitch,
                         uint32_t bits);
    void* ScratchAlloc(uint32_t bytes);
    void ScratchReset();
    void SaveRect(void* buffer, const ssRect* rect);
    void RestoreRect(const void* buffer, const ssRect* rect);

    // The render target, with the clip limits, as the rasteriser sees it.
    s16::Surface RenderSurface() const;

    // Drawing front to back over a 16-bit target: BeginCover clears the
    // cover and marks what is drawn next (false, and nothing changes, for
    // an 8-bit target); CoverUnder draws only where nothing was marked;
    // EndCover draws everywhere again. The cover belongs to the target it
    // was begun on and is dropped when the target changes size.
    bool BeginCover();
    void CoverUnder();
    void EndCover();
    bool Is444() const { return m_Bpp == 12; }

    // ---- State ----------------------------------------------------------------
    uint16_t* m_BackBuffer = nullptr;
    uint16_t* m_ScreenCopy = nullptr;
    uint16_t* FrontBuffer = nullptr;
    uint8_t* m_Buffer8 = nullptr;
    int32_t m_SpanMode = 0;
    bool UseGDI = false;
    bool UseGAPI = false;
    bool UseRAW = false;
    uint16_t* m_Dib = nullptr;          // GDI: the DIB's pixels (= back buffer)
    uint8_t m_Landscape = 1;
    uint8_t* m_Scratch = nullptr;
    uint32_t m_ScratchUsed = 0;
    uint32_t m_ScratchSize = 230400;
    uint8_t m_FullCopy = 0;
    uint8_t m_CopyAndClear = 0;
    uint16_t* m_RawFrame = nullptr;
    s16::PerspRow* m_PerspRows = nullptr;
    int32_t m_PerspFirst = 0;
    int32_t m_PerspLast = -1;

private:
    std::vector<uint64_t> m_CoverBits;
    std::vector<int32_t> m_CoverRuns;
    s16::Cover m_Cover;
    void FreeBuffers();
    bool m_GxOpen = false;
    // One primitive of kinds 1-4 (after the record is written), drawn with
    // the state BeginPolygons took for the primitives of one call.
    void DrawPolygonPrim(ssScreenVertex* const* verts, int n, bool textured);
    void BeginPolygons();
    struct PolygonState {
        s16::Surface surface;
        s16::SpanTexture texture;
        int spanKind = 0;
        bool textureReady = false;   // the texture has the texels the spans read
    };
    PolygonState m_Polygons;
    s16::SpanTexture CurrentSpanTexture() const;
    // The current texture as the spans read it.
    s16::Image m_TexImage;
    int32_t m_TexLog2Width = 0;
};
