// The match controls through the real program, headless, in an 8-Ball
// practice match: the cue ball placed by hand (the bar's ball-in-hand slot
// and a drag), a shot by the stroke key, undo and replay from the bar. Each
// run ends by closing the window, which saves the match; the saved balls
// say what the controls did: the undo brings back the position before the
// shot, and the replay plays the same shot to the same end.
#include <array>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "app/cqSave.h"

namespace {

const char* const kPlace = "wait 9000\ntap 23 228\ndrag 160 150 230 150 300\nwait 500\n";
const char* const kShot = "down backspace\nwait 1000\nup backspace\nwait 100\npress enter\nwait 2500\n";
const char* const kUndo = "tap 297 228\nwait 6000\n";
const char* const kReplay = "tap 297 228\nwait 5000\npress enter\nwait 2500\n";

using Balls = std::vector<std::array<uint8_t, 13>>;

class ScriptedControls : public ProgramRun {
protected:
    // Runs the script and closes the window; the saved balls (position and
    // state of each), or nothing when the save does not load.
    Balls Saved(const std::string& script)
    {
        std::system(("rm -rf " + dir + "/home").c_str());
        EXPECT_EQ(Run(script + "quit\n", "CQX_QUICKMATCH=8-ball:practice"), 0) << Read("out.txt");
        uint8_t stream[kGameStreamSize];
        cqMatchSetup setup;
        Balls out;
        if (!LoadQuickPlayFile(stream, setup, cqSaveFolders{dir + "/home", ""}))
            return out;
        constexpr size_t kBalls = 184, kBallSize = 32;
        for (size_t n = 0; n < 16; ++n) {
            const uint8_t* b = stream + kBalls + n * kBallSize;
            std::array<uint8_t, 13> r{};
            std::copy(b, b + 12, r.begin());
            r[12] = b[30];
            out.push_back(r);
        }
        return out;
    }
};

}  // namespace

TEST_F(ScriptedControls, BallInHandShotUndoAndReplay)
{
    const Balls rack = Saved("wait 9000\n");
    ASSERT_EQ(rack.size(), 16u);
    const std::string place = kPlace, shot = place + kShot, undo = shot + kUndo, replay = undo + kReplay;
    const Balls placed = Saved(place);
    ASSERT_EQ(placed.size(), 16u);
    EXPECT_NE(placed[0], rack[0]) << "the cue ball was placed by hand";
    EXPECT_TRUE(std::equal(placed.begin() + 1, placed.end(), rack.begin() + 1)) << "nothing else moved";
    const Balls afterShot = Saved(shot);
    ASSERT_EQ(afterShot.size(), 16u);
    EXPECT_NE(afterShot, placed) << "the stroke key struck";
    EXPECT_EQ(Saved(undo), placed) << "the undo brought back the position before the shot";
    EXPECT_EQ(Saved(replay), afterShot) << "the replay played the same shot";
}
