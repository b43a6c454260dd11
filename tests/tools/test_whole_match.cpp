// Whole matches by script, by the real program headless: a Quick Play match
// of each of the six games, against the computer and by two players, played
// to its end by keys alone. Every turn of the script is the same: the
// stroke key held and let go (the cue lined up on the nearest legal ball),
// Enter to finish the shot at once and Enter to land the camera flight. On
// the computer's turn these keys are refused and it plays its own shots.
// The trace log records how the match ended; the winner is checked against
// the score the game kept and against the reviewed result of each run (the
// same script always plays the same match).
#include <cstdio>
#include <ostream>
#include <string>

#include "ProgramRun.h"

namespace {

struct Ending {
    bool found = false;
    int games[2] = {0, 0};
    int points[2] = {0, 0};
};

// The first "Match over" line of the trace log (UTF-16, ASCII text).
Ending ReadEnding(const std::string& log)
{
    std::string text;
    for (size_t i = 0; i + 1 < log.size(); i += 2)
        if (log[i + 1] == 0)
            text += log[i];
    Ending e;
    const size_t at = text.find("Match over: ");
    if (at == std::string::npos)
        return e;
    e.found = std::sscanf(text.c_str() + at, "Match over: games %d-%d, points %d-%d", &e.games[0], &e.games[1],
                          &e.points[0], &e.points[1]) == 4;
    return e;
}

std::string TurnScript(int turns)
{
    // The title images and the first camera flight.
    std::string s = "wait 9000\n";
    // The aim turned a little now and then (the same line-up struck again
    // and again can repeat itself for ever), strokes of four strengths.
    const char* const turn[6] = {"", "down left\nwait 100\nup left\n", "", "down right\nwait 100\nup right\n",
                                 "down left\nwait 300\nup left\n", "down right\nwait 300\nup right\n"};
    const int hold[5] = {600, 800, 1000, 1200, 700};
    for (int i = 0; i < turns; ++i)
        s += std::string(turn[i % 6]) + "down backspace\nwait " + std::to_string(hold[i % 5]) +
             "\nup backspace\nwait 100\npress enter\nwait 100\npress enter\nwait 300\n";
    return s;
}

class WholeMatch : public ProgramRun {
protected:
    // Plays the match; the winner (0 or 1) by the game's score.
    int Play(const std::string& match, int turns)
    {
        const int code = Run(TurnScript(turns), "CQX_TRACE=1 CQX_QUICKMATCH=" + match);
        EXPECT_EQ(code, 0) << match << ":\n" << Read("out.txt");
        const Ending e = ReadEnding(Read("home/message.log"));
        EXPECT_TRUE(e.found) << match << ": the match did not end";
        if (!e.found)
            return -1;
        const bool straight = match.rfind("straight", 0) == 0;
        // Race 1, or 50 points in Straight: one player reached it, the
        // other did not.
        const int* score = straight ? e.points : e.games;
        const int goal = straight ? 50 : 1;
        const int winner = score[0] >= goal ? 0 : (score[1] >= goal ? 1 : -1);
        EXPECT_GE(winner, 0) << match << ": " << score[0] << "-" << score[1];
        if (winner >= 0) {
            EXPECT_LT(score[1 - winner], goal) << match;
        }
        return winner;
    }
};

}  // namespace

struct MatchCase {
    const char* match;
    int turns;
    int winner;   // 0 the player, 1 the computer or the second player
};

void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.match; }

class WholeMatchOf : public WholeMatch, public ::testing::WithParamInterface<MatchCase> {};

// Race 1 (one rack) in the rotation games and 8-Ball; 50 points in
// Straight. The winners are those of the reviewed runs.
TEST_P(WholeMatchOf, EndsWithItsWinner)
{
    const MatchCase& c = GetParam();
    const int winner = Play(c.match, c.turns);
    EXPECT_EQ(winner, c.winner) << c.match;
    std::printf("%s: winner %d\n", c.match, winner);
}

INSTANTIATE_TEST_SUITE_P(
    EachGame, WholeMatchOf,
    ::testing::Values(MatchCase{"9-ball", 300, 1}, MatchCase{"9-ball:human", 300, 1}, MatchCase{"8-ball", 300, 1},
                      MatchCase{"8-ball:human", 300, 1}, MatchCase{"6-ball", 300, 1},
                      MatchCase{"6-ball:human", 300, 1}, MatchCase{"10-ball", 300, 1},
                      MatchCase{"10-ball:human", 300, 1}, MatchCase{"rotation", 300, 1},
                      MatchCase{"rotation:human", 300, 0}, MatchCase{"straight", 500, 1},
                      MatchCase{"straight:human", 500, 0}),
    [](const ::testing::TestParamInfo<MatchCase>& info) {
        std::string name;
        for (const char* p = info.param.match; *p; ++p)
            name += (*p == '-' || *p == ':') ? '_' : *p;
        return name;
    });
