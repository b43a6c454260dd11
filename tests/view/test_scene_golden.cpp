// Stored, reviewed pictures of the table scene on the three screens the
// game is played on: every room from the break view, the aiming view with
// the cue and English, a frame in the middle of a shot drawn incrementally
// with the HUD and a result banner, the call-pocket hints, and the
// computer's turn with "Thinking". They catch what the pictures show and a
// frame test cannot: balls lit from the wrong side, a striped 8, swapped
// icons, rails and balls out of order, the cue's offset mirrored.
//
// The comparison is exact (the renderer is fixed point). On a mismatch the
// picture drawn is written to golden-actual/ in the build folder;
// CQX_GOLDEN_WRITE=1 writes the stored pictures instead (look at each one
// before committing it).
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "app/cqControls.h"
#include "app/cqGameControl.h"
#include "app/cqSave.h"
#include "base/ssRand.h"
#include "platform/Platform.h"
#include "pool/ShotRunner.h"
#include "pool/cqReferee.h"
#include "tests/gfx/GoldenPicture.h"
#include "view/cqTableScene.h"

namespace {

void ExpectGolden(const std::string& name, cqTableScene& s)
{
    int w = 0, h = 0;
    const std::vector<uint32_t> pic = s.Upright(w, h);
    golden::ExpectGolden("view", name, pic, w, h);
}

struct Screen {
    const char* name;
    int width, height;
};
constexpr Screen kScreens[3] = {{"240x320", 240, 320}, {"320x240", 320, 240}, {"480x640", 480, 640}};

// A match of `game` between Ann and Bob in `room`, racked.
bool OpenMatch(cqTableScene& s, int room, const Screen& screen, int game, uint32_t seed)
{
    cqTableScene::Options o;
    o.data = CQX_TEST_DATA;
    o.width = screen.width;
    o.height = screen.height;
    o.room = room;
    std::string err;
    if (!s.Open(o, err)) {
        ADD_FAILURE() << err;
        return false;
    }
    cqPool& p = *s.pool;
    SeedRand(seed);
    p.NewRack(game);
    p.m_GameType = static_cast<uint16_t>(game);
    p.m_PlayMode = 1;
    p.m_PlayerNames[0] = "Ann";
    p.m_PlayerNames[1] = "Bob";
    p.m_Scene.hudShown = 1;
    p.m_Scene.ballsMoving = 0;
    s.AimCue(0.05, 1);
    return true;
}

void Draw(cqTableScene& s)
{
    s.view.m_Changed = 1;
    s.Render();
    s.Render();
}

}  // namespace

// Every room from the break view, the 9-Ball rack and the HUD.
TEST(SceneGolden, EveryRoomFromTheBreakView)
{
    for (int room = 0; room < 6; ++room) {
        SCOPED_TRACE(room);
        cqTableScene s;
        ASSERT_TRUE(OpenMatch(s, room, kScreens[0], cqGameNineBall, 11));
        s.SetPreset("break");
        Draw(s);
        ExpectGolden("room" + std::to_string(room) + "-break-240x320", s);
    }
}

// The aiming view behind the cue ball with the cue shown, English to the
// right and high, and the cue raised; the 8-Ball rack with the shooter's
// group (stripes) in the HUD.
TEST(SceneGolden, AimingWithTheCueAndEnglish)
{
    for (const Screen& screen : kScreens) {
        SCOPED_TRACE(screen.name);
        cqTableScene s;
        ASSERT_TRUE(OpenMatch(s, 1, screen, cqGameEightBall, 4));
        cqPool& p = *s.pool;
        p.m_Match.m_Group = 1;        // player 1 solids, player 2 stripes
        p.m_Match.m_Player = 1;
        p.m_Match.tip[0] = static_cast<int32_t>(0.45 * 65536);
        p.m_Match.tip[1] = static_cast<int32_t>(0.3 * 65536);
        p.m_Match.elevation = 0x1800;
        p.m_Scene.stickVisible = 1;
        s.SetPreset("aim");
        Draw(s);
        ExpectGolden(std::string("aim-english-") + screen.name, s);
    }
}

