// Frames of the table scene on the generated rooms: incremental frames must
// be the pictures a full redraw of the same state gives, over whole shot
// playbacks, on both table sizes, in every rotation and from several
// cameras; and the edges of the frame logic (inactive program, stick-only
// frames, a stuck stick-only flag, the room switched off, large balls that
// do not fit the scratch arena).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "base/ssRand.h"
#include "pool/ShotRunner.h"
#include "pool/cqReferee.h"
#include "view/cqTableScene.h"

namespace {

cqTableScene::Options Profile(int room, int rotation, bool install = true)
{
    cqTableScene::Options o;
    o.data = CQX_TEST_DATA;
    o.width = 240;
    o.height = 320;
    o.rotation = rotation;
    o.room = room;
    o.installPlatform = install;
    return o;
}

void Rack(cqTableScene& s, int game, uint32_t seed)
{
    SeedRand(seed);
    s.pool->NewRack(game);
}

int Differing(const cqTableScene& a, const cqTableScene& b)
{
    const size_t n = static_cast<size_t>(a.display.m_Width) * a.display.m_Height;
    int diff = 0;
    for (size_t i = 0; i < n; ++i)
        diff += a.display.m_BackBuffer[i] != b.display.m_BackBuffer[i];
    return diff;
}

struct ShotCase {
    const char* name;
    int room;
    int rotation;
    const char* camera;
    int game;          // rack, or 0 for the two-ball cut below
    cqShotStroke stroke;
    bool hud = false;  // the HUD and a "Scratch" banner on screen
    int width = 240, height = 320;
};

// The HUD of a 9-Ball match between two players, with a result banner.
void ShowHud(cqTableScene& s)
{
    cqPool& p = *s.pool;
    p.m_PlayerNames[0] = "Ann";
    p.m_PlayerNames[1] = "Bob";
    p.m_PlayMode = 1;
    p.m_GameType = cqGameNineBall;
    p.m_Match.m_ResultKind = 3;
    p.m_Match.m_ResultReason = 0;
    p.m_Scene.hudShown = 1;
    p.m_Scene.ballsMoving = 0;
}

// The three screens the frame tests draw on.
struct Screen {
    int width, height, rotation;
};
const Screen kScreens[] = {{240, 320, 1}, {320, 240, -1}, {480, 640, -1}};

// Two scenes of a room on a screen: `a` installs the headless platform, `b`
// shares it.
::testing::AssertionResult OpenPair(cqTableScene& a, cqTableScene& b, int room, const Screen& sc)
{
    std::string err;
    cqTableScene::Options oa = Profile(room, sc.rotation), ob = Profile(room, sc.rotation, false);
    oa.width = ob.width = sc.width;
    oa.height = ob.height = sc.height;
    if (!a.Open(oa, err) || !b.Open(ob, err))
        return ::testing::AssertionFailure() << err;
    return ::testing::AssertionSuccess();
}

}  // namespace

