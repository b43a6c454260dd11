// cqControl: the base of every control of the match's control tree. The
// root (cqGameControl) owns the children and hands each event to the one
// that is current. A control answers an event with a result code: the low
// half says what happened, the high half carries an argument.
#pragma once

#include <cstdint>

#include "base/ssEvent.h"

class ssDisplayS16;
class ssInput;
class ssWaveOut;
class cqView;
class cqMain;
class cqPool;
struct cqKeyTable;
struct ssWaitRecord;

// Result codes (low half).
enum cqCtlResult : uint32_t {
    cqCtlNothing = 0,
    cqCtlMatchOver = 1,
    cqCtlCommand = 2,     // high half: the command number
    cqCtlRedraw = 3,
    cqCtlShotTaken = 4,
    cqCtlMotionDone = 5,
    cqCtlFlightDone = 6,
    cqCtlFinishAck = 0x8001,  // high half: the command that asked
};

// Messages the dispatcher understands beyond the window messages.
enum cqControlMessage : uint32_t {
    cqMsgShotTaken = 4,
    cqMsgCommand = 273,
    cqMsgFinishRequest = 0x8001,
    cqMsgCommandRequest = 0x8002,
};

inline constexpr uint32_t cqCtlKind(uint32_t code) { return code & 0xFFFFu; }
inline constexpr uint32_t cqCtlArg(uint32_t code) { return code >> 16; }
inline constexpr uint32_t cqMakeResult(uint32_t kind, uint32_t arg) { return (arg << 16) | kind; }

class cqControl {
public:
    using EventWaitFn = ssWaitRecord* (*)(ssWaitRecord* record);

    cqControl();
    virtual ~cqControl();
    cqControl(const cqControl&) = delete;
    cqControl& operator=(const cqControl&) = delete;

    virtual int Init(cqControl* parent, ssDisplayS16* display, ssWaveOut* audio, EventWaitFn wait);
    virtual uint32_t OnCommand(const ssEvent& ev);
    virtual uint32_t HandleEvent(const ssEvent& ev);
    virtual uint32_t OnStylusDrag(const ssEvent& ev);
    virtual uint32_t OnStylusDown(const ssEvent& ev);
    virtual uint32_t OnStylusUp(const ssEvent& ev);
    virtual uint32_t OnKeyDown(const ssEvent& ev);
    virtual uint32_t OnKeyUp(const ssEvent& ev);
    virtual uint32_t OnSpecialRequest(const ssEvent& ev);
    virtual uint32_t OnCommandRequest(const ssEvent& ev);
    virtual uint32_t OnFinishRequest(uint32_t code);
    virtual uint32_t Update(const ssEvent& ev);

    // Clears the posted result and flag, the state word and the stylus
    // position.
    void Reset();
    // The root's view, found by following the parent links.
    cqView* GetView() const;
    cqControl* Root();
    // Appends a child (the control takes ownership).
    void AddChild(cqControl* child);
    // Copies the shared pointers (view excepted) from the root to a child.
    void ShareFrom(const cqControl& root);
    // Shows or hides the cue stick (the application's flag and the scene's).
    void ShowStick(bool on);

    // Key repeat: the time the current key has been held at this key-down
    // event (ms); NoteKeyUp stores the key-up time.
    uint32_t KeyHeldTime(uint32_t time);
    void NoteKeyUp(uint32_t time) { m_KeyUpTime = time; }
    // The next key-down starts a new press: a key let go while another
    // control had the events never reached this one.
    void ForgetKeyPress() { m_KeyPressStart = m_KeyUpTime; }
    // The key-table slot a virtual key belongs to, or -1. Zero slots never
    // match.
    int KeySlot(uint32_t vk) const;
    bool IsKey(uint32_t vk, int slot) const;

    // Stylus position of an event (lParam low and high 16 bits, signed).
    static int32_t StylusX(const ssEvent& ev) { return static_cast<int16_t>(ev.lParam & 0xFFFF); }
    static int32_t StylusY(const ssEvent& ev) { return static_cast<int16_t>(ev.lParam >> 16); }

    // A point of the physical frame (as the scene's projection gives it)
    // turned into the logical screen the stylus reports, by the display's
    // rotation.
    static void FrameToScreen(const ssDisplayS16* display, int32_t& x, int32_t& y);

    // Fields, in the order every control carries them.
    uint32_t m_State = 0;
    int32_t m_StylusX = 0;
    int32_t m_StylusY = 0;
    uint32_t m_PostedResult = 0;
    uint8_t m_Posted = 0;
    EventWaitFn m_EventWait = nullptr;
    ssDisplayS16* m_Display = nullptr;
    ssInput* m_Input = nullptr;
    ssWaveOut* m_Audio = nullptr;
    uint32_t m_ChildCount = 0;
    cqControl** m_Children = nullptr;
    cqControl* m_Current = nullptr;
    cqControl* m_Parent = nullptr;
    cqView* m_View = nullptr;
    const cqKeyTable* m_KeyTable = nullptr;
    uint32_t m_KeyUpTime = 0;
    uint32_t m_KeyPressStart = 0;
    cqMain* m_App = nullptr;
    cqPool* m_Game = nullptr;
};
