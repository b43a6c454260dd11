// The game control's button bar (seven image buttons along the bottom of the
// screen that send mode commands) and its overlay panel above the bar while
// aiming (toolkit buttons "T", "O", "A", "S", "?" and the cue-angle and
// power sliders).
#include <initializer_list>

#include "gfx/ssDisplayS16.h"
#include "gfx/ssTexture.h"
#include "pool/cqPool.h"
#include "ui/ssControls.h"
#include "ui/ssScrollBar.h"
#include "ui/ssUiDraw.h"
#include "ui/ssWindow.h"
#include "app/cqAimControl.h"
#include "app/cqControls.h"
#include "app/cqGameControl.h"
#include "view/cqView.h"
#include "app/cqViewControls.h"

namespace {

constexpr int32_t kNoButton = -1;   // no bar button pressed (never an id)
constexpr uint32_t kButtonStyle = 0x10000F00;
constexpr uint32_t kSliderStyle = 0x10000060;
const char16_t* const kResArchive = u"res.ark";

void Swallow(ssEvent& ev)
{
    ev.message = 0;
    ev.wParam = 0;
}

// The bar slot of the control that has the events; -1 when it has none.
int LitSlot(const cqGameControl& g)
{
    const cqControl* c = g.CurrentChild();
    if (c == nullptr)
        return -1;
    if (c == g.m_Aim)
        return 1;
    if (c == g.m_Zoom)
        return 2;
    if (c == g.m_MoveView)
        return 3;
    if (c == g.m_RotateView)
        return 4;
    if (c == g.m_BallInHand)
        return 0;
    if (c == g.m_MoveBall || c == g.m_CallPocket)
        return 5;
    return -1;
}

int32_t Frac(int64_t p, int64_t D) { return D > 0 ? static_cast<int32_t>(((p << 16) + 0x8000) / D) : 0; }

void Style(ssWindow* w)
{
    static const uint32_t bevel[5] = {0xF8FCF8, 0x485C50, 0x485C50, 0x485850, 0};
    w->SetTextColor(0xFFFFFF);
    w->SetBackColor(0x485C50);
    w->SetTextColor3(0);
    w->SetBevelColors(bevel);
}

// The toolkit's show commands: 5 shows, 0 hides.
void Show(ssWindow* w, bool on)
{
    if (w)
        w->Show(on ? 5 : 0);
}

// Slider positions to cue controls, in 64 bits (a 32-bit product of the
// power slider overflows from 52 up).
uint32_t ElevationOf(int32_t slider)
{
    const int64_t e = static_cast<int64_t>(slider < 0 ? 0 : slider) * 768;
    return static_cast<uint32_t>(e > cqMaxCueElevation ? cqMaxCueElevation : e);
}

}  // namespace

// ---------------------------------------------------------------------------
// The bar.

void cqGameControl::LoadButtonBar()
{
    const int W = m_Display ? m_Display->m_VWidth : 320, H = m_Display ? m_Display->m_VHeight : 240;
    int w = 0, h = 0;
    if (m_Display) {
        const bool small = W == 240 && H == 240;
        const int format = small ? ssTexFmtSurface : ssTexFmtDefault;
        m_BarImage = m_Display->LoadTexture(small ? u"BBar240.tga" : u"ButtonBar.tga", u"ui", kResArchive,
                                            format, 1, small ? 0 : 1);
        m_BarImagePressed = m_Display->LoadTexture(small ? u"BBar240S.tga" : u"ButtonBarS.tga", u"ui",
                                                   kResArchive, format, 1, small ? 0 : 1);
        // Both images, of one size, or no bar: a bar of height 0 draws and
        // takes nothing.
        if (m_BarImage && m_BarImagePressed && ssWindow::ImageWidth(m_BarImage) == ssWindow::ImageWidth(m_BarImagePressed) &&
            ssWindow::ImageHeight(m_BarImage) == ssWindow::ImageHeight(m_BarImagePressed)) {
            w = ssWindow::ImageWidth(m_BarImage);
            h = ssWindow::ImageHeight(m_BarImage);
        }
    }
    m_SliceWidth = m_SlotWidth = w / 10;
    m_ImageHeight = m_BarHeight = m_SliceWidth > 0 ? h : 0;
    const int s = m_SlotWidth;
    for (int i = 0; i < 7; ++i) {
        m_ButtonIds[i] = i;
        ssRect& r = m_SlotRects[i];
        r.left = s * i - (i > 0 ? 1 : 0);
        r.right = i == 6 ? s * 7 - 2 : s * (i + 1) - 1;
        r.top = H - m_BarHeight;
        r.bottom = H;
    }
    m_SlotCount = 7;
    // A match starts with its bar enabled.
    m_BarEnabled = 1;
}

