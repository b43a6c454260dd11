/*
 * Keeps an integer position between m_Min and m_Max and shows it as a bar of up to three child
 * buttons (decrement arrow, thumb, increment arrow) over a track. Create builds the buttons,
 * Layout places the arrows and the track, and UpdateThumb maps m_Pos onto the track, so changes of
 * position, range or size end in UpdateThumb. Arrow clicks arrive in OnMessage as ssMsgCommand
 * from the buttons. A press on the thumb takes capture, after which OnStylusMove turns the stylus
 * into a position until OnStylusUp releases it. Changes go to the parent through Report, except
 * arrow clicks in spin mode, which are forwarded as key messages.
 */
#include "ui/ssScrollBar.h"

#include <algorithm>

#include "base/ssString.h"
#include "ui/ssUiDraw.h"

namespace {

// OnMessage compares only the low two bits of these ids (0, 1, 2), so they must stay distinct
// modulo 4.
constexpr uint32_t kDecrementId = 8000;
constexpr uint32_t kThumbId = 8001;
constexpr uint32_t kIncrementId = 8002;

}  // namespace

bool ssScrollBar::Create(ssDisplay* display, ssWindow* parent, const ssRect& normRect,
                         const char16_t* text, uint32_t kind, uint32_t style, uint32_t exstyle,
                         uint32_t id, uintptr_t user)
{
    // The bar is always a tab stop, whatever style the caller passes.
    ssWindow::Create(display, parent, normRect, text, kind, style | ssStyleTabStop, exstyle, id, user);
    m_Vertical = (m_Style & ssSbVert) ? 1 : 0;
    // MeasureThumb must run first, because the button sizes and the track below all derive from
    // m_ButtonSize.
    MeasureThumb();
    const int b = m_ButtonSize;
    const bool spin = (m_ExStyle & ssSbSpin) != 0;
    const uint32_t arrowStyle = ssStyleVisible | ssStyleBorder | (spin ? ssBsFlat : 0);
    const uint32_t arrowEx = spin ? ssExNoBackground : 0;
    // The buttons are created with an empty rectangle and placed afterwards by Move or by Layout.
    const ssRect none = {0, 0, 0, 0};
    ssRect client;
    GetClientRect(client);
    const int w = m_Rect.right - m_Rect.left, h = m_Rect.bottom - m_Rect.top;
    if (!(m_Style & ssSbNoArrows)) {
        m_Decrement = new ssButton;
        m_Decrement->Create(display, this, none, u"", ssKindButton, arrowStyle,
                            arrowEx | (m_Vertical ? 1u : 4u), kDecrementId, 0);
    }
    if (!(m_Style & ssSbNoThumb)) {
        m_Thumb = new ssButton;
        m_Thumb->Create(display, this, none, u"", ssKindButton,
                        ssStyleVisible | ssStyleBorder | (m_Vertical ? 0u : uint32_t{ssBsVCenter}), 0,
                        kThumbId, 0);
        if (m_Vertical) {
            // Centres the thumb and clears the low bit to keep the offset even: h 107 and b 20
            // give 87 / 2 = 43, which becomes 42.
            const int y = ((h - b) / 2) & ~1;
            m_Thumb->Move(0, y, client.right, b, false);
        } else {
            const int x = ((w - b) / 2) & ~1;
            m_Thumb->Move(x, 0, b, client.bottom, false);
        }
    }
    // The track lies between the arrows (the whole bar without them).
    m_Track = m_Vertical ? ssRect{0, b, client.right, h - b} : ssRect{b, 0, w - b, client.bottom};
    if (!(m_Style & ssSbNoArrows)) {
        m_Increment = new ssButton;
        m_Increment->Create(display, this, none, u"", ssKindButton, arrowStyle,
                            arrowEx | (m_Vertical ? 3u : 2u), kIncrementId, 0);
    }
    // UpdateThumb replaces the centred placement with one derived from m_Pos. Layout then places
    // the arrows and sets the track again from the client rectangle.
    UpdateThumb();
    Layout();
    return true;
}

void ssScrollBar::MeasureThumb()
{
    const int H = GlyphHeight();
    // In spin mode the buttons are twice the glyph height.
    m_ButtonSize = (m_ExStyle & ssSbSpin) ? 2 * H : H;
    if (!m_Vertical && (m_Style & ssSbValueText)) {
        int w = 0, h = 0;
        Measure(u"0", w, h);
        // The width is doubled once for each of 1000, 100 and 10 that m_Max reaches. For m_Max 250
        // it passes 100 and 10, so a '0' 8 wide becomes 32, and m_ValueWidth is 44 with the 12 of
        // margin.
        for (int div : {1000, 100, 10}) {
            if (m_Max / div != 0)
                w *= 2;
        }
        m_ValueWidth = w + 12;
    }
    // The size has a floor of m_MinButtonSize units. With no arrows the size is 0, and the track
    // and thumb formulas use that 0 as their offset.
    m_ButtonSize = std::max(m_ButtonSize, m_MinButtonSize * m_Unit);
    if (m_Style & ssSbNoArrows)
        m_ButtonSize = 0;
}

