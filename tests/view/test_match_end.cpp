// The end of a match played out: the deciding shot's frame, with the final
// score and the winner's banner, is drawn and stays on the screen before the
// root control reports the match over; a hold or a resignation still ends
// the match at the next event.
#include <gtest/gtest.h>

#include <cmath>

#include "MatchRig.h"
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

TEST(MatchEnd, AMatchOverBeforeTheEventEndsAtOnce)
{
    // A hold (or a resignation) sets the flag outside the control: the next
    // event ends the match, with no result shown.
    MatchRig rig;
    if (!rig.Open(cqPlayTwoPlayers, cqGameNineBall))
        return;
    ASSERT_TRUE(rig.ReachAim());
    rig.pool->m_Match.m_Flags |= cqFlagMatchOver;
    EXPECT_EQ(cqCtlKind(rig.Send(ssMsgTick, 1001, 0, 32)), cqCtlMatchOver);
}

}  // namespace
