// ssDisplay: construction, Init, the texture and font caches, colours, the
// rectangle and point mappings by rotation and the clip-rectangle stack.
// The vector library is in ssDisplayMatrix.cpp, the vertex pipeline and the
// clippers in ssDisplayPipeline.cpp.
#include "gfx/ssDisplay.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/Trace.h"
#include "base/ssArchive.h"
#include "base/ssFileStream.h"

namespace {

const ssMediaLoaders* g_Loaders = nullptr;

// Maps null to an empty text, so a null name, folder or archive matches and stores as "".
const char16_t* OrEmpty(const char16_t* s) { return s ? s : u""; }

char16_t FoldChar(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }

// Case-insensitive (ASCII) equality of wide texts; null equals "".
bool WideEqualNoCase(const char16_t* a, const char16_t* b)
{
    a = OrEmpty(a);
    b = OrEmpty(b);
    // Only A-Z are folded. The loop ends when both texts reach 0 together, because 0 folds only to
    // itself: "Tahoma8" equals "tahoma8", while "Tahoma8" and "Tahoma" differ at the last step.
    for (;; ++a, ++b) {
        if (FoldChar(*a) != FoldChar(*b))
            return false;
        if (*a == 0)
            return true;
    }
}

bool NarrowEqualNoCase(const char* a, const char* b)
{
    // Unlike the wide form, a null here never matches, not even another null.
    if (!a || !b)
        return false;
    for (;; ++a, ++b) {
        char ca = (*a >= 'A' && *a <= 'Z') ? char(*a + 32) : *a;
        char cb = (*b >= 'A' && *b <= 'Z') ? char(*b + 32) : *b;
        if (ca != cb)
            return false;
        if (ca == 0)
            return true;
    }
}

char16_t* DupWide(const char16_t* s)
{
    s = OrEmpty(s);
    size_t n = 0;
    while (s[n])
        ++n;
    // The copy includes the terminator, so cache keys are never null after this.
    char16_t* d = new char16_t[n + 1];
    std::memcpy(d, s, (n + 1) * sizeof(char16_t));
    return d;
}

// Grows a plain array by one entry, keeping the old ones.
template <class T>
T* GrowByOne(T* old, uint32_t count)
{
    // Every insert reallocates and copies element by element. Deleting a null old array is
    // allowed, so the first insert needs no special case.
    T* grown = new T[count + 1];
    for (uint32_t i = 0; i < count; ++i)
        grown[i] = old[i];
    delete[] old;
    return grown;
}

// A pixel edge in 16.16, saturated (a rectangle far off the frame must not
// overflow).
int32_t EdgeFx(int32_t pixels)
{
    // Clamped to the largest and smallest 16.16 values. Inside the range, 100 pixels becomes 100 *
    // 0x10000 = 6553600.
    if (pixels > 0x7FFF)
        return 0x7FFF0000;
    if (pixels < -0x8000)
        return INT32_MIN;
    return pixels * 0x10000;
}

}  // namespace

// ---- Construction and destruction ---------------------------------------------

ssDisplay::ssDisplay()
{
    m_DefaultVertex = new ssScreenVertex();
    // The processed-vertex pointer starts at a default vertex so it is never null before any
    // vertices are processed. The destructor deletes that vertex.
    m_ProcessedVertices = m_DefaultVertex;
    m_Stream.indexSize = 4;
    for (ssMatrix& m : m_Transforms)
        SetIdentity(&m);
    SetIdentity(&m_ViewProjection);
}

ssDisplay::~ssDisplay()
{
    delete m_DefaultVertex;
    m_DefaultVertex = nullptr;
    m_ProcessedVertices = nullptr;
    // Non-virtual here: the derived device has closed itself already.
    ssDisplay::ReleaseVertexBuffers();
    ssDisplay::DeviceClose();

    // Fonts and textures are freed from the last entry to the first, whatever their reference
    // counts.
    for (uint32_t i = m_FontCount; i-- > 0;) {
        if (g_Loaders && g_Loaders->deleteFont)
            g_Loaders->deleteFont(m_Fonts[i].font);
    }
    for (uint32_t i = m_TextureCount; i-- > 0;) {
        ssDisplay::OnTextureRelease(m_Textures[i].texture);
        if (g_Loaders && g_Loaders->deleteTexture)
            g_Loaders->deleteTexture(m_Textures[i].texture);
        delete[] m_Textures[i].name;
        delete[] m_Textures[i].folder;
        delete[] m_Textures[i].archive;
    }
    delete[] m_Fonts;
    delete[] m_Textures;
    m_Fonts = nullptr;
    m_Textures = nullptr;
    m_FontCount = m_TextureCount = 0;
    delete m_Archive;
    m_Archive = nullptr;
}

