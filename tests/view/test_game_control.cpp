// The root control of a match on a real table scene: its command
// permissions and key table, aiming by drag and stroking by pull-back and
// push-through with real stylus events, the computer's turn, the finish
// handshake, undo and replay.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>

#include "app/cqSave.h"
#include "base/ssRand.h"
#include "pool/cqMatch.h"
#include "pool/cqReferee.h"
#include "ViewTestUtil.h"
#include "app/cqMain.h"
#include "app/cqAimControl.h"
#include "app/cqControls.h"
#include "view/cqModel.h"
#include "app/cqGameControl.h"
#include "view/cqTableScene.h"
#include "app/cqTurnControls.h"
#include "app/cqTrackingControl.h"

namespace {

constexpr uint32_t kEnter = 0x0D, kUp = 0x26, kDown = 0x28, kLeft = 0x25, kRight = 0x27, kA = 0xC1,
                   kB = 0xC2, kT = 'T';

class Match : public ::testing::Test {
protected:
    void Open(int playMode, int game = cqGameNineBall, int player = 0)
    {
        cqTableScene::Options o;
        o.data = CQX_TEST_DATA;
        o.width = 320;
        o.height = 240;
        std::string err;
        ASSERT_TRUE(scene.Open(o, err)) << err;
        cqPool& p = *scene.pool;
        p.SetClock(&scene.clock);
        p.m_Mute = 1;
        p.InitRacks();
        p.m_GameType = static_cast<uint16_t>(game);
        p.m_PlayMode = static_cast<uint16_t>(playMode);
        p.m_Skill = 6;
        p.SetMoneyBall(game);
        p.NewRack(game);
        p.m_Match.m_Player = static_cast<uint8_t>(player);
        p.SaveUndo();
        keys.keys[5] = kEnter;
        keys.keys[8] = kUp;
        keys.keys[9] = kDown;
        keys.keys[10] = kLeft;
        keys.keys[11] = kRight;
        keys.keys[15] = kA;
        keys.keys[16] = kB;
        keys.keys[28] = kT;
        root = new cqGameControl;
        root->Attach(&p, &scene.display, &keys, nullptr, nullptr);
        root->Start(0);
    }
    void TearDown() override
    {
        delete root;
        scene.pool->m_View = &scene.view;
    }
    uint32_t Send(uint32_t msg, uint32_t w = 0, uint32_t l = 0)
    {
        const ssEvent ev{msg, w, l, scene.clock.now};
        return root->HandleEvent(ev);
    }
    // One frame tick of 32 ms.
    void Tick(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            scene.clock.now += 32;
            Send(ssMsgTick);
        }
    }
    void Pen(uint32_t msg, int x, int y, uint32_t ms)
    {
        scene.clock.now += ms;
        Send(msg, msg == ssMsgStylusUp ? 0u : 1u, static_cast<uint32_t>(x & 0xFFFF) | (static_cast<uint32_t>(y) << 16));
    }
    // Ticks until the first turn's camera flight has landed and the aim
    // control has the events (false after ten seconds of play).
    bool UntilAim()
    {
        for (int i = 0; i < 320 && root->CurrentChild() != root->Aim(); ++i)
            Tick();
        Tick(3);
        return root->CurrentChild() == root->Aim();
    }
    // A key held `ms` (a key-down a tick, as the frame timer's polling makes
    // them), then let go.
    void Hold(uint32_t vk, uint32_t ms)
    {
        Send(ssMsgKeyDown, vk);
        for (uint32_t held = 0; held < ms; held += 32) {
            scene.clock.now += 32;
            Send(ssMsgKeyDown, vk);
        }
        Send(ssMsgKeyUp, vk);
    }
    // Ticks until the shot phase ends (false after a minute of play).
    bool PlayOut()
    {
        for (int i = 0; i < 2000 && root->m_ShotPhase; ++i)
            Tick();
        return !root->m_ShotPhase;
    }
    std::vector<std::array<int32_t, 3>> Layout() const
    {
        std::vector<std::array<int32_t, 3>> out;
        for (const cqBallLayout& b : scene.pool->m_Layout)
            out.push_back({b.pos[0], b.pos[2], b.state});
        return out;
    }
    // Where the cue shaft lies on the screen.
    void ShaftPoint(int& x, int& y)
    {
        cqAimControl* aim = root->Aim();
        // A point on the shaft outside the tip's grab area (the tip takes a
        // press first), high enough on the screen for a 25-pixel pull-back.
        aim->HitShaftArea(-1000, -1000);
        int32_t q[4][2];
        std::memcpy(q, aim->m_Projected, sizeof q);
        x = y = -1;
        for (int k = 1; k < 16; ++k) {
            const int px = (q[0][0] * (16 - k) + q[2][0] * k) / 16;
            const int py = (q[0][1] * (16 - k) + q[2][1] * k) / 16;
            if (py + 25 >= 240 || aim->HitTipArea(px, py) || !aim->HitShaftArea(px, py))
                continue;
            if (y < 0 || py < y) {
                x = px;
                y = py;
            }
        }
    }

    cqTableScene scene;
    cqKeyTable keys;
    cqGameControl* root = nullptr;
};

}  // namespace

TEST_F(Match, CommandPermissionsByModeTurnAndFlags)
{
    Open(cqPlayComputer);
    cqPool& p = *scene.pool;
    struct Case {
        int mode, player, inHand, callNeeded, undo;
        bool moveBall, undoAllowed, ballInHand, callPocket;
    } cases[] = {
        // practice: move ball, undo (with a shot to undo), ball in hand and call pocket always
        {0, 0, 0, 0, 1, true, true, true, true},
        {0, 0, 0, 0, 0, true, false, true, true},
        // against the computer, the player's turn
        {2, 0, 0, 0, 1, false, false, false, false},
        {2, 0, 1, 1, 1, false, false, true, true},
        // the computer's turn: no ball in hand for the player
        {2, 1, 1, 0, 1, false, false, false, false},
        // two players
        {1, 1, 1, 0, 1, false, false, true, false},
    };
    for (const Case& c : cases) {
        p.m_PlayMode = static_cast<uint16_t>(c.mode);
        p.m_Match.m_Player = static_cast<uint8_t>(c.player);
        p.m_Match.m_Flags = c.inHand ? cqFlagBallInHand : 0;
        root->m_PocketCallNeeded = static_cast<uint8_t>(c.callNeeded);
        root->m_UndoAvailable = static_cast<uint8_t>(c.undo);
        EXPECT_EQ(root->IsCommandAllowed(cqCmdMoveBall), c.moveBall) << c.mode << c.player;
        EXPECT_EQ(root->IsCommandAllowed(cqCmdUndo), c.undoAllowed) << c.mode << c.player;
        EXPECT_EQ(root->IsCommandAllowed(cqCmdBallInHand), c.ballInHand) << c.mode << c.player;
        EXPECT_EQ(root->IsCommandAllowed(cqCmdCallPocket), c.callPocket) << c.mode << c.player;
        // Nothing takes the events from the computer while it plays its turn.
        EXPECT_EQ(root->IsCommandAllowed(cqCmdAim), !(c.mode == 2 && c.player == 1)) << c.mode << c.player;
    }
    // Replay only with a shot to replay and nothing under way.
    p.m_PlayMode = 0;
    root->m_ReplayAvailable = 1;
    EXPECT_TRUE(root->IsCommandAllowed(cqCmdReplay));
    root->m_ShotPhase = 1;
    EXPECT_FALSE(root->IsCommandAllowed(cqCmdReplay));
    // In practice the bar's view commands finish the shot and then act; in a
    // match they are refused while it plays, and the menu and finish stay.
    EXPECT_TRUE(root->IsCommandAllowed(cqCmdZoom));
    p.m_PlayMode = 1;
    p.m_Match.m_Player = 0;
    for (uint32_t c : {cqCmdOverview, cqCmdBack, cqCmdAim, cqCmdZoom, cqCmdPrevious, cqCmdAimCycle})
        EXPECT_FALSE(root->IsCommandAllowed(c)) << c;
    EXPECT_TRUE(root->IsCommandAllowed(cqCmdMenu));
    EXPECT_TRUE(root->IsCommandAllowed(cqCmdFinish));
    root->m_ShotPhase = 0;
    EXPECT_TRUE(root->IsCommandAllowed(cqCmdZoom));
}

