// The children of the game control and its bar and overlay, driven through
// the game control by real stylus and key events: flight, zoom, move view,
// ball in hand, move ball, call pocket, cue angle, English, tracking lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "base/FixedMath.h"
#include "platform/Platform.h"
#include "tests/view/MatchRig.h"
#include "ui/ssControls.h"
#include "ui/ssScrollBar.h"
#include "app/cqAimControl.h"
#include "view/cqBallSprite.h"
#include "app/cqTrackingControl.h"
#include "app/cqViewControls.h"

namespace {

// Distance between two balls' centres (16.16).
int64_t Gap(const cqPool& p, int a, int b)
{
    const int64_t dx = p.m_Layout[a].pos[0] - p.m_Layout[b].pos[0];
    const int64_t dz = p.m_Layout[a].pos[2] - p.m_Layout[b].pos[2];
    return static_cast<int64_t>(Sqrt64(static_cast<uint64_t>(dx * dx + dz * dz)));
}

}  // namespace

TEST(MatchControls, FirstFlightLandsOnTheAimingView)
{
    MatchRig m;
    ASSERT_TRUE(m.Open());
    ASSERT_TRUE(m.ReachAim());
    // The flight ends on the shooter's distance and pitch and the aim yaw.
    const cqView& v = m.scene.view;
    EXPECT_EQ(v.m_Distance, m.root->m_TurnDistance[0]);
    EXPECT_EQ(v.m_Pitch, m.root->m_TurnPitch[0]);
    EXPECT_EQ(v.m_Yaw & 0x3FFFF, m.root->m_Aim->m_AimYaw & 0x3FFFF);
    EXPECT_EQ(v.m_OffsetX, 0);
    EXPECT_EQ(v.m_OffsetY, 0);
}

TEST(MatchControls, FlightTurnsTheShortWayAndAFinishSnapsForGood)
{
    cqFlyViewControl fly;
    struct Case {
        int32_t from, to, delta;
    } cases[] = {{0x3F000, 0x1000, 0x2000}, {0x1000, 0x3F000, -0x2000}, {0, 0x20000, 0x20000},
                 {0x7F000, 0x1000, 0x2000}};   // an unwrapped start turns the short way too
    const int32_t pose[3] = {0, 0, 0x280000};
    for (const Case& c : cases) {
        fly.Begin(pose, 0, c.from, pose, 0, c.to, 0, 1000);
        EXPECT_EQ(fly.m_YawDelta, c.delta) << std::hex << c.from << " " << c.to;
    }
    // Half-way: the mean pose.
    MatchRig m;
    ASSERT_TRUE(m.Open());
    ASSERT_TRUE(m.ReachAim());
    auto* f = dynamic_cast<cqFlyViewControl*>(m.root->m_Fly);
    ASSERT_NE(f, nullptr);
    const int32_t from[3] = {0, 0, 0x200000}, to[3] = {0x10000, 0, 0x400000};
    const uint32_t now = m.t;
    f->Begin(from, -2000, 0, to, -4000, 0x10000, now, now + 1000);
    m.scene.clock.now = now + 500;
    EXPECT_EQ(f->Update(ssEvent{0, 0, 0, now + 500}), 0u);
    EXPECT_EQ(m.scene.view.m_Distance, 0x300000);
    EXPECT_EQ(m.scene.view.m_Pitch, -3000);
    EXPECT_EQ(m.scene.view.m_Yaw, 0x8000);
    // A finish request shows the end pose and acknowledges at once; the
    // flight then stays landed (no jump back to the clock's pose).
    EXPECT_EQ(f->HandleEvent(ssEvent{0x8001, 11u << 16, 0, now + 500}), (11u << 16) | 0x8001);
    EXPECT_EQ(m.scene.view.m_Distance, 0x400000);
    EXPECT_EQ(f->Update(ssEvent{0, 0, 0, now + 600}), 6u);
    EXPECT_EQ(m.scene.view.m_Distance, 0x400000);
    // A flight already over ends at its first update.
    f->Begin(from, 0, 0, to, 0, 0, now - 2000, now - 1000);
    EXPECT_EQ(f->Update(ssEvent{0, 0, 0, now}), 6u);
}

TEST(MatchControls, EnterDuringTheFlightLandsItAndAimBecomesCurrent)
{
    MatchRig m;
    ASSERT_TRUE(m.Open());
    m.Tick(3);
    ASSERT_EQ(m.root->CurrentChild(), m.root->m_Fly);
    m.Send(ssMsgKeyDown, MatchRig::kEnter, 0, 8);
    EXPECT_TRUE(m.Aiming());
    const int32_t d = m.scene.view.m_Distance;
    m.Tick(5);
    EXPECT_TRUE(m.Aiming());
    EXPECT_EQ(m.scene.view.m_Distance, d);
}

TEST(MatchControls, ZoomByDragAndKeysStaysInsideTheLimitsAndReturns)
{
    MatchRig m;
    ASSERT_TRUE(m.Open());
    ASSERT_TRUE(m.ReachAim());
    m.TapSlot(2);
    ASSERT_EQ(m.root->CurrentChild(), m.root->m_Zoom);
    EXPECT_EQ(m.pool->m_ControlState, cqStateZoom);
    const int32_t d0 = m.scene.view.m_Distance;
    // Dragging up moves the camera away: 0x8000 per pixel.
    m.Down(160, 120);
    m.Move(160, 110);
    EXPECT_EQ(m.scene.view.m_Distance, d0 + 10 * 0x8000);
    EXPECT_EQ(cqZoomDistance(m.root->m_Zoom), m.scene.view.m_Distance);
    // Far drags stop at the view's limits.
    for (int i = 1; i <= 60; ++i)
        m.Move(160, 110 - 20 * i);
    EXPECT_GE(m.scene.view.m_Distance, 0xB40000);
    EXPECT_LT(m.scene.view.m_Distance, 0xB40000 + 20 * 0x8000);
    const int32_t far = m.scene.view.m_Distance;
    m.Move(160, -1300);
    EXPECT_EQ(m.scene.view.m_Distance, far);
    // Lifting the stylus goes back to aim.
    m.Up(160, -1300);
    EXPECT_TRUE(m.Aiming());
    // Keys: entry 8 closer, 9 farther, a fixed step; and a lower limit.
    m.TapSlot(2);
    ASSERT_EQ(m.root->CurrentChild(), m.root->m_Zoom);
    const int32_t before = m.scene.view.m_Distance;
    m.Send(ssMsgKeyDown, MatchRig::kUp, 0, 8);
    EXPECT_EQ(m.scene.view.m_Distance, before - 0x10000);
    for (int i = 0; i < 400; ++i)
        m.Send(ssMsgKeyDown, MatchRig::kUp, 0, 32);
    EXPECT_GE(m.scene.view.m_Distance, 0x190001 - 0x10000);
    EXPECT_LT(m.scene.view.m_Distance, 0x190001);
}

