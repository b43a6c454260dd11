// The random-input soak: a seeded random player taps, drags and presses keys
// through every screen of the real program, run after run on the same
// documents folder. No run may crash or hang, and the saves it leaves must
// load as written. Runs are short: a run that starts a match stays there
// until it ends, so each new run starts the menus afresh.
//
// The suite runs a short form. The long form (a hundred thousand events),
// best under the sanitizer build:
//   cmake -S . -B build-asan -DCQX_SANITIZE=ON -DCQX_BENCH=OFF
//   cmake --build build-asan -j4 --target test_tools
//   CQX_SOAK_EVENTS=100000 build-asan/tests/test_tools --gtest_filter='Soak.*'
// CQX_SOAK_SEED picks another seed; CQX_SOAK_KEEP=1 copies each run's folder
// (script, marker pictures, saves) to /tmp/cqx-soak.
#include <cstdlib>
#include <string>

#include "ProgramRun.h"
#include "RandomScript.h"
#include "SavedGame.h"

namespace {

int EnvInt(const char* name, int fallback)
{
    const char* v = std::getenv(name);
    return v != nullptr && *v != 0 ? std::atoi(v) : fallback;
}

class Soak : public ProgramRun {};

TEST_F(Soak, RandomInputThroughEveryScreenEndsCleanAndLeavesLoadableSaves)
{
    const int total = EnvInt("CQX_SOAK_EVENTS", 3000);
    const uint32_t seed = static_cast<uint32_t>(EnvInt("CQX_SOAK_SEED", 17));
    constexpr int kChunk = 200, kMarkerEvery = 50;
    int delivered = 0, runs = 0, endedByPlayer = 0;
    while (delivered < total) {
        RandomScriptOptions o;
        o.seed = seed * 7919u + static_cast<uint32_t>(runs);
        o.events = std::min(kChunk, total - delivered);
        o.markerEvery = kMarkerEvery;
        o.markerPrefix = "mark";
        const std::string script = RandomScript(o) + "shot end.png\n";
        std::system(("rm -f " + dir + "/*.png").c_str());
        const int code = Run(script);
        if (std::getenv("CQX_SOAK_KEEP") != nullptr)
            std::system(("mkdir -p /tmp/cqx-soak && cp -r " + dir + "/. /tmp/cqx-soak/").c_str());
        ASSERT_EQ(code, 0) << "run " << runs << " (seed " << o.seed << "):\n" << Read("out.txt");
        ++runs;
        // Count the events up to the last marker the run reached: a run the
        // random player ended through Quit stops early, cleanly.
        if (!Read("end.png").empty()) {
            delivered += o.events;
        } else {
            ++endedByPlayer;
            int reached = 0;
            while (!Read("mark" + std::to_string(reached + 1) + ".png").empty())
                ++reached;
            delivered += reached * kMarkerEvery;
        }
        // Each run starts where the last left the saves: they must load.
        const SavedGame g = ReadSavedGame(dir + "/home");
        ASSERT_TRUE(Undamaged(g.prefsResult)) << "after run " << runs << ": " << static_cast<int>(g.prefsResult);
        ASSERT_TRUE(Undamaged(g.careersResult)) << "after run " << runs << ": " << static_cast<int>(g.careersResult);
        ASSERT_TRUE(Undamaged(g.playersResult)) << "after run " << runs << ": " << static_cast<int>(g.playersResult);
        ASSERT_EQ(g.quickPlayFile, g.quickPlayLoads) << "after run " << runs;
        ASSERT_LT(runs, 4 * (total / kChunk + 1)) << "the random player quits too soon to get anywhere";
    }
    std::printf("soak: %d events in %d runs (%d ended through Quit)\n", delivered, runs, endedByPlayer);
}

// The generator itself: the same seed gives the same script, and taps keep
// off the main menu's Quit button.
TEST(RandomScript, RepeatsForASeedAndKeepsTapsOffQuit)
{
    RandomScriptOptions o;
    o.seed = 5;
    o.events = 2000;
    const std::string a = RandomScript(o), b = RandomScript(o);
    EXPECT_EQ(a, b);
    o.seed = 6;
    EXPECT_NE(RandomScript(o), a);
    std::istringstream lines(a);
    std::string word;
    int taps = 0, drags = 0, keys = 0;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream s(line);
        s >> word;
        if (word == "tap") {
            int x, y;
            s >> x >> y;
            EXPECT_FALSE(OnMainMenuQuit(x, y)) << line;
            ++taps;
        }
        drags += word == "drag";
        keys += word == "press" || word == "down";
    }
    EXPECT_GT(taps, 600);
    EXPECT_GT(drags, 100);
    EXPECT_GT(keys, 600);
}

}  // namespace
