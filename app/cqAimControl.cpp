/*
 * Turns stylus drags and key holds into view orbits, cue-tip offsets, draw-back strokes and shots,
 * all written into m_Game's match state and the view from GetView. cqRotateViewControl only orbits
 * the view. On stylus down, cqAimControl decides whether the tip, the shaft or neither is grabbed.
 * A tip drag moves the tip offset inside a disc. A shaft drag records draw-back samples in a
 * 16-slot ring and shoots when an armed stroke comes forward. A drag anywhere else orbits the view
 * and rereads the aim from it. Keys do the same by hold time, and the stroke key shoots on
 * release. ResetShot, Activate and the AimAt methods set up each turn's camera and aim.
 */
#include "app/cqAimControl.h"

#include <cstdlib>

#include "app/cqMain.h"
#include "base/FixedMath.h"
#include "gfx/ssDisplayS16.h"
#include "pool/cqPool.h"
#include "app/cqGameControl.h"
#include "view/cqModel.h"
#include "view/cqView.h"

namespace {
// The cap on shot power; StrokeSpeed, Strike and the stroke key's release all clamp to it.
constexpr int32_t kMaxPower = 0x2800000;
// The cue is kept below a quarter turn upright: the strike and the view
// read the elevation as an angle of the turn, where 90 degrees of 1/768
// (0x10E00) would be past upright and strike backwards.
constexpr uint32_t kMaxElevation = 0xFFFF;

int32_t MaxI(int32_t a, int32_t b) { return a > b ? a : b; }

// The view's follow-elevation flag is set only for this one orbit and restored afterwards, so each
// caller chooses per move whether elevation is followed.
void OrbitBy(cqView* v, int32_t pitch, int32_t yaw, bool followElevation)
{
    if (v == nullptr)
        return;
    const int32_t d[3] = {pitch, yaw, 0};
    const uint8_t keep = v->m_FollowElevation;
    v->m_FollowElevation = followElevation ? 1 : 0;
    v->Orbit(d);
    v->m_FollowElevation = keep;
}

// Stroke sensitivity (0-10 in the preferences; 5 without an application).
uint32_t Sensitivity(const cqMain* app) { return app != nullptr ? app->m_Prefs.strokeSensitivity : 5; }
}  // namespace

// ---------------------------------------------------------------------------
// Rotate view.

void cqRotateViewControl::OrbitDrag(const ssEvent& ev)
{
    // The response grows with the square of the move and keeps its sign. Example: a drag of 3
    // pixels right and 3 down gives a yaw of 144 and a pitch of -36.
    const int32_t x = StylusX(ev), y = StylusY(ev);
    const int32_t dx = x - m_StylusX, dy = y - m_StylusY;
    OrbitBy(GetView(), -4 * dy * std::abs(dy), 16 * dx * std::abs(dx), false);
    m_StylusX = x;
    m_StylusY = y;
}

uint32_t cqRotateViewControl::OnStylusDrag(const ssEvent& ev)
{
    // A drag is ignored unless a stylus down came first.
    if (m_Pressed)
        OrbitDrag(ev);
    return 0;
}

uint32_t cqRotateViewControl::OnStylusDown(const ssEvent& ev)
{
    m_StylusX = StylusX(ev);
    m_StylusY = StylusY(ev);
    m_Pressed = 1;
    return 0;
}

uint32_t cqRotateViewControl::OnStylusUp(const ssEvent&)
{
    m_Pressed = 0;
    return 0;
}

bool cqRotateViewControl::RotateKeys(const ssEvent& ev)
{
    int yawDir = 0, pitchDir = 0;
    if (IsKey(ev.wParam, cqKeyRight))
        yawDir = 1;
    else if (IsKey(ev.wParam, cqKeyLeft))
        yawDir = -1;
    else if (IsKey(ev.wParam, cqKeyUp))
        pitchDir = 1;
    else if (IsKey(ev.wParam, cqKeyDown))
        pitchDir = -1;
    // The held time is read for every key, before the direction test.
    const uint32_t t = KeyHeldTime(ev.time);
    if (yawDir == 0 && pitchDir == 0)
        return false;
    // Example: after 600 held, the factor is 20 × 3 = 60, giving a yaw step of 540 or a pitch step
    // of 240. Below 30 the factor is 1. Elevation is followed only when the control has a game.
    const int32_t s = MaxI(1, static_cast<int32_t>(t / 30)) * MaxI(1, static_cast<int32_t>(t / 200));
    OrbitBy(GetView(), 4 * s * pitchDir, 9 * s * yawDir, m_Game != nullptr);
    return true;
}

