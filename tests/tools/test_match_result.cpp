// The end of a match played out, by the real program: a career match on the
// 9 is resumed and the 9 potted. The last shot's result stays on the screen
// (the winner's banner, the score and the money the match won) before the
// career goes on; a program closed while it is shown keeps the finished
// match's result and holds no match. A match decided by resigning its last
// rack in the in-game menu shows its result the same way.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "SavedGame.h"
#include "app/cqMain.h"
#include "app/cqMatchSetup.h"
#include "app/cqRoster.h"
#include "pool/cqPool.h"
#include "pool/cqReferee.h"
#include "tests/gfx/GoldenPicture.h"
#include "tests/tools/ProgramRun.h"
#include "tests/ui/UiTestKit.h"
#include "tests/view/ControlPixels.h"

namespace {

// The match on the 9 in `room`, race 1, player 1 to shoot: the 9 in the
// jaws of a corner pocket, the cue ball close behind it on the same line
// and aimed at it. Struck at the centre the cue ball is still sliding when
// it meets the 9, stops there and the 9 drops.
void LineUpTheNine(cqPool& held, int room)
{
    int32_t hw = 0, hl = 0;
    cqMain::RoomTableSize(room, hw, hl);
    held.SetTableSize(hw, hl);
    held.ResetMatch();
    held.NewRack(cqGameNineBall);
    held.m_Match.m_Race = 1;
    held.m_Match.m_Flags = 0;
    held.m_Match.m_Player = 0;
    const int32_t* pocket = held.m_PocketCentre[0];
    const double ux = (pocket[0] > 0 ? -1 : 1) / std::sqrt(2.0), uz = (pocket[2] > 0 ? -1 : 1) / std::sqrt(2.0);
    const double nine[2] = {pocket[0] / 65536.0 + 2.5 * ux, pocket[2] / 65536.0 + 2.5 * uz};
    const double cue[2] = {nine[0] + 5 * ux, nine[1] + 5 * uz};
    for (int b = 0; b < 16; ++b) {
        cqBallLayout& L = held.m_Layout[b];
        const double* at = b == 0 ? cue : b == 9 ? nine : nullptr;
        L.state = at != nullptr ? cqStateRest : cqStateOffTable;
        L.pos[0] = at != nullptr ? static_cast<int32_t>(std::lround(at[0] * 65536)) : 0;
        L.pos[1] = 0;
        L.pos[2] = at != nullptr ? static_cast<int32_t>(std::lround(at[1] * 65536)) : 0;
    }
    // A full turn is 0x40000.
    const double ax = cue[0] - nine[0], az = cue[1] - nine[1];
    held.m_Match.aimAngle = static_cast<uint32_t>(std::lround(std::atan2(-ax, -az) * 0x40000 / (2 * M_PI))) & 0x3FFFFu;
}

// The same on the 8 in 8-Ball, player 1 on the solids, four group balls at
// the other end of the table: the 8 goes down early and player 1 loses the
// rack and the match.
void LineUpTheEarlyEight(cqPool& held, int room)
{
    LineUpTheNine(held, room);
    held.m_Match.m_Group = 1;
    cqBallLayout &eight = held.m_Layout[8], &nine = held.m_Layout[9];
    for (int i = 0; i < 3; ++i)
        eight.pos[i] = nine.pos[i];
    eight.state = cqStateRest;
    const double pz = held.m_PocketCentre[0][2] / 65536.0;
    const double at[4][2] = {{-6, -pz * 0.6}, {6, -pz * 0.6}, {-6, -pz * 0.3}, {6, -pz * 0.3}};
    const int balls[4] = {1, 2, 9, 10};
    for (int i = 0; i < 4; ++i) {
        cqBallLayout& L = held.m_Layout[balls[i]];
        L.state = cqStateRest;
        L.pos[0] = static_cast<int32_t>(std::lround(at[i][0] * 65536));
        L.pos[1] = 0;
        L.pos[2] = static_cast<int32_t>(std::lround(at[i][1] * 65536));
    }
}

class MatchResult : public ProgramRun {
protected:
    // One career, "ann", in room 1 with a 9-Ball money match on hold, race
    // 1: only the cue ball and the 9 are left, lined up on a corner pocket.
    void WriteCareerOnTheNine()
    {
        cqCareerList list;
        cqCareer* c = AddHeldCareer(list, 1);
        c->opponentRow = 2;
        c->setup.opponentKind = 1;   // the roster's computer player
        cqPool held;
        LineUpTheNine(held, 1);
        held.SaveGameState(c->stream, kRosterCareerPlayer, 57);
        std::system(("mkdir -p " + Home()).c_str());
        ASSERT_TRUE(SaveCareers(list, cqSaveFolders{Home(), ""}));
    }

