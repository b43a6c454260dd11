// Tracking lines: the trial shot and its polylines.
#include "app/cqTrackingControl.h"

#include <cstring>

#include "base/FixedMath.h"
#include "gfx/ssDisplayS16.h"
#include "pool/PoolMath.h"
#include "pool/cqPool.h"
#include "view/cqBallColours.h"
#include "app/cqControls.h"
#include "app/cqGameControl.h"
#include "view/cqView.h"

namespace {

// Any state byte with the cqStateMoving bit set counts as moving, whatever its other bits are.
bool Moving(uint8_t state) { return (state & cqStateMoving) != 0; }

// The ball takes part in the event batch just processed.
bool InBatch(const cqPool& g, int ball)
{
    // The entry count is half of m_BatchBytes, and the loop also stops after 16 entries, so a
    // larger byte count never reads beyond the sixteenth entry.
    const uint32_t n = g.m_BatchBytes / 2;
    for (uint32_t i = 0; i < n && i < 16; ++i)
        if (g.m_Batch[i].ball == ball || g.m_Batch[i].partner == ball)
            return true;
    return false;
}

// The trial simulates into its own recording while one of these lives.
class TrialRecording {
public:
    // The constructor swaps the trial's recording into the game and the destructor swaps it back.
    // The game's own recording is restored on every way out of Begin and Step, early returns and
    // breaks included. Copying is deleted so that no second object can swap the recordings again.
    TrialRecording(cqPool& game, cqShotRecording& own) : m_Game(game), m_Own(own) { m_Game.SwapRecording(m_Own); }
    ~TrialRecording() { m_Game.SwapRecording(m_Own); }
    TrialRecording(const TrialRecording&) = delete;
    TrialRecording& operator=(const TrialRecording&) = delete;

private:
    cqPool& m_Game;
    cqShotRecording& m_Own;
};

}  // namespace

// The scene hook is cleared only when it still points at this control, so another tracking control
// that took over the hook keeps it.
cqTrackingControl::~cqTrackingControl()
{
    if (m_Game && m_Game->m_Scene.tracking == this)
        m_Game->m_Scene.tracking = nullptr;
    // The display keeps the buffers; none may stay keyed by a freed array.
    for (ssVertexBuffer* b : m_Buffers)
        if (m_Display && b)
            m_Display->SetVertexBufferKey(b, nullptr);
}

int cqTrackingControl::Init(cqControl* parent, ssDisplayS16* display, ssWaveOut* audio, EventWaitFn wait)
{
    const int r = cqControl::Init(parent, display, audio, wait);
    // Each ball starts with one block: kBlock vertices and twice as many indices. The strip's
    // index pointer and the buffer's key point into vector storage, so AddPoint must point them
    // again whenever the vectors reallocate. Without a display the buffers stay null.
    for (int b = 0; b < 16; ++b) {
        m_Tracks[b] = ssLineStrip{};
        m_Indices[b].assign(kBlock * 2, 0);
        m_Vertices[b].assign(kBlock, ssVertex{});
        m_Tracks[b].indices = m_Indices[b].data();
        m_Buffers[b] = nullptr;
        if (display) {
            display->CreateVertexBuffer(kBlock, 0, 0, 0, &m_Buffers[b]);
            display->SetVertexBufferKey(m_Buffers[b], m_Vertices[b].data());
        }
    }
    for (int i = 0; i < 9; ++i) {
        const uint8_t* rgb = cqBallRgb(i);
        m_Colours[i] = display ? display->MakeColor(rgb[0], rgb[1], rgb[2]) : 0;
    }
    return r;
}

// A track restarts as one vertex at the ball's x and z, with zero segments; y is always 0, so
// every track is flat.
void cqTrackingControl::StartTrack(int b, const int32_t pos[3])
{
    ssLineStrip& t = m_Tracks[b];
    t.segments = 0;
    t.indices = m_Indices[b].data();
    m_Indices[b][0] = 0;
    ssVertex& v = m_Vertices[b][0];
    v = ssVertex{};
    v.x = pos[0];
    v.y = 0;
    v.z = pos[2];
    // Balls 0 to 8 get one colour. A higher ball pairs colour b-8 with colour 0: for example, ball
    // 11 draws in colours 3 and 0 with ssLineTwoColours.
    if (b <= 8) {
        t.colour = m_Colours[b];
        t.colour2 = m_Colours[b];
        t.flags = 1;
    } else {
        t.colour = m_Colours[b - 8];
        t.colour2 = m_Colours[0];
        t.flags = ssLineTwoColours;
    }
}