uint32_t cqRotateViewControl::OnKeyDown(const ssEvent& ev)
{
    RotateKeys(ev);
    return 0;
}

uint32_t cqRotateViewControl::OnKeyUp(const ssEvent& ev)
{
    NoteKeyUp(ev.time);
    return 0;
}

void cqRotateViewControl::StopMotion()
{
    // Hands the view a zero target and drops any press, so an orbit drag under way stops.
    m_TargetScratch[0] = m_TargetScratch[1] = m_TargetScratch[2] = 0;
    if (cqView* v = GetView())
        v->SetTarget(m_TargetScratch);
    m_Pressed = 0;
}

// ---------------------------------------------------------------------------
// Aim: helpers.

int32_t cqAimControl::ClampTip(int32_t v, int32_t other)
{
    // Keeps v inside a disc of radius 0xC000 less 16. Example: with other at 0 the limit is 49152
    // - 16 = 49136; once other squared reaches 0x90000000, the limit is 0.
    const int64_t o = other;
    const int64_t rest = 0x90000000LL - o * o;
    const int32_t limit = rest > 0 ? static_cast<int32_t>(Sqrt64(static_cast<uint64_t>(rest))) - 16 : 0;
    if (v > limit)
        return limit;
    if (v < -limit)
        return -limit;
    return v;
}

int32_t cqAimControl::TipDepth(int32_t x, int32_t y)
{
    // The height above (x, y) of a sphere of radius 0x10000: 0x10000 at the centre, falling to 0
    // at the rim and beyond it.
    const int64_t rest = 0x100000000LL - static_cast<int64_t>(x) * x - static_cast<int64_t>(y) * y;
    return rest > 0 ? static_cast<int32_t>(Sqrt64(static_cast<uint64_t>(rest))) : 0;
}

int32_t cqAimControl::StrokeSpeed(int32_t deltaValue, uint32_t deltaTime, uint32_t sensitivity)
{
    // A time span of zero counts as the fastest possible stroke.
    if (deltaTime == 0)
        return kMaxPower;
    // The value per time unit is scaled by 65536/600 and then by the sensitivity. Example: a delta
    // of 0x60000 over 40 with sensitivity 5 gives 1073741 × 5 = 5368709, below the cap. A negative
    // delta gives 0.
    const int64_t v = (static_cast<int64_t>(deltaValue) << 16) / (static_cast<int64_t>(deltaTime) * 600);
    const int64_t speed = v * sensitivity;
    if (speed > kMaxPower)
        return kMaxPower;
    if (speed < 0)
        return 0;
    return static_cast<int32_t>(speed);
}

void cqAimControl::SetAimDirection(bool normalise)
{
    if (m_Game == nullptr)
        return;
    cqMatchState& m = m_Game->m_Match;
    int32_t sc[2];
    // The direction lies in the XZ plane, built from the sine and cosine of 0x30000 minus the aim
    // angle. Strike asks for it unnormalised; the aim paths here ask for it normalised.
    SinCos(static_cast<int32_t>(0x30000u - m.aimAngle), sc);
    m.aimDir[0] = sc[1];
    m.aimDir[1] = 0;
    m.aimDir[2] = sc[0];
    if (normalise)
        NormalizeXZ(m.aimDir);
}

void cqAimControl::SetStickTexture(int index)
{
    if (m_Game != nullptr && m_Game->m_CueModel != nullptr)
        m_Game->m_CueModel->m_TextureIndex = static_cast<uint32_t>(index);
}

void cqAimControl::SetStickOnly(bool on)
{
    if (cqView* v = GetView())
        v->m_StickOnly = on ? 1 : 0;
}

void cqAimControl::NoteStrokeMove()
{
    if (cqView* v = GetView())
        v->m_Dirty = 1;
    // From the second move on, the view switches to the stick only; ReleaseStroke and Strike set
    // the count back to 0.
    ++m_MoveCount;
    if (m_MoveCount > 1)
        SetStickOnly(true);
}

void cqAimControl::StoreSample(int32_t value, uint32_t time)
{
    // m_SampleIndex is the next slot to write. Once 16 samples are held, the count stays at 16 and
    // the oldest slots are overwritten.
    const uint32_t slot = m_SampleIndex & 15u;
    m_SampleValue[slot] = value;
    m_SampleTime[slot] = time;
    m_SampleIndex = (m_SampleIndex + 1) & 15u;
    if (m_SampleCount < 16)
        ++m_SampleCount;
}

