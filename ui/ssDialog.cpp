#include "ui/ssDialog.h"

#include <algorithm>
#include <cstdlib>

#include "base/ssEvent.h"
#include "base/Trace.h"

namespace {

ssPoint Unpack(uintptr_t lParam)
{
    return {static_cast<int32_t>(lParam & 0xFFFF), static_cast<int32_t>((lParam >> 16) & 0xFFFF)};
}

}  // namespace

// ---- ssDialog ------------------------------------------------------------------------------

int ssDialog::EndModal() { return 1; }
int ssDialog::Reserved51() { return 0; }
int ssDialog::Paint(const ssRect& rect) { return ssWindow::Draw(rect); }

void ssDialog::InitDialog()
{
    m_Result = ssResultRunning;
    m_FocusChild = nullptr;
    OnMessage(ssMsgInitDialog, reinterpret_cast<uintptr_t>(this), m_User);
    Invalidate();
    if (m_FocusChild != nullptr)
        return;
    ssWindow* chosen = nullptr;
    for (size_t i = 0; i < m_Children.size() && chosen == nullptr; ++i) {
        if (m_Children[i]->m_ExStyle & ssExInitialFocus)
            chosen = m_Children[i];
    }
    for (size_t i = 0; i < m_Children.size() && chosen == nullptr; ++i) {
        const uint32_t need = ssStyleTabStop | ssStyleVisible;
        if ((m_Children[i]->m_Style & need) == need)
            chosen = m_Children[i];
    }
    if (chosen != nullptr) {
        m_FocusChild = chosen;
        chosen->OnSetFocus(nullptr);
        chosen->m_Focused = 1;
    }
}

void ssDialog::EndDialog(int32_t result)
{
    m_Result = result;
    EndModal();
}

ssWindow* ssDialog::GetChild(uint32_t id) const
{
    for (ssWindow* c : m_Children) {
        if (c->m_Id == id)
            return c;
    }
    return nullptr;
}

void ssDialog::SetSoftKeyButtons(uint32_t acceptId, uint32_t backId)
{
    m_AcceptButton = GetChild(acceptId);
    m_BackButton = GetChild(backId);
}

intptr_t ssDialog::OnMessage(uint32_t message, uintptr_t wParam, uintptr_t lParam)
{
    switch (message) {
    case ssMsgPaint:
        Invalidate();
        Paint(m_Dirty);
        return 0;
    case ssMsgStylusMove:
        return OnStylusMove(static_cast<uint32_t>(wParam), Unpack(lParam));
    case ssMsgStylusDown:
        return OnStylusDown(static_cast<uint32_t>(wParam), Unpack(lParam));
    case ssMsgStylusUp:
        return OnStylusUp(static_cast<uint32_t>(wParam), Unpack(lParam));
    case ssMsgKeyUp:
        break;
    default:
        return 0;
    }

    // A text box holding the keys takes them all as they come: '3' and '9'
    // type their digits there, and it reads Enter and Escape itself.
    if (m_Capture != nullptr && m_Capture->TakesText()) {
        m_Capture->OnMessage(ssMsgKeyUp, wParam, lParam);
        return 0;
    }
    // Escape goes back as '9' does, also in a control holding the keys.
    const uintptr_t key = wParam == ssKeyEscape ? ssKeyBack : wParam;
    if (m_Capture != nullptr) {
        if (key == ssKeyAccept && m_AcceptButton != nullptr)
            m_AcceptButton->Activate();
        else
            m_Capture->OnMessage(ssMsgKeyUp, key, lParam);
        return 0;
    }
    switch (key) {
    case ssKeyEnter:
        if (m_FocusChild != nullptr && m_FocusChild->IsVisible()) {
            if (m_FocusChild->m_ExStyle & ssExWantKeys) {
                m_FocusChild->OnMessage(ssMsgKeyUp, ssKeyEnter, lParam);
            } else {
                m_FocusChild->Activate();
                UiFeedback(2);
            }
        } else if (m_AcceptButton != nullptr && m_AcceptButton->IsVisible()) {
            // With nothing focused, Enter is the screen's accept icon.
            m_AcceptButton->Activate();
            UiFeedback(2);
        }
        break;
    case ssKeyLeft:
    case ssKeyUp:
    case ssKeyRight:
    case ssKeyDown: {
        ssWindow* f = m_FocusChild;
        ssWindow* link = nullptr;
        int direction = 0;
        if (f != nullptr) {
            switch (key) {
            case ssKeyLeft: link = f->m_Left; break;
            case ssKeyUp: link = f->m_Up; break;
            case ssKeyRight: link = f->m_Right; break;
            default: link = f->m_Down; break;
            }
        }
        switch (key) {
        case ssKeyLeft: direction = 3; break;
        case ssKeyUp: direction = 1; break;
        case ssKeyRight: direction = 4; break;
        default: direction = 2; break;
        }
        if (f != nullptr && (f->m_ExStyle & ssExWantKeys) && link == nullptr)
            f->OnMessage(ssMsgKeyUp, key, lParam);
        else
            MoveFocus(direction);
        break;
    }
    case ssKeyAccept:
        if (m_AcceptButton != nullptr)
            m_AcceptButton->Activate();
        break;
    case ssKeyBack:
        if (m_BackButton != nullptr) {
            if (m_FocusChild != nullptr)
                m_FocusChild->OnKillFocus();
            m_BackButton->Activate();
            UiFeedback(5);
        }
        break;
    default:
        break;
    }
    return 0;
}

