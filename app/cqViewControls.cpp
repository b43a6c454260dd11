// Cue angle, English, move view, ball in hand, move ball, call pocket,
// camera flight and zoom.
#include "app/cqViewControls.h"

#include "base/FixedMath.h"
#include "gfx/ssDisplayS16.h"
#include "pool/cqPool.h"
#include "view/cqBallSprite.h"
#include "view/cqRoom.h"
#include "app/cqControls.h"
#include "app/cqGameControl.h"
#include "view/cqView.h"

namespace {

// This keeps a short key hold moving at least one unit: a hold of 30 with /40 gives 0, which
// becomes 1.
int32_t Max1(int32_t v) { return v < 1 ? 1 : v; }

// The drag handlers measure each move from the stylus point stored here.
void TakeStylus(const ssEvent& ev, int32_t& x, int32_t& y)
{
    x = cqControl::StylusX(ev);
    y = cqControl::StylusY(ev);
}

// Orbits the view by nothing with the follow-elevation flag set for that
// one rebuild: the camera follows the cue's elevation.
void OrbitFollowing(cqView* view, const int32_t delta[3])
{
    if (!view)
        return;
    // The saved flag is put back, so the camera follows the cue's elevation only for this one
    // rebuild.
    const uint8_t saved = view->m_FollowElevation;
    view->m_FollowElevation = 1;
    view->Orbit(delta);
    view->m_FollowElevation = saved;
}

void SetDirtyChanged(cqView* view)
{
    if (view) {
        view->m_Dirty = 1;
        view->m_Changed = 1;
    }
}

// A 16.16 step (x, z) shortened to `length` along its own direction.
void ShortenStep(int32_t step[2], int64_t length, int64_t have)
{
    // Both parts are scaled by length/have, so the direction is kept. For example, (300, 400) with
    // have 500 and length 250 becomes (150, 200). A have of zero or less leaves the step
    // unchanged.
    if (have <= 0)
        return;
    step[0] = static_cast<int32_t>(static_cast<int64_t>(step[0]) * length / have);
    step[1] = static_cast<int32_t>(static_cast<int64_t>(step[1]) * length / have);
}

}  // namespace

// ---------------------------------------------------------------------------
// Cue angle and English.

uint32_t cqAngleControl::OnKeyDown(const ssEvent& ev)
{
    const int32_t t = static_cast<int32_t>(KeyHeldTime(ev.time));
    // Key 9 gives -1 and key 8 gives 1, and the sum is multiplied by -100. So a hold of 200 on key
    // 9 adds Max1(5)*100 = 500 to the elevation, and key 8 takes it away. Any other key leaves the
    // elevation as it is but still redraws and orbits.
    const int dir = IsKey(ev.wParam, 9) ? -1 : (IsKey(ev.wParam, 8) ? 1 : 0);
    cqMatchState& m = m_Game->m_Match;
    int64_t e = static_cast<int64_t>(m.elevation) + static_cast<int64_t>(Max1(t / 40)) * dir * -100;
    if (e < 0)
        e = 0;
    if (e > cqMaxCueElevation)
        e = cqMaxCueElevation;
    m.elevation = static_cast<uint32_t>(e);
    cqView* view = GetView();
    SetDirtyChanged(view);
    const int32_t zero[3] = {0, 0, 0};
    OrbitFollowing(view, zero);
    return 0;
}

uint32_t cqEnglishControl::OnKeyDown(const ssEvent& ev)
{
    // k is one step per 50 of hold time, and at least one; each step moves the tip by 100.
    const int32_t k = Max1(static_cast<int32_t>(KeyHeldTime(ev.time)) / 50);
    int xdir = 0, ydir = 0;
    if (IsKey(ev.wParam, 8))
        ydir = 1;
    else if (IsKey(ev.wParam, 9))
        ydir = -1;
    else if (IsKey(ev.wParam, 10))
        xdir = 1;
    else if (IsKey(ev.wParam, 11))
        xdir = -1;
    if (!xdir && !ydir)
        return 0;
    cqMatchState& m = m_Game->m_Match;
    // The x part is clamped against the old y, and then the y part is clamped against the new x.
    m.tip[0] = cqAimControl::ClampTip(m.tip[0] - 100 * k * xdir, m.tip[1]);
    m.tip[1] = cqAimControl::ClampTip(m.tip[1] - 100 * k * ydir, m.tip[0]);
    m.strokeParam = static_cast<uint32_t>(cqAimControl::TipDepth(m.tip[0], m.tip[1]));
    // The draw-back is raised, when needed, so that it is never less than the stroke depth plus
    // 0x8000.
    const int64_t floor = static_cast<int64_t>(m.strokeParam) + 0x8000;
    if (m.drawBack < floor)
        m.drawBack = static_cast<int32_t>(floor);
    return 0;
}

