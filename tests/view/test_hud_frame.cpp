// While the computer thinks, a frame that only the HUD's progress changes is
// drawn as the kept picture under the HUD and the HUD over it: every frame
// of a computer's turn (the camera's flight, the think, the stroke, the
// balls running and coming to rest) is the same as when each frame is drawn
// whole, and the short way is taken for most thinking frames.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "MatchRig.h"
#include "base/ssRand.h"
#include "pool/AiSelfPlay.h"
#include "gfx/ssDisplayS16.h"
#include "view/HudFrame.h"
#include "app/cqTurnControls.h"

namespace {

struct TurnFrames {
    std::vector<std::vector<uint16_t>> frames;
    int thinkingTicks = 0;
    uint32_t hudOnly = 0;
};

// The computer's turn on a broken rack at `skill`, one 32 ms tick at a time, every
// presented back buffer kept.
TurnFrames PlayComputerTurn(bool hudOnlyFrames, uint16_t skill, int width, int height)
{
    g_cqHudOnlyFrames = hudOnlyFrames;
    SeedRand(7);
    TurnFrames out;
    MatchRig rig;
    cqTableScene::Options o;
    o.data = CQX_TEST_DATA;
    o.width = width;
    o.height = height;
    std::string error;
    if (!rig.scene.Open(o, error)) {
        ADD_FAILURE() << error;
        return out;
    }
    cqPool& p = *rig.scene.pool;
    rig.pool = &p;
    p.SetClock(&rig.scene.clock);
    p.m_Mute = 1;
    p.m_PlayMode = cqPlayComputer;
    p.m_GameType = cqGameNineBall;
    p.m_Skill = skill;
    // A mid-rack position: the rack as a computer break left it.
    p.InitRacks();
    p.SetMoneyBall(cqGameNineBall);
    p.NewRack(cqGameNineBall);
    p.m_Match.m_Player = 1;
    p.StartThinking();
    while (!p.ContinueThinking()) {
    }
    cqPlayChosenShot(p);
    cqBallLayout broken[16];
    std::memcpy(broken, p.m_Layout, sizeof broken);
    p.NewRack(cqGameNineBall);
    std::memcpy(p.m_Layout, broken, sizeof broken);
    p.m_Match.m_Player = 1;
    p.m_Match.m_Flags = 0;
    p.m_Match.m_ResultKind = 0;   // the rack goes on
    p.SaveUndo();
    rig.scene.clock.now = rig.t;
    rig.root = std::make_unique<cqGameControl>();
    rig.root->m_View = &rig.scene.view;
    rig.root->m_Game = &p;
    rig.root->m_KeyTable = &rig.keys;
    rig.root->Init(nullptr, &rig.scene.display, nullptr, nullptr);
    p.m_View = &rig.scene.view;
    rig.scene.view.m_Pool = &p;
    // The game resumed as it stands.
    rig.root->Start(1);
    const ssDisplayS16& d = rig.scene.display;
    const size_t pixels = static_cast<size_t>(d.m_Width) * static_cast<size_t>(d.m_Height);
    // Through the think and the shot until the computer's turn is over or
    // the time is up.
    for (int i = 0; i < 900; ++i) {
        const int before = rig.root->m_Computer->m_State;
        rig.Send(ssMsgTick, 0, 0, 32);
        if (before == 1)
            ++out.thinkingTicks;
        out.frames.emplace_back(d.m_BackBuffer, d.m_BackBuffer + pixels);
    }
    if (p.m_HudFrame)
        out.hudOnly = p.m_HudFrame->hudOnlyFrames;
    g_cqHudOnlyFrames = true;
    return out;
}

TEST(HudOnlyFrames, AComputerTurnLooksTheSameAsWhenEveryFrameIsDrawnWhole)
{
    const struct {
        uint16_t skill;
        int width, height;
    } cases[] = {{12, 240, 320}, {6, 320, 240}, {1, 480, 640}};
    for (const auto& c : cases) {
        const TurnFrames whole = PlayComputerTurn(false, c.skill, c.width, c.height);
        const TurnFrames quick = PlayComputerTurn(true, c.skill, c.width, c.height);
        ASSERT_EQ(whole.frames.size(), quick.frames.size());
        ASSERT_FALSE(whole.frames.empty());
        EXPECT_EQ(whole.hudOnly, 0u);
        EXPECT_GT(whole.thinkingTicks, 0) << c.skill;
        // Most thinking ticks of a longer think take the short way.
        if (quick.thinkingTicks >= 8) {
            EXPECT_GE(quick.hudOnly * 2, static_cast<uint32_t>(quick.thinkingTicks)) << c.skill;
        }
        for (size_t i = 0; i < whole.frames.size(); ++i)
            ASSERT_TRUE(whole.frames[i] == quick.frames[i])
                << "frame " << i << " differs, skill " << c.skill << " " << c.width << "x" << c.height;
    }
}

}  // namespace