TEST(MatchControls, MoveViewPansByStylusAndOnlyLongKeyHolds)
{
    MatchRig m;
    ASSERT_TRUE(m.Open());
    ASSERT_TRUE(m.ReachAim());
    m.TapSlot(3);
    ASSERT_EQ(m.root->CurrentChild(), m.root->m_MoveView);
    EXPECT_EQ(m.pool->m_ControlState, cqStateMovingView);
    int32_t t0[3] = {m.scene.view.m_Target[0], m.scene.view.m_Target[1], m.scene.view.m_Target[2]};
    m.Drag(160, 120, 170, 120, 1);
    // 10 pixels right: (10 << 14) turned by the yaw.
    int32_t d[3] = {10 << 14, 0, 0};
    m.scene.view.RotateByYaw(d);
    EXPECT_NEAR(m.scene.view.m_Target[0] - t0[0], d[0], 2);
    EXPECT_NEAR(m.scene.view.m_Target[2] - t0[2], d[2], 2);
    // A key tap shorter than 450 ms moves nothing; a long hold does.
    for (int i = 0; i < 3; ++i)
        t0[i] = m.scene.view.m_Target[i];
    m.Hold(MatchRig::kRight, 400);
    EXPECT_EQ(m.scene.view.m_Target[0], t0[0]);
    EXPECT_EQ(m.scene.view.m_Target[2], t0[2]);
    m.Hold(MatchRig::kRight, 1500);
    EXPECT_TRUE(m.scene.view.m_Target[0] != t0[0] || m.scene.view.m_Target[2] != t0[2]);
    // The target never leaves the table.
    m.Hold(MatchRig::kRight, 20000);
    EXPECT_LE(std::abs(m.scene.view.m_Target[0]), m.pool->m_HalfWidth);
    EXPECT_LE(std::abs(m.scene.view.m_Target[2]), m.pool->m_HalfLength);
}

TEST(MatchControls, CueAngleAndEnglishKeysStayInTheirLimits)
{
    MatchRig m;
    ASSERT_TRUE(m.Open());
    ASSERT_TRUE(m.ReachAim());
    // The view-mode cycle: English (index 1), then cue angle (index 2).
    m.Press(MatchRig::kNextView);
    ASSERT_EQ(m.root->CurrentChild(), m.root->m_English);
    EXPECT_EQ(m.pool->m_ControlState, cqStateEnglish);
    cqMatchState& s = m.pool->m_Match;
    // Left lowers tip x (like aim entry 19), up lowers tip y.
    m.Hold(MatchRig::kLeft, 100);
    EXPECT_LT(s.tip[0], 0);
    m.Hold(MatchRig::kRight, 8000);
    const int64_t r = 0x90000000ll;
    EXPECT_GT(s.tip[0], 0);
    EXPECT_LE(static_cast<int64_t>(s.tip[0]) * s.tip[0] + static_cast<int64_t>(s.tip[1]) * s.tip[1], r);
    EXPECT_GE(s.tip[0], 0xC000 - 17);
    m.Hold(MatchRig::kUp, 8000);
    EXPECT_LT(s.tip[1], 0);
    // Both offsets held inside radius 0.75: the other one limits each.
    EXPECT_LE(static_cast<int64_t>(s.tip[0]) * s.tip[0] + static_cast<int64_t>(s.tip[1]) * s.tip[1], r);
    EXPECT_EQ(s.strokeParam, static_cast<uint32_t>(cqAimControl::TipDepth(s.tip[0], s.tip[1])));
    EXPECT_GE(s.drawBack, static_cast<int32_t>(s.strokeParam) + 0x8000);

    m.Press(MatchRig::kNextView);
    ASSERT_EQ(m.root->CurrentChild(), m.root->m_Angle);
    EXPECT_EQ(m.pool->m_ControlState, cqStateCueAngle);
    // Down (entry 9) raises the butt; never past the limit below a quarter turn.
    m.Hold(MatchRig::kDown, 8000);
    EXPECT_EQ(s.elevation, cqMaxCueElevation);
    EXPECT_LT(s.elevation, 0x10000u);
    m.Hold(MatchRig::kUp, 8000);
    EXPECT_EQ(s.elevation, 0u);
    // A stylus drag orbits the camera.
    const int32_t yaw = m.scene.view.m_Yaw;
    m.Drag(100, 100, 110, 100, 2);
    EXPECT_NE(m.scene.view.m_Yaw, yaw);
}