// ---------------------------------------------------------------------------
// Move view.

void cqMoveViewControl::Pan(int32_t dx, int32_t dy)
{
    cqView* view = GetView();
    if (!view)
        return;
    // Shifting through uint32_t gives dx times 0x4000 with two's-complement wrap, without a left
    // shift of a negative signed value. Screen y maps to negative z before the view's yaw turns
    // the step.
    int32_t d[3] = {static_cast<int32_t>(static_cast<uint32_t>(dx) << 14), 0,
                    static_cast<int32_t>(static_cast<uint32_t>(-dy) << 14)};
    view->RotateByYaw(d);
    view->Pan(d);
}

uint32_t cqMoveViewControl::OnStylusDrag(const ssEvent& ev)
{
    const int32_t x = StylusX(ev), y = StylusY(ev);
    // The pan is by the movement since the last stored point, and the point is then updated, so
    // each drag event pans only its own part of the drag.
    Pan(x - m_StylusX, y - m_StylusY);
    TakeStylus(ev, m_StylusX, m_StylusY);
    return 0;
}

uint32_t cqMoveViewControl::OnStylusDown(const ssEvent& ev)
{
    TakeStylus(ev, m_StylusX, m_StylusY);
    return 0;
}

uint32_t cqMoveViewControl::OnStylusUp(const ssEvent&) { return 0; }

void cqMoveViewControl::ArrowDirections(const ssEvent& ev, int& xdir, int& ydir) const
{
    xdir = ydir = 0;
    // Only one axis is set per event. Key 11 is checked first, so it wins over the other keys.
    if (IsKey(ev.wParam, 11))
        xdir = 1;
    else if (IsKey(ev.wParam, 10))
        xdir = -1;
    else if (IsKey(ev.wParam, 8))
        ydir = -1;
    else if (IsKey(ev.wParam, 9))
        ydir = 1;
}

uint32_t cqMoveViewControl::OnKeyDown(const ssEvent& ev)
{
    const int32_t t = static_cast<int32_t>(KeyHeldTime(ev.time));
    int xdir = 0, ydir = 0;
    ArrowDirections(ev, xdir, ydir);
    // The speed is zero until the hold reaches 450. After that it grows roughly with the square of
    // the time: 900 gives 6*2 = 12.
    const int32_t s = (t / 135) * (t / 450);
    if (s && (xdir || ydir))
        Pan(-s * xdir, -s * ydir);
    return 0;
}

uint32_t cqMoveViewControl::OnKeyUp(const ssEvent& ev)
{
    NoteKeyUp(ev.time);
    return 0;
}

// ---------------------------------------------------------------------------
// Moving a ball on the table.

bool cqMoveBallBy(cqPool& game, int ball, int32_t step[2], bool headString)
{
    // Masking with 15 keeps any ball number within the 16 layout slots.
    cqBallLayout& b = game.m_Layout[ball & 15];
    if (headString) {
        // Near the head string, a step that would bring z + m_HalfLength/2 to zero or above is cut
        // back by the overshoot. The ball's z then ends at exactly -m_HalfLength/2.
        const int64_t p = static_cast<int64_t>(b.pos[2]) + game.m_HalfLength / 2 + step[1];
        if (p >= 0)
            step[1] = static_cast<int32_t>(step[1] - p);
    }
    if (step[0] == 0 && step[1] == 0)
        return false;
    const int64_t len = static_cast<int64_t>(
        Sqrt64(static_cast<uint64_t>(static_cast<int64_t>(step[0]) * step[0] + static_cast<int64_t>(step[1]) * step[1])));
    if (len == 0)
        return false;
    // The unit direction is scaled by 2^30. For example, step (3, 4) has length 5 and gives dx =
    // (3<<30)/5.
    const int32_t dx = static_cast<int32_t>((static_cast<int64_t>(step[0]) << 30) / len);
    const int32_t dz = static_cast<int32_t>((static_cast<int64_t>(step[1]) << 30) / len);
    const uint16_t striker = game.m_Striker;
    // The striker is set to this ball for a moment, so GetAimLineLength measures the free line
    // from it. The real striker is restored before anything else uses it.
    game.m_Striker = static_cast<uint16_t>(ball & 15);
    int64_t room = game.GetAimLineLength(dx, dz);
    game.m_Striker = striker;
    // A margin of 0x80 is kept short of whatever the line meets. If there is no room beyond it,
    // the ball stays where it is and the call returns false.
    if (room <= 0x80)
        return false;
    room -= 0x80;
    if (room < len)
        ShortenStep(step, room, len);
    b.pos[0] += step[0];
    b.pos[2] += step[1];
    b.changed = 1;
    game.m_LayoutChanged = 1;
    return true;
}

