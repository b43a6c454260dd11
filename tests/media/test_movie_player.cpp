// The movie player on the headless platform's virtual clock: pacing, the
// end of a movie, cutting it short, late frames, the clock with and without
// a sound device, what it restores, and damaged movies.
#include <unistd.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "base/ssArchive.h"
#include "gfx/ssDisplayS16.h"
#include "media/cqGameMovie.h"
#include "media/ssAudio.h"
#include "media/ssAviDemuxer.h"
#include "media/ssMoviePlayer.h"
#include "media/ssSoundStream.h"
#include "media/ssVideoDecoder.h"
#include "platform/Platform.h"
#include "platform/headless/Headless.h"
#include "tests/media/AviFixture.h"

namespace {

using namespace avifixture;

class MoviePlayer : public ::testing::Test {
protected:
    void SetUp() override {
        plat::SetHeadlessWaveOutDevices(-1);
        auto b = std::make_unique<plat::HeadlessBackend>(plat::DeviceProfile{});
        h = b.get();
        plat::Install(std::move(b));
    }
    void TearDown() override {
        plat::SetHeadlessWaveOutDevices(-1);
        plat::Uninstall();
        if (!path.empty())
            std::remove(path.c_str());
    }

    // A movie of `frames` frames the null decoder plays, as a loose file.
    std::u16string NullMovie(int frames) {
        Fixture f;
        f.handler = "xxxx";
        f.frames = frames;
        const auto bytes = Build(f);
        path = ::testing::TempDir() + std::to_string(getpid()) + "-nullmovie.avi";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
        return std::u16string(path.begin(), path.end());
    }

    static ssEvent Tick() { return ssEvent{ssMsgTick, 1001, 0, 0}; }

    // Runs until the movie ends; the number of steps that returned 0.
    static int RunToEnd(ssMoviePlayer& p, int guard = 1000) {
        ssEvent ev = Tick();
        int steps = 0;
        while (steps < guard && p.Update(ev) == 0)
            ++steps;
        return steps;
    }