void ssDisplay::SetMediaLoaders(const ssMediaLoaders* loaders) { g_Loaders = loaders; }
const ssMediaLoaders* ssDisplay::MediaLoaders() { return g_Loaders; }

// ---- Init ---------------------------------------------------------------------

int ssDisplay::Init(void* window, int width, int height, int bitsPerPixel, void* deviceWindow)
{
    m_Window = window;
    // Only the low 16 bits of each size are kept, so the later products such as width * 0x10000
    // stay within int32 (65535 * 65536 fits).
    width &= 0xFFFF;
    height &= 0xFFFF;
    m_Width = m_VWidth = width;
    m_Height = m_VHeight = height;
    m_Bpp = bitsPerPixel;
    // Integer halves, so an odd size rounds down: a width of 241 maps around 120, and the 16.16
    // copy below is exactly 120 * 0x10000.
    m_ViewMap.halfWidth = width / 2;
    m_ViewMap.halfHeight = height / 2;
    m_ViewMap.halfWidthFx = m_ViewMap.halfWidth * 0x10000;
    m_ViewMap.halfHeightFx = m_ViewMap.halfHeight * 0x10000;
    m_Viewport = {0, 0, width, height};
    m_ClipIndex = 0;
    // Slot 0 is the base of the clip stack: the whole frame, with exclusive right and bottom
    // edges, matching what PushClipRect stores. PopClipRect falls back to it.
    m_ClipStack[0] = {0, 0, width, height};
    m_ClipLeft = 0;
    m_ClipTop = 0;
    m_ClipRight = width * 0x10000;
    m_ClipBottom = height * 0x10000;

    // Row size of the frame in bytes: 4 per pixel at 32 bits and 2 per pixel at every other depth,
    // so 12 and 18 bits also get 2-byte rows.
    if (bitsPerPixel == 32) {
        m_FrameRowBytes = width * 4;
        m_DefaultTextureFormat = ssTexFmtArgb32;
    } else {
        m_FrameRowBytes = width * 2;
        m_DefaultTextureFormat = ssTexFmtSurface;
    }

    m_DeviceWindow = deviceWindow;
    // The derived device opens before the archive is rebuilt. Its result is passed back unchanged,
    // whatever the archive step does.
    int result = DeviceOpen(deviceWindow);

    delete m_Archive;
    // The archive is recreated on every Init and rooted at m_ResourceRoot, so that root must be
    // filled in before Init for texture and font lookups to find files.
    m_Archive = new ssArchive(false);
    m_Archive->SetRoot(m_ResourceRoot, 0);
    // A device that could not open is reported to the caller, which can then
    // stop the start-up instead of drawing into a frame that is not there.
    return result;
}

// ---- Base behaviours of the device operations -----------------------------------

void ssDisplay::OnTextureRelease(ssTexture*) {}

ssFont* ssDisplay::CreateFont()
{
    if (g_Loaders && g_Loaders->newFont)
        return g_Loaders->newFont(this, m_Bpp);
    return nullptr;
}

int ssDisplay::DeviceOpen(void*) { return 0; }
int ssDisplay::DeviceClose() { return 0; }
void ssDisplay::Clear() {}
void ssDisplay::BeginDraw() {}
void ssDisplay::EndDraw() {}
void ssDisplay::Flip() {}
void ssDisplay::FillStipple(uint16_t*, const ssRect*, uint32_t, int) {}
void ssDisplay::FillRectNorm(const ssRect*, int, uint32_t) {}
void ssDisplay::FillRect(const ssRect*, int, uint32_t) {}
void ssDisplay::FillTriangle(const ssPoint*, int, uint32_t) {}
void ssDisplay::Blit(ssTexture*, const ssRect*, const ssRect*, int) {}
int ssDisplay::OnTextureLoad(ssTexture*) { return 0; }
int ssDisplay::Reserved16() { return 0; }
void ssDisplay::OnTextureUpdate(ssTexture*) {}
int ssDisplay::Reserved78() { return 0; }
void ssDisplay::Reserved79() {}
int ssDisplay::Reserved80() { return 0; }