TEST(MatchControls, BallInHandPlacesTheCueBallLegallyOnly)
{
    MatchRig m;
    ASSERT_TRUE(m.Open());
    ASSERT_TRUE(m.ReachAim());
    cqPool& p = *m.pool;
    // Only the cue ball and ball 1 on the table, ball 1 up the table.
    for (int b = 2; b < 16; ++b)
        p.m_Layout[b].state = cqStateOffTable;
    p.m_Layout[0].pos[0] = 0;
    p.m_Layout[0].pos[2] = -0x100000;
    p.m_Layout[1].pos[0] = 0;
    p.m_Layout[1].pos[2] = 0x80000;
    p.m_Layout[1].state = cqStateRest;
    m.TapSlot(0);
    ASSERT_EQ(m.root->CurrentChild(), m.root->m_BallInHand);
    EXPECT_EQ(p.m_ControlState, cqStatePlacingCueBall);
    // Find the drag direction that moves the ball towards +z in this view.
    const int dirs[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
    int best = 0;
    int32_t bestZ = INT32_MIN;
    for (int k = 0; k < 4; ++k) {
        const int32_t z0 = p.m_Layout[0].pos[2], x0 = p.m_Layout[0].pos[0];
        m.Drag(160, 120, 160 + dirs[k][0] * 3, 120 + dirs[k][1] * 3, 3);
        if (m.Aiming())
            m.TapSlot(0);
        if (p.m_Layout[0].pos[2] - z0 > bestZ) {
            bestZ = p.m_Layout[0].pos[2] - z0;
            best = k;
        }
        p.m_Layout[0].pos[0] = x0;
        p.m_Layout[0].pos[2] = z0;
    }
    ASSERT_GT(bestZ, 0);
    const int32_t cam[3] = {m.scene.view.m_Target[0], 0, m.scene.view.m_Target[2]};
    // Push it far past ball 1: it stops 0x80 short of contact.
    m.Down(160, 120);
    for (int i = 1; i <= 60; ++i)
        m.Move(160 + dirs[best][0] * 5 * i, 120 + dirs[best][1] * 5 * i);
    EXPECT_GE(Gap(p, 0, 1), 0x20000 + 0x40);
    EXPECT_LE(Gap(p, 0, 1), 0x20000 + 0x100 + 0x2000);
    EXPECT_LT(p.m_Layout[0].pos[2], p.m_Layout[1].pos[2]);
    // The camera followed the ball.
    EXPECT_TRUE(m.scene.view.m_Target[0] != cam[0] || m.scene.view.m_Target[2] != cam[2]);
    // Lifting the stylus goes back to aim (command 19).
    m.Up(160, 120);
    EXPECT_TRUE(m.Aiming());

    // Behind the head string: the ball stops at z = -(half length / 2).
    p.m_Layout[1].pos[2] = 0x200000;
    p.m_Layout[0].pos[2] = -0x200000 - p.m_HalfLength / 2;
    p.m_Match.m_Flags |= 4;
    m.TapSlot(0);
    ASSERT_EQ(m.root->CurrentChild(), m.root->m_BallInHand);
    m.Down(160, 120);
    for (int i = 1; i <= 60; ++i)
        m.Move(160 + dirs[best][0] * 5 * i, 120 + dirs[best][1] * 5 * i);
    m.Up(160, 120);
    EXPECT_EQ(p.m_Layout[0].pos[2], -(p.m_HalfLength / 2));

    // Keys: a short tap moves nothing, a long hold moves the ball, and it
    // never leaves the cloth.
    p.m_Match.m_Flags &= ~4;
    m.TapSlot(0);
    const int32_t x0 = p.m_Layout[0].pos[0], z0 = p.m_Layout[0].pos[2];
    m.Hold(MatchRig::kLeft, 250);
    EXPECT_EQ(p.m_Layout[0].pos[0], x0);
    EXPECT_EQ(p.m_Layout[0].pos[2], z0);
    m.Hold(MatchRig::kLeft, 30000);
    EXPECT_TRUE(p.m_Layout[0].pos[0] != x0 || p.m_Layout[0].pos[2] != z0);
    EXPECT_LE(std::abs(p.m_Layout[0].pos[0]), p.m_HalfWidth - 0x10000);
    EXPECT_LE(std::abs(p.m_Layout[0].pos[2]), p.m_HalfLength - 0x10000);
}

TEST(MatchControls, CallPocketByTapAndByKeys)
{
    MatchRig m;
    ASSERT_TRUE(m.Open(1, 2));   // two players, 8-Ball
    ASSERT_TRUE(m.WaitFor([&] { return m.Aiming(); }));
    cqPool& p = *m.pool;
    // A stale call from before must not survive entering the control.
    p.m_CalledPocket = 3;
    m.root->m_PocketCallNeeded = 1;
    m.root->UpdateBarButtons(0);
    ASSERT_EQ(m.root->m_ButtonIds[5], 7);
    m.TapSlot(5);
    ASSERT_EQ(m.root->CurrentChild(), m.root->m_CallPocket);
    EXPECT_EQ(p.m_ControlState, cqStateCallingPocket);
    EXPECT_TRUE(m.root->m_Overhead);
    m.Tick();
    EXPECT_EQ(p.m_CalledPocket, 0);
    // The hot-spots lie on the pockets as the overhead camera shows them:
    // each within a few pixels of one of the six mouths of the picture.
    auto* cp = dynamic_cast<cqCallPocketControl*>(m.root->m_CallPocket);
    ASSERT_NE(cp, nullptr);
    m.Tap(160, 120);
    const int mouths[6][2] = {{19, 45}, {160, 42}, {301, 45}, {19, 195}, {160, 197}, {301, 195}};
    for (int i = 0; i < 6; ++i) {
        int near = 0;
        for (const auto& q : mouths)
            near += std::abs(cp->m_HotSpot[i][0] - q[0]) <= 12 && std::abs(cp->m_HotSpot[i][1] - q[1]) <= 12;
        EXPECT_EQ(near, 1) << i << ": " << cp->m_HotSpot[i][0] << "," << cp->m_HotSpot[i][1];
    }
    // A tap calls the nearest one, by its pocket number.
    for (int i = 0; i < 6; ++i) {
        m.Tap(cp->m_HotSpot[i][0] + 3, cp->m_HotSpot[i][1] - 2);
        EXPECT_EQ(p.m_CalledPocket, cqCallPocketControl::kPocketOf[i]) << i;
    }
    // Key-ups walk the hot-spots as the picture shows them: the top row 0,
    // 5, 4 from left to right above the bottom row 1, 2, 3; a key toward
    // the edge stays.
    m.Tap(cp->m_HotSpot[0][0], cp->m_HotSpot[0][1]);
    ASSERT_EQ(cp->m_Selected, 0u);
    const struct {
        uint32_t key;
        int spot;
    } walk[] = {{MatchRig::kRight, 5}, {MatchRig::kRight, 4}, {MatchRig::kRight, 4}, {MatchRig::kDown, 3},
                {MatchRig::kDown, 3},  {MatchRig::kLeft, 2},  {MatchRig::kUp, 5},    {MatchRig::kUp, 5},
                {MatchRig::kLeft, 0},  {MatchRig::kLeft, 0},  {MatchRig::kUp, 0},    {MatchRig::kDown, 1},
                {MatchRig::kLeft, 1},  {MatchRig::kRight, 2}, {MatchRig::kDown, 2},  {MatchRig::kRight, 3},
                {MatchRig::kUp, 4}};
    for (const auto& w : walk) {
        m.Press(w.key);
        EXPECT_EQ(dynamic_cast<cqCallPocketControl*>(m.root->m_CallPocket)->m_Selected, static_cast<uint32_t>(w.spot));
        EXPECT_EQ(cqSelectedPocket(m.root->m_CallPocket), cqCallPocketControl::kPocketOf[w.spot]);
        EXPECT_EQ(p.m_CalledPocket, cqCallPocketControl::kPocketOf[w.spot]);
    }
    // The aim button leaves the overhead view and aims.
    m.TapSlot(1);
    EXPECT_TRUE(m.Aiming());
    EXPECT_FALSE(m.root->m_Overhead);
}

TEST(MatchControls, MoveBallPicksTheNearestSpriteAndDragsIt)
{
    MatchRig m;
    ASSERT_TRUE(m.Open());
    ASSERT_TRUE(m.ReachAim());
    cqPool& p = *m.pool;
    m.TapSlot(5);
    ASSERT_EQ(m.root->CurrentChild(), m.root->m_MoveBall);
    m.Tick();
    auto* mb = dynamic_cast<cqMoveBallControl*>(m.root->m_MoveBall);
    ASSERT_NE(mb, nullptr);
    ASSERT_TRUE(mb->m_AnyBall);
    // Take ball 9's sprite (frame pixels) back to a logical point and press
    // there: ball 9 is picked.
    const cqBallSprite* s = p.m_BallSprites[9];
    ASSERT_NE(s, nullptr);
    int lx = 0, ly = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            const ssPoint q = m.scene.display.RotatePoint(x, y);
            if (q.x == s->m_X && q.y == s->m_Y) {
                lx = x;
                ly = y;
            }
        }
    EXPECT_EQ(mb->PickBall(lx, ly), 9);
    const int32_t x9 = p.m_Layout[9].pos[0], z9 = p.m_Layout[9].pos[2];
    m.Down(lx, ly);
    EXPECT_EQ(p.m_Striker, 9);
    EXPECT_EQ(p.m_Scene.stickVisible, 0);
    // Dragging it into the rack never makes it overlap.
    for (int i = 1; i <= 30; ++i)
        m.Move(lx + 3 * i, ly);
    m.Up(lx + 90, ly);
    EXPECT_EQ(p.m_Scene.stickVisible, 1);
    EXPECT_TRUE(p.m_Layout[9].pos[0] != x9 || p.m_Layout[9].pos[2] != z9);
    for (int b = 0; b < 16; ++b) {
        if (b != 9 && p.m_Layout[b].state != cqStateOffTable) {
            EXPECT_GE(Gap(p, 9, b), 0x20000) << b;
        }
    }
    // Releasing the stylus over the overview did not leave it.
    EXPECT_TRUE(m.root->m_Overhead);
}