// A frame in the middle of the break, drawn incrementally over the HUD and
// a "Scratch" banner left from the last shot.
TEST(SceneGolden, MidShotWithTheHudAndABanner)
{
    for (const Screen& screen : kScreens) {
        SCOPED_TRACE(screen.name);
        cqTableScene s;
        ASSERT_TRUE(OpenMatch(s, 3, screen, cqGameNineBall, 6));
        cqPool& p = *s.pool;
        p.m_Match.m_ResultKind = 3;
        p.m_Match.m_ResultReason = 0;
        s.AimCue(0.02, 1);
        s.SetPreset("break");
        cqShotStroke st;
        st.power = 700;
        st.aimX = 0.02;
        st.aimZ = 1;
        cqApplyStroke(st, p.m_Match);
        Draw(s);
        s.StartPlayback();
        for (int tick = 0; tick < 14; ++tick) {
            ASSERT_NE(s.Step(), -1);
            s.Render();
        }
        ASSERT_EQ(s.pool->m_Scene.lastFrameFull, 0);
        ExpectGolden(std::string("midshot-hud-") + screen.name, s);
    }
}

// The 8-Ball pocket call as the player sees it, drawn by the game control:
// a two-player match resumed with Ann on the 8 asks for the pocket (the
// overhead view, the call-pocket state and hints, the prompt); the right
// key moves the yellow marker from the first corner (top left) to the side
// pocket beside it. The marker is the game control's, drawn on the pocket
// the call names: the outline of one yellow square, 12 x 12 with a line of
// one pixel as the 320 x 240 design draws it, twice that on a 640 x 480
// picture, and nothing else yellow on the screen.
TEST(SceneGolden, CallPocketHints)
{
    for (const Screen& screen : kScreens) {
        SCOPED_TRACE(screen.name);
        cqTableScene s;
        ASSERT_TRUE(OpenMatch(s, 2, screen, cqGameEightBall, 8));
        cqPool& p = *s.pool;
        p.SetClock(&s.clock);
        p.m_Mute = 1;
        p.m_Match.m_Flags = 0;
        p.m_Match.m_Player = 0;
        p.m_Match.m_Group = 1;
        for (int b = 1; b <= 7; ++b) {
            p.m_Layout[b].state = cqStateOffTable;
            p.m_Layout[b].pos[0] = p.m_Layout[b].pos[1] = p.m_Layout[b].pos[2] = 0;
        }
        p.SaveUndo();
        cqKeyTable keys;
        constexpr uint32_t kRight = 39;
        keys.keys[8] = 38;
        keys.keys[9] = 40;
        keys.keys[10] = 37;
        keys.keys[11] = kRight;
        cqGameControl root;
        root.Attach(&p, &s.display, &keys, nullptr, nullptr);
        root.Start(2);
        ASSERT_EQ(root.CurrentChild(), root.m_CallPocket);
        auto send = [&](uint32_t msg, uint32_t w) {
            s.clock.now += 32;
            root.HandleEvent(ssEvent{msg, w, 0, s.clock.now});
        };
        send(ssMsgTick, 0);
        send(ssMsgKeyDown, kRight);
        send(ssMsgKeyUp, kRight);
        send(ssMsgTick, 0);
        send(ssMsgTick, 0);
        EXPECT_EQ(p.m_CalledPocket, 4);
        int w = 0, h = 0;
        const std::vector<uint32_t> pic = s.Upright(w, h);
        int yellow = 0, left = w, right = -1, top = h, bottom = -1;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (pic[static_cast<size_t>(y) * w + x] == 0xFFFF00) {
                    ++yellow;
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        const int scale = screen.width == 480 ? 2 : 1, side = 12 * scale;
        EXPECT_EQ(yellow, scale * 4 * (side - scale)) << "the outline of one square";
        EXPECT_EQ(right - left + 1, side);
        EXPECT_EQ(bottom - top + 1, side);
        golden::ExpectGolden("view", std::string("call-pocket-") + screen.name, pic, w, h);
        p.m_View = &s.view;
    }
}

// The computer's turn while it searches: "Thinking" and its progress.
TEST(SceneGolden, ComputerThinking)
{
    for (const Screen& screen : kScreens) {
        SCOPED_TRACE(screen.name);
        cqTableScene s;
        ASSERT_TRUE(OpenMatch(s, 4, screen, cqGameNineBall, 3));
        cqPool& p = *s.pool;
        p.m_Match.m_Flags &= static_cast<uint8_t>(~cqFlagBreak);
        p.m_Match.m_Player = 1;
        p.m_ControlState = 13;
        s.SetPreset("break");
        p.StartThinking();
        for (int k = 0; k < 3; ++k)
            ASSERT_EQ(p.ContinueThinking(), 0);
        Draw(s);
        ExpectGolden(std::string("thinking-") + screen.name, s);
    }
}
