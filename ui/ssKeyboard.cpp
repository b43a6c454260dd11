/*
 * Builds the on-screen keyboard's 40 key buttons as children and lays them out in four rows
 * beneath the edit line, whose caption and typed text Draw paints. Key clicks arrive as command
 * messages and go through Type, which edits the fixed 256-unit buffer under the length and
 * pixel-width limits and keeps the next letter's case. Arrow key-ups move a key focus by scoring
 * neighbours, Enter presses it, and letters, digits, space and backspace from a computer keyboard
 * are mapped to key ids and typed the same way. Activate opens the panel and takes the capture;
 * Done, Escape or a tap beside the panel close it and notify the parent.
 */
#include "ui/ssKeyboard.h"

#include <algorithm>
#include <cstdlib>

#include "base/ssString.h"
#include "gfx/ssDisplay.h"
#include "ui/ssUiDraw.h"

namespace {

// Key texts in id order.
const char16_t* const kKeyText[ssKeyboardKeyCount] = {
    u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"0", u"DEL",
    u"A", u"B", u"C", u"D", u"E", u"F", u"G", u"H", u"I", u"J", u"Done",
    u"K", u"L", u"M", u"N", u"O", u"P", u"Q", u"R", u"S", u"SHIFT",
    u"T", u"U", u"V", u"W", u"X", u"Y", u"Z", u"SPACE",
};

// The T key's id (LetterOf maps 1032 to 'T'); SetLowerCase copies its highlight bevel onto the
// shift key as the ordinary look.
constexpr uint32_t kKeyT = 1032;

// The letter of a letter key, or 0.
char16_t LetterOf(uint32_t id)
{
    // The three letter ranges skip the row-end keys: 1021 is Done, 1031 SHIFT and 1039 SPACE. For
    // example 1025 is 'K' + 3, giving 'N'.
    if (id >= 1011 && id <= 1020)
        return static_cast<char16_t>(u'A' + (id - 1011));
    if (id >= 1022 && id <= 1030)
        return static_cast<char16_t>(u'K' + (id - 1022));
    if (id >= 1032 && id <= 1038)
        return static_cast<char16_t>(u'T' + (id - 1032));
    return 0;
}

}  // namespace

bool ssKeyboard::Create(ssDisplay* display, ssWindow* parent, const ssRect& normRect,
                        const char16_t* text, uint32_t kind, uint32_t style, uint32_t exstyle,
                        uint32_t id, uintptr_t user)
{
    // The tab-stop style is forced so the dialog's focus movement can always reach the keyboard.
    ssWindow::Create(display, parent, normRect, text, kind, style | ssStyleTabStop, exstyle, id, user);
    const ssRect none = {0, 0, 0, 0};
    // Key ids are ssKeyFirst plus the index into kKeyText, which is what Key() and Type() rely on.
    // Keys start with an empty rectangle; Layout places them.
    for (int i = 0; i < ssKeyboardKeyCount; ++i) {
        ssButton* key = new ssButton;
        key->SetTextColor(0xFFFFFF);
        key->SetBackColor(0x000000);
        key->Create(display, this, none, kKeyText[i], ssKindButton,
                    ssStyleVisible | ssStyleBorder | ssBsFlat, ssExNoBackground | ssExEdge,
                    ssKeyFirst + static_cast<uint32_t>(i), 0);
        m_Keys[i] = key;
    }
    // Capitals first, as at the start of a word; SetLowerCase needs the shift and T keys, so it
    // must come after the loop.
    SetLowerCase(0);
    // Layout only moves keys once m_Built is set, so this must precede the Layout call.
    m_Built = 1;
    Layout();
    return true;
}

void ssKeyboard::MeasureM(int& mw, int& mh) const { Measure(u"M", mw, mh); }

