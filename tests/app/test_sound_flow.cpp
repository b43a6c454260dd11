// Sound in the real program, in-process on the headless platform: silent
// title images, then the menu music (the first room's) from the main menu
// on, at the sound-volume preference; with no sound device the program runs
// the same and silent. Music comes in and goes out over a few milliseconds,
// and quitting from a match does not start the menu music again.
//
// A break struck with the stroke key in a 9-Ball practice match, with the
// music switched off so that the recording holds the effects alone, every
// presented frame kept with its time and what the game object showed in it.
// What the player sees against the simulation: the ball moves on the first
// frame after the stroke (the computer's as the player's, and the stroke's
// last picture shows the stick), the frames of a shot are the frame timer's
// alone (a pen moved over the table presents none between them), the balls
// come to rest on screen when the simulation says they do (normal speed,
// for the player's shots as for any other), the strike is heard with the
// first frame that shows the ball move and the rack with the first frame of
// the match's table.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/WinMain.h"
#include "app/cqMain.h"
#include "media/cqGameAudio.h"
#include "../media/MediaTestUtil.h"
#include "platform/headless/Headless.h"
#include "tests/app/HeadlessRun.h"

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
    bool stick;          // the cue stick is drawn
    int32_t drawBack;    // the cue's draw-back
    uint32_t timerFrame; // the frame timer's frame the playback last showed (the platform's clock)
};

// The first picture whose layout shows the shot under way (never the first
// picture), or shown.size() when no shot was struck.
size_t FirstMovingFrame(const std::vector<Shown>& shown)
{
    size_t moving = 1;
    while (moving < shown.size() && !(shown[moving].inMatch && shown[moving].simShown > 0))
        ++moving;
    return moving;
}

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
            shown.push_back({GetTickCount(), 0, 0, 0, 0, inMatch, false, 0, 0});
            return;
        }
        // The game object keeps the application's clock: the platform's
        // less the clock's start.
        const uint32_t toPlatform = g_App->m_Clock ? g_App->m_Clock->m_Start : GetTickCount() - g_App->GetTime();
        shown.push_back({GetTickCount(), pool->m_PlayClockBase, pool->m_LastShown, pool->m_ShotInProgress,
                         pool->m_SimTime, inMatch, pool->m_Scene.stickVisible != 0, pool->m_Match.drawBack,
                         pool->m_PlaybackFrameAt + toPlatform});
    }
};

// One effect the game object sent: which, when it is due to sound (the
// platform's clock) and how long it lasts.
struct SentEffect {
    int id;
    double onsetMs;
    double lengthMs;
};

// Passes the game object's effects on to the sound device and notes each.
class EffectSpy : public cqSoundSink {
public:
    EffectSpy(cqSoundSink* to, ssWaveOut* device) : m_To(to), m_Device(device) {}
    std::vector<SentEffect> sent;
    int PlaySound(int id, int delay) override {
        double length = 0;
        if (m_Device != nullptr && id >= 0 && static_cast<uint32_t>(id) < m_Device->SoundCount())
            length = m_Device->m_Sounds[static_cast<size_t>(id)]->bufferLength / 4 * 1000.0 / m_Device->m_Rate;
        sent.push_back({id, plat::Get().GetTickCount() + delay * 4.0, length});
        return m_To->PlaySound(id, delay);
    }
    int GetLatencyMs() override { return m_To->GetLatencyMs(); }
    void StopSounds() override { m_To->StopSounds(); }

private:
    cqSoundSink* m_To;
    ssWaveOut* m_Device;
};

// Watches the effects as they go to the sound device.
class SpyingBackend : public WatchingBackend {
public:
    using WatchingBackend::WatchingBackend;
    std::unique_ptr<EffectSpy> spy;

protected:
    void Present(const uint16_t* frame) override {
        WatchingBackend::Present(frame);
        cqPool* pool = g_App != nullptr ? g_App->Pool : nullptr;
        if (spy || pool == nullptr || pool->m_Sound == nullptr)
            return;
        auto* audio = dynamic_cast<cqGameAudio*>(g_App->Audio());
        spy = std::make_unique<EffectSpy>(pool->m_Sound, audio != nullptr ? audio->Device() : nullptr);
        pool->SetSoundSink(spy.get());
    }
};