int ssScrollBar::Layout()
{
    ssWindow::Layout();
    MeasureThumb();
    // With no decrement arrow, Layout stops here, leaving m_Track as Create set it and the thumb
    // unmoved.
    if (m_Decrement == nullptr)
        return 1;
    ssRect c;
    GetClientRect(c);
    const int b = m_ButtonSize;
    // The arrows sit at the two ends and the track fills the span between them. Vertically, with
    // c.bottom 100 and b 10, the decrement arrow covers 0..10, the increment arrow 90..100 and the
    // track 10..90.
    if (m_Vertical) {
        m_Decrement->Move(0, 0, c.right, b, false);
        if (m_Increment != nullptr)
            m_Increment->Move(0, c.bottom - b, c.right, b, false);
        m_Track = {0, b, c.right, c.bottom - b};
    } else {
        m_Decrement->Move(0, 0, b, c.bottom, false);
        if (m_Increment != nullptr)
            m_Increment->Move(c.right - b, 0, b, c.bottom, false);
        m_Track = {b, 0, c.right - b, c.bottom};
    }
    UpdateThumb();
    return 1;
}

void ssScrollBar::UpdateThumb()
{
    if ((m_Style & ssSbNoThumb) || m_Thumb == nullptr)
        return;
    MeasureThumb();
    // This is computed in 64 bits so that m_Max - m_Min and length * offset do not overflow int32.
    const int64_t range = int64_t{m_Max} - m_Min;
    const int b = m_ButtonSize;
    const int w = m_Rect.right - m_Rect.left, h = m_Rect.bottom - m_Rect.top;
    // An empty range puts the thumb at the start instead of dividing by zero.
    auto along = [&](int64_t length) -> int {
        return range == 0 ? 0 : static_cast<int>(length * (int64_t{m_Pos} - m_Min) / range);
    };
    // The travel excludes both arrows and the thumb itself (3 * b vertically). With h 100, b 10,
    // range 0..100 and m_Pos 50, the thumb lands at 10 + 70*50/100 = 45. Horizontally the thumb is
    // m_ValueWidth wide and travels over w - 2b - m_ValueWidth.
    if (m_Vertical)
        m_Thumb->Move(0, b + along(h - 3 * b), w, b, false);
    else
        m_Thumb->Move(b + along(w - 2 * b - m_ValueWidth), 0, m_ValueWidth, h, false);
    Invalidate();
}

int32_t ssScrollBar::SetPos(int32_t position, bool redraw)
{
    // The position is stored as given, without clamping, and the previous value is returned.
    const int32_t previous = m_Pos;
    m_Pos = position;
    UpdateThumb();
    if (redraw)
        Update();
    return previous;
}

void ssScrollBar::SetRange(int32_t minimum, int32_t maximum, bool redraw)
{
    m_Min = minimum;
    m_Max = maximum;
    // A page is a tenth of the span and never less than 1: a range of 0..25 gives 2, and 0..5
    // gives 1.
    m_Page = (maximum - minimum) / 10;
    if (m_Page == 0)
        m_Page = 1;
    // Layout re-measures here, since m_ValueWidth depends on m_Max.
    Layout();
    UpdateThumb();
    if (redraw)
        Update();
}

int ssScrollBar::SetTextColor(uint32_t rgb)
{
    ssWindow::SetTextColor(rgb);
    // The colour is passed on to each child window, so the buttons follow the bar.
    for (ssWindow* c : m_Children)
        c->SetTextColor(rgb);
    return 1;
}
int ssScrollBar::SetBackColor(uint32_t rgb)
{
    ssWindow::SetBackColor(rgb);
    for (ssWindow* c : m_Children)
        c->SetBackColor(rgb);
    return 1;
}
int ssScrollBar::SetTextColor3(uint32_t rgb)
{
    ssWindow::SetTextColor3(rgb);
    for (ssWindow* c : m_Children)
        c->SetTextColor3(rgb);
    return 1;
}
int ssScrollBar::SetBevelColors(const uint32_t rgb[5])
{
    ssWindow::SetBevelColors(rgb);
    for (ssWindow* c : m_Children)
        c->SetBevelColors(rgb);
    return 1;
}