ssWindow* ssDialog::SoftKeyOfLabel(const ssWindow* label) const
{
    if (label == nullptr || label->m_Kind != ssKindStatic)
        return nullptr;
    const ssRect& l = label->m_Screen;
    ssWindow* nearest = nullptr;
    int nearestGap = 4 * m_Unit;
    // A hidden icon's word still works it, where a screen shows the word
    // alone.
    for (ssWindow* icon : {m_AcceptButton, m_BackButton}) {
        if (icon == nullptr || icon == label)
            continue;
        const ssRect& i = icon->m_Screen;
        // On the icon's line, no more than a few units to its side, and
        // nearer to it than to the other icon.
        const bool sameLine = l.top < i.bottom && i.top < l.bottom;
        const int gap = std::max(l.left - i.right, i.left - l.right);
        if (sameLine && gap <= nearestGap) {
            nearest = icon;
            nearestGap = gap;
        }
    }
    return nearest;
}

int ssDialog::OnStylusUp(uint32_t keys, ssPoint p)
{
    ssWindow* pressed = m_PressChild;
    const bool dragging = m_Capture != nullptr && m_Capture != this && m_Capture->m_TracksStylus;
    const int result = ssWindow::OnStylusUp(keys, p);
    // A tap on an icon's word works the icon, and the icon takes the focus
    // from the word, so the keys go on from there.
    if (!dragging && pressed != nullptr && HitTest(p) && ChildUnderPoint(p) == pressed) {
        if (ssWindow* icon = SoftKeyOfLabel(pressed)) {
            if (m_FocusChild != icon && icon->IsVisible())
                GiveFocus(icon);
            icon->Activate();
            UiFeedback(2);
        }
    }
    return result;
}

void ssDialog::GiveFocus(ssWindow* w)
{
    ssWindow* previous = m_FocusChild;
    w->m_Focused = 1;
    m_FocusChild = w;
    w->OnSetFocus(previous);
}

void ssDialog::MoveFocus(int direction)
{
    if (m_FocusChild == nullptr)
        return;
    if (direction < 1 || direction > 4) {
        UiFeedback(1);
        return;
    }
    auto follow = [direction](ssWindow* w) -> ssWindow* {
        switch (direction) {
        case 1: return w->m_Up;
        case 2: return w->m_Down;
        case 3: return w->m_Left;
        default: return w->m_Right;
        }
    };
    ssWindow* w = follow(m_FocusChild);
    // A cycle made only of hidden windows would never end; a chain longer
    // than every window of the dialog is one.
    size_t steps = 0;
    const size_t limit = m_Children.size() + 64;
    while (w != nullptr && !w->IsVisible() && steps++ < limit)
        w = follow(w);
    if (w == nullptr || !w->IsVisible()) {
        // A control the stylus focused outside the key links (an icon) has
        // no way on: Up and Down go to the nearest control the keys reach.
        ssWindow* before = m_FocusChild;
        if ((before->m_Style & ssStyleTabStop) == 0 && (direction == 1 || direction == 2)) {
            FocusVertical(direction == 1);
            if (m_FocusChild != before) {
                UiFeedback(0);
                return;
            }
        }
        static const uintptr_t kArrow[5] = {0, ssKeyUp, ssKeyDown, ssKeyLeft, ssKeyRight};
        OnMessage(ssMsgKeyUp, reinterpret_cast<uintptr_t>(this), kArrow[direction]);
        UiFeedback(1);
        return;
    }
    GiveFocus(w);
    UiFeedback(0);
}