// A loop that runs late, as on a slow device: each picture takes until
// `overdue` ms past the frame timer's next tick, and the pointer moves
// meanwhile (no button held), so that its move is handled before the
// overdue tick, and the computer's stroke, struck on whatever event comes
// first, falls in a handler that runs while a tick is overdue. With
// `running` the clock also moves on while it is read, as a real one does:
// a millisecond every third reading.
class LateBackend : public WatchingBackend {
public:
    LateBackend(const plat::DeviceProfile& profile, uint32_t overdue, bool running)
        : WatchingBackend(profile), m_Overdue(overdue), m_Running(running) {}
    uint32_t beat = 0;  // a time the timer's ticks fall due on
    uint32_t GetTickCount() override {
        if (m_Running && ++m_Reads % 3 == 0)
            AdvanceClock(1);
        return WatchingBackend::GetTickCount();
    }

protected:
    void Present(const uint16_t* frame) override {
        WatchingBackend::Present(frame);
        uint32_t due = 0, period = 0;
        if (!NextTimerTick(due, period) || static_cast<int32_t>(GetTickCount() - due) >= 0)
            return;
        beat = due;
        SetTickCount(due + m_Overdue);
        // The sound device plays on meanwhile, as a real one does while the
        // program draws (the headless one plays when it is polled).
        plat::WaveOutPoll();
        PostMessage(plat::kMsgMouseMove, 0, 0);
    }

private:
    uint32_t m_Overdue;
    bool m_Running;
    uint32_t m_Reads = 0;
};

// A mouse over the window, its button up, moved every 4 ms from the match's
// first picture on (the native side posting each move as it comes), or
// still; every picture's contents kept as a hash, with whether the computer
// was thinking.
class PointerOverTable : public WatchingBackend {
public:
    PointerOverTable(const plat::DeviceProfile& profile, bool moving)
        : WatchingBackend(profile), m_Moving(moving) {}
    std::vector<uint64_t> hashes;
    std::vector<uint8_t> thinking;
    int moves = 0;

protected:
    void Present(const uint16_t* frame) override {
        WatchingBackend::Present(frame);
        int w = 0, h = 0;
        uint64_t hash = 1469598103934665603ull;
        for (const uint32_t p : UprightPicture(w, h))
            hash = (hash ^ p) * 1099511628211ull;
        hashes.push_back(hash);
        cqPool* pool = g_App != nullptr ? g_App->Pool : nullptr;
        thinking.push_back(pool != nullptr && pool->m_Ai.thinking);
        if (m_Moving && !m_Started && shown.back().inMatch) {
            m_Started = true;
            m_NextMove = GetTickCount() + 4;
        }
    }
    bool Pump(uint32_t deadline, bool haveDeadline) override {
        if (!m_Started)
            return WatchingBackend::Pump(deadline, haveDeadline);
        if (PostMoves())
            return true;
        // A look for input that waits for nothing.
        if (haveDeadline && static_cast<int32_t>(deadline - GetTickCount()) <= 0)
            return WatchingBackend::Pump(deadline, true);
        const bool moveFirst = !haveDeadline || static_cast<int32_t>(m_NextMove - deadline) < 0;
        const bool more = WatchingBackend::Pump(moveFirst ? m_NextMove : deadline, true);
        PostMoves();
        return more;
    }

private:
    bool PostMoves() {
        bool any = false;
        for (; static_cast<int32_t>(GetTickCount() - m_NextMove) >= 0; m_NextMove += 4, any = true) {
            ++moves;
            PostPointerMove(0, plat::PackPoint(60 + moves % 100, 100 + moves % 40));
        }
        return any;
    }
    bool m_Moving;
    bool m_Started = false;
    uint32_t m_NextMove = 0;
};