int ssKeyboard::Layout()
{
    ssWindow::Layout();
    const int u = m_Unit;
    int mw = 0, mh = 0;
    MeasureM(mw, mh);
    // The room round a key's letter grows with the screen as the fonts do,
    // so the keys on a large screen look as they do on the design screen.
    const float grow = m_Display != nullptr ? std::max(1.0f, std::min(m_Display->m_XScale, m_Display->m_YScale)) : 1.0f;
    // With a unit of 4 at scale 1 the padding is (8 + 2) = 10 pixels; a larger display scale only
    // grows it, never shrinks it below that.
    const int pad = static_cast<int>(static_cast<float>(2 * u + u / 2) * grow);
    int kw = mw + pad;
    const int kh = mh + pad;
    // The keys shrink to the keyboard's own width where the font would make
    // them wider (13 keys, their gaps and a quarter key of margin).
    const int room = m_Screen.right - m_Screen.left;
    // The edit line is 13 * (kw + kw/16) + kw/4 = 225 * kw / 16 wide, so this keeps it within
    // room. Example: room 240 and kw 18 gives 4050 > 3840, so kw becomes 3840 / 225 = 17.
    if (room > 0 && 225 * kw > 16 * room)
        kw = std::max(1, 16 * room / 225);
    const int gap = kw / 16, margin = kw / 4;
    m_Edit = {m_Screen.left, m_Screen.top, m_Screen.left + 13 * (gap + kw) + kw / 4,
              m_Screen.top + gap + kw};
    m_KeysRect = {m_Edit.left, m_Edit.bottom + kh / 4, m_Edit.right,
                  m_Edit.bottom + kh / 4 + 5 * (gap + kh)};
    // The rectangles above are kept even while closed, since Invalidate and Draw use them; keys
    // are only placed for an open, built keyboard.
    if (!m_Built || !m_Open)
        return 1;
    struct Row { int first, last, startX, wideWidth; };
    // Each row's last key (DEL, Done, SHIFT, SPACE) is widened; the two lower rows start half a
    // key and two keys further in.
    const Row rows[4] = {
        {0, 10, margin, 3 * kw},
        {11, 21, margin, 3 * kw},
        {22, 31, margin + kw / 2, 3 * kw + kw / 2},
        {32, 39, margin + 2 * kw, 4 * kw},
    };
    // Key positions are relative to the keyboard's own top, a quarter key below the panel's top
    // edge.
    int top = m_KeysRect.top - m_Screen.top + kh / 4;
    for (const Row& r : rows) {
        int x = r.startX;
        for (int i = r.first; i <= r.last; ++i) {
            const int w = i == r.last ? r.wideWidth : kw;
            ssButton* key = m_Keys[i];
            key->SetFont(GetFont());
            key->Move(x, top, w, kh, false);
            x += w + gap;
        }
        top += gap + kh;
    }
    return 1;
}

int ssKeyboard::Invalidate()
{
    // The dirty area restarts from the edit line and grows by the panel while it is open, so a
    // closed keyboard repaints only its line.
    m_Dirty = m_Screen;
    if (m_Open)
        UnionRect(m_Dirty, m_Dirty, m_KeysRect);
    if (m_Parent != nullptr)
        m_Parent->InvalidateRect(m_Dirty);
    return 1;
}

int ssKeyboard::InvalidateRect(const ssRect& r)
{
    // Unlike Invalidate, this accumulates onto the area already waiting to be painted.
    UnionRect(m_Dirty, m_Dirty, r);
    if (m_Open)
        UnionRect(m_Dirty, m_Dirty, m_KeysRect);
    if (m_Parent != nullptr)
        m_Parent->InvalidateRect(m_Dirty);
    return 1;
}

bool ssKeyboard::HitTest(ssPoint p) const
{
    // The panel extends outside the window's own rectangle, so stylus events there reach the
    // keyboard only while it is open.
    return PointInRect(m_Screen, p) || (m_Open && PointInRect(m_KeysRect, p));
}

int ssKeyboard::Draw(const ssRect& dirty)
{
    // The edit line and, while open, the key panel: a change of the keys
    // alone repaints the panel (and so the keys stay drawn).
    ssRect area = m_Screen;
    if (m_Open)
        UnionRect(area, area, m_KeysRect);
    ssDrawBracket paint(*this, dirty, area);
    if (!paint)
        return 1;
    const ssRect clip = paint.m_Clip;
    ssUi::PushClip(m_Display, clip);
    ssRect editPart;
    // Background and inset fill are limited to the edit line part inside the dirty area; the panel
    // is refilled whole.
    if (IntersectRect(editPart, m_Edit, dirty)) {
        if (!(m_ExStyle & ssExNoBackground))
            ssUi::Fill(m_Display, editPart, 1, m_BackColor);
        if (m_ExStyle & ssExInsetFill)
            FillInset(m_Edit, dirty);
    }
    if (m_Open) {
        ssUi::Fill(m_Display, m_KeysRect, 1, m_BackColor);
        DrawFlatFrame(*this, m_KeysRect);
    }
    if (m_Style & ssStyleBorder)
        DrawFlatFrame(*this, m_Edit);
    int mw = 0, mh = 0;
    MeasureM(mw, mh);
    // The caption starts two 'M' widths in and is vertically centred in the edit line; the typed
    // text follows after the caption's width plus four units.
    const int cx = m_Edit.left + 2 * mw + m_Inset.x;
    const int cy = m_Edit.top + ((m_Edit.bottom - m_Edit.top) - mh) / 2 + 1;
    ssUi::Text(m_Display, m_Font, cx, cy, m_Text, -1, m_Color3, m_BackColor, m_BackColor, false,
               false, m_Edit, false, false);
    int cw = 0, ch = 0;
    Measure(m_Text, cw, ch);
    // The typed text is drawn at 55% intensity while the keyboard is not focused.
    ssUi::Text(m_Display, m_Font, cx + 4 * m_Unit + cw, cy, m_Buffer, -1,
               m_Focused ? m_TextColor : ScaleColor(m_TextColor, 0.55f), m_BackColor, m_Color3,
               false, false, m_Edit, false, false);
    ssUi::PopClip(m_Display);
    DrawChildren(dirty);
    // The dirty area is left inverted (right before left) after painting.
    m_Dirty = {area.right, area.bottom, area.left, area.top};
    return 1;
}