TEST(MatchControls, TrackingLinesFollowTheTrialShotToTheEnd)
{
    MatchRig m;
    ASSERT_TRUE(m.Open());
    ASSERT_TRUE(m.ReachAim());
    cqPool& p = *m.pool;
    m.root->SetPowerSlider(60);
    m.Press(MatchRig::kTrack);
    ASSERT_TRUE(m.root->m_TrackingEnabled);
    auto* tr = dynamic_cast<cqTrackingControl*>(m.root->m_Tracking);
    ASSERT_NE(tr, nullptr);
    EXPECT_EQ(tr->m_Power, 60ll * 0x2800000 / 99);
    // Run the trial to its end through the ticks.
    ASSERT_TRUE(m.WaitFor([&] { return !p.m_HaveBatch; }, 800));
    cqMatchState saved = p.m_Match;
    cqBallLayout layout[16];
    std::memcpy(layout, p.m_Layout, sizeof layout);
    // The physics' own run of the same shot.
    p.StartShotWithPower(tr->m_Power);
    p.m_Mute = 1;
    p.RunShot(nullptr, nullptr);
    const cqBallState* end = p.CurFrame();
    int moved = 0;
    for (int b = 0; b < 16; ++b) {
        const ssLineStrip& t = tr->m_Tracks[b];
        const ssVertex& last = tr->m_Vertices[b][t.segments];
        if (t.segments > 0)
            ++moved;
        if (end[b].state == cqStateOffTable)
            continue;   // a pocketed ball's line ends where its last event left it
        EXPECT_EQ(last.x, end[b].pos[0]) << b;
        EXPECT_EQ(last.z, end[b].pos[2]) << b;
        EXPECT_EQ(t.indices[t.segments], t.segments);
    }
    EXPECT_GE(moved, 1);
    EXPECT_GT(tr->m_Tracks[0].segments, 1u);
    EXPECT_EQ(tr->m_Tracks[3].flags, 1u);
    EXPECT_EQ(tr->m_Tracks[11].flags, ssLineTwoColours);
    EXPECT_EQ(tr->m_Tracks[11].colour, tr->m_Tracks[3].colour);
    std::memcpy(p.m_Layout, layout, sizeof layout);
    p.m_Match = saved;
}

namespace {

ssPoint Centre(const ssWindow* w) { return {(w->m_Screen.left + w->m_Screen.right) / 2, (w->m_Screen.top + w->m_Screen.bottom) / 2}; }

}  // namespace

TEST(MatchBar, PressAndReleaseOnOneSlotOnly)
{
    MatchRig m;
    ASSERT_TRUE(m.Open());
    ASSERT_TRUE(m.ReachAim());
    const ssRect* s = m.root->m_SlotRects;
    // Slots of 46 pixels from the 460-pixel image; the last ends at 7w - 2.
    EXPECT_EQ(m.root->m_SlotWidth, 46);
    EXPECT_EQ(s[0].left, 0);
    EXPECT_EQ(s[1].left, 45);
    EXPECT_EQ(s[6].right, 46 * 7 - 2);
    EXPECT_EQ(s[0].top, 240 - m.root->m_BarHeight);
    EXPECT_EQ(m.root->HitTestBar(s[2].right, s[2].bottom), m.root->m_ButtonIds[2]);
    EXPECT_EQ(m.root->HitTestBar(100, 100), -1);
    // Down on move view, up on rotate view: nothing, the highlight back.
    const int hl = m.root->m_Highlight;
    m.Down((s[3].left + s[3].right) / 2, 230);
    m.Up((s[4].left + s[4].right) / 2, 230);
    EXPECT_TRUE(m.Aiming());
    EXPECT_EQ(m.root->m_Highlight, hl);
    // Down on ball in hand, a move off the bar, up back on it: the press
    // was given up ("none" is not the id of slot 0).
    m.Down(20, 230);
    m.Move(20, 100);
    m.Up(20, 230);
    EXPECT_TRUE(m.Aiming());
    // A plain tap sends its command and highlights the slot.
    m.TapSlot(4);
    EXPECT_EQ(m.root->CurrentChild(), reinterpret_cast<cqControl*>(m.root->m_RotateView));
    EXPECT_EQ(m.root->m_Highlight, 4);
    // A blank slot (id 9) sends command 19, which is no command at all.
    ASSERT_EQ(m.root->m_ButtonIds[6], 9);
    m.TapSlot(6);
    EXPECT_EQ(m.root->CurrentChild(), reinterpret_cast<cqControl*>(m.root->m_RotateView));
}