// ---- Texture cache ------------------------------------------------------------

ssTexture* ssDisplay::LoadTexture(const char16_t* name, const char16_t* folder,
                                  const char16_t* archive, int format, int rotate, int rescale)
{
    if (format == 0)
        format = m_DefaultTextureFormat;

    for (uint32_t i = 0; i < m_TextureCount; ++i) {
        ssTextureCacheEntry& e = m_Textures[i];
        // A hit is matched only on the three keys, compared without case. format, rotate and
        // rescale are ignored, so the first load's settings stay in effect for every later caller.
        if (WideEqualNoCase(e.name, name) && WideEqualNoCase(e.folder, folder) &&
            WideEqualNoCase(e.archive, archive)) {
            ++e.refs;
            return e.texture;
        }
    }

    ssTexture* texture = nullptr;
    if (g_Loaders && g_Loaders->newTexture)
        texture = g_Loaders->newTexture(this, m_Bpp);

    ssFileStream* stream = nullptr;
    // The flag and mode values passed to Open are used as they stand; the font loader passes the
    // same ones.
    if (texture && m_Archive)
        stream = m_Archive->Open(OrEmpty(name), OrEmpty(folder), OrEmpty(archive),
                                 0x80000000u, 3);
    // Reached when the file is missing, and also when no loader or newTexture exists (texture
    // stays null). Both cases record ssResultNotFound.
    if (!stream) {
        m_LastTextureResult = ssResultNotFound;
        TracePrintf(2, u"Could not load texture %s", OrEmpty(name));
        if (texture && g_Loaders->deleteTexture)
            g_Loaders->deleteTexture(texture);
        return nullptr;
    }

    // A missing loadTexture counts as a failing result. In the check below, 0 and exactly
    // 0x80000000 are successes; any other value with the top bit set is a failure.
    uint32_t result = g_Loaders->loadTexture ? g_Loaders->loadTexture(texture, stream, format)
                                             : 0x80000001u;
    m_LastTextureResult = result;
    if ((result & 0x80000000u) && result != 0x80000000u) {
        // The stream is closed and deleted here too (it used to be left open).
        stream->Close();
        delete stream;
        if (g_Loaders->deleteTexture)
            g_Loaders->deleteTexture(texture);
        return nullptr;
    }

    if (rotate && g_Loaders->rotateTexture)
        g_Loaders->rotateTexture(texture, m_Rotate);

    m_Textures = GrowByOne(m_Textures, m_TextureCount);
    ssTextureCacheEntry& e = m_Textures[m_TextureCount++];
    e.texture = texture;
    e.name = DupWide(name);
    e.folder = DupWide(folder);
    e.archive = DupWide(archive);
    // The count starts at 0 and is raised only after OnTextureLoad, so a new entry ends at exactly
    // one reference.
    e.refs = 0;
    stream->Close();
    delete stream;
    OnTextureLoad(texture);
    ++e.refs;

    if (rescale) {
        int fromW = m_DesignWidth, fromH = m_DesignHeight;
        // On a quarter turn rotateTexture has already turned the pixels, so the design sizes swap:
        // a 320 x 240 design is resampled as 240 x 320.
        if (m_Rotate & 1) {
            // The pixels are turned already.
            fromW = m_DesignHeight;
            fromH = m_DesignWidth;
        }
        TracePrintf(2, u"%3.2f %3.2f %d %d %d %d", static_cast<double>(m_XScale),
                    static_cast<double>(m_YScale), fromW, fromH, m_Width, m_Height);
        // Resampling is skipped when both scales are exactly 1, even if rescale was asked for.
        if (!(m_XScale == 1.0f && m_YScale == 1.0f) && g_Loaders->resampleTexture)
            g_Loaders->resampleTexture(texture, fromW, fromH, m_Width, m_Height);
    }
    return texture;
}