void cqAimControl::ClearSamples()
{
    // A fresh ring: a stroke never reads the samples of an older one.
    for (int i = 0; i < 16; ++i) {
        m_SampleValue[i] = m_GrabBase;
        m_SampleTime[i] = 0;
    }
    m_SampleIndex = 0;
    m_SampleCount = 0;
}

void cqAimControl::GetStrokeDelta(int32_t& value, uint32_t& time) const
{
    // Two samples back; a stroke of fewer samples reads its first one.
    const uint32_t back = m_SampleCount >= 3 ? 3u : (m_SampleCount == 2 ? 2u : 1u);
    // Example: with m_SampleIndex 5 and at least three samples, newest is slot 4 and older is slot
    // 2. With two samples, older is the first one; with one sample, both are the same slot and the
    // delta is 0 over 0. The value delta is older minus newest, so it is positive while the value
    // is falling.
    const uint32_t newest = (m_SampleIndex + 15u) & 15u, older = (m_SampleIndex + 16u - back) & 15u;
    value = m_SampleValue[older] - m_SampleValue[newest];
    time = m_SampleTime[newest] - m_SampleTime[older];
}

void cqAimControl::ReleaseStroke()
{
    // Ends any grab and sets the draw-back back to m_GrabBase, the stick texture to 0 and the view
    // back to the full scene.
    SetStickTexture(0);
    m_Armed = 0;
    m_StrokeFinished = 1;
    m_ShaftGrabbed = 0;
    m_TipGrabbed = 0;
    m_Pressed = 0;
    if (cqView* v = GetView()) {
        v->m_Dirty = 1;
        v->m_Changed = 1;
    }
    if (m_Game != nullptr)
        m_Game->m_Match.drawBack = m_GrabBase;
    SetStickOnly(false);
    m_MoveCount = 0;
}

void cqAimControl::SetCueTargetFromBall()
{
    if (m_Game == nullptr)
        return;
    const int32_t* c = m_Game->m_Layout[0].pos;
    // The cue target is the cue ball's position with x and z negated, at height m_TargetHeight.
    m_CueTarget[0] = -c[0];
    m_CueTarget[1] = m_TargetHeight;
    m_CueTarget[2] = -c[2];
}

// ---------------------------------------------------------------------------
// Grab areas.

void cqAimControl::UpdateGrabAreas()
{
    const cqModel* stick = m_Game != nullptr ? m_Game->m_CueModel : nullptr;
    // Without at least 9 parts, the quads and the stale flag are left as they are, so the next hit
    // test tries again.
    if (stick == nullptr || stick->m_Parts.size() < 9)
        return;
    auto vertex = [&](size_t part, uint32_t n) -> ssVertex {
        const cqModelPart& p = stick->m_Parts[part];
        // A vertex index past a part's count, or a part with no vertices, reads as a zeroed
        // vertex.
        return n < p.vertexCount && p.vertices != nullptr ? p.vertices[n] : ssVertex{};
    };
    // The shaft area spans vertices 2 and 6 of parts 2 and 8; the tip area spans vertices 3 and 5
    // of parts 0 and 2.
    m_ShaftQuad[0] = vertex(2, 2);
    m_ShaftQuad[1] = vertex(2, 6);
    m_ShaftQuad[2] = vertex(8, 6);
    m_ShaftQuad[3] = vertex(8, 2);
    m_TipQuad[0] = vertex(0, 3);
    m_TipQuad[1] = vertex(0, 5);
    m_TipQuad[2] = vertex(2, 5);
    m_TipQuad[3] = vertex(2, 3);
    m_GrabAreasStale = 0;
}