// Every frame of a shot's playback drawn incrementally equals the full
// redraw of the same ball layout.
TEST(SceneFrames, IncrementalFramesEqualFullRedraws)
{
    auto stroke = [](double power, double ax, double az, double side = 0, double height = 0) {
        cqShotStroke s;
        s.power = power;
        s.aimX = ax;
        s.aimZ = az;
        s.side = side;
        s.height = height;
        return s;
    };
    const ShotCase cases[] = {
        {"break small r0", 0, 0, "break", 3, stroke(700, 0.02, 1)},
        {"break small r1", 0, 1, "break", 3, stroke(700, 0.02, 1)},
        {"break small r2", 1, 2, "break", 3, stroke(700, 0.02, 1)},
        {"break small r3", 2, 3, "break", 3, stroke(700, 0.02, 1)},
        {"break large r1", 3, 1, "break", 2, stroke(650, -0.03, 1, 0.2, 0.1)},
        {"break large r2", 4, 2, "overhead", 2, stroke(650, -0.03, 1)},
        {"corner cut large low", 5, 1, "low", 0, stroke(260, 0.55, 1)},
        {"corner cut small low r3", 0, 3, "low", 0, stroke(260, 0.55, 1)},
        {"rack close r0", 1, 0, "aim", 1, stroke(500, 0.0, 1)},
        // The HUD and the banner stay whole over rolling balls and the rails.
        {"hud break small r1", 0, 1, "break", 3, stroke(700, 0.02, 1), true},
        {"hud break large r3", 4, 3, "break", 3, stroke(650, -0.03, 1, 0.2, 0.1), true},
        {"hud overhead 320x240", 2, -1, "overhead", 3, stroke(700, 0.02, 1), true, 320, 240},
        {"hud break 480x640", 5, -1, "break", 3, stroke(700, 0.02, 1), true, 480, 640},
    };
    for (const ShotCase& c : cases) {
        SCOPED_TRACE(c.name);
        cqTableScene a, b;
        std::string err;
        cqTableScene::Options oa = Profile(c.room, c.rotation), ob = Profile(c.room, c.rotation, false);
        oa.width = ob.width = c.width;
        oa.height = ob.height = c.height;
        ASSERT_TRUE(a.Open(oa, err)) << err;
        ASSERT_TRUE(b.Open(ob, err)) << err;
        for (cqTableScene* s : {&a, &b}) {
            if (c.game) {
                Rack(*s, c.game, 5);
            } else {
                // A ball near the corner pocket at +x +z and the cue ball
                // cutting it in: balls pass the jaws and the rails.
                s->pool->ClearTable();
                const double W = s->pool->m_HalfWidth / 65536.0, L = s->pool->m_HalfLength / 65536.0;
                std::vector<std::string> warnings;
                cqPlaceBall(*s->pool, 0, W - 9, L - 16, false, warnings, nullptr);
                cqPlaceBall(*s->pool, 5, W - 4, L - 7, false, warnings, nullptr);
                cqPlaceBall(*s->pool, 9, -W + 3, L - 3, false, warnings, nullptr);
                cqPlaceBall(*s->pool, 2, W - 1.5, 1.0, false, warnings, nullptr);
            }
            s->AimCue(c.stroke.aimX, c.stroke.aimZ);
            ASSERT_TRUE(s->SetPreset(c.camera));
            s->pool->m_Scene.ballsMoving = 1;
            if (c.hud)
                ShowHud(*s);
        }
        cqApplyStroke(c.stroke, a.pool->m_Match);
        a.Render();       // full
        a.Render();       // the frame after, saving the backgrounds
        a.StartPlayback();
        int frames = 0, bad = 0;
        for (int tick = 0; tick < 4000; ++tick) {
            if (a.Step() == -1)
                break;
            a.Render();
            std::memcpy(b.pool->m_Layout, a.pool->m_Layout, sizeof a.pool->m_Layout);
            b.view.m_Changed = 1;
            // The reference keeps no background: every frame is drawn whole.
            b.pool->m_Scene.backgroundKey[0].clear();
            b.pool->m_Scene.backgroundKey[1].clear();
            b.Render();
            ++frames;
            const int d = Differing(a, b);
            if (d != 0 && bad++ < 3)
                ADD_FAILURE() << "frame " << frames << ": " << d << " pixels differ";
        }
        EXPECT_GT(frames, 20);
        EXPECT_EQ(bad, 0);
        if (c.hud) {
            EXPECT_GT(a.pool->m_Scene.overlayCount, 1);   // the bar and the banner
        }
    }
}