class SoundFlow : public HeadlessRun {
protected:
    void SetUp() override {
        HeadlessRun::SetUp();
        plat::SetWaveOutRecording(dir + "/out.wav");
    }
    void TearDown() override {
        plat::SetWaveOutRecording("");
        plat::SetHeadlessWaveOutDevices(-1);
        plat::WaveOutSetVolume(0, 0xFFFFFFFFu);
        HeadlessRun::TearDown();
    }
    // Runs the script on `b` (a plain headless backend when none is given).
    int Run(const std::string& script, std::unique_ptr<plat::HeadlessBackend> b = nullptr) {
        if (!b)
            b = std::make_unique<plat::HeadlessBackend>(plat::DeviceProfile{});
        plat::HeadlessBackend* backend = b.get();
        std::string error;
        EXPECT_TRUE(b->LoadScript(script, error)) << error;
        plat::Install(std::move(b));
        const int rc = WinMain();
        plat::SetWaveOutRecording("");
        lastPresent = backend->PresentTimes().empty() ? 0 : backend->PresentTimes().back();
        return rc;
    }
    // The left channel of the recording.
    std::vector<int16_t> Left() { return mediatest::ReadRecording(dir + "/out.wav"); }
    // The first loud sample from 5 ms before `fromMs` on (the strike), in ms
    // of the recording; -1 when nothing was heard.
    double StrikeHeardAtMs(uint32_t fromMs) {
        const std::vector<int16_t> left = Left();
        for (size_t i = static_cast<size_t>((fromMs - 5) * kRate / 1000); i < left.size(); ++i)
            if (std::abs(static_cast<int>(left[i])) > 300)
                return i * 1000.0 / kRate;
        return -1;
    }
    uint32_t lastPresent = 0;
    // RMS of the left channel, second by second.
    std::vector<double> Loudness() {
        std::ifstream in(dir + "/out.wav", std::ios::binary);
        std::vector<uint8_t> f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<double> out;
        for (size_t at = 44; at + 22050 * 4 <= f.size(); at += 22050 * 4) {
            double sum = 0;
            for (size_t i = 0; i < 22050; ++i) {
                const double s = static_cast<int16_t>(f[at + i * 4] | f[at + i * 4 + 1] << 8);
                sum += s * s;
            }
            out.push_back(std::sqrt(sum / 22050));
        }
        return out;
    }
};

TEST_F(SoundFlow, TheMenuMusicStartsAfterTheTitles) {
    ASSERT_EQ(Run("wait 10000\n"), 0);
    const std::vector<double> rms = Loudness();
    ASSERT_GE(rms.size(), 9u);
    for (int s = 0; s < 5; ++s)
        EXPECT_EQ(rms[static_cast<size_t>(s)], 0.0) << "second " << s;
    for (size_t s = 7; s < rms.size(); ++s)
        EXPECT_GT(rms[s], 1000.0) << "second " << s;
    // Shut-down gave the device back its volume.
    uint32_t v = 0;
    plat::WaveOutGetVolume(0, v);
    EXPECT_EQ(v & 0xFFFF, 65530u);
}

TEST_F(SoundFlow, WithoutASoundDeviceTheGameRunsSilent) {
    plat::SetHeadlessWaveOutDevices(0);
    EXPECT_EQ(Run("wait 10000\npress enter\nwait 500\n"), 0);
    EXPECT_TRUE(Loudness().empty());
}

// The menu music starts after the titles and stops at the end of the run:
// its first and last millisecond stay far below its level (a fade of a few
// milliseconds), where a cut would jump to the music's level in one sample.
TEST_F(SoundFlow, TheMenuMusicFadesInAndOut) {
    ASSERT_EQ(Run("wait 8000\n"), 0);
    const std::vector<int16_t> left = Left();
    long first = -1, last = -1;
    int peak = 0;
    for (size_t i = 0; i < left.size(); ++i) {
        if (left[i] == 0)
            continue;
        if (first < 0)
            first = static_cast<long>(i);
        last = static_cast<long>(i);
        peak = std::max(peak, std::abs(static_cast<int>(left[i])));
    }
    ASSERT_GE(first, 0) << "no music";
    EXPECT_GT(peak, 4000);
    constexpr long kMs = 22;
    for (long i = 0; i < kMs; ++i) {
        EXPECT_LT(std::abs(static_cast<int>(left[static_cast<size_t>(first + i)])), peak / 4) << "start + " << i;
        EXPECT_LT(std::abs(static_cast<int>(left[static_cast<size_t>(last - i)])), peak / 4) << "end - " << i;
    }
}