bool cqAimControl::HitQuad(const ssVertex* quad, int32_t x, int32_t y)
{
    // Grab areas that ResetShot marked stale are rebuilt here, before the test.
    if (m_GrabAreasStale)
        UpdateGrabAreas();
    const cqModel* stick = m_Game != nullptr ? m_Game->m_CueModel : nullptr;
    if (stick == nullptr || m_Display == nullptr)
        return false;
    // The stick's transform as the scene last placed it, then the view and
    // the projection.
    ssMatrix worldView, full;
    m_Display->MatrixMultiply(&worldView, &stick->m_Matrix, &m_Display->m_Transforms[ssTransformView]);
    m_Display->MatrixMultiply(&full, &worldView, &m_Display->m_Transforms[ssTransformProjection]);
    int count = 0;
    for (int i = 0; i < 4; ++i) {
        const int32_t pt[3] = {quad[i].x, quad[i].y, quad[i].z};
        int32_t sx = 0, sy = 0, depth = 0;
        int64_t key = 0;
        // A corner that fails to project is skipped, and any skip leaves fewer than four corners,
        // which means no hit.
        if (!m_Game->ProjectPoint(pt, &sx, &sy, &depth, &key, full.m))
            continue;
        // The projected coordinates are 16.16 fixed point; their integer parts go through
        // FrameToScreen before the compare.
        int32_t px = sx >> 16, py = sy >> 16;
        FrameToScreen(m_Display, px, py);
        m_Projected[count][0] = px;
        m_Projected[count][1] = py;
        ++count;
    }
    if (count < 4)
        return false;
    int32_t minX = m_Projected[0][0], maxX = minX, minY = m_Projected[0][1], maxY = minY;
    for (int i = 1; i < 4; ++i) {
        minX = std::min(minX, m_Projected[i][0]);
        maxX = std::max(maxX, m_Projected[i][0]);
        minY = std::min(minY, m_Projected[i][1]);
        maxY = std::max(maxY, m_Projected[i][1]);
    }
    // The test uses the bounding box of the projected corners, widened by 3 pixels each way, not
    // the quad itself.
    return x >= minX - 3 && x <= maxX + 3 && y >= minY - 3 && y <= maxY + 3;
}

bool cqAimControl::HitShaftArea(int32_t x, int32_t y) { return HitQuad(m_ShaftQuad, x, y); }
bool cqAimControl::HitTipArea(int32_t x, int32_t y) { return HitQuad(m_TipQuad, x, y); }

// ---------------------------------------------------------------------------
// Stylus.

uint32_t cqAimControl::OnStylusDown(const ssEvent& ev)
{
    if (m_Game == nullptr)
        return 0;
    cqMatchState& m = m_Game->m_Match;
    m.m_ResultKind = 0;
    m_Pressed = 1;
    m_StylusX = StylusX(ev);
    m_StylusY = StylusY(ev);
    m_ShaftGrabbed = 0;
    // The tip takes precedence, and the shaft is tested only when the tip is missed. Every press
    // sets drawBack to 0x20000 and strokeParam to 0x1000, but only a shaft grab takes that 0x20000
    // as its grab base.
    m_TipGrabbed = HitTipArea(m_StylusX, m_StylusY) ? 1 : 0;
    if (!m_TipGrabbed)
        m_ShaftGrabbed = HitShaftArea(m_StylusX, m_StylusY) ? 1 : 0;
    m_StrokeFinished = 0;
    m.drawBack = 0x20000;
    m.strokeParam = 0x1000;
    if (m_ShaftGrabbed) {
        SetStickTexture(1);
        m_GrabBase = m.drawBack;
    } else if (m_TipGrabbed) {
        SetStickTexture(2);
    }
    m_Game->m_Scene.shaftGrabbed = m_ShaftGrabbed;
    if (cqView* v = GetView()) {
        v->m_Dirty = 1;
        v->m_Changed = 1;
    }
    m_Armed = 0;
    // The ring is cleared after m_GrabBase is set, so its slots start at this press's base.
    ClearSamples();
    return 0;
}

