// ssImageStrip: frames of one image, stored in the orientation of the
// turned image and copied to the render target with colour key 0.
#include "gfx/ssImageStrip.h"

#include <cstring>
#include <new>

#include "gfx/ssDisplay.h"
#include "gfx/ssTexture.h"

// Frees the frame table and hands the image back through the display's ReleaseTexture; without a
// display the image pointer is only dropped.
ssImageStrip::~ssImageStrip()
{
    delete[] m_Frames;
    m_Frames = nullptr;
    m_FrameCount = m_FrameCapacity = 0;
    if (m_Display && m_Image)
        m_Display->ReleaseTexture(m_Image);
    m_Image = nullptr;
}

bool ssImageStrip::Load(ssDisplay* display, const char16_t* name, const char16_t* folder,
                        const char16_t* archive, int rescale)
{
    if (!display)
        return false;
    // A second Load first returns the old image to the display it came from, before m_Display is
    // replaced.
    if (m_Display && m_Image)
        m_Display->ReleaseTexture(m_Image);
    m_Display = display;
    m_Image = display->LoadTexture(name, folder, archive, 0, 1, rescale);
    // The name is kept even when the texture fails to load; a null name leaves it empty, and at
    // most 255 characters are copied so m_Name[255] can always hold the terminator.
    size_t n = 0;
    if (name)
        for (; name[n] && n < 255; ++n)
            m_Name[n] = name[n];
    m_Name[n] = 0;
    return m_Image != nullptr;
}

bool ssImageStrip::LoadCells(ssDisplay* display, const char16_t* name, const char16_t* folder,
                             const char16_t* archive, int columns, int rows, int rescale)
{
    // The image is loaded without rescaling, because any scaling is done cell by cell below; zero
    // or negative counts leave the image loaded with no frames added.
    if (!Load(display, name, folder, archive, 0))
        return false;
    if (columns <= 0 || rows <= 0)
        return true;
    // The stored image is turned with the display: on a quarter turn its
    // columns are the sheet's rows.
    const bool quarter = (m_Display->m_Rotate & 1) != 0;
    // For example, a sheet of 4 columns and 2 rows is stored as 2 columns and 4 rows on a quarter
    // turn.
    const int storedColumns = quarter ? rows : columns, storedRows = quarter ? columns : rows;
    // A texture the cache already held comes back rescaled: its stored size
    // differs from the one it was decoded at.
    const bool scaled = m_Image->m_LoadedWidth != m_Image->m_DecodedWidth ||
                        m_Image->m_LoadedHeight != m_Image->m_DecodedHeight;
    // Cells are resampled only when asked, when the texture has not already been scaled, and when
    // neither display scale is exactly 1.0.
    if (rescale && !scaled && !(m_Display->m_XScale == 1.0f && m_Display->m_YScale == 1.0f))
        RescaleCells(storedColumns, storedRows);
    // Cell sizes are logical, so a quarter turn takes the width from the stored height: a stored
    // 64 x 128 image with 4 columns gives cw = 128 / 4 = 32. Pixels left over by the division fall
    // outside every frame.
    const int cw = (quarter ? m_Image->m_Height : m_Image->m_Width) / columns;
    const int ch = (quarter ? m_Image->m_Width : m_Image->m_Height) / rows;
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < columns; ++col) {
            // Frames are appended row by row after any frames already held, and AddFrame turns
            // each into the stored orientation.
            const ssRect r = {col * cw, row * ch, (col + 1) * cw, (row + 1) * ch};
            AddFrame(&r);
        }
    return true;
}