void ssDialog::FocusVertical(bool up)
{
    ssWindow* f = m_FocusChild;
    if (f == nullptr)
        return;
    ssWindow* best = ssBestFocusCandidate(m_Children, f, [&](const ssWindow& c) {
        const int dy = up ? f->m_Screen.top - c.m_Screen.top : c.m_Screen.top - f->m_Screen.top;
        return dy <= 0 ? 99999 : dy + std::abs(f->m_Screen.left - c.m_Screen.left) / 3;
    });
    if (best != nullptr)
        GiveFocus(best);
}

void ssDialog::FocusUp() { FocusVertical(true); }
void ssDialog::FocusDown() { FocusVertical(false); }

// ---- ssDlgMan -------------------------------------------------------------------------------------

ssDlgMan::~ssDlgMan()
{
    PopAll();
    DeleteDeferred();
}

int ssDlgMan::PushDialog(ssDialog* dialog, uint32_t parameter)
{
    if (dialog == nullptr)
        return 0;
    dialog->m_Owner = this;
    const size_t slot = static_cast<size_t>(m_Top + 1);
    if (slot < m_Stack.size())
        m_Stack[slot] = dialog;
    else
        m_Stack.push_back(dialog);
    dialog->m_PushParam = parameter;
    m_Top = static_cast<int>(slot);
    NextScreen();
    dialog->InitDialog();
    return 0;
}

ssDialog* ssDlgMan::PopTop()
{
    if (m_Top < 0)
        return nullptr;
    ssDialog* popped = m_Stack[static_cast<size_t>(m_Top)];
    m_Stack[static_cast<size_t>(m_Top)] = nullptr;
    m_Deferred.push_back(popped);
    --m_Top;
    NextScreen();
    if (m_Top < 0) {
        // The menus are left: the keys held now are released elsewhere, and
        // a key still held when they come back went down before them.
        m_KeysDown.clear();
        m_RepeatState = 0;
        m_LastRepeat = 0;
    }
    if (m_Top >= 0) {
        ssDialog* top = m_Stack[static_cast<size_t>(m_Top)];
        top->Invalidate();
        return top;
    }
    return popped;
}

void ssDlgMan::PopAll()
{
    while (m_Top >= 0)
        PopTop();
}

bool ssDlgMan::CheckClose()
{
    if (m_Top < 0)
        return false;
    ssDialog* top = m_Stack[static_cast<size_t>(m_Top)];
    const int32_t r = top->m_Result;
    if (r != ssResultOK && r != ssResultCancel && r != ssResultClose)
        return false;
    ssDialog* below = m_Top > 0 ? m_Stack[static_cast<size_t>(m_Top - 1)] : nullptr;
    uintptr_t wParam = 0, lParam = 0;
    if (below != nullptr) {
        wParam = (below->m_Id & 0xFFFF) | (uintptr_t{top->m_PushParam} << 16);
        lParam = static_cast<uintptr_t>(static_cast<uint32_t>(r));
    }
    PopTop();
    if (below != nullptr)
        below->OnMessage(ssMsgDialogClosed, wParam, lParam);
    return true;
}

void ssDlgMan::DeleteDeferred()
{
    // A destructor could pop again; take the list first.
    while (!m_Deferred.empty()) {
        std::vector<ssDialog*> doomed;
        doomed.swap(m_Deferred);
        for (ssDialog* d : doomed)
            delete d;
    }
}

bool ssDlgMan::KeyPressedInTop() const
{
    return std::any_of(m_KeysDown.begin(), m_KeysDown.end(), [this](const KeyHeld& k) { return k.screen == m_Screen; });
}

void ssDlgMan::NextScreen()
{
    // 0 stays the mark of a key that went down in no screen.
    if (++m_Screen == 0)
        m_Screen = 1;
}