TEST(MatchBar, ButtonIdsFollowThePlayModeAndTheMatch)
{
    MatchRig m;
    ASSERT_TRUE(m.Open(1));
    ASSERT_TRUE(m.ReachAim());
    cqGameControl& r = *m.root;
    struct Case {
        uint16_t mode;
        bool blocked, inHand, undo, replay, call;
        int ids[7];
    } cases[] = {
        {0, false, false, false, false, false, {0, 1, 2, 3, 4, 5, 9}},
        {0, false, false, true, true, false, {0, 1, 2, 3, 4, 5, 6}},
        {0, false, false, false, true, false, {0, 1, 2, 3, 4, 5, 8}},
        // a shot under way: no undo, no replay (both refused)
        {0, true, false, true, true, false, {9, 1, 2, 3, 4, 5, 9}},
        {1, false, false, false, false, false, {9, 1, 2, 3, 4, 9, 9}},
        {1, false, true, true, true, false, {0, 1, 2, 3, 4, 9, 8}},
        {1, true, true, false, true, false, {9, 9, 9, 9, 9, 9, 9}},
        {1, false, false, false, false, true, {9, 1, 2, 3, 4, 7, 9}},
        {1, true, false, false, false, true, {9, 9, 9, 9, 9, 9, 9}},
    };
    for (const Case& c : cases) {
        m.pool->m_PlayMode = c.mode;
        r.m_ShotPhase = c.blocked ? 1 : 0;
        m.pool->m_Match.m_Flags = c.inHand ? 2 : 0;
        r.m_UndoAvailable = c.undo;
        r.m_ReplayAvailable = c.replay;
        r.m_PocketCallNeeded = c.call;
        r.UpdateBarButtons(0);
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(r.m_ButtonIds[i], c.ids[i]) << "mode " << c.mode << " blocked " << c.blocked << " slot " << i;
    }
    r.m_ShotPhase = 0;
}

TEST(MatchOverlay, ButtonsAndSlidersThroughTheStylus)
{
    MatchRig m;
    ASSERT_TRUE(m.Open());
    ASSERT_TRUE(m.ReachAim());
    cqGameControl& r = *m.root;
    cqPool& p = *m.pool;
    ASSERT_NE(r.m_Panel, nullptr);
    ASSERT_NE(r.m_TrackButton, nullptr);
    m.Tick();
    // Without tracking lines "S" and the power slider stay hidden.
    EXPECT_FALSE(r.m_ShootButton->IsVisible());
    EXPECT_FALSE(r.m_PowerSlider->IsVisible());
    EXPECT_TRUE(r.m_OverviewButton->IsVisible());
    // The buttons sit just above the bar; "?" below the HUD's top bar.
    EXPECT_NEAR(r.m_OverviewButton->m_Screen.bottom, 240 - r.m_BarHeight, 1);
    EXPECT_EQ(r.m_OverviewButton->m_Screen.left, 0);
    EXPECT_EQ(r.m_AngleButton->m_Screen.left, r.m_OverviewButton->m_Screen.right);
    EXPECT_LT(r.m_MenuButton->m_Screen.top, 20);
    // "A" shows the angle slider at the live elevation; pressing its track
    // moves it and the elevation follows, never to a quarter turn.
    p.m_Match.elevation = 10 * 768;
    ssPoint a = Centre(r.m_AngleButton);
    m.Tap(a.x, a.y);
    ASSERT_TRUE(r.m_AngleSliderShown);
    m.Tick();
    EXPECT_TRUE(r.m_AngleSlider->IsVisible());
    EXPECT_EQ(r.m_AngleSlider->GetPos(), 10);
    r.SetAngleSlider(90);
    m.Tick();
    EXPECT_EQ(p.m_Match.elevation, cqMaxCueElevation);
    r.SetAngleSlider(30);
    m.Tick();
    EXPECT_EQ(p.m_Match.elevation, 30u * 768);
    // "T" turns tracking on: "S" and the power slider appear.
    ssPoint t = Centre(r.m_TrackButton);
    m.Tap(t.x, t.y);
    ASSERT_TRUE(r.m_TrackingEnabled);
    m.Tick();
    EXPECT_TRUE(r.m_ShootButton->IsVisible());
    EXPECT_TRUE(r.m_PowerSlider->IsVisible());
    // A press on the power slider is the panel's: the cue under it is not
    // grabbed, and the release does not reach the aim control.
    ssPoint ps = Centre(r.m_PowerSlider);
    m.Down(ps.x, ps.y);
    EXPECT_FALSE(r.m_Aim->m_ShaftGrabbed);
    EXPECT_FALSE(r.m_Aim->m_Pressed);
    m.Up(ps.x, ps.y);
    // "S" shoots with the slider's power, in 64 bits (99 is 640.0).
    r.SetPowerSlider(99);
    ssPoint s = Centre(r.m_ShootButton);
    m.Down(s.x, s.y);
    EXPECT_EQ(p.m_Match.power, 0x2800000);
    EXPECT_EQ(p.m_Match.elevation, 0u);   // the shot phase starts level
    EXPECT_TRUE(r.m_ShotPhase);
    m.Up(s.x, s.y);
}

TEST(MatchOverlay, OverviewWhileTheStylusIsHeld)
{
    MatchRig m;
    ASSERT_TRUE(m.Open());
    ASSERT_TRUE(m.ReachAim());
    cqGameControl& r = *m.root;
    m.Tick();
    const int32_t yaw = m.scene.view.m_Yaw, dist = m.scene.view.m_Distance;
    ssPoint o = Centre(r.m_OverviewButton);
    m.Down(o.x, o.y);
    EXPECT_TRUE(r.m_Overhead);
    EXPECT_EQ(m.scene.view.m_Pitch, -0x10000);
    // Lifted anywhere: the camera comes back.
    m.Up(200, 100);
    EXPECT_FALSE(r.m_Overhead);
    EXPECT_TRUE(m.Aiming());
    EXPECT_EQ(m.scene.view.m_Yaw, yaw);
    EXPECT_EQ(m.scene.view.m_Distance, dist);
}

namespace {

// FNV-1a of the picture's rows [top, bottom).
uint64_t BandHash(const std::vector<uint32_t>& px, int w, int top, int bottom)
{
    uint64_t h = 1469598103934665603ull;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < w; ++x) {
            h ^= px[static_cast<size_t>(y) * w + x] & 0xFFFFFF;
            h *= 1099511628211ull;
        }
    return h;
}

