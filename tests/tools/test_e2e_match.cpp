// Matches from the menus, end to end, by the real program headless: Quick
// Play of each game against the computer set up on the main menu, put on
// hold through the in-game menu, the program started again on the same
// documents folder, the match resumed from Quick Play and quit; and a new
// career with a typed nickname taking a match from the map and the
// opponents, lost by Quit Match, the result moving the money and kept
// across a restart. The save files are read back after every run through
// the game's own readers; a few screens are compared with reviewed goldens
// (tests/fixtures/ui/e2e-*.png; CQX_GOLDEN_UPDATE=1 rewrites them).
#include <string>
#include <vector>

#include "ShotRun.h"
#include "SavedGame.h"
#include "app/cqDlgCareerSelect.h"

namespace {

// Where the in-game menu's entries are on the 320x240 screen.
constexpr const char* kTapHold = "tap 160 59\n";
constexpr const char* kTapQuit = "tap 160 197\n";

class MatchRun : public ShotRun {
protected:
    // Runs a script; the run must end normally.
    void RunScript(const std::string& what, const std::string& script)
    {
        const int code = Run(script);
        if (std::getenv("CQX_E2E_KEEP") != nullptr)
            std::system(("mkdir -p /tmp/cqx-e2e/" + what + " && cp -r " + dir + "/. /tmp/cqx-e2e/" + what).c_str());
        ASSERT_EQ(code, 0) << what << ":\n" << Read("out.txt");
    }
    std::string Home() const { return dir + "/home"; }
    // The held Quick Play match as the game reads it; false when it does not load.
    bool HeldMatch(cqMatchSetup& setup)
    {
        uint8_t stream[kGameStreamSize];
        return LoadQuickPlayFile(stream, setup, cqSaveFolders{Home(), ""});
    }
};

// Share of the pixels that differ between two pictures of the same size.
double Changed(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    if (a.size() != b.size() || a.empty())
        return 1.0;
    size_t d = 0;
    for (size_t i = 0; i < a.size(); ++i)
        d += a[i] != b[i];
    return static_cast<double>(d) / a.size();
}

std::string Repeat(const char* line, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += line;
    return s;
}

// The first start by keys: the welcome pages, Quick Play, the first
// computer opponent of the list, the game, the shortest goal, Rack Em; the
// match is put on hold from the in-game menu once a computer's break (a
// think of many frames) is over.
std::string HoldScript(int game)
{
    return "wait 6500\npress 3\npress 9\npress down\npress enter\nwait 100\n"
           "press right\npress right\n"      // past Practice Alone and Human
           "press down\npress down\n" +       // to Game Type
           Repeat("press left\n", 6) + Repeat("press right\n", game) +
           "press down\n" + Repeat("press left\n", 15) +  // one game, or 25 points
           "wait 100\nshot h-setup.png\npress 3\nwait 40000\nshot h-match.png\n"
           "press escape\nwait 300\nshot h-menu.png\n" + kTapHold + "wait 1000\nshot h-held.png\n";
}

// The next start: the main menu's Quick Play resumes the held match; then
// either held again at once or quit through Quit Match.
std::string ResumeScript(bool holdAgain)
{
    return std::string("wait 6500\nshot r-main.png\npress down\npress enter\nwait 1000\nshot r-resumed.png\n"
                       "press escape\nwait 300\nshot r-menu.png\n") +
           (holdAgain ? kTapHold : kTapQuit) + "wait 1000\nshot r-end.png\n";
}

// What a held match is: whose turn, the breaker, the score, fouls, goal and
// race, ball in hand and the group, and where each ball is and whether it
// is on the table. The balls' spin is set afresh when a match is resumed,
// and the shot being set up (aim, English, camera) has its own test
// (test_held_shot.cpp); the last shot's verdict (the result banner) is not
// compared either: any key pressed while aiming dismisses it, the menu key
// too.
std::vector<uint8_t> HeldPosition(const uint8_t* stream)
{
    constexpr size_t kScore = 72, kScoreEnd = 90;  // player .. race
    constexpr size_t kFlags = 92, kGroup = 93;
    constexpr size_t kBalls = 184, kBallSize = 32;
    std::vector<uint8_t> out(stream + kScore, stream + kScoreEnd);
    out.push_back(stream[kFlags]);
    out.push_back(stream[kGroup]);
    for (size_t n = 0; n < 16; ++n) {
        const uint8_t* b = stream + kBalls + n * kBallSize;
        out.insert(out.end(), b, b + 12);  // position
        out.push_back(b[30]);              // state
    }
    return out;
}

TEST_F(MatchRun, QuickPlayOfEachGameHeldResumedAfterARestartAndQuit)
{
    for (int game = 0; game < 6; ++game) {
        SCOPED_TRACE("game " + std::to_string(game));
        std::system(("rm -rf " + Home() + " " + dir + "/*.png").c_str());
        RunScript("hold-" + std::to_string(game), HoldScript(game));
        if (HasFatalFailure())
            return;
        if (game == 2)
            Golden("h-menu.png", "quick-play-game-menu");
        // The match left the screen when it was held.
        EXPECT_GT(Changed(Shot("h-menu.png"), Shot("h-held.png")), 0.3);
        SavedGame g = ReadSavedGame(Home());
        EXPECT_EQ(g.prefsResult, cqLoadResult::Loaded);
        EXPECT_EQ(g.prefs.qpSaved, 1);
        EXPECT_EQ(g.prefs.qpGameType, game);
        cqMatchSetup held;
        uint8_t stream[kGameStreamSize];
        ASSERT_TRUE(LoadQuickPlayFile(stream, held, cqSaveFolders{Home(), ""}));
        EXPECT_EQ(held.gameTypeIndex, game);
        EXPECT_EQ(held.opponentKind, 1);  // a roster computer
        if (game == 5)
            EXPECT_EQ(held.pointsGoal, 25);
        else
            EXPECT_EQ(held.race, 1);
        const std::vector<uint8_t> position = HeldPosition(stream);

        // Resumed and held again at once: the same match is saved.
        RunScript("again-" + std::to_string(game), ResumeScript(true));
        if (HasFatalFailure())
            return;
        EXPECT_GT(Changed(Shot("r-main.png"), Shot("r-resumed.png")), 0.3);
        g = ReadSavedGame(Home());
        EXPECT_EQ(g.prefs.qpSaved, 1);
        cqMatchSetup again;
        ASSERT_TRUE(LoadQuickPlayFile(stream, again, cqSaveFolders{Home(), ""}));
        EXPECT_EQ(again, held);
        EXPECT_EQ(HeldPosition(stream), position);

        // Resumed once more and quit: back on the main menu, nothing held.
        RunScript("quit-" + std::to_string(game), ResumeScript(false));
        if (HasFatalFailure())
            return;
        EXPECT_GT(Changed(Shot("r-main.png"), Shot("r-resumed.png")), 0.3);
        EXPECT_GT(Changed(Shot("r-menu.png"), Shot("r-end.png")), 0.3);
        g = ReadSavedGame(Home());
        EXPECT_EQ(g.prefsResult, cqLoadResult::Loaded);
        EXPECT_EQ(g.prefs.qpSaved, 0);
    }
}

// The first start by keys: the welcome pages, Career Play, New Career,
// "ACE" typed on the on-screen keyboard, 10 Ball, Hard, Done. Then by
// stylus: the career chosen and started (its opening movie skipped), the
// map's first room, Chalky (the only bet the wallet covers), Rack Em; the
// match quit from the in-game menu; the result box and its Continue.
const char* const kCareerLost =
    "wait 6500\npress 3\npress 9\npress enter\npress enter\n"
    "press down\npress enter\npress right\npress right\npress enter\npress right\npress right\npress enter\n"
    "press right\npress right\npress right\npress right\npress right\npress right\npress enter\n"
    "press down\npress right\npress right\npress right\npress down\npress right\npress right\n"
    "press 3\nwait 100\nshot select.png\n"
    "tap 100 95\ntap 247 222\nwait 300\ntap 247 222\nwait 300\nshot map.png\n"
    "tap 247 222\nwait 300\ntap 60 154\nwait 100\nshot opponents.png\n"
    "tap 222 226\nwait 9000\nshot match.png\n"
    "press escape\nwait 300\nshot menu.png\n"
    "tap 160 197\nwait 3000\nshot result.png\n"
    "tap 120 152\nwait 300\nshot after.png\n";

// The next start: the career listed, its map and its room's opponents.
const char* const kCareerKept = "wait 6500\npress enter\nwait 100\nshot select.png\n"
                                "tap 100 95\ntap 247 222\nwait 300\nshot map.png\n"
                                "tap 247 222\nwait 300\nshot opponents.png\n";

TEST_F(MatchRun, NewCareerLosesAMatchByQuitAndTheMoneyMovesAndIsKept)
{
    RunScript("career-lost", kCareerLost);
    ASSERT_FALSE(HasFatalFailure());
    Golden("menu.png", "career-game-menu");
    // The result box over the map the match went back to.
    Golden("result.png", "career-result-nearly-broke");
    EXPECT_NE(Shot("opponents.png"), Shot("match.png"));
    EXPECT_EQ(Shot("after.png"), Shot("map.png"));

    // Hard starts with $300; Chalky bets $250; the $50 left is below Hard's
    // floor of $200, which a kind soul adds: $250.
    auto check = [](const SavedGame& g) {
        ASSERT_EQ(g.careersResult, cqLoadResult::Loaded);
        ASSERT_EQ(g.careers.count, 1u);
        const cqCareer& c = g.careers.slots[0];
        EXPECT_STREQ(c.nickname, "ace");
        EXPECT_EQ(c.gameTypeIndex, 3);
        EXPECT_EQ(c.difficulty, kDifficultyHard);
        EXPECT_EQ(c.stake, 250);
        EXPECT_EQ(c.money, 250);
        EXPECT_EQ(c.matchesPlayed, 1);
        EXPECT_EQ(c.matchesWon, 0);
        EXPECT_EQ(c.matchOnHold, 0);
        EXPECT_EQ(c.roomReached, 0);
        EXPECT_EQ(c.opponentRow, 1);  // Chalky, the row below the boss
    };
    check(ReadSavedGame(Home()));

    RunScript("career-kept", kCareerKept);
    ASSERT_FALSE(HasFatalFailure());
    // The opponents screen shows the wallet of $250.
    Golden("opponents.png", "career-kept-opponents");
    check(ReadSavedGame(Home()));
}

// The same new career's first match put on hold from the in-game menu
// ("Put Career On Hold"): the career keeps it, the next start resumes it
// from the career list by keys, and its menu still offers the hold.
TEST_F(MatchRun, CareerMatchPutOnHoldFromTheInGameMenuIsKeptAndResumed)
{
    std::string held = kCareerLost;
    held = held.substr(0, held.find("tap 160 197")) + kTapHold + "wait 1000\nshot held.png\n";
    RunScript("career-held", held);
    ASSERT_FALSE(HasFatalFailure());
    SavedGame g = ReadSavedGame(Home());
    ASSERT_EQ(g.careersResult, cqLoadResult::Loaded);
    ASSERT_EQ(g.careers.count, 1u);
    EXPECT_EQ(g.careers.slots[0].matchOnHold, 1);
    EXPECT_EQ(g.careers.slots[0].matchesPlayed, 0);
    EXPECT_EQ(g.careers.slots[0].stake, 250);
    // Held, the match left the table for the menus.
    EXPECT_GT(Changed(Shot("menu.png"), Shot("held.png")), 0.3);

    // Next start: Career Play, the career already chosen, Start by '3'.
    RunScript("career-resumed", "wait 6500\npress enter\nwait 100\nshot select.png\npress 3\nwait 9000\n"
                                "shot resumed.png\npress escape\nwait 300\nshot menu.png\n");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_GT(Changed(Shot("select.png"), Shot("resumed.png")), 0.3) << "the match is on the table";
    EXPECT_GT(Changed(Shot("resumed.png"), Shot("menu.png")), 0.05) << "its menu opened over it";
}

}  // namespace
