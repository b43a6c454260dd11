/*
 * Draws one line holding a caption and the current item of an ssItemList, and steps through the
 * items with Left and Right keys or taps near the drawn arrows. Layout fixes the caption origin
 * and where the value begins. Draw adds m_ValueOffset and the inset to that, draws arrows only
 * while focused, and stores their boxes in m_LeftArrow and m_RightArrow for OnStylusUp to
 * hit-test. Key and tap paths both go through StepPrev and StepNext, which share the bounds check,
 * feedback and ssNotifySelChange. m_Current can be 0 with an empty list, so Draw checks it with
 * Valid before use.
 */
#include "ui/ssSelector.h"

#include "base/Trace.h"
#include "gfx/ssDisplay.h"
#include "ui/ssScrollBar.h"
#include "ui/ssUiDraw.h"

namespace {

// Inside r widened by one unit on every side (unsigned compares, so a
// point left of or above the widened rectangle never matches); a zero
// rectangle never matches.
bool NearArrow(const ssRect& r, ssPoint p, int u)
{
    if (r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0)
        return false;
    const uint32_t x = static_cast<uint32_t>(p.x - (r.left - u));
    const uint32_t y = static_cast<uint32_t>(p.y - (r.top - u));
    return x <= static_cast<uint32_t>(r.right - r.left + 2 * u) &&
           y <= static_cast<uint32_t>(r.bottom - r.top + 2 * u);
}

}  // namespace

// Only the first of the value's tab stops is set by default.
ssSelector::ssSelector() { m_TabStops[0] = 44; }

bool ssSelector::Create(ssDisplay* display, ssWindow* parent, const ssRect& normRect,
                        const char16_t* text, uint32_t kind, uint32_t style, uint32_t exstyle,
                        uint32_t id, uintptr_t user)
{
    // The selector is always a tab stop and always asks for keys; ssLbsTabbed is forced on below.
    ssWindow::Create(display, parent, normRect, text, kind, style | ssStyleTabStop,
                     exstyle | ssExWantKeys, id, user);
    m_Style |= ssLbsTabbed;
    m_ValueOffset = {8 * m_Unit, 0};
    Layout();
    // The value's three colours are passed to DrawTabbedText in this order.
    m_ValueColors[0] = display->ConvertColor(0xFFFFFF);
    m_ValueColors[1] = display->ConvertColor(0x000000);
    m_ValueColors[2] = display->ConvertColor(0x000000);
    return true;
}

int ssSelector::Layout()
{
    ssWindow::Layout();
    int w = 0, h = 0;
    Measure(m_Text, w, h);
    // The caption starts a quarter glyph height in and is centred vertically, so height 40 and
    // text 16 high give top + 13. A border moves it 4 further each way, and the value starts where
    // the caption ends.
    m_TextOrigin = {m_Screen.left + GlyphHeight() / 4, m_Screen.top + (Height() - h) / 2 + 1};
    if (m_Style & ssStyleBorder) {
        m_TextOrigin.x += 4;
        m_TextOrigin.y += 4;
    }
    m_ValuePos = {m_TextOrigin.x + w, m_TextOrigin.y};
    return 1;
}

int ssSelector::AddString(const char16_t* text)
{
    return m_Items.Add(text, (m_Style & ssLbsSort) != 0, m_SortStart);
}

int ssSelector::ResetContent()
{
    // m_Current returns to 0, not -1, so GetCurSel reads 0 even on an empty list.
    m_Items.Clear();
    m_Current = 0;
    return 0;
}

int ssSelector::SetCurSel(int index)
{
    // A negative index is refused with -1. An index past the end leaves m_Current unchanged but
    // still returns the previous value.
    if (index < 0)
        return -1;
    const int previous = m_Current;
    if (index < GetCount())
        m_Current = index;
    return previous;
}

void ssSelector::StepNext(uintptr_t lParam)
{
    // There is no wrap: at the last item only the failure feedback (1) is given. A step
    // invalidates, gives feedback 0 and notifies with lParam, which is the key's or the packed tap
    // point.
    if (m_Current < GetCount() - 1) {
        ++m_Current;
        Invalidate();
        UiFeedback(0);
        Notify(ssNotifySelChange, lParam);
    } else {
        UiFeedback(1);
    }
}

void ssSelector::StepPrev(uintptr_t lParam)
{
    // This mirrors StepNext, stopping at index 0.
    if (m_Current <= 0) {
        UiFeedback(1);
        return;
    }
    --m_Current;
    Invalidate();
    UiFeedback(0);
    Notify(ssNotifySelChange, lParam);
}

