// The recorded shot: the frame ring, playback in real time, skipping to the
// end, and rewinding.
#include <algorithm>
#include <cstring>
#include <utility>

#include "pool/PoolMath.h"
#include "pool/cqPool.h"

using namespace cqm;

namespace {

// Simulation time of a play-tick count, kept below the wrap of the u32.
uint32_t PlayTicksToSim(uint32_t ticks) {
    const uint64_t t = uint64_t(ticks) * cqSimPerPlayTick;
    return t > 0x7FFF0000ull ? 0x7FFF0000u : static_cast<uint32_t>(t);
}

}  // namespace

bool cqPool::SimulateNextEvent() {
    FindNextEvent();
    if (int32_t(m_NextFrameNo) > m_HighestFrame) m_HighestFrame = int32_t(m_NextFrameNo);
    if (!m_HaveBatch) {
        PushFinalFrame();
        // No contact follows: every effect still waiting goes out.
        SendSounds(true);
        return false;
    }
    LogContacts();
    ProcessEvent();
    return true;
}

void cqPool::PushFinalFrame() {
    std::memcpy(NextFrame(), CurFrame(), 16 * sizeof(cqBallState));
    m_FrameStart[m_NextFrameNo] = cqTimeNone;
    CommitFrame();
}

void cqPool::SwapRecording(cqShotRecording& other) {
    std::swap(m_Ring, other.frames);
    std::swap(m_FrameStart, other.frameStart);
    std::swap(m_CurRec, other.curRec);
    std::swap(m_NextRec, other.nextRec);
    std::swap(m_LastFrameNo, other.lastFrameNo);
    std::swap(m_NextFrameNo, other.nextFrameNo);
    std::swap(m_FramesBuffered, other.framesBuffered);
    std::swap(m_FramesRecorded, other.framesRecorded);
    std::swap(m_NoReplay, other.noReplay);
}

// The shot is over once nothing moves in the shown layout; a cue ball that
// ended in a pocket is put back on the table then.
uint32_t cqPool::EndTest() {
    if (m_ShotInProgress) return 0;
    if (m_Layout[0].state == cqStateOffTable) {
        m_Scratch = 1;
        PlaceCueBall();
    }
    return 1;
}

// How far the simulation runs ahead of the shown time, beyond the audio
// device's queue: at least two steps of the frame timer and the time in which
// contacts of one kind merge, so that every effect reaches the device before
// the device has played past its time.
constexpr uint32_t kLookaheadMs = 100;

void cqPool::ReadFrameTimer() {
    uint32_t next = 0, period = 0;
    if (m_Clock != nullptr && m_Clock->GetFrameTimer(next, period) && period != 0) {
        m_FrameAt = next;
        m_FramePeriodMs = period;
    } else {
        m_FramePeriodMs = 0;
    }
}

uint32_t cqPool::ShownAt(uint32_t t) const {
    const int64_t scale = m_TimeScale ? m_TimeScale : 1;
    // The play clock shows t once it has counted the play ticks up to it,
    // and the strike (t = 0) once the ball has moved: at least one tick.
    int64_t ticks = (int64_t(t) + cqSimPerPlayTick - 1) / cqSimPerPlayTick;
    if (ticks < 1) ticks = 1;
    int64_t at = ticks * 4 * scale;
    if (m_FramePeriodMs != 0) {
        // The first frame of the timer at that time or after it.
        const int64_t period = m_FramePeriodMs;
        const int64_t d = int32_t(m_PlayClockBase + uint32_t(at) - m_FrameAt);
        at += (d > 0 ? (d + period - 1) / period : -(-d / period)) * period - d;
    }
    return uint32_t(at);
}

uint32_t cqPool::TimerFrameNow() const {
    const int64_t period = m_FramePeriodMs;
    const int64_t d = int32_t(AppTime() - m_FrameAt);
    const int64_t frames = d >= 0 ? d / period : -((-d + period - 1) / period);
    return m_FrameAt + uint32_t(int32_t(frames * period));
}

