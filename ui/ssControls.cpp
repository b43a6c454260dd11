/*
 * Implements layout, drawing and stylus and key handling for buttons, static labels and pictures,
 * plus ssDrawBracket, a scoped helper that each Draw can start with. ssDrawBracket opens BeginDraw
 * for a visible top-level window with a display, closes it with Flip and EndDraw when it goes out
 * of scope, and works out the clip where the drawn area meets the dirty rectangle. Layout fills
 * m_Box, m_TextOrigin and m_TextRect, and Draw reads them, so Layout must run before the first
 * Draw. Stylus handlers and Activate change m_Pressed, invalidate the control and call Notify.
 */
#include "ui/ssControls.h"

#include "gfx/ssDisplay.h"
#include "ui/ssUiDraw.h"

ssDrawBracket::ssDrawBracket(ssWindow& w, const ssRect& dirty, const ssRect& area) : m_Window(w)
{
    // An invisible window keeps m_Bracketed and m_Draw false, so the destructor does nothing and
    // the object tests false.
    if (!w.IsVisible())
        return;
    // A child window never brackets, so nested controls never begin or flip the display
    // themselves.
    m_Bracketed = w.m_Parent == nullptr && w.m_Display != nullptr;
    if (m_Bracketed)
        w.m_Display->BeginDraw();
    // With area {0,0,100,20} and dirty {50,10,200,200}, m_Clip becomes {50,10,100,20} and drawing
    // goes ahead. A disjoint dirty rectangle leaves m_Draw false, but a bracket already opened
    // still closes in the destructor.
    m_Draw = !IsRectEmpty(dirty) && IntersectRect(m_Clip, area, dirty);
}

ssDrawBracket::~ssDrawBracket()
{
    if (m_Bracketed) {
        m_Window.m_Display->Flip();
        m_Window.m_Display->EndDraw();
    }
}

// ---- ssButton ----------------------------------------------------------------------------------

bool ssButton::Create(ssDisplay* display, ssWindow* parent, const ssRect& normRect,
                      const char16_t* text, uint32_t kind, uint32_t style, uint32_t exstyle,
                      uint32_t id, uintptr_t user)
{
    // Every button gets the tab-stop style so key focus can reach it. It is laid out at once so
    // m_Box and m_TextOrigin are set before any Draw. The result is true whatever the base Create
    // did.
    ssWindow::Create(display, parent, normRect, text, kind, style | ssStyleTabStop, exstyle, id, user);
    Layout();
    return true;
}

int ssButton::Layout()
{
    ssWindow::Layout();
    const int gh = GlyphHeight();
    const int sw = Width(), sh = Height();
    if (!IsPushButton()) {
        // Check and radio buttons get a square box whose side is the glyph height rounded down to
        // even (13 gives 12). The box is centred between the vertical insets, and the text starts
        // one box width to its right.
        const int s = gh & ~1;
        const int t = m_Screen.top + m_Inset.y + (sh - 2 * m_Inset.y - s) / 2;
        m_Box = {m_Screen.left + m_Inset.x, t, m_Screen.left + m_Inset.x + s, t + s};
        m_TextOrigin.x = m_Box.right + s;
        int w = 0, h = 0;
        Measure(m_Text, w, h);
        m_TextOrigin.y = m_Screen.top + (sh - h) / 2 + 1;
        return 1;
    }
    int w = 0, h = 0;
    Measure(m_Text, w, h);
    // Only a flat button without an edge skips the 4-pixel pull of the text away from the window's
    // sides.
    const bool offset = !((m_Style & ssBsFlat) && !(m_ExStyle & ssExEdge));
    // ssBsCenter is ssBsLeft|ssBsRight, so this mask yields left, right or centre. With neither
    // bit set, x keeps its old value; the vertical switch below works the same way.
    switch (m_Style & ssBsCenter) {
    case ssBsLeft: m_TextOrigin.x = m_Screen.left + gh / 4 + (offset ? 4 : 0); break;
    case ssBsRight: m_TextOrigin.x = m_Screen.right - gh / 4 - w - (offset ? 4 : 0); break;
    case ssBsCenter: m_TextOrigin.x = m_Screen.left + (sw - w) / 2; break;
    default: break;
    }
    switch (m_Style & ssBsVCenter) {
    case ssBsTop: m_TextOrigin.y = m_Screen.top + 1 + (offset ? 4 : 0); break;
    case ssBsBottom: m_TextOrigin.y = m_Screen.bottom - h - (offset ? 4 : 0); break;
    case ssBsVCenter: m_TextOrigin.y = m_Screen.top + (sh - h) / 2; break;
    default: break;
    }
    // A push button's box is its whole window, so frames and the inset fill cover all of it.
    m_Box = m_Screen;
    return 1;
}