int ssScrollBar::Draw(const ssRect& dirty)
{
    // Nothing is drawn when the bracket reports no area to paint.
    ssDrawBracket paint(*this, dirty, m_Screen);
    if (!paint)
        return 1;
    const ssRect clip = paint.m_Clip;
    // The track is moved from client to screen coordinates and stippled (mode 3) only where it
    // meets the clip. A focused bar uses the highlight bevel colour.
    if (!(m_ExStyle & ssExNoBackground)) {
        ssRect track = m_Track;
        ClientToScreenRect(track);
        ssRect area;
        if (IntersectRect(area, track, clip))
            ssUi::Fill(m_Display, area, 3, m_Bevel[m_Focused ? ssBevelHighlight : ssBevelLight]);
    }
    // The thumb's caption is rewritten before DrawChildren, so it shows the current m_Pos, or
    // nothing without ssSbValueText.
    if (!(m_Style & ssSbNoThumb) && m_Thumb != nullptr) {
        if (m_Style & ssSbValueText)
            Format(m_Thumb->m_Text, ssWindowTextSize, u"%d", m_Pos);
        else
            m_Thumb->m_Text[0] = 0;
    }
    DrawChildren(dirty);
    return 1;
}

void ssScrollBar::Report(uint32_t code)
{
    if (m_Parent == nullptr)
        return;
    // wParam carries m_Pos from bit 16 up and the code in the low bits; lParam is this bar. Codes
    // 0 and 1 mean a step down or up.
    m_Parent->OnMessage(m_Vertical ? ssMsgVScroll : ssMsgHScroll,
                        (static_cast<uintptr_t>(static_cast<uint32_t>(m_Pos)) << 16) | code,
                        reinterpret_cast<uintptr_t>(this));
}

intptr_t ssScrollBar::OnMessage(uint32_t message, uintptr_t wParam, uintptr_t lParam)
{
    if (message == ssMsgCommand) {
        // Children are told apart by the low two bits of their id (8000 gives 0, 8001 gives 1,
        // 8002 gives 2). The notification code sits in the high word.
        const uint32_t part = wParam & 3;
        const uint32_t code = static_cast<uint32_t>(wParam >> 16) & 0xFFFF;
        const bool spin = (m_ExStyle & ssSbSpin) != 0;
        int report = -1;
        // Outside spin mode, a click steps m_Pos by one and reports only if it was not already at
        // the end. In spin mode every click reports without touching m_Pos.
        if (part == (kDecrementId & 3) && code == ssNotifyClick) {
            if (spin) {
                report = 0;
            } else if (m_Pos > m_Min) {
                --m_Pos;
                report = 0;
            }
        } else if (part == (kIncrementId & 3) && code == ssNotifyClick) {
            if (spin) {
                report = 1;
            } else if (m_Pos < m_Max) {
                ++m_Pos;
                report = 1;
            }
        } else if (part == (kThumbId & 3) && code == ssNotifyPress && m_Thumb != nullptr) {
            // The press point arrives packed, with x in the low 16 bits and y in the next 16.
            // m_Grab keeps the offset from it to the thumb's corner, so a drag moves the thumb by
            // the stylus's motion rather than snapping it to the point.
            const int x = static_cast<int>(lParam & 0xFFFF), y = static_cast<int>((lParam >> 16) & 0xFFFF);
            m_Grab = {m_Thumb->m_Screen.left - x, m_Thumb->m_Screen.top - y};
            m_TracksStylus = 1;
            // While capture is held, stylus moves come to OnStylusMove until OnStylusUp, Enter or
            // Back release it.
            SetCapture(this);
        }
        UpdateThumb();
        if (report >= 0 && m_Parent != nullptr) {
            // Spin mode forwards the click as a key-up from this bar. Vertically, decrement is
            // ssKeyUp and increment ssKeyDown; horizontally, decrement is ssKeyRight and increment
            // ssKeyLeft.
            if (spin) {
                uintptr_t key;
                if (m_Vertical)
                    key = report == 0 ? ssKeyUp : ssKeyDown;
                else
                    key = report == 0 ? ssKeyRight : ssKeyLeft;
                m_Parent->OnMessage(ssMsgKeyUp, key, reinterpret_cast<uintptr_t>(this));
            } else {
                Report(static_cast<uint32_t>(report));
            }
        }
        return 0;
    }
    if (message != ssMsgKeyUp)
        return 0;
    int report = -1;
    // Horizontal bars take Left and Right, vertical bars take Up and Down, and Up raises m_Pos.
    // Each step stays within m_Min..m_Max and reports 0 or 1 only when it moves.
    switch (wParam) {
    case ssKeyEnter:
    case ssKeyBack:
        m_TracksStylus = 0;
        ReleaseCapture();
        break;
    case ssKeyLeft:
        if (!m_Vertical && m_Pos > m_Min) {
            --m_Pos;
            report = 0;
        }
        break;
    case ssKeyRight:
        if (!m_Vertical && m_Pos < m_Max) {
            ++m_Pos;
            report = 1;
        }
        break;
    case ssKeyUp:
        if (m_Vertical && m_Pos < m_Max) {
            ++m_Pos;
            report = 1;
        }
        break;
    case ssKeyDown:
        if (m_Vertical && m_Pos > m_Min) {
            --m_Pos;
            report = 0;
        }
        break;
    default:
        break;
    }
    if (report >= 0)
        Report(static_cast<uint32_t>(report));
    UpdateThumb();
    return 0;
}

