// The six bitmap fonts of the menus, rasterised with FreeType from the
// DejaVu faces: "Small Fonts6" and "Small Fonts7" (small print, bitmap
// sharp), "Tahoma8" (lists and body text) and "Cornerstone8/10/12" (titles
// and buttons, bold). Each becomes "<name>.fnt" in UI/res.ark, its header
// name equal to the file name (the display's font cache keys on it).
//
// Glyph cells hold the glyph's hinted advance, so text set with no extra
// spacing (the 16-bit font adds none) keeps the face's own letter spacing.
// The strip's height is the line box: the tallest ASCII glyph above the
// baseline plus the deepest below it, and a little room on top.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/ImageFormats.h"
#include "tools/cqx-assets/Archives.h"
#include "tools/cqx-assets/ImageWriters.h"
#include "tools/cqx-assets/UiParts.h"

namespace {

struct FontDesign {
    const char* name;       // header name and file name
    const char* face;       // DejaVu file
    int pixelSize;          // FreeType pixel size (em)
    bool mono;              // 1-bit rendering
    int topRoom;            // rows above the tallest ASCII glyph
    int extraGap;           // pixels added to every advance
    float contrast;         // steepens the anti-aliased edges (1: as rendered)
    bool foldFaintStems;    // a glyph drawn nowhere at half strength gets its stem on one column
};

const FontDesign kFonts[] = {
    // At 8 pixels the thin stems of 'l', 'i', 'I' and the apostrophe fall
    // between two columns at a third of full strength each, which the
    // steepening takes down to almost nothing: the HUD's status line lost
    // them ("Move Ba"). They are folded onto one column.
    {"Small Fonts6", "DejaVuSansCondensed.ttf", 8, false, 0, 0, 1.6f, true},
    {"Small Fonts7", "DejaVuSansCondensed.ttf", 9, false, 0, 0, 1.5f, false},
    {"Tahoma8", "DejaVuSans.ttf", 11, false, 1, 0, 1.3f, false},
    {"Cornerstone8", "DejaVuSansCondensed-Bold.ttf", 11, false, 1, 0, 1.3f, false},
    {"Cornerstone10", "DejaVuSansCondensed-Bold.ttf", 13, false, 1, 0, 1.2f, false},
    {"Cornerstone12", "DejaVuSansCondensed-Bold.ttf", 16, false, 1, 0, 1.1f, false},
};

// Pushes coverage away from the middle so that small anti-aliased text
// keeps firm strokes: (a - 128) * contrast + 128, clamped.
uint8_t Steepen(uint8_t a, float contrast)
{
    if (a == 0)
        return 0;
    const float v = (static_cast<float>(a) - 128.0f) * contrast + 128.0f;
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : static_cast<int>(v + 0.5f)));
}

struct Cell {
    int width = 0;
    int left = 0;           // where the bitmap starts in the cell
    int top = 0;            // bitmap_top
    std::vector<uint8_t> cover;     // bitmap rows x cols
    int rows = 0, cols = 0;
};

// A glyph whose coverage is nowhere at half strength is a thin stroke
// spread over two columns: the weaker column of the strongest adjacent
// pair is added to the stronger one, row by row.
void FoldFaintStem(std::vector<uint8_t>& cover, int rows, int cols)
{
    if (rows <= 0 || cols < 2 || *std::max_element(cover.begin(), cover.end()) >= 128)
        return;
    std::vector<int> column(static_cast<size_t>(cols), 0);
    for (int r = 0; r < rows; ++r)
        for (int k = 0; k < cols; ++k)
            column[static_cast<size_t>(k)] += cover[static_cast<size_t>(r) * cols + k];
    int pair = 0;
    for (int k = 1; k + 1 < cols; ++k)
        if (column[static_cast<size_t>(k)] + column[static_cast<size_t>(k) + 1] >
            column[static_cast<size_t>(pair)] + column[static_cast<size_t>(pair) + 1])
            pair = k;
    const int keep = column[static_cast<size_t>(pair) + 1] > column[static_cast<size_t>(pair)] ? pair + 1 : pair;
    const int drop = keep == pair ? pair + 1 : pair;
    for (int r = 0; r < rows; ++r) {
        uint8_t& to = cover[static_cast<size_t>(r) * cols + keep];
        uint8_t& from = cover[static_cast<size_t>(r) * cols + drop];
        to = static_cast<uint8_t>(std::min(255, to + from));
        from = 0;
    }
}