int ssDisplay::ReleaseTexture(ssTexture* texture)
{
    // The result is the number of references left. Zero means the texture was freed, was never
    // cached, or was null.
    if (!texture || m_TextureCount == 0)
        return 0;
    for (uint32_t i = 0; i < m_TextureCount; ++i) {
        ssTextureCacheEntry& e = m_Textures[i];
        if (e.texture != texture)
            continue;
        if (e.refs > 0)
            --e.refs;
        if (e.refs > 0)
            return static_cast<int>(e.refs);
        OnTextureRelease(texture);
        if (g_Loaders && g_Loaders->deleteTexture)
            g_Loaders->deleteTexture(texture);
        delete[] e.name;
        delete[] e.folder;
        delete[] e.archive;
        // Later entries shift down one place, so the cache keeps its load order and entry 0 stays
        // the oldest.
        for (uint32_t j = i + 1; j < m_TextureCount; ++j)
            m_Textures[j - 1] = m_Textures[j];
        --m_TextureCount;
        return 0;
    }
    return 0;
}

// ---- Font cache ---------------------------------------------------------------

ssFont* ssDisplay::LoadFont(const char16_t* name, const char16_t* folder, const char16_t* archive)
{
    name = OrEmpty(name);
    float xScale = m_XScale, yScale = m_YScale;

    // The 240 x 240 screen uses smaller fonts, unscaled.
    if (m_Width == 240 && m_Height == 240 && m_DesignWidth == 320) {
        const char16_t* replaced = nullptr;
        if (WideEqualNoCase(name, u"Small Fonts6"))
            replaced = u"Small Fonts6";
        else if (WideEqualNoCase(name, u"Small Fonts7"))
            replaced = u"Small Fonts6";
        else if (WideEqualNoCase(name, u"Tahoma8"))
            replaced = u"Small Fonts7";
        if (replaced) {
            name = replaced;
            xScale = yScale = 1.0f;
        }
    }

    char folded[260];
    // The cache is keyed by the name stored in each font's header, not by path. The same name from
    // another folder or archive therefore returns the cached font, and without a fontName loader
    // every call loads a new one.
    ssArchive::FoldName(name, folded, sizeof folded);
    if (g_Loaders && g_Loaders->fontName) {
        for (uint32_t i = 0; i < m_FontCount; ++i) {
            if (NarrowEqualNoCase(folded, g_Loaders->fontName(m_Fonts[i].font))) {
                ++m_Fonts[i].refs;
                return m_Fonts[i].font;
            }
        }
    }

    ssFont* font = CreateFont();
    ssFileStream* stream = nullptr;
    if (font && m_Archive) {
        char16_t file[280];
        size_t n = 0;
        // Up to 270 characters are kept and 5 more are written (".fnt" and its terminator), so at
        // most 275 of the 280 slots are used.
        for (; name[n] && n < 270; ++n)
            file[n] = name[n];
        const char16_t ext[] = u".fnt";
        for (size_t k = 0; k < 5; ++k)
            file[n + k] = ext[k];
        stream = m_Archive->Open(file, OrEmpty(folder), OrEmpty(archive), 0x80000000u, 3);
    }
    bool loaded = false;
    if (stream) {
        loaded = g_Loaders && g_Loaders->loadFont &&
                 g_Loaders->loadFont(font, stream, xScale, yScale);
        delete stream;
    }
    if (!loaded) {
        TracePrintf(2, u"Could not load font %s", name);
        // The new font is deleted in both cases (an empty cache used to keep it).
        if (font && g_Loaders && g_Loaders->deleteFont)
            g_Loaders->deleteFont(font);
        // On failure the caller gets the oldest cached font with an extra reference, to be
        // released like any other. It gets null only when the cache is empty.
        if (m_FontCount == 0)
            return nullptr;
        ++m_Fonts[0].refs;
        return m_Fonts[0].font;
    }

    m_Fonts = GrowByOne(m_Fonts, m_FontCount);
    m_Fonts[m_FontCount].font = font;
    m_Fonts[m_FontCount].refs = 1;
    ++m_FontCount;
    return font;
}