void ssButton::DrawLabel(uint32_t glyph, uint32_t second, int dx, int dy, const ssRect& textClip)
{
    // Callers choose the order of the two colours; Draw swaps text and back colours for a focused
    // check box.
    ssUi::Text(m_Display, m_Font, m_TextOrigin.x + dx, m_TextOrigin.y + dy, m_Text, -1, glyph,
               second, m_Color3, (m_ExStyle & ssExNoBackground) == 0,
               (m_ExStyle & ssExTextShadow) != 0, textClip, false, false);
}

void ssButton::DrawGlyph(const ssRect& box)
{
    switch (m_ExStyle & ssExGlyphMask) {
    case 1: DrawArrowUp(*this, box); break;
    case 2: DrawArrowRight(*this, box); break;
    case 3: DrawArrowDown(*this, box); break;
    case 4: DrawArrowLeft(*this, box); break;
    default: break;
    }
}

int ssButton::Draw(const ssRect& dirty)
{
    ssRect clip;
    if (!IsVisible() || IsRectEmpty(dirty) || !IntersectRect(clip, m_Screen, dirty))
        return 1;
    const ssRect textClip = ClientScreenRect();
    // Everything stays inside the area being repainted, so nothing outside
    // it is drawn twice over itself.
    ssUi::PushClip(m_Display, clip);
    // Without a background, only an edged button lacking a focus image gets the inset fill,
    // limited to its box.
    if (!(m_ExStyle & ssExNoBackground))
        ssUi::Fill(m_Display, clip, 1, m_Bevel[m_Focused ? ssBevelLight : ssBevelFace]);
    else if (!(m_ExStyle & ssExFocusImage) && (m_ExStyle & ssExEdge))
        FillInset(m_Box, dirty);
    const uint32_t glyph = m_ExStyle & ssExGlyphMask;
    // The check-box test comes first, so a style with both the check and radio bits draws as a
    // check box.
    if (m_Style & ssBsCheckBox) {
        if (!(m_Style & ssBsFlat))
            DrawRaisedFrame(*this, m_Screen);
        if (m_Focused)
            DrawLabel(m_BackColor, m_TextColor, 0, 0, textClip);
        else
            DrawLabel(m_TextColor, m_BackColor, 0, 0, textClip);
        if (m_ExStyle & ssExNoBackground)
            ssUi::Fill(m_Display, m_Box, 5, m_Color3);
        else
            ssUi::Fill(m_Display, m_Box, 1, m_Bevel[ssBevelHighlight]);
        DrawSunkenFrame(*this, m_Box);
        // The check mark follows m_Pressed, which for check and radio buttons flips on each
        // release inside and on each Activate.
        if (m_Pressed)
            DrawCheck(*this, m_Box, m_TextColor);
    } else if (m_Style & ssBsRadio) {
        DrawLabel(m_TextColor, m_BackColor, 0, 0, textClip);
        if (!(m_ExStyle & ssExNoBackground))
            ssUi::Fill(m_Display, m_Box, 1, m_Bevel[ssBevelHighlight]);
        DrawSunkenFrame(*this, m_Box);
    } else if (m_Pressed) {
        // A pressed push button shifts its label and arrow one pixel right and down.
        DrawLabel(m_TextColor, m_BackColor, 1, 1, textClip);
        if (!(m_Style & ssBsFlat))
            DrawSunkenFrame(*this, m_Box);
        if (glyph >= 1 && glyph <= 4)
            DrawGlyph(OffsetRect(textClip, 1, 1));
    } else if (glyph >= 1 && glyph <= 4) {
        // The arrow helpers take the button itself, not a colour, so the dimmed colour is set in
        // m_TextColor for the call and restored after it.
        const uint32_t saved = m_TextColor;
        if (!m_Focused)
            m_TextColor = ScaleColor(m_TextColor, 0.65f);
        DrawGlyph(textClip);
        m_TextColor = saved;
    } else {
        if (m_Focused && (m_ExStyle & ssExFocusImage) && m_Image != nullptr)
            ssUi::Blit(m_Display, m_Image, m_Screen, {0, 0, ImageWidth(m_Image), ImageHeight(m_Image)}, 1);
        const bool full = m_Focused || (m_ExStyle & ssExFocusImage);
        DrawLabel(full ? m_TextColor : ScaleColor(m_TextColor, 0.65f), m_BackColor, 0, 0, textClip);
        if (!(m_Style & ssBsFlat))
            DrawRaisedFrame(*this, m_Box);
        else if (m_ExStyle & ssExEdge)
            DrawFlatFrame(*this, m_Screen);
    }
    // The clip is popped before the children draw, so they are not limited to this button's dirty
    // area.
    ssUi::PopClip(m_Display);
    DrawChildren(dirty);
    return 1;
}

