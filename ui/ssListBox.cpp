/*
 * Draws and drives a list of tabbed text rows backed by an ssItemList, with a vertical scroll bar
 * child whose position is the top visible row. Layout derives the row height and the number of
 * whole visible rows, and ShowSelection and ScrollTo keep the selected row on screen within
 * 0..MaxTopRow. Key-ups move the selection, press or leave the list through its up and down links
 * by notifying the parent; stylus releases select the row under the point. In the spin variant,
 * Draw hides the scroll arrows at the list's ends.
 */
#include "ui/ssScrollBar.h"

#include <algorithm>

#include "base/Trace.h"
#include "gfx/ssDisplay.h"
#include "ui/ssUiDraw.h"

namespace {

constexpr uint32_t kScrollId = 101;

// A visibly lighter variant of a surface colour: a quarter of the way to white.
uint32_t Lighter(const ssWindow& w, uint32_t pixel)
{
    // Converts the display pixel to 0xRRGGBB, moves each 8-bit channel a quarter of the way to 255
    // (100 becomes 100 + 155 / 4 = 138) and converts back.
    const uint32_t rgb = w.m_Display->ConvertColorBack(pixel);
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t c = (rgb >> shift) & 0xFF;
        out |= (c + (255 - c) / 4) << shift;
    }
    return w.m_Display->ConvertColor(out);
}

}  // namespace

ssListBox::ssListBox()
{
    // Every stop starts defined: rows with more columns than stops set
    // place the extra columns right after the previous one.
    m_TabStops[0] = 44;
}

bool ssListBox::Create(ssDisplay* display, ssWindow* parent, const ssRect& normRect,
                       const char16_t* text, uint32_t kind, uint32_t style, uint32_t exstyle,
                       uint32_t id, uintptr_t user)
{
    // Lists are always tab stops and always draw their rows with tab stops.
    ssWindow::Create(display, parent, normRect, text, kind, style | ssStyleTabStop, exstyle, id, user);
    m_Style |= ssLbsTabbed;
    const bool spin = (m_ExStyle & ssSbSpin) != 0;
    m_Scroll = new ssScrollBar;
    // The spin variant has no thumb and no background of its own; its empty rectangle is set by
    // Layout before the colours and font are copied.
    m_Scroll->Create(display, this, {0, 0, 0, 0}, u"", ssKindScrollBar,
                     ssStyleVisible | ssSbVert | (spin ? uint32_t{ssSbNoThumb} : 0u),
                     spin ? (ssSbSpin | ssExNoBackground) : 0u, kScrollId, 0);
    Layout();
    m_Scroll->CopyColorsFrom(this);
    m_Scroll->InheritFont(this);
    return true;
}

void ssListBox::SyncScrollVisibility()
{
    if (m_Scroll == nullptr)
        return;
    // The bar is shown only when more rows exist than fit whole.
    if (m_VisibleRows < GetCount())
        m_Scroll->m_Style |= ssStyleVisible;
    else
        m_Scroll->m_Style &= ~ssStyleVisible;
}

int ssListBox::Layout()
{
    ssWindow::Layout();
    int w = 0, h = 0;
    // The row height comes from the height of a sample text in the current font.
    Measure(u"Test", w, h);
    m_RowHeight = h;
    ssRect c;
    GetClientRect(c);
    // Rows start below the top text margin; only whole rows count.
    const int rowSpace = std::max(0, c.bottom - m_Margin.y);
    // Example: client bottom 100, top margin 4 and rows 12 high give 96 / 12 = 8 visible rows; a
    // zero row height gives none.
    m_VisibleRows = m_RowHeight > 0 ? rowSpace / m_RowHeight : 0;
    if (m_Scroll != nullptr) {
        // The bar sits along the right edge at full client height: 6 units wide in the spin
        // variant, 4 otherwise.
        const int sw = (m_ExStyle & ssSbSpin) ? 6 * m_Unit : 4 * m_Unit;
        m_Scroll->Move(c.right - sw, 0, sw, c.bottom, false);
        SyncScrollVisibility();
    }
    SyncRange();
    // A selection is pulled back into view after the number of visible rows changes.
    if (m_Sel >= 0)
        ShowSelection();
    return 1;
}

// With 20 rows and 8 visible the highest top row is 12; zero visible rows count as one, so the
// last row can still be shown.
int ssListBox::MaxTopRow() const { return std::max(0, GetCount() - std::max(1, m_VisibleRows)); }

void ssListBox::SyncRange()
{
    if (m_Scroll == nullptr)
        return;
    // The bar's position is the top row: its end shows the last full page.
    m_Scroll->SetRange(0, MaxTopRow(), false);
    m_Scroll->SetPos(m_TopRow, false);
}