int ssDisplay::ReleaseFont(ssFont* font)
{
    if (!font || m_FontCount == 0)
        return 0;
    for (uint32_t i = 0; i < m_FontCount; ++i) {
        if (m_Fonts[i].font != font)
            continue;
        if (m_Fonts[i].refs > 0)
            --m_Fonts[i].refs;
        if (m_Fonts[i].refs > 0)
            return static_cast<int>(m_Fonts[i].refs);
        if (g_Loaders && g_Loaders->deleteFont)
            g_Loaders->deleteFont(font);
        // Entries shift down in order, so the next font becomes the default one returned by
        // GetDefaultFont.
        for (uint32_t j = i + 1; j < m_FontCount; ++j)
            m_Fonts[j - 1] = m_Fonts[j];
        --m_FontCount;
        return 0;
    }
    return 0;
}

ssFont* ssDisplay::GetDefaultFont()
{
    if (m_FontCount == 0)
        return nullptr;
    // The default font is the oldest cached one. Each call adds a reference that needs a matching
    // ReleaseFont.
    ++m_Fonts[0].refs;
    return m_Fonts[0].font;
}

// ---- Colours ------------------------------------------------------------------

uint32_t ssDisplay::ConvertColor(uint32_t colour) const
{
    switch (m_Bpp) {
    case 12: return Rgb888To444(colour);
    case 16:
    // 16 and 18 bits share the 565 layout. Any depth not listed yields 0.
    case 18: return Rgb888To565(colour);
    case 32: return colour;
    default: return 0;
    }
}

uint32_t ssDisplay::ConvertColorBack(uint32_t pixel) const
{
    switch (m_Bpp) {
    case 12: return Rgb444To888(pixel);
    case 16:
    case 18: return Rgb565To888(pixel);
    case 32: return pixel;
    default: return 0;
    }
}

uint32_t ssDisplay::MakeColor(int r, int g, int b)
{
    uint32_t ur = static_cast<uint32_t>(r), ug = static_cast<uint32_t>(g),
             ub = static_cast<uint32_t>(b);
    // At 12 bits, (255, 255, 255) gives 0xF00 | 0xF0 | 0xF = 0xFFF. Every other depth, including
    // 32, packs 565: 0xF800 | 0x7E0 | 0x1F = 0xFFFF.
    if (m_Bpp == 12)
        return ((ur & 0xF0) << 4) | (ug & 0xF0) | ((ub & 0xFF) >> 4);
    return ((ur & 0xF8) << 8) | ((ug & 0xFC) << 3) | ((ub & 0xFF) >> 3);
}

// ---- Rectangle and point mapping ------------------------------------------------

// The mappings work in 64 bits and narrow modulo 2^32, so extreme
// rectangles cannot overflow.
namespace {
// Wraps any 64-bit value to its low 32 bits, so no mapping result depends on signed-overflow
// behaviour.
inline int32_t N(int64_t v) { return static_cast<int32_t>(static_cast<uint64_t>(v)); }
}  // namespace

void ssDisplay::RotateRect(ssRect* out, const ssRect* r) const
{
    const int64_t W = m_Width, H = m_Height;
    const int64_t l = r->left, t = r->top, rt = r->right, b = r->bottom;
    switch (m_Rotate & 3) {
    case 0: *out = *r; break;
    // Example on a 240 x 320 frame (H = 320), using inclusive edges: the logical rectangle {0, 0,
    // 9, 4} becomes {0, 310, 4, 319}.
    case 1: *out = {N(t), N(H - rt - 1), N(b), N(H - l - 1)}; break;
    case 2: *out = {N(W - rt - 1), N(H - b - 1), N(W - l - 1), N(H - t - 1)}; break;
    case 3: *out = {N(W - b - 1), N(l), N(W - t - 1), N(rt)}; break;
    }
}