void ssImageStrip::RescaleCells(int storedColumns, int storedRows)
{
    ssTexture& img = *m_Image;
    const int bytes = img.BytesPerPixel();
    // Integer division means any stored pixels past the last whole cell are not copied into the
    // rebuilt sheet.
    const int cw = img.m_Width / storedColumns, ch = img.m_Height / storedRows;
    if (!img.m_Pixels || bytes == 0 || cw <= 0 || ch <= 0)
        return;
    // From the design size to the screen, as a texture loaded rescaled (the
    // design size turned with the pixels).
    const ssDisplay& d = *m_Display;
    const bool quarter = (d.m_Rotate & 1) != 0;
    // The design size is turned like the pixels, so each cell is scaled along the same axes as the
    // screen.
    const int fromW = quarter ? d.m_DesignHeight : d.m_DesignWidth;
    const int fromH = quarter ? d.m_DesignWidth : d.m_DesignHeight;
    uint8_t* sheet = nullptr;
    int scw = 0, sch = 0;
    for (int row = 0; row < storedRows; ++row)
        for (int col = 0; col < storedColumns; ++col) {
            // Each cell becomes a temporary texture of the image's format whose width, loaded
            // width and decoded width are all equal, so its resampling starts from just its own
            // pixels.
            ssTexture cell(img.m_TargetBpp);
            cell.m_Format = img.m_Format;
            cell.m_Width = cell.m_LoadedWidth = cell.m_DecodedWidth = static_cast<uint16_t>(cw);
            cell.m_Height = cell.m_LoadedHeight = cell.m_DecodedHeight = static_cast<uint16_t>(ch);
            cell.m_Pixels = new (std::nothrow) uint8_t[static_cast<size_t>(cw) * ch * bytes];
            // When an allocation fails, the partial sheet is freed and the image is left exactly
            // as it was.
            if (!cell.m_Pixels) {
                delete[] sheet;
                return;
            }
            for (int y = 0; y < ch; ++y)
                std::memcpy(cell.m_Pixels + static_cast<size_t>(y) * cw * bytes,
                            img.m_Pixels + (static_cast<size_t>(row * ch + y) * img.m_Width + col * cw) * bytes,
                            static_cast<size_t>(cw) * bytes);
            cell.Resample(fromW, fromH, d.m_Width, d.m_Height);
            // The first scaled cell fixes the size of every slot and the size of the whole sheet.
            if (!sheet) {
                // Every cell has the same size and scales to the same size.
                scw = cell.m_Width;
                sch = cell.m_Height;
                sheet = new (std::nothrow) uint8_t[static_cast<size_t>(scw) * storedColumns * sch * storedRows * bytes];
                if (!sheet)
                    return;
            }
            // A cell that scales to another size abandons the rebuild and leaves the image
            // unchanged.
            if (cell.m_Width != scw || cell.m_Height != sch) {
                delete[] sheet;
                return;
            }
            const size_t sheetW = static_cast<size_t>(scw) * storedColumns;
            for (int y = 0; y < sch; ++y)
                std::memcpy(sheet + ((static_cast<size_t>(row) * sch + y) * sheetW + static_cast<size_t>(col) * scw) * bytes,
                            cell.m_Pixels + static_cast<size_t>(y) * scw * bytes, static_cast<size_t>(scw) * bytes);
        }
    if (!sheet)
        return;
    // The old pixels are freed only when the texture owns them; the new sheet is owned from here
    // on.
    if (!img.m_ExternalPixels)
        delete[] img.m_Pixels;
    img.m_Pixels = sheet;
    img.m_ExternalPixels = 0;
    // For example, cells of 20 x 10 scaled to 30 x 15 in 4 stored columns and 2 rows give a 120 x
    // 30 image.
    img.m_Width = static_cast<uint16_t>(scw * storedColumns);
    img.m_Height = static_cast<uint16_t>(sch * storedRows);
    // The decoded size stays as it was. A later LoadCells on the cached texture therefore sees
    // different sizes and does not scale it again.
    img.m_Log2Width = ssTexture::IntLog2(img.m_Width);
    img.m_LoadedWidth = img.m_Turned ? img.m_Height : img.m_Width;
    img.m_LoadedHeight = img.m_Turned ? img.m_Width : img.m_Height;
}

void ssImageStrip::AddFrame(const ssRect* rect)
{
    if (!rect)
        return;
    if (m_FrameCount == m_FrameCapacity) {
        // The capacity starts at 16 and doubles, and the old frames are copied across before the
        // old table is freed.
        const int capacity = m_FrameCapacity ? m_FrameCapacity * 2 : 16;
        ssRect* grown = new ssRect[static_cast<size_t>(capacity)];
        for (int i = 0; i < m_FrameCount; ++i)
            grown[i] = m_Frames[i];
        delete[] m_Frames;
        m_Frames = grown;
        m_FrameCapacity = capacity;
    }
    const ssRect& r = *rect;
    const int32_t TW = m_Image ? m_Image->m_Width : 0;
    const int32_t TH = m_Image ? m_Image->m_Height : 0;
    ssRect s;
    // The logical rectangle is turned into the stored image. With rotation 1 and TH 128, {0, 0,
    // 32, 16} becomes {0, 96, 16, 128}: 16 wide and 32 high. With no display, rotation 0 is used.
    switch (m_Display ? (m_Display->m_Rotate & 3) : 0) {
    case 0: s = r; break;
    case 1: s = {r.top, TH - r.right, r.bottom, TH - r.left}; break;
    case 2: s = {TW - r.right, TH - r.bottom, TW - r.left, TH - r.top}; break;
    default: s = {TW - r.bottom, r.left, TW - r.top, r.right}; break;
    }
    m_Frames[m_FrameCount++] = s;
}