uint32_t cqBallInHandControl::OnStylusDown(const ssEvent& ev)
{
    // Pressing the stylus always selects ball 0 and makes it the striker.
    m_Game->m_Match.m_ResultKind = 0;
    TakeStylus(ev, m_StylusX, m_StylusY);
    m_Selected = 0;
    m_Game->m_Striker = 0;
    return 0;
}

uint32_t cqBallInHandControl::OnStylusDrag(const ssEvent& ev)
{
    const int32_t x = StylusX(ev), y = StylusY(ev);
    // The drag is multiplied by 4 here, and MoveBall multiplies it again by 0x800, so one pixel is
    // 0x2000 before the yaw rotation.
    MoveBall((x - m_StylusX) * 4, (y - m_StylusY) * 4);
    TakeStylus(ev, m_StylusX, m_StylusY);
    return 0;
}

uint32_t cqBallInHandControl::OnStylusUp(const ssEvent&) { return (19u << 16) | 2u; }

uint32_t cqBallInHandControl::OnKeyDown(const ssEvent& ev)
{
    const int32_t t = static_cast<int32_t>(KeyHeldTime(ev.time));
    int xdir = 0, ydir = 0;
    ArrowDirections(ev, xdir, ydir);
    // Nothing moves until the hold reaches 300; a hold of 600 gives (6)*(2) = 12.
    const int32_t s = (t / 90) * (t / 300);
    if (s && (xdir || ydir))
        MoveBall(s * xdir, s * ydir);
    return 0;
}

void cqBallInHandControl::MoveBall(int32_t dx, int32_t dy)
{
    cqView* view = GetView();
    SetDirtyChanged(view);
    int32_t d[3] = {static_cast<int32_t>(static_cast<uint32_t>(-dx) * 0x800u), 0,
                    static_cast<int32_t>(static_cast<uint32_t>(dy) << 11)};
    if (view)
        view->RotateByYaw(d);
    int32_t step[2] = {-d[0], -d[2]};
    // The head-string limit applies only to ball 0, when match flag 4 is set and the step moves
    // toward positive z.
    const bool head = m_Selected == 0 && (m_Game->m_Match.m_Flags & 4) && d[2] != 0 && step[1] >= 0;
    // The position before the move is kept so that the camera pans by how far the ball actually
    // moved, after any shortening.
    const int32_t before[2] = {m_Game->m_Layout[m_Selected & 15].pos[0], m_Game->m_Layout[m_Selected & 15].pos[2]};
    if (!cqMoveBallBy(*m_Game, static_cast<int>(m_Selected), step, head))
        return;
    // The camera follows the ball (the view's target is the negated point
    // it looks at).
    if (view) {
        const cqBallLayout& b = m_Game->m_Layout[m_Selected & 15];
        int32_t pan[3] = {-(b.pos[0] - before[0]), 0, -(b.pos[2] - before[1])};
        view->Pan(pan);
    }
}

// ---------------------------------------------------------------------------
// Move ball (practice).

int cqMoveBallControl::PickBall(int32_t x, int32_t y) const
{
    // Sprites sit in frame pixels; the stylus point is logical.
    ssPoint p = {x, y};
    // The stylus point is rotated into frame pixels so that it can be compared with the sprite
    // centres.
    if (m_Display)
        p = m_Display->RotatePoint(x, y);
    int best = -1;
    int64_t bestD = 0;
    for (int b = 0; b < 16; ++b) {
        if (m_Game->m_Layout[b].state == cqStateOffTable)
            continue;
        const cqBallSprite* s = m_Game->m_BallSprites[b];
        if (!s)
            continue;
        const int64_t dx = s->m_X - p.x, dy = s->m_Y - p.y;
        const int64_t d = dx * dx + dy * dy;
        // Balls off the table or without a sprite are skipped. Ties keep the lower ball number.
        // The result is -1 when there is no candidate.
        if (best < 0 || d < bestD) {
            best = b;
            bestD = d;
        }
    }
    return best;
}

