// The computer opponent's visible moves: with ball in hand the cue ball
// slides to the chosen spot, the cue turns to the chosen aim, and a
// sequence of practice strokes ends in the stroke. Each move is a Begin
// that records the start and a Step, called once per frame, that sets the
// current value, reports it through the link interface and says when the
// move is done.
#include "pool/AiMath.h"
#include "pool/cqPool.h"

using namespace cqai;

namespace {

constexpr int32_t kHalfTurn = 0x20000;

// Eased fraction (16.16) of a move: 1 - (1 - u)^2 with u = elapsed / span.
int32_t Ease(uint32_t elapsed, uint32_t span) {
    if (elapsed >= span) return kOne;
    const int64_t rest = (int64_t(span - elapsed) << 8) / span;   // 256 (1 - u)
    return int32_t(kOne - rest * rest);
}

int32_t Lerp(int32_t start, int32_t change, int32_t f) {
    return int32_t(start + ((int64_t(change) * f) >> 16));
}

int32_t ShortWay(int32_t d) {
    d &= 0x3FFFF;
    if (d > kHalfTurn) d -= 0x40000;
    return d;
}

// The cue ball's way to its ball-in-hand spot: straight when no ball is in
// the way, else round the balls through one turning point beside the
// straight line (the nearest that leaves every point of the way clear and
// stays on the cloth). Points of the way are checked a quarter of a ball
// radius apart.
struct SlideWay {
    int32_t pt[3][2];
    int count = 0;
    int32_t length[2] = {0, 0};   // of each leg
};

bool LegClear(const cqPool& p, const int32_t a[2], const int32_t b[2]) {
    const int64_t dx = int64_t(b[0]) - a[0], dz = int64_t(b[1]) - a[1];
    const int n = int(Dist(a, b) / 0x4000) + 1;
    for (int i = 0; i <= n; ++i)
        if (p.PointOverlaps(int32_t(a[0] + dx * i / n), int32_t(a[1] + dz * i / n), 0)) return false;
    return true;
}

// False when no clear way was found.
bool PlanSlide(const cqPool& p, const int32_t from[2], const int32_t to[2], SlideWay& way) {
    way.pt[0][0] = from[0];
    way.pt[0][1] = from[1];
    if (LegClear(p, from, to)) {
        way.pt[1][0] = to[0];
        way.pt[1][1] = to[1];
        way.count = 2;
        way.length[0] = Dist(from, to);
        return true;
    }
    // Turning points on the perpendicular through the middle, nearest first.
    const int64_t dx = int64_t(to[0]) - from[0], dz = int64_t(to[1]) - from[1];
    const int64_t len = Dist(from, to);
    if (len == 0) return false;
    const int32_t mx = int32_t(from[0] + dx / 2), mz = int32_t(from[1] + dz / 2);
    const int32_t limX = p.m_HalfWidth - kOne, limZ = p.m_HalfLength - kOne;
    for (int k = 1; k <= 40; ++k) {
        for (int side = -1; side <= 1; side += 2) {
            const int64_t off = int64_t(side) * k * kOne;   // k ball radii aside
            const int32_t w[2] = {int32_t(mx - dz * off / len), int32_t(mz + dx * off / len)};
            if (w[0] < -limX || w[0] > limX || w[1] < -limZ || w[1] > limZ) continue;
            if (!LegClear(p, from, w) || !LegClear(p, w, to)) continue;
            way.pt[1][0] = w[0];
            way.pt[1][1] = w[1];
            way.pt[2][0] = to[0];
            way.pt[2][1] = to[1];
            way.count = 3;
            way.length[0] = Dist(from, w);
            way.length[1] = Dist(w, to);
            return true;
        }
    }
    return false;
}

// The point at distance s along the way.
void PointOnWay(const SlideWay& way, int64_t s, int32_t out[2]) {
    int leg = 0;
    while (leg + 2 < way.count && s > way.length[leg]) s -= way.length[leg++];
    const int32_t* a = way.pt[leg];
    const int32_t* b = way.pt[leg + 1];
    const int64_t l = way.length[leg];
    if (l <= 0 || s >= l) {
        out[0] = b[0];
        out[1] = b[1];
        return;
    }
    out[0] = int32_t(a[0] + (int64_t(b[0]) - a[0]) * s / l);
    out[1] = int32_t(a[1] + (int64_t(b[1]) - a[1]) * s / l);
}

}  // namespace