bool LoadGlyph(FT_Face face, uint32_t c, const FontDesign& d, Cell& cell)
{
    const bool mono = d.mono;
    const FT_UInt gi = FT_Get_Char_Index(face, c);
    if (gi == 0)
        return false;
    const FT_Int32 flags = mono ? (FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME)
                                : (FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL);
    if (FT_Load_Glyph(face, gi, flags) != 0)
        return false;
    const FT_GlyphSlot g = face->glyph;
    const FT_Bitmap& bm = g->bitmap;
    cell.rows = static_cast<int>(bm.rows);
    cell.cols = static_cast<int>(bm.width);
    cell.top = g->bitmap_top;
    cell.cover.assign(static_cast<size_t>(cell.rows) * cell.cols, 0);
    for (int r = 0; r < cell.rows; ++r) {
        const uint8_t* row = bm.buffer + r * bm.pitch;
        for (int k = 0; k < cell.cols; ++k) {
            uint8_t a;
            if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
                a = (row[k >> 3] & (0x80 >> (k & 7))) ? 255 : 0;
            else
                a = row[k];
            cell.cover[static_cast<size_t>(r) * cell.cols + k] = a;
        }
    }
    if (bm.pixel_mode != FT_PIXEL_MODE_MONO) {
        if (d.foldFaintStems)
            FoldFaintStem(cell.cover, cell.rows, cell.cols);
        for (uint8_t& a : cell.cover)
            a = Steepen(a, d.contrast);
    }
    const int advance = static_cast<int>((g->advance.x + 32) >> 6);
    // A glyph reaching left of its origin ('j') moves right inside its
    // cell rather than losing its ink.
    const int shift = g->bitmap_left < 0 ? -g->bitmap_left : 0;
    cell.left = g->bitmap_left + shift;
    cell.width = std::max(advance + shift, cell.left + cell.cols);
    return true;
}

// Draws a line of text from the font's own strip, for the preview.
void PreviewLine(assets::Canvas& c, const ssImageFile::FntHeader& h,
                 const std::vector<uint8_t>& strip, int x, int y, const char* text,
                 const assets::Rgba& colour)
{
    for (const char* p = text; *p; ++p) {
        const uint8_t ch = static_cast<uint8_t>(*p);
        if (ch == ' ') {
            x += h.height / 3;
            continue;
        }
        if (ch < 32)
            continue;
        const ssImageFile::FntGlyph& g = h.glyphs[ch - 32];
        for (int r = 0; r < h.height; ++r)
            for (int k = 0; k < g.width; ++k) {
                const uint8_t a = strip[static_cast<size_t>(r) * h.rowBytes + g.x + k];
                // As the game blends: opacity a >> 3 of 32.
                if (a >> 3)
                    c.Blend(x + k, y + r, colour, static_cast<float>(a >> 3) / 32.0f);
            }
        x += g.width;
    }
}