// The slot holding the point (edges included), or -1.
static int BarSlotAt(const cqGameControl& g, int32_t x, int32_t y)
{
    if (g.m_BarHeight <= 0)
        return -1;
    for (int i = 0; i < 7; ++i) {
        const ssRect& r = g.m_SlotRects[i];
        if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom)
            return i;
    }
    return -1;
}

int cqGameControl::HitTestBar(int32_t x, int32_t y)
{
    const int slot = BarSlotAt(*this, x, y);
    if (slot < 0)
        return -1;
    m_RedrawFlags = 2;
    return m_ButtonIds[slot];
}

void cqGameControl::OnBarStylus(ssEvent& ev)
{
    const int32_t x = StylusX(ev), y = StylusY(ev);
    const bool aimPressed = m_Aim != nullptr && m_Aim->m_Pressed;
    switch (ev.message) {
    case ssMsgStylusMove:
        if (aimPressed || !m_BarEnabled)
            return;
        if (HitTestBar(x, y) >= 0) {
            Swallow(ev);
            return;
        }
        m_Highlight = m_SavedHighlight;
        m_PressedId = kNoButton;
        return;
    case ssMsgStylusDown: {
        const int slot = BarSlotAt(*this, x, y);
        if (slot < 0)
            return;
        m_RedrawFlags = 2;
        m_SavedHighlight = m_Highlight;
        m_PressedId = m_ButtonIds[slot];
        m_Highlight = slot;
        Swallow(ev);
        return;
    }
    case ssMsgStylusUp: {
        if (!m_BarEnabled)
            return;
        const int slot = BarSlotAt(*this, x, y);
        if (slot < 0) {
            m_Highlight = m_SavedHighlight;
            m_PressedId = kNoButton;
            return;
        }
        m_RedrawFlags = 2;
        if (aimPressed) {
            // The cue is held: the release belongs to the stroke.
            m_Aim->OnStylusUp(ev);
            Swallow(ev);
            return;
        }
        const int32_t id = m_ButtonIds[slot];
        const int32_t pressed = m_PressedId;
        m_PressedId = kNoButton;
        if (pressed != kNoButton && id == pressed) {
            m_Highlight = m_SavedHighlight = slot;
            ev.message = cqMsgCommand;
            ev.wParam = static_cast<uint32_t>(id + 10);
            return;
        }
        m_Highlight = m_SavedHighlight;
        Swallow(ev);
        return;
    }
    default:
        return;
    }
}

void cqGameControl::DrawButtonBar()
{
    if (!m_Display || !m_BarImage || !m_BarImagePressed || m_BarHeight <= 0)
        return;
    // A frame drawn while a slot is held keeps the highlight to go back to,
    // so a press released over another slot restores it.
    if (m_PressedId == kNoButton)
        m_SavedHighlight = m_Highlight;
    const int w = m_SliceWidth;
    const int W = m_Display->m_VWidth;
    for (int i = 0; i < 7; ++i) {
        const int d = m_ButtonIds[i];
        ssRect src = {w * d + (i == 0 ? 1 : 0), 0, w * (d + 1) - (i == 6 ? 1 : 0), m_ImageHeight};
        // The slot rectangle includes its right edge; the blit's does not.
        ssRect dst = m_SlotRects[i];
        dst.right += 1;
        if (dst.right > W)
            dst.right = W;
        const int width = dst.right - dst.left < src.right - src.left ? dst.right - dst.left : src.right - src.left;
        src.right = src.left + width;
        dst.right = dst.left + width;
        ssUi::Blit(m_Display, i == m_Highlight ? m_BarImagePressed : m_BarImage, dst, src, 0);
    }
}