    // A two-player 9-Ball Quick Play match held by closing the window, then
    // set on the 9 with a race of 1, `shooter` (0 or 1) to shoot.
    void HoldQuickPlayOnTheNine(int shooter = 0)
    {
        ASSERT_EQ(Run("wait 9000\nquit\n", "CQX_QUICKMATCH=9-ball:human"), 0) << Read("out.txt");
        const cqSaveFolders folders{Home(), ""};
        uint8_t stream[kGameStreamSize];
        cqMatchSetup setup;
        ASSERT_TRUE(LoadQuickPlayFile(stream, setup, folders));
        cqPool held;
        LineUpTheNine(held, setup.room);
        held.m_Match.m_Player = static_cast<uint8_t>(shooter);
        setup.race = 1;
        held.SaveGameState(stream, setup.player1, setup.player2);
        ASSERT_TRUE(SaveQuickPlayFile(stream, setup, folders));
    }

    // Past the welcome pages to Career Play, the career started (its held
    // match resumed), the 9 struck, and `after` once the balls are still.
    int PlayTheNine(const std::string& after)
    {
        return Run("wait 6500\ntap 235 222\ntap 235 222\ntap 150 88\nwait 100\n"
                   "tap 100 95\nwait 100\npress 3\nwait 6000\n"
                   "down backspace\nwait 700\nup backspace\nwait 4000\n" + after,
                   "CQX_TRACE=1");
    }
    std::string Log()
    {
        std::string log = Read("home/message.log");
        log.erase(std::remove(log.begin(), log.end(), '\0'), log.end());
        return log;
    }
};

// White text on the cloth below the banner is the note: nothing else in the
// middle of the table is that light.
int WhiteBelowTheMiddle(const std::vector<uint32_t>& px, int w, int h)
{
    int n = 0;
    for (int y = h / 2; y < h * 3 / 4; ++y)
        for (int x = w / 4; x < w * 3 / 4; ++x)
            n += (px[static_cast<size_t>(y) * w + x] & 0xC0C0C0) == 0xC0C0C0;
    return n;
}

TEST_F(MatchResult, ACareerMatchWonShowsItsResultThenGoesOnToTheMap)
{
    WriteCareerOnTheNine();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(PlayTheNine("shot result.png\nwait 6000\nshot after.png\n"), 0) << Read("out.txt");
    const std::string log = Log();
    ASSERT_NE(log.find("Match over: games 1-0"), std::string::npos) << log;
    std::vector<uint32_t> result, after;
    int w = 0, h = 0, w2 = 0, h2 = 0;
    ASSERT_TRUE(golden::ReadPng(dir + "/result.png", result, w, h));
    ASSERT_TRUE(golden::ReadPng(dir + "/after.png", after, w2, h2));
    EXPECT_GT(WhiteBelowTheMiddle(result, w, h), 30) << "the money won is shown under the banner";
    EXPECT_EQ(PromptPixels(result, w), 0) << "a control's prompt over the result";
    EXPECT_EQ(LitBarPixels(result, w, h, 20), 0) << "a lit button under the result";
    EXPECT_NE(result, after) << "the career goes on by itself";
    const SavedGame g = ReadSavedGame(Home());
    ASSERT_EQ(g.careers.count, 1u);
    const cqCareer& c = g.careers.slots[0];
    EXPECT_EQ(c.matchOnHold, 0);
    EXPECT_EQ(c.matchesPlayed, 4);
    EXPECT_EQ(c.matchesWon, 2);
    EXPECT_EQ(c.money, 450);
}

TEST_F(MatchResult, ClosedWhileTheResultIsShownTheMatchCountsAndNothingIsHeld)
{
    WriteCareerOnTheNine();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(PlayTheNine("quit\n"), 0) << Read("out.txt");
    ASSERT_NE(Log().find("Match over: games 1-0"), std::string::npos) << Log();
    const SavedGame g = ReadSavedGame(Home());
    ASSERT_EQ(g.careers.count, 1u);
    const cqCareer& c = g.careers.slots[0];
    EXPECT_EQ(c.matchOnHold, 0) << "a finished match is not held";
    EXPECT_EQ(c.matchesPlayed, 4);
    EXPECT_EQ(c.matchesWon, 2);
    EXPECT_EQ(c.money, 450);
}

TEST_F(MatchResult, AResumedQuickPlayMatchClosedWhileItsResultIsShownIsNoLongerOffered)
{
    ASSERT_NO_FATAL_FAILURE(HoldQuickPlayOnTheNine());
    ASSERT_EQ(ReadSavedGame(Home()).prefs.qpSaved, 1);
    // Resumed from the main menu, the 9 potted, the window closed.
    ASSERT_EQ(Run("wait 6500\npress 3\npress 9\npress down\npress enter\nwait 6000\n"
                  "down backspace\nwait 700\nup backspace\nwait 4000\nquit\n",
                  "CQX_TRACE=1"),
              0)
        << Read("out.txt");
    ASSERT_NE(Log().find("Match over: games 1-0"), std::string::npos) << Log();
    EXPECT_EQ(ReadSavedGame(Home()).prefs.qpSaved, 0) << "the finished match is still offered";
}

// A two-player Quick Play match decided by its last shot, resumed and
// played by the real program: its result frame shows no control (no prompt,
// no lit button) in 9-Ball and in 8-Ball. (The table under the result is
// checked ball by ball by the match-end control tests.)
TEST_F(MatchResult, AQuickPlayMatchDecidedShowsItsResultWithoutAControl)
{
    struct Case {
        const char* match;
        void (*lineUp)(cqPool&, int);
        const char* ending;
    };
    const Case cases[] = {{"9-ball:human", LineUpTheNine, "Match over: games 1-0"},
                          {"8-ball:human", LineUpTheEarlyEight, "Match over: games 0-1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.match);
        std::system(("rm -rf " + Home()).c_str());
        ASSERT_EQ(Run("wait 9000\nquit\n", std::string("CQX_QUICKMATCH=") + c.match), 0) << Read("out.txt");
        const cqSaveFolders folders{Home(), ""};
        uint8_t stream[kGameStreamSize];
        cqMatchSetup setup;
        ASSERT_TRUE(LoadQuickPlayFile(stream, setup, folders));
        cqPool held;
        c.lineUp(held, setup.room);
        held.m_GameType = setup.gameCode;
        setup.race = 1;
        held.SaveGameState(stream, setup.player1, setup.player2);
        ASSERT_TRUE(SaveQuickPlayFile(stream, setup, folders));
        ASSERT_EQ(Run("wait 6500\npress 3\npress 9\npress down\npress enter\nwait 6000\n"
                      "down backspace\nwait 700\nup backspace\nwait 4000\nshot result.png\n",
                      "CQX_TRACE=1"),
                  0)
            << Read("out.txt");
        ASSERT_NE(Log().find(c.ending), std::string::npos) << Log();
        std::vector<uint32_t> result;
        int w = 0, h = 0;
        ASSERT_TRUE(golden::ReadPng(dir + "/result.png", result, w, h));
        EXPECT_EQ(PromptPixels(result, w), 0) << "a control's prompt over the result";
        EXPECT_EQ(LitBarPixels(result, w, h, 20), 0) << "a lit button under the result";
    }
}

// Strong red (the banner's text) in the middle of a picture: nothing else
// on the table or in the menus is that red there.
int BannerRed(const std::vector<uint32_t>& px, int w, int h)
{
    int n = 0;
    for (int y = h / 4; y < h * 3 / 4; ++y)
        for (int x = w / 4; x < w * 3 / 4; ++x) {
            const uint32_t c = px[static_cast<size_t>(y) * w + x];
            n += (c >> 16) >= 192 && ((c >> 8) & 255) < 64 && (c & 255) < 64;
        }
    return n;
}

// The in-game menu opened with the menu key and its Resign tapped: player
// 1, to shoot in a race of 1, resigns the rack and with it the match. The
// result is shown as for a match decided on the table: the table as the
// player left it (no new rack), the banner and the final score, no prompt,
// the bar blank; after a while the program goes on by itself.
constexpr const char* kResignTheRack = "press escape\nwait 300\ntap 160 84\nwait 1000\nshot result.png\n"
                                       "wait 6000\nshot after.png\n";

class ResignedMatch : public MatchResult {
protected:
    // The result frame's checks; `golden` names its reviewed picture.
    void CheckResultFrame(const std::string& golden)
    {
        std::vector<uint32_t> result, after;
        int w = 0, h = 0, w2 = 0, h2 = 0;
        ASSERT_TRUE(golden::ReadPng(dir + "/result.png", result, w, h)) << "no picture result.png";
        ASSERT_TRUE(golden::ReadPng(dir + "/after.png", after, w2, h2)) << "no picture after.png";
        ASSERT_EQ(w, 320);
        ASSERT_EQ(h, 240);
        EXPECT_GT(BannerRed(result, w, h), 20) << "no result banner: the match went straight on";
        EXPECT_EQ(PromptPixels(result, w), 0) << "a control's prompt over the result";
        EXPECT_EQ(LitBarPixels(result, w, h, 20), 0) << "a lit button under the result";
        EXPECT_TRUE(result != after) << "the result stays up";
        uitest::CheckGolden(result, w, h, "e2e-" + golden);
    }
};

TEST_F(ResignedMatch, QuickPlayResignedOnTheDecidingRackShowsItsResult)
{
    ASSERT_NO_FATAL_FAILURE(HoldQuickPlayOnTheNine());
    // Resumed from the main menu, then resigned.
    ASSERT_EQ(Run(std::string("wait 6500\npress 3\npress 9\npress down\npress enter\nwait 6000\n") + kResignTheRack,
                  "CQX_TRACE=1"),
              0)
        << Read("out.txt");
    ASSERT_NE(Log().find("Match over: games 0-1"), std::string::npos) << Log();
    CheckResultFrame("quick-play-resigned");
    EXPECT_EQ(ReadSavedGame(Home()).prefs.qpSaved, 0) << "the decided match is still offered";
    EXPECT_FALSE(ReadSavedGame(Home()).quickPlayFile) << "the file of the decided match is left";
}

TEST_F(ResignedMatch, ACareerMatchResignedOnTheDecidingRackShowsItsResultAndTheMoneyLost)
{
    WriteCareerOnTheNine();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(Run(std::string("wait 6500\ntap 235 222\ntap 235 222\ntap 150 88\nwait 100\n"
                              "tap 100 95\nwait 100\npress 3\nwait 6000\n") +
                      kResignTheRack,
                  "CQX_TRACE=1"),
              0)
        << Read("out.txt");
    ASSERT_NE(Log().find("Match over: games 0-1"), std::string::npos) << Log();
    CheckResultFrame("career-resigned");
    const SavedGame g = ReadSavedGame(Home());
    ASSERT_EQ(g.careers.count, 1u);
    const cqCareer& c = g.careers.slots[0];
    EXPECT_EQ(c.matchOnHold, 0);
    EXPECT_EQ(c.matchesPlayed, 4);
    EXPECT_EQ(c.matchesWon, 1);
    EXPECT_EQ(c.money, 350);
}

// The in-game menu left open 6 s before Resign decides the match: the
// result still stays its full time from when it is shown (up 4.5 s after
// the tap, gone 6.5 s after), whoever resigns, in Quick Play and in a
// career.
TEST_F(ResignedMatch, AResultAfterALongMenuStaysItsFullTime)
{
    const std::string resumeQuickPlay = "wait 6500\npress 3\npress 9\npress down\npress enter\nwait 6000\n";
    const std::string resumeCareer = "wait 6500\ntap 235 222\ntap 235 222\ntap 150 88\nwait 100\n"
                                     "tap 100 95\nwait 100\npress 3\nwait 6000\n";
    const struct {
        const char* name;
        int shooter;   // -1: the career on the 9
        const std::string& resume;
        const char* ending;
    } cases[] = {
        {"Quick Play, player 1 resigns", 0, resumeQuickPlay, "Match over: games 0-1"},
        {"Quick Play, player 2 resigns", 1, resumeQuickPlay, "Match over: games 1-0"},
        {"career", -1, resumeCareer, "Match over: games 0-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::system(("rm -rf " + Home() + " " + dir + "/*.png").c_str());
        if (c.shooter >= 0) {
            ASSERT_NO_FATAL_FAILURE(HoldQuickPlayOnTheNine(c.shooter));
        } else {
            WriteCareerOnTheNine();
            ASSERT_FALSE(HasFatalFailure());
        }
        ASSERT_EQ(Run(c.resume + "press escape\nwait 6000\ntap 160 84\nwait 200\nshot shown.png\n"
                                 "wait 4300\nshot late.png\nwait 2000\nshot after.png\n",
                      "CQX_TRACE=1"),
                  0)
            << Read("out.txt");
        ASSERT_NE(Log().find(c.ending), std::string::npos) << Log();
        std::vector<uint32_t> shown, late, after;
        int w = 0, h = 0;
        ASSERT_TRUE(golden::ReadPng(dir + "/shown.png", shown, w, h)) << "no picture shown.png";
        ASSERT_TRUE(golden::ReadPng(dir + "/late.png", late, w, h)) << "no picture late.png";
        ASSERT_TRUE(golden::ReadPng(dir + "/after.png", after, w, h)) << "no picture after.png";
        EXPECT_GT(BannerRed(shown, w, h), 20) << "no result 0.2 s after Resign";
        EXPECT_TRUE(late == shown) << "the result is not up as shown 4.5 s after Resign";
        EXPECT_TRUE(after != late) << "the result stays past its time";
    }
}

}  // namespace
