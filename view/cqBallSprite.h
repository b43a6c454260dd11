// cqBallSprite: one pool ball drawn as a lit, anti-aliased disc. The
// display's 8-bit buffer under the ball is filled with the ball's base
// material, the number patch (and a striped ball's band) is rasterised into
// it with the ball's rotation, and the disc walker shades every pixel from
// the shade table (row: material, column: light-map value), blending the
// rim by coverage. A soft shadow quad lies on the cloth under the ball.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "gfx/ssGfxTypes.h"

class ssDisplay;
class ssDisplayS16;
class ssTexture;

class cqBallSprite {
public:
    static constexpr int kShadeEntries = 32 * 256;

    cqBallSprite();
    ~cqBallSprite();
    cqBallSprite(const cqBallSprite&) = delete;
    cqBallSprite& operator=(const cqBallSprite&) = delete;

    // Borrowed resources, set before Init.
    void SetResources(ssDisplay* display, ssTexture* numbers, ssTexture* shadow, ssTexture* lightMap);
    // Balls 9-15 share the table of ball n - 8 (set before their Init).
    void ShareShadeTable(const cqBallSprite& owner) { m_Shade = owner.m_Shade; }
    void Init(int number, int x, int y, int radius, int r, int g, int b);
    void BuildShadeTable();
    void Draw();
    void DrawShadow();
    // The screen rectangle to save (physical pixels, right and bottom
    // exclusive): the disc and the projected shadow quad.
    void SetSaveRect(const ssRect& rect) { m_SaveRect = rect; }
    // False (nothing saved) when the scratch arena cannot hold the block.
    bool SaveBackground();
    void RestoreBackground();
    bool Skipped() const;

    // 5:6:5 colour.
    uint8_t m_Colour[3] = {};
    int32_t m_X = 0, m_Y = 0, m_Radius = 0;         // whole pixels
    int32_t m_RadiusFx = 0, m_XFx = 0, m_YFx = 0;   // 16.16 pixels
    int32_t m_PackedDepth = 0;
    uint16_t* m_Shade = nullptr;
    int16_t m_Number = 0;
    int32_t m_FrameWidth = 0, m_FrameHeight = 0;
    ssMatrix m_ShadowMatrix = {};
    ssMatrix m_ModelMatrix = {};
    void* m_Saved = nullptr;
    ssRect m_SaveRect = {0, 0, 0, 0};
    ssRect m_SavedRect = {0, 0, 0, 0};
    ssDisplay* m_Display = nullptr;
    ssTexture* m_Numbers = nullptr;
    ssTexture* m_ShadowTexture = nullptr;
    ssTexture* m_LightMap = nullptr;
    // DrawDisc's light map column for each pixel column of the ball (kept
    // between frames so that drawing allocates nothing once it has grown).
    std::vector<uint8_t> m_LightColumns;

    ssVertex m_Patch[32] = {};
    ssTexQuad m_PatchFaces[18] = {};
    ssVertex m_Rings[3][42] = {};
    ssFlatQuad m_RingFaces[3][28] = {};
    ssVertex m_ShadowVertices[4] = {};
    ssTexQuad m_ShadowFace = {};
    ssVertexBuffer* m_PatchBuffer = nullptr;
    ssVertexBuffer* m_ShadowBuffer = nullptr;
    ssVertexBuffer* m_RingBuffer = nullptr;

    static uint32_t BallBlend565(uint32_t a, uint32_t b, uint32_t t);
    static uint32_t BallBlend444(uint32_t a, uint32_t b, uint32_t t);
    // Segments of the stripe band for a rounded radius.
    static int StripeSegments(int roundedRadius);

private:
    void DrawDisc(ssDisplayS16& d);
    std::unique_ptr<uint16_t[]> m_OwnShade;
};
