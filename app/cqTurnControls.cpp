#include "app/cqTurnControls.h"

#include <cstring>

#include "app/cqMain.h"
#include "pool/cqPool.h"
#include "app/cqGameControl.h"
#include "view/cqView.h"

// ---------------------------------------------------------------------------
// Ball motion.

uint32_t cqBallMotionControl::Update(const ssEvent&)
{
    if (m_Game == nullptr)
        return 0;
    const int32_t r = m_Rewind ? m_Game->StepRewind() : m_Game->StepPlayback();
    if (r == 1)
        return cqCtlRedraw;
    if (r == -1) {
        if (m_Rewind)
            m_Game->RestoreUndo();
        return cqCtlMotionDone;
    }
    return 0;
}

uint32_t cqBallMotionControl::Finish(uint32_t code)
{
    if (m_Game != nullptr) {
        if (m_Rewind) {
            // A rewind cut short completes: the position before the shot.
            m_Game->SeekPlayback(0);
            m_Game->m_ShotInProgress = 0;
            m_Game->RestoreUndo();
        } else {
            m_Game->SkipPlayback();
        }
    }
    return (code & 0xFFFF0000u) | cqCtlFinishAck;
}

uint32_t cqBallMotionControl::OnFinishRequest(uint32_t code) { return Finish(code); }
uint32_t cqBallMotionControl::OnSpecialRequest(const ssEvent& ev) { return Finish(ev.wParam); }
uint32_t cqBallMotionControl::OnCommandRequest(const ssEvent& ev) { return Finish(ev.wParam); }

// ---------------------------------------------------------------------------
// Computer turn.

uint32_t cqComputerControl::OnFinishRequest(uint32_t code) { return (code & 0xFFFF0000u) | cqCtlFinishAck; }
uint32_t cqComputerControl::OnSpecialRequest(const ssEvent& ev) { return OnFinishRequest(ev.wParam); }
uint32_t cqComputerControl::OnCommandRequest(const ssEvent& ev) { return OnFinishRequest(ev.wParam); }

void cqComputerControl::SetupCamera()
{
    cqView* v = GetView();
    if (v == nullptr || m_Game == nullptr)
        return;
    const bool overhead = m_App == nullptr || m_App->m_Prefs.adversaryView == 0;
    auto* root = static_cast<cqGameControl*>(Root());
    if (overhead) {
        v->m_Target[0] = v->m_Target[1] = v->m_Target[2] = 0;
        v->m_OffsetX = 0;
        v->m_OffsetY = 0;
        v->m_Yaw = -0x10000;
        v->m_Pitch = -0x10000;
        v->m_Distance = root->ViewFar();
    } else {
        v->m_Target[0] = 0;
        v->m_Target[1] = 0x224000;
        v->m_Target[2] = m_TurnYaw == 0 ? 0x5BCCA4 : -0x5BCCA4;
        v->m_Distance = root->ViewNear();
        v->m_Yaw = m_TurnYaw;
        v->m_Pitch = -16192;
    }
    v->m_FollowElevation = 0;
    v->UpdateMatrix();
    v->Apply();
}

bool cqComputerControl::NewTimerFrame()
{
    m_Game->ReadFrameTimer();
    if (m_Game->m_FramePeriodMs == 0)
        return true;
    const uint32_t frame = m_Game->TimerFrameNow();
    if (m_Stepped && frame == m_SteppedFrame)
        return false;
    m_Stepped = true;
    m_SteppedFrame = frame;
    return true;
}

uint32_t cqComputerControl::Update(const ssEvent&)
{
    cqView* v = GetView();
    if (m_Game == nullptr)
        return 0;
    // The turn goes at the frame timer's pace: the think, the slide, the
    // swing and the stroke take one step on each of its frames, so that a
    // pointer moved over the window (each move an event of its own between
    // two frames) neither hurries the think nor draws pictures between the
    // frames.
    if (!NewTimerFrame())
        return 0;
    if (v != nullptr) {
        v->m_Dirty = 1;
        v->m_Changed = 1;
    }
    cqPool& p = *m_Game;
    cqMatchState& m = p.m_Match;
    switch (m_State) {
    case 0: {
        static const int32_t kFrame[9] = {-0x40000000, 0, 0, 0, -0x40000000, 0, 0, 0, -0x40000000};
        std::memcpy(m.aimFrame, kFrame, sizeof kFrame);
        m.aimDir[0] = 0;
        m.aimDir[2] = 0;
        m.aimAngle = 0;
        m.elevation = 0x300;
        m.tip[0] = 0;
        m.tip[1] = 0;
        m.drawBack = 0x20000;
        m.strokeParam = 0x1000;
        m_State = 1;
        p.StartThinking();
        m_LastSearchCount = 0;
        break;
    }
    case 1: {
        const int done = p.ContinueThinking();
        const uint32_t count = static_cast<uint32_t>(p.m_Ai.placementsLeft * 65536 + p.m_Ai.candidatesLeft);
        if (v != nullptr)
            v->m_Changed = count != m_LastSearchCount ? 1 : 0;
        m_LastSearchCount = count;
        if (done == 1) {
            m.power = p.m_Ai.work.power;
            ShowStick(false);
            if (m.m_Flags & cqFlagBallInHand) {
                m_State = 2;
                p.BeginBallSlide();
            } else {
                m_State = 3;
                p.BeginStickSwing();
            }
        }
        break;
    }
    case 2:
        if (p.StepBallSlide() == 1) {
            m_State = 3;
            p.BeginStickSwing();
        }
        break;
    case 3:
        ShowStick(true);
        if (p.StepStickSwing() == 1) {
            m_State = 4;
            p.BeginPreStroke();
        }
        break;
    case 4:
        if (p.StepPreStroke() != 1)
            break;
        // The stroke is struck on the frame that shows the stick meeting the
        // ball, so that the next frame shows the ball moving; the stick
        // leaves with that frame (the root hides it once this one is shown).
        p.SaveUndo();
        p.BeginShotLog();
        p.m_CalledShot = p.m_Ai.chosen;
        m_State = 7;
        return cqCtlShotTaken;
    case 6:
        // The replay strikes the restored cue controls again.
        p.m_Ai.work.power = m.power;
        m_State = 4;
        p.BeginPreStroke();
        break;
    default:
        break;
    }
    return 0;
}