void cqTrackingControl::AddPoint(int b, int32_t x, int32_t z)
{
    ssLineStrip& t = m_Tracks[b];
    // A track long enough to fill memory is a runaway: it stops growing.
    if (t.segments >= 0xFFF0)
        return;
    t.segments += 1;
    const uint32_t n = t.segments;
    // With kBlock 128, the first growth comes at n 127: blocks = 128/128+1 = 2, so there is room
    // for 256 vertices and 512 indices. The next growth is at n 255, to 384. One block of slack
    // always stays ahead of n.
    if ((n + 1) % kBlock == 0) {
        const uint32_t blocks = (n + 1) / kBlock + 1;
        m_Indices[b].resize(static_cast<size_t>(blocks) * kBlock * 2, 0);
        m_Vertices[b].resize(static_cast<size_t>(blocks) * kBlock, ssVertex{});
        // resize may move the storage, so the strip's pointer and the display's key are pointed at
        // the new arrays here.
        t.indices = m_Indices[b].data();
        if (m_Display && m_Buffers[b]) {
            m_Display->ResizeVertexBuffer(m_Buffers[b], blocks * kBlock);
            m_Display->SetVertexBufferKey(m_Buffers[b], m_Vertices[b].data());
        }
    }
    m_Indices[b][n] = static_cast<uint16_t>(n);
    ssVertex& v = m_Vertices[b][n];
    v = ssVertex{};
    v.x = x;
    v.y = 0;
    v.z = z;
}

// This stamps the segment with m_SimTime, and AddCurve later measures its elapsed time from that
// stamp. The direction, spin and axis are kept so AddCurve can rebuild the friction.
void cqTrackingControl::TakeSegment(int b, const cqBallState& s)
{
    SegmentStart& g = m_Segment[b];
    g.time = m_SimTime;
    std::memcpy(g.pos, s.pos, sizeof g.pos);
    g.speed = s.speed;
    std::memcpy(g.dir, s.dir, sizeof g.dir);
    g.spin = s.spin;
    std::memcpy(g.axis, s.axis, sizeof g.axis);
}

void cqTrackingControl::AddCurve(int b, const cqBallState& cur)
{
    const SegmentStart& s = m_Segment[b];
    const int64_t d = cqm::Abs64(static_cast<int64_t>(s.pos[0]) - cur.pos[0]) +
                      cqm::Abs64(static_cast<int64_t>(s.pos[2]) - cur.pos[2]);
    const uint32_t dt = m_SimTime - s.time;
    // The point count grows with the distance covered, plus one thirty-second of the time. It is
    // clamped to between 1 and 256. For example, d 0x30000 and dt 0 give n 3, so two interior
    // points come before the endpoint.
    int64_t n = (d + (dt >> 5)) >> 16;
    if (n < 1)
        n = 1;
    if (n > 256)
        n = 256;
    // The friction direction as the physics finds it for this state.
    cqBallMotion m = {};
    std::memcpy(m.pos, s.pos, sizeof m.pos);
    std::memcpy(m.dir, s.dir, sizeof m.dir);
    std::memcpy(m.axis, s.axis, sizeof m.axis);
    m.speed = s.speed;
    m.spin = s.spin;
    m.state = cqStateSliding;
    m_Game->ComputeSkid(m);
    const int32_t vx = MulShrS30(s.speed, s.dir[0]), vz = MulShrS30(s.speed, s.dir[2]);
    const int32_t ax = MulShrS30(m_Game->m_HalfSlideDecel, m.fric[0]);
    const int32_t az = MulShrS30(m_Game->m_HalfSlideDecel, m.fric[2]);
    for (int64_t j = 1; j < n; ++j) {
        // The interior times divide dt evenly: with n 4 they are dt/4, dt/2 and 3dt/4. Each point
        // is the start position plus ix times t, and ix is the start velocity plus the friction
        // term times t.
        const uint32_t t = static_cast<uint32_t>(static_cast<int64_t>(dt) * j / n);
        const int64_t ix = vx + cqm::MulT(ax, t), iz = vz + cqm::MulT(az, t);
        AddPoint(b, static_cast<int32_t>(s.pos[0] + cqm::MulT(ix, t)),
                 static_cast<int32_t>(s.pos[2] + cqm::MulT(iz, t)));
    }
    // The last point is always the exact current position, so the next segment starts where this
    // curve ends.
    AddPoint(b, cur.pos[0], cur.pos[2]);
}

void cqTrackingControl::RecordStep()
{
    const cqBallState* cur = m_Game->CurFrame();
    // One frame is 16 ball records, so the previous frame starts 16 records back. The mask wraps
    // that index within the ring.
    const uint32_t prevRec = (m_Game->m_CurRec - 16) & (cqRingRecords - 1);
    const cqBallState* prev = m_Game->m_Ring + prevRec;
    for (m_BallCounter = 0; m_BallCounter < 16; ++m_BallCounter) {
        const int b = m_BallCounter;
        if (Moving(prev[b].state)) {
            // A moving ball outside this batch keeps its segment open and gets no point. A rolling
            // ball gets a straight point, while any other moving state gets a curve.
            if (!InBatch(*m_Game, b))
                continue;
            if (prev[b].state == cqStateRolling)
                AddPoint(b, cur[b].pos[0], cur[b].pos[2]);
            else
                AddCurve(b, cur[b]);
            TakeSegment(b, cur[b]);
        } else if (Moving(cur[b].state)) {
            TakeSegment(b, cur[b]);
        }
    }
}