// Quitting from a match: the room's music fades out and nothing follows it
// (no menu music started again only to be stopped).
TEST_F(SoundFlow, QuittingFromAMatchStartsNoMenuMusic) {
    setenv("CQX_QUICKMATCH", "9-ball:practice", 1);
    const int rc = Run("wait 9000\n");
    unsetenv("CQX_QUICKMATCH");
    ASSERT_EQ(rc, 0);
    const std::vector<int16_t> left = Left();
    long last = -1;
    for (size_t i = 0; i < left.size(); ++i)
        if (left[i] != 0)
            last = static_cast<long>(i);
    ASSERT_GT(last, 0);
    // The run ends within a frame of the last picture; the music within a
    // fade and a stop's wait after that.
    EXPECT_LT(last * 1000.0 / 22050.0, lastPresent + 32.0 + 5.0 + 10.0);
    // The last sound heard is the room's music going on to its fade, not a
    // piece of music started after a silence.
    long from = last, zeros = 0;
    while (from > 0 && zeros < 44) {
        --from;
        zeros = left[static_cast<size_t>(from)] == 0 ? zeros + 1 : 0;
    }
    EXPECT_GT(last - from, 22050) << "a last sound of " << (last - from) * 1000 / 22050 << " ms";
}

TEST_F(SoundFlow, TheBreakPlaysAtNormalSpeedInStepWithItsSound) {
    setenv("CQX_QUICKMATCH", "9-ball:practice", 1);
    auto b = std::make_unique<WatchingBackend>(plat::DeviceProfile{});
    WatchingBackend& watched = *b;
    b->KeepPresents(true);
    const int rc = Run("wait 12000\ndown backspace\nwait 1000\nup backspace\nwait 15000\n", std::move(b));
    unsetenv("CQX_QUICKMATCH");
    ASSERT_EQ(rc, 0);
    const std::vector<Shown>& shown = watched.shown;
    const std::vector<std::vector<uint32_t>>& pictures = watched.Presents();
    const std::vector<int16_t> left = Left();
    ASSERT_EQ(shown.size(), pictures.size());
    // The rack: the first sound of all, with the table's first frame.
    long first = 0;
    while (static_cast<size_t>(first) < left.size() && left[static_cast<size_t>(first)] == 0)
        ++first;
    size_t table = 0;
    while (table < shown.size() && !shown[table].inMatch)
        ++table;
    ASSERT_LT(table, shown.size());
    EXPECT_NEAR(first * 1000.0 / kRate, static_cast<double>(shown[table].ms), 10.0) << "the rack";

    // The strike: the first frame presented after the stroke, where the play
    // clock starts again; the stroke came after the frame before it.
    size_t strike = 0;
    for (size_t i = 1; i < shown.size() && strike == 0; ++i)
        if (shown[i].clockBase != shown[i - 1].clockBase && shown[i].ms > 12000)
            strike = i;
    ASSERT_GT(strike, 0u) << "no shot was struck";
    const uint32_t struck = shown[strike - 1].ms;
    size_t moving = strike;
    while (moving < shown.size() && shown[moving].simShown == 0)
        ++moving;
    ASSERT_LT(moving, shown.size()) << "the balls never moved";
    // The ball moves on the frame after the stroke, and the screen shows it.
    EXPECT_LE(shown[moving].ms - struck, 32u) << "frames presented still: " << moving - strike;
    EXPECT_NE(pictures[moving], pictures[strike - 1]);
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

// The stroke's last picture before the ball moves shows the stick (the
// computer's meeting the ball, at the end of its stroke, on that frame
// alone), never a still table without it; the frame timer's next frame
// shows the ball moving, and the strike is heard with it.
TEST_F(SoundFlow, TheBallMovesOnTheFrameAfterTheStroke) {
    struct Stroke {
        const char* what;
        const char* match;
        const char* script;
        bool computer;
    };
    const Stroke strokes[] = {
        {"the computer's break", "9-ball", "wait 50000\n", true},
        {"the stroke key let go between two frames", "9-ball:practice",
         "wait 12000\ndown backspace\nwait 1010\nup backspace\nwait 3000\n", false},
    };
    for (const Stroke& stroke : strokes) {
        SCOPED_TRACE(stroke.what);
        setenv("CQX_QUICKMATCH", stroke.match, 1);
        auto b = std::make_unique<WatchingBackend>(plat::DeviceProfile{});
        WatchingBackend& watched = *b;
        const int rc = Run(stroke.script, std::move(b));
        unsetenv("CQX_QUICKMATCH");
        ASSERT_EQ(rc, 0);
        const std::vector<Shown>& shown = watched.shown;
        const size_t moving = FirstMovingFrame(shown);
        ASSERT_LT(moving, shown.size()) << "no shot was struck";
        const Shown& before = shown[moving - 1];
        EXPECT_TRUE(before.stick) << "a still table without the stick at " << before.ms
                                  << " ms, before the ball moves at " << shown[moving].ms << " ms";
        if (stroke.computer) {
            EXPECT_EQ(before.drawBack, 0x10000) << "the stick is not at the ball";
            // The stick meets the ball on that one frame: the frame before
            // it still shows the stroke coming through.
            ASSERT_GE(moving, 2u);
            const Shown& earlier = shown[moving - 2];
            EXPECT_FALSE(earlier.stick && earlier.drawBack == 0x10000)
                << "the stick rests on the ball at " << earlier.ms << " ms and " << before.ms
                << " ms: the stroke was struck a frame late";
        }
        EXPECT_LE(shown[moving].ms - before.ms, 32u);
        EXPECT_FALSE(shown[moving].stick) << "the stick stays on with the ball moving";
        const double heard = StrikeHeardAtMs(before.ms);
        ASSERT_GE(heard, 0) << "the strike was not heard";
        EXPECT_NEAR(heard, static_cast<double>(shown[moving].ms), 10.0);
        TearDown();
        SetUp();
    }
}

// The computer's break with the loop running late and the pointer moving:
// the stroke falls in the pointer's handler while a tick is overdue. The
// platform's clock stands at 40 s and more when the program starts, as a
// window's does (its clock counts from before the game's own), so that the
// game's frames are told on its own clock, counted from its start. The
// stroke's picture shows the stick at the ball and the next picture the ball
// moving (no still table between them), every picture of the shot shows one
// of the frame timer's frames, never an earlier one than the picture before
// nor the balls stepping back, and the strike is heard at the time of the
// frame that first shows the ball move.
TEST_F(SoundFlow, ALateLoopWithThePointerMovingKeepsTheBreakOnTheTimersFrames) {
    const struct {
        uint32_t overdue;
        bool running;
    } loops[] = {{7, false}, {25, false}, {13, true}};
    for (const auto& loop : loops) {
        SCOPED_TRACE(testing::Message() << "each tick overdue by " << loop.overdue << " ms"
                                        << (loop.running ? ", the clock running while read" : ""));
        setenv("CQX_QUICKMATCH", "9-ball", 1);
        auto b = std::make_unique<LateBackend>(plat::DeviceProfile{}, loop.overdue, loop.running);
        LateBackend& watched = *b;
        // Off the period's multiples; the recording starts with the program.
        constexpr uint32_t kStart = 40013;
        b->SetTickCount(kStart);
        const int rc = Run("wait 50000\n", std::move(b));
        unsetenv("CQX_QUICKMATCH");
        ASSERT_EQ(rc, 0);
        const std::vector<Shown>& shown = watched.shown;
        const size_t moving = FirstMovingFrame(shown);
        ASSERT_LT(moving, shown.size()) << "no shot was struck";
        const Shown& before = shown[moving - 1];
        EXPECT_TRUE(before.stick) << "a still table without the stick at " << before.ms
                                  << " ms, before the ball moves at " << shown[moving].ms << " ms";
        EXPECT_EQ(before.drawBack, 0x10000) << "the stick is not at the ball";
        EXPECT_FALSE(shown[moving].stick) << "the stick stays on with the ball moving";
        size_t rest = moving;
        for (; rest < shown.size() && shown[rest].moving; ++rest) {
            const Shown& f = shown[rest];
            SCOPED_TRACE(testing::Message() << "the picture at " << f.ms << " ms");
            EXPECT_EQ((f.timerFrame - watched.beat) % 32, 0u) << "a frame off the timer: " << f.timerFrame;
            EXPECT_LT(f.ms - f.timerFrame, 32u) << "not the timer's latest frame: " << f.timerFrame;
            if (rest == moving)
                continue;
            EXPECT_GE(static_cast<int32_t>(f.timerFrame - shown[rest - 1].timerFrame), 0)
                << "an earlier frame than the picture before";
            EXPECT_GE(f.simShown, shown[rest - 1].simShown) << "the balls step back";
        }
        ASSERT_LT(rest, shown.size()) << "the balls never came to rest";
        EXPECT_GT(rest - moving, 30u);
        const double heard = StrikeHeardAtMs(before.ms - kStart);
        ASSERT_GE(heard, 0) << "the strike was not heard";
        EXPECT_NEAR(heard + kStart, static_cast<double>(shown[moving].timerFrame), 10.0);
        TearDown();
        SetUp();
    }
}

// The pen pressed and moved over the table during a shot, its moves falling
// between the frame timer's frames: the shot's pictures are still the
// timer's frames alone, each a whole number of periods after the first.
TEST_F(SoundFlow, APenMovedDuringAShotPresentsNoFrameOfItsOwn) {
    setenv("CQX_QUICKMATCH", "9-ball:practice", 1);
    auto b = std::make_unique<WatchingBackend>(plat::DeviceProfile{});
    WatchingBackend& watched = *b;
    std::string script = "wait 12000\ndown backspace\nwait 1000\nup backspace\nwait 70\npendown 160 120\n";
    for (int i = 0; i < 20; ++i)
        script += "penmove 160 120 200 140 45\n";
    script += "penup 200 140\nwait 8000\n";
    const int rc = Run(script, std::move(b));
    unsetenv("CQX_QUICKMATCH");
    ASSERT_EQ(rc, 0);
    const std::vector<Shown>& shown = watched.shown;
    const size_t moving = FirstMovingFrame(shown);
    ASSERT_LT(moving, shown.size()) << "no shot was struck";
    const uint32_t first = shown[moving].ms;
    size_t i = moving;
    for (; i < shown.size() && shown[i].moving; ++i)
        EXPECT_EQ((shown[i].ms - first) % 32, 0u) << "a picture at " << shown[i].ms << " ms, between frames";
    // The pen was down for the first second of the shot or more.
    ASSERT_LT(i, shown.size());
    EXPECT_GT(shown[i].ms - first, 1000u);
}

// A shot cut short (Enter, Enter in its replay, or the in-game menu) is
// shown at its end at once: the contacts between are never shown, and none
// of them is heard, not even one whose effect the game object sent to the
// device ahead of the picture. Whatever sounds after the skip is what had
// begun before it, playing to its end; after that the recording (music
// switched off) is silent.
TEST_F(SoundFlow, AShotCutShortSoundsNoContactItDoesNotShow) {
    const std::string shot = "wait 12000\ndown backspace\nwait 1000\nup backspace\n";
    const struct Cut {
        const char* what;
        std::string before;  // the script up to the cut
        uint32_t at;         // the time of the cut
        const char* key;
    } cuts[] = {
        {"Enter during the shot", shot + "wait 1700\n", 14700, "enter"},
        {"the in-game menu during the shot", shot + "wait 1700\n", 14700, "escape"},
        {"Enter during the shot's replay",
         shot + "wait 100\npress enter\nwait 2500\ntap 297 228\nwait 6000\ntap 297 228\nwait 3180\n", 24780, "enter"},
    };
    for (const Cut& cut : cuts) {
        SCOPED_TRACE(cut.what);
        setenv("CQX_QUICKMATCH", "9-ball:practice", 1);
        auto b = std::make_unique<SpyingBackend>(plat::DeviceProfile{});
        SpyingBackend& watched = *b;
        const int rc = Run(cut.before + "press " + cut.key + "\nwait 3000\n", std::move(b));
        unsetenv("CQX_QUICKMATCH");
        ASSERT_EQ(rc, 0);
        ASSERT_TRUE(watched.spy) << "no effect was watched";
        // What had begun by the cut plays to its end; then nothing more.
        double quiet = cut.at;
        int late = 0;
        for (const SentEffect& e : watched.spy->sent) {
            if (e.onsetMs <= cut.at)
                quiet = std::max(quiet, e.onsetMs + e.lengthMs);
        }
        quiet += 2.0;
        for (const SentEffect& e : watched.spy->sent)
            late += e.onsetMs > quiet + 5.0 ? 1 : 0;
        // The game sent effects ahead of the picture that the cut left unshown.
        ASSERT_GT(late, 0) << "nothing was sent for after the cut at " << cut.at << " ms";
        const std::vector<int16_t> left = Left();
        const long heard = mediatest::FirstAbove(left, static_cast<long>(quiet * kRate / 1000), 1);
        EXPECT_EQ(heard, -1) << "a sound at " << heard * 1000.0 / kRate << " ms, after the cut at " << cut.at
                             << " ms and the end at " << quiet << " ms of what had begun by then";
        TearDown();
        SetUp();
    }
}

}  // namespace

