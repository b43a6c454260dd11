// What the game's match commands draw on a live match: the root control
// gives the game object its display, every command shows its result at
// once, and the line-up's cue-ball slide runs headless through the match's
// own frames and frame clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "MatchRig.h"
#include "base/ssRand.h"
#include "platform/Platform.h"
#include "platform/headless/Headless.h"

namespace {

// The picture on the screen: what was presented last.
std::vector<uint32_t> Shown()
{
    int w = 0, h = 0;
    return plat::Get().UprightPicture(w, h);
}

// The picture the match shows at its next whole redraw.
std::vector<uint32_t> Redrawn(MatchRig& rig)
{
    rig.root->MarkViewChanged();
    rig.root->m_RedrawFlags = 2;
    rig.root->Render();
    return Shown();
}

int DifferingPixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    if (a.size() != b.size())
        return -1;
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i)
        n += a[i] != b[i];
    return n;
}

// The game object's clock as the program has it: the platform's tick count
// (virtual when headless).
struct PlatformClock : cqClockSource {
    uint32_t GetTime() override { return plat::Get().GetTickCount(); }
};

}  // namespace

// The root hands the game object its display while it runs the match and
// takes it back when it goes.
TEST(MatchDisplay, TheRootGivesTheGameItsDisplayWhileItRuns)
{
    MatchRig rig;
    ASSERT_TRUE(rig.Open(cqPlayTwoPlayers));
    EXPECT_NE(rig.pool->m_MatchDisplay, nullptr);
    rig.root->m_View = nullptr;
    rig.root.reset();
    EXPECT_EQ(rig.pool->m_MatchDisplay, nullptr);
}

// Each command run on the match changes the picture on the screen at once
// to the one the match shows at its next whole redraw (the new scores,
// player colours, banner or ball), without waiting for a frame tick.
TEST(MatchDisplay, CommandsShowTheirResultAtOnce)
{
    struct Case {
        const char* name;
        uint16_t game;
        std::function<void(cqPool&)> setUp;
        std::function<int(cqPool&)> run;
        // The command drew before the turn went on: the player to move is
        // the one who was to move before it (else as it left it).
        bool drawnBeforeTheTurn = false;
    } cases[] = {
        // The HUD is drawn before the turn goes on: the resigning player
        // is still the one shown to move.
        {"resign the rack", cqGameNineBall, [](cqPool&) {}, [](cqPool& p) { return p.ResignGame(); }, true},
        {"resign the match", cqGameNineBall, [](cqPool&) {}, [](cqPool& p) { return p.ResignMatch(); }},
        {"new game", cqGameStraight, [](cqPool& p) { p.m_Match.m_Points[0] = 12; },
         [](cqPool& p) { return p.NewGame(); }},
        {"pass the turn", cqGameNineBall, [](cqPool&) {}, [](cqPool& p) { return p.PassTurn(); }},
        {"miscall a won rack", cqGameEightBall,
         [](cqPool& p) {
             p.m_Match.m_ResultKind = cqResultGameOver;
             p.m_Match.m_ResultReason = cqReasonWins;
             p.m_Match.m_Games[0] = 1;
         },
         [](cqPool& p) { return p.MiscallShot(); }},
        {"pocket the moving ball", cqGameNineBall,
         [](cqPool& p) {
             p.m_ControlState = 5;
             p.m_Striker = 1;
         },
         [](cqPool& p) { return p.PocketMovingBall(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatchRig rig;
        ASSERT_TRUE(rig.Open(cqPlayTwoPlayers, c.game));
        ASSERT_TRUE(rig.ReachAim());
        rig.Tick(3);
        c.setUp(*rig.pool);
        const std::vector<uint32_t> before = Redrawn(rig);
        // Who breaks is the coin toss's.
        const uint8_t mover = rig.pool->m_Match.m_Player;
        ASSERT_EQ(c.run(*rig.pool), 1);
        const std::vector<uint32_t> shown = Shown();
        EXPECT_GT(DifferingPixels(before, shown), 0) << "the screen still shows the match before the command";
        cqMatchState& m = rig.pool->m_Match;
        const uint8_t player = m.m_Player;
        if (c.drawnBeforeTheTurn)
            m.m_Player = mover;
        const std::vector<uint32_t> want = Redrawn(rig);
        m.m_Player = player;
        EXPECT_EQ(DifferingPixels(shown, want), 0);
        if (const char* dir = std::getenv("CQX_MATCH_DISPLAY_PNG")) {
            int w = 0, h = 0;
            plat::Get().UprightPicture(w, h);
            plat::WritePng(std::string(dir) + "/" + c.name + "-before.png", before.data(), w, h);
            plat::WritePng(std::string(dir) + "/" + c.name + "-after.png", shown.data(), w, h);
        }
    }
}

// The line-up on a live match with ball in hand: the cue ball slides to the
// chosen spot in frames presented one frame period apart on the platform's
// clock, about 683 ms in all, and the screen ends on the match as it now
// stands.
TEST(MatchDisplay, TheLineUpSlidesHeadlessThroughTheMatchFrames)
{
    MatchRig rig;
    ASSERT_TRUE(rig.Open(cqPlayTwoPlayers));
    ASSERT_TRUE(rig.ReachAim());
    auto* headless = dynamic_cast<plat::HeadlessBackend*>(&plat::Get());
    ASSERT_NE(headless, nullptr);
    cqPool& p = *rig.pool;
    PlatformClock clock;
    p.SetClock(&clock);
    p.InitClock();
    p.m_Match.m_Flags = cqFlagBallInHand;
    p.PutBall(0, -0x100000, -0x1C0000);
    SeedRand(99);
    headless->KeepPresents(true);
    const int presents = headless->PresentCount();
    const uint32_t start = plat::Get().GetTickCount();
    ASSERT_EQ(p.AutoLineUp(), 1);
    headless->KeepPresents(false);
    const uint32_t took = plat::Get().GetTickCount() - start;
    EXPECT_GE(took, 684u);
    EXPECT_LT(took, 684u + 32u);
    EXPECT_EQ(p.m_Layout[0].pos[0], p.m_Ai.work.cueX);
    EXPECT_EQ(p.m_Layout[0].pos[2], p.m_Ai.work.cueZ);
    // A frame per 32 ms of the slide and the one on the spot, after the
    // frames of the search.
    EXPECT_GE(headless->PresentCount() - presents, static_cast<int>(took / 32) + 1);
    const std::vector<std::vector<uint32_t>>& frames = headless->Presents();
    ASSERT_GE(frames.size(), 23u);
    // The slide moves: its frames differ one from the next.
    int moved = 0;
    for (size_t i = frames.size() - 22; i < frames.size(); ++i)
        moved += DifferingPixels(frames[i - 1], frames[i]) > 0;
    EXPECT_GE(moved, 15);
    EXPECT_EQ(DifferingPixels(Shown(), Redrawn(rig)), 0);
}