// A mode command that reaches the root during the computer's ball-in-hand
// slide used to hand the events to another control, which left the cue ball
// where the slide had got to, on top of another ball.
TEST_F(Match, CommandsDuringTheComputersSlideAreRefusedAndTheSlideLands)
{
    Open(cqPlayComputer, cqGameNineBall, 1);
    cqPool& p = *scene.pool;
    p.m_Match.m_Flags = cqFlagBallInHand;
    for (int i = 0; i < 3000 && root->m_Computer->m_State != 2; ++i)
        Tick();
    ASSERT_EQ(root->m_Computer->m_State, 2) << "the computer slides the cue ball";
    const uint16_t state = p.m_ControlState;
    for (uint32_t c : {cqCmdZoom, cqCmdOverview, cqCmdAim, cqCmdPrevious, cqCmdFinish}) {
        Send(cqMsgCommand, c);
        ASSERT_EQ(root->CurrentChild(), reinterpret_cast<cqControl*>(root->m_Computer)) << c;
        EXPECT_EQ(p.m_ControlState, state) << c;
        EXPECT_EQ(root->m_Overhead, 0) << c;
    }
    for (int i = 0; i < 3000 && root->m_Computer->m_State == 2; ++i)
        Tick();
    ASSERT_GT(root->m_Computer->m_State, 2) << "the slide landed";
    const cqBallLayout& cue = p.m_Layout[0];
    for (int b = 1; b < 16; ++b) {
        const cqBallLayout& B = p.m_Layout[b];
        if (B.state == cqStateOffTable)
            continue;
        const double dx = (cue.pos[0] - B.pos[0]) / 65536.0, dz = (cue.pos[2] - B.pos[2]) / 65536.0;
        EXPECT_GT(dx * dx + dz * dz, 3.9) << "cue ball and ball " << b;
    }
    // The computer goes on to strike.
    for (int i = 0; i < 3000 && !root->m_ShotPhase; ++i)
        Tick();
    EXPECT_EQ(root->m_ShotPhase, 1);
}

TEST_F(Match, KeyTableDrivesTheModesAndTheComputerTurnBlocksThem)
{
    Open(cqPlayPractice);
    ASSERT_TRUE(UntilAim());
    EXPECT_EQ(scene.pool->m_ControlState, cqStateAiming);
    // The overview key takes the overhead camera; its key-up goes back.
    Send(ssMsgKeyDown, kA);
    EXPECT_EQ(root->m_Overhead, 1);
    EXPECT_NE(root->CurrentChild(), root->Aim());
    EXPECT_EQ(root->m_View->m_Pitch, -0x10000);
    Send(ssMsgKeyUp, kA);
    EXPECT_EQ(root->m_Overhead, 0);
    EXPECT_EQ(root->CurrentChild(), root->Aim());
    // A command event goes up as a request and through the handshake.
    Send(cqMsgCommand, cqCmdMoveView);
    EXPECT_EQ(root->CurrentChild(), root->m_MoveView);
    EXPECT_EQ(scene.pool->m_ControlState, cqStateMovingView);
    Send(ssMsgKeyDown, kB);   // the stroke key away from aim: back to aiming
    EXPECT_EQ(root->CurrentChild(), root->Aim());
    // A key code 0 never matches an empty slot.
    Send(cqMsgCommand, cqCmdMoveView);
    Send(ssMsgKeyDown, 0);
    EXPECT_EQ(root->CurrentChild(), root->m_MoveView);
}

TEST_F(Match, KeysAreDroppedOnTheComputersTurn)
{
    Open(cqPlayComputer, cqGameNineBall, 1);
    Tick(1);
    ASSERT_EQ(root->CurrentChild(), reinterpret_cast<cqControl*>(root->m_Computer));
    EXPECT_EQ(scene.pool->m_ControlState, cqStateComputerTurn);
    Send(ssMsgKeyDown, kA);
    Send(ssMsgKeyDown, kT);
    EXPECT_EQ(root->m_Overhead, 0);
    EXPECT_EQ(root->m_TrackingEnabled, 0);
    EXPECT_EQ(root->CurrentChild(), reinterpret_cast<cqControl*>(root->m_Computer));
}

TEST_F(Match, DragAimsAndPullBackPushThroughStrikesWithTheStrokesSpeed)
{
    Open(cqPlayPractice);
    ASSERT_TRUE(UntilAim());
    cqPool& p = *scene.pool;
    // A drag away from the cue orbits the view; the aim follows its yaw.
    const int32_t yaw0 = root->m_View->m_Yaw;
    Pen(ssMsgStylusDown, 40, 60, 10);
    Pen(ssMsgStylusMove, 45, 60, 30);
    Pen(ssMsgStylusUp, 45, 60, 30);
    EXPECT_EQ(root->m_View->m_Yaw, yaw0 + 16 * 5 * 5);
    EXPECT_EQ(p.m_Match.aimAngle, static_cast<uint32_t>(yaw0 + 400) & 0x3FFFFu);
    Tick(2);

    // The stroke: grab the shaft, pull it back 20 pixels, push it through.
    // The button bar along the bottom and the panel above it take presses
    // first; this stroke is made without them.
    root->m_BarEnabled = 0;
    root->HideOverlay();
    int x, y;
    ShaftPoint(x, y);
    Pen(ssMsgStylusDown, x, y, 10);
    ASSERT_EQ(root->Aim()->m_ShaftGrabbed, 1);
    const uint32_t t0 = scene.clock.now;
    for (int k = 1; k <= 4; ++k)
        Pen(ssMsgStylusMove, x, y + 5 * k, 20);
    EXPECT_EQ(root->Aim()->m_Armed, 1);
    EXPECT_EQ(root->m_ShotPhase, 0);
    // Forward: the first move back below the grab point plus 2.0 ends the
    // armed stroke and strikes.
    Pen(ssMsgStylusMove, x, y + 10, 15);
    EXPECT_EQ(root->m_ShotPhase, 1);
    // Samples at stroke sensitivity 5: value = 2.0 - ((5 * (press y - y)) / 2,
    // truncated) x 0x1000. Newest y + 10: 2.0 + 25 units; two samples
    // earlier y + 15: 2.0 + 37 units, 35 ms before.
    const int64_t dv = (37 - 25) * 0x1000;
    const int64_t dt = 35;
    EXPECT_EQ(p.m_Match.power, static_cast<int32_t>((dv << 16) / (dt * 600) * 5));
    (void)t0;
    EXPECT_EQ(p.m_Scene.stickVisible, 0);
    const auto before = Layout();
    ASSERT_TRUE(PlayOut());
    EXPECT_NE(Layout()[0], before[0]) << "the cue ball moved";
    EXPECT_EQ(root->m_UndoAvailable, 1);
}

TEST_F(Match, AForwardPushWithoutArmingNeverShoots)
{
    Open(cqPlayPractice);
    Tick(3);
    int x, y;
    ShaftPoint(x, y);
    Pen(ssMsgStylusDown, x, y, 10);
    Pen(ssMsgStylusMove, x, y + 3, 20);   // 7 units: not armed
    Pen(ssMsgStylusMove, x, y - 30, 20);
    EXPECT_EQ(scene.pool->m_Match.drawBack, root->Aim()->m_GrabBase);
    Pen(ssMsgStylusUp, x, y - 30, 20);
    EXPECT_EQ(root->m_ShotPhase, 0);
    EXPECT_EQ(root->Aim()->m_ShaftGrabbed, 0);
}

