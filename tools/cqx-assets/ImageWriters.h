// Image making for the asset builder: a floating-point canvas with the few
// drawing operations the generated pictures need (gradients, anti-aliased
// discs, rounded boxes, text through FreeType), and the writers that turn a
// canvas into the game's image files (TGA, the stored-pixel forms) using
// the record layouts of gfx/ImageFormats.h.
//
// Everything here is deterministic: the same calls give the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/ArkWriter.h"

namespace assets {

struct Rgba {
    float r = 0, g = 0, b = 0, a = 1;
};

// The value held to [0, 1].
inline float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

Rgba Mix(const Rgba& a, const Rgba& b, float t);
// 0xRRGGBB to a colour.
Rgba Hex(uint32_t rgb, float alpha = 1.0f);

class Canvas {
public:
    Canvas(int width, int height, Rgba fill = {0, 0, 0, 1});

    int Width() const { return m_Width; }
    int Height() const { return m_Height; }
    Rgba& At(int x, int y) { return m_Px[static_cast<size_t>(y) * m_Width + x]; }
    const Rgba& At(int x, int y) const { return m_Px[static_cast<size_t>(y) * m_Width + x]; }

    // Paints `c` over pixel (x, y) with `coverage` (0-1) times its alpha.
    void Blend(int x, int y, const Rgba& c, float coverage);

    // Vertical gradient through the stops (position 0-1, colour).
    void VerticalGradient(const std::vector<std::pair<float, Rgba>>& stops);
    // Radial light: adds `c` with weight falling from 1 at the centre to 0
    // at `radius` (smoothstep).
    void RadialGlow(float cx, float cy, float radius, const Rgba& c, float strength);
    // Anti-aliased shapes; `feather` softens the edge (pixels).
    void FillDisc(float cx, float cy, float r, const Rgba& c, float feather = 1.0f);
    void FillRoundRect(float x0, float y0, float x1, float y1, float radius, const Rgba& c,
                       float feather = 1.0f);
    void FillRect(int x0, int y0, int x1, int y1, const Rgba& c);
    // Multiplies every pixel's colour by a vignette falling to `edge` at the
    // corners.
    void Vignette(float edge);

    // 0xAARRGGBB words, rows top-down, rounded to 8 bits.
    std::vector<uint32_t> Argb() const;

private:
    int m_Width;
    int m_Height;
    std::vector<Rgba> m_Px;
};

// Text with FreeType (anti-aliased, hinted) for the pictures.
class TextPainter {
public:
    TextPainter();
    ~TextPainter();
    TextPainter(const TextPainter&) = delete;
    TextPainter& operator=(const TextPainter&) = delete;

    // False (after a message on stderr) when the face cannot be opened.
    bool SetFace(const std::string& path, int pixelSize);
    // Advance width of the text in pixels, with `tracking` extra pixels
    // between letters.
    float Measure(const std::u16string& text, float tracking = 0) const;
    // Draws with the baseline at y. A vertical gradient from `top` to
    // `bottom` colour over the em box when they differ.
    void Draw(Canvas& canvas, float x, float y, const std::u16string& text, const Rgba& top,
              const Rgba& bottom, float tracking = 0) const;
    void DrawCentred(Canvas& canvas, float cx, float y, const std::u16string& text,
                     const Rgba& colour, float tracking = 0) const;
    int PixelSize() const { return m_Size; }

private:
    void* m_Library = nullptr;      // FT_Library
    void* m_Face = nullptr;         // FT_Face
    int m_Size = 0;
};

// The DejaVu faces of Debian's fonts-dejavu-core.
std::string DejaVuPath(const char* file);

// Files.
std::vector<uint8_t> TgaFromCanvas(const Canvas& c, int bits, bool rle);
// Adds a member; false (with the reason on stderr) when the data is empty
// or the writer refuses it.
bool AddMember(ArkWriter& ark, const std::string& name, std::vector<uint8_t> data);
// When the environment names a folder in CQX_ASSETS_PREVIEW, writes the
// canvas there as <name>.png (each pixel `zoom` times) for a look at it;
// otherwise does nothing.
void Preview(const Canvas& c, const std::string& name, int zoom = 1);

}  // namespace assets