// ---- State -----------------------------------------------------------------------------------

void ssKeyboard::SetMaxLength(int n)
{
    // The buffer holds 255 characters and its terminator.
    m_MaxLength = std::clamp(n, 0, ssKeyboardBufferSize - 1);
}

void ssKeyboard::SetEditText(const char16_t* text)
{
    // A null text clears the buffer; the copy is bounded by the 256-unit buffer.
    WStrCopy(m_Buffer, ssKeyboardBufferSize, text != nullptr ? text : u"");
    // The next letter's case follows the text's end, as after DEL.
    const size_t n = WStrLen(m_Buffer);
    // The n == 0 test short-circuits before m_Buffer[n - 1] could read before the buffer.
    SetLowerCase((n == 0 || m_Buffer[n - 1] == u' ') ? 0 : 1);
    Invalidate();
}

void ssKeyboard::GetEditText(char16_t* buffer, size_t capacity) const
{
    WStrCopy(buffer, capacity, m_Buffer);
}

void ssKeyboard::ShowKeys(bool show)
{
    for (int i = 0; i < ssKeyboardKeyCount; ++i) {
        ssButton* key = m_Keys[i];
        if (key == nullptr)
            continue;
        if (show)
            key->m_Style |= ssStyleVisible;
        else
            key->m_Style &= ~ssStyleVisible;
        // Showing the keys leaves only key 0 (the "1" key) marked focused; hiding them leaves the
        // marks as they were.
        if (show)
            key->m_Focused = i == 0 ? 1 : 0;
    }
}

void ssKeyboard::SetOpen(bool open)
{
    m_Open = open ? 1 : 0;
    ShowKeys(open);
    Layout();
}

void ssKeyboard::SetLowerCase(uint32_t lower)
{
    m_LowerCase = lower;
    ssButton* shift = Key(ssKeyShift);
    ssButton* t = Key(kKeyT);
    if (shift == nullptr || t == nullptr)
        return;
    // While capitals are on, the shift key gets its own highlight colour; otherwise it copies the
    // T key's, matching the plain keys.
    shift->m_Bevel[ssBevelHighlight] =
        lower == 0 ? m_Display->ConvertColor(0xFF0000) : t->m_Bevel[ssBevelHighlight];
    shift->Invalidate();
}

bool ssKeyboard::FitsWidth(const char16_t* text) const
{
    // A maximum width of 0 means no pixel limit.
    if (m_MaxWidth == 0)
        return true;
    char16_t joined[ssKeyboardBufferSize + 8];
    WStrCopy(joined, ssKeyboardBufferSize, m_Buffer);
    const size_t n = WStrLen(joined);
    // The buffer holds at most 255 units, so the 8 spare units leave room for the one-character
    // texts Type passes.
    WStrCopy(joined + n, sizeof joined / sizeof joined[0] - n, text);
    int w = 0, h = 0;
    Measure(joined, w, h);
    // The joined text must be strictly narrower than the limit: a width equal to m_MaxWidth is
    // refused.
    return w < m_MaxWidth;
}

void ssKeyboard::Append(char16_t c)
{
    const size_t n = WStrLen(m_Buffer);
    // Both limits are checked: the set maximum length and the buffer, where n + 1 must stay below
    // 256 to keep room for the terminator.
    if (static_cast<int>(n) >= m_MaxLength || n + 1 >= ssKeyboardBufferSize)
        return;
    m_Buffer[n] = c;
    m_Buffer[n + 1] = 0;
}