uint32_t cqAimControl::OnStylusDrag(const ssEvent& ev)
{
    if (m_Game == nullptr)
        return 0;
    // A drag with no recorded down starts from this point instead.
    if (!m_Pressed) {
        m_Pressed = 1;
        m_StylusX = StylusX(ev);
        m_StylusY = StylusY(ev);
    }
    cqMatchState& m = m_Game->m_Match;
    const int32_t x = StylusX(ev), y = StylusY(ev);
    cqView* v = GetView();
    if (m_TipGrabbed) {
        // The tip offset follows the stylus's distance from where it went down, times 2048; moving
        // left gives a positive x. The x is clamped against the old tip[1], and y against the new
        // x.
        int32_t tx = ClampTip((m_StylusX - x) * 2048, m.tip[1]);
        int32_t ty = ClampTip((y - m_StylusY) * 2048, tx);
        const int32_t depth = TipDepth(tx, ty);
        // Beyond a depth of 0x8000, both values are scaled by 0x8000/depth. Example: at tx 0x4000
        // and ty 0 the depth is about 63454, and tx becomes about 0x210C.
        if (depth > 0x8000) {
            const int64_t scale = 0x80000000LL / depth;
            tx = static_cast<int32_t>(tx * scale >> 16);
            ty = static_cast<int32_t>(ty * scale >> 16);
        }
        m.tip[0] = tx;
        m.tip[1] = ty;
        // strokeParam takes the tip's depth, and the draw-back is raised to at least 0x8000 above
        // it.
        m.strokeParam = static_cast<uint32_t>(TipDepth(tx, ty));
        m.drawBack = std::max<int32_t>(m.drawBack, static_cast<int32_t>(m.strokeParam) + 0x8000);
        if (v != nullptr) {
            v->m_Dirty = 1;
            v->m_Changed = 1;
        }
        return 0;
    }
    if (m_ShaftGrabbed) {
        NoteStrokeMove();
        if (m_StrokeFinished)
            return 0;
        // The pull is measured from the stylus-down point, not the last drag. Example: with
        // sensitivity 5, a drag 20 pixels down gives a pull of -50 and a value 0x32000 above the
        // base, past the 0x20000 that arms. At 12 pixels the value is 0x1E000 above the base, and
        // the draw-back stays at the base.
        const int32_t pull = static_cast<int32_t>(Sensitivity(m_App)) * (m_StylusY - y) / 2;
        const int32_t value = m_GrabBase - pull * 0x1000;
        StoreSample(value, ev.time);
        m.drawBack = value;
        if (value > m_GrabBase + 0x20000) {
            m_Armed = 1;
        } else if (!m_Armed) {
            m.drawBack = m_GrabBase;
        } else {
            // Once armed, a sample at or below the arming line ends the stroke: it shoots if the
            // value has been falling, and otherwise the stroke is let go.
            if (EndArmedStroke())
                return cqCtlShotTaken;
            ReleaseStroke();
        }
        return 0;
    }
    // Neither: aim by orbiting the view.
    if (v != nullptr) {
        const int32_t dx = x - m_StylusX, dy = y - m_StylusY;
        OrbitBy(v, -4 * dy * std::abs(dy), 16 * dx * std::abs(dx), true);
        m_StylusX = x;
        m_StylusY = y;
        // An aim drag rereads the aim angle and pitch from the orbited view.
        m.aimAngle = static_cast<uint32_t>(v->m_Yaw);
        m_Pitch = v->m_Pitch;
        SetAimDirection(true);
    }
    return 0;
}

uint32_t cqAimControl::OnStylusUp(const ssEvent& ev)
{
    if (!m_Pressed || m_Game == nullptr)
        return 0;
    cqMatchState& m = m_Game->m_Match;
    if (cqView* v = GetView())
        v->m_Dirty = 1;
    ++m_MoveCount;
    if (m_MoveCount > 1)
        SetStickOnly(true);
    if (m_ShaftGrabbed && !m_StrokeFinished) {
        // The final sample uses 0x6000 per pixel from the down point and ignores sensitivity.
        // Example: 10 pixels down puts it 0x3C000 above the base.
        const int32_t value = (StylusY(ev) - m_StylusY) * 0x6000 + m_GrabBase;
        StoreSample(value, ev.time);
        m.drawBack = value;
        // A stroke that is unarmed, refused or still pulling back falls through to ReleaseStroke.
        if (m_Armed && EndArmedStroke())
            return cqCtlShotTaken;
    }
    ReleaseStroke();
    return 0;
}

// ---------------------------------------------------------------------------
// Shooting.

bool cqAimControl::StrokeRefused() const
{
    // While a shot or its rewind plays, the root takes no new shot; the
    // undo copy and the cue controls are left as they are.
    const auto* root = dynamic_cast<const cqGameControl*>(m_Parent);
    return root != nullptr && root->m_ShotPhase;
}

bool cqAimControl::StrokeKeyHeldOver() const
{
    const auto* root = dynamic_cast<const cqGameControl*>(m_Parent);
    return root != nullptr && root->StrokeKeyHeldOver();
}

void cqAimControl::CancelStroke()
{
    if (m_ShaftGrabbed || m_TipGrabbed)
        ReleaseStroke();
    m_Pressed = 0;
}

bool cqAimControl::EndArmedStroke()
{
    if (StrokeRefused())
        return false;
    // SaveUndo runs before the direction is read, so a stroke that aborts below has already stored
    // the undo copy.
    m_Game->SaveUndo();
    int32_t dv;
    uint32_t dt;
    GetStrokeDelta(dv, dt);
    if (dv < 0)
        return false;   // still pulling back: the stroke aborts
    StrokeShoot(StrokeSpeed(dv, dt, Sensitivity(m_App)));
    return true;
}

