// The called pocket through the real program, headless: a held Quick Play
// 8-Ball match between two players is resumed with Player 1 on the 8 (his
// solids cleared), the 8 lying straight between the cue ball and the side
// pocket at -x, the cue lined up on it. The game asks for the pocket; the
// pocket is called by the arrow keys or by a tap on it, Aim is pressed on
// the bar and the stroke key pots the 8. The trace log's verdict says who
// won the match (race 1): the caller when the 8 fell into the called
// pocket, the opponent when another pocket was called.
#include <memory>
#include <string>

#include "ProgramRun.h"
#include "app/cqMain.h"
#include "app/cqSave.h"
#include "pool/cqPool.h"
#include "pool/cqReferee.h"

namespace {

// A screen (CQX_SCREEN) and the picture it shows, upright.
struct Screen {
    const char* name;
    int width, height;
};
const Screen kDefaultScreen = {"240x320", 320, 240};

// Resumes the held match from the main menu (the welcome pages of a first
// start passed), lets the call-pocket screen come up, then `call`; Aim on
// the bar (the second of its slots, which are a seventh of the 320 x 240
// design's width less a little); the stroke key held and let go; Enter to
// finish the shot.
std::string PlayScript(const std::string& call, const Screen& screen)
{
    const std::string aim =
        "tap " + std::to_string(69 * screen.width / 320) + " " + std::to_string(screen.height - 12) + "\n";
    return "wait 6500\npress 3\npress 9\npress down\npress enter\nwait 2000\nshot asked.png\n" + call +
           "wait 200\nshot called.png\n" + aim +
           "wait 3000\ndown backspace\nwait 800\nup backspace\nwait 100\npress enter\nwait 6000\nquit\n";
}

class CalledPocket : public ProgramRun {
protected:
    // A two-player 8-Ball match is started and held by closing the window;
    // its saved position is then turned into Player 1 on the 8.
    void HoldOnTheEight()
    {
        std::system(("rm -rf " + Home()).c_str());
        ASSERT_EQ(Run("wait 9000\nquit\n", "CQX_QUICKMATCH=8-ball:human"), 0) << Read("out.txt");
        uint8_t stream[kGameStreamSize];
        cqMatchSetup setup;
        const cqSaveFolders folders{Home(), ""};
        ASSERT_TRUE(LoadQuickPlayFile(stream, setup, folders));
        int32_t halfWidth = 0, halfLength = 0;
        cqMain::RoomTableSize(setup.room, halfWidth, halfLength);
        auto pool = std::make_unique<cqPool>();
        ASSERT_TRUE(pool->LoadGameState(stream, nullptr, halfWidth, halfLength));
        pool->RestoreUndo();
        cqPool& p = *pool;
        cqMatchState& m = p.m_Match;
        m.m_Player = 0;
        m.m_Group = 1;    // Player 1 solids
        m.m_Flags = 0;    // past the break, no ball in hand
        m.m_ResultKind = m.m_ResultReason = 0;
        for (int b = 1; b <= 7; ++b) {
            p.m_Layout[b].state = cqStateOffTable;
            p.m_Layout[b].pos[0] = p.m_Layout[b].pos[1] = p.m_Layout[b].pos[2] = 0;
        }
        // The 8 seven radii from the -x cushion on the centre line, the cue
        // ball eight radii behind it; the stripes stay racked.
        const int32_t x8 = -(halfWidth - (7 << 16));
        p.m_Layout[8].pos[0] = x8;
        p.m_Layout[8].pos[2] = 0;
        p.m_Layout[8].state = cqStateRest;
        p.m_Layout[0].pos[0] = x8 + (8 << 16);
        p.m_Layout[0].pos[2] = 0;
        p.m_Layout[0].state = cqStateRest;
        // The cue turned a quarter from the break's line (along -z, the ball
        // going +z) to the ball going -x: every row of its frame turned
        // (x, y, z) -> (-z, y, x).
        for (int r = 0; r < 3; ++r) {
            int32_t* row = m.aimFrame + 3 * r;
            const int32_t x = row[0], z = row[2];
            row[0] = -z;
            row[2] = x;
        }
        m.aimDir[0] = 1 << 30;
        m.aimDir[1] = m.aimDir[2] = 0;
        m.aimAngle = cqPool::AimAngleOf(m.aimDir[0], m.aimDir[2]);
        p.SaveGameState(stream, setup.player1, setup.player2);
        ASSERT_TRUE(SaveQuickPlayFile(stream, setup, folders));
    }

    // Plays the script with the trace log on; the verdict's games won.
    std::string Verdict(const std::string& call, const Screen& screen)
    {
        EXPECT_EQ(Run(PlayScript(call, screen), "CQX_TRACE=1 CQX_SCREEN=" + std::string(screen.name)), 0)
            << Read("out.txt");
        const std::string log = Read("home/message.log");
        std::string text;
        for (size_t i = 0; i + 1 < log.size(); i += 2)
            if (log[i + 1] == 0)
                text += log[i];
        EXPECT_NE(text.find("Resuming the held quick-play match"), std::string::npos) << text;
        const size_t at = text.find("Match over: games ");
        if (at == std::string::npos)
            return "no verdict";
        const size_t end = text.find(',', at);
        return text.substr(at + 18, end - at - 18);
    }
};

}  // namespace

// The pocket the 8 is struck at is called by keys (right from the first
// hot-spot, the corner at the top left of the picture, to the side pocket
// beside it, on every screen) or by a tap on it: Player 1 wins the rack and
// the match. Left on the corner, or moved down to the corner below it, the
// call is wrong and the 8 in the side pocket loses it.
TEST_F(CalledPocket, ThePocketCalledForTheEightDecidesTheRack)
{
    struct Case {
        const char* how;
        Screen screen;
        const char* call;
        const char* games;
    };
    const Case cases[] = {
        {"by the right key", kDefaultScreen, "press right\n", "1-0"},
        {"by the right key", {"320x240", 320, 240}, "press right\n", "1-0"},
        {"by the right key", {"240x240", 240, 240}, "press right\n", "1-0"},
        {"by the right key", {"480x640", 640, 480}, "press right\n", "1-0"},
        {"by a tap on the pocket", kDefaultScreen, "tap 160 44\n", "1-0"},
        {"the down key: the corner below", kDefaultScreen, "press down\n", "0-1"},
        {"not called: the corner pocket stays", kDefaultScreen, "", "0-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.how) + " on " + c.screen.name);
        HoldOnTheEight();
        if (HasFatalFailure())
            return;
        EXPECT_EQ(Verdict(c.call, c.screen), c.games);
        // The marker moved when a pocket was called.
        EXPECT_EQ(Read("asked.png") != Read("called.png"), *c.call != 0);
    }
}