int ssButton::OnStylusDown(uint32_t, ssPoint p)
{
    if (!IsVisible())
        return 0;
    // A push button is pressed only while a press lands inside it; a press outside clears it.
    if (HitTest(p)) {
        if (IsPushButton())
            m_Pressed = 1;
        Invalidate();
        Notify(ssNotifyPress, ssPackPoint(p.x, p.y));
    } else if (IsPushButton()) {
        m_Pressed = 0;
    }
    return 0;
}

int ssButton::OnStylusMove(uint32_t, ssPoint p)
{
    // Dragging off a push button releases it without a click; dragging back in does not press it
    // again.
    if (IsVisible() && !HitTest(p) && IsPushButton())
        m_Pressed = 0;
    return 0;
}

int ssButton::OnStylusUp(uint32_t, ssPoint p)
{
    // Only a release inside the button clicks.
    if (!IsVisible() || !HitTest(p))
        return 0;
    if (IsPushButton())
        m_Pressed = 0;
    else
        m_Pressed ^= 1;
    Invalidate();
    Notify(ssNotifyClick, ssPackPoint(p.x, p.y));
    return 1;
}

int ssButton::Activate()
{
    if (IsPushButton())
        m_Pressed = 0;
    else
        m_Pressed ^= 1;
    Invalidate();
    Notify(ssNotifyClick, 0);
    return 1;
}

int ssButton::OnKillFocus()
{
    m_Focused = 0;
    Invalidate();
    // Losing focus also releases a push button still held down.
    if (IsPushButton())
        m_Pressed = 0;
    return 1;
}

// ---- ssStatic ----------------------------------------------------------------------------------

int ssStatic::InvalidateRect(const ssRect& rect) { return ssWindow::InvalidateRect(rect); }