bool MakeFont(FT_Library lib, const FontDesign& d, std::vector<uint8_t>& file,
              assets::Canvas* preview, int& previewY)
{
    FT_Face face = nullptr;
    const std::string path = assets::DejaVuPath(d.face);
    if (FT_New_Face(lib, path.c_str(), 0, &face) != 0) {
        std::fprintf(stderr, "cqx-assets: cannot open the font %s\n", path.c_str());
        return false;
    }
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(d.pixelSize));

    // The line box from the ASCII glyphs.
    int ascent = 0, descent = 0;
    Cell cells[ssImageFile::kFntGlyphs];
    bool present[ssImageFile::kFntGlyphs] = {};
    for (int i = 0; i < ssImageFile::kFntGlyphs; ++i) {
        const uint32_t c = static_cast<uint32_t>(ssImageFile::kFntFirstChar + i);
        // Control characters of Latin-1 (127-159) have no glyphs.
        if (c >= 127 && c < 160)
            continue;
        present[i] = LoadGlyph(face, c, d, cells[i]);
        if (present[i] && c > 32 && c < 127) {
            ascent = std::max(ascent, cells[i].top);
            descent = std::max(descent, cells[i].rows - cells[i].top);
        }
    }
    FT_Done_Face(face);
    const int baseline = ascent + d.topRoom;
    const int height = baseline + descent;

    ssImageFile::FntHeader h;
    std::snprintf(h.name, sizeof h.name, "%s", d.name);
    h.glyphCount = ssImageFile::kFntGlyphs;
    h.height = static_cast<uint16_t>(height);
    int total = 0;
    for (int i = 0; i < ssImageFile::kFntGlyphs; ++i) {
        if (!present[i])
            continue;
        cells[i].width += d.extraGap;
        h.glyphs[i].x = static_cast<uint16_t>(total);
        h.glyphs[i].width = static_cast<uint16_t>(cells[i].width);
        total += cells[i].width;
    }
    if (total <= 0 || total > 0xFFFF || height <= 0 || height > ssImageFile::kFntMaxHeight) {
        std::fprintf(stderr, "cqx-assets: font %s does not fit a strip\n", d.name);
        return false;
    }
    h.rowBytes = static_cast<uint16_t>(total);
    std::vector<uint8_t> strip(static_cast<size_t>(total) * height, 0);
    for (int i = 0; i < ssImageFile::kFntGlyphs; ++i) {
        if (!present[i])
            continue;
        const Cell& c = cells[i];
        for (int r = 0; r < c.rows; ++r) {
            const int y = baseline - c.top + r;
            if (y < 0 || y >= height)
                continue;       // accents above the line box are cut
            for (int k = 0; k < c.cols; ++k) {
                const int x = c.left + k;
                if (x < 0 || x >= c.width)
                    continue;
                strip[static_cast<size_t>(y) * total + h.glyphs[i].x + x] =
                    c.cover[static_cast<size_t>(r) * c.cols + k];
            }
        }
    }
    file = ssImageFile::EncodeFnt(h, strip.data());

    if (preview) {
        const assets::Rgba white = assets::Hex(0xFFFFFF), yellow = assets::Hex(0xFFFF00);
        char label[64];
        std::snprintf(label, sizeof label, "%s (%d px):", d.name, height);
        PreviewLine(*preview, h, strip, 4, previewY, label, yellow);
        previewY += height;
        PreviewLine(*preview, h, strip, 4, previewY,
                    "The quick brown fox jumps over the lazy dog. 0123456789", white);
        previewY += height;
        PreviewLine(*preview, h, strip, 4, previewY,
                    "QUICK PLAY  Career  8-Ball 9-Ball  $1,250  (Rank 3/128) \xc9t\xe9 \xfc\xdf",
                    white);
        previewY += height + 3;
    }
    return true;
}

}  // namespace

// Adds the six ".fnt" members.
bool AddFonts(ArkWriter& ark)
{
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) {
        std::fprintf(stderr, "cqx-assets: FreeType could not start\n");
        return false;
    }
    assets::Canvas preview(320, 240, assets::Hex(0x1A3A28));
    int y = 2;
    bool ok = true;
    for (const FontDesign& d : kFonts) {
        std::vector<uint8_t> file;
        ok = MakeFont(lib, d, file, &preview, y) &&
             assets::AddMember(ark, std::string(d.name) + ".fnt", std::move(file)) && ok;
    }
    FT_Done_FreeType(lib);
    assets::Preview(preview, "fonts", 3);
    return ok;
}