void cqAimControl::Strike(int32_t power)
{
    cqMatchState& m = m_Game->m_Match;
    // The aim is taken from the view's yaw, wrapped into 0..0x3FFFF. Setting m_StrokeFinished
    // stops later shaft drags from taking samples.
    if (cqView* v = GetView())
        m.aimAngle = static_cast<uint32_t>(v->m_Yaw) & 0x3FFFFu;
    SetAimDirection(false);
    m.power = std::min(power, kMaxPower);
    m_Game->SetTimeScale(0);
    m.m_ResultKind = 0;
    m.drawBack = m_GrabBase;
    m_StrokeFinished = 1;
    ShowStick(false);
    m_Game->BeginShotLog();
    m_MoveCount = 0;
}

void cqAimControl::StrokeShoot(int32_t speed)
{
    if (m_Game == nullptr)
        return;
    Strike(speed);
    // After Strike, the grab and arming are cleared and the stick texture and full view restored;
    // m_StrokeFinished stays set.
    m_ShaftGrabbed = 0;
    m_TipGrabbed = 0;
    m_Pressed = 0;
    m_Armed = 0;
    m_Game->m_Scene.shaftGrabbed = 0;
    SetStickTexture(0);
    SetStickOnly(false);
}

bool cqAimControl::Shoot(int32_t power)
{
    // The power is used as given, with no stroke samples. Like a stroke, it is refused while a
    // shot plays, and the undo copy is taken before striking.
    if (m_Game == nullptr || StrokeRefused())
        return false;
    m_Game->SaveUndo();
    Strike(power);
    return true;
}

// ---------------------------------------------------------------------------
// Keys.

void cqAimControl::TipKey(int xDir, int yDir, uint32_t held)
{
    cqMatchState& m = m_Game->m_Match;
    // Example: held 200, k is 4 and each axis moves by 400 per event, against its direction's
    // sign. Each axis is clamped against the other's current value.
    const int32_t k = MaxI(1, static_cast<int32_t>(held / 50));
    m.tip[0] = ClampTip(m.tip[0] - 100 * k * xDir, m.tip[1]);
    m.tip[1] = ClampTip(m.tip[1] - 100 * k * yDir, m.tip[0]);
    m.strokeParam = static_cast<uint32_t>(TipDepth(m.tip[0], m.tip[1]));
    m.drawBack = std::max<int32_t>(m.drawBack, static_cast<int32_t>(m.strokeParam) + 0x8000);
}