int ssStatic::Layout()
{
    ssWindow::Layout();
    // The client area starts at 0,0 and is then moved to screen coordinates.
    ssRect r = {0, 0, m_Rect.right - m_Rect.left, m_Rect.bottom - m_Rect.top};
    ClientToScreenRect(r);
    const int gh = GlyphHeight();
    // With gh 16 and m_Unit 4, left and top move in by 6 while right and bottom move in by 2. Even
    // margins take a further 4 + 2*m_Inset from the right and bottom.
    if (m_Style & ssStyleBorder) {
        r.left += gh / 4;
        r.top += gh / 4;
        r.left += m_Unit / 2;
        r.top += m_Unit / 2;
        r.right -= m_Unit / 2;
        r.bottom -= m_Unit / 2;
        if (m_EvenMargins) {
            // The border is drawn a whole inset up and left of the text's
            // box, so the far sides give up twice the inset.
            r.right -= gh / 4 + 2 * m_Inset.x;
            r.bottom -= gh / 4 + 2 * m_Inset.y;
        }
    }
    m_TextRect = r;
    int w = 0, h = 0;
    // The no-wrap value 0xC measures the text as one line; other values wrap it to the text rect's
    // width.
    if ((m_Style & 0xF) == ssSsNoWrap)
        Measure(m_Text, w, h);
    else
        Measure(m_Text, w, h, r.right - r.left);
    if (m_Style & ssSsCenterImage)
        m_TextOrigin.y = r.top + ((r.bottom - r.top) - h) / 2;
    else
        m_TextOrigin.y = r.top;
    // Right alignment stops two units short of the right edge. Centring is not placed here; Text
    // receives a centre flag instead.
    if ((m_Style & 3) == ssSsRight)
        m_TextOrigin.x = r.right - 2 * m_Unit - w;
    else
        m_TextOrigin.x = r.left;
    return 1;
}

void ssStatic::SetEvenMargins(bool even)
{
    // Lays out again at once so the text rect and origin match the new margins.
    m_EvenMargins = even ? 1 : 0;
    Layout();
}

int ssStatic::Draw(const ssRect& dirty)
{
    // The bracket is tested against m_TextRect, so a dirty region touching only the border or
    // margin draws nothing.
    ssDrawBracket paint(*this, dirty, m_TextRect);
    if (!paint)
        return 1;
    const ssRect clip = paint.m_Clip;
    ssRect area;
    IntersectRect(area, m_Screen, dirty);
    // The outer clip (window within dirty) covers the background and frame; the inner clip narrows
    // the text to the text rect. The two pushes match the two pops.
    ssUi::PushClip(m_Display, area);
    if (!(m_ExStyle & ssExNoBackground))
        ssUi::Fill(m_Display, clip, 1, m_Bevel[ssBevelFace]);
    if (m_ExStyle & ssExInsetFill)
        FillInset(m_Screen, dirty);
    if (m_Style & ssStyleBorder)
        DrawFlatFrame(*this, m_Screen);
    ssUi::PushClip(m_Display, clip);
    ssUi::Text(m_Display, m_Font, m_TextOrigin.x, m_TextOrigin.y, m_Text, -1, m_TextColor,
               m_BackColor, m_Color3, (m_ExStyle & ssExNoBackground) == 0,
               (m_ExStyle & ssExTextShadow) != 0, m_TextRect, (m_Style & 0xC) == 0,
               (m_Style & 3) == ssSsCenter);
    ssUi::PopClip(m_Display);
    ssUi::PopClip(m_Display);
    DrawChildren(dirty);
    return 1;
}

// ---- ssPicture ---------------------------------------------------------------------------------

int ssPicture::Layout()
{
    ssWindow::Layout();
    if (m_Image != nullptr && (m_Style & ssPsSizeToImage)) {
        // With a 32x24 image and insets of 2, the screen rect becomes 36x28.
        m_Screen.right = m_Screen.left + ImageWidth(m_Image) + 2 * m_Inset.x;
        m_Screen.bottom = m_Screen.top + ImageHeight(m_Image) + 2 * m_Inset.y;
    }
    return 1;
}