int ssSelector::Draw(const ssRect& dirty)
{
    ssDrawBracket paint(*this, dirty, m_Screen);
    if (!paint)
        return 1;
    const ssRect clip = paint.m_Clip;
    const ssRect valueClip = ClientScreenRect();
    const int u = m_Unit;
    ssUi::PushClip(m_Display, clip);
    if (!(m_ExStyle & ssExNoBackground))
        ssUi::Fill(m_Display, clip, 1, m_BackColor);
    if (m_ExStyle & ssExInsetFill)
        ssUi::Fill(m_Display, clip, 5, m_BackColor);
    DrawFrame();
    // The value is drawn at the laid-out position plus the caller's offset and the inset.
    const int vx = m_ValuePos.x + m_ValueOffset.x + m_Inset.x;
    const int vy = m_ValuePos.y + m_ValueOffset.y + m_Inset.y;
    const bool haveItem = m_Items.Valid(m_Current);
    // An empty selector has no value and so no arrows.
    if (m_Focused && haveItem) {
        int W = 0, H = 0;
        Measure(m_Items.Text(m_Current), W, H);
        // The arrows are as tall as the text less one. With u 2, H 17 and a value 40 wide at vx
        // 100, the right arrow's base is at x 144 and its tip at 154, half-way down.
        const int h1 = H - 1, half = h1 / 2;
        if (m_Current < GetCount() - 1) {
            const ssPoint p[3] = {{vx + W + 3 * u + half, vy + half}, {vx + W + 2 * u, vy + h1}, {vx + W + 2 * u, vy}};
            ssUi::Triangle(m_Display, p, m_TextColor);
            // The stored box is what OnStylusUp widens by one unit; a zero rectangle means no
            // arrow.
            m_RightArrow = {vx + W + 2 * u, vy, vx + W + 3 * u + half, vy + h1};
        } else {
            m_RightArrow = {0, 0, 0, 0};
        }
        if (m_Current > 0) {
            const ssPoint p[3] = {{vx - 2 * u - half, vy + half}, {vx - u, vy}, {vx - u, vy + h1}};
            ssUi::Triangle(m_Display, p, m_TextColor);
            m_LeftArrow = {vx - 2 * u - half, vy, vx - u, vy + h1};
        } else {
            m_LeftArrow = {0, 0, 0, 0};
        }
    } else if (m_Focused) {
        m_LeftArrow = m_RightArrow = {0, 0, 0, 0};
    }
    uint32_t captionColour = m_TextColor;
    // The caption is dimmed to 65% while unfocused, unless ssSelFocusImage is set.
    if (!m_Focused && !(m_ExStyle & ssSelFocusImage))
        captionColour = ScaleColor(m_TextColor, 0.65f);
    if (m_Focused && (m_ExStyle & ssSelFocusImage) && m_Image != nullptr) {
        int cw = 0, ch = 0;
        Measure(m_Text, cw, ch);
        // The image goes behind the caption, over its width plus 2u and the full height.
        // ssUi::Blit copies only what both this area and the image cover.
        ssUi::Blit(m_Display, m_Image, {m_Screen.left, m_Screen.top, m_Screen.left + 2 * u + cw, m_Screen.bottom},
                   {0, 0, ImageWidth(m_Image), ImageHeight(m_Image)}, 1);
    }
    ssUi::Text(m_Display, m_Font, m_TextOrigin.x, m_TextOrigin.y, m_Text, -1, captionColour,
               m_BackColor, m_Color3, false, (m_ExStyle & ssExTextShadow) != 0, clip, false, false);
    if (haveItem) {
        // The tabbed value is clipped to the client area in screen coordinates.
        DrawTabbedText(*this, vx + u, vy, m_Items.Text(m_Current), m_TabStops, ssTabStopCount,
                       m_ValueColors[0], m_ValueColors[1], m_ValueColors[2],
                       (m_ExStyle & ssExTextShadow) != 0, valueClip);
    }
    // The clip pushed above is popped before the children draw.
    ssUi::PopClip(m_Display);
    DrawChildren(dirty);
    return 1;
}

intptr_t ssSelector::OnMessage(uint32_t message, uintptr_t wParam, uintptr_t lParam)
{
    if (message != ssMsgKeyUp)
        return 0;
    // Enter notifies a press. Up and Down give up capture and notify ssNotifyListLeave.
    switch (wParam) {
    case ssKeyEnter:
        Notify(ssNotifyPress, lParam);
        break;
    case ssKeyLeft:
        StepPrev(lParam);
        break;
    case ssKeyRight:
        StepNext(lParam);
        break;
    case ssKeyUp:
    case ssKeyDown:
        ReleaseCapture();
        Notify(ssNotifyListLeave, lParam);
        break;
    default:
        break;
    }
    return 0;
}

int ssSelector::OnStylusDown(uint32_t, ssPoint p)
{
    // A tap on a visible selector focuses it, and OnSetFocus notifies ssNotifyListFocus.
    if (IsVisible() && HitTest(p)) {
        m_Focused = 1;
        OnSetFocus(nullptr);
    }
    return 0;
}

int ssSelector::OnStylusUp(uint32_t, ssPoint p)
{
    // The tap point is packed to serve as the notification's lParam.
    const uintptr_t packed = ssPackPoint(p.x, p.y);
    if (NearArrow(m_LeftArrow, p, m_Unit))
        StepPrev(packed);
    else if (NearArrow(m_RightArrow, p, m_Unit))
        StepNext(packed);
    return 0;
}

int ssSelector::OnSetFocus(ssWindow* previous) { return FocusAndNotify(previous, ssNotifyListFocus); }

int ssSelector::OnKillFocus() { return KillFocusAndNotify(ssNotifyListLeave); }

int ssSelector::Activate() { return ToggleCapture(); }