uint32_t cqAimControl::OnKeyDown(const ssEvent& ev)
{
    if (m_Game == nullptr)
        return 0;
    const uint32_t vk = ev.wParam;
    // The menu key acts on its release; the verdict it may act on (a
    // miscall) stays up.
    if (IsKey(vk, cqKeyMenu))
        return 0;
    cqMatchState& m = m_Game->m_Match;
    m.m_ResultKind = 0;
    cqView* v = GetView();
    if (IsKey(vk, cqKeyStroke)) {
        const uint32_t t = KeyHeldTime(ev.time);
        // While the root reports StrokeKeyHeldOver, the stroke key does nothing more.
        if (StrokeKeyHeldOver())
            return 0;
        if (!m_ShaftGrabbed) {
            // A fresh grab by key starts from the resting draw-back.
            m_StrokeFinished = 0;
            m_GrabBase = m.drawBack;
            ClearSamples();
        }
        m_ShaftGrabbed = 1;
        m_Game->m_Scene.shaftGrabbed = 1;
        if (v != nullptr) {
            v->m_Dirty = 1;
            v->m_Changed = 1;
        }
        ++m_MoveCount;
        if (m_MoveCount > 1)
            SetStickOnly(true);
        // The draw-back grows by 800 per event times a fifteenth of the hold time, at least once;
        // a hold of 150 adds 8000. It arms at 0x14000 above the base, lower than the stylus's
        // 0x20000.
        m.drawBack += 800 * MaxI(1, static_cast<int32_t>(t / 15));
        if (m.drawBack > m_GrabBase + 0x14000)
            m_Armed = 1;
        return 0;
    }
    if (IsKey(vk, cqKeyZoomIn) || IsKey(vk, cqKeyZoomOut)) {
        KeyHeldTime(ev.time);
        if (v != nullptr) {
            const uint8_t keep = v->m_FollowElevation;
            v->m_FollowElevation = 1;
            // Zoom in is a step of -0x10000 and zoom out +0x10000, with elevation followed. The
            // resulting distance is kept for PlaceCamera.
            v->Zoom(IsKey(vk, cqKeyZoomIn) ? -0x10000 : 0x10000);
            v->m_FollowElevation = keep;
            m_Distance = v->m_Distance;
        }
        return 0;
    }
    if (IsKey(vk, cqKeyRaiseButt) || IsKey(vk, cqKeyLowerButt)) {
        const uint32_t t = KeyHeldTime(ev.time);
        // The step is 100 times a fortieth of the hold time, at least 100, and the result is
        // clamped to 0..kMaxElevation.
        const int64_t step = 100LL * MaxI(1, static_cast<int32_t>(t / 40));
        int64_t e = static_cast<int64_t>(m.elevation) + (IsKey(vk, cqKeyRaiseButt) ? step : -step);
        e = e < 0 ? 0 : (e > kMaxElevation ? kMaxElevation : e);
        m.elevation = static_cast<uint32_t>(e);
        if (v != nullptr) {
            v->m_Dirty = 1;
            v->m_Changed = 1;
        }
        OrbitBy(v, 0, 0, true);
        return 0;
    }
    // Each English key moves the tip along one axis. When none is pressed, both stay 0 and the key
    // goes on to the arrows.
    const int x = IsKey(vk, cqKeyEnglishRight) ? 1 : IsKey(vk, cqKeyEnglishLeft) ? -1 : 0;
    const int y = IsKey(vk, cqKeyEnglishUp) ? 1 : IsKey(vk, cqKeyEnglishDown) ? -1 : 0;
    if (x != 0 || y != 0) {
        TipKey(x, y, KeyHeldTime(ev.time));
        return 0;
    }
    // The arrow keys turn the view, and the aim then follows its yaw, wrapped into 0..0x3FFFF.
    if (RotateKeys(ev) && v != nullptr) {
        m.aimAngle = static_cast<uint32_t>(v->m_Yaw) & 0x3FFFFu;
        m_Pitch = v->m_Pitch;
        SetAimDirection(true);
    }
    return 0;
}

uint32_t cqAimControl::OnKeyUp(const ssEvent& ev)
{
    NoteKeyUp(ev.time);
    // Only the stroke key's release strikes; another key let go while it
    // is held (an arrow correcting the aim) leaves the stroke as it is.
    if (!m_ShaftGrabbed || m_Game == nullptr || !IsKey(ev.wParam, cqKeyStroke))
        return 0;
    // The speed is the draw-back times 8, capped. Example: a draw-back of 0x30000 strikes at
    // 0x180000, and the cap is reached from 0x500000.
    if (m_Armed && !StrokeRefused() && !StrokeKeyHeldOver()) {
        m_Game->SaveUndo();
        const int64_t speed = static_cast<int64_t>(m_Game->m_Match.drawBack) * 8;
        StrokeShoot(static_cast<int32_t>(speed > kMaxPower ? kMaxPower : speed));
        ReleaseStroke();
        return cqCtlShotTaken;
    }
    // When the stroke is unarmed, refused or held over, the release only ends the grab.
    ReleaseStroke();
    return 0;
}

// ---------------------------------------------------------------------------
// Turn set-up.

void cqAimControl::PlaceCamera(bool followElevation)
{
    // The view is rebuilt from the cue target, the match's aim angle and the kept pitch and
    // distance, with both offsets cleared.
    SetCueTargetFromBall();
    cqView* v = GetView();
    if (v == nullptr)
        return;
    for (int i = 0; i < 3; ++i)
        v->m_Target[i] = m_CueTarget[i];
    v->m_Yaw = static_cast<int32_t>(m_Game->m_Match.aimAngle);
    v->m_Pitch = m_Pitch;
    v->m_Distance = m_Distance;
    v->m_OffsetX = 0;
    v->m_OffsetY = 0;
    v->Rebuild(followElevation);
    v->m_Dirty = 1;
    v->m_Changed = 1;
}