// Balls lying under the HUD bar when the shot starts (a low view along
// the table: the far end lies under the bar), and balls rolling under it
// and under the banner: frames drawn incrementally keep the HUD whole (no
// ball background punched into it, no rail over it) and equal the full
// redraw with the HUD.
TEST(SceneFrames, HudStaysWholeOverABallUnderIt)
{
    cqTableScene a, b;
    std::string err;
    cqTableScene::Options o = Profile(0, -1);
    ASSERT_TRUE(a.Open(o, err)) << err;
    o.installPlatform = false;
    ASSERT_TRUE(b.Open(o, err)) << err;
    for (cqTableScene* s : {&a, &b}) {
        s->pool->ClearTable();
        std::vector<std::string> warnings;
        cqPlaceBall(*s->pool, 0, 0, -10, false, warnings, nullptr);
        cqPlaceBall(*s->pool, 1, 0.5, 0, false, warnings, nullptr);
        cqPlaceBall(*s->pool, 9, -3, 36, false, warnings, nullptr);     // under the bar
        cqPlaceBall(*s->pool, 5, 4, 36.5, false, warnings, nullptr);
        s->AimCue(0, 1);
        const int32_t t[3] = {0, 0, 6 << 16};
        s->SetOrbit(0, -14 * 0x40000 / 360, 30 << 16, t);
        ShowHud(*s);
    }
    cqShotStroke st;
    st.power = 600;
    st.aimX = 0;
    st.aimZ = 1;
    cqApplyStroke(st, a.pool->m_Match);
    a.Render();
    a.Render();
    a.StartPlayback();
    int frames = 0, bad = 0;
    for (int tick = 0; tick < 400 && a.Step() != -1; ++tick) {
        a.Render();
        std::memcpy(b.pool->m_Layout, a.pool->m_Layout, sizeof a.pool->m_Layout);
        b.view.m_Changed = 1;
        b.Render();
        ++frames;
        const int d = Differing(a, b);
        if (d != 0 && bad++ < 3)
            ADD_FAILURE() << "frame " << frames << ": " << d << " pixels differ";
    }
    EXPECT_GT(frames, 10);
    EXPECT_EQ(bad, 0);
}

namespace {

bool OpenScene(cqTableScene& s, int room = 0, int width = 240, int height = 320)
{
    cqTableScene::Options o = Profile(room, -1);
    o.width = width;
    o.height = height;
    std::string err;
    if (!s.Open(o, err)) {
        ADD_FAILURE() << err;
        return false;
    }
    Rack(s, 3, 2);
    s.AimCue(0, 1);
    return true;
}

std::vector<uint16_t> Pixels(const cqTableScene& s)
{
    return std::vector<uint16_t>(s.display.m_BackBuffer,
                                 s.display.m_BackBuffer + static_cast<size_t>(s.display.m_Width) * s.display.m_Height);
}

}  // namespace

TEST(SceneFrames, InactiveProgramDrawsNothing)
{
    cqTableScene s;
    ASSERT_TRUE(OpenScene(s));
    s.SetPreset("break");
    s.pool->m_Scene.active = 0;
    std::fill(s.display.m_BackBuffer, s.display.m_BackBuffer + s.display.m_Width * s.display.m_Height, uint16_t{7});
    s.Render();
    for (uint16_t p : Pixels(s))
        ASSERT_EQ(p, 7);
    EXPECT_EQ(s.view.m_Changed, 1);
    EXPECT_EQ(s.pool->m_Scene.lastFrameFull, 1);
}

TEST(SceneFrames, RoomSwitchedOffLeavesABlackBackground)
{
    cqTableScene s;
    ASSERT_TRUE(OpenScene(s));
    s.SetPreset("overhead");
    s.pool->m_Scene.roomGraphics = 0;
    s.pool->m_Scene.hudShown = 0;
    s.Render();
    const std::vector<uint16_t> off = Pixels(s);
    // The corners of the frame lie beyond the table.
    EXPECT_EQ(off.front(), 0);
    EXPECT_EQ(off.back(), 0);
    s.pool->m_Scene.roomGraphics = 1;
    s.view.m_Changed = 1;
    s.Render();
    EXPECT_NE(Pixels(s).front(), 0);
    // Switched off again: the room drawn before is cleared away, not left
    // behind the table and in its pockets.
    s.pool->m_Scene.roomGraphics = 0;
    s.view.m_Changed = 1;
    s.Render();
    EXPECT_EQ(Pixels(s), off);
}