void cqGameControl::UpdateBarButtons(uint32_t)
{
    // While a decided match's result is up no control has the events: the
    // bar shows every slot blank and none lit.
    if (m_ResultShown) {
        for (int32_t& id : m_ButtonIds)
            id = 9;
        m_Highlight = m_SavedHighlight = kNoButton;
        m_PressedId = kNoButton;
        return;
    }
    // The lit slot names the control the events go to, however it got them
    // (a bar press, a key, the end of the overview, a flight or a replay).
    // Controls without a slot of their own (the overview, flights, the
    // computer's turn, English, the cue angle) keep the slot lit before
    // them, and so does a rewind: the undo pressed stays lit while it runs.
    // While a slot is held on the bar, the slot to go back to changes.
    if (const int slot = LitSlot(*this); slot >= 0 && !IsBlocked())
        (m_PressedId == kNoButton ? m_Highlight : m_SavedHighlight) = slot;
    const bool practice = m_Game == nullptr || m_Game->m_PlayMode == 0;
    const bool blocked = IsBlocked();
    const bool inHand = m_Game != nullptr && (m_Game->m_Match.m_Flags & 2);
    for (int i = 1; i <= 4; ++i)
        m_ButtonIds[i] = blocked && !practice ? 9 : i;
    m_ButtonIds[0] = blocked || !(inHand || practice) ? 9 : 0;
    // Undo and replay show only while they would be taken.
    const bool replay = IsCommandAllowed(cqCmdReplay);
    if (practice) {
        m_ButtonIds[5] = 5;
        m_ButtonIds[6] = IsCommandAllowed(cqCmdUndo) ? 6 : (replay ? 8 : 9);
    } else {
        m_ButtonIds[5] = 9;
        m_ButtonIds[6] = replay ? 8 : 9;
    }
    cqSetAnyBall(m_MoveBall, true);
    if (m_PocketCallNeeded)
        m_ButtonIds[5] = blocked ? 9 : 7;
}

void cqGameControl::SetBarEnabled(bool enabled) { m_BarEnabled = enabled ? 1 : 0; }

// ---------------------------------------------------------------------------
// The overlay.

void cqGameControl::CreateOverlay()
{
    if (!m_Display || m_Panel)
        return;
    const int64_t W = m_Display->m_VWidth, H = m_Display->m_VHeight;
    int w = 0, h = 0;
    if (ssFont* font = m_Display->LoadFont(u"Tahoma8", u"ui", kResArchive)) {
        m_Display->MeasureTextNorm(font, u"O", &w, &h);
        m_Display->ReleaseFont(font);
    }
    w += 0x999;
    h += 0xAAA;
    const int64_t b = (W * w) >> 16;
    const int64_t T = H - m_BarHeight;
    const int64_t U = T - ((H * h) >> 16);
    const bool practice = m_Game == nullptr || m_Game->m_PlayMode == 0;

    auto setUp = [](ssWindow* win) {
        win->SetFontByName(u"Tahoma8", u"ui", kResArchive);
        Style(win);
    };
    // The panel's user value is set while it holds a stylus press.
    m_Panel = new ssWindow();
    if (!m_Panel->Create(m_Display, nullptr, ssRect{0x66, 0x88, 0x10066, 0x10088}, u"T", ssKindButton, 0x10000000,
                         ssExNoBackground, 1000, 0)) {
        delete m_Panel;
        m_Panel = nullptr;
        return;
    }
    setUp(m_Panel);
    // Construction stops at the first widget that cannot be made; the rest
    // stay null and every use below checks them.
    auto button = [&](ssButton*& out, const char16_t* text, uint32_t id, ssRect r) {
        auto* btn = new ssButton();
        if (!btn->Create(m_Display, m_Panel, r, text, ssKindButton, kButtonStyle, 0, id, 0)) {
            delete btn;
            return false;
        }
        setUp(btn);
        out = btn;
        return true;
    };
    auto slider = [&](ssScrollBar*& out, uint32_t id, ssRect r, int32_t max, int32_t pos) {
        auto* bar = new ssScrollBar();
        if (!bar->Create(m_Display, m_Panel, r, u"ScrollBar", ssKindScrollBar, kSliderStyle, 0, id, 0)) {
            delete bar;
            return false;
        }
        setUp(bar);
        bar->SetRange(0, max, false);
        bar->SetPos(pos, false);
        out = bar;
        return true;
    };
    const int32_t fU = Frac(U, H), fT = Frac(T, H);
    const int32_t menuBottom = static_cast<int32_t>(10000 - 0x20000 / H);
    const bool made =
        (!practice || button(m_TrackButton, u"T", 1001, {Frac(W - b, W), fU, Frac(W, W), fT})) &&
        button(m_OverviewButton, u"O", 1002, {Frac(0, W), fU, Frac(b, W), fT}) &&
        button(m_AngleButton, u"A", 1003, {Frac(b, W), fU, Frac(2 * b, W), fT}) &&
        button(m_ShootButton, u"S", 1003, {0x8999 - w, fU, 0x8999, fT}) &&
        button(m_MenuButton, u"?", 1003,
               {static_cast<int32_t>((((W - b) << 16) - 0x18000) / W), menuBottom - h,
                static_cast<int32_t>(((W << 16) - 0x18000) / W), menuBottom}) &&
        slider(m_AngleSlider, 1004, {Frac(2 * b, W), fU, 0x66CC, fT}, 90, m_AngleSliderValue) &&
        slider(m_PowerSlider, 1005, {0x8999, fU, 0x10000 - w, fT}, 99, m_PowerSliderValue);
    (void)made;
}