TEST_F(Match, ComputerTurnThinksOverTicksAndShoots)
{
    Open(cqPlayComputer, cqGameNineBall, 1);
    // Not a break: the computer searches its shots.
    scene.pool->m_Match.m_Flags = 0;
    scene.pool->PutBall(0, 0x30000, -0x180000);
    const auto rack = Layout();
    bool shot = false, thoughtOverTicks = false;
    for (int i = 0; i < 3000 && !shot; ++i) {
        Tick();
        if (root->m_Computer->m_State == 1 && i > 0)
            thoughtOverTicks = true;
        shot = root->m_ShotPhase != 0;
    }
    ASSERT_TRUE(shot) << "the computer struck";
    EXPECT_TRUE(thoughtOverTicks);
    ASSERT_TRUE(PlayOut());
    EXPECT_NE(Layout(), rack);
    EXPECT_EQ(root->m_ShotPhase, 0);
}

TEST_F(Match, EnterFinishesTheShotThenUndoRewindsAndReplayStrikesAgain)
{
    Open(cqPlayPractice);
    Tick(3);
    cqPool& p = *scene.pool;
    const auto rack = Layout();
    root->Aim()->Shoot(0x1800000);
    Send(cqMsgShotTaken);
    ASSERT_EQ(root->m_ShotPhase, 1);
    Tick(2);
    // Enter: the shot ends at once and the referee runs.
    Send(ssMsgKeyDown, kEnter);
    EXPECT_EQ(root->m_ShotPhase, 0);
    const auto after = Layout();
    EXPECT_NE(after, rack);
    for (const cqBallLayout& b : p.m_Layout)
        EXPECT_TRUE(b.state == cqStateRest || b.state == cqStateOffTable) << int(b.state);
    Tick(3);
    // Undo: the shot runs backwards to the rack.
    Send(cqMsgCommand, cqCmdUndo);
    EXPECT_EQ(root->m_RewindRunning, 1);
    ASSERT_TRUE(PlayOut());
    EXPECT_EQ(root->m_RewindRunning, 0);
    EXPECT_EQ(Layout(), rack);
    EXPECT_EQ(root->m_ReplayAvailable, 1);
    EXPECT_EQ(root->m_UndoAvailable, 0);
    // Replay: the same shot again, to the same end.
    Send(cqMsgCommand, cqCmdReplay);
    for (int i = 0; i < 400 && !root->m_ShotPhase; ++i)
        Tick();
    ASSERT_EQ(root->m_ShotPhase, 1);
    ASSERT_TRUE(PlayOut());
    EXPECT_EQ(Layout(), after);
}

TEST_F(Match, EnterDuringARewindCompletesIt)
{
    Open(cqPlayPractice);
    Tick(3);
    const auto rack = Layout();
    root->Aim()->Shoot(0x1800000);
    Send(cqMsgShotTaken);
    ASSERT_TRUE(PlayOut());
    Tick(3);
    Send(cqMsgCommand, cqCmdUndo);
    Tick(3);
    Send(ssMsgKeyDown, kEnter);
    EXPECT_EQ(root->m_ShotPhase, 0);
    EXPECT_EQ(root->m_RewindRunning, 0);
    EXPECT_EQ(root->m_BallMotion->m_Rewind, 0);
    EXPECT_EQ(Layout(), rack);
    // The next shot plays forward.
    root->Aim()->Shoot(0x1000000);
    Send(cqMsgShotTaken);
    ASSERT_TRUE(PlayOut());
    EXPECT_NE(Layout(), rack);
}

TEST_F(Match, TheStrokeKeyHeldAndReleasedShoots)
{
    Open(cqPlayPractice);
    ASSERT_TRUE(UntilAim());
    cqPool& p = *scene.pool;
    const int32_t base = p.m_Match.drawBack;
    // Held three ticks and let go unarmed: nothing, the cue back at rest.
    for (int k = 0; k < 3; ++k) {
        Send(ssMsgKeyDown, kB);
        scene.clock.now += 32;
    }
    EXPECT_GT(p.m_Match.drawBack, base);
    Send(ssMsgKeyUp, kB);
    EXPECT_EQ(root->m_ShotPhase, 0);
    EXPECT_EQ(p.m_Match.drawBack, base);
    Tick(3);
    // Held eleven ticks (a key-down a tick): the draw-back grows by
    // 800 x max(1, held / 15) a tick and passes 1.25 at the eleventh.
    int32_t expect = base;
    for (int k = 0; k <= 10; ++k) {
        Send(ssMsgKeyDown, kB);
        expect += 800 * std::max(1, 32 * k / 15);
        EXPECT_EQ(root->Aim()->m_Armed, k == 10 ? 1 : 0) << k;
        scene.clock.now += 32;
    }
    EXPECT_EQ(p.m_Match.drawBack, expect);
    Send(ssMsgKeyUp, kB);
    EXPECT_EQ(root->m_ShotPhase, 1);
    EXPECT_EQ(p.m_Match.power, expect * 8);
    ASSERT_TRUE(PlayOut());
}

// Seeded random taps, drags and keys through a match of each game against
// the computer: no crash, no hang, at rest no two balls overlap and every
// ball is still or off the table, the current child is one of the root's,
// and the match saved at the end loads again.
class RandomMatch : public Match, public ::testing::WithParamInterface<int> {};

TEST_P(RandomMatch, RandomInputKeepsTheMatchSound)
{
    const int game = GetParam();
    SeedRand(99u + static_cast<uint32_t>(game));
    Open(cqPlayComputer, game);
    cqPool& p = *scene.pool;
    ssRand rng;
    rng.Seed(1234u + static_cast<uint32_t>(game));
    const uint32_t keyPool[] = {kEnter, kUp, kDown, kLeft, kRight, kA, kB, kT, 'Q', 0};
    int shots = 0;
    for (int i = 0; i < 5000; ++i) {
        const int r = rng.Next() % 100;
        const int x = rng.Next() % 340 - 10, y = rng.Next() % 260 - 10;
        if (r < 40) {
            Tick();
        } else if (r < 55) {
            const uint32_t k = keyPool[rng.Next() % 10];
            Send(ssMsgKeyDown, k);
            if (rng.Next() % 2)
                Send(ssMsgKeyUp, k);
        } else if (r < 70) {
            Pen(ssMsgStylusDown, x, y, 5);
            Pen(ssMsgStylusUp, x, y, 5);
        } else if (r < 90) {
            Pen(ssMsgStylusDown, x, y, 5);
            const int dx = rng.Next() % 61 - 30, dy = rng.Next() % 61 - 30;
            for (int k = 1; k <= 4; ++k)
                Pen(ssMsgStylusMove, x + dx * k / 4, y + dy * k / 4, static_cast<uint32_t>(rng.Next() % 40));
            Pen(ssMsgStylusUp, x + dx, y + dy, 5);
        } else if (r < 96) {
            Send(cqMsgCommand, static_cast<uint32_t>(rng.Next() % 40));
        } else if (root->CurrentChild() == root->Aim()) {
            // The overlay's shoot button.
            root->Aim()->Shoot(0x100000 + (rng.Next() % 0x2000) * 0x1000);
            Send(cqMsgShotTaken);
        }
        shots += root->m_ShotPhase;
        bool known = root->CurrentChild() == root;
        for (uint32_t c = 0; c < root->m_ChildCount; ++c)
            known = known || root->m_Children[c] == root->CurrentChild();
        ASSERT_TRUE(known) << i;
        if (p.m_Match.m_Flags & cqFlagMatchOver)
            break;
        // The computer's ball-in-hand slide glides the cue ball across the
        // table to its spot; the spot itself is checked when it lands.
        const bool sliding = root->CurrentChild() == root->m_Computer && root->m_Computer->m_State == 2;
        if (root->m_ShotPhase || root->m_RewindRunning || sliding)
            continue;
        for (int a = 0; a < 16; ++a) {
            const cqBallLayout& A = p.m_Layout[a];
            ASSERT_TRUE(A.state == cqStateRest || A.state == cqStateOffTable || A.state == cqStateSpinning)
                << "ball " << a << " state " << int(A.state) << " at event " << i;
            if (A.state == cqStateOffTable)
                continue;
            for (int b = a + 1; b < 16; ++b) {
                const cqBallLayout& B = p.m_Layout[b];
                if (B.state == cqStateOffTable)
                    continue;
                const double dx = (A.pos[0] - B.pos[0]) / 65536.0, dz = (A.pos[2] - B.pos[2]) / 65536.0;
                ASSERT_GT(dx * dx + dz * dz, 3.9) << "balls " << a << " and " << b << " at event " << i;
            }
        }
    }
    EXPECT_GT(shots, 0);
    // The match as it stands saves and loads.
    std::vector<uint8_t> stream(cqStreamSize);
    p.SaveUndo();
    p.SaveGameState(stream.data(), 128, 0);
    EXPECT_EQ(cqCheckGameStream(stream.data()), nullptr);
    cqPool other;
    EXPECT_TRUE(other.LoadGameState(stream.data()));
}