// Stick-only frames put back the saved stick area and draw the stick:
// nothing outside that area changes and no flag moves; a camera change
// wins over a stuck stick-only flag.
TEST(SceneFrames, StickOnlyFramesAndAStuckFlag)
{
    cqTableScene s;
    ASSERT_TRUE(OpenScene(s));
    s.pool->m_Scene.stickVisible = 1;
    s.pool->m_Scene.hudShown = 0;
    s.SetPreset("aim");
    s.Render();
    s.Render();
    s.Render();   // incremental: the stick area is saved
    ASSERT_EQ(s.pool->m_Scene.stickSaved, 1);
    const std::vector<uint16_t> before = Pixels(s);
    const int32_t* r = s.pool->m_Scene.stickRect;
    // Paint outside the area; pull the cue back; draw the stick alone.
    const int w = s.display.m_Width;
    for (int y = 0; y < s.display.m_Height; ++y)
        for (int x = 0; x < w; ++x)
            if (!(x >= r[0] && x < r[2] && y >= r[1] && y < r[3]))
                s.display.m_BackBuffer[y * w + x] = 0x5555;
    s.view.m_StickOnly = 1;
    s.pool->m_Match.drawBack = 0x40000;
    s.Render();
    const std::vector<uint16_t> after = Pixels(s);
    int insideChanged = 0;
    for (int y = 0; y < s.display.m_Height; ++y)
        for (int x = 0; x < w; ++x) {
            const bool inside = x >= r[0] && x < r[2] && y >= r[1] && y < r[3];
            if (!inside)
                ASSERT_EQ(after[y * w + x], 0x5555) << x << "," << y;
            else
                insideChanged += after[y * w + x] != before[y * w + x];
        }
    EXPECT_GT(insideChanged, 0);
    EXPECT_EQ(s.view.m_StickOnly, 1);
    EXPECT_EQ(s.view.m_Changed, 0);
    // The flag stays set but the camera moves: a full frame is drawn.
    const int32_t turn[3] = {0, 0x800, 0};
    s.view.Orbit(turn);
    s.Render();
    EXPECT_EQ(s.view.m_StickOnly, 0);
    int repainted = 0;
    for (uint16_t p : Pixels(s))
        repainted += p != 0x5555;
    EXPECT_EQ(repainted, w * s.display.m_Height);
}

// Balls too large for the scratch arena to hold all their backgrounds:
// the saves that do not fit are not made (never overlapping the others)
// and the next frame is drawn whole; the pictures still match full
// redraws.
TEST(SceneFrames, LargeBallsBeyondTheScratchArena)
{
    cqTableScene a, b;
    std::string err;
    cqTableScene::Options o = Profile(0, -1);
    o.width = 480;
    o.height = 640;
    ASSERT_TRUE(a.Open(o, err)) << err;
    o.installPlatform = false;
    ASSERT_TRUE(b.Open(o, err)) << err;
    for (cqTableScene* s : {&a, &b}) {
        Rack(*s, 3, 9);
        s->AimCue(0, 1);
        const int32_t t[3] = {0, 0, s->pool->m_HalfLength / 2};
        s->SetOrbit(0x8000, -0x6000, 0x120000, t);
        s->pool->m_Scene.ballsMoving = 1;
    }
    cqShotStroke st;
    st.power = 500;
    st.aimX = 0.01;
    st.aimZ = 1;
    cqApplyStroke(st, a.pool->m_Match);
    a.Render();
    a.Render();
    EXPECT_EQ(a.pool->m_Scene.forceFull, 1);
    a.StartPlayback();
    int frames = 0, bad = 0, forced = 0;
    for (int tick = 0; tick < 60 && a.Step() != -1; ++tick) {
        forced += a.pool->m_Scene.forceFull;
        a.Render();
        std::memcpy(b.pool->m_Layout, a.pool->m_Layout, sizeof a.pool->m_Layout);
        b.view.m_Changed = 1;
        b.Render();
        ++frames;
        bad += Differing(a, b) != 0;
    }
    EXPECT_GT(frames, 10);
    EXPECT_GT(forced, 0);
    EXPECT_EQ(bad, 0);
}

