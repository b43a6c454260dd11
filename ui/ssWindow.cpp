/*
 * Implements the base window of the toolkit: rectangle arithmetic, creation, layout, coordinate
 * mapping, dirty tracking, drawing, stylus routing, capture and focus. Create stores the display
 * and parent, adds the window to its parent's child list, takes the parent's font and converts the
 * stored RGB colours to display pixels; Layout then derives the screen rectangle, inset and text
 * origin from m_Rect and the parent chain. Invalidate and InvalidateRect pass dirty rectangles up
 * to the root, and Draw paints background, frame and then children in list order. Stylus events
 * enter at the top and go down through m_Capture, m_FocusChild and m_PressChild; SetCapture and
 * ReleaseCapture keep m_Capture the same on every ancestor.
 */
#include "ui/ssWindow.h"

#include <algorithm>
#include <cstring>

#include "base/ssString.h"
#include "gfx/ssDisplay.h"
#include "gfx/ssFont.h"
#include "gfx/ssTexture.h"
#include "ui/ssUiDraw.h"

namespace {

// Default colours as 24-bit RGB; Create converts them to display pixels the first time it runs,
// and the colour setters store raw RGB until then.
constexpr uint32_t kDefaultText = 0x000000;
constexpr uint32_t kDefaultBack = 0xD3D3D3;
constexpr uint32_t kDefaultColor3 = 0x000000;
constexpr uint32_t kDefaultColor4 = 0x00006B;
constexpr uint32_t kDefaultBevel[5] = {0xFFFFFF, 0xE0E0E0, 0xD3D3D3, 0x7F7F7F, 0x3F3F3F};

}  // namespace

// ---- References through the caches -----------------------------------------------------

void ssAddFontRef(ssDisplay* display, ssFont* font)
{
    // A null display or font adds nothing.
    if (display == nullptr || font == nullptr)
        return;
    // Linear search of the display's font cache; a font that is not in the cache silently gets no
    // extra reference.
    for (uint32_t i = 0; i < display->m_FontCount; ++i) {
        if (display->m_Fonts[i].font == font) {
            ++display->m_Fonts[i].refs;
            return;
        }
    }
}

void ssAddTextureRef(ssDisplay* display, ssTexture* texture)
{
    if (display == nullptr || texture == nullptr)
        return;
    for (uint32_t i = 0; i < display->m_TextureCount; ++i) {
        if (display->m_Textures[i].texture == texture) {
            ++display->m_Textures[i].refs;
            return;
        }
    }
}

// ---- Rectangles ---------------------------------------------------------------------------

void UnionRect(ssRect& out, const ssRect& a, const ssRect& b)
{
    // Builds the result in a local copy, so out may be the same object as a or b; InvalidateRect
    // passes m_Dirty as both out and a.
    ssRect r = a;
    r.left = std::min(r.left, b.left);
    r.top = std::min(r.top, b.top);
    r.right = std::max(r.right, b.right);
    r.bottom = std::max(r.bottom, b.bottom);
    out = r;
}

// Empty means zero or negative width or height; for example {5,5,5,9} is empty, and so is the
// inverted rectangle Draw leaves in m_Dirty.
bool IsRectEmpty(const ssRect& r) { return !(r.left < r.right && r.top < r.bottom); }

// Half-open overlap: {0,0,10,10} and {5,5,20,20} give {5,5,10,10}, while rectangles that only
// share an edge give false and leave out untouched.
bool IntersectRect(ssRect& out, const ssRect& a, const ssRect& b)
{
    const ssRect r = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                      std::min(a.bottom, b.bottom)};
    if (r.left < r.right && r.top < r.bottom) {
        out = r;
        return true;
    }
    return false;
}