void ssKeyboard::Close(uint32_t code, uintptr_t lParam)
{
    // Invalidate runs while m_Open is still set, so the dirty area includes the panel being
    // hidden.
    Invalidate();
    m_Open = 0;
    ShowKeys(false);
    ReleaseCapture();
    Notify(code, lParam);
    Layout();
}

void ssKeyboard::Type(uint32_t id, uintptr_t lParam)
{
    if (id >= ssKeyFirst && id <= ssKeyFirst + 9) {
        // Digit keys 1000 to 1008 type '1' to '9'; 1009 types '0'.
        const char16_t c = id == ssKeyFirst + 9 ? u'0' : static_cast<char16_t>(u'1' + (id - ssKeyFirst));
        const char16_t s[2] = {c, 0};
        if (FitsWidth(s)) {
            Append(c);
            Invalidate();
        }
        return;
    }
    if (const char16_t letter = LetterOf(id)) {
        // Adding 32 gives the lower-case ASCII letter.
        const char16_t c = m_LowerCase ? static_cast<char16_t>(letter + 32) : letter;
        const char16_t s[2] = {c, 0};
        if (FitsWidth(s)) {
            Append(c);
            // After a letter the rest of the word is lower case; a space below switches back to
            // capitals.
            SetLowerCase(1);
            Invalidate();
        }
        return;
    }
    switch (id) {
    case ssKeySpace:
        if (FitsWidth(u" ")) {
            Append(u' ');
            SetLowerCase(0);
            Invalidate();
        }
        break;
    case ssKeyDel: {
        size_t n = WStrLen(m_Buffer);
        if (n > 0)
            m_Buffer[--n] = 0;
        // The case follows the new end of the text: capitals again after deleting back to empty or
        // to a space.
        SetLowerCase((n == 0 || m_Buffer[n - 1] == u' ') ? 0 : 1);
        Invalidate();
        break;
    }
    case ssKeyShift:
        SetLowerCase(m_LowerCase ? 0 : 1);
        Invalidate();
        break;
    case ssKeyDone:
        Close(ssNotifyKeyboardDone, lParam);
        break;
    default:
        break;
    }
}

// ---- Input -----------------------------------------------------------------------------------

intptr_t ssKeyboard::OnMessage(uint32_t message, uintptr_t wParam, uintptr_t lParam)
{
    if (message == ssMsgCommand) {
        // A key's click arrives as a command with the notify code in the high 16 bits and the key
        // id in the low 16 bits.
        if (((wParam >> 16) & 0xFFFF) == ssNotifyClick)
            Type(static_cast<uint32_t>(wParam & 0xFFFF), lParam);
        return 0;
    }
    // Only key-ups act; key-downs and other messages are ignored.
    if (message != ssMsgKeyUp)
        return 0;
    switch (wParam) {
    case ssKeyEnter:
        // Enter presses the key the arrows chose; typing on the computer's
        // keys, it accepts the text as Done does.
        if (!m_KeyChosen)
            Close(ssNotifyKeyboardDone, lParam);
        else if (m_FocusChild != nullptr)
            m_FocusChild->Activate();
        break;
    case ssKeyUp:
    case ssKeyDown:
    case ssKeyLeft:
    case ssKeyRight:
        m_KeyChosen = 1;
        // Maps the arrow keys onto KeyFocus's numbering: up 0, down 1, left 2, right 3.
        KeyFocus(wParam == ssKeyUp ? 0 : wParam == ssKeyDown ? 1 : wParam == ssKeyLeft ? 2 : 3);
        break;
    case ssKeyEscape:
        Close(ssNotifyKeyboardBack, lParam);
        break;
    default:
        // Any other key-up is treated as a computer key and typed if TypeKeyCode recognises it.
        TypeKeyCode(static_cast<uint32_t>(wParam), lParam);
        break;
    }
    return 0;
}

void ssKeyboard::TypeKeyCode(uint32_t code, uintptr_t lParam)
{
    // A computer's keys type as the on-screen keys do, every digit included.
    if (!m_Open)
        return;
    uint32_t id = 0;
    if (code >= 'A' && code <= 'Z') {
        const uint32_t n = code - 'A';
        // Letters follow the three on-screen rows: A to J, K to S, T to Z. For 'N', n is 13,
        // giving 1022 + 3 = 1025.
        id = n < 10 ? 1011 + n : n < 19 ? 1022 + (n - 10) : 1032 + (n - 19);
    } else if (code >= '1' && code <= '9') {
        id = ssKeyFirst + (code - '1');
    } else if (code == '0') {
        id = ssKeyFirst + 9;
    } else if (code == 0x20) {
        id = ssKeySpace;
    } else if (code == 0x08) {
        id = ssKeyDel;
    }
    if (id == 0)
        return;
    // Typing from the computer keyboard forgets the arrow-chosen key, so a later Enter accepts the
    // text instead of pressing it.
    m_KeyChosen = 0;
    Type(id, lParam);
}