void ssListBox::ScrollTo(int top)
{
    // The bar is only repositioned when it differs, and nothing is repainted here.
    m_TopRow = std::clamp(top, 0, MaxTopRow());
    if (m_Scroll != nullptr && m_Scroll->GetPos() != m_TopRow)
        m_Scroll->SetPos(m_TopRow, false);
}

void ssListBox::ShowSelection()
{
    int top = m_TopRow;
    if (m_Sel >= 0) {
        // Scrolls the least needed: a selection of 10 with top row 0 and 8 visible rows makes the
        // top row 3.
        if (m_Sel < top)
            top = m_Sel;
        else if (m_VisibleRows > 0 && m_Sel >= top + m_VisibleRows)
            top = m_Sel - m_VisibleRows + 1;
    }
    ScrollTo(top);
}

int ssListBox::AddString(const char16_t* text)
{
    // Sorted insertion leaves the first m_SortStart rows in place; the range grows with the list,
    // but nothing is repainted.
    const int at = m_Items.Add(text, (m_Style & ssLbsSort) != 0, m_SortStart);
    SyncRange();
    return at;
}

int ssListBox::ResetContent()
{
    m_Items.Clear();
    m_TopRow = 0;
    // No row is selected in an empty list.
    m_Sel = -1;
    if (m_Scroll != nullptr) {
        m_Scroll->SetRange(0, 0, false);
        m_Scroll->SetPos(0, false);
    }
    Invalidate();
    return 0;
}

int ssListBox::SetCurSel(int index)
{
    const int previous = m_Sel;
    // Any other out-of-range index leaves the selection unchanged, though the view is still
    // scrolled to it; the previous selection is returned.
    if (index == -1 || m_Items.Valid(index))
        m_Sel = index;
    ShowSelection();
    return previous;
}

void ssListBox::SetTabStops(int n, const int32_t* stops)
{
    if (stops == nullptr)
        return;
    // At most 16 stops are copied; stops past n keep their previous values.
    const int k = std::clamp(n, 0, ssTabStopCount);
    for (int i = 0; i < k; ++i)
        m_TabStops[i] = stops[i];
}

int ssListBox::Draw(const ssRect& dirty)
{
    ssDrawBracket paint(*this, dirty, m_Screen);
    if (!paint)
        return 1;
    const ssRect clip = paint.m_Clip;
    SyncScrollVisibility();
    // Visibility is resynced first so the text clip matches the bar actually drawn.
    const bool scrollShown = m_Scroll != nullptr && m_Scroll->IsVisible();
    ssRect textClip = ClientScreenRect();
    if (scrollShown)
        textClip.right -= 6 * m_Unit;
    ssUi::PushClip(m_Display, clip);
    if (!(m_ExStyle & ssExNoBackground))
        ssUi::Fill(m_Display, clip, 1, m_BackColor);
    if (m_ExStyle & ssExInsetFill)
        ssUi::Fill(m_Display, clip, 5, m_Focused ? Lighter(*this, m_BackColor) : m_BackColor);
    DrawFrame();
    const int count = GetCount();
    const int first = std::max(0, m_TopRow);
    // Rows are drawn from the top row until the visible rows or the list run out.
    const int n = std::min(m_VisibleRows, count - first);
    const int x = m_Screen.left + m_Inset.x + m_Margin.x;
    int y = m_Screen.top + m_Inset.y + m_Margin.y;
    const uint32_t dim = ScaleColor(m_TextColor, 0.55f);
    for (int i = 0; i < n; ++i, y += m_RowHeight) {
        const int row = first + i;
        DrawTabbedText(*this, x, y, m_Items.Text(row), m_TabStops, ssTabStopCount,
                       row == m_Sel ? m_TextColor : dim, m_BackColor, m_Color3, false, textClip);
    }
    ssUi::PopClip(m_Display);
    // In the spin variant the arrows are shown or hidden here, before DrawChildren, so the change
    // shows in this same paint: the up arrow is hidden when at the top with the first row
    // selected, the down arrow whenever no row lies below the selection.
    if ((m_ExStyle & ssSbSpin) && m_Scroll != nullptr) {
        if (m_Scroll->m_Decrement != nullptr) {
            if (m_TopRow == 0 && m_Sel == 0)
                m_Scroll->m_Decrement->m_Style &= ~ssStyleVisible;
            else
                m_Scroll->m_Decrement->m_Style |= ssStyleVisible;
        }
        if (m_Scroll->m_Increment != nullptr) {
            if (m_Sel < count - 1)
                m_Scroll->m_Increment->m_Style |= ssStyleVisible;
            else
                m_Scroll->m_Increment->m_Style &= ~ssStyleVisible;
        }
    }
    DrawChildren(dirty);
    return 1;
}