INSTANTIATE_TEST_SUITE_P(AllGames, RandomMatch, ::testing::Values(1, 2, 3, 4, 5, 6));

TEST_F(Match, AimKeysKeepTheElevationBelowUprightAndTheTipOnTheBall)
{
    keys.keys[22] = 'R';
    keys.keys[23] = 'F';
    keys.keys[19] = 'L';
    keys.keys[20] = 'U';
    Open(cqPlayPractice);
    Tick(3);
    cqPool& p = *scene.pool;
    for (int k = 0; k < 400; ++k) {
        Send(ssMsgKeyDown, 'R');
        scene.clock.now += 32;
        ASSERT_LT(p.m_Match.elevation, 0x10000u) << k;
    }
    EXPECT_EQ(p.m_Match.elevation, 0xFFFFu);
    Send(ssMsgKeyUp, 'R');
    for (int k = 0; k < 400; ++k) {
        Send(ssMsgKeyDown, 'F');
        scene.clock.now += 32;
    }
    EXPECT_EQ(p.m_Match.elevation, 0u);
    Send(ssMsgKeyUp, 'F');
    // English right and up held: the tip stops on the circle of radius
    // 0.75 less 16 units, each offset limited by the other.
    for (int k = 0; k < 200; ++k) {
        Send(ssMsgKeyDown, k % 2 ? 'L' : 'U');
        scene.clock.now += 32;
    }
    const double x = p.m_Match.tip[0] / 65536.0, y = p.m_Match.tip[1] / 65536.0;
    EXPECT_LT(x, 0);    // entry 19 moves the tip toward negative x
    EXPECT_LT(y, 0);    // entry 20 toward negative y
    EXPECT_LE(x * x + y * y, 0.75 * 0.75);
    EXPECT_GT(x * x + y * y, 0.74 * 0.74);
    // The stroke parameter is the depth of the contact point.
    EXPECT_NEAR(p.m_Match.strokeParam / 65536.0, std::sqrt(1.0 - x * x - y * y), 1e-3);
}

// ---------------------------------------------------------------------------
// Mends of a match's controls: each case below failed before its mend.

namespace {

// The shooter (player 0, solids) on the 8: every solid off the table.
void OnTheEight(cqPool& p)
{
    p.m_Match.m_Group = 1;
    p.m_Match.m_Player = 0;
    for (int b = 1; b <= 7; ++b) {
        p.m_Layout[b].state = cqStateOffTable;
        p.m_Layout[b].pos[0] = p.m_Layout[b].pos[1] = p.m_Layout[b].pos[2] = 0;
    }
}

}  // namespace

// A match continued with the shooter on the 8 asks for the pocket first,
// as every turn start does; a continued ball in hand says so.
TEST_F(Match, AResumedMatchOnTheEightAsksForThePocket)
{
    Open(cqPlayTwoPlayers, cqGameEightBall);
    cqPool& p = *scene.pool;
    OnTheEight(p);
    p.m_CalledPocket = 4;
    delete root;
    root = new cqGameControl;
    root->Attach(&p, &scene.display, &keys, nullptr, nullptr);
    root->Start(2);
    EXPECT_EQ(root->m_PocketCallNeeded, 1);
    EXPECT_EQ(root->CurrentChild(), root->m_CallPocket);
    EXPECT_EQ(root->m_Overhead, 1);
    EXPECT_EQ(p.m_ControlState, cqStateCallingPocket);
    EXPECT_EQ(p.m_CalledPocket, cqSelectedPocket(root->m_CallPocket)) << "no stale call";
    EXPECT_EQ(root->m_ButtonIds[5], 7);
    // A resumed ball in hand off the 8: aiming with ball in hand.
    p.m_Match.m_Group = 0;
    p.m_Match.m_Flags = cqFlagBallInHand;
    delete root;
    root = new cqGameControl;
    root->Attach(&p, &scene.display, &keys, nullptr, nullptr);
    root->Start(2);
    EXPECT_EQ(root->m_PocketCallNeeded, 0);
    EXPECT_EQ(root->CurrentChild(), root->Aim());
    EXPECT_EQ(p.m_ControlState, cqStateAimingInHand);
    EXPECT_EQ(root->m_ButtonIds[0], 0);
}

// The call-pocket screen keeps its own state word through the turn start.
TEST_F(Match, TheTurnOnTheEightShowsTheCallPocketState)
{
    Open(cqPlayTwoPlayers, cqGameEightBall);
    cqPool& p = *scene.pool;
    OnTheEight(p);
    root->BeginTurn();
    EXPECT_EQ(root->CurrentChild(), root->m_CallPocket);
    EXPECT_EQ(p.m_ControlState, cqStateCallingPocket);
}

// A stroke during an undo's rewind (by key or by the overlay's shoot) is
// refused before it touches the undo copy: the rewind ends on the position
// before the shot, and that shot can still be replayed.
TEST_F(Match, AStrokeDuringTheRewindIsRefusedAndTheRewindEndsOnTheRack)
{
    Open(cqPlayPractice);
    ASSERT_TRUE(UntilAim());
    cqPool& p = *scene.pool;
    const auto rack = Layout();
    root->Aim()->Shoot(0x1800000);
    Send(cqMsgShotTaken);
    ASSERT_TRUE(PlayOut());
    const auto after = Layout();
    Tick(3);
    Send(cqMsgCommand, cqCmdUndo);
    ASSERT_EQ(root->m_RewindRunning, 1);
    ASSERT_EQ(root->CurrentChild(), root->Aim()) << "aim is current while the rewind plays";
    Tick(4);
    const int32_t undoPower = p.m_Undo.power;
    const auto undoLayout = std::vector<cqBallLayout>(p.m_UndoLayout, p.m_UndoLayout + 16);
    // The stroke key held long enough to arm, then let go.
    for (int k = 0; k <= 12; ++k) {
        Send(ssMsgKeyDown, kB);
        scene.clock.now += 32;
    }
    Send(ssMsgKeyUp, kB);
    // The overlay's shoot.
    EXPECT_FALSE(root->Aim()->Shoot(0x2000000));
    EXPECT_EQ(p.m_Undo.power, undoPower);
    EXPECT_EQ(0, std::memcmp(undoLayout.data(), p.m_UndoLayout, sizeof p.m_UndoLayout));
    ASSERT_TRUE(PlayOut());
    EXPECT_EQ(Layout(), rack);
    Send(cqMsgCommand, cqCmdReplay);
    for (int i = 0; i < 400 && !root->m_ShotPhase; ++i)
        Tick();
    ASSERT_TRUE(PlayOut());
    EXPECT_EQ(Layout(), after) << "the replay strikes the last shot";
}