// A banner wider than the screen (a long nickname from a save) is cut and
// its box clipped to the frame: the rows above and below it are the
// picture without a banner, every column of its rows is darkened, its red
// text is drawn; state and hint numbers out of range show no text.
TEST(SceneFrames, OversizedBannerStaysInTheFrame)
{
    cqTableScene s;
    ASSERT_TRUE(OpenScene(s, 0, 320, 240));
    s.SetPreset("break");
    const std::string name(400, 'W');
    s.pool->m_PlayerNames[0] = name.c_str();
    s.pool->m_PlayerNames[1] = name.c_str();
    s.pool->m_PlayMode = 1;
    s.pool->m_ControlState = 400;      // out of range: no state text
    s.pool->m_HintNumber = 900;
    auto draw = [&](int kind) {
        s.pool->m_Match.m_ResultKind = static_cast<uint8_t>(kind);
        s.pool->m_Match.m_ResultReason = 1;
        s.view.m_Changed = 1;
        s.Render();
        s.Render();
        return Pixels(s);
    };
    const std::vector<uint16_t> plain = draw(0), banner = draw(1);
    const int w = s.display.m_Width, h = s.display.m_Height;
    int top = h, bottom = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (plain[y * w + x] != banner[y * w + x]) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // One band about the middle, of a line of text and the box's margin.
    ASSERT_LE(top, bottom);
    EXPECT_LT(top, h / 2);
    EXPECT_GT(bottom, h / 2);
    EXPECT_LT(bottom - top, h / 4);
    int red = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = 0; x < w; ++x)
            red += (banner[y * w + x] >> 11) >= 16 && ((banner[y * w + x] >> 5) & 63) < 12 && (banner[y * w + x] & 31) < 6;
    EXPECT_GT(red, 20);
    // The box reaches both edges: its first, middle and last rows change
    // every column but those black already.
    for (int y : {top, (top + bottom) / 2, bottom}) {
        int same = 0;
        for (int x = 0; x < w; ++x)
            same += banner[y * w + x] == plain[y * w + x] && plain[y * w + x] != 0;
        EXPECT_LT(same, w / 20) << y;
    }
    // No state or hint text: the status corner of the bar is the same as
    // with the texts switched off.
    const char16_t* states[18];
    std::copy(std::begin(s.pool->m_ControlStateName), std::end(s.pool->m_ControlStateName), states);
    std::fill(std::begin(s.pool->m_ControlStateName), std::end(s.pool->m_ControlStateName), nullptr);
    const std::vector<uint16_t> none = draw(1);
    std::copy(states, states + 18, std::begin(s.pool->m_ControlStateName));
    EXPECT_EQ(none, banner);
}

// Stick-only frames leave the HUD and a banner over the stick whole: they
// differ from a full redraw of the same state only where they do without
// the HUD (the cue pulled back past its saved area).
TEST(SceneFrames, StickOnlyFramesKeepTheBanner)
{
    cqTableScene scenes[4];   // stick-only and full, with the HUD; the same without
    for (int k = 0; k < 4; ++k) {
        cqTableScene& s = scenes[k];
        cqTableScene::Options o = Profile(0, -1, k == 0);
        std::string err;
        ASSERT_TRUE(s.Open(o, err)) << err;
        Rack(s, 3, 2);
        s.AimCue(0, 1);
        ShowHud(s);
        s.pool->m_Scene.hudShown = k < 2 ? 1 : 0;
        s.pool->m_Scene.stickVisible = 1;
        s.SetPreset("aim");
        s.Render();
        s.Render();
        s.Render();
    }
    ASSERT_EQ(scenes[0].pool->m_Scene.stickSaved, 1);
    const size_t n = static_cast<size_t>(scenes[0].display.m_Width) * scenes[0].display.m_Height;
    for (int32_t back : {0x28000, 0x30000, 0x20000}) {
        for (int k = 0; k < 4; ++k) {
            cqTableScene& s = scenes[k];
            s.pool->m_Match.drawBack = back;
            if (k % 2 == 0) {
                s.view.m_StickOnly = 1;
                s.Render();
            } else {
                s.view.m_Changed = 1;
                s.Render();
                s.Render();
            }
        }
        int extra = 0;
        for (size_t i = 0; i < n; ++i)
            extra += scenes[0].display.m_BackBuffer[i] != scenes[1].display.m_BackBuffer[i] &&
                     scenes[2].display.m_BackBuffer[i] == scenes[3].display.m_BackBuffer[i];
        EXPECT_EQ(extra, 0) << back;
    }
}

// Balls at the same depth keep their ball order in the draw list.
TEST(SceneFrames, EqualDepthsKeepBallOrder)
{
    cqPool pool;
    cqSceneState& S = pool.m_Scene;
    const int64_t keys[6] = {5, 9, 5, 9, 5, 1};
    S.count = 6;
    for (int i = 0; i < 6; ++i) {
        S.items[i].depthKey = keys[i];
        S.items[i].index = i;
        S.list[i] = &S.items[i];
    }
    pool.SortDrawList();
    const int want[6] = {1, 3, 0, 2, 4, 5};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(S.list[i]->index, want[i]) << i;
}