void ssKeyboard::KeyFocus(int direction)
{
    ssWindow* f = m_FocusChild;
    if (f == nullptr)
        return;
    const ssRect& fr = f->m_Screen;
    const int fc = fr.left + (fr.right - fr.left) / 2;
    // Each child is scored by its distance in the chosen direction plus its offset across it;
    // children not in that direction score 99999. Example going up from top 50, centre 30: a key
    // with top 20 and centre 40 scores 30 + 10 = 40.
    ssWindow* best = ssBestFocusCandidate(m_Children, f, [&](const ssWindow& c) {
        const ssRect& cr = c.m_Screen;
        const int cc = cr.left + (cr.right - cr.left) / 2;
        switch (direction) {
        case 0: return cr.top < fr.top ? (fr.top - cr.top) + std::abs(fc - cc) : 99999;
        case 1: return cr.top > fr.top ? (cr.top - fr.top) + std::abs(fc - cc) : 99999;
        case 2: return cr.left < fr.left ? (fr.left - cr.left) + std::abs(fr.top - cr.top) : 99999;
        default: return cr.left > fr.left ? (cr.left - fr.left) + std::abs(fr.top - cr.top) : 99999;
        }
    });
    // Without a focused child or a candidate the focus stays where it is.
    if (best == nullptr)
        return;
    best->m_Focused = 1;
    best->OnSetFocus(f);
    m_FocusChild = best;
}

void ssKeyboard::TrackChildUnderPoint(ssPoint p)
{
    // While the focused key is still under the stylus nothing changes.
    if (m_FocusChild != nullptr && m_FocusChild->HitTest(p))
        return;
    // Between the keys the key focus stays where the arrows left it.
    if (ChildUnderPoint(p) == nullptr)
        return;
    ssWindow::TrackChildUnderPoint(p);
}

int ssKeyboard::OnStylusDown(uint32_t keys, ssPoint p)
{
    // The press is forgotten first, so a stylus-down outside the keyboard leaves no key pressed.
    m_PressChild = nullptr;
    if (!HitTest(p))
        return 0;
    TrackChildUnderPoint(p);
    m_PressChild = ChildUnderPoint(p);
    if (m_PressChild != nullptr)
        return m_PressChild->OnStylusDown(keys, p);
    return 0;
}

int ssKeyboard::OnStylusUp(uint32_t keys, ssPoint p)
{
    // Taken and cleared before the hit test, so every release ends the press even when it lands
    // outside.
    ssWindow* pressed = m_PressChild;
    m_PressChild = nullptr;
    if (!HitTest(p))
        return 0;
    TrackChildUnderPoint(p);
    // A key types only when pressed and released on it.
    ssWindow* hit = ChildUnderPoint(p);
    // A release on a key or after pressing one never closes the panel; mismatched press and
    // release do nothing.
    if (hit != nullptr || pressed != nullptr) {
        if (hit == pressed)
            hit->OnStylusUp(keys, p);
        return 0;
    }
    // The panel's space between and below the keys does nothing; a tap
    // beside the panel ends the typing.
    if (m_Open && PointInRect(m_KeysRect, p))
        return 0;
    // Only while the keyboard holds the capture does a tap beside it close the panel; the dirty
    // area is taken before m_Open is cleared, and the done notice carries the tap's packed point.
    if (m_Capture == this) {
        Invalidate();
        const bool wasOpen = m_Open != 0;
        m_Open = 0;
        ShowKeys(false);
        if (wasOpen)
            Notify(ssNotifyKeyboardDone, ssPackPoint(p.x, p.y));
        Layout();
        ReleaseCapture();
    }
    return 0;
}

int ssKeyboard::OnSetFocus(ssWindow* previous)
{
    m_Focused = 1;
    if (previous != nullptr)
        previous->OnKillFocus();
    // The parent is told through ssNotifySetFocus after the previous window has lost its focus.
    Notify(ssNotifySetFocus, 0);
    Invalidate();
    return 1;
}

int ssKeyboard::Activate()
{
    // Opening starts at key 0 with no arrow choice, so Enter accepts the text until an arrow is
    // used; the capture sends later keys and taps here.
    m_FocusChild = m_Keys[0];
    m_KeyChosen = 0;
    ShowKeys(true);
    m_Open = 1;
    SetCapture(this);
    Layout();
    Invalidate();
    return 1;
}