namespace {
cqPool* g_MenuPool = nullptr;
int g_MiscallAtMenu = -1;
bool RecordMiscall(cqMain*, int)
{
    g_MiscallAtMenu = g_MenuPool != nullptr ? g_MenuPool->CanMiscall() : -1;
    return false;
}
}  // namespace

// The menu key opens the menu on its release; its key-down leaves the
// verdict up, so a miscall after an 8-Ball rack win can be claimed.
TEST_F(Match, TheMenuKeyKeepsTheVerdictForAMiscall)
{
    keys.keys[6] = 0x70;
    Open(cqPlayTwoPlayers, cqGameEightBall);
    ASSERT_TRUE(UntilAim());
    cqPool& p = *scene.pool;
    p.m_Match.m_ResultKind = cqResultGameOver;
    p.m_Match.m_ResultReason = cqReasonWins;
    ASSERT_EQ(p.CanMiscall(), 1);
    g_MenuPool = &p;
    g_MiscallAtMenu = -1;
    cqMain app;
    root->m_App = &app;
    const cqGameMenuOpener keep = g_GameMenuOpener;
    g_GameMenuOpener = RecordMiscall;
    Send(ssMsgKeyDown, 0x70);
    Send(ssMsgKeyUp, 0x70);
    g_GameMenuOpener = keep;
    root->m_App = nullptr;
    EXPECT_EQ(g_MiscallAtMenu, 1);
    // Back at the table, any other key of the aim control still clears it.
    Tick();
    ASSERT_TRUE(UntilAim());
    p.m_Match.m_ResultKind = cqResultGameOver;
    Send(ssMsgKeyDown, kLeft);
    EXPECT_EQ(p.m_Match.m_ResultKind, 0);
}

// Only the stroke key's release strikes: an arrow let go while the stroke
// key is held corrects the aim and leaves the stroke armed.
TEST_F(Match, OnlyTheStrokeKeysReleaseStrikes)
{
    Open(cqPlayPractice);
    ASSERT_TRUE(UntilAim());
    for (int k = 0; k <= 12; ++k) {
        Send(ssMsgKeyDown, kB);
        scene.clock.now += 32;
    }
    ASSERT_EQ(root->Aim()->m_Armed, 1);
    const uint32_t yaw = static_cast<uint32_t>(root->m_View->m_Yaw);
    Send(ssMsgKeyDown, kLeft);
    Send(ssMsgKeyUp, kLeft);
    const uint32_t aimed = static_cast<uint32_t>(root->m_View->m_Yaw) & 0x3FFFFu;
    EXPECT_NE(aimed, yaw) << "the arrow turned the aim";
    EXPECT_EQ(root->m_ShotPhase, 0);
    EXPECT_EQ(root->Aim()->m_Armed, 1);
    Send(ssMsgKeyDown, kB);
    Send(ssMsgKeyUp, kB);
    EXPECT_EQ(root->m_ShotPhase, 1);
    EXPECT_EQ(scene.pool->m_Match.aimAngle, aimed) << "struck along the corrected aim";
    ASSERT_TRUE(PlayOut());
}

// The computer's ball-in-hand slide goes round the balls in its way: the
// same time, the same end spot, never drawn on top of a ball.
TEST_F(Match, TheComputersSlideGoesRoundTheBalls)
{
    Open(cqPlayPractice);
    cqPool& p = *scene.pool;
    for (int b = 1; b < 16; ++b)
        p.m_Layout[b].state = cqStateOffTable;
    // Three balls in a row across the straight way, one on the table's
    // long axis near each end of the way.
    const int32_t balls[5][2] = {{0, 0}, {0x20800, 0}, {-0x20800, 0}, {0x8000, -0x100000}, {-0x4000, 0x100000}};
    for (int i = 0; i < 5; ++i)
        p.PutBall(i + 1, balls[i][0], balls[i][1]);
    struct Way {
        int32_t from[2], to[2];
    } ways[] = {{{0, -0x180000}, {0x4000, 0x180000}}, {{0x60000, -0x80000}, {-0x60000, 0x80000}}};
    for (const Way& w : ways) {
        p.PutBall(0, w.from[0], w.from[1]);
        p.m_Ai.work.cueX = w.to[0];
        p.m_Ai.work.cueZ = w.to[1];
        scene.clock.now = 4000;
        p.InitClock();
        p.BeginBallSlide();
        double widest = 0;
        for (int tick = 0; tick <= 170; ++tick) {
            scene.clock.now = 4000 + 4 * tick;
            ASSERT_EQ(p.StepBallSlide(), 0) << tick;
            const cqBallLayout& cue = p.m_Layout[0];
            for (int b = 1; b <= 5; ++b) {
                const double dx = (cue.pos[0] - p.m_Layout[b].pos[0]) / 65536.0;
                const double dz = (cue.pos[2] - p.m_Layout[b].pos[2]) / 65536.0;
                ASSERT_GE(dx * dx + dz * dz, 3.99) << "tick " << tick << " ball " << b;
            }
            EXPECT_LE(std::abs(cue.pos[0]), p.m_HalfWidth);
            widest = std::max(widest, std::abs(cue.pos[0] / 65536.0));
        }
        scene.clock.now = 4000 + 4 * 171;
        EXPECT_EQ(p.StepBallSlide(), 1);
        EXPECT_EQ(p.m_Layout[0].pos[0], w.to[0]);
        EXPECT_EQ(p.m_Layout[0].pos[2], w.to[1]);
        EXPECT_GT(widest, 4.0) << "it went round";
    }
}

// Auto line-up on an open 8-Ball table never picks the 8.
TEST_F(Match, AutoLineUpOnAnOpenEightBallTableSkipsTheEight)
{
    Open(cqPlayTwoPlayers, cqGameEightBall);
    cqPool& p = *scene.pool;
    p.m_Match.m_Group = 0;
    p.PutBall(0, 0, -0x100000);
    // Without the 8: the nearest other ball.
    p.m_Layout[8].state = cqStateOffTable;
    root->Aim()->AimAtNearestBall();
    const uint32_t toOther = p.m_Match.aimAngle;
    // The 8 beside the cue ball, nearest by far and off that line.
    p.PutBall(8, 0x30000, -0xD0000);
    root->Aim()->AimAtNearestBall();
    EXPECT_EQ(p.m_Match.aimAngle, toOther);
}

