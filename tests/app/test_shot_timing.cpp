// A break in the real program, in-process on the headless platform, struck
// with the stroke key in a 9-Ball practice match, with the music switched
// off so that the recording holds the effects alone. Every presented frame
// is kept with its time and what the game object showed in it. What the
// player sees against the simulation: the ball moves on the first frame
// after the stroke, the balls come to rest on screen when the simulation
// says they do (normal speed, for the player's shots as for any other), and
// the strike is heard with the first frame that shows the ball move. The
// rack is heard with the first frame of the match's table.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/WinMain.h"
#include "../media/MediaTestUtil.h"
#include "app/cqMain.h"
#include "platform/headless/Headless.h"

namespace {

constexpr double kRate = 22050.0;

// What the game object showed at a presented frame.
struct Shown {
    uint32_t ms;         // the platform's clock
    uint32_t clockBase;  // the play clock's start
    uint32_t simShown;   // the simulation time the layout shows
    uint8_t moving;      // something moves in the shown layout
    uint32_t simEnd;     // the simulation's time of its last event
    bool inMatch;        // the match's table is on screen
};

class WatchingBackend : public plat::HeadlessBackend {
public:
    using HeadlessBackend::HeadlessBackend;
    std::vector<Shown> shown;

protected:
    void Present(const uint16_t* frame) override {
        HeadlessBackend::Present(frame);
        cqPool* pool = g_App != nullptr ? g_App->Pool : nullptr;
        if (g_App != nullptr && g_App->Audio() != nullptr && shown.empty())
            g_App->Audio()->SetMusicPaused(true);  // the effects alone
        const bool inMatch = g_App != nullptr && g_App->m_State == cqStateInMatch;
        if (pool == nullptr) {
            shown.push_back({GetTickCount(), 0, 0, 0, 0, inMatch});
            return;
        }
        shown.push_back({GetTickCount(), pool->m_PlayClockBase, pool->m_LastShown, pool->m_ShotInProgress,
                         pool->m_SimTime, inMatch});
    }
};

class ShotTiming : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/cqxtimingXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        setenv("CQX_HOME", (dir + "/home").c_str(), 1);
        setenv("CQX_DATA", CQX_TEST_DATA, 1);
        setenv("CQX_QUICKMATCH", "9-ball:practice", 1);
        plat::SetWaveOutRecording(dir + "/out.wav");
    }
    void TearDown() override {
        plat::SetWaveOutRecording("");
        plat::Uninstall();
        unsetenv("CQX_HOME");
        unsetenv("CQX_DATA");
        unsetenv("CQX_QUICKMATCH");
        std::system(("rm -rf " + dir).c_str());
    }
    // Runs the script; the frames presented (with what they showed) and the
    // recording's left channel.
    void Run(const std::string& script) {
        auto b = std::make_unique<WatchingBackend>(plat::DeviceProfile{});
        WatchingBackend* backend = b.get();
        std::string error;
        ASSERT_TRUE(b->LoadScript(script, error)) << error;
        b->KeepPresents(true);
        plat::Install(std::move(b));
        ASSERT_EQ(WinMain(), 0);
        plat::SetWaveOutRecording("");
        shown = backend->shown;
        pictures = backend->Presents();
        times = backend->PresentTimes();
        left = mediatest::ReadRecording(dir + "/out.wav");
    }
    std::string dir;
    std::vector<Shown> shown;
    std::vector<std::vector<uint32_t>> pictures;
    std::vector<uint32_t> times;
    std::vector<int16_t> left;
};

TEST_F(ShotTiming, TheBreakPlaysAtNormalSpeedInStepWithItsSound) {
    Run("wait 12000\ndown backspace\nwait 1000\nup backspace\nwait 15000\n");
    ASSERT_EQ(shown.size(), times.size());
    // The rack: the first sound of all, with the table's first frame.
    long first = 0;
    while (static_cast<size_t>(first) < left.size() && left[static_cast<size_t>(first)] == 0)
        ++first;
    size_t table = 0;
    while (table < shown.size() && !shown[table].inMatch)
        ++table;
    ASSERT_LT(table, shown.size());
    EXPECT_NEAR(first * 1000.0 / kRate, static_cast<double>(shown[table].ms), 10.0) << "the rack";

    // The strike: the frame presented after the stroke, where the play clock
    // starts again.
    size_t strike = 0;
    for (size_t i = 1; i < shown.size() && strike == 0; ++i)
        if (shown[i].clockBase != shown[i - 1].clockBase && shown[i].ms > 12000)
            strike = i;
    ASSERT_GT(strike, 0u) << "no shot was struck";
    const uint32_t struck = shown[strike].ms;
    size_t moving = strike + 1;
    while (moving < shown.size() && shown[moving].simShown == 0)
        ++moving;
    ASSERT_LT(moving, shown.size()) << "the balls never moved";
    // The ball moves on the frame after the stroke, and the screen shows it.
    EXPECT_LE(shown[moving].ms - struck, 32u) << "frames presented still: " << moving - strike - 1;
    EXPECT_NE(pictures[moving], pictures[strike]);
    size_t rest = moving;
    while (rest < shown.size() && shown[rest].moving)
        ++rest;
    ASSERT_LT(rest, shown.size()) << "the balls never came to rest";
    // From the strike to rest on screen as long as the simulation takes, to
    // within a frame either way.
    const double simToRest = shown[rest].simEnd * 1000.0 / 16777216.0;
    const double onScreen = shown[rest].ms - struck;
    EXPECT_GT(simToRest, 1000.0);
    EXPECT_NEAR(onScreen, simToRest, 32.0 + 4.0);

    // The strike is heard (the first effect after the stroke) within 10 ms of
    // the first frame that shows the ball move.
    long onset = -1;
    for (size_t i = static_cast<size_t>((struck - 5) * kRate / 1000); i < left.size() && onset < 0; ++i)
        if (std::abs(static_cast<int>(left[i])) > 300)
            onset = static_cast<long>(i);
    ASSERT_GE(onset, 0) << "the strike was not heard";
    EXPECT_NEAR(onset * 1000.0 / kRate, static_cast<double>(shown[moving].ms), 10.0);
}

}  // namespace