    plat::HeadlessBackend* h = nullptr;
    std::string path;
};

TEST_F(MoviePlayer, PlaysEveryFrameButTheLastInTimeAndEnds) {
    const int n = 12;
    ssMoviePlayer p;
    p.Init(nullptr, nullptr, nullptr);
    ASSERT_EQ(p.Open(NullMovie(n).c_str(), nullptr, nullptr), 0);
    EXPECT_EQ(p.m_FrameCount, 12u);
    EXPECT_EQ(dynamic_cast<ssVP3Decoder*>(p.m_Decoder), nullptr);  // "xxxx": the null decoder
    // Without an archive the soundtrack stays a silent source.
    ASSERT_NE(p.m_Soundtrack, nullptr);
    EXPECT_FALSE(p.m_Soundtrack->IsOpen());
    const uint32_t t0 = h->GetTickCount();
    ASSERT_EQ(p.Start(0, 0), 0);
    const int steps = RunToEnd(p);
    // Frame 0 is read by Start, frames 1 to n-2 by the steps; reading the
    // last listed frame fails and ends the movie.
    EXPECT_EQ(steps, n - 2);
    EXPECT_EQ(p.m_Decoded, static_cast<uint32_t>(n - 1));
    EXPECT_EQ(p.m_Shown, static_cast<uint32_t>(n - 1));
    // Paced at 14.997 frames a second by the timer, without a sound device.
    const uint32_t elapsed = h->GetTickCount() - t0;
    EXPECT_GE(elapsed, static_cast<uint32_t>((n - 3) * 66));
    EXPECT_LE(elapsed, static_cast<uint32_t>((n - 1) * 67 + 40));
    // Once ended it stays ended.
    ssEvent ev = Tick();
    EXPECT_EQ(p.Update(ev), -1);
    p.Close();
}

TEST_F(MoviePlayer, AKeyOrATouchEndsTheMovieAtTheNextStep) {
    struct Case {
        uint32_t message, wParam;
        bool ends;
    } cases[] = {{ssMsgKeyDown, 13, true},   {ssMsgStylusDown, 0, true}, {ssMsgStylusMove, 1, true},
                 {ssMsgStylusMove, 0, false}, {ssMsgKeyUp, 13, false},   {ssMsgTick, 0, false}};
    for (const Case& c : cases) {
        ssMoviePlayer p;
        p.Init(nullptr, nullptr, nullptr);
        ASSERT_EQ(p.Open(NullMovie(20).c_str(), nullptr, nullptr), 0);
        ASSERT_EQ(p.Start(0, 0), 0);
        ssEvent tick = Tick();
        ASSERT_EQ(p.Update(tick), 0);
        ssEvent ev{c.message, c.wParam, 0, 0};
        EXPECT_EQ(p.Update(ev), 0) << c.message;
        EXPECT_EQ(p.Update(tick), c.ends ? -1 : 0) << c.message << " " << c.wParam;
        p.Close();
    }
}

TEST_F(MoviePlayer, LateFramesAreDecodedButNotShownUntilCaughtUp) {
    ssMoviePlayer p;
    p.Init(nullptr, nullptr, nullptr);
    ASSERT_EQ(p.Open(NullMovie(40).c_str(), nullptr, nullptr), 0);
    ASSERT_EQ(p.Start(0, 0), 0);
    ssEvent ev = Tick();
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(p.Update(ev), 0);
    const uint32_t decoded = p.m_Decoded, shown = p.m_Shown;
    // The program stalls for half a second.
    h->AdvanceClock(500);
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(p.Update(ev), 0);
    EXPECT_EQ(p.m_Decoded, decoded + 4);
    // The first step still shows the frame decoded in time; after it the
    // late frames are skipped.
    EXPECT_LE(p.m_Shown, shown + 1);
    const int steps = RunToEnd(p);
    EXPECT_GT(steps, 20);
    EXPECT_GT(p.m_Shown, shown + 20);  // caught up, showing again
    p.Close();
}

// The game's own movie with its soundtrack, through the headless sound
// device: the clock is the soundtrack's position, it never runs back when
// the device is reset (a deactivation), and the device gets back its paused
// flag and volume.
TEST_F(MoviePlayer, ClockFollowsTheSoundtrackAndSurvivesADeviceReset) {
    ssArchive ark;
    ark.SetRoot(u"" CQX_TEST_DATA, 0);
    ssWaveOut wave;
    wave.Init(0, 0, 0);
    ASSERT_NE(wave.m_Handle, nullptr);
    wave.SetVolume(2);
    wave.m_Paused = 1;
    {
        cqGameMovie movie(nullptr, &wave, nullptr, &ark);
        ASSERT_TRUE(movie.Open(7));
        ssMoviePlayer& p = *movie.Player();
        EXPECT_EQ(wave.m_Paused, 0);
        ASSERT_NE(p.m_Soundtrack, nullptr);
        EXPECT_TRUE(p.m_Soundtrack->IsOpen());
        ASSERT_NE(dynamic_cast<ssVP3Decoder*>(p.m_Decoder), nullptr);
        movie.Start();
        EXPECT_EQ(wave.m_Volume, 5u);  // at least 5 while the movie plays
        EXPECT_EQ(wave.m_PrimarySource, p.m_Soundtrack);
        ssEvent ev = Tick();
        for (int i = 0; i < 20; ++i)
            ASSERT_EQ(movie.Update(ev), 0);
        EXPECT_EQ(p.m_Shown, 20u);
        const uint32_t before = p.GetTime();
        EXPECT_NEAR(static_cast<double>(before), static_cast<double>(wave.GetPosition()), 1.0);
        EXPECT_GT(before, 1000u);
        // Deactivation resets the device; reactivation starts it again.
        wave.StopStreaming();
        h->AdvanceClock(3000);
        const uint32_t during = p.GetTime();
        EXPECT_GE(during, before);
        wave.StartStreaming();
        const uint32_t after = p.GetTime();
        EXPECT_GE(after, during);
        EXPECT_LT(after, during + 100);
        // The movie carries on at its pace and ends.
        const int steps = RunToEnd(p);
        EXPECT_GT(steps, 40);
        EXPECT_LT(steps, 80);
        movie.Close();
    }
    EXPECT_EQ(wave.m_Paused, 1);
    EXPECT_EQ(wave.m_Volume, 2u);
    EXPECT_EQ(wave.m_PrimarySource, nullptr);
}

TEST_F(MoviePlayer, WithoutASoundDeviceTheMovieStillRuns) {
    plat::SetHeadlessWaveOutDevices(0);
    ssArchive ark;
    ark.SetRoot(u"" CQX_TEST_DATA, 0);
    ssWaveOut wave;
    wave.Init(0, 0, 0);
    ASSERT_EQ(wave.m_Handle, nullptr);
    cqGameMovie movie(nullptr, &wave, nullptr, &ark);
    ASSERT_TRUE(movie.Open(7));
    movie.Start();
    const uint32_t t0 = h->GetTickCount();
    ssEvent ev = Tick();
    int steps = 0;
    while (steps < 500 && movie.Update(ev) == 0)
        ++steps;
    EXPECT_EQ(steps, static_cast<int>(movie.Player() ? movie.Player()->m_FrameCount : 76) - 2);
    const uint32_t elapsed = h->GetTickCount() - t0;
    EXPECT_GT(elapsed, 4000u);
    EXPECT_LT(elapsed, 5500u);
    movie.Close();
}

TEST_F(MoviePlayer, MissingAndDamagedMoviesEndCleanly) {
    ssArchive ark;
    ark.SetRoot(u"" CQX_TEST_DATA, 0);
    {
        cqGameMovie movie(nullptr, nullptr, nullptr, &ark);
        EXPECT_FALSE(movie.Open(8));
        EXPECT_FALSE(movie.OpenFile(u"NoSuchM.avi"));
        EXPECT_FALSE(movie.OpenFile(u"CQIntroM.ogg"));  // not an AVI
    }
    // The game's smallest movie, mutated, through the whole player with the
    // VP3 decoder drawing into a real display.
    std::vector<uint8_t> good;
    {
        std::unique_ptr<ssFileStream> s(ark.Open(u"LoseM.avi", u"Movies", u"movies.ark"));
        ASSERT_NE(s, nullptr);
        good.resize(s->GetSize());
        ASSERT_EQ(s->Read(good.data(), static_cast<uint32_t>(good.size())), good.size());
    }
    ssDisplayS16 display;
    ASSERT_EQ(display.Init(nullptr, 240, 320, 16, nullptr), 0);
    const std::string file = ::testing::TempDir() + std::to_string(getpid()) + "-mutated.avi";
    const std::u16string wide(file.begin(), file.end());
    Mutator m(99);
    int played = 0;
    for (int round = 0; round < 120; ++round) {
        const auto b = m.Mutate(good, 8);
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                                     static_cast<std::streamsize>(b.size()));
        ssMoviePlayer p;
        p.Init(&display, nullptr, nullptr);
        if (p.Open(wide.c_str(), nullptr, nullptr) != 0)
            continue;
        if (p.Start(0, 0) == 0) {
            ++played;
            const int steps = RunToEnd(p, 2000);
            EXPECT_LE(steps, static_cast<int>(p.m_FrameCount)) << round;
        }
        p.Close();
    }
    std::remove(file.c_str());
    EXPECT_GT(played, 30);