void cqAimControl::ResetShot(bool full)
{
    if (m_Game == nullptr)
        return;
    cqMatchState& m = m_Game->m_Match;
    PlaceCamera(true);
    m_StrokeFinished = 1;
    m_ShaftGrabbed = 0;
    m_TipGrabbed = 0;
    m_Pressed = 0;
    m_Armed = 0;
    m_Game->m_Scene.shaftGrabbed = 0;
    ShowStick(true);
    m_KeyUpTime = 1;
    m_KeyPressStart = 0;
    m.drawBack = m_GrabBase;
    SetAimDirection(true);
    m_Game->PlaceStick();
    // Only a full reset centres the tip offset; otherwise the current offset is kept.
    if (full) {
        m.tip[0] = 0;
        m.tip[1] = 0;
    }
    // The areas are marked stale after PlaceStick, so the next hit test rebuilds them.
    m_GrabAreasStale = 1;
}

void cqAimControl::Activate()
{
    if (m_Game == nullptr)
        return;
    PlaceCamera(false);
    if (cqView* v = GetView()) {
        // After placement, the aim yaw and pitch are copied back from the view.
        m_AimYaw = v->m_Yaw;
        m_Pitch = v->m_Pitch;
    }
    m_ShaftGrabbed = 0;
    m_StrokeFinished = 1;
    m_Pressed = 0;
    ShowStick(true);
}

void cqAimControl::AimAtCurrent()
{
    if (m_Game == nullptr)
        return;
    SetCueTargetFromBall();
    m_AimYaw = static_cast<int32_t>(m_Game->m_Match.aimAngle);
}

void cqAimControl::AimAtBall(int ball)
{
    const int32_t* c = m_Game->m_Layout[0].pos;
    const int32_t* b = m_Game->m_Layout[ball].pos;
    const int32_t dx = c[0] - b[0], dz = c[2] - b[2];
    // ArcTanRatio's result is scaled by 400/628, then shifted by 0x20000 when dz > 0 and wrapped
    // into 0..0x3FFFF. The same angle goes to m_AimYaw and the match's aim.
    int32_t angle = static_cast<int32_t>(static_cast<int64_t>(ArcTanRatio(dx, dz)) * 400 / 628);
    if (dz > 0)
        angle += dx >= 0 ? 0x20000 : -0x20000;
    angle &= 0x3FFFF;
    m_AimYaw = angle;
    m_Game->m_Match.aimAngle = static_cast<uint32_t>(angle);
}

void cqAimControl::AimAtFirstBall()
{
    if (m_Game == nullptr)
        return;
    SetCueTargetFromBall();
    for (int b = 1; b <= 15; ++b) {
        // Balls 1 to 15 are tried in order, skipping any whose state is 16. With none left, the
        // aim stays unchanged, though the cue target has already been set.
        if (m_Game->m_Layout[b].state != 16) {
            AimAtBall(b);
            return;
        }
    }
}

void cqAimControl::AimAtNearestBall()
{
    if (m_Game == nullptr)
        return;
    SetCueTargetFromBall();
    int first = 1, last = 15, best = 0;
    // On game type 2 with a group chosen, the range is 1 to 7 when m_Group equals m_Player + 1 and
    // 9 to 15 otherwise. A cleared group presets 8, which stays the choice when no ball in the
    // range qualifies. With no group chosen, all fifteen balls are searched.
    if (m_Game->m_GameType == 2) {
        const bool solids = m_Game->m_Match.m_Group == m_Game->m_Match.m_Player + 1;
        first = solids ? 1 : 9;
        last = solids ? 7 : 15;
        if (m_Game->m_Match.m_Group != 0 && m_Game->IsGroupCleared())
            best = 8;
        if (m_Game->m_Match.m_Group == 0) {
            first = 1;
            last = 15;
        }
    }
    // On an open 8-Ball table the 8 is no one's ball: never lined up while
    // another is on the table.
    const int skip = m_Game->m_GameType == 2 && m_Game->m_Match.m_Group == 0 ? 8 : 0;
    const int32_t* c = m_Game->m_Layout[0].pos;
    uint64_t bestDist = UINT64_MAX;
    for (int b = first; b <= last; ++b) {
        if (m_Game->m_Layout[b].state == 16 || b == skip)
            continue;
        const int64_t dx = c[0] - m_Game->m_Layout[b].pos[0], dz = c[2] - m_Game->m_Layout[b].pos[2];
        // Distances are squared in 64 bits. The strict less-than keeps the lower-numbered ball on
        // a tie, and a best of 0 leaves the aim as it was.
        const uint64_t d = static_cast<uint64_t>(dx * dx + dz * dz);
        if (d < bestDist) {
            bestDist = d;
            best = b;
        }
    }
    if (best != 0)
        AimAtBall(best);
}