const ssRect* ssImageStrip::Frame(int index) const
{
    // An out-of-range index gives null, and each drawing path then draws nothing.
    return (index >= 0 && index < m_FrameCount) ? &m_Frames[index] : nullptr;
}

void ssImageStrip::DrawFrame(int index, int x, int y)
{
    if (!m_Display)
        return;
    switch (m_Display->m_Rotate & 3) {
    case 0: {
        CopyFrame(index, x, y);
        break;
    }
    case 1: DrawFrameRotate1(index, x, y); break;
    case 2: DrawFrameRotate2(index, x, y); break;
    default: DrawFrameRotate3(index, x, y); break;
    }
}

// On a quarter turn the stored frame is h wide and w high, w and h being
// its logical size.
void ssImageStrip::DrawFrameRotate1(int index, int x, int y)
{
    const ssRect* f = Frame(index);
    if (!f || !m_Display)
        return;
    // On this turn the stored frame's height is the logical width w. With a display height of 320,
    // x 10 and w 32, the physical origin is (y, 278).
    const int w = f->bottom - f->top;
    CopyFrame(index, y, m_Display->m_Height - x - w);
}

void ssImageStrip::DrawFrameRotate2(int index, int x, int y)
{
    const ssRect* f = Frame(index);
    if (!f || !m_Display)
        return;
    const int w = f->right - f->left, h = f->bottom - f->top;
    // A half turn mirrors the origin on both axes, keeping the frame's far corner at the logical
    // position.
    CopyFrame(index, m_Display->m_Width - x - w, m_Display->m_Height - y - h);
}

void ssImageStrip::DrawFrameRotate3(int index, int x, int y)
{
    const ssRect* f = Frame(index);
    if (!f || !m_Display)
        return;
    // The stored frame's width is the logical height h.
    const int h = f->right - f->left;
    CopyFrame(index, m_Display->m_Width - y - h, x);
}

void ssImageStrip::CopyFrame(int index, int px, int py)
{
    const ssRect* f = Frame(index);
    ssDisplay* d = m_Display;
    // Surface-pixel images onto a 16-bit target only.
    if (!f || !d || !m_Image || !m_Image->m_Pixels || m_Image->BytesPerPixel() != 2 ||
        !d->m_RenderPixels || d->m_RenderBpp != 16)
        return;
    const int TW = m_Image->m_Width, TH = m_Image->m_Height;
    int sx = f->left, sy = f->top, w = f->right - f->left, h = f->bottom - f->top;
    // Cut to the image and to the target, so a frame that does not fit
    // can never read or write outside either.
    if (sx < 0) { px -= sx; w += sx; sx = 0; }
    if (sy < 0) { py -= sy; h += sy; sy = 0; }
    if (sx + w > TW) w = TW - sx;
    if (sy + h > TH) h = TH - sy;
    int targetW = d->m_RenderWidth;
    // The usable width is capped at pitch / 2 pixels, so no row can be written past its pitch.
    if (targetW > d->m_RenderPitch / 2)
        targetW = d->m_RenderPitch / 2;
    if (px < 0) { sx -= px; w += px; px = 0; }
    if (py < 0) { sy -= py; h += py; py = 0; }
    if (px + w > targetW) w = targetW - px;
    if (py + h > d->m_RenderHeight) h = d->m_RenderHeight - py;
    if (w <= 0 || h <= 0)
        return;
    const uint16_t* src = reinterpret_cast<const uint16_t*>(m_Image->m_Pixels);
    uint8_t* base = static_cast<uint8_t*>(d->m_RenderPixels);
    for (int r = 0; r < h; ++r) {
        const uint16_t* s = src + static_cast<size_t>(sy + r) * TW + sx;
        uint16_t* t = reinterpret_cast<uint16_t*>(base + static_cast<ptrdiff_t>(py + r) *
                                                             d->m_RenderPitch) + px;
        for (int c = 0; c < w; ++c)
            if (s[c] != 0)
                t[c] = s[c];
    }
}