// Direction of a cue aim (dx, dz) in 1/0x40000 turns: the aim direction of
// angle a is (-sin a, -cos a), as the stick control and the game stream
// keep it.
uint32_t cqPool::AimAngleOf(int32_t dx, int32_t dz) {
    // Straight across the table the ratio has no value; the arc tangent
    // would take the zero as 1 and turn the cue round.
    if (dz == 0 && dx != 0) return dx < 0 ? 0x10000 : 0x30000;
    int64_t a = int64_t(ArcTanRatio(dx, dz)) * 400 / 628;
    if (dz > 0) a += dx <= 0 ? kHalfTurn : -kHalfTurn;
    return uint32_t(a) & 0x3FFFF;
}

// ---------------------------------------------------------------------------
// Cue-ball slide.

void cqPool::BeginBallSlide() {
    m_Ai.moveStart[0] = m_Layout[0].pos[0];
    m_Ai.moveStart[1] = m_Layout[0].pos[2];
    m_Ai.moveChange[0] = m_Ai.work.cueX - m_Ai.moveStart[0];
    m_Ai.moveChange[1] = m_Ai.work.cueZ - m_Ai.moveStart[1];
    m_Ai.moveTick = GetTicks();
}

int cqPool::StepBallSlide() { return SlideCueBall(3 * (GetTicks() - m_Ai.moveTick)); }

int cqPool::SlideCueBall(uint32_t elapsed) {
    cqBallLayout& cue = m_Layout[0];
    const int done = elapsed >= 512;
    if (done) {
        cue.pos[0] = m_Ai.work.cueX;
        cue.pos[2] = m_Ai.work.cueZ;
    } else {
        // The eased share of the way; the way goes round the balls on the
        // table, so the sliding ball is never drawn inside another. With no
        // clear way it waits where it is clear and lands at the end.
        const int32_t f = Ease(elapsed, 512);
        const int32_t from[2] = {m_Ai.moveStart[0], m_Ai.moveStart[1]};
        const int32_t to[2] = {m_Ai.work.cueX, m_Ai.work.cueZ};
        SlideWay way;
        int32_t at[2];
        if (PlanSlide(*this, from, to, way)) {
            PointOnWay(way, (int64_t(way.length[0]) + way.length[1]) * f >> 16, at);
        } else {
            at[0] = Lerp(m_Ai.moveStart[0], m_Ai.moveChange[0], f);
            at[1] = Lerp(m_Ai.moveStart[1], m_Ai.moveChange[1], f);
            if (PointOverlaps(at[0], at[1], 0)) {
                const bool shown = cue.state != cqStateOffTable && !PointOverlaps(cue.pos[0], cue.pos[2], 0);
                at[0] = shown ? cue.pos[0] : to[0];
                at[1] = shown ? cue.pos[2] : to[1];
            }
        }
        cue.pos[0] = at[0];
        cue.pos[2] = at[1];
    }
    cue.pos[1] = 0;
    cue.state = cqStateRest;
    cue.changed = 1;
    m_LayoutChanged = 1;
    SendLinkData(cqLinkCuePosition, cue.pos, 12);
    return done;
}

// The same slide in a loop of its own, a frame drawn at every step: the
// line-up's cue ball. Ends on the target even when no clock moves it there
// (no display, or frames that take no time).
void cqPool::AnimateBallSlide() {
    BeginBallSlide();
    if (!m_MatchDisplay) {
        SlideCueBall(512);
        return;
    }
    constexpr int kMaxStillFrames = 1000;
    uint32_t seen = GetTicks();
    int still = 0;
    while (!StepBallSlide()) {
        m_MatchDisplay->RenderFrame("AdvesaryMoveBall");
        m_MatchDisplay->WaitFrame();
        const uint32_t now = GetTicks();
        still = now == seen ? still + 1 : 0;
        seen = now;
        if (still >= kMaxStillFrames) {
            SlideCueBall(512);
            break;
        }
    }
    m_MatchDisplay->RenderFrame("AdvesaryMoveBallEnd");
}

// ---------------------------------------------------------------------------
// Cue swing.

