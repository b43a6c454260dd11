// The real program started on a career whose match is on hold, chosen on
// the career list and started: a held match whose game stream passes its
// checks is resumed on the table; one whose stream fails them is no held
// match: the hold is dropped in the saved file, nothing is charged, and the
// career goes on to its map instead of a match on an empty table.
#include <algorithm>
#include <cstdio>
#include <string>

#include "SavedGame.h"
#include "app/cqMatchSetup.h"
#include "app/cqRoster.h"
#include "pool/cqPool.h"
#include "tests/tools/ProgramRun.h"

namespace {

class CareerResume : public ProgramRun {
protected:
    void SetUp() override
    {
        ProgramRun::SetUp();
        timeoutSeconds = 60;
    }

    // One career, "ann", with three matches played and a 9-Ball match in
    // room 1 on hold; `damage` spoils its stream before it is written.
    void WriteHeldCareer(bool damage)
    {
        cqCareerList list;
        cqCareer* c = list.NewCareer();
        std::snprintf(c->nickname, sizeof c->nickname, "ann");
        c->gameTypeIndex = 2;
        c->difficulty = kDifficultyMedium;
        c->money = 400;
        c->matchesPlayed = 3;
        c->matchesWon = 1;
        c->stake = 50;
        c->matchOnHold = 1;
        c->setup.gameTypeIndex = 2;
        c->setup.gameCode = GameCodeOfIndex(2, 0);
        c->setup.player1 = kRosterCareerPlayer;
        c->setup.player2 = 57;
        c->setup.room = 1;
        c->setup.race = 5;
        cqPool held;
        held.ResetMatch();
        held.NewRack(cqGameNineBall);
        held.SaveGameState(c->stream, kRosterCareerPlayer, 57);
        if (damage) {
            c->stream[88] = 0;   // a race of 0: a match that could never end
            c->stream[89] = 0;
        }
        std::system(("mkdir -p " + Home()).c_str());
        ASSERT_TRUE(SaveCareers(list, cqSaveFolders{Home(), ""}));
    }

    // Past the welcome pages to Career Play, the first row chosen, Start.
    // The trace log (16-bit characters) as 8-bit text.
    std::string Log()
    {
        std::string log = Read("home/message.log");
        log.erase(std::remove(log.begin(), log.end(), '\0'), log.end());
        return log;
    }
    int StartTheCareer()
    {
        return Run("wait 6500\ntap 235 222\ntap 235 222\ntap 150 88\nwait 100\n"
                   "tap 100 95\nwait 100\npress 3\nwait 4000\n",
                   "CQX_TRACE=1");
    }
};

// The markers of the two outcomes in the trace log.
constexpr const char* kDropped = "Held career match dropped";
constexpr const char* kMatch = "Creating Control";

TEST_F(CareerResume, HeldMatchWithAGoodStreamIsResumed)
{
    WriteHeldCareer(false);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(StartTheCareer(), 0) << Read("out.txt");
    const std::string log = Log();
    EXPECT_NE(log.find(kMatch), std::string::npos) << log;
    EXPECT_EQ(log.find(kDropped), std::string::npos) << log;
}

TEST_F(CareerResume, HeldMatchWithADamagedStreamIsDroppedUnchargedAndNoMatchOpens)
{
    WriteHeldCareer(true);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(StartTheCareer(), 0) << Read("out.txt");
    const std::string log = Log();
    // Dropped at the career list: the map, no match on an empty table.
    EXPECT_NE(log.find(kDropped), std::string::npos) << log;
    EXPECT_EQ(log.find(kMatch), std::string::npos) << log;
    EXPECT_EQ(log.find("Saved game refused"), std::string::npos) << log;

    const SavedGame g = ReadSavedGame(Home());
    ASSERT_EQ(g.careersResult, cqLoadResult::Loaded);
    ASSERT_EQ(g.careers.count, 1u);
    const cqCareer& c = g.careers.slots[0];
    EXPECT_EQ(c.matchOnHold, 0) << "the hold is cleared in the saved file";
    EXPECT_EQ(c.money, 400);
    EXPECT_EQ(c.stake, 50);
    EXPECT_EQ(c.matchesPlayed, 3);
    EXPECT_EQ(c.matchesWon, 1);
}

}  // namespace