void cqPool::BeginPlayback() {
    m_LastShown = 0;
    m_FramesShown = 0;
    m_HighestFrame = 0;
    m_Finished = 0;
    m_PendingCount = 0;
    m_NoReplay = 0;
    m_LastStepTick = GetTicks();
    ResetPlayClock();
    ReadFrameTimer();
    // The picture waits for the audio device (on what it holds ahead of
    // what is heard), so that the strike is heard with the first frame that
    // shows the ball move. With a frame timer that is the first frame the
    // strike can still be mixed in for: the play clock starts so that this
    // frame shows the first play tick (up to a tick early, a strike just
    // before a frame) and the frames before it the ball still. Without one
    // the picture waits the device's latency.
    const int latency = !m_Mute && m_Sound ? m_Sound->GetLatencyMs() : 0;
    int64_t lead = latency > 0 ? latency : 0;
    if (m_FramePeriodMs != 0) {
        const int64_t period = m_FramePeriodMs;
        const int64_t tick = 4 * int64_t(m_TimeScale ? m_TimeScale : 1);
        const int64_t toFrame = int32_t(m_FrameAt - m_PlayClockBase);
        const int64_t d = (lead > 0 ? lead : 1) - toFrame;
        const int64_t first = toFrame + (d > 0 ? (d + period - 1) / period : -(-d / period)) * period;
        lead = first - tick < 0 ? first - tick : std::max<int64_t>(0, first - period - tick + 1);
    }
    m_SoundLeadMs = lead > 0 ? uint32_t(lead) : 0;
    m_PlayClockBase += uint32_t(int32_t(lead));
    // The frame of the timer the stroke falls in has been shown: the shot's
    // first picture is the timer's next frame.
    m_PlaybackFrameAt = m_FramePeriodMs != 0 ? TimerFrameNow() : 0;
    // The strike is heard by the clock just set.
    StartShot();
    SimulateNextEvent();
    SimulateAhead();
    m_LastStepTick = GetTicks();
}

// Simulates until the newest frame lies far enough ahead of the play clock
// (or the ring is full, or the shot is over), then sends the effects that
// are complete.
void cqPool::SimulateAhead() {
    const uint32_t start = GetTicks();
    const int64_t horizonMs = int64_t(PlayClockMs() > 0 ? PlayClockMs() : 0) + m_SoundLeadMs + kLookaheadMs;
    const uint64_t horizon = uint64_t(horizonMs) * cqSimPerSecond / 1000;
    while (m_HaveBatch && m_FramesBuffered < 256 && m_SimTime < horizon) {
        if (!SimulateNextEvent()) break;
        // A slow device goes and shows what it has after 6 ticks of work.
        if (GetTicks() - start >= 6) break;
    }
    SendSounds(!m_HaveBatch);
}

int32_t cqPool::StepPlayback() {
    if (EndTest()) {
        m_NoReplay = 0;
        m_Finished = 1;
        return -1;
    }
    ReadFrameTimer();
    SimulateAhead();
    m_LastStepTick = GetTicks();
    uint32_t ticks = 0;
    if (m_FramePeriodMs != 0) {
        // With a frame timer each of its frames shows the play time it falls
        // on, once: an event between two of them (a stylus move, a key)
        // shows nothing new, so that a contact is first shown by the frame
        // its sound was timed for. Nor is a frame ever shown after a later
        // one.
        const uint32_t frame = TimerFrameNow();
        if (int32_t(frame - m_PlaybackFrameAt) <= 0) return 0;
        m_PlaybackFrameAt = frame;
        ticks = PlayTicksAt(frame);
    } else {
        ticks = GetPlayTicks();
    }
    if (SeekPlayback(PlayTicksToSim(ticks)) != 0) return 0;
    // While the picture waits for the strike's sound the play clock has not
    // started: there is nothing new to show, and the stroke's own picture
    // (the stick at the ball) stays until the frame that shows the ball move.
    if (ticks == 0 && m_FramesShown == 0) return 0;
    ++m_FramesShown;
    return 1;
}