uint32_t cqMoveBallControl::OnStylusDown(const ssEvent& ev)
{
    ShowStick(false);
    TakeStylus(ev, m_StylusX, m_StylusY);
    // Without m_AnyBall, or when no ball is found, ball 0 is selected. The striker follows the
    // selection, so the room check measures from this ball.
    const int b = m_AnyBall ? PickBall(m_StylusX, m_StylusY) : 0;
    m_Selected = b < 0 ? 0u : static_cast<uint32_t>(b);
    m_Game->m_Striker = static_cast<uint16_t>(m_Selected);
    return 0;
}

uint32_t cqMoveBallControl::OnStylusDrag(const ssEvent& ev)
{
    const int32_t x = StylusX(ev), y = StylusY(ev);
    cqView* view = GetView();
    int32_t d[3] = {static_cast<int32_t>(static_cast<uint32_t>(m_StylusX - x) * 0x4000u), 0,
                    static_cast<int32_t>(static_cast<uint32_t>(y - m_StylusY) * 0x4000u)};
    if (view)
        view->RotateByYaw(d);
    int32_t step[2] = {-d[0], -d[2]};
    if (step[0] == 0 && step[1] == 0)
        return 0;
    // The stored stylus point moves only when the ball did. A blocked drag is measured again from
    // the last point where the ball moved.
    if (cqMoveBallBy(*m_Game, static_cast<int>(m_Selected), step, false)) {
        SetDirtyChanged(view);
        TakeStylus(ev, m_StylusX, m_StylusY);
    }
    return 0;
}

uint32_t cqMoveBallControl::OnStylusUp(const ssEvent&)
{
    ShowStick(true);
    if (cqView* v = GetView())
        v->m_Changed = 1;
    return 0;
}

// ---------------------------------------------------------------------------
// Call pocket.

void cqCallPocketControl::Layout()
{
    // These hot spots are laid out for a 320 by 240 screen and scaled to the actual size: on a
    // 640-wide screen, 19 becomes 38.
    static const int32_t design[6][2] = {{19, 48}, {19, 192}, {160, 197}, {301, 192}, {301, 48}, {160, 43}};
    for (int i = 0; i < 6; ++i) {
        m_HotSpot[i][0] = m_ScreenWidth * design[i][0] / 320;
        m_HotSpot[i][1] = m_ScreenHeight * design[i][1] / 240;
        m_HotSpot[i][2] = 0;
    }
}

int cqCallPocketControl::Init(cqControl* parent, ssDisplayS16* display, ssWaveOut* audio, EventWaitFn wait)
{
    const int r = cqControl::Init(parent, display, audio, wait);
    // The display's virtual size is used only when both sides are positive; otherwise the stored
    // size stays as it is.
    if (m_Display && m_Display->m_VWidth > 0 && m_Display->m_VHeight > 0) {
        m_ScreenWidth = m_Display->m_VWidth;
        m_ScreenHeight = m_Display->m_VHeight;
    }
    Layout();
    return r;
}

uint32_t cqCallPocketControl::Update(const ssEvent&)
{
    // The game's called pocket is written again on every update, so it always matches m_Selected.
    if (m_Game)
        CallSelected();
    return 0;
}

void cqCallPocketControl::CallSelected()
{
    // Taking m_Selected modulo 6 keeps the index within kPocketOf.
    m_Game->m_CalledPocket = kPocketOf[m_Selected % 6];
}

void cqCallPocketControl::PickNearest(int32_t x, int32_t y)
{
    int best = 0;
    // -1 marks that nothing has been measured yet. Ties keep the lower hot-spot index.
    int64_t bestD = -1;
    for (int i = 0; i < 6; ++i) {
        const int64_t dx = m_HotSpot[i][0] - x, dy = m_HotSpot[i][1] - y;
        const int64_t d = dx * dx + dy * dy;
        if (bestD < 0 || d < bestD) {
            best = i;
            bestD = d;
        }
    }
    m_Selected = static_cast<uint32_t>(best);
    CallSelected();
}

