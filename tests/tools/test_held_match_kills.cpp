// A held Quick Play match survives a crash, a kill or a power cut during its
// resumption: the real program, resuming it from the main menu, playing a
// stroke, holding it again and quitting, is killed after each of its saves
// in turn and at random moments; every time the next start still finds a
// held match to resume, the one held before or the one held again.
#include <string>
#include <vector>

#include "KillRuns.h"
#include "SavedGame.h"

namespace {

class HeldQuickPlay : public KillRuns {
protected:
    // The held match's game stream, or empty when none is offered: the
    // preference flag must promise it and the file must load.
    std::vector<uint8_t> Offered()
    {
        const SavedGame g = ReadSavedGame(Home());
        EXPECT_EQ(g.prefsResult, cqLoadResult::Loaded);
        EXPECT_TRUE(Undamaged(g.careersResult));
        EXPECT_TRUE(Undamaged(g.playersResult));
        uint8_t stream[kGameStreamSize];
        cqMatchSetup setup;
        if (g.prefs.qpSaved != 1 || !LoadQuickPlayFile(stream, setup, cqSaveFolders{Home(), ""}))
            return {};
        return std::vector<uint8_t>(stream, stream + kGameStreamSize);
    }
};

// Past the welcome pages (the first start went straight to its match), the
// main menu's Quick Play resumes the held match; a stroke is played, the
// match held again from the in-game menu, and the window closed.
const std::vector<std::string> kResume = {
    "wait 6500", "press 3", "press 9", "press down", "press enter",  // resumed here
    "wait 1000", "down backspace", "wait 800", "up backspace", "wait 100", "press enter", "wait 3000",
    "press escape", "wait 300", "tap 160 59", "wait 1000", "quit"};
constexpr size_t kResumedAt = 5;

TEST_F(HeldQuickPlay, StaysOfferedThroughKillsAtEverySaveOfItsResumptionAndAtRandomMoments)
{
    // A two-player 9-Ball match held by closing the window after the break.
    ASSERT_EQ(Run("wait 9000\nquit\n", "CQX_QUICKMATCH=9-ball:human"), 0) << Read("out.txt");
    const std::vector<uint8_t> first = Offered();
    ASSERT_FALSE(first.empty()) << "the first match was not held";
    KeepHome();

    // Undisturbed, the run resumes the match, plays and holds it anew.
    ASSERT_EQ(Run(Script(kResume)), 0) << Read("out.txt");
    const std::vector<uint8_t> again = Offered();
    ASSERT_FALSE(again.empty()) << "the match was not held again";
    ASSERT_NE(again, first) << "the stroke was not played";

    auto check = [&](const std::string& what) {
        const std::vector<uint8_t> held = Offered();
        EXPECT_TRUE(held == first || held == again) << what << ": no held match is offered";
    };
    const int killed = KillAfterEachSave(Script(kResume), "", check);
    // The resumption, the hold (its file and the preferences) and the
    // shut-down each save.
    EXPECT_GE(killed, 5);
    KillAtRandomMoments(kResume, kResumedAt, "", 7, 6, check);
}

}  // namespace