    // Thousands more of the small hand-made movie, mutated in every header
    // and index field, through the player with the null decoder.
    Fixture f;
    f.handler = "xxxx";
    f.frames = 9;
    f.audio = true;
    const std::vector<uint8_t> small = Build(f);
    Mutator m2(7);
    int ended = 0;
    for (int round = 0; round < 2500; ++round) {
        const auto b = m2.Mutate(small, 6);
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                                     static_cast<std::streamsize>(b.size()));
        ssMoviePlayer p;
        p.Init(nullptr, nullptr, nullptr);
        if (p.Open(wide.c_str(), nullptr, nullptr) != 0)
            continue;
        if (p.Start(0, 0) == 0) {
            const int steps = RunToEnd(p, 2000);
            EXPECT_LE(steps, static_cast<int>(p.m_FrameCount)) << round;
            ++ended;
        }
        p.Close();
    }
    EXPECT_GT(ended, 500);
}

}  // namespace

namespace {

// The soundtrack decodes in the game's own link set (the integer Vorbis
// decoder beside the video decoder's library, which brings the other Vorbis
// library): the intro's is 22050 Hz mono, quiet before the break at 1.6 s
// and loud at it.
TEST_F(MoviePlayer, SoundtracksDecodeBesideTheVideoDecoder) {
    ssArchive ark;
    ark.SetRoot(u"" CQX_TEST_DATA, 0);
    ssOggStream s;
    s.m_Archive = &ark;
    ASSERT_EQ(s.Open(u"CQIntroM.ogg", u"Movies", u"movies.ark"), 0);
    EXPECT_EQ(s.m_Rate, 22050u);
    EXPECT_EQ(s.m_Channels, 1);
    std::vector<uint8_t> pcm(22050 * 4 * 2);  // two seconds of 16-bit stereo
    ASSERT_EQ(s.Read(pcm.data(), static_cast<uint32_t>(pcm.size()), 22050, 16), 0);
    auto peak = [&](double from, double to) {
        int p = 0;
        for (size_t i = static_cast<size_t>(from * 22050) * 4; i < static_cast<size_t>(to * 22050) * 4; i += 2) {
            int16_t v;
            std::memcpy(&v, &pcm[i], 2);
            p = std::max(p, std::abs(static_cast<int>(v)));
        }
        return p;
    };
    EXPECT_GT(peak(1.55, 2.0), 3 * peak(0.0, 0.3));
    EXPECT_GT(peak(1.55, 2.0), 4000);
}

}  // namespace