// The bar and the overlay as the player sees them (also written as a PNG
// beside the tests for a look).
uint64_t BarPicture(int width, int height, bool tracking, const char* name, int& top)
{
    MatchRig m;
    if (!m.Open(0, 3, width, height) || !m.ReachAim())
        return 0;
    if (tracking) {
        m.root->SetPowerSlider(60);
        m.Press(MatchRig::kTrack);
        ssPoint a = Centre(m.root->m_AngleButton);
        m.Tap(a.x, a.y);
        m.root->SetAngleSlider(20);
    }
    m.TapSlot(4);
    m.TapSlot(1);
    m.scene.view.m_Changed = 1;
    m.Tick();
    int w = 0, h = 0;
    const std::vector<uint32_t> px = m.scene.Upright(w, h);
    plat::WritePng(std::string(CQX_BINARY_DIR) + "/" + name + ".png", px.data(), w, h);
    top = m.root->m_OverviewButton ? m.root->m_OverviewButton->m_Screen.top : h - m.root->m_BarHeight;
    return BandHash(px, w, top, h);
}

}  // namespace

// Goldens reviewed by eye: the bar with aim lit and the overlay with its
// sliders (320 x 240), and the small bar of a 240 x 240 screen.
TEST(MatchBar, GoldenPictures)
{
    int top = 0;
    const uint64_t wide = BarPicture(240, 320, true, "golden_bar_overlay", top);
    EXPECT_EQ(top, 190);
    EXPECT_EQ(wide, 0x87d91279113882dfull) << std::hex << wide;
    const uint64_t small = BarPicture(240, 240, false, "golden_bar_240", top);
    EXPECT_EQ(small, 0xb1c9672fa5785282ull) << std::hex << small;
}

// Seeded random taps, drags and keys through a practice match: no crash, and
// after every event every ball on the table lies on the cloth and no two
// resting balls overlap (ball in hand and move ball included).
TEST(MatchControls, RandomInputKeepsTheTableLegal)
{
    MatchRig m;
    ASSERT_TRUE(m.Open());
    cqPool& p = *m.pool;
    uint32_t seed = 12345;
    auto rnd = [&](uint32_t n) {
        seed = seed * 214013u + 2531011u;
        return ((seed >> 16) & 0x7FFF) % n;
    };
    const uint32_t keyList[] = {MatchRig::kUp, MatchRig::kDown, MatchRig::kLeft, MatchRig::kRight, MatchRig::kNextView,
                                MatchRig::kPrevView, MatchRig::kZoomIn, MatchRig::kZoomOut, MatchRig::kInHand,
                                MatchRig::kMoveView, MatchRig::kAim, MatchRig::kTrack, MatchRig::kOverhead, MatchRig::kEnter};
    for (int step = 0; step < 1500; ++step) {
        switch (rnd(6)) {
        case 0:
            m.Tick(1 + static_cast<int>(rnd(4)));
            break;
        case 1:
            m.Tap(static_cast<int>(rnd(320)), static_cast<int>(rnd(240)));
            break;
        case 2: {
            const int x = static_cast<int>(rnd(320)), y = static_cast<int>(rnd(240));
            m.Drag(x, y, x + static_cast<int>(rnd(81)) - 40, y + static_cast<int>(rnd(81)) - 40, 4);
            break;
        }
        case 3:
            m.TapSlot(static_cast<int>(rnd(7)));
            break;
        default: {
            const uint32_t k = keyList[rnd(sizeof keyList / sizeof keyList[0])];
            if (k == MatchRig::kEnter)
                m.Press(k);
            else
                m.Hold(k, 32 * rnd(20));
            break;
        }
        }
        ASSERT_LT(m.pool->m_ControlState, 18) << step;
        if (m.root->m_ShotPhase)
            continue;
        for (int a = 0; a < 16; ++a) {
            const cqBallLayout& b = p.m_Layout[a];
            if (b.state == cqStateOffTable)
                continue;
            ASSERT_LE(std::abs(b.pos[0]), p.m_HalfWidth) << step << " ball " << a;
            ASSERT_LE(std::abs(b.pos[2]), p.m_HalfLength) << step << " ball " << a;
            for (int c = a + 1; c < 16; ++c) {
                if (p.m_Layout[c].state != cqStateOffTable) {
                    ASSERT_GE(Gap(p, a, c), 0x20000 - 0x100) << step << " balls " << a << "," << c;
                }
            }
        }
    }
}

// A long trial (the cue ball alone, full power, with draw) grows the cue
// ball's line past 128 and 256 points: the arrays and the display buffer
// grow by blocks and stay keyed, and the lines draw.
TEST(MatchControls, LongTrackingLinesGrowInBlocks)
{
    MatchRig m;
    ASSERT_TRUE(m.Open());
    ASSERT_TRUE(m.ReachAim());
    cqPool& p = *m.pool;
    for (int b = 1; b < 16; ++b)
        p.m_Layout[b].state = cqStateOffTable;
    p.m_Match.tip[1] = 0x8000;
    m.root->SetPowerSlider(99);
    m.Press(MatchRig::kTrack);
    auto* tr = dynamic_cast<cqTrackingControl*>(m.root->m_Tracking);
    ASSERT_NE(tr, nullptr);
    ASSERT_TRUE(m.WaitFor([&] { return !p.m_HaveBatch; }, 2000));
    const ssLineStrip& t = tr->m_Tracks[0];
    ASSERT_GT(t.segments, 256u);
    for (uint32_t i = 0; i <= t.segments; ++i)
        ASSERT_EQ(t.indices[i], i);
    ssVertexBuffer* vb = nullptr;
    ASSERT_NE(m.scene.display.FindVertexBuffer(tr->m_Vertices[0].data(), &vb), nullptr);
    EXPECT_GE(vb->count, t.segments + 1);
    EXPECT_EQ(vb->count % cqTrackingControl::kBlock, 0u);
    for (int b = 1; b < 16; ++b)
        EXPECT_EQ(tr->m_Tracks[b].segments, 0u);
    // Drawn with the frame (the shaft is not held).
    m.scene.view.m_Changed = 1;
    m.Tick();
    EXPECT_TRUE(tr->Shown());
}

// ---------------------------------------------------------------------------
// Mends of the bar, the state labels and the pocket marker: each case below
// failed before its mend.