int ssPicture::Invalidate()
{
    if (m_FocusImage != nullptr) {
        const int iw = ImageWidth(m_FocusImage), ih = ImageHeight(m_FocusImage);
        // The focus image is centred on the picture: a 48-wide image over a 32-wide picture at
        // left 100 spans 92 to 140. This runs whether focused or not, so losing focus also
        // repaints where the glow was.
        const int l = m_Screen.left - (iw - Width()) / 2;
        const int t = m_Screen.top - (ih - Height()) / 2;
        m_Dirty = {l, t, l + iw, t + ih};
    } else {
        m_Dirty = m_Screen;
    }
    // Without a parent, the invalidated area is only recorded in m_Dirty.
    if (m_Parent != nullptr)
        m_Parent->InvalidateRect(m_Dirty);
    return 1;
}

int ssPicture::Draw(const ssRect& dirty)
{
    // A focused picture's glow reaches around it: the area painted is the
    // glow's (as Invalidate marks it), the picture itself stays in its rect.
    ssRect glow = m_Screen;
    const bool glowing = m_Focused && m_FocusImage != nullptr;
    if (glowing) {
        const int iw = ImageWidth(m_FocusImage), ih = ImageHeight(m_FocusImage);
        const int l = m_Screen.left - (iw - Width()) / 2;
        const int t = m_Screen.top - (ih - Height()) / 2;
        glow = {l, t, l + iw, t + ih};
    }
    ssRect area = m_Screen;
    // The bracket covers both the picture and its glow, so a dirty region touching only the glow
    // still draws.
    UnionRect(area, area, glow);
    ssDrawBracket paint(*this, dirty, area);
    if (!paint)
        return 1;
    if (glowing) {
        ssUi::PushClip(m_Display, paint.m_Clip);
        ssUi::Blit(m_Display, m_FocusImage, glow, {0, 0, glow.right - glow.left, glow.bottom - glow.top}, 0);
        ssUi::PopClip(m_Display);
    }
    ssRect clip;
    // When the dirty region touches only the glow, the picture's body is skipped but its children
    // still draw.
    if (!IntersectRect(clip, m_Screen, dirty)) {
        DrawChildren(dirty);
        return 1;
    }
    ssUi::PushClip(m_Display, clip);
    // Without a focus image, focus shows as a flat frame.
    if (m_Focused && m_FocusImage == nullptr)
        DrawFlatFrame(*this, m_Screen);
    if (!(m_ExStyle & ssExNoBackground)) {
        if (m_Image != nullptr) {
            ssUi::PushClip(m_Display, clip);
            // The image is drawn 1:1 from its top-left. A clip at {110,50,120,60} on a picture at
            // 100,40 takes source {10,10,20,20}.
            ssUi::Blit(m_Display, m_Image, clip, OffsetRect(clip, -m_Screen.left, -m_Screen.top), 1);
            ssUi::PopClip(m_Display);
        } else {
            ssUi::Fill(m_Display, clip, 1, m_Bevel[ssBevelFace]);
        }
    }
    if (m_ExStyle & ssExInsetFill)
        FillInset(m_Screen, dirty);
    if (m_Style & ssStyleBorder)
        DrawFlatFrame(*this, m_Screen);
    ssUi::PopClip(m_Display);
    DrawChildren(dirty);
    return 1;
}

int ssPicture::OnStylusDown(uint32_t, ssPoint p)
{
    // Returns 0 even when it handles the press.
    if (IsVisible() && HitTest(p)) {
        Invalidate();
        Notify(ssNotifyPress, ssPackPoint(p.x, p.y));
    }
    return 0;
}

int ssPicture::OnStylusUp(uint32_t, ssPoint p)
{
    if (IsVisible() && HitTest(p)) {
        Invalidate();
        Notify(ssNotifyClick, ssPackPoint(p.x, p.y));
    }
    return 0;
}

int ssPicture::Activate()
{
    Invalidate();
    Notify(ssNotifyClick, 0);
    return 1;
}

// The window already tells the parent; a picture tells it once more.
int ssPicture::OnSetFocus(ssWindow* previous) { return FocusAndNotify(previous, ssNotifySetFocus); }

int ssPicture::OnKillFocus() { return KillFocusAndNotify(ssNotifyKillFocus); }
