/*
 * Implements the base control: an owned array of child controls grown one slot at a time, root and
 * view lookup through the parent links, key codes matched against the shared key table, and
 * dispatch of each event to the virtual handlers. HandleEvent turns a message into a result code
 * whose low 16 bits are the kind and high 16 bits an argument. A code of kind zero falls through
 * to Update; a code with bit 15 set is a request routed to OnCommandRequest, OnSpecialRequest or
 * OnFinishRequest. A finish request is posted, so the next event returns the stored result instead
 * of being handled.
 */
#include "app/cqControl.h"

#include <cstdlib>

#include "app/cqMain.h"
#include "app/cqSave.h"
#include "gfx/ssDisplayS16.h"
#include "pool/cqPool.h"

cqControl::cqControl() { Reset(); }

// Each owned child is deleted before the array itself is freed, and the count is zeroed with the
// pointer so nothing walks the freed array.
cqControl::~cqControl()
{
    for (uint32_t i = 0; i < m_ChildCount; ++i) {
        delete m_Children[i];
        m_Children[i] = nullptr;
    }
    std::free(m_Children);
    m_Children = nullptr;
    m_ChildCount = 0;
}

void cqControl::Reset()
{
    m_PostedResult = 0;
    m_Posted = 0;
    m_State = 0;
    m_StylusX = 0;
    m_StylusY = 0;
}

// Init deletes any children already added and frees the array, so AddChild calls must come after
// Init, not before.
int cqControl::Init(cqControl* parent, ssDisplayS16* display, ssWaveOut* audio, EventWaitFn wait)
{
    m_Parent = parent;
    m_Display = display;
    m_Audio = audio;
    m_EventWait = wait;
    for (uint32_t i = 0; i < m_ChildCount; ++i)
        delete m_Children[i];
    std::free(m_Children);
    m_Children = nullptr;
    m_ChildCount = 0;
    return 0;
}

// The array grows by exactly one pointer per call. When realloc fails the old array stays valid,
// and the child, whose ownership was handed over, is deleted.
void cqControl::AddChild(cqControl* child)
{
    if (child == nullptr)
        return;
    void* grown = std::realloc(m_Children, sizeof(cqControl*) * (m_ChildCount + 1));
    if (grown == nullptr) {
        delete child;
        return;
    }
    m_Children = static_cast<cqControl**>(grown);
    m_Children[m_ChildCount++] = child;
}

void cqControl::ShareFrom(const cqControl& root)
{
    m_KeyTable = root.m_KeyTable;
    m_App = root.m_App;
    m_Game = root.m_Game;
}

void cqControl::ShowStick(bool on)
{
    if (m_App != nullptr)
        m_App->m_StickVisible = on ? 1 : 0;
    if (m_Game != nullptr)
        m_Game->m_Scene.stickVisible = on ? 1 : 0;
}

cqControl* cqControl::Root()
{
    cqControl* c = this;
    while (c->m_Parent != nullptr)
        c = c->m_Parent;
    return c;
}

cqView* cqControl::GetView() const
{
    const cqControl* c = this;
    while (c->m_Parent != nullptr)
        c = c->m_Parent;
    return c->m_View;
}

// A new press starts when the last key-up is at or after the press start; the signed difference
// keeps this right across a wrapping millisecond counter. Example: start 900, up at 1000, down at
// 1200 sets the start to 1200 and returns 0; a repeat at 1350 with no key-up between returns 150.
uint32_t cqControl::KeyHeldTime(uint32_t time)
{
    if (static_cast<int32_t>(m_KeyPressStart - m_KeyUpTime) <= 0)
        m_KeyPressStart = time;
    return time - m_KeyPressStart;
}

// Linear search over the byte slots, so only codes up to 0xFF can match, and when a key is bound
// twice the lowest slot wins.
int cqControl::KeySlot(uint32_t vk) const
{
    if (m_KeyTable == nullptr || vk == 0)
        return -1;
    for (int i = 0; i < static_cast<int>(kKeyTableSize); ++i)
        if (m_KeyTable->keys[i] != 0 && m_KeyTable->keys[i] == (vk & 0xFF) && vk <= 0xFF)
            return i;
    return -1;
}