void ssDisplay::RotateRectExclusive(ssRect* out, const ssRect* r) const
{
    const int64_t W = m_Width, H = m_Height;
    const int64_t l = r->left, t = r->top, rt = r->right, b = r->bottom;
    switch (m_Rotate & 3) {
    case 0: *out = *r; break;
    // With exclusive edges the -1 terms drop: the logical rectangle {0, 0, 10, 5} becomes {0, 310,
    // 5, 320} on the same frame.
    case 1: *out = {N(t), N(H - rt), N(b), N(H - l)}; break;
    case 2: *out = {N(W - rt), N(H - b), N(W - l), N(H - t)}; break;
    case 3: *out = {N(W - b), N(l), N(W - t), N(rt)}; break;
    }
}

ssPoint ssDisplay::RotatePoint(int32_t x, int32_t y) const
{
    const int64_t W = m_Width, H = m_Height;
    switch (m_Rotate & 3) {
    case 1: return {y, N(H - x - 1)};
    case 2: return {N(W - x - 1), N(H - y - 1)};
    case 3: return {N(W - y - 1), x};
    default: return {x, y};
    }
}

void ssDisplay::NormRectToPixels(ssRect* out, const ssRect* n, int rotate) const
{
    const int64_t VW = m_VWidth, VH = m_VHeight;
    const int64_t l = n->left, t = n->top, r = n->right, b = n->bottom;
    auto trunc = [](int64_t v, int64_t size) { return (v * size) >> 16; };
    // Rounds to the nearest pixel by adding half a unit (0x8000) before the shift.
    auto round = [](int64_t v, int64_t size) { return N((v * size + 0x8000) >> 16); };
    if (!rotate) {
        // The size is truncated separately from the position, so a rectangle keeps the same pixel
        // size wherever it sits. With VW = 320, l = 0x8000 and r - l = 0x4000 give left 160 and
        // right 240.
        const int64_t left = trunc(l, VW), top = trunc(t, VH);
        *out = {N(left), N(top), N(left + trunc(r - l, VW)), N(top + trunc(b - t, VH))};
        return;
    }
    // Rounded edges, exchanged by the rotation. On a quarter turn the
    // physical x runs along the logical height and y along the width.
    const int64_t one = ssFxOne;
    switch (m_Rotate & 3) {
    case 0: *out = {round(l, VW), round(t, VH), round(r, VW), round(b, VH)}; break;
    case 1: *out = {round(t, VH), round(one - r, VW), round(b, VH), round(one - l, VW)}; break;
    case 2:
        *out = {round(one - r, VW), round(one - b, VH), round(one - l, VW), round(one - t, VH)};
        break;
    case 3: *out = {round(one - b, VH), round(l, VW), round(one - t, VH), round(r, VW)}; break;
    }
}

// ---- Clip stack ---------------------------------------------------------------

void ssDisplay::PushClipRect(const ssRect* rect)
{
    // The index wraps within the 16 slots: a push from slot 15 lands on slot 0 and overwrites the
    // base rectangle.
    m_ClipIndex = (m_ClipIndex + 1) & (ssClipStackSize - 1);
    // Stored exclusive, as the rasteriser, blits and text use it.
    ssRect phys;
    RotateRectExclusive(&phys, rect);
    m_ClipStack[m_ClipIndex] = phys;
    m_ClipLeft = EdgeFx(phys.left);
    m_ClipTop = EdgeFx(phys.top);
    m_ClipRight = EdgeFx(phys.right);
    m_ClipBottom = EdgeFx(phys.bottom);
}

void ssDisplay::PopClipRect()
{
    // The index never goes below 0; popping at the base just applies slot 0 again.
    if (m_ClipIndex > 0)
        --m_ClipIndex;
    const ssRect& r = m_ClipStack[m_ClipIndex];
    m_ClipLeft = EdgeFx(r.left);
    m_ClipTop = EdgeFx(r.top);
    m_ClipRight = EdgeFx(r.right);
    m_ClipBottom = EdgeFx(r.bottom);
}

// The pointer points into the stack itself, so its contents change when a later push writes that
// slot.
const ssRect* ssDisplay::GetClipRect() const { return &m_ClipStack[m_ClipIndex]; }

void ssDisplay::SetIdentity(ssMatrix* m)
{
    for (int i = 0; i < 16; ++i)
        m->m[i] = (i % 5 == 0) ? ssFxOne : 0;
}