void cqCallPocketControl::PlaceOnPockets()
{
    if (!m_Game || !m_Display || !GetView())
        return;
    // Table to clip space: the room's world matrix, then view and projection.
    ssMatrix world;
    ssDisplay::SetIdentity(&world);
    if (m_Game->m_Room)
        world = m_Game->m_Room->m_Matrix;
    ssMatrix viewProj, all;
    // The view matrix is multiplied by the projection, and the room's world matrix then goes in
    // front of both.
    m_Display->MatrixMultiply(&viewProj, &m_Display->m_Transforms[ssTransformView],
                              &m_Display->m_Transforms[ssTransformProjection]);
    m_Display->MatrixMultiply(&all, &world, &viewProj);
    for (int i = 0; i < 6; ++i) {
        int32_t x = 0, y = 0;
        // A pocket whose projection fails keeps its previous hot spot.
        if (!m_Game->ProjectPoint(m_Game->m_PocketCentre[kPocketOf[i]], &x, &y, nullptr, nullptr, all.m))
            continue;
        // The projected coordinates are shifted down 16 bits before FrameToScreen converts them to
        // the stylus's coordinates.
        int32_t px = x >> 16, py = y >> 16;
        FrameToScreen(m_Display, px, py);
        m_HotSpot[i][0] = px;
        m_HotSpot[i][1] = py;
    }
}

uint32_t cqCallPocketControl::OnStylusDown(const ssEvent& ev)
{
    ShowStick(false);
    TakeStylus(ev, m_StylusX, m_StylusY);
    // The hot spots are moved onto the pockets as the camera now sees them before the nearest one
    // is picked.
    PlaceOnPockets();
    PickNearest(m_StylusX, m_StylusY);
    return 0;
}

uint32_t cqCallPocketControl::OnStylusUp(const ssEvent&)
{
    ShowStick(true);
    if (cqView* v = GetView())
        v->m_Changed = 1;
    return 0;
}

uint32_t cqCallPocketControl::OnStylusDrag(const ssEvent&) { return 0; }

uint32_t cqCallPocketControl::OnKeyDown(const ssEvent& ev)
{
    // The held time is not used; the selection changes only on key up.
    KeyHeldTime(ev.time);
    return 0;
}

uint32_t cqCallPocketControl::OnKeyUp(const ssEvent& ev)
{
    NoteKeyUp(ev.time);
    // Next selection by the key's entry: 8 up, 9 down, 10 left, 11 right,
    // as the picture shows the hot-spots: the top row 0, 5, 4 from left to
    // right above the bottom row 1, 2, 3. A key toward the edge stays.
    static const uint8_t next[6][4] = {{0, 1, 0, 5}, {0, 1, 1, 2}, {5, 2, 1, 3},
                                       {4, 3, 2, 3}, {4, 3, 5, 4}, {5, 2, 0, 4}};
    for (int k = 0; k < 4; ++k)
        if (IsKey(ev.wParam, 8 + k)) {
            // For example, with hot spot 0 selected, key 11 (k = 3) moves to 5.
            m_Selected = next[m_Selected % 6][k];
            // The marker moves: the frame is drawn again.
            if (cqView* v = GetView())
                v->m_Changed = 1;
            break;
        }
    // The pocket is called even for a key that is not an arrow.
    CallSelected();
    return 0;
}

// ---------------------------------------------------------------------------
// Camera flight.

namespace {

int32_t ShortWay(int32_t d)
{
    // One turn is 0x40000, and a difference is folded into the half turn on either side: 0x30000
    // becomes -0x10000.
    if (d > 0x20000)
        d -= 0x40000;
    else if (d < -0x20000)
        d += 0x40000;
    return d;
}

int32_t Lerp(int32_t from, int32_t delta, int64_t t)
{
    // t is a fraction with 16 fraction bits, so 0x10000 gives from + delta and 0x8000 gives the
    // halfway point.
    return static_cast<int32_t>(from + ((static_cast<int64_t>(delta) * t) >> 16));
}

}  // namespace