// The grabbed shaft's glow lies on the grab area the player holds (between
// the shaft quad's two rings), not on the butt that the button bar covers
// in the aiming view; every room's cue alike.
TEST_F(Match, TheGrabbedShaftGlowsWhereItIsHeld)
{
    Open(cqPlayPractice);
    cqAimControl* aim = root->Aim();
    aim->UpdateGrabAreas();
    const cqModel* stick = scene.pool->m_CueModel;
    ASSERT_NE(stick, nullptr);
    int32_t minZ = 0;
    for (const cqModelPart& part : stick->m_Parts)
        for (uint32_t v = 0; v < part.vertexCount; ++v)
            minZ = std::min(minZ, part.vertices[v].z);
    ASSERT_LT(minZ, 0);
    // Texture columns (u runs from the tip, 0, to the butt, 255).
    auto column = [&](int32_t z) { return static_cast<int>(static_cast<int64_t>(z) * 255 / minZ); };
    const int grabFrom = column(std::max(aim->m_ShaftQuad[0].z, aim->m_ShaftQuad[2].z));
    const int grabTo = column(std::min(aim->m_ShaftQuad[0].z, aim->m_ShaftQuad[2].z));
    ASSERT_LT(grabFrom + 8, grabTo);
    for (const char* room : kSceneRoomNames) {
        const std::string ark = std::string(room) + ".ark";
        const std::vector<uint8_t> plain = DataMember("Rooms", ark.c_str(), "Stick.tga");
        const std::vector<uint8_t> glow = DataMember("Rooms", ark.c_str(), "StickShoot.tga");
        ASSERT_GT(plain.size(), 18u) << room;
        ASSERT_EQ(plain.size(), glow.size()) << room;
        const int w = plain[12] | plain[13] << 8, h = plain[14] | plain[15] << 8;
        const size_t data = 18 + plain[0];
        ASSERT_EQ(w, 256);
        ASSERT_GE(plain.size(), data + static_cast<size_t>(w) * h * 3);
        auto differs = [&](int x) {
            for (int y = 0; y < h; ++y)
                for (int c = 0; c < 3; ++c) {
                    const size_t i = data + (static_cast<size_t>(y) * w + x) * 3 + c;
                    if (plain[i] != glow[i])
                        return true;
                }
            return false;
        };
        for (int x = grabFrom + 2; x <= grabTo - 2; ++x)
            EXPECT_TRUE(differs(x)) << room << " column " << x << " of the grab area";
        for (int x = grabTo + 3; x < w; ++x)
            EXPECT_FALSE(differs(x)) << room << " column " << x << " beyond the grab area";
    }
}

// The shot guard: while a shot plays (outside practice) no stroke, overlay
// shot, undo or replay takes hold; the undo copy stays the shot's own.
TEST_F(Match, NothingStrikesOrRewindsWhileAShotPlays)
{
    Open(cqPlayTwoPlayers);
    ASSERT_TRUE(UntilAim());
    cqPool& p = *scene.pool;
    root->Aim()->Shoot(0x1000000);
    Send(cqMsgShotTaken);
    ASSERT_EQ(root->m_ShotPhase, 1);
    Tick(2);
    const cqMatchState undo = p.m_Undo;
    const auto undoLayout = std::vector<cqBallLayout>(p.m_UndoLayout, p.m_UndoLayout + 16);
    EXPECT_FALSE(root->Aim()->Shoot(0x2000000));
    for (int k = 0; k <= 12; ++k) {
        Send(ssMsgKeyDown, kB);
        scene.clock.now += 32;
    }
    Send(ssMsgKeyUp, kB);
    EXPECT_FALSE(root->IsCommandAllowed(cqCmdUndo));
    EXPECT_FALSE(root->IsCommandAllowed(cqCmdReplay));
    Send(cqMsgCommand, cqCmdReplay);
    EXPECT_EQ(root->m_ReplayRunning, 0);
    EXPECT_EQ(root->m_ShotPhase, 1);
    EXPECT_EQ(0, std::memcmp(&undo, &p.m_Undo, sizeof undo));
    EXPECT_EQ(0, std::memcmp(undoLayout.data(), p.m_UndoLayout, sizeof p.m_UndoLayout));
    ASSERT_TRUE(PlayOut());
}

// In practice the tracking key switches the lines on only while the shot
// is set up. Pressed during the shot, its rewind or its replay (the
// replay's pre-stroke, the cue swinging to the ball again, as well as the
// replayed shot) it does nothing: the lines stay off and the running shot
// plays out as struck (a trial run then would strike the ring the playback
// reads afresh). The shot's own end is the replay's with no key pressed.
TEST_F(Match, TheTrackingKeyDoesNothingWhileAShotItsRewindOrItsReplayRuns)
{
    Open(cqPlayPractice);
    ASSERT_TRUE(UntilAim());
    const auto rack = Layout();
    // The key pressed and let go a few ticks into the phase, then the phase
    // played out.
    auto pressTrackingDuring = [&](const char* phase) {
        SCOPED_TRACE(phase);
        Tick(4);
        ASSERT_TRUE(root->IsBlocked());
        Send(ssMsgKeyDown, kT);
        Tick();
        Send(ssMsgKeyUp, kT);
        EXPECT_EQ(root->m_TrackingEnabled, 0);
        EXPECT_EQ(root->m_TrackingRefresh, 0);
        ASSERT_TRUE(PlayOut());
        EXPECT_EQ(root->m_TrackingEnabled, 0);
    };
    auto replay = [&] {
        Send(cqMsgCommand, cqCmdReplay);
        for (int i = 0; i < 400 && !root->m_ShotPhase; ++i)
            Tick();
        ASSERT_EQ(root->m_ReplayRunning, 1);
        ASSERT_EQ(root->m_ShotPhase, 1);
    };
    auto undo = [&] {
        ASSERT_TRUE(UntilAim());
        Send(cqMsgCommand, cqCmdUndo);
        ASSERT_EQ(root->m_RewindRunning, 1);
    };

    root->Aim()->Shoot(0x1800000);
    Send(cqMsgShotTaken);
    ASSERT_EQ(root->m_ShotPhase, 1);
    pressTrackingDuring("the shot");
    const auto shot = Layout();
    undo();
    pressTrackingDuring("the rewind");
    EXPECT_EQ(Layout(), rack);
    replay();
    pressTrackingDuring("the replay");
    const auto replayed = Layout();
    // The replay's pre-stroke: the computer-turn control swings the cue
    // and strokes the shot again; no shot runs yet.
    undo();
    ASSERT_TRUE(PlayOut());
    ASSERT_EQ(Layout(), rack);
    Send(cqMsgCommand, cqCmdReplay);
    Tick(4);
    ASSERT_EQ(root->m_ReplayRunning, 1);
    ASSERT_EQ(root->m_ShotPhase, 0) << "the pre-stroke is over";
    ASSERT_EQ(root->CurrentChild(), static_cast<cqControl*>(root->m_Computer));
    ASSERT_TRUE(root->IsBlocked());
    Send(ssMsgKeyDown, kT);
    Tick();
    Send(ssMsgKeyUp, kT);
    EXPECT_EQ(root->m_TrackingEnabled, 0) << "the key switched the lines on during the replay's pre-stroke";
    EXPECT_EQ(root->m_TrackingRefresh, 0);
    for (int i = 0; i < 400 && !root->m_ShotPhase; ++i)
        Tick();
    ASSERT_EQ(root->m_ShotPhase, 1);
    ASSERT_TRUE(PlayOut());
    EXPECT_EQ(root->m_TrackingEnabled, 0);
    const auto preStroked = Layout();

    // The same shot with no key: rewound and replayed.
    undo();
    ASSERT_TRUE(PlayOut());
    ASSERT_EQ(Layout(), rack);
    replay();
    ASSERT_TRUE(PlayOut());
    const auto untouched = Layout();
    ASSERT_NE(untouched, rack);
    EXPECT_EQ(shot, untouched) << "the key restruck the shot";
    EXPECT_EQ(replayed, untouched) << "the key restruck the replay";
    EXPECT_EQ(preStroked, untouched) << "the key in the pre-stroke changed the replayed shot";

    // Back at the table the key works again.
    ASSERT_TRUE(UntilAim());
    Tick(10);
    Send(ssMsgKeyDown, kT);
    Send(ssMsgKeyUp, kT);
    EXPECT_EQ(root->m_TrackingEnabled, 1);
    EXPECT_EQ(root->m_TrackingRefresh, 1);
}