void cqPool::BeginStickSwing() {
    m_Match.tip[0] = -m_Ai.work.englishX;
    m_Match.tip[1] = m_Ai.work.englishY;
    const int32_t start = int32_t(AimAngleOf(m_Undo.aimDir[0], m_Undo.aimDir[2]));
    const int32_t target = int32_t(AimAngleOf(-m_Ai.work.aimX, -m_Ai.work.aimZ));
    m_Ai.moveStart[0] = start;
    m_Ai.moveChange[0] = ShortWay(target - start);
    m_Ai.moveTick = GetTicks();
}

int cqPool::StepStickSwing() {
    const uint32_t elapsed = 3 * (GetTicks() - m_Ai.moveTick);
    if (elapsed < 512) {
        const int32_t angle = Lerp(m_Ai.moveStart[0], m_Ai.moveChange[0], Ease(elapsed, 512)) & 0x3FFFF;
        m_Match.aimAngle = uint32_t(angle);
        int32_t sc[2];
        SinCos(angle, sc);
        m_Match.aimDir[0] = -sc[0];
        m_Match.aimDir[1] = 0;
        m_Match.aimDir[2] = -sc[1];
        SendLinkData(cqLinkAimDirection, m_Match.aimDir, 12);
        return 0;
    }
    m_Match.elevation = m_Ai.work.elevation;
    m_Match.aimDir[0] = -m_Ai.work.aimX;
    m_Match.aimDir[1] = 0;
    m_Match.aimDir[2] = -m_Ai.work.aimZ;
    m_Match.aimAngle = uint32_t(m_Ai.moveStart[0] + m_Ai.moveChange[0]) & 0x3FFFF;
    SendLinkData(cqLinkAimDirection, m_Match.aimDir, 12);
    SendLinkData(cqLinkTipOffset, m_Match.tip, 8);
    SendLinkData(cqLinkElevation, &m_Match.elevation, 4);
    return 1;
}

// ---------------------------------------------------------------------------
// Practice strokes and the stroke. The draw-back goes 3.0 -> P + 1 -> 2.0
// -> P + 1 -> 1.0, each in about 341 ms, then from P + 1 to 1.0 over 15
// play ticks as the stroke itself (P = power / 16).

void cqPool::BeginPreStroke() {
    m_Ai.strokeP = m_Ai.work.power >> 4;
    m_Ai.moveStart[1] = 3 * kOne;
    m_Ai.moveChange[1] = m_Ai.strokeP - 2 * kOne;
    m_Ai.moveTick = GetTicks();
    m_PreStrokeStep = 0;
    m_Match.drawBack = 3 * kOne;
}

int cqPool::StepPreStroke() {
    const int32_t P1 = m_Ai.strokeP + kOne;
    if (m_PreStrokeStep >= 4) {
        const uint32_t t = GetPlayTicks() - m_Ai.strokeTicks;
        const int done = t >= 15;
        m_Match.drawBack = done ? kOne : int32_t(P1 + (int64_t(kOne - P1) * int32_t(t)) / 30);
        SendLinkData(cqLinkDrawBack, &m_Match.drawBack, 4);
        return done;
    }
    const uint32_t elapsed = (3 * (GetTicks() - m_Ai.moveTick)) / 2;
    m_Match.drawBack = Lerp(m_Ai.moveStart[1], m_Ai.moveChange[1], Ease(elapsed, 128));
    if (elapsed >= 128) {
        // The next leg: 1: to 2.0, 2: to P + 1, 3: to 1.0, 4: the stroke.
        static const int32_t kEnds[4] = {0, 2 * kOne, 0, kOne};
        const int next = m_PreStrokeStep + 1;
        const int32_t from = m_Match.drawBack;
        if (next < 4) {
            const int32_t to = (next == 2) ? P1 : kEnds[next];
            m_Ai.moveStart[1] = from;
            m_Ai.moveChange[1] = to - from;
            m_Ai.moveTick = GetTicks();
        } else {
            ResetPlayClock();
            m_Ai.strokeTicks = GetPlayTicks();
        }
        m_PreStrokeStep = uint8_t(next);
    }
    SendLinkData(cqLinkDrawBack, &m_Match.drawBack, 4);
    return 0;
}