// Toggles capture; while it is held, stylus moves drive the position.
int ssScrollBar::Activate() { return ToggleCapture(); }

int ssScrollBar::OnStylusDown(uint32_t keys, ssPoint p)
{
    m_PressChild = nullptr;
    if (!HitTest(p))
        return 0;
    // A press on a child button goes to that button and is remembered in m_PressChild.
    TrackChildUnderPoint(p);
    m_PressChild = m_FocusChild;
    if (m_FocusChild != nullptr)
        return m_FocusChild->OnStylusDown(keys, p);
    if ((m_Style & ssSbNoThumb) || m_Thumb == nullptr)
        return 0;
    // A press on the track pages toward the side of the thumb it hit. Before the thumb, it
    // subtracts m_Page clamped to m_Min (m_Pos 5, page 10 gives 0) and reports ssScrollPageDown.
    // Otherwise it adds m_Page clamped to m_Max and reports ssScrollPageUp.
    const bool before = m_Vertical ? p.y < m_Thumb->m_Screen.top : p.x < m_Thumb->m_Screen.left;
    uint32_t code;
    if (before) {
        m_Pos = std::max(m_Pos - m_Page, m_Min);
        code = ssScrollPageDown;
    } else {
        m_Pos = std::min(m_Pos + m_Page, m_Max);
        code = ssScrollPageUp;
    }
    Report(code);
    UpdateThumb();
    return 0;
}

int ssScrollBar::OnStylusMove(uint32_t keys, ssPoint p)
{
    // Without capture or a thumb, the base class handles the move.
    if (!HasCapture() || m_Thumb == nullptr)
        return ssWindow::OnStylusMove(keys, p);
    const int b = m_ButtonSize;
    int start, edge;
    int64_t length;
    if (m_Vertical) {
        // start is where the thumb's leading edge would be, held between the end of the decrement
        // arrow and two buttons short of the far end. The inner max keeps the bounds ordered on a
        // bar too short for that.
        start = std::clamp(m_Grab.y + p.y, m_Screen.top + b, std::max(m_Screen.top + b, m_Screen.bottom - 2 * b));
        edge = m_Screen.top;
        length = int64_t{m_Rect.bottom - m_Rect.top} - 3 * b;
    } else {
        start = std::clamp(m_Grab.x + p.x, m_Screen.left + b, std::max(m_Screen.left + b, m_Screen.right - 2 * b));
        edge = m_Screen.left;
        length = int64_t{m_Rect.right - m_Rect.left} - 3 * b;
    }
    // The position below inverts UpdateThumb's mapping. With top 0, height 100, b 10 and range
    // 0..100, a start of 45 gives (45 - 0 - 10) * 100 / 70 = 50.
    MeasureThumb();
    // A bar no longer than three buttons has nowhere to drag: it stays at
    // the minimum rather than dividing by zero.
    if (length > 0)
        m_Pos = static_cast<int32_t>(m_Min + (int64_t{m_Max} - m_Min) * (start - edge - b) / length);
    else
        m_Pos = m_Min;
    UpdateThumb();
    // The drag is reported on every move, not only at release.
    Report(ssScrollThumbDragged);
    return 1;
}

int ssScrollBar::OnStylusUp(uint32_t keys, ssPoint p)
{
    if (!HasCapture())
        return ssWindow::OnStylusUp(keys, p);
    // The thumb's pressed flag is cleared and the thumb repainted when the drag ends.
    if (!(m_Style & ssSbNoThumb) && m_Thumb != nullptr) {
        m_Thumb->m_Pressed = 0;
        m_Thumb->Invalidate();
    }
    m_TracksStylus = 0;
    ReleaseCapture();
    // The release is reported once, after capture is given up.
    Report(ssScrollThumbReleased);
    return 1;
}