namespace {

// The yellow marker's pixels in the upright picture: their count and the
// centre of their bounding box.
int YellowMarker(MatchRig& m, int& cx, int& cy)
{
    int w = 0, h = 0;
    const std::vector<uint32_t> px = m.scene.Upright(w, h);
    if (std::getenv("CQX_MARKER_PNG"))
        plat::WritePng(std::getenv("CQX_MARKER_PNG"), px.data(), w, h);
    // Between the HUD (the shooter's name is yellow too) and the bar; the
    // marker is pure yellow, the yellow balls are shaded.
    int n = 0, x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 36; y < h - m.root->m_BarHeight; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t c = px[static_cast<size_t>(y) * w + x];
            if (((c >> 16) & 0xFF) >= 0xF8 && ((c >> 8) & 0xFF) >= 0xFC && (c & 0xFF) == 0) {
                ++n;
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        }
    cx = (x0 + x1) / 2;
    cy = (y0 + y1) / 2;
    return n;
}

}  // namespace

// The called pocket's marker lies on the pocket a tap would pick, and a key
// that moves the call draws the frame again with the marker moved (no old
// marker left behind).
TEST(MatchControls, ThePocketMarkerSitsOnTheCalledPocketAndFollowsTheKeys)
{
    MatchRig m;
    ASSERT_TRUE(m.Open(1, 2));
    ASSERT_TRUE(m.WaitFor([&] { return m.Aiming(); }));
    m.root->m_PocketCallNeeded = 1;
    m.root->UpdateBarButtons(0);
    m.TapSlot(5);
    ASSERT_EQ(m.root->CurrentChild(), m.root->m_CallPocket);
    m.Tick();
    // The six mouths as the overhead camera shows them (see the hot-spot
    // test above), by hot-spot.
    const int mouths[6][2] = {{19, 45}, {160, 42}, {301, 45}, {19, 195}, {160, 197}, {301, 195}};
    auto* cp = dynamic_cast<cqCallPocketControl*>(m.root->m_CallPocket);
    ASSERT_NE(cp, nullptr);
    auto expectOnMouth = [&](const char* what) {
        int cx = 0, cy = 0;
        const int n = YellowMarker(m, cx, cy);
        EXPECT_GT(n, 20) << what;
        EXPECT_LE(n, 13 * 13) << what << ": one marker only";
        int near = 0;
        for (const auto& q : mouths)
            near += std::abs(cx - q[0]) <= 12 && std::abs(cy - q[1]) <= 12;
        EXPECT_EQ(near, 1) << what << " at " << cx << "," << cy;
        EXPECT_LE(std::abs(cx - cp->m_HotSpot[cp->m_Selected][0]), 1) << what;
        EXPECT_LE(std::abs(cy - cp->m_HotSpot[cp->m_Selected][1]), 1) << what;
    };
    expectOnMouth("on entry");
    for (uint32_t key : {MatchRig::kUp, MatchRig::kRight, MatchRig::kUp, MatchRig::kLeft, MatchRig::kDown}) {
        const uint32_t before = cp->m_Selected;
        m.Press(key);
        if (cp->m_Selected != before)
            expectOnMouth("after a key");
    }
    m.Tap(mouths[4][0], mouths[4][1]);
    m.Tick();
    expectOnMouth("after a tap");
}

// The arrow keys move the called pocket's marker the way they point in the
// picture, on every screen: to the nearest pocket that lies more that way
// than across it, and nowhere when none does. The marker's places are read
// from the picture, where a tap on each pocket put it.
TEST(MatchControls, TheArrowKeysMoveTheMarkerAsThePictureShows)
{
    const struct {
        int width, height;
    } screens[] = {{240, 320}, {320, 240}, {240, 240}, {480, 640}};
    const struct {
        uint32_t key;
        int x, y;
    } arrows[] = {{MatchRig::kUp, 0, -1}, {MatchRig::kDown, 0, 1}, {MatchRig::kLeft, -1, 0}, {MatchRig::kRight, 1, 0}};
    for (const auto& screen : screens) {
        SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
        MatchRig m;
        ASSERT_TRUE(m.Open(1, 2, screen.width, screen.height));
        ASSERT_TRUE(m.WaitFor([&] { return m.Aiming(); }));
        m.root->m_PocketCallNeeded = 1;
        m.root->UpdateBarButtons(0);
        m.TapSlot(5);
        ASSERT_EQ(m.root->CurrentChild(), m.root->m_CallPocket);
        auto* cp = dynamic_cast<cqCallPocketControl*>(m.root->m_CallPocket);
        ASSERT_NE(cp, nullptr);
        m.Tick();
        auto callBy = [&](int i) {
            m.Tap(cp->m_HotSpot[i][0], cp->m_HotSpot[i][1]);
            m.Tick();
        };
        auto marker = [&](int& x, int& y) { ASSERT_GT(YellowMarker(m, x, y), 20); };
        int at[6][2];
        for (int i = 0; i < 6; ++i) {
            callBy(i);
            marker(at[i][0], at[i][1]);
        }
        for (int from = 0; from < 6; ++from)
            for (const auto& a : arrows) {
                // The nearest place lying more the arrow's way than across it.
                int want = from;
                int64_t best = -1;
                for (int j = 0; j < 6; ++j) {
                    const int dx = at[j][0] - at[from][0], dy = at[j][1] - at[from][1];
                    const int along = dx * a.x + dy * a.y, across = std::abs(dx * a.y - dy * a.x);
                    const int64_t d = int64_t{dx} * dx + int64_t{dy} * dy;
                    if (along > across && (best < 0 || d < best)) {
                        want = j;
                        best = d;
                    }
                }
                callBy(from);
                m.Press(a.key);
                m.Tick();
                int x = 0, y = 0;
                marker(x, y);
                EXPECT_TRUE(x == at[want][0] && y == at[want][1])
                    << "from " << at[from][0] << "," << at[from][1] << " by (" << a.x << "," << a.y << "): at " << x
                    << "," << y << ", not " << at[want][0] << "," << at[want][1];
            }
    }
}

// Before any bar press the bar lights aim; a tap or a drag on the table
// leaves it so (it used to light slot 0).
TEST(MatchBar, ATapOnTheTableKeepsTheHighlight)
{
    MatchRig m;
    ASSERT_TRUE(m.Open(1));
    ASSERT_TRUE(m.ReachAim());
    ASSERT_EQ(m.root->m_Highlight, 1);
    m.Tap(160, 100);
    EXPECT_EQ(m.root->m_Highlight, 1);
    m.Drag(100, 80, 140, 90);
    EXPECT_EQ(m.root->m_Highlight, 1);
}

