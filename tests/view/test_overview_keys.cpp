// The overview key held down repeats a key-down every frame: the overview
// is drawn when it is taken, and the still picture is not drawn again for
// each repeat; a key that changes something still redraws.
#include <gtest/gtest.h>

#include "MatchRig.h"
#include "pool/cqReferee.h"

namespace {

// A pixel value no frame of the table makes, put in the back buffer: a
// frame drawn over it replaces it.
constexpr uint16_t kMark = 0x0821;

bool Redrawn(const MatchRig& rig) { return rig.scene.display.m_BackBuffer[0] != kMark; }
void Mark(MatchRig& rig) { rig.scene.display.m_BackBuffer[0] = kMark; }

TEST(OverviewKeys, AHeldOverviewKeyDrawsTheOverviewOnce)
{
    MatchRig rig;
    if (!rig.Open(cqPlayTwoPlayers, cqGameNineBall))
        return;
    ASSERT_TRUE(rig.ReachAim());
    Mark(rig);
    rig.Send(ssMsgKeyDown, MatchRig::kOverhead, 0, 8);
    ASSERT_EQ(rig.root->m_Overhead, 1);
    EXPECT_TRUE(Redrawn(rig)) << "the overview is drawn when it is taken";
    for (int i = 0; i < 20; ++i) {
        Mark(rig);
        rig.Send(ssMsgKeyDown, MatchRig::kOverhead, 0, 32);
        ASSERT_FALSE(Redrawn(rig)) << "repeat " << i << " drew the still overview again";
    }
    // Let go: back to aiming, drawn.
    Mark(rig);
    rig.Send(ssMsgKeyUp, MatchRig::kOverhead, 0, 8);
    EXPECT_EQ(rig.root->m_Overhead, 0);
    EXPECT_TRUE(Redrawn(rig));
    // Any other key still redraws, as before.
    Mark(rig);
    rig.Send(ssMsgKeyDown, MatchRig::kLeft, 0, 8);
    EXPECT_TRUE(Redrawn(rig));
}

}  // namespace
