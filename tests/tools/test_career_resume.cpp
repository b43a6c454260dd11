// The real program started on a career whose match is on hold, chosen on
// the career list and started: a held match whose game stream passes its
// checks is resumed on the table, in the room it was held in with every
// ball where it was (a large room's too), and stays held in the saved file
// until it is held again, so that a kill at any moment of it loses nothing
// held; one whose stream fails them is no held match: the hold is dropped
// in the saved file, nothing is charged, and the career goes on to its map
// instead of a match on an empty table.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "SavedGame.h"
#include "app/cqMain.h"
#include "app/cqMatchSetup.h"
#include "app/cqRoster.h"
#include "pool/cqPool.h"
#include "pool/cqReferee.h"
#include "tests/tools/KillRuns.h"

namespace {

class CareerResume : public KillRuns {
protected:
    // One career, "ann", with three matches played and a 9-Ball match in
    // room 1 on hold; `damage`, when given, spoils its stream before it is
    // written.
    void WriteHeldCareer(const std::function<void(uint8_t* stream)>& damage = nullptr)
    {
        ASSERT_TRUE(SaveHeldNineBallCareer(Home(), damage));
    }

    // The same career with its 9-Ball match held in `room`, the career
    // player to shoot straight up the table's centre line at ball 1, which
    // lies frozen on the far end cushion; ball 2 on the near end cushion,
    // balls 3 and 9 on the side cushions, 4 to 8 pocketed. `layout` is what
    // was held.
    void WriteCareerHeldOnTheCushions(int room, cqBallLayout (&layout)[16])
    {
        cqCareerList list;
        cqCareer* c = AddHeldCareer(list, 5);
        c->setup.room = static_cast<uint16_t>(room);
        int32_t W = 0, L = 0;
        cqMain::RoomTableSize(room, W, L);
        cqPool held;
        held.SetTableSize(W, L);
        held.ResetMatch();
        held.m_GameType = cqGameNineBall;
        held.m_PlayMode = cqPlayComputer;
        held.m_Skill = 5;
        held.NewRack(cqGameNineBall);
        cqMatchState& m = held.m_Match;
        m.m_Player = 0;
        m.m_Flags = 0;   // past the break, no ball in hand
        m.aimDir[0] = m.aimDir[1] = 0;
        m.aimDir[2] = -(1 << 30);   // from the ball back to the butt: the ball goes +z
        m.aimAngle = cqPool::AimAngleOf(m.aimDir[0], m.aimDir[2]);
        const int32_t one = 0x10000;   // a ball's radius
        const struct {
            int ball;
            int32_t x, z;
        } spots[] = {{0, 0, -L / 2}, {1, 0, L - one}, {2, W / 2, -(L - one)}, {3, W - one, L / 4},
                     {9, -(W - one), -L / 4}};
        for (int n = 4; n <= 8; ++n) {
            held.m_Layout[n].state = cqStateOffTable;
            held.m_Layout[n].pos[0] = held.m_Layout[n].pos[1] = held.m_Layout[n].pos[2] = 0;
        }
        for (const auto& s : spots) {
            cqBallLayout& b = held.m_Layout[s.ball];
            b.pos[0] = s.x;
            b.pos[1] = 0;
            b.pos[2] = s.z;
            b.state = cqStateRest;
        }
        held.SaveUndo();
        std::memcpy(layout, held.m_UndoLayout, sizeof layout);
        held.SaveGameState(c->stream, kRosterCareerPlayer, 57);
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
    WriteHeldCareer();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(StartTheCareer(), 0) << Read("out.txt");
    const std::string log = Log();
    EXPECT_NE(log.find(kMatch), std::string::npos) << log;
    EXPECT_EQ(log.find(kDropped), std::string::npos) << log;
}

// A match held in one of the large rooms, with a ball frozen on each end
// cushion (the far one beyond the small table's reach) and one on each side
// cushion, is resumed in that room with every ball where it was
// held, on that room's table: the cue ball struck up the centre line
// reaches the ball on the far cushion. Held again at once, the saved match
// has the balls the shot did not touch where they were.
TEST_F(CareerResume, HeldInALargeRoomWithBallsOnTheCushionsIsResumedAsHeld)
{
    for (const int room : {3, 5}) {
        SCOPED_TRACE("room " + std::to_string(room));
        std::system(("rm -rf " + Home()).c_str());
        cqBallLayout layout[16];
        WriteCareerHeldOnTheCushions(room, layout);
        ASSERT_FALSE(HasFatalFailure());
        std::vector<std::string> lines = kStart;
        lines.insert(lines.end(), {"down backspace", "wait 1200", "up backspace", "wait 100",
                                   "press enter", "wait 100", "press escape", "wait 300",
                                   "tap 160 59", "wait 1000", "quit"});
        ASSERT_EQ(Run(Script(lines), "CQX_TRACE=1"), 0) << Read("out.txt");
        const std::string log = Log();
        EXPECT_NE(log.find("Loading Room " + std::to_string(room)), std::string::npos) << log;
        EXPECT_NE(log.find(kMatch), std::string::npos) << log;
        EXPECT_EQ(log.find(kDropped), std::string::npos) << log;
        EXPECT_EQ(log.find("Saved game refused"), std::string::npos) << log;

        const cqCareer c = SavedCareer();
        ASSERT_EQ(c.matchOnHold, 1) << "held again";
        EXPECT_EQ(c.setup.room, room);
        int32_t W = 0, L = 0;
        cqMain::RoomTableSize(room, W, L);
        cqPool again;
        again.SetTableSize(W, L);
        ASSERT_TRUE(again.LoadGameState(c.stream, nullptr, W, L));
        const cqBallLayout* now = again.m_UndoLayout;
        for (const int n : {2, 3, 4, 5, 6, 7, 8, 9}) {
            EXPECT_EQ(now[n].state, layout[n].state) << "ball " << n;
            EXPECT_EQ(now[n].pos[0], layout[n].pos[0]) << "ball " << n;
            EXPECT_EQ(now[n].pos[2], layout[n].pos[2]) << "ball " << n;
        }
        EXPECT_EQ(now[0].state, cqStateRest) << "the cue ball stays on the table";
        EXPECT_EQ(now[1].state, cqStateRest);
        EXPECT_NE(now[1].pos[2], layout[1].pos[2]) << "the ball on the far cushion was never reached";
    }
}

TEST_F(CareerResume, HeldMatchStaysHeldThroughKillsAtEverySaveStepAndAtRandomMoments)
{
    WriteHeldCareer();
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
    WriteHeldCareer([](uint8_t* stream) {
        stream[88] = 0;  // a race of 0: a match that could never end
        stream[89] = 0;
    });
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(StartTheCareer(), 0) << Read("out.txt");
    const std::string log = Log();
    // Dropped at the career list: the map, no match on an empty table.
    EXPECT_NE(log.find(kDropped), std::string::npos) << log;
    EXPECT_EQ(log.find(kMatch), std::string::npos) << log;
    EXPECT_EQ(log.find("Saved game refused"), std::string::npos) << log;
    ExpectSaidOf("cqCareers.dat",
                 "is damaged: the held match of career 1 cannot be resumed (its game is refused: race below 1); "
                 "it is given up");

    const cqCareer c = SavedCareer();
    EXPECT_EQ(c.matchOnHold, 0) << "the hold is cleared in the saved file";
    EXPECT_EQ(c.money, 400);
    EXPECT_EQ(c.stake, 50);
    EXPECT_EQ(c.matchesPlayed, 3);
    EXPECT_EQ(c.matchesWon, 1);
}

// A held match whose stream names players outside the roster is dropped
// as the careers are read, and named there; the career goes on to its map.
TEST_F(CareerResume, HeldMatchWithPlayersOutsideTheRosterIsNamedAsItIsDropped)
{
    WriteHeldCareer([](uint8_t* stream) {
        ASSERT_EQ(stream[712], 0x55);  // the trailer's marker, 0xAA55
        stream[714] = stream[715] = 0xFF;
    });
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(StartTheCareer(), 0) << Read("out.txt");
    ExpectSaidOf("cqCareers.dat",
                 "is damaged: the held match of career 1 cannot be resumed (its players are not in the roster); "
                 "it is given up");
    EXPECT_EQ(Log().find(kMatch), std::string::npos) << Log();
}

}  // namespace