void cqGameControl::DrawOverlay()
{
    if (!m_Panel)
        return;
    if (m_Current == m_MoveBall || m_Current == m_CallPocket) {
        for (ssWindow* win : {static_cast<ssWindow*>(m_ShootButton), static_cast<ssWindow*>(m_AngleButton),
                              static_cast<ssWindow*>(m_OverviewButton), static_cast<ssWindow*>(m_AngleSlider)})
            Show(win, false);
        if (m_TrackButton) {
            Show(m_TrackButton, false);
            Show(m_PowerSlider, false);
        }
    } else if (!m_BarEnabled) {
        for (ssWindow* win : {static_cast<ssWindow*>(m_TrackButton), static_cast<ssWindow*>(m_OverviewButton),
                              static_cast<ssWindow*>(m_AngleButton), static_cast<ssWindow*>(m_ShootButton),
                              static_cast<ssWindow*>(m_MenuButton), static_cast<ssWindow*>(m_AngleSlider),
                              static_cast<ssWindow*>(m_PowerSlider)})
            Show(win, false);
    } else {
        Show(m_ShootButton, m_TrackingEnabled);
        Show(m_AngleButton, true);
        Show(m_AngleSlider, m_AngleSliderShown);
        Show(m_OverviewButton, true);
        Show(m_MenuButton, true);
        Show(m_TrackButton, true);
        Show(m_PowerSlider, m_TrackingEnabled);
    }
    m_Panel->Invalidate();
    for (size_t i = 0; i < m_Panel->ChildCount(); ++i)
        m_Panel->Child(i)->m_Focused = 1;
    m_Panel->Draw(m_Panel->m_Screen);
}