namespace {

// Every movie's soundtrack has faded to silence by the time the player shows
// the last frame (the one before the last listed, when it stops the sound),
// and lasts beyond it, so that it is neither cut off sounding nor starts
// over before the stop.
TEST(MovieSoundtracks, EndInSilenceOnTheLastFrame) {
    ssArchive ark;
    ark.SetRoot(u"" CQX_TEST_DATA, 0);
    for (const char* base : {"CQIntroM", "DrosswayM", "MirrowgateM", "SallowmereM", "TarrowickM", "QuillshoreM",
                             "WinM", "LoseM"}) {
        SCOPED_TRACE(base);
        const std::string b(base);
        const std::u16string avi(b.begin(), b.end()), ogg = avi + u".ogg";
        std::unique_ptr<ssFileStream> f(ark.Open((avi + u".avi").c_str(), u"Movies", u"movies.ark"));
        ASSERT_NE(f, nullptr);
        ssAviDemuxer d;
        ASSERT_EQ(d.Open(f.get()), 0);
        const double lastFrame = (d.GetFrameCount() - 2) / 14.997;

        ssOggStream s;
        s.m_Archive = &ark;
        ASSERT_EQ(s.Open(ogg.c_str(), u"Movies", u"movies.ark"), 0);
        ASSERT_EQ(s.m_Rate, 22050u);
        s.m_Loop = 0;
        const double seconds = static_cast<double>(ov_pcm_total(&s.m_Vorbis, -1)) / 22050;
        EXPECT_GT(seconds, lastFrame + 0.2) << "the soundtrack ends before the movie";
        std::vector<uint8_t> pcm(static_cast<size_t>(seconds * 22050) * 4);
        ASSERT_EQ(s.Read(pcm.data(), static_cast<uint32_t>(pcm.size()), 22050, 16), 0);
        auto peak = [&](double from, double to) {
            int p = 0;
            const size_t end = std::min(pcm.size(), static_cast<size_t>(to * 22050) * 4);
            for (size_t i = static_cast<size_t>(from * 22050) * 4; i < end; i += 2) {
                int16_t v;
                std::memcpy(&v, &pcm[i], 2);
                p = std::max(p, std::abs(static_cast<int>(v)));
            }
            return p;
        };
        EXPECT_GT(peak(0, lastFrame - 1.5), 3000) << "the soundtrack is heard";
        // -50 dBFS or less from the last frame on.
        EXPECT_LT(peak(lastFrame, lastFrame + 0.2), 104);
    }
}

}  // namespace