uint32_t cqPool::SkipPlayback() {
    // The rest of the shot is not shown, so its contacts are not heard: not
    // those still to come, nor those already sent ahead of the picture to
    // the sound device and not begun.
    const uint8_t mute = m_Mute;
    m_Mute = 1;
    m_PendingCount = 0;
    if (!mute && m_Sound != nullptr)
        m_Sound->StopSounds();
    while (m_HaveBatch) {
        // Nothing between here and the end will be shown: when the ring is
        // full the shown frames are given up to make room.
        if (m_FramesBuffered >= 256) m_FramesBuffered = 1;
        if (!SimulateNextEvent()) break;
    }
    m_Mute = mute;
    SeekPlayback(0x7FFF0000u);
    const uint32_t over = EndTest();
    m_Finished = 1;
    return over;
}

uint32_t cqPool::SeekPlayback(uint32_t t) {
    m_FramesBuffered = 1;
    uint32_t k = m_LastFrameNo;
    uint32_t rec = m_CurRec;
    if (t < m_FrameStart[k]) {
        // Walk back to the frame covering t, but never past the oldest frame
        // the ring still holds.
        const uint32_t limit = (m_FramesRecorded > 256 ? 256 : m_FramesRecorded) - 1;
        uint32_t steps = 0;
        while (t < m_FrameStart[k] && steps < limit) {
            k = (k - 1) & 255;
            rec = rec ? rec - 16 : uint32_t(cqRingRecords - 16);
            ++m_FramesBuffered;
            ++steps;
        }
        const uint32_t start = m_FrameStart[k];
        GetBallsAtTime(rec, t >= start ? t - start : 0);
        m_LastShown = t;
        return 0;
    }
    if (int64_t(m_FrameStart[k]) - int64_t(m_LastShown) < int64_t(cqSimThirtieth)) return 1;
    const cqBallState* f = m_Ring + rec;
    uint8_t moving = 0;
    for (int i = 0; i < 16; ++i) {
        cqBallLayout& L = m_Layout[i];
        const cqBallState& s = f[i];
        if (L.state != s.state) {
            L.state = s.state;
            L.changed = 1;
        }
        if (s.state == cqStateOffTable) {
            if (L.pos[0] || L.pos[1] || L.pos[2]) L.changed = 1;
            L.pos[0] = L.pos[1] = L.pos[2] = 0;
        } else {
            if (std::memcmp(L.pos, s.pos, sizeof L.pos) || std::memcmp(L.quat, s.quat, sizeof L.quat)) {
                std::memcpy(L.pos, s.pos, sizeof L.pos);
                std::memcpy(L.quat, s.quat, sizeof L.quat);
                L.changed = 1;
            }
        }
        if (s.state & (cqStateMoving | cqStateSpinning)) moving = 1;
    }
    m_ShotInProgress = moving;
    m_LastShown = m_FrameStart[k];
    return 0;
}