// A key acts, and a held key repeats (its frame ticks' key-downs become
// key-ups on the repeat schedule), only while the screen is the one it went
// down in: once any dialog is pushed or popped (its own action opening a
// screen or box, or going back to one; a box opened and closed over it) the
// key does nothing more until it is released. Of the keys held in the screen
// the one pressed last repeats; once no key repeats (that one released), a
// key still held repeats again, its first delay starting over.
void ssDlgMan::FilterKey(ssEvent& ev)
{
    const uint32_t key = ev.wParam;
    auto held = std::find_if(m_KeysDown.begin(), m_KeysDown.end(), [key](const KeyHeld& k) { return k.key == key; });
    const bool here = held != m_KeysDown.end() && held->screen == m_Screen;

    if (ev.message == ssMsgKeyUp) {
        if (held != m_KeysDown.end())
            m_KeysDown.erase(held);
        if (key == m_RepeatKey && m_RepeatState != 0) {
            // A release just after a repeat adds nothing.
            if (ev.time - m_LastRepeat < m_FastInterval && m_RepeatState > 1)
                ev.message = ssMsgNone;
            m_RepeatState = 0;
            m_LastRepeat = 0;
        }
        // A key that went down in another screen, or where the menus did
        // not see it, does nothing here.
        if (!here)
            ev.message = ssMsgNone;
        return;
    }

    // A key-down: a press, or a frame tick of a key still held. A press is
    // new unless the key is down already in this screen (the ticks of
    // tests and of other hosts carry no mark); a press of a key noted down
    // in another screen means its release was missed.
    const bool tick = (ev.lParam & ssKeyWasDown) != 0;
    if (held == m_KeysDown.end() || (!here && !tick)) {
        if (tick) {
            // Held since before the menus saw it: nothing until released.
            m_KeysDown.push_back({key, 0});
            ev.message = ssMsgNone;
            return;
        }
        if (held != m_KeysDown.end())
            held->screen = m_Screen;
        else
            m_KeysDown.push_back({key, m_Screen});
        m_RepeatKey = key;
        m_RepeatState = 0;
    } else if (!here || (key != m_RepeatKey && m_RepeatState != 0)) {
        // Held from another screen, or while the key that went down last
        // repeats.
        ev.message = ssMsgNone;
        return;
    } else if (key != m_RepeatKey) {
        // Still held after the key pressed since has been released: it
        // repeats again, from the start.
        m_RepeatKey = key;
    }
    switch (m_RepeatState) {
    case 0:
        m_LastRepeat = ev.time;
        m_FirstRepeat = ev.time + m_FirstDelay;
        m_FastTime = ev.time + m_FastAfter;
        m_RepeatState = 1;
        break;
    case 1:
        if (ev.time > m_FirstRepeat) {
            m_RepeatState = 2;
            ev.message = ssMsgKeyUp;
            m_LastRepeat = ev.time;
        }
        break;
    case 2:
        if (ev.time - m_LastRepeat > m_RepeatInterval) {
            ev.message = ssMsgKeyUp;
            m_LastRepeat = ev.time;
        }
        if (ev.time > m_FastTime)
            m_RepeatState = 3;
        break;
    default:
        if (ev.time - m_LastRepeat > m_FastInterval) {
            ev.message = ssMsgKeyUp;
            m_LastRepeat = ev.time;
        }
        break;
    }
}

int ssDlgMan::DispatchInput(ssEvent& ev)
{
    if (m_Top < 0) {
        DeleteDeferred();
        return -1;
    }
    if (ev.message == ssMsgKeyDown || ev.message == ssMsgKeyUp)
        FilterKey(ev);
    if (ev.message != ssMsgNone && m_Top >= 0) {
        m_Stack[static_cast<size_t>(m_Top)]->OnMessage(ev.message, ev.wParam, ev.lParam);
        while (CheckClose()) {
        }
    }
    DeleteDeferred();
    return m_Top;
}

int ssDlgMan::PaintTop()
{
    if (m_Top >= 0) {
        ssDialog* top = m_Stack[static_cast<size_t>(m_Top)];
        top->Paint(top->m_Dirty);
    }
    return 0;
}

void ssDlgMan::InvalidateTop()
{
    if (m_Top >= 0) {
        ssDialog* top = m_Stack[static_cast<size_t>(m_Top)];
        top->m_Dirty = top->m_Screen;
    }
}
