// ssImageStrip: one image cut into frames (the ball icons and similar
// sheets), drawn fast on top of a finished frame with colour key 0. The
// image is loaded turned to the display rotation; frames are given as
// rectangles of the unturned image and kept as rectangles of the turned
// one, so drawing is a plain copy.
#pragma once

#include <cstdint>

#include "gfx/ssGfxTypes.h"

class ssDisplay;
class ssTexture;

class ssImageStrip {
public:
    ssImageStrip() = default;
    ~ssImageStrip();

    // Loads the image through the display's cache (default format, turned
    // to the display rotation, rescaled when asked); true when it loaded.
    bool Load(ssDisplay* display, const char16_t* name, const char16_t* folder,
              const char16_t* archive, int rescale);
    // Loads a sheet of `columns` x `rows` equal cells and appends one frame
    // a cell, row by row. With `rescale` every cell is resampled on its own
    // from the design size to the screen and the sheet rebuilt of the
    // scaled cells, so that no cell takes pixels from its neighbours (a
    // sheet scaled whole blends them at the edges, and its cells no longer
    // fall on whole pixels). True when the image loaded.
    bool LoadCells(ssDisplay* display, const char16_t* name, const char16_t* folder,
                   const char16_t* archive, int columns, int rows, int rescale);
    // Appends a frame: a rectangle of the image in logical orientation
    // (right and bottom exclusive).
    void AddFrame(const ssRect* rect);
    // Draws frame `index` at logical (x, y) of the render target; texels of
    // 0 leave the target unchanged. Chooses the form for the rotation.
    void DrawFrame(int index, int x, int y);
    void DrawFrameRotate1(int index, int x, int y);
    void DrawFrameRotate2(int index, int x, int y);
    void DrawFrameRotate3(int index, int x, int y);

    int FrameCount() const { return m_FrameCount; }
    const ssRect* Frame(int index) const;
    ssTexture* Image() const { return m_Image; }

    // ---- State ------------------------------------------------------------
    ssDisplay* m_Display = nullptr;
    ssRect* m_Frames = nullptr;             // stored in the turned image
    int m_FrameCount = 0;
    ssTexture* m_Image = nullptr;
    char16_t m_Name[256] = {};              // cut to 255 characters

private:
    // Copies the stored rectangle of frame `index` to the physical origin.
    void CopyFrame(int index, int px, int py);
    // Resamples each of the stored image's cells alone, as LoadCells says.
    void RescaleCells(int storedColumns, int storedRows);
    int m_FrameCapacity = 0;

    ssImageStrip(const ssImageStrip&) = delete;
    ssImageStrip& operator=(const ssImageStrip&) = delete;
};