void cqTrackingControl::Begin()
{
    // Never while a real shot plays from the ring: the trial would strike
    // the cue ball again in the middle of it.
    if (!m_Game || !m_Game->m_Ring || m_Game->m_ShotInProgress)
        return;
    m_Game->m_Scene.tracking = this;
    const TrialRecording own(*m_Game, m_Recording);
    // The shot is struck while the trial's recording is swapped in. Every ball's segment and track
    // are then restarted from the first frame.
    m_Game->StartShotWithPower(m_Power);
    m_SimTime = 0;
    const cqBallState* f = m_Game->CurFrame();
    for (int b = 0; b < 16; ++b) {
        TakeSegment(b, f[b]);
        StartTrack(b, f[b].pos);
    }
    // The mute and computer-simulation flags are set only around FindNextEvent and then cleared;
    // Step does the same around each event.
    m_Game->m_Mute = 1;
    m_Game->m_CompSim = 1;
    m_Game->FindNextEvent();
    m_Game->m_Mute = 0;
    m_Game->m_CompSim = 0;
    m_Begun = true;
    m_Shown = 1;
}

int cqTrackingControl::Step()
{
    if (!m_Begun || !m_Game || !m_Game->m_HaveBatch)
        return 0;
    // A real shot ends the trial: with m_Begun false, Step returns 0 and Draw draws nothing until
    // Begin runs again.
    if (m_Game->m_ShotInProgress) {
        m_Begun = false;
        return 0;
    }
    const TrialRecording own(*m_Game, m_Recording);
    for (int i = 0; i < kEventsPerStep; ++i) {
        m_Game->m_Mute = 1;
        m_Game->m_CompSim = 1;
        m_Game->FindNextEvent();
        // With no batch left, the final frame is pushed and recorded once. The call still returns
        // 1, and the next call returns 0 at the check above.
        if (!m_Game->m_HaveBatch) {
            m_Game->PushFinalFrame();
            m_Game->m_Mute = 0;
            m_Game->m_CompSim = 0;
            RecordStep();
            break;
        }
        m_Game->ProcessEvent();
        m_Game->m_Mute = 0;
        m_Game->m_CompSim = 0;
        // Nothing is shown from a trial: the ring simply wraps.
        if (m_Game->m_FramesBuffered >= 256)
            m_Game->m_FramesBuffered = 1;
        m_SimTime = m_Game->m_SimTime;
        RecordStep();
    }
    return 1;
}

// The power is read from the game control's slider on every update. A changed view restarts the
// trial through Begin before the next events are stepped.
uint32_t cqTrackingControl::Update(const ssEvent&)
{
    if (const auto* root = dynamic_cast<const cqGameControl*>(m_Parent))
        m_Power = root->SliderPower();
    cqView* view = GetView();
    if (view && view->m_Changed)
        Begin();
    if (Step() == 1 && view) {
        view->m_Dirty = 1;
        view->m_Changed = 1;
    }
    return 0;
}

// All three requests keep the high 16 bits of the code and put 0x8001 in the low bits, and the
// trial is left running.
uint32_t cqTrackingControl::OnSpecialRequest(const ssEvent& ev) { return (ev.wParam & 0xFFFF0000u) | 0x8001u; }
uint32_t cqTrackingControl::OnCommandRequest(const ssEvent& ev) { return (ev.wParam & 0xFFFF0000u) | 0x8001u; }
uint32_t cqTrackingControl::OnFinishRequest(uint32_t code) { return (code & 0xFFFF0000u) | 0x8001u; }

void cqTrackingControl::Draw()
{
    if (!m_Display || !m_Begun)
        return;
    // The world transform is the identity, so the vertices are drawn exactly as AddPoint stored
    // them.
    ssMatrix identity;
    ssDisplay::SetIdentity(&identity);
    m_Display->SetTransform(ssTransformWorld, &identity);
    for (int b = 0; b < 16; ++b) {
        // Only a ball that is off the table and has no segments is skipped. A pocketed ball that
        // moved still shows its path.
        if (m_Game && m_Game->m_Layout[b].state == cqStateOffTable && m_Tracks[b].segments == 0)
            continue;
        m_Display->DrawPrimitive(ssPrimLineStrips, 0, m_Vertices[b].data(),
                                 static_cast<int>(m_Tracks[b].segments + 1), &m_Tracks[b], 1, 1,
                                 m_Buffers[b]);
    }
}

bool cqTrackingControl::Shown() const
{
    if (!m_Shown || !m_Begun)
        return false;
    // Without a game control as parent, the tracks are shown whenever a run has begun and m_Shown
    // is set.
    const auto* root = dynamic_cast<const cqGameControl*>(m_Parent);
    return root == nullptr || root->m_TrackingEnabled != 0;
}

cqControl* cqNewTrackingControl() { return new cqTrackingControl; }

void cqBeginTracking(cqControl* tracking)
{
    // Controls that are not tracking controls are ignored.
    auto* t = dynamic_cast<cqTrackingControl*>(tracking);
    if (!t)
        return;
    // The trial strikes with the power slider's power, held here and never
    // written into the undo copy (a replay must strike the real shot).
    if (const auto* root = dynamic_cast<const cqGameControl*>(t->m_Parent))
        t->m_Power = root->SliderPower();
    t->Begin();
}