void cqFlyViewControl::Begin(const int32_t from[3], int32_t fromPitch, int32_t fromYaw, const int32_t to[3],
                             int32_t toPitch, int32_t toYaw, uint32_t start, uint32_t end)
{
    for (int i = 0; i < 3; ++i) {
        m_From[i] = from[i];
        m_To[i] = to[i];
        // The difference is computed in 64 bits and then narrowed to 32 bits.
        m_Delta[i] = static_cast<int32_t>(static_cast<int64_t>(to[i]) - from[i]);
        m_Current[i] = from[i];
    }
    // Both ends within one turn, so the camera always turns the short way.
    m_FromYaw = fromYaw & 0x3FFFF;
    m_FromPitch = fromPitch;
    m_ToYaw = toYaw & 0x3FFFF;
    m_ToPitch = toPitch;
    // The current yaw can pass a whole turn on the way: from 0x38000 to 0x08000 the delta is
    // +0x10000, so the yaw climbs toward 0x48000.
    m_YawDelta = ShortWay(m_ToYaw - m_FromYaw);
    m_PitchDelta = ShortWay(m_ToPitch - m_FromPitch);
    m_CurrentYaw = m_FromYaw;
    m_CurrentPitch = m_FromPitch;
    m_Start = start;
    m_End = end;
    // The duration is an unsigned difference; a zero duration makes Update snap at once.
    m_Duration = end - start;
}

void cqFlyViewControl::ApplyPose()
{
    cqView* view = GetView();
    if (!view)
        return;
    // The three interpolated values are the view's x offset, its y offset and its distance, in
    // that order.
    view->m_Yaw = m_CurrentYaw;
    view->m_Pitch = m_CurrentPitch;
    view->m_OffsetX = m_Current[0];
    view->m_OffsetY = m_Current[1];
    view->m_Distance = m_Current[2];
    view->UpdateMatrix();
    view->Apply();
    view->m_Dirty = 1;
}

void cqFlyViewControl::SnapToEnd()
{
    for (int i = 0; i < 3; ++i)
        m_Current[i] = m_To[i];
    m_CurrentPitch = m_ToPitch;
    m_CurrentYaw = m_ToYaw;
    ApplyPose();
    // Over from now on: a later update reports the end instead of flying
    // back from the clock.
    const uint32_t now = m_Game ? m_Game->AppTime() : m_End;
    // The signed difference keeps this comparison right when the clock wraps. An end still in the
    // future is pulled back to now.
    if (static_cast<int32_t>(now - m_End) < 0)
        m_End = now;
}

uint32_t cqFlyViewControl::Update(const ssEvent&)
{
    const uint32_t now = m_Game ? m_Game->AppTime() : m_End;
    // For example, with start 1000, end 1500 and now 1250, t is 0x8000, which is the halfway pose.
    // Once the end is reached, the pose snaps to the end and the call returns 6.
    if (static_cast<int32_t>(now - m_End) < 0 && m_Duration != 0) {
        const uint32_t elapsed = now - m_Start;
        const int64_t t = (static_cast<int64_t>(elapsed) << 16) / m_Duration;
        for (int i = 0; i < 3; ++i)
            m_Current[i] = Lerp(m_From[i], m_Delta[i], t);
        m_CurrentPitch = Lerp(m_FromPitch, m_PitchDelta, t);
        m_CurrentYaw = Lerp(m_FromYaw, m_YawDelta, t);
        ApplyPose();
        return 0;
    }
    SnapToEnd();
    return 6;
}

uint32_t cqFlyViewControl::OnSpecialRequest(const ssEvent& ev)
{
    // Each of the three requests ends the flight at its end pose at once.
    SnapToEnd();
    return (ev.wParam & 0xFFFF0000u) | 0x8001u;
}

uint32_t cqFlyViewControl::OnCommandRequest(const ssEvent& ev)
{
    SnapToEnd();
    return (ev.wParam & 0xFFFF0000u) | 0x8001u;
}

uint32_t cqFlyViewControl::OnFinishRequest(uint32_t code)
{
    SnapToEnd();
    return (code & 0xFFFF0000u) | 0x8001u;
}

// ---------------------------------------------------------------------------
// Zoom.

uint32_t cqZoomViewControl::OnStylusDown(const ssEvent& ev)
{
    TakeStylus(ev, m_StylusX, m_StylusY);
    return 0;
}

uint32_t cqZoomViewControl::OnStylusDrag(const ssEvent& ev)
{
    const int32_t y = StylusY(ev);
    if (cqView* view = GetView()) {
        // Dragging up gives a positive step, at 0x8000 per pixel. m_Distance copies whatever
        // distance the view ends at.
        view->Zoom((m_StylusY - y) * 0x8000);
        m_Distance = view->m_Distance;
    }
    TakeStylus(ev, m_StylusX, m_StylusY);
    return 0;
}