// A shot taken while the overview is held is watched from the turn camera:
// the overview is left first, and a stylus release during the shot does not
// hand the events back to aim.
TEST_F(Match, AShotLeavesTheOverviewFirst)
{
    Open(cqPlayPractice);
    ASSERT_TRUE(UntilAim());
    Send(ssMsgKeyDown, kA);
    ASSERT_EQ(root->m_Overhead, 1);
    root->Aim()->Shoot(0x1000000);
    Send(cqMsgShotTaken);
    ASSERT_EQ(root->m_ShotPhase, 1);
    EXPECT_EQ(root->m_Overhead, 0);
    EXPECT_EQ(root->m_View->m_Pitch, -16192) << "the turn camera";
    Pen(ssMsgStylusDown, 160, 100, 10);
    Pen(ssMsgStylusUp, 160, 100, 10);
    EXPECT_NE(root->CurrentChild(), root->Aim());
    EXPECT_EQ(root->m_ShotPhase, 1);
    ASSERT_TRUE(PlayOut());
}

// A match continued from its save has no shot of this session to replay.
TEST_F(Match, NoReplayAfterAResume)
{
    Open(cqPlayTwoPlayers);
    cqPool& p = *scene.pool;
    delete root;
    root = new cqGameControl;
    root->Attach(&p, &scene.display, &keys, nullptr, nullptr);
    root->Start(2);
    EXPECT_EQ(root->m_ReplayAvailable, 0);
    EXPECT_FALSE(root->IsCommandAllowed(cqCmdReplay));
    EXPECT_NE(root->m_ButtonIds[6], 8);
    keys.keys[26] = 'R';
    Send(ssMsgKeyDown, 'R');
    EXPECT_EQ(root->m_ReplayRunning, 0);
    EXPECT_EQ(root->m_ShotPhase, 0);
}

namespace {

// A yaw difference taken the short way round (a turn is 0x40000).
int32_t YawStep(int32_t from, int32_t to)
{
    int32_t d = (to - from) & 0x3FFFF;
    return d >= 0x20000 ? d - 0x40000 : d;
}

bool g_MenuShown = false;
bool ShowMenu(cqMain*, int)
{
    g_MenuShown = true;
    return true;
}

}  // namespace

// After the overview (its key held and let go) the next key is timed from
// its own press, as it is without the overview: a tenth of a second on an
// arrow turns the aim as far, half a second on the stroke key strikes as
// hard, and a short arrow tap with the cue ball in hand (taken on the bar)
// leaves the ball where it is (nothing moves in the first 300 ms).
TEST_F(Match, AfterTheOverviewTheNextKeyIsTimedFromItsOwnPress)
{
    Open(cqPlayPractice);
    ASSERT_TRUE(UntilAim());
    cqPool& p = *scene.pool;
    auto overview = [&] {
        Tick();
        Hold(kA, 300);
        Tick(60);
    };

    Send(cqMsgCommand, cqCmdBallInHand);
    ASSERT_EQ(root->CurrentChild(), root->m_BallInHand);
    const std::array<int32_t, 3> cue = Layout()[0];
    overview();
    ASSERT_EQ(root->CurrentChild(), root->Aim());
    Send(cqMsgCommand, cqCmdBallInHand);
    ASSERT_EQ(root->CurrentChild(), root->m_BallInHand);
    Tick();
    Hold(kRight, 100);
    EXPECT_EQ(Layout()[0], cue);
    Send(cqMsgCommand, cqCmdAim);
    ASSERT_EQ(root->CurrentChild(), root->Aim());

    auto turn = [&] {
        Tick();
        const int32_t from = root->m_View->m_Yaw;
        Hold(kLeft, 100);
        return YawStep(from, root->m_View->m_Yaw);
    };
    const int32_t turned = turn();
    EXPECT_LT(turned, 0);
    overview();
    EXPECT_EQ(turn(), turned);

    auto stroke = [&] {
        Tick();
        Hold(kB, 500);
        EXPECT_EQ(root->m_ShotPhase, 1);
        const int32_t power = p.m_Match.power;
        EXPECT_TRUE(PlayOut());
        EXPECT_TRUE(UntilAim());
        return power;
    };
    const int32_t power = stroke();
    overview();
    EXPECT_EQ(stroke(), power);
}

// A stroke starts only with a press made while aiming. The press that
// leaves the pocket call for aiming strokes nothing however long it is
// held; the next press strikes.
TEST_F(Match, TheStrokeKeyThatLeavesThePocketCallStrokesNothing)
{
    Open(cqPlayTwoPlayers, cqGameEightBall);
    cqPool& p = *scene.pool;
    OnTheEight(p);
    root->BeginTurn();
    ASSERT_EQ(root->CurrentChild(), root->m_CallPocket);
    const int32_t rest = p.m_Match.drawBack;
    Hold(kB, 400);
    EXPECT_EQ(root->CurrentChild(), root->Aim());
    EXPECT_EQ(root->m_ShotPhase, 0);
    EXPECT_EQ(root->Aim()->m_Armed, 0);
    EXPECT_EQ(p.m_Match.drawBack, rest);
    Tick(5);
    Hold(kB, 400);
    EXPECT_EQ(root->m_ShotPhase, 1);
    ASSERT_TRUE(PlayOut());
}

// Nor does a stroke key held through an undo's rewind strike when the
// rewind ends, whether it was pressed before the undo or during the
// rewind: the rewind ends on the position before the shot.
TEST_F(Match, AStrokeKeyHeldThroughARewindStrikesNothing)
{
    Open(cqPlayPractice);
    ASSERT_TRUE(UntilAim());
    for (const bool pressedFirst : {true, false}) {
        SCOPED_TRACE(pressedFirst ? "pressed before the undo" : "pressed during the rewind");
        const auto before = Layout();
        root->Aim()->Shoot(0x1800000);
        Send(cqMsgShotTaken);
        ASSERT_TRUE(PlayOut());
        ASSERT_TRUE(UntilAim());
        if (pressedFirst)
            Send(ssMsgKeyDown, kB);
        Send(cqMsgCommand, cqCmdUndo);
        ASSERT_EQ(root->m_RewindRunning, 1);
        // Held through the rewind and for half a second after it.
        for (int i = 0, after = 0; i < 2000 && after < 16; ++i) {
            scene.clock.now += 32;
            Send(ssMsgKeyDown, kB);
            after += root->m_ShotPhase ? 0 : 1;
        }
        Send(ssMsgKeyUp, kB);
        EXPECT_EQ(root->m_ShotPhase, 0);
        EXPECT_EQ(Layout(), before);
        EXPECT_EQ(root->CurrentChild(), root->Aim());
    }
    Hold(kB, 500);
    EXPECT_EQ(root->m_ShotPhase, 1) << "a press made while aiming strikes";
    ASSERT_TRUE(PlayOut());
}