bool PointInRect(const ssRect& r, ssPoint p)
{
    // Unlike IntersectRect, this includes the right and bottom edges, so a point on an edge two
    // siblings share hits both; ChildUnderPoint then keeps the later one.
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

ssRect InflateRect(const ssRect& r, int dx, int dy)
{
    // A positive dx or dy grows the rectangle on both sides; FillInset and DrawCheck pass negative
    // values to shrink it.
    return {r.left - dx, r.top - dy, r.right + dx, r.bottom + dy};
}

ssRect OffsetRect(const ssRect& r, int dx, int dy)
{
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// ---- Construction --------------------------------------------------------------------------

ssWindow::ssWindow()
{
    m_TextColor = kDefaultText;
    m_BackColor = kDefaultBack;
    m_Color3 = kDefaultColor3;
    m_Color4 = kDefaultColor4;
    for (int i = 0; i < 5; ++i)
        m_Bevel[i] = kDefaultBevel[i];
}

ssWindow::~ssWindow()
{
    // Children first, each through its own destructor; the vector is
    // detached so that a child's code cannot see a half-deleted list.
    std::vector<ssWindow*> children;
    // The list is moved out before any delete, so a child's destructor that reaches its parent
    // finds an empty list and no dangling pointers.
    children.swap(m_Children);
    for (ssWindow* c : children)
        delete c;
    // Releases the window's own font and image references back to the display caches; a window
    // that was never created has no display and releases nothing.
    if (m_Display != nullptr) {
        if (m_Font != nullptr)
            m_Display->ReleaseFont(m_Font);
        if (m_Image != nullptr)
            m_Display->ReleaseTexture(m_Image);
        if (m_FocusImage != nullptr)
            m_Display->ReleaseTexture(m_FocusImage);
    }
}

// Without a display, colours pass through unchanged in both directions.
uint32_t ssWindow::Convert(uint32_t rgb) const
{
    return m_Display != nullptr ? m_Display->ConvertColor(rgb) : rgb;
}

uint32_t ssWindow::ConvertBack(uint32_t pixel) const
{
    return m_Display != nullptr ? m_Display->ConvertColorBack(pixel) : pixel;
}

bool ssWindow::Create(ssDisplay* display, ssWindow* parent, const ssRect& normRect,
                      const char16_t* text, uint32_t kind, uint32_t style, uint32_t exstyle,
                      uint32_t id, uintptr_t user)
{
    m_Display = display;
    m_Parent = parent;
    m_Kind = kind;
    // m_Rect is stored in the parent's client coordinates, converted from 16.16 fractions of the
    // logical display.
    display->NormRectToPixels(&m_Rect, &normRect, 0);
    // The display's UI unit scales the insets, the caption height and the frame strips.
    m_Unit = static_cast<int32_t>(display->m_UiUnit);
    WStrCopy(m_Text, ssWindowTextSize, text != nullptr ? text : u"");
    m_Style = style;
    m_ExStyle = exstyle;
    m_Id = id;
    m_User = user;
    // Create may run more than once, so the reference to a previously held font is released before
    // the default font is taken.
    if (m_Font != nullptr)
        display->ReleaseFont(m_Font);
    m_Font = display->GetDefaultFont();
    if (parent != nullptr) {
        // A child swaps the default font for its parent's; GetFont adds the reference this window
        // later releases.
        parent->AddChild(this);
        if (m_Font != nullptr)
            display->ReleaseFont(m_Font);
        m_Font = parent->GetFont();
    }
    // Colours are converted only on the first Create. Converting them again would apply the
    // display conversion to values that are already pixels.
    if (!m_Created) {
        m_TextColor = Convert(m_TextColor);
        m_BackColor = Convert(m_BackColor);
        m_Color4 = Convert(m_Color4);
        m_Color3 = Convert(m_Color3);
        for (uint32_t& b : m_Bevel)
            b = Convert(b);
        m_Created = true;
    }
    // Layout must come after the parent link and the child list are set, because it maps the
    // rectangle through the parent chain.
    Layout();
    return true;
}

// The parent takes ownership: the destructor and RemoveChild delete children. Duplicates are not
// checked.
void ssWindow::AddChild(ssWindow* child) { m_Children.push_back(child); }

// ---- Geometry -------------------------------------------------------------------------------

int ssWindow::GlyphHeight() const { return m_Font != nullptr ? m_Font->Height() : 0; }

void ssWindow::Measure(const char16_t* text, int& width, int& height, int wrapWidth) const
{
    // width goes in as the wrap width that MeasureText reads; without a display, font or text,
    // both outputs are 0.
    width = wrapWidth;
    height = 0;
    if (m_Display == nullptr || m_Font == nullptr || text == nullptr) {
        width = 0;
        return;
    }
    m_Display->MeasureText(m_Font, text, &width, &height, wrapWidth > 0 ? 1 : 0);
}

int ssWindow::ImageWidth(const ssTexture* t) { return t != nullptr ? t->m_LoadedWidth : 0; }
int ssWindow::ImageHeight(const ssTexture* t) { return t != nullptr ? t->m_LoadedHeight : 0; }

int ssWindow::Layout()
{
    int dx = 0, dy = 0;
    // Centres a dialog in its parent's client area, or in the whole logical display when it has no
    // parent. For example, a 200-pixel-wide dialog in a 240-pixel area gets dx = 20.
    if ((m_Style & ssStyleCentred) && m_Kind == ssKindDialog) {
        ssRect area = {0, 0, m_Display->m_VWidth, m_Display->m_VHeight};
        if (m_Parent != nullptr)
            m_Parent->GetClientRect(area);
        dx = ((area.right - area.left) - (m_Rect.right - m_Rect.left)) / 2;
        dy = ((area.bottom - area.top) - (m_Rect.bottom - m_Rect.top)) / 2;
    }
    m_Inset = {0, 0};
    // ssStyleCaption contains the border bit, so a caption also gets the quarter-unit x inset.
    // With m_Unit 4 and a 12-pixel glyph, a captioned window gets inset {1, 21}.
    if (m_Style & ssStyleBorder)
        m_Inset.x = m_Inset.y = m_Unit / 4;
    if ((m_Style & ssStyleCaption) == ssStyleCaption)
        m_Inset.y = GlyphHeight() + 2 * m_Unit + m_Unit / 4;
    // ClientToScreenRect adds this window's origin plus its inset and every ancestor's offset.
    // Subtracting the inset again leaves the outer rectangle on screen, shifted by any centring
    // offset.
    ssRect s = {0, 0, m_Rect.right - m_Rect.left, m_Rect.bottom - m_Rect.top};
    ClientToScreenRect(s);
    m_Screen = OffsetRect(s, dx - m_Inset.x, dy - m_Inset.y);
    // Text starts a quarter glyph in from the top-left corner, and a further 4 pixels in with a
    // border.
    const int q = GlyphHeight() / 4;
    m_TextOrigin = {m_Screen.left + q, m_Screen.top + q};
    if (m_Style & ssStyleBorder) {
        m_TextOrigin.x += 4;
        m_TextOrigin.y += 4;
    }
    Invalidate();
    return 1;
}

// Parents first, so the offsets add up from the root down: each level contributes its rectangle
// origin plus its inset.
int ssWindow::ClientToScreenRect(ssRect& r) const
{
    if (m_Parent != nullptr)
        m_Parent->ClientToScreenRect(r);
    r = OffsetRect(r, m_Rect.left + m_Inset.x, m_Rect.top + m_Inset.y);
    return 1;
}

int ssWindow::ClientToScreen(ssPoint& p) const
{
    if (m_Parent != nullptr)
        m_Parent->ClientToScreen(p);
    p.x += m_Rect.left + m_Inset.x;
    p.y += m_Rect.top + m_Inset.y;
    return 1;
}

int ssWindow::ScreenToClientRect(ssRect& r) const
{
    if (m_Parent != nullptr)
        m_Parent->ScreenToClientRect(r);
    r = OffsetRect(r, -(m_Rect.left + m_Inset.x), -(m_Rect.top + m_Inset.y));
    return 1;
}

// Walks the parent chain first, then subtracts only this window's rectangle origin.
int ssWindow::ScreenToClient(ssPoint& p) const
{
    if (m_Parent != nullptr)
        m_Parent->ScreenToClient(p);
    p.x -= m_Rect.left;
    p.y -= m_Rect.top;
    return 1;
}

int ssWindow::GetClientRect(ssRect& r) const
{
    // Outer size less the inset on both sides, at origin 0; a 100×80 window with inset {1,21}
    // gives {0,0,98,38}.
    r = {0, 0, (m_Rect.right - m_Rect.left) - 2 * m_Inset.x,
         (m_Rect.bottom - m_Rect.top) - 2 * m_Inset.y};
    return 1;
}

ssRect ssWindow::ClientScreenRect() const
{
    ssRect r;
    GetClientRect(r);
    ClientToScreenRect(r);
    return r;
}

int ssWindow::GetWindowRect(ssRect& r) const
{
    r = m_Rect;
    return 1;
}

bool ssWindow::IsVisible() const { return (m_Style & ssStyleVisible) != 0; }

int ssWindow::Move(int x, int y, int width, int height, bool repaint)
{
    // x and y are in the parent's client coordinates, like m_Rect.
    m_Rect = {x, y, x + width, y + height};
    Layout();
    // Each child keeps its own rectangle, but its screen rectangle depends on this window's, so
    // every child is moved in place to run its Layout again; children never repaint on their own.
    for (size_t i = 0; i < m_Children.size(); ++i) {
        ssWindow* c = m_Children[i];
        c->Move(c->m_Rect.left, c->m_Rect.top, c->m_Rect.right - c->m_Rect.left,
                c->m_Rect.bottom - c->m_Rect.top, false);
    }
    Invalidate();
    if (repaint)
        Update();
    return 1;
}

int ssWindow::Show(int command)
{
    // 0 hides and 5 shows the window; any other command only lays it out again.
    if (command == 0)
        m_Style &= ~ssStyleVisible;
    else if (command == 5)
        m_Style |= ssStyleVisible;
    Layout();
    return 1;
}

int ssWindow::Update() { return 1; }

bool ssWindow::HitTest(ssPoint p) const { return PointInRect(m_Screen, p); }

// ---- Dirty tracking ---------------------------------------------------------------------------

int ssWindow::Invalidate()
{
    // Replaces this window's dirty area with its whole screen rectangle and passes it up, where
    // each ancestor adds it to its own dirty area.
    m_Dirty = m_Screen;
    if (m_Parent != nullptr)
        m_Parent->InvalidateRect(m_Dirty);
    return 1;
}

int ssWindow::InvalidateRect(const ssRect& r)
{
    // Adds r to the dirty area, then passes the whole accumulated area up, not just r.
    UnionRect(m_Dirty, m_Dirty, r);
    if (m_Parent != nullptr)
        m_Parent->InvalidateRect(m_Dirty);
    return 1;
}

// ---- Text, fonts, colours, images ---------------------------------------------------------------

int ssWindow::GetText(char16_t* buffer, size_t capacity) const
{
    WStrCopy(buffer, capacity, m_Text);
    return 1;
}

int ssWindow::SetText(const char16_t* text)
{
    // A null text is stored as an empty string.
    WStrCopy(m_Text, ssWindowTextSize, text != nullptr ? text : u"");
    Layout();
    return 1;
}

ssFont* ssWindow::GetFont()
{
    ssAddFontRef(m_Display, m_Font);
    return m_Font;
}

bool ssWindow::SetFontByName(const char16_t* name, const char16_t* folder, const char16_t* archive)
{
    if (m_Display == nullptr)
        return false;
    // On a failed load, the current font stays in place.
    ssFont* f = m_Display->LoadFont(name, folder, archive);
    if (f == nullptr)
        return false;
    SetFont(f);
    return true;
}

int ssWindow::SetFont(ssFont* font)
{
    // The old font's reference is released before the new pointer is stored.
    if (m_Font != nullptr && m_Display != nullptr)
        m_Display->ReleaseFont(m_Font);
    m_Font = font;
    Layout();
    return 1;
}

int ssWindow::SetTextColor(uint32_t rgb)
{
    // Before Create, the raw RGB value is kept so Create converts it once; after Create, it is
    // converted here.
    m_TextColor = m_Created ? Convert(rgb) : rgb;
    return 1;
}
int ssWindow::SetBackColor(uint32_t rgb)
{
    m_BackColor = m_Created ? Convert(rgb) : rgb;
    return 1;
}
int ssWindow::SetTextColor3(uint32_t rgb)
{
    m_Color3 = m_Created ? Convert(rgb) : rgb;
    return 1;
}
int ssWindow::SetColor4(uint32_t rgb)
{
    m_Color4 = m_Created ? Convert(rgb) : rgb;
    return 1;
}
int ssWindow::SetBevelColors(const uint32_t rgb[5])
{
    for (int i = 0; i < 5; ++i)
        m_Bevel[i] = m_Created ? Convert(rgb[i]) : rgb[i];
    return 1;
}

int ssWindow::GetTextColor(uint32_t& rgb) const
{
    // Getters always answer in RGB: converted back from pixels after Create, and unchanged before
    // it.
    rgb = m_Created ? ConvertBack(m_TextColor) : m_TextColor;
    return 1;
}
int ssWindow::GetBackColor(uint32_t& rgb) const
{
    rgb = m_Created ? ConvertBack(m_BackColor) : m_BackColor;
    return 1;
}
int ssWindow::GetTextColor3(uint32_t& rgb) const
{
    rgb = m_Created ? ConvertBack(m_Color3) : m_Color3;
    return 1;
}
int ssWindow::GetColor4(uint32_t& rgb) const
{
    rgb = m_Created ? ConvertBack(m_Color4) : m_Color4;
    return 1;
}
int ssWindow::GetBevelColors(uint32_t rgb[5]) const
{
    for (int i = 0; i < 5; ++i)
        rgb[i] = m_Created ? ConvertBack(m_Bevel[i]) : m_Bevel[i];
    return 1;
}

int ssWindow::CopyColorsFrom(const ssWindow* w)
{
    if (w == nullptr)
        return 0;
    // Copies the pixel values directly. Text, back, colour 3 and bevel colours are copied but
    // colour 4 is not; then every child copies from this window, so the whole subtree follows.
    m_TextColor = w->m_TextColor;
    m_BackColor = w->m_BackColor;
    m_Color3 = w->m_Color3;
    for (int i = 0; i < 5; ++i)
        m_Bevel[i] = w->m_Bevel[i];
    for (size_t i = 0; i < m_Children.size(); ++i)
        m_Children[i]->CopyColorsFrom(this);
    Layout();
    return 0;
}

int ssWindow::InheritFont(ssWindow* w)
{
    if (m_Font != nullptr && m_Display != nullptr)
        m_Display->ReleaseFont(m_Font);
    // With a null w, or one without a font, the window is left with no font, and GlyphHeight then
    // reports 0.
    m_Font = nullptr;
    if (w != nullptr && w->m_Font != nullptr)
        m_Font = w->GetFont();
    for (size_t i = 0; i < m_Children.size(); ++i)
        m_Children[i]->InheritFont(this);
    Layout();
    return 1;
}

bool ssWindow::SetImageByName(const char16_t* name, const char16_t* folder, const char16_t* archive)
{
    if (m_Display == nullptr)
        return false;
    ssTexture* t = m_Display->LoadTexture(name, folder, archive, 0, 1, 1);
    if (t == nullptr)
        return false;
    SetImage(t);
    return true;
}

int ssWindow::SetImage(ssTexture* texture)
{
    if (m_Image != nullptr && m_Display != nullptr)
        m_Display->ReleaseTexture(m_Image);
    m_Image = texture;
    // The logical size: on a turned screen the stored pixels are turned.
    m_Rect.right = m_Rect.left + ImageWidth(texture);
    m_Rect.bottom = m_Rect.top + ImageHeight(texture);
    Layout();
    return 1;
}

int ssWindow::SetFocusImage(ssTexture* texture)
{
    if (m_FocusImage != nullptr && m_Display != nullptr)
        m_Display->ReleaseTexture(m_FocusImage);
    // Unlike SetImage, this leaves the window's size alone.
    m_FocusImage = texture;
    Layout();
    return 1;
}

uint32_t ssWindow::ScaleColor(uint32_t pixel, float factor) const
{
    // Multiplies each colour channel of a packed pixel by factor. With 12 bits per pixel the
    // layout is 4:4:4, otherwise 5:6:5; for example, 0xFFFF scaled by 0.5 gives channels 15, 31
    // and 15, which pack to 0x7BEF.
    auto scale = [factor](uint32_t v) { return static_cast<uint32_t>(static_cast<float>(v) * factor); };
    if (m_Display != nullptr && m_Display->BitsPerPixel() == 12) {
        const uint32_t r = scale((pixel >> 8) & 0xF), g = scale((pixel >> 4) & 0xF), b = scale(pixel & 0xF);
        return (r << 8) | (g << 4) | b;
    }
    const uint32_t r = scale((pixel >> 11) & 0x1F), g = scale((pixel >> 5) & 0x3F), b = scale(pixel & 0x1F);
    return (r << 11) | (g << 5) | b;
}

// ---- Drawing ------------------------------------------------------------------------------------

int ssWindow::Draw(const ssRect& dirty)
{
    // A hidden window draws neither itself nor its children, and its m_Dirty is left as it was.
    if (IsRectEmpty(dirty) || !IsVisible())
        return 1;
    ssRect clip;
    if (IntersectRect(clip, m_Screen, dirty)) {
        // Background and frame stay inside the area being repainted: a
        // blended frame drawn again outside it would grow brighter.
        ssUi::PushClip(m_Display, clip);
        // A picture window gets no background from the base class, only its frame.
        if (m_Kind != ssKindPicture) {
            // With no background, only the optional inset fill in the back colour is drawn.
            if (m_ExStyle & ssExNoBackground) {
                if (m_ExStyle & ssExInsetFill)
                    FillInset(m_Screen, dirty);
            } else if (m_Image != nullptr) {
                ssUi::PushClip(m_Display, clip);
                // The source rectangle is the clip relative to the window, so the image is drawn
                // 1:1 from its top-left. A screen left of 40 and a clip left of 50 give a source
                // left of 10.
                const ssRect src = OffsetRect(clip, -m_Screen.left, -m_Screen.top);
                ssUi::Blit(m_Display, m_Image, clip, src, 1);
                ssUi::PopClip(m_Display);
            } else {
                ssUi::Fill(m_Display, clip, 1, m_Bevel[ssBevelFace]);
            }
        }
        DrawFrame();
        ssUi::PopClip(m_Display);
        // Children are drawn after the clip is popped and get the full dirty rectangle; each one
        // clips to its own screen rectangle.
        DrawChildren(dirty);
    }
    // Sets an inverted rectangle, which counts as empty. UnionRect with it gives back any
    // rectangle that lies within the screen rectangle, so the next InvalidateRect starts afresh.
    m_Dirty = {m_Screen.right, m_Screen.bottom, m_Screen.left, m_Screen.top};
    return 1;
}

void ssWindow::DrawChildren(const ssRect& dirty)
{
    for (size_t i = 0; i < m_Children.size(); ++i)
        m_Children[i]->Draw(dirty);
}

void ssWindow::FillInset(const ssRect& r, const ssRect& dirty)
{
    ssRect inner;
    // Fills only the part inside the inset, so the frame area around it is left alone.
    if (IntersectRect(inner, InflateRect(r, -m_Inset.x, -m_Inset.y), dirty))
        ssUi::Fill(m_Display, inner, 5, m_BackColor);
}

void ssWindow::DrawFrame()
{
    // The caption is tested first and needs both bits, because its bits include the border bit; a
    // border alone gives the flat frame.
    if ((m_Style & ssStyleCaption) == ssStyleCaption) {
        DrawRaisedFrame(*this, m_Screen);
        DrawCaption();
    } else if (m_Style & ssStyleBorder) {
        DrawFlatFrame(*this, m_Screen);
    } else if (m_Style & (ssStyleRaised | ssStyleFrame)) {
        DrawRaisedFrame(*this, m_Screen);
    }
}

void ssWindow::DrawCaption()
{
    const int u = m_Unit;
    // The bar sits one unit in from the edges and is glyph height plus two units tall. With m_Unit
    // 4, a 12-pixel glyph and a screen top of 100, it spans 104 to 124.
    const ssRect bar = {m_Screen.left + u, m_Screen.top + u, m_Screen.right - u,
                        m_Screen.top + u + GlyphHeight() + 2 * u};
    ssRect overlap;
    // In a window too small for the bar, nothing is drawn.
    if (!IntersectRect(overlap, bar, m_Screen))
        return;
    ssUi::Fill(m_Display, overlap, 1, m_BackColor);
    ssUi::Text(m_Display, m_Font, m_TextOrigin.x, m_TextOrigin.y, m_Text, -1, m_TextColor,
               m_BackColor, m_Color3, false, false, overlap, false, false);
}

namespace {

// The eight fills of a 3-D frame, in order, each in the bevel colour given.
void DrawBevel(const ssWindow& w, const ssRect& r, const int (&slots)[8])
{
    // Outer strips are half a unit thick at the edge, and inner strips fill from half a unit to a
    // full unit; with m_Unit 4, each is 2 pixels.
    const int u = w.m_Unit, h = u / 2;
    const int l = r.left, t = r.top, rr = r.right, b = r.bottom;
    // Order: outer and inner top, outer and inner left, inner and outer bottom, inner and outer
    // right. Later fills overwrite the corners, so the bottom and right strips win there.
    const ssRect parts[8] = {
        {l, t, rr, t + h},          {l + h, t + h, rr - h, t + u}, {l, t, l + h, b},
        {l + h, t + h, l + u, b - h}, {l + h, b - u, rr - h, b - h}, {l, b - h, rr, b},
        {rr - u, t + h, rr - h, b - h}, {rr - h, t, rr, b},
    };
    for (int i = 0; i < 8; ++i)
        ssUi::Fill(w.m_Display, parts[i], 1, w.m_Bevel[slots[i]]);
}

}  // namespace

void DrawRaisedFrame(const ssWindow& w, const ssRect& r)
{
    // Raised: top and left in highlight (outer) and light (inner); bottom and right in shadow
    // (inner) and dark (outer).
    static constexpr int kSlots[8] = {ssBevelHighlight, ssBevelLight, ssBevelHighlight, ssBevelLight,
                                      ssBevelShadow,    ssBevelDark,  ssBevelShadow,    ssBevelDark};
    DrawBevel(w, r, kSlots);
}

void DrawSunkenFrame(const ssWindow& w, const ssRect& r)
{
    // Sunken swaps the roles, with dark and shadow on the top and left.
    static constexpr int kSlots[8] = {ssBevelDark,  ssBevelShadow,    ssBevelDark,  ssBevelShadow,
                                      ssBevelLight, ssBevelHighlight, ssBevelLight, ssBevelHighlight};
    DrawBevel(w, r, kSlots);
}

void DrawFlatFrame(const ssWindow& w, const ssRect& r)
{
    // All four half-unit strips use the highlight colour; the side strips stop short of the top
    // and bottom strips, so no pixel is drawn twice.
    const int h = w.m_Unit / 2;
    const uint32_t c = w.m_Bevel[ssBevelHighlight];
    ssDisplay* d = w.m_Display;
    ssUi::Fill(d, {r.left, r.top, r.right, r.top + h}, 5, c);
    ssUi::Fill(d, {r.left, r.top + h, r.left + h, r.bottom - h}, 5, c);
    ssUi::Fill(d, {r.left, r.bottom - h, r.right, r.bottom}, 5, c);
    ssUi::Fill(d, {r.right - h, r.top + h, r.right, r.bottom - h}, 5, c);
}

void DrawArrowUp(const ssWindow& w, const ssRect& b)
{
    // The triangle spans the middle third of the height, with a half-width of a quarter of the box
    // width. A box {0,0,12,12} gives the apex (6,4) and the base (3,8)–(9,8).
    const int third = (b.bottom - b.top) / 3, q = ((b.right - b.left) / 2) / 2;
    const int cx = b.left + (b.right - b.left) / 2;
    const ssPoint p[3] = {{cx, b.top + third}, {cx + q, b.top + 2 * third}, {cx - q, b.top + 2 * third}};
    ssUi::Triangle(w.m_Display, p, w.m_TextColor);
}

void DrawArrowDown(const ssWindow& w, const ssRect& b)
{
    const int third = (b.bottom - b.top) / 3, q = ((b.right - b.left) / 2) / 2;
    const int cx = b.left + (b.right - b.left) / 2;
    const ssPoint p[3] = {{cx, b.top + 2 * third}, {cx - q, b.top + third}, {cx + q, b.top + third}};
    ssUi::Triangle(w.m_Display, p, w.m_TextColor);
}

void DrawArrowRight(const ssWindow& w, const ssRect& b)
{
    // The same construction turned sideways: it spans the middle third of the width, with a
    // half-height of a quarter of the box height.
    const int third = (b.right - b.left) / 3, q = ((b.bottom - b.top) / 2) / 2;
    const int cy = b.top + (b.bottom - b.top) / 2;
    const ssPoint p[3] = {{b.left + 2 * third, cy}, {b.left + third, cy + q}, {b.left + third, cy - q}};
    ssUi::Triangle(w.m_Display, p, w.m_TextColor);
}

void DrawArrowLeft(const ssWindow& w, const ssRect& b)
{
    const int third = (b.right - b.left) / 3, q = ((b.bottom - b.top) / 2) / 2;
    const int cy = b.top + (b.bottom - b.top) / 2;
    const ssPoint p[3] = {{b.left + third, cy}, {b.left + 2 * third, cy - q}, {b.left + 2 * third, cy + q}};
    ssUi::Triangle(w.m_Display, p, w.m_TextColor);
}

void DrawCheck(const ssWindow& w, const ssRect& r, uint32_t colour)
{
    // The check is the box shrunk by one unit on each side, filled solid.
    ssUi::Fill(w.m_Display, InflateRect(r, -w.m_Unit, -w.m_Unit), 1, colour);
}

void DrawTabbedText(const ssWindow& w, int x, int y, const char16_t* text, const int32_t* stops,
                    int stopCount, uint32_t colour, uint32_t back, uint32_t shadowColour,
                    bool shadow, const ssRect& clip)
{
    if (text == nullptr)
        return;
    // 255 characters plus the terminator; longer segments are cut before they are drawn and
    // measured.
    char16_t segment[256];
    int at = x;
    int index = 0;
    const char16_t* p = text;
    for (;;) {
        size_t n = 0;
        while (p[n] != 0 && p[n] != u'\t')
            ++n;
        const size_t kept = std::min<size_t>(n, 255);
        std::memcpy(segment, p, kept * sizeof(char16_t));
        segment[kept] = 0;
        ssUi::Text(w.m_Display, w.m_Font, at, y, segment, -1, colour, back, shadowColour, false,
                   shadow, clip, false, false);
        if (p[n] == 0)
            break;
        int sw = 0, sh = 0;
        w.Measure(segment, sw, sh);
        // Stops are relative to x, and tabs beyond stopCount count as stop 0. With x = 10 and
        // stops {50}, a 20-pixel first segment puts the next at max(30, 60) = 60, while a 70-pixel
        // one puts it at 80.
        const int stop = index < stopCount ? stops[index] : 0;
        at = std::max(at + sw, x + stop);
        ++index;
        p += n + 1;
    }
}

// ---- Stylus, messages, capture, focus -------------------------------------------------------------

int ssWindow::OnStylusMove(uint32_t keys, ssPoint p)
{
    // Only moves with bit 0 of keys set are handled; TellLeft passes 1 so that its synthetic move
    // gets through.
    if ((keys & 1) == 0)
        return 0;
    // SetCapture sets m_Capture on every ancestor, so the root forwards straight to the capturing
    // window wherever the stylus is.
    if (m_Capture != nullptr && m_Capture != this)
        return m_Capture->OnStylusMove(keys, p);
    // A move outside the window reaches no child, and the focus child is left unchanged.
    if (HitTest(p)) {
        ssWindow* before = m_FocusChild;
        TrackChildUnderPoint(p);
        TellLeft(before, p);
        if (m_FocusChild != nullptr)
            return m_FocusChild->OnStylusMove(keys, p);
    }
    return 0;
}

void ssWindow::TellLeft(ssWindow* before, ssPoint p)
{
    // The child the stylus has just left sees the point outside it, so a
    // button pressed and dragged off shows released again.
    if (before != nullptr && before != m_FocusChild &&
        std::find(m_Children.begin(), m_Children.end(), before) != m_Children.end())
        before->OnStylusMove(1, p);
}

int ssWindow::OnStylusDown(uint32_t keys, ssPoint p)
{
    // Cleared first, so a press outside every child leaves no pressed child for the stylus-up.
    m_PressChild = nullptr;
    if (HitTest(p)) {
        TrackChildUnderPoint(p);
        m_PressChild = ChildUnderPoint(p);
        if (m_PressChild != nullptr)
            return m_PressChild->OnStylusDown(keys, p);
    }
    return 0;
}

int ssWindow::OnStylusUp(uint32_t keys, ssPoint p)
{
    // A capture window gets the stylus-up wherever it is lifted only while it tracks the stylus;
    // otherwise the normal hit path below applies.
    if (m_Capture != nullptr && m_Capture != this && m_Capture->m_TracksStylus)
        return m_Capture->OnStylusUp(keys, p);
    ssWindow* pressed = m_PressChild;
    // Cleared before dispatch, so a second stylus-up without a new press reaches no child.
    m_PressChild = nullptr;
    if (HitTest(p)) {
        ssWindow* before = m_FocusChild;
        TrackChildUnderPoint(p);
        TellLeft(before, p);
        // A control acts only when the stylus went down and comes up on it:
        // lifting over another control leaves that one alone.
        ssWindow* hit = ChildUnderPoint(p);
        if (hit != nullptr && hit == pressed)
            return hit->OnStylusUp(keys, p);
    }
    return 0;
}

intptr_t ssWindow::OnMessage(uint32_t message, uintptr_t wParam, uintptr_t lParam)
{
    // The base window handles no message itself; it passes each one up, and the root answers 0.
    return m_Parent != nullptr ? m_Parent->OnMessage(message, wParam, lParam) : 0;
}

intptr_t ssWindow::Notify(uint32_t code, uintptr_t lParam)
{
    // For example, id 12 with ssNotifySelChange (1) gives wParam 0x1000C.
    return m_Parent != nullptr ? m_Parent->OnMessage(ssMsgCommand, ssCommandParam(m_Id, code), lParam)
                               : 0;
}

int ssWindow::SetCapture(ssWindow* w)
{
    // Records the capture on this window and every ancestor, so stylus events can be routed from
    // the top.
    m_Capture = w;
    if (m_Parent != nullptr)
        m_Parent->SetCapture(w);
    return 1;
}

int ssWindow::ReleaseCapture()
{
    m_Capture = nullptr;
    if (m_Parent != nullptr)
        m_Parent->ReleaseCapture();
    return 0;
}

bool ssWindow::RemoveChild(ssWindow* child)
{
    // A window that is not a child is neither removed nor deleted.
    auto it = std::find(m_Children.begin(), m_Children.end(), child);
    if (it == m_Children.end())
        return false;
    m_Children.erase(it);
    // No pointer to the deleted child may stay behind.
    if (m_FocusChild == child)
        m_FocusChild = nullptr;
    if (m_PressChild == child)
        m_PressChild = nullptr;
    if (m_Capture == child)
        ReleaseCapture();
    // Deleted only after every pointer to it is cleared, so the child's destructor runs with no
    // links left in this window.
    delete child;
    Invalidate();
    return true;
}

int ssWindow::OnSetFocus(ssWindow* previous)
{
    m_Focused = 1;
    // The previous window loses focus before this one's children gain it.
    if (previous != nullptr)
        previous->OnKillFocus();
    // Focus spreads to the whole subtree; each child's Notify of ssNotifySetFocus goes to this
    // window.
    for (size_t i = 0; i < m_Children.size(); ++i)
        m_Children[i]->OnSetFocus(nullptr);
    Notify(ssNotifySetFocus, 0);
    Invalidate();
    return 1;
}

int ssWindow::OnKillFocus()
{
    m_Focused = 0;
    for (size_t i = 0; i < m_Children.size(); ++i)
        m_Children[i]->OnKillFocus();
    Invalidate();
    return 1;
}

int ssWindow::EndModal() { return 1; }

int ssWindow::FocusAndNotify(ssWindow* previous, uint32_t code)
{
    // The qualified call runs the base behaviour even when a subclass overrides OnSetFocus, so the
    // parent gets ssNotifySetFocus first and then code.
    ssWindow::OnSetFocus(previous);
    Notify(code, 0);
    return 1;
}

int ssWindow::KillFocusAndNotify(uint32_t code)
{
    // Bypasses any override, like FocusAndNotify; the only notification the parent gets is code.
    ssWindow::OnKillFocus();
    Notify(code, 0);
    return 1;
}

int ssWindow::ToggleCapture()
{
    if (m_Capture == this)
        ReleaseCapture();
    else
        SetCapture(this);
    return 1;
}

int ssWindow::Activate()
{
    Invalidate();
    return 1;
}

ssWindow* ssWindow::ChildUnderPoint(ssPoint p) const
{
    ssWindow* hit = nullptr;
    // Children are drawn in list order, so the last visible child that is hit is the one drawn on
    // top.
    for (size_t i = 0; i < m_Children.size(); ++i) {
        ssWindow* c = m_Children[i];
        if (c->IsVisible() && c->HitTest(p))
            hit = c;
    }
    return hit;
}

void ssWindow::TrackChildUnderPoint(ssPoint p)
{
    ssWindow* before = m_FocusChild;
    ssWindow* hit = ChildUnderPoint(p);
    if (hit == nullptr) {
        // Focus and its look always agree: either the focused control
        // keeps both, or it loses both.
        if (m_Parent == nullptr)
            return;
        // Inside a parent, the focused child loses both m_FocusChild and its focused look.
        m_FocusChild = nullptr;
        if (before != nullptr)
            before->OnKillFocus();
        return;
    }
    m_FocusChild = hit;
    // Re-hitting the focused child changes nothing; a new child gets the focus, and its OnSetFocus
    // takes it away from the previous one.
    if (hit != before)
        hit->OnSetFocus(before);
}