uint32_t cqZoomViewControl::OnStylusUp(const ssEvent&) { return (19u << 16) | 2u; }

uint32_t cqZoomViewControl::OnKeyDown(const ssEvent& ev)
{
    KeyHeldTime(ev.time);
    // Key 8 gives -0x10000 and key 9 gives 0x10000. Any other key calls Zoom with 0.
    const int32_t step = IsKey(ev.wParam, 8) ? -0x10000 : (IsKey(ev.wParam, 9) ? 0x10000 : 0);
    if (cqView* view = GetView()) {
        view->Zoom(step);
        m_Distance = view->m_Distance;
    }
    return 0;
}

uint32_t cqZoomViewControl::OnKeyUp(const ssEvent& ev)
{
    NoteKeyUp(ev.time);
    return 0;
}

// ---------------------------------------------------------------------------
// The game control's factories and calls for these children.

cqControl* cqNewAngleControl() { return new cqAngleControl; }
cqControl* cqNewEnglishControl() { return new cqEnglishControl; }
cqControl* cqNewMoveViewControl() { return new cqMoveViewControl; }
cqControl* cqNewBallInHandControl() { return new cqBallInHandControl; }
cqControl* cqNewMoveBallControl() { return new cqMoveBallControl; }
cqControl* cqNewZoomViewControl() { return new cqZoomViewControl; }
cqControl* cqNewFlyViewControl() { return new cqFlyViewControl; }

cqControl* cqNewCallPocketControl()
{
    auto* c = new cqCallPocketControl;
    // The hot spots are laid out at creation, with the stored screen size. Init lays them out
    // again once the display's size is known.
    c->Layout();
    return c;
}

int32_t cqZoomDistance(cqControl* zoom)
{
    auto* z = dynamic_cast<cqZoomViewControl*>(zoom);
    // When the control is not a zoom control, the fixed default distance 0x280000 is returned.
    return z ? z->m_Distance : 0x280000;
}

void cqSetZoomDistance(cqControl* zoom, int32_t distance)
{
    if (auto* z = dynamic_cast<cqZoomViewControl*>(zoom))
        z->m_Distance = distance;
}

void cqClearBallSelection(cqControl* control)
{
    // Both ball controls have their own m_Selected, and whichever one this is goes back to ball 0.
    if (auto* b = dynamic_cast<cqBallInHandControl*>(control))
        b->m_Selected = 0;
    else if (auto* m = dynamic_cast<cqMoveBallControl*>(control))
        m->m_Selected = 0;
}

void cqSetAnyBall(cqControl* moveBall, bool any)
{
    if (auto* m = dynamic_cast<cqMoveBallControl*>(moveBall))
        m->m_AnyBall = any ? 1 : 0;
}

void cqBeginFlight(cqControl* fly, const cqFlight& f)
{
    auto* c = dynamic_cast<cqFlyViewControl*>(fly);
    if (!c)
        return;
    // The offsets and distance are packed in the order that ApplyPose reads them back.
    const int32_t from[3] = {f.fromOffsetX, f.fromOffsetY, f.fromDistance};
    const int32_t to[3] = {f.toOffsetX, f.toOffsetY, f.toDistance};
    c->Begin(from, f.fromPitch, f.fromYaw, to, f.toPitch, f.toYaw, f.start, f.end);
}

int cqSelectedPocket(cqControl* callPocket)
{
    auto* c = dynamic_cast<cqCallPocketControl*>(callPocket);
    // 0 is returned when the control is not a call-pocket control.
    return c ? static_cast<int>(cqCallPocketControl::kPocketOf[c->m_Selected % 6]) : 0;
}

bool cqPocketMarker(cqControl* callPocket, int32_t& x, int32_t& y)
{
    auto* c = dynamic_cast<cqCallPocketControl*>(callPocket);
    if (c == nullptr)
        return false;
    // The hot spots are placed again first, so the marker follows the current camera.
    c->PlaceOnPockets();
    x = c->m_HotSpot[c->m_Selected % 6][0];
    y = c->m_HotSpot[c->m_Selected % 6][1];
    return true;
}

void cqStopMotion(cqControl* control)
{
    // Only a rotate-view control is stopped; any other control is left as it is.
    if (auto* r = dynamic_cast<cqRotateViewControl*>(control))
        r->StopMotion();
}