// The HUD's state label follows the control that has the events.
TEST(MatchControls, TheStateLabelFollowsTheCurrentControl)
{
    MatchRig m;
    ASSERT_TRUE(m.Open(0));
    ASSERT_TRUE(m.ReachAim());
    cqPool& p = *m.pool;
    cqGameControl& r = *m.root;
    // Zoom, then back to aiming by its release.
    m.TapSlot(2);
    EXPECT_EQ(p.m_ControlState, cqStateZoom);
    m.Drag(160, 100, 160, 110);
    ASSERT_TRUE(m.Aiming());
    EXPECT_EQ(p.m_ControlState, cqStateAiming);
    // Move view, then rotate view (the aim's orbit): no "Move View" while
    // rotating.
    m.TapSlot(3);
    EXPECT_EQ(p.m_ControlState, cqStateMovingView);
    m.TapSlot(4);
    ASSERT_EQ(r.CurrentChild(), reinterpret_cast<cqControl*>(r.m_RotateView));
    EXPECT_EQ(p.m_ControlState, cqStateAiming);
    m.TapSlot(1);
    // Ball in hand, placed, then aiming again.
    m.TapSlot(0);
    EXPECT_EQ(p.m_ControlState, cqStatePlacingCueBall);
    m.Drag(160, 150, 165, 150);
    ASSERT_TRUE(m.Aiming());
    EXPECT_EQ(p.m_ControlState, cqStateAiming);
}

// Undo and replay are shown only while they would be taken; after an undo
// in practice the ball-in-hand slot comes back when the rewind ends.
TEST(MatchBar, UndoAndReplayShowOnlyWhenTheyCanBeUsed)
{
    MatchRig m;
    ASSERT_TRUE(m.Open(0));
    ASSERT_TRUE(m.ReachAim());
    cqGameControl& r = *m.root;
    r.Aim()->Shoot(0x1400000);
    m.Send(cqMsgShotTaken);
    ASSERT_EQ(r.m_ShotPhase, 1);
    EXPECT_EQ(r.m_ButtonIds[6], 9) << "no undo while the shot plays";
    ASSERT_TRUE(m.WaitFor([&] { return !r.m_ShotPhase; }, 2000));
    EXPECT_EQ(r.m_ButtonIds[6], 6);
    ASSERT_TRUE(m.WaitFor([&] { return m.Aiming(); }));
    m.TapSlot(6);
    ASSERT_EQ(r.m_RewindRunning, 1);
    EXPECT_EQ(r.m_ButtonIds[6], 9) << "no replay while the rewind plays";
    EXPECT_EQ(r.m_ButtonIds[0], 9);
    ASSERT_TRUE(m.WaitFor([&] { return !r.m_ShotPhase; }, 2000));
    EXPECT_EQ(r.m_ButtonIds[0], 0);
    EXPECT_EQ(r.m_ButtonIds[6], 8);
}

// The lit slot names the control that has the events, however it got them:
// aim again after the overview key from ball in hand, and after a rewind
// and a replay (the undo and the replay pressed stay lit while they run).
TEST(MatchBar, TheLitSlotFollowsTheControlThatHasTheEvents)
{
    MatchRig m;
    ASSERT_TRUE(m.Open(0));
    ASSERT_TRUE(m.ReachAim());
    cqGameControl& r = *m.root;
    m.TapSlot(0);
    ASSERT_EQ(r.CurrentChild(), r.m_BallInHand);
    EXPECT_EQ(r.m_Highlight, 0);
    m.Send(ssMsgKeyDown, MatchRig::kOverhead, 0, 8);
    ASSERT_EQ(r.m_Overhead, 1);
    EXPECT_EQ(r.m_Highlight, 0) << "the overview has no slot of its own";
    m.Send(ssMsgKeyUp, MatchRig::kOverhead, 0, 8);
    ASSERT_TRUE(m.Aiming());
    EXPECT_EQ(r.m_Highlight, 1);
    // Keys that change the control light its slot as the bar would.
    m.Press(MatchRig::kMoveView);
    ASSERT_EQ(r.CurrentChild(), r.m_MoveView);
    EXPECT_EQ(r.m_Highlight, 3);
    m.Press(MatchRig::kAim);
    ASSERT_TRUE(m.Aiming());
    EXPECT_EQ(r.m_Highlight, 1);
    // A shot, its undo, then its replay, each from slot 6.
    r.Aim()->Shoot(0x1400000);
    m.Send(cqMsgShotTaken);
    ASSERT_TRUE(m.WaitFor([&] { return !r.m_ShotPhase && m.Aiming(); }, 2000));
    ASSERT_EQ(r.m_ButtonIds[6], 6);
    m.TapSlot(6);
    ASSERT_EQ(r.m_RewindRunning, 1);
    EXPECT_EQ(r.m_Highlight, 6);
    ASSERT_TRUE(m.WaitFor([&] { return !r.m_ShotPhase && m.Aiming(); }, 2000));
    EXPECT_EQ(r.m_Highlight, 1);
    ASSERT_EQ(r.m_ButtonIds[6], 8);
    m.TapSlot(6);
    ASSERT_EQ(r.m_ReplayRunning, 1);
    EXPECT_EQ(r.m_Highlight, 6);
    ASSERT_TRUE(m.WaitFor([&] { return !r.m_ReplayRunning && !r.m_ShotPhase && m.Aiming(); }, 2000));
    EXPECT_EQ(r.m_Highlight, 1);
}

// Holding the overview key takes the overhead view once: the key's repeats
// run no command (each used to draw the frame a second time).
TEST(MatchControls, HoldingTheOverviewKeyTakesTheViewOnce)
{
    MatchRig m;
    ASSERT_TRUE(m.Open(0));
    ASSERT_TRUE(m.ReachAim());
    m.Send(ssMsgKeyDown, MatchRig::kOverhead, 0, 8);
    ASSERT_EQ(m.root->m_Overhead, 1);
    ASSERT_EQ(m.root->m_LastCommand, static_cast<uint32_t>(cqCmdOverview));
    m.root->m_LastCommand = 0;
    for (int i = 0; i < 5; ++i)
        m.Send(ssMsgKeyDown, MatchRig::kOverhead, 0, 32);
    EXPECT_EQ(m.root->m_LastCommand, 0u);
    m.Send(ssMsgKeyUp, MatchRig::kOverhead, 0, 8);
    EXPECT_EQ(m.root->m_Overhead, 0);
    EXPECT_TRUE(m.Aiming());
}