bool cqControl::IsKey(uint32_t vk, int slot) const
{
    if (m_KeyTable == nullptr || slot < 0 || slot >= static_cast<int>(kKeyTableSize) || vk == 0 || vk > 0xFF)
        return false;
    const uint8_t k = m_KeyTable->keys[slot];
    return k != 0 && k == vk;
}

// Commands bubble up to the root. Only the root accepts numbers 1-7 and 10-18, answering kind 2
// with the number in the high half (12 gives 0x000C0002); any other number gives 0.
uint32_t cqControl::OnCommand(const ssEvent& ev)
{
    if (m_Parent != nullptr)
        return m_Parent->OnCommand(ev);
    const uint32_t c = ev.wParam;
    if ((c >= 1 && c <= 7) || (c >= 10 && c <= 18))
        return cqMakeResult(cqCtlCommand, c);
    return 0;
}

uint32_t cqControl::HandleEvent(const ssEvent& ev)
{
    // A posted result is consumed by whichever event arrives next, whatever its message, and that
    // event is not handled.
    if (m_Posted) {
        m_Posted = 0;
        return m_PostedResult;
    }
    uint32_t code = 0;
    switch (ev.message) {
    case cqMsgShotTaken:
        return cqCtlShotTaken;
    case cqMsgCommand:
        return OnCommand(ev);
    case ssMsgKeyDown:
        code = OnKeyDown(ev);
        break;
    case ssMsgKeyUp:
        code = OnKeyUp(ev);
        break;
    case ssMsgStylusMove:
        // A stylus move is a drag only when bit 0 of wParam is set; other moves reach Update.
        if (ev.wParam & 1)
            code = OnStylusDrag(ev);
        break;
    case ssMsgStylusDown:
        code = OnStylusDown(ev);
        break;
    case ssMsgStylusUp:
        code = OnStylusUp(ev);
        break;
    case cqMsgFinishRequest:
        // Requests keep the high half of wParam and take their own message number as kind, which
        // sends them into the bit-15 branch below.
        code = (ev.wParam & 0xFFFF0000u) | cqMsgFinishRequest;
        break;
    case cqMsgCommandRequest:
        code = (ev.wParam & 0xFFFF0000u) | cqMsgCommandRequest;
        break;
    default:
        break;
    }
    if (cqCtlKind(code) == 0)
        return Update(ev);
    // Bit 15 marks a request. A command request whose argument is 0x8000 goes to the special
    // handler.
    if (code & 0x8000u) {
        if (cqCtlKind(code) == cqMsgCommandRequest) {
            ssEvent req = ev;
            if (cqCtlArg(code) == 0x8000)
                return OnSpecialRequest(req);
            return OnCommandRequest(req);
        }
        return OnFinishRequest(code);
    }
    return code;
}

uint32_t cqControl::OnStylusDrag(const ssEvent&) { return 0; }
uint32_t cqControl::OnStylusDown(const ssEvent&) { return 0; }
uint32_t cqControl::OnStylusUp(const ssEvent&) { return 0; }
uint32_t cqControl::OnKeyDown(const ssEvent&) { return 0; }
uint32_t cqControl::OnKeyUp(const ssEvent&) { return 0; }
uint32_t cqControl::OnSpecialRequest(const ssEvent& ev) { return (ev.wParam & 0xFFFF0000u) | 2; }
uint32_t cqControl::OnCommandRequest(const ssEvent& ev) { return (ev.wParam & 0xFFFF0000u) | 2; }

// The finish code is stored for the next HandleEvent call, and this call reports nothing.
uint32_t cqControl::OnFinishRequest(uint32_t code)
{
    m_PostedResult = code;
    m_Posted = 1;
    return 0;
}

uint32_t cqControl::Update(const ssEvent&) { return 0; }

// Example for rotation 1 with H 240: the frame point (10, 20) becomes (219, 10). Rotation 0, or a
// null display, leaves the point unchanged.
void cqControl::FrameToScreen(const ssDisplayS16* d, int32_t& x, int32_t& y)
{
    if (d == nullptr)
        return;
    const int32_t W = d->m_Width, H = d->m_Height, px = x, py = y;
    switch (d->m_Rotate & 3) {
    case 1: x = H - py - 1; y = px; break;
    case 2: x = W - px - 1; y = H - py - 1; break;
    case 3: x = py; y = W - px - 1; break;
    default: break;
    }
}