void cqGameControl::OverlayHandleEvent(ssEvent& ev)
{
    if (!m_Panel || m_Game == nullptr)
        return;
    cqMatchState& live = m_Game->m_Match;
    // 1. The shown angle slider sets the live elevation.
    if (m_AngleSliderShown && m_AngleSlider) {
        const uint32_t e = ElevationOf(m_AngleSlider->GetPos());
        if (e != live.elevation) {
            live.elevation = e;
            MarkViewChanged();
            m_RedrawFlags = 2;
            if (m_View) {
                const int32_t zero[3] = {0, 0, 0};
                const uint8_t keep = m_View->m_FollowElevation;
                m_View->m_FollowElevation = 1;
                m_View->Orbit(zero);
                m_View->m_FollowElevation = keep;
            }
        }
    }
    const ssPoint p = {StylusX(ev), StylusY(ev)};
    switch (ev.message) {
    case ssMsgStylusMove: {
        const int took = m_Panel->OnStylusMove(ev.wParam, p);
        // A drag that began on the panel stays the panel's.
        if (took || m_Panel->m_User) {
            Swallow(ev);
            if (m_TrackingEnabled) {
                m_PowerSliderValue = m_PowerSlider ? m_PowerSlider->GetPos() : m_PowerSliderValue;
                cqBeginTracking(m_Tracking);
            }
        }
        break;
    }
    case ssMsgStylusDown: {
        m_Panel->OnStylusDown(1, p);
        ssWindow* child = m_Panel->m_FocusChild;
        // A press the panel took is the panel's alone: the aim control never
        // sees it (the shaft under the power slider is not grabbed), and
        // its release and drags come back here.
        // A release that went elsewhere (the menu took it) leaves no hold behind.
        m_Panel->m_User = child && child->IsVisible() && child->HitTest(p) ? 1 : 0;
        if (m_Panel->m_User)
            Swallow(ev);
        auto pressed = [](ssButton* b) {
            if (!b || !b->m_Pressed)
                return false;
            b->m_Pressed = 0;
            return true;
        };
        if (pressed(m_TrackButton)) {
            MarkViewChanged();
            m_RedrawFlags = 2;
            m_TrackingEnabled ^= 1;
            m_TrackingRefresh = m_TrackingEnabled;
            Show(m_PowerSlider, m_TrackingEnabled);
            Show(m_ShootButton, m_TrackingEnabled);
            if (m_TrackingEnabled)
                cqBeginTracking(m_Tracking);
        }
        // Refused while a shot or a rewind plays: the live cue controls
        // and the undo copy stay as they are.
        if (pressed(m_ShootButton) && m_Aim && !m_Aim->StrokeRefused()) {
            MarkViewChanged();
            m_RedrawFlags = 2;
            const int32_t power = SliderPower();
            live.power = power;
            if (m_AngleSlider)
                live.elevation = ElevationOf(m_AngleSlider->GetPos());
            m_Aim->Shoot(power);
            ev.message = cqMsgShotTaken;
            ev.wParam = 0;
        }
        if (pressed(m_MenuButton))
            SetMode(cqCmdMenu);
        if (pressed(m_AngleButton)) {
            MarkViewChanged();
            m_RedrawFlags = 2;
            m_AngleSliderShown ^= 1;
            Show(m_AngleSlider, m_AngleSliderShown);
            if (m_AngleSliderShown)
                SetAngleSlider(static_cast<int32_t>(live.elevation / 768));
        }
        if (pressed(m_OverviewButton))
            SetMode(cqCmdOverview);
        break;
    }
    case ssMsgStylusUp: {
        const int took = m_Panel->OnStylusUp(1, p);
        if (took || m_Panel->m_User)
            Swallow(ev);
        m_Panel->m_User = 0;
        if (m_Overhead && m_Current != m_MoveBall && m_Current != m_CallPocket)
            SetMode(cqCmdBack);
        break;
    }
    default:
        break;
    }
}

void cqGameControl::HideAngleSlider()
{
    Show(m_AngleSlider, false);
    m_AngleSliderShown = 0;
}

void cqGameControl::HideOverlay()
{
    Show(m_PowerSlider, false);
    Show(m_ShootButton, false);
    m_TrackingEnabled = 0;
    m_TrackingRefresh = 0;
}

int32_t cqGameControl::PowerSliderValue() const { return m_PowerSlider ? m_PowerSlider->GetPos() : m_PowerSliderValue; }

int32_t cqGameControl::SliderPower() const
{
    return static_cast<int32_t>(static_cast<int64_t>(PowerSliderValue()) * 0x2800000 / 99);
}

void cqGameControl::SetPowerSlider(int32_t v)
{
    m_PowerSliderValue = v < 0 ? 0 : (v > 99 ? 99 : v);
    if (m_PowerSlider)
        m_PowerSlider->SetPos(m_PowerSliderValue, false);
}

void cqGameControl::SetAngleSlider(int32_t v)
{
    m_AngleSliderValue = v < 0 ? 0 : (v > 90 ? 90 : v);
    if (m_AngleSlider)
        m_AngleSlider->SetPos(m_AngleSliderValue, false);
}

void cqGameControl::DestroyBarAndOverlay()
{
    // The panel owns its widgets.
    delete m_Panel;
    m_Panel = nullptr;
    m_TrackButton = m_OverviewButton = m_AngleButton = m_ShootButton = m_MenuButton = nullptr;
    m_AngleSlider = m_PowerSlider = nullptr;
    if (m_Display) {
        if (m_BarImage)
            m_Display->ReleaseTexture(m_BarImage);
        if (m_BarImagePressed)
            m_Display->ReleaseTexture(m_BarImagePressed);
    }
    m_BarImage = m_BarImagePressed = nullptr;
}