// The computer's break with a mouse moved over the window every 4 ms, its
// button up, from the match's first picture on: the turn looks and sounds
// as it does with the mouse still. Its pictures, from the match's first to
// the first that shows the ball move, come at the same times and show the
// same; "Thinking" shows for the same 0.70 s; the pictures come on the frame
// timer's frames, every 32 ms from the swing to the strike; and the strike
// is heard at the same time.
TEST_F(SoundFlow, AMouseMovedOverTheWindowLeavesTheComputersTurnAsItWas) {
    struct Turn {
        std::vector<uint32_t> at;
        std::vector<uint64_t> pictures;
        uint32_t thinkFrom = 0, thinkTo = 0;
        size_t swing = 0;  // the first picture after the think
        double heard = -1;
        int moves = 0;
    };
    auto watch = [&](bool moving) {
        Turn t;
        setenv("CQX_QUICKMATCH", "9-ball", 1);
        auto b = std::make_unique<PointerOverTable>(plat::DeviceProfile{}, moving);
        PointerOverTable& watched = *b;
        const int rc = Run("wait 50000\n", std::move(b));
        unsetenv("CQX_QUICKMATCH");
        EXPECT_EQ(rc, 0);
        const std::vector<Shown>& shown = watched.shown;
        const size_t moving_ = FirstMovingFrame(shown);
        size_t first = 0;
        while (first < shown.size() && !shown[first].inMatch)
            ++first;
        if (moving_ >= shown.size() || first >= moving_) {
            ADD_FAILURE() << "no break struck";
            return t;
        }
        for (size_t i = first; i <= moving_; ++i) {
            t.at.push_back(shown[i].ms);
            t.pictures.push_back(watched.hashes[i]);
            if (watched.thinking[i] && t.thinkFrom == 0)
                t.thinkFrom = shown[i].ms;
            if (!watched.thinking[i] && t.thinkFrom != 0 && t.thinkTo == 0) {
                t.thinkTo = shown[i].ms;
                t.swing = i - first;
            }
        }
        t.heard = StrikeHeardAtMs(shown[moving_ - 1].ms);
        t.moves = watched.moves;
        TearDown();
        SetUp();
        return t;
    };
    const Turn still = watch(false);
    const Turn moved = watch(true);
    ASSERT_FALSE(HasFailure());
    EXPECT_GT(moved.moves, 1000) << "the mouse was not moved";
    for (const Turn* t : {&still, &moved}) {
        SCOPED_TRACE(t == &still ? "the mouse still" : "the mouse moving");
        ASSERT_GT(t->thinkFrom, 0u) << "no \"Thinking\" shown";
        ASSERT_GT(t->thinkTo, t->thinkFrom);
        // The think's 22 frames (0.70 s), to the first picture after it.
        EXPECT_GE(t->thinkTo - t->thinkFrom, 704u) << "\"Thinking\" shown";
        EXPECT_LE(t->thinkTo - t->thinkFrom, 800u) << "\"Thinking\" shown";
        // One picture a frame at most, on the timer's frames; from the
        // swing on one on every frame, but where the stick rests a moment
        // (the same picture is not presented again).
        int everyFrame = 0;
        for (size_t i = 1; i < t->at.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "the picture at " << t->at[i] << " ms");
            const uint32_t step = t->at[i] - t->at[i - 1];
            EXPECT_TRUE(step > 0 && step % 32 == 0) << "a picture " << step << " ms after the one before";
            everyFrame += i > t->swing && step == 32;
        }
        EXPECT_GT(everyFrame, 70);
    }
    EXPECT_EQ(moved.at, still.at) << "the turn's pictures come at other times";
    EXPECT_EQ(moved.pictures, still.pictures) << "the turn's pictures differ";
    EXPECT_NEAR(moved.heard, still.heard, 1.0) << "the strike heard at another time";
}
