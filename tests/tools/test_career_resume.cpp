// The real program started on a career whose match is on hold, chosen on
// the career list and started: a held match whose game stream passes its
// checks is resumed on the table, and stays held in the saved file until it
// is held again, so that a kill at any moment of it loses nothing held; one
// whose stream fails them is no held match: the hold is dropped in the saved
// file, nothing is charged, and the career goes on to its map instead of a
// match on an empty table.
#include <algorithm>
#include <cstdio>
#include <string>

#include "SavedGame.h"
#include "app/cqMatchSetup.h"
#include "app/cqRoster.h"
#include "pool/cqPool.h"
#include "tests/tools/KillRuns.h"

namespace {

class CareerResume : public KillRuns {
protected:
    // One career, "ann", with three matches played and a 9-Ball match in
    // room 1 on hold; `damage` spoils its stream before it is written.
    void WriteHeldCareer(bool damage)
    {
        cqCareerList list;
        cqCareer* c = AddHeldCareer(list, 5);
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

    // The trace log (16-bit characters) as 8-bit text.
    std::string Log()
    {
        std::string log = Read("home/message.log");
        log.erase(std::remove(log.begin(), log.end(), '\0'), log.end());
        return log;
    }
    // Past the welcome pages to Career Play, the first row chosen, Start
    // (its eighth line, which resumes a held match).
    const std::vector<std::string> kStart = {"wait 6500", "tap 235 222", "tap 235 222", "tap 150 88", "wait 100",
                                             "tap 100 95", "wait 100", "press 3", "wait 4000"};
    int StartTheCareer() { return Run(Script(kStart), "CQX_TRACE=1"); }
    // The one career as saved; a failure when the file does not load whole.
    cqCareer SavedCareer()
    {
        const SavedGame g = ReadSavedGame(Home());
        EXPECT_EQ(g.careersResult, cqLoadResult::Loaded);
        EXPECT_EQ(g.careers.count, 1u);
        return g.careers.slots[0];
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

TEST_F(CareerResume, HeldMatchStaysHeldThroughKillsAtEverySaveStepAndAtRandomMoments)
{
    WriteHeldCareer(false);
    ASSERT_FALSE(HasFatalFailure());
    const cqCareer before = SavedCareer();
    KeepHome();
    // Started, a stroke tried (refused on the computer's turn), held again
    // from the in-game menu, the window closed.
    std::vector<std::string> lines = kStart;
    lines.insert(lines.end(), {"down backspace", "wait 800", "up backspace", "wait 100", "press enter", "wait 3000",
                               "press escape", "wait 300", "tap 160 59", "wait 1000", "quit"});
    const std::string script = Script(lines);
    ASSERT_EQ(Run(script), 0) << Read("out.txt");
    const cqCareer again = SavedCareer();
    ASSERT_EQ(again.matchOnHold, 1);

    auto check = [&](const std::string& what) {
        const cqCareer c = SavedCareer();
        EXPECT_EQ(c.matchOnHold, 1) << what << ": the held match is lost";
        const bool held = std::equal(c.stream, c.stream + kGameStreamSize, before.stream) ||
                          std::equal(c.stream, c.stream + kGameStreamSize, again.stream);
        EXPECT_TRUE(held) << what << ": the match held is neither the old nor the new";
        EXPECT_EQ(c.money, 400) << what;
        EXPECT_EQ(c.matchesPlayed, 3) << what;
    };
    EXPECT_GE(KillAfterEachSave(script, "", check), 4);
    KillAtRandomMoments(lines, 8, "", 11, 6, check);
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

    const cqCareer c = SavedCareer();
    EXPECT_EQ(c.matchOnHold, 0) << "the hold is cleared in the saved file";
    EXPECT_EQ(c.money, 400);
    EXPECT_EQ(c.stake, 50);
    EXPECT_EQ(c.matchesPlayed, 3);
    EXPECT_EQ(c.matchesWon, 1);
}

}  // namespace