void cqPool::GetBallsAtTime(uint32_t frameRec, uint32_t dt) {
    const cqBallState* f = m_Ring + frameRec;
    uint8_t moving = 0;
    for (int i = 0; i < 16; ++i) {
        cqBallLayout& L = m_Layout[i];
        const cqBallState& s = f[i];
        L.changed = 1;
        if (L.state == s.state) L.changed = 0;
        else L.state = s.state;
        switch (s.state) {
        case cqStateRest:
            if (L.pos[0] != s.pos[0] || L.pos[2] != s.pos[2]) L.changed = 1;
            std::memcpy(L.pos, s.pos, sizeof L.pos);
            std::memcpy(L.quat, s.quat, sizeof L.quat);
            break;
        case cqStateSpinning: {
            std::memcpy(L.pos, s.pos, sizeof L.pos);
            const int64_t angle = MulT(int64_t(s.spin) - MulT(m_SpinDecel >> 1, dt), dt);
            const int32_t axis[3] = {0, s.axis[1] < 0 ? -0x40000000 : 0x40000000, 0};
            RotateQuat(s.quat, angle, axis, L.quat);
            break;
        }
        case cqStateRolling: {
            const int32_t dist = Sat32(MulT(int64_t(s.speed) - MulT(m_HalfRollDecel, dt), dt));
            L.pos[0] = Sat32(int64_t(s.pos[0]) + MulShrS30(dist, s.dir[0]));
            L.pos[1] = 0;
            L.pos[2] = Sat32(int64_t(s.pos[2]) + MulShrS30(dist, s.dir[2]));
            int64_t angle;
            bool rotate = true;
            if ((s.spin >> 3) <= s.speed) {
                const int64_t prod = int64_t(s.spin) * dist;
                if (s.speed <= 0 || (prod >> 32) >= s.speed) rotate = false;
                angle = rotate ? prod / s.speed : 0;
            } else {
                angle = MulT(int64_t(s.spin) - MulT(m_SpinDecel >> 1, dt), dt);
            }
            if (rotate) RotateQuat(s.quat, angle, s.axis, L.quat);
            else std::memcpy(L.quat, s.quat, sizeof L.quat);
            break;
        }
        case cqStateSliding: {
            const int32_t vx = MulShrS30(s.speed, s.dir[0]), vz = MulShrS30(s.speed, s.dir[2]);
            const int32_t wx = MulShrS30(s.spin, s.axis[0]), wy = MulShrS30(s.spin, s.axis[1]);
            const int32_t wz = MulShrS30(s.spin, s.axis[2]);
            int32_t u[3] = {Sat32(-(int64_t(vx) - wz)), 0, Sat32(-(int64_t(vz) + wx))};
            NormalizeXZScaled(u);
            L.pos[0] = Sat32(int64_t(s.pos[0]) + MulT(int64_t(vx) + MulT(MulShrS30(m_HalfSlideDecel, u[0]), dt), dt));
            L.pos[1] = 0;
            L.pos[2] = Sat32(int64_t(s.pos[2]) + MulT(int64_t(vz) + MulT(MulShrS30(m_HalfSlideDecel, u[2]), dt), dt));
            int32_t wm[3] = {Sat32(int64_t(wx) + MulT(MulShrS30(m_HalfSlideSpinRate, u[2]), dt)), wy,
                             Sat32(int64_t(wz) - MulT(MulShrS30(m_HalfSlideSpinRate, u[0]), dt))};
            const uint32_t len = Length3(wm);
            if (len == 0) {
                std::memcpy(L.quat, s.quat, sizeof L.quat);
            } else {
                Normalize3Scaled(wm);
                RotateQuat(s.quat, MulT(len, dt), wm, L.quat);
            }
            break;
        }
        case cqStateOffTable:
            L.pos[0] = L.pos[1] = L.pos[2] = 0;
            break;
        default:
            break;
        }
        if (s.state & (cqStateMoving | cqStateSpinning)) {
            L.changed = 1;
            moving = 1;
        }
    }
    m_ShotInProgress = moving;
}

void cqPool::BeginRewind() {
    m_LastStepTick = GetTicks();
    if (m_NoReplay || m_HighestFrame >= 255) {
        // Nothing to run backwards: the next step ends the rewind at once.
        m_RewindStartTime = 0;
        m_RewindDuration = 250;
        m_RewindStartTick = int32_t(m_LastStepTick);
        return;
    }
    int32_t start;
    if (m_Finished) start = int32_t(m_FrameStart[(m_NextFrameNo - 2) & 255] >> 16);
    else start = int32_t(GetPlayTicks());
    m_ShotInProgress = 1;
    m_NoReplay = 1;
    m_RewindDuration = start > 250 ? start : 250;
    m_RewindStartTick = int32_t(m_LastStepTick);
    m_RewindStartTime = start;
}

int32_t cqPool::StepRewind() {
    const uint32_t now = GetTicks();
    if (now - m_LastStepTick < 4) return 0;
    m_LastStepTick = now;
    const int64_t elapsed = int64_t(int32_t(now - uint32_t(m_RewindStartTick)));
    const int64_t t = int64_t(m_RewindStartTime) - elapsed * m_RewindDuration / 250;
    if (t < 1) {
        SeekPlayback(0);
        // The layout shown is the start of the shot; nothing is in progress.
        m_ShotInProgress = 0;
        return -1;
    }
    return SeekPlayback(PlayTicksToSim(uint32_t(t))) == 0 ? 1 : 0;
}