// The in-game menu leaves the shot being set up as it is: back at the
// table the aim, the English, the elevation and the view are those it was
// opened on, and aiming goes on; a stroke under way ends without striking.
// Only a menu that changed the turn (a resigned rack) starts the turn
// again: the cue lined up afresh, no English.
TEST_F(Match, TheMenuKeepsTheShotBeingSetUp)
{
    keys.keys[6] = 0x70;
    keys.keys[12] = 'Z';
    keys.keys[18] = 'J';
    keys.keys[20] = 'I';
    keys.keys[22] = 'U';
    Open(cqPlayTwoPlayers);
    ASSERT_TRUE(UntilAim());
    cqPool& p = *scene.pool;
    cqMain app;
    root->m_App = &app;
    const cqGameMenuOpener keep = g_GameMenuOpener;
    g_GameMenuOpener = ShowMenu;
    const uint32_t lined = p.m_Match.aimAngle;
    Hold(kLeft, 300);
    Hold(kUp, 200);
    Hold('Z', 100);
    Hold('J', 300);
    Hold('I', 200);
    Hold('U', 300);
    Tick(3);
    struct Shot {
        uint32_t aim, elevation;
        int32_t tip[2], yaw, pitch, distance, target[3];
        bool operator==(const Shot&) const = default;
    };
    auto shot = [&] {
        const cqView& v = *root->m_View;
        return Shot{p.m_Match.aimAngle, p.m_Match.elevation, {p.m_Match.tip[0], p.m_Match.tip[1]}, v.m_Yaw,
                    v.m_Pitch, v.m_Distance, {v.m_Target[0], v.m_Target[1], v.m_Target[2]}};
    };
    const Shot set = shot();
    ASSERT_NE(set.aim, lined);
    ASSERT_NE(set.tip[0], 0);
    ASSERT_NE(set.tip[1], 0);
    ASSERT_NE(set.elevation, 0u);
    auto menu = [&] {
        g_MenuShown = false;
        Send(ssMsgKeyDown, 0x70);
        Send(ssMsgKeyUp, 0x70);
        EXPECT_TRUE(g_MenuShown);
        app.m_State = cqStateInMatch;
    };
    menu();
    Tick(150);
    EXPECT_EQ(root->CurrentChild(), root->Aim());
    EXPECT_TRUE(shot() == set);

    // A stroke under way when the menu opens ends without striking, and
    // the stroke key held on through the menu strikes nothing after it.
    for (int k = 0; k <= 12; ++k) {
        Send(ssMsgKeyDown, kB);
        scene.clock.now += 32;
    }
    ASSERT_EQ(root->Aim()->m_Armed, 1);
    menu();
    EXPECT_EQ(root->Aim()->m_Armed, 0);
    Hold(kB, 500);
    EXPECT_EQ(root->m_ShotPhase, 0);
    EXPECT_EQ(root->CurrentChild(), root->Aim());
    EXPECT_TRUE(shot() == set);

    menu();
    p.RackAfterResign();
    Tick();
    EXPECT_NE(root->CurrentChild(), root->Aim()) << "the turn starts with its flight";
    ASSERT_TRUE(UntilAim());
    EXPECT_EQ(p.m_Match.tip[0], 0);
    EXPECT_EQ(p.m_Match.tip[1], 0);
    g_GameMenuOpener = keep;
    root->m_App = nullptr;
}

// Stroke power by stylus at other sensitivities: the speed of the last
// movement times the sensitivity, as the stroke formula gives it.
class StrokeSensitivity : public Match, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(StrokeSensitivity, StrokePowerFollowsTheSensitivity)
{
    {
        const uint32_t sens = GetParam();
        Open(cqPlayPractice);
        cqMain app;
        app.m_Prefs.strokeSensitivity = static_cast<uint8_t>(sens);
        root->m_App = &app;
        root->Aim()->m_App = &app;
        ASSERT_TRUE(UntilAim());
        root->m_BarEnabled = 0;
        root->HideOverlay();
        int x, y;
        ShaftPoint(x, y);
        ASSERT_GE(y, 0);
        Pen(ssMsgStylusDown, x, y, 10);
        ASSERT_EQ(root->Aim()->m_ShaftGrabbed, 1);
        // Pulled back until armed (above 2.0 past the grab point), then
        // pushed through in steps of 20 ms.
        int back = 0;
        while ((!root->Aim()->m_Armed || back < 24) && back < 60) {
            back += 4;
            Pen(ssMsgStylusMove, x, y + back, 20);
        }
        ASSERT_EQ(root->Aim()->m_Armed, 1);
        const uint32_t tArmed = scene.clock.now;
        int at = back;
        std::vector<std::pair<int, uint32_t>> samples = {{back, tArmed}};
        while (!root->m_ShotPhase && at > -40) {
            at -= 2;
            Pen(ssMsgStylusMove, x, y + at, 20);
            samples.push_back({at, scene.clock.now});
        }
        ASSERT_EQ(root->m_ShotPhase, 1);
        // value = 2.0 - ((sens x (press y - y)) / 2, truncated) x 0x1000;
        // the delta over the newest and the sample two before it.
        auto value = [&](int dy) { return 0x20000 - static_cast<int32_t>(sens) * (-dy) / 2 * 0x1000; };
        const size_t n = samples.size();
        ASSERT_GE(n, 3u);
        const int64_t dv = value(samples[n - 3].first) - value(samples[n - 1].first);
        const int64_t dt = samples[n - 1].second - samples[n - 3].second;
        EXPECT_EQ(scene.pool->m_Match.power, static_cast<int32_t>(std::min<int64_t>(((dv << 16) / (dt * 600)) * sens, 0x2800000)));
        ASSERT_TRUE(PlayOut());
        root->m_App = nullptr;
        root->Aim()->m_App = nullptr;
    }
}

INSTANTIATE_TEST_SUITE_P(Low, StrokeSensitivity, ::testing::Values(2u));
INSTANTIATE_TEST_SUITE_P(High, StrokeSensitivity, ::testing::Values(9u));

// With the tracking lines on, the undo rewinds the practice shot just as it
// does with them off: the lines' trial run draws its paths from a recording
// of its own and leaves the shot the rewind plays backwards as it was. The
// rewind with the lines off is the reference: it runs as many ticks through
// the same ball positions. The replay then strikes the shot again to the
// same end, the lines on or off.
TEST_F(Match, TheTrackingLinesLeaveTheRewindAndTheReplayOfTheShotAsTheyAre)
{
    Open(cqPlayPractice);
    ASSERT_TRUE(UntilAim());
    const auto rack = Layout();
    // The undo from the table, then the rewind tick by tick to its end: the
    // layouts it shows.
    auto rewind = [&] {
        std::vector<std::vector<std::array<int32_t, 3>>> shown;
        EXPECT_TRUE(UntilAim());
        Send(cqMsgCommand, cqCmdUndo);
        EXPECT_EQ(root->m_RewindRunning, 1);
        for (int i = 0; i < 2000 && root->m_ShotPhase; ++i) {
            Tick();
            shown.push_back(Layout());
        }
        EXPECT_EQ(root->m_ShotPhase, 0);
        EXPECT_EQ(Layout(), rack);
        return shown;
    };
    auto replay = [&] {
        Send(cqMsgCommand, cqCmdReplay);
        for (int i = 0; i < 400 && !root->m_ShotPhase; ++i)
            Tick();
        EXPECT_EQ(root->m_ReplayRunning, 1);
        EXPECT_TRUE(PlayOut());
        return Layout();
    };

    root->Aim()->Shoot(0x1800000);
    Send(cqMsgShotTaken);
    ASSERT_TRUE(PlayOut());
    const auto shot = Layout();
    ASSERT_NE(shot, rack);
    const auto reference = rewind();
    ASSERT_GT(reference.size(), 8u) << "the shot rolls back over several ticks";
    EXPECT_EQ(replay(), shot);

    // The lines on at the table: their trial runs to its end before the undo.
    ASSERT_TRUE(UntilAim());
    Send(ssMsgKeyDown, kT);
    Send(ssMsgKeyUp, kT);
    ASSERT_EQ(root->m_TrackingEnabled, 1);
    Tick(100);
    const auto* lines = dynamic_cast<const cqTrackingControl*>(root->m_Tracking);
    ASSERT_NE(lines, nullptr);
    ASSERT_TRUE(lines->Shown());
    ASSERT_GT(lines->m_Tracks[0].segments, 0u) << "the trial struck the cue ball";
    const auto tracked = rewind();
    EXPECT_EQ(tracked.size(), reference.size()) << "ticks of the rewind";
    for (size_t i = 0; i < std::min(tracked.size(), reference.size()); ++i)
        ASSERT_EQ(tracked[i], reference[i]) << "tick " << i << " of the rewind";
    // The lines' trial runs again at the table; the replay strikes the shot.
    EXPECT_EQ(replay(), shot);
}