void ssListBox::KeyUp(uint32_t key, uintptr_t lParam)
{
    const int count = GetCount();
    switch (key) {
    case ssKeyEnter:
        // Enter gives up the key capture before telling the parent the list was pressed.
        ReleaseCapture();
        UiFeedback(2);
        Notify(ssNotifyPress, lParam);
        break;
    case ssKeyUp:
        if (m_Sel <= 0) {
            // At the first row (or without a selection) there is nothing
            // above; only leaving through a link is possible. The first row
            // comes back into view.
            ShowSelection();
            Invalidate();
            UiFeedback(1);
            if (m_Up != nullptr) {
                ReleaseCapture();
                // The key itself goes as lParam, so the parent knows which way the list was left.
                Notify(ssNotifyListLeave, ssKeyUp);
            }
            // Only an actual first-row selection is reported again; without a selection (-1) no
            // change is sent.
            if (m_Sel == 0)
                Notify(ssNotifySelChange, lParam);
            break;
        }
        --m_Sel;
        ShowSelection();
        Invalidate();
        UiFeedback(0);
        Notify(ssNotifySelChange, lParam);
        break;
    case ssKeyDown:
        // With no selection (-1) Down selects the first row; at the last row it can only leave
        // through the down link.
        if (m_Sel < count - 1) {
            ++m_Sel;
            ShowSelection();
            Invalidate();
            UiFeedback(0);
            Notify(ssNotifySelChange, lParam);
        } else {
            UiFeedback(1);
            if (m_Down != nullptr) {
                ReleaseCapture();
                Notify(ssNotifyListLeave, ssKeyDown);
            }
        }
        break;
    case ssKeyBack:
        ReleaseCapture();
        // Back always leaves the list, with or without a link.
        Notify(ssNotifyListLeave, ssKeyBack);
        break;
    default:
        break;
    }
}

intptr_t ssListBox::OnMessage(uint32_t message, uintptr_t wParam, uintptr_t lParam)
{
    switch (message) {
    case ssMsgKeyUp:
        KeyUp(static_cast<uint32_t>(wParam), lParam);
        break;
    case ssMsgVScroll: {
        // The scroll bar's new top row is carried in the high 16 bits of wParam; ScrollTo clamps
        // it.
        const int pos = static_cast<int>(static_cast<uint32_t>(wParam >> 16) & 0xFFFF);
        ScrollTo(pos);
        Invalidate();
        break;
    }
    default:
        break;
    }
    return 0;
}

int ssListBox::OnStylusUp(uint32_t keys, ssPoint p)
{
    // A stylus-tracking window holding the capture gets the release instead of the list.
    if (m_Capture != nullptr && m_Capture != this && m_Capture->m_TracksStylus)
        return m_Capture->OnStylusUp(keys, p);
    ssWindow* pressed = m_PressChild;
    m_PressChild = nullptr;
    if (!HitTest(p))
        return 0;
    TrackChildUnderPoint(p);
    ssWindow* hit = ChildUnderPoint(p);
    // The scroll bar acts only for a stylus that went down on it; rows
    // only for one that went down on the rows.
    if (hit != pressed)
        return 0;
    if (hit != nullptr)
        return hit == m_Scroll ? m_Scroll->OnStylusUp(keys, p) : 0;
    if (m_RowHeight > 0) {
        // Rows are hit where they are drawn: below the top text margin.
        const uint32_t row = static_cast<uint32_t>(p.y - m_Margin.y - m_Screen.top - m_Inset.y) /
                             static_cast<uint32_t>(m_RowHeight);
        const uint64_t index = uint64_t{static_cast<uint32_t>(m_TopRow)} + row;
        if (index < static_cast<uint64_t>(GetCount())) {
            m_Sel = static_cast<int32_t>(index);
            Notify(ssNotifySelChange, ssPackPoint(p.x, p.y));
        }
    }
    // The list is repainted after any release on the rows, even one that selected nothing.
    Invalidate();
    return 0;
}

int ssListBox::OnSetFocus(ssWindow* previous) { return FocusAndNotify(previous, ssNotifyListFocus); }

int ssListBox::OnKillFocus()
{
    // Keys follow the focus: a list that is no longer focused gives them up.
    if (m_Capture == this)
        ReleaseCapture();
    return ssWindow::OnKillFocus();
}

int ssListBox::Activate() { return ToggleCapture(); }
