// The end of a match played out: the deciding shot's frame, with the final
// score and the winner's banner, is drawn and stays on the screen before the
// root control reports the match over; a hold or a match quit still ends
// at the next event.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "MatchRig.h"
#include "app/cqMain.h"
#include "tests/view/ControlPixels.h"
#include "pool/cqReferee.h"

namespace {

// Strong red pixels (the banner's text) in the middle of the frame: no
// ball, rail or cloth of the room is that red.
int BannerTextPixels(const ssDisplayS16& d)
{
    int n = 0;
    const int w = d.m_Width, h = d.m_Height;
    for (int y = h / 4; y < h * 3 / 4; ++y)
        for (int x = w / 4; x < w * 3 / 4; ++x) {
            const uint16_t c = d.m_BackBuffer[y * w + x];
            n += (c >> 11) >= 24 && ((c >> 5) & 63) < 16 && (c & 31) < 8;
        }
    return n;
}

// Nine-ball by two players, race 1: only the cue ball and the 9 are left,
// the 9 lined up on a corner pocket. Returns false when the data is missing.
bool OnTheNine(MatchRig& rig)
{
    if (!rig.Open(cqPlayTwoPlayers, cqGameNineBall))
        return false;
    cqPool& p = *rig.pool;
    p.m_Match.m_Race = 1;
    for (int b = 1; b < 16; ++b)
        if (b != 9) {
            p.m_Layout[b].state = cqStateOffTable;
            p.m_Layout[b].pos[0] = p.m_Layout[b].pos[1] = p.m_Layout[b].pos[2] = 0;
        }
    const int32_t* pocket = p.m_PocketCentre[0];
    // Towards the table's middle from the pocket, along the diagonal.
    const double dx = pocket[0] > 0 ? -1 : 1, dz = pocket[2] > 0 ? -1 : 1;
    auto place = [&](int b, double along) {
        p.m_Layout[b].pos[0] = pocket[0] + static_cast<int32_t>(dx * along * 65536 / std::sqrt(2.0));
        p.m_Layout[b].pos[1] = 0;
        p.m_Layout[b].pos[2] = pocket[2] + static_cast<int32_t>(dz * along * 65536 / std::sqrt(2.0));
        p.m_Layout[b].state = cqStateRest;
    };
    place(9, 4.0);
    place(0, 12.0);
    p.m_Match.m_Flags = 0;
    // Player 1 shoots, whoever the coin toss gave the break.
    p.m_Match.m_Player = 0;
    p.SaveUndo();
    return true;
}

TEST(MatchEnd, TheDecidingShotsResultIsShownBeforeTheMatchCloses)
{
    MatchRig rig;
    if (!OnTheNine(rig))
        return;
    cqPool& p = *rig.pool;
    ASSERT_TRUE(rig.ReachAim());
    // The turn's camera flies round to the 9.
    rig.root->FlyToAim();
    rig.Tick();
    ASSERT_TRUE(rig.ReachAim());
    // A firm stroke by key; every event until the balls rest answers 0 and
    // the event that decides the match draws its frame.
    rig.Hold(MatchRig::kStroke, 700);
    int decidedAt = -1;
    for (int i = 0; i < 600 && decidedAt < 0; ++i) {
        ASSERT_EQ(rig.Send(ssMsgTick, 1001, 0, 32), 0u) << "tick " << i;
        if (p.m_Match.m_Flags & cqFlagMatchOver)
            decidedAt = i;
    }
    ASSERT_GE(decidedAt, 0) << "the 9 did not drop";
    EXPECT_EQ(p.m_Match.m_Games[0], 1);
    EXPECT_GT(BannerTextPixels(rig.scene.display), 20) << "the winner's banner is on the screen";
    // It stays up: a press at once (a key still going from the shot) and
    // ticks do not close it...
    EXPECT_EQ(rig.Send(ssMsgKeyDown, MatchRig::kEnter, 0, 8), 0u);
    EXPECT_EQ(rig.Send(ssMsgKeyUp, MatchRig::kEnter, 0, 8), 0u);
    for (int i = 0; i < 30; ++i)
        ASSERT_EQ(rig.Send(ssMsgTick, 1001, 0, 32), 0u);
    // ...until the player presses a key.
    EXPECT_EQ(cqCtlKind(rig.Send(ssMsgKeyDown, MatchRig::kEnter, 0, 8)), cqCtlMatchOver);
}

// Eight-ball by two players, race 1, player 1 on the solids: the 8 lined
// up on a corner pocket as the 9 is above, four group balls at the other
// end of the table. Potting the 8 early loses the rack and the match.
bool OnTheEarlyEight(MatchRig& rig)
{
    if (!rig.Open(cqPlayTwoPlayers, cqGameEightBall))
        return false;
    cqPool& p = *rig.pool;
    p.m_Match.m_Race = 1;
    p.m_Match.m_Group = 1;
    const int32_t* pocket = p.m_PocketCentre[0];
    const double dx = pocket[0] > 0 ? -1 : 1, dz = pocket[2] > 0 ? -1 : 1;
    for (int b = 1; b < 16; ++b) {
        cqBallLayout& L = p.m_Layout[b];
        L.state = cqStateOffTable;
        L.pos[0] = L.pos[1] = L.pos[2] = 0;
    }
    auto place = [&](int b, double x, double z) {
        p.m_Layout[b].pos[0] = static_cast<int32_t>(x * 65536);
        p.m_Layout[b].pos[1] = 0;
        p.m_Layout[b].pos[2] = static_cast<int32_t>(z * 65536);
        p.m_Layout[b].state = cqStateRest;
    };
    const double px = pocket[0] / 65536.0, pz = pocket[2] / 65536.0;
    place(8, px + dx * 4.0 / std::sqrt(2.0), pz + dz * 4.0 / std::sqrt(2.0));
    place(0, px + dx * 12.0 / std::sqrt(2.0), pz + dz * 12.0 / std::sqrt(2.0));
    // Far from the shot: towards the other end, both sides of the middle.
    place(1, -6, -pz * 0.6);
    place(2, 6, -pz * 0.6);
    place(9, -6, -pz * 0.3);
    place(10, 6, -pz * 0.3);
    p.m_Match.m_Flags = 0;
    p.m_Match.m_Player = 0;
    p.SaveUndo();
    return true;
}

// The result frame shows the table as the deciding shot left it (8-Ball
// racks the next game only when the match goes on), and no control: no
// prompt in the HUD, no lit button in the bar.
TEST(MatchEnd, TheResultFrameShowsTheTableAsLeftAndNoControl)
{
    struct Case {
        const char* name;
        bool (*setUp)(MatchRig&);
        int pocketed;                 // the deciding ball
        std::vector<int> untouched;   // balls the shot did not reach
        int games[2];
    };
    const Case cases[] = {{"9-Ball", OnTheNine, 9, {}, {1, 0}},
                          {"8-Ball, the 8 early", OnTheEarlyEight, 8, {1, 2, 9, 10}, {0, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatchRig rig;
        if (!c.setUp(rig))
            return;
        cqPool& p = *rig.pool;
        cqBallLayout before[16];
        std::copy(std::begin(p.m_Layout), std::end(p.m_Layout), before);
        ASSERT_TRUE(rig.ReachAim());
        rig.root->FlyToAim();
        rig.Tick();
        ASSERT_TRUE(rig.ReachAim());
        // Aimed straight at the deciding ball (a full turn is 0x40000).
        const double ax = (p.m_Layout[0].pos[0] - p.m_Layout[c.pocketed].pos[0]) / 65536.0;
        const double az = (p.m_Layout[0].pos[2] - p.m_Layout[c.pocketed].pos[2]) / 65536.0;
        p.m_Match.aimAngle =
            static_cast<uint32_t>(std::lround(std::atan2(-ax, -az) * 0x40000 / (2 * M_PI))) & 0x3FFFFu;
        rig.root->m_Aim->AimAtCurrent();
        rig.root->m_Aim->ResetShot(false);
        rig.Tick();
        // Before the shot the prompt and the lit aim button are up (the
        // checks below can see them).
        int w = 0, h = 0;
        std::vector<uint32_t> shown = rig.scene.Upright(w, h);
        ASSERT_EQ(w, 320);
        EXPECT_GT(PromptPixels(shown, w), 20);
        EXPECT_GT(LitBarPixels(shown, w, h, rig.root->m_BarHeight), 50);
        rig.Hold(MatchRig::kStroke, 700);
        bool decided = false;
        for (int i = 0; i < 600 && !decided; ++i) {
            ASSERT_EQ(rig.Send(ssMsgTick, 1001, 0, 32), 0u) << "tick " << i;
            decided = (p.m_Match.m_Flags & cqFlagMatchOver) != 0;
        }
        ASSERT_TRUE(decided) << "the " << c.pocketed << " did not drop";
        EXPECT_EQ(p.m_Match.m_Games[0], c.games[0]);
        EXPECT_EQ(p.m_Match.m_Games[1], c.games[1]);
        EXPECT_EQ(p.m_Layout[c.pocketed].state, cqStateOffTable) << "the deciding ball is back on the table";
        for (int b : c.untouched) {
            EXPECT_EQ(p.m_Layout[b].state, cqStateRest) << "ball " << b;
            EXPECT_EQ(p.m_Layout[b].pos[0], before[b].pos[0]) << "ball " << b;
            EXPECT_EQ(p.m_Layout[b].pos[2], before[b].pos[2]) << "ball " << b;
        }
        for (int b = 1; b < 16; ++b)
            if (before[b].state == cqStateOffTable) {
                EXPECT_EQ(p.m_Layout[b].state, cqStateOffTable) << "ball " << b << " came back";
            }
        shown = rig.scene.Upright(w, h);
        EXPECT_EQ(PromptPixels(shown, w), 0) << "a control's prompt over the result";
        EXPECT_EQ(LitBarPixels(shown, w, h, rig.root->m_BarHeight), 0) << "a lit button under the result";
        EXPECT_GT(BannerTextPixels(rig.scene.display), 20) << "the banner is on the screen";
    }
}

TEST(MatchEnd, TheResultClosesByItselfAfterAWhile)
{
    MatchRig rig;
    if (!OnTheNine(rig))
        return;
    ASSERT_TRUE(rig.ReachAim());
    // The turn's camera flies round to the 9.
    rig.root->FlyToAim();
    rig.Tick();
    ASSERT_TRUE(rig.ReachAim());
    rig.Hold(MatchRig::kStroke, 700);
    int closedAfter = -1;
    for (int i = 0; i < 1200 && closedAfter < 0; ++i)
        if (rig.Send(ssMsgTick, 1001, 0, 32) != 0)
            closedAfter = i;
    ASSERT_GT(closedAfter, 0);
    EXPECT_LT(closedAfter, 800) << "a result left unanswered still ends the match";
}

bool OpenTheMenu(cqMain*, int) { return true; }

// Back at the table from the in-game menu with the match over. A rack
// resigned there that decides the match shows its result as a match
// decided on the table does: the table as the player left it (no new
// rack, no stick), the banner, no prompt, the bar blank, until a key goes
// on. A hold or Quit Match ends the match at the first event.
TEST(MatchEnd, AMatchDecidedByARackResignedInTheMenuShowsItsResult)
{
    enum class Menu { Resign, Hold, Quit };
    for (const Menu what : {Menu::Resign, Menu::Hold, Menu::Quit}) {
        SCOPED_TRACE(what == Menu::Resign ? "resign" : what == Menu::Hold ? "hold" : "quit");
        cqMain app;
        MatchRig rig;
        if (!OnTheNine(rig))
            return;
        cqPool& p = *rig.pool;
        rig.root->m_App = &app;
        ASSERT_TRUE(rig.ReachAim());
        const cqGameMenuOpener keep = g_GameMenuOpener;
        g_GameMenuOpener = OpenTheMenu;
        rig.Press(MatchRig::kMenu);
        g_GameMenuOpener = keep;
        ASSERT_EQ(app.m_State, cqStateMenus);
        cqBallLayout before[16];
        std::copy(std::begin(p.m_Layout), std::end(p.m_Layout), before);
        // What the menu's buttons do to the game.
        switch (what) {
        case Menu::Resign:
            ASSERT_EQ(p.ResignGame(), 1);
            p.RackAfterResign();
            break;
        case Menu::Hold: p.m_Match.m_Flags |= cqFlagMatchOver; break;
        case Menu::Quit: p.ResignMatch(); break;
        }
        ASSERT_NE(p.m_Match.m_Flags & cqFlagMatchOver, 0);
        app.m_State = cqStateInMatch;
        const uint32_t first = rig.Send(ssMsgTick, 1001, 0, 32);
        if (what != Menu::Resign) {
            EXPECT_EQ(cqCtlKind(first), cqCtlMatchOver);
            EXPECT_FALSE(rig.root->ResultShown());
            continue;
        }
        EXPECT_EQ(first, 0u) << "the match closed with no result shown";
        EXPECT_TRUE(rig.root->ResultShown());
        EXPECT_EQ(p.m_Match.m_Games[1], 1);
        for (int b = 0; b < 16; ++b) {
            EXPECT_EQ(p.m_Layout[b].state, before[b].state) << "ball " << b;
            EXPECT_EQ(p.m_Layout[b].pos[0], before[b].pos[0]) << "ball " << b;
            EXPECT_EQ(p.m_Layout[b].pos[2], before[b].pos[2]) << "ball " << b;
        }
        EXPECT_EQ(p.m_Scene.stickVisible, 0) << "the stick over the result";
        int w = 0, h = 0;
        const std::vector<uint32_t> shown = rig.scene.Upright(w, h);
        EXPECT_EQ(PromptPixels(shown, w), 0) << "a control's prompt over the result";
        EXPECT_EQ(LitBarPixels(shown, w, h, rig.root->m_BarHeight), 0) << "a lit button under the result";
        EXPECT_GT(BannerTextPixels(rig.scene.display), 20) << "the banner is on the screen";
        for (int i = 0; i < 30; ++i)
            ASSERT_EQ(rig.Send(ssMsgTick, 1001, 0, 32), 0u);
        EXPECT_EQ(cqCtlKind(rig.Send(ssMsgKeyDown, MatchRig::kEnter, 0, 8)), cqCtlMatchOver);
    }
}

TEST(MatchEnd, AMatchOverBeforeTheEventEndsAtOnce)
{
    // A hold (or Quit Match) sets the flag outside the control: the next
    // event ends the match, with no result shown.
    MatchRig rig;
    if (!rig.Open(cqPlayTwoPlayers, cqGameNineBall))
        return;
    ASSERT_TRUE(rig.ReachAim());
    rig.pool->m_Match.m_Flags |= cqFlagMatchOver;
    EXPECT_EQ(cqCtlKind(rig.Send(ssMsgTick, 1001, 0, 32)), cqCtlMatchOver);
}

}  // namespace