// Full frames and the frames after them copy back the background kept from
// the last time it was drawn for the same camera: each must equal the frame
// drawn whole (the kept pictures forgotten first), as the camera turns and
// comes back, the room is switched off and on and a result banner comes and
// goes, on the three screens.
TEST(SceneFrames, KeptBackgroundEqualsTheDrawnOne)
{
    for (const Screen& sc : kScreens) {
        SCOPED_TRACE(testing::Message() << sc.width << "x" << sc.height);
        cqTableScene a, b;
        ASSERT_TRUE(OpenPair(a, b, 1, sc));
        for (cqTableScene* s : {&a, &b}) {
            Rack(*s, 3, 5);
            s->AimCue(0.01, 1);
            ASSERT_TRUE(s->SetPreset("break"));
            s->pool->m_Scene.stickVisible = 1;
        }
        auto turn = [](int32_t yaw) {
            return [yaw](cqTableScene& s) {
                const int32_t d[3] = {0, yaw, 0};
                s.view.Orbit(d);
            };
        };
        struct Step {
            const char* what;
            std::function<void(cqTableScene&)> change;
        };
        const Step steps[] = {
            {"first", [](cqTableScene&) {}},
            {"same camera", [](cqTableScene&) {}},
            {"turned", turn(300)},
            {"turned back", turn(-300)},
            {"room off", [](cqTableScene& s) { s.pool->m_Scene.roomGraphics = 0; }},
            {"room on", [](cqTableScene& s) { s.pool->m_Scene.roomGraphics = 1; }},
            {"banner", [](cqTableScene& s) { ShowHud(s); }},
            {"banner gone", [](cqTableScene& s) { s.pool->m_Match.m_ResultKind = 0; }},
            {"banner again", [](cqTableScene& s) { s.pool->m_Match.m_ResultKind = 3; }},
        };
        for (const Step& st : steps) {
            SCOPED_TRACE(st.what);
            for (cqTableScene* s : {&a, &b})
                st.change(*s);
            // The full frame, then the frame after it.
            for (int k = 0; k < 2; ++k) {
                if (k == 0)
                    a.view.m_Changed = b.view.m_Changed = 1;
                a.Render();
                b.pool->m_Scene.backgroundKey[0].clear();
                b.pool->m_Scene.backgroundKey[1].clear();
                b.Render();
                EXPECT_EQ(Differing(a, b), 0) << (k == 0 ? "full frame" : "frame after");
            }
        }
    }
}

// A full frame draws the cloth first and the room, the lowered cloth and
// the pocket shadows only around it: the picture must be the one drawn back
// to front, from cameras all round and close to the cloth, with the room on
// and off, on the three screens.
TEST(SceneFrames, FrontToBackFramesEqualBackToFront)
{
    int compared = 0;
    for (const Screen& sc : kScreens) {
        SCOPED_TRACE(testing::Message() << sc.width << "x" << sc.height);
        cqTableScene a, b;
        ASSERT_TRUE(OpenPair(a, b, 2, sc));
        b.pool->m_Scene.frontToBack = 0;
        for (cqTableScene* s : {&a, &b}) {
            Rack(*s, 3, 7);
            s->AimCue(0.2, 1);
            s->pool->m_Scene.stickVisible = 1;
        }
        for (const char* preset : {"break", "overhead", "low", "aim"}) {
            for (int step = 0; step < 6; ++step) {
                SCOPED_TRACE(testing::Message() << preset << " step " << step);
                for (cqTableScene* s : {&a, &b}) {
                    ASSERT_TRUE(s->SetPreset(preset));
                    // Round the table and down towards the cloth.
                    const int32_t d[3] = {step * 1500 - 4000, step * 0xAAAA, 0};
                    s->view.Orbit(d);
                    s->pool->m_Scene.roomGraphics = step % 3 != 2;
                    s->view.m_Changed = 1;
                    s->Render();
                }
                EXPECT_EQ(Differing(a, b), 0);
                ++compared;
            }
        }
    }
    EXPECT_EQ(compared, 72);
}
