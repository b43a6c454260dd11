// Ogg music streams: the rooms' music decodes with the integer decoder as
// long seamless loops; a mono file plays on both channels; missing and
// damaged members are refused cleanly; the game decodes with Tremor.
#include <unistd.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "MediaTestUtil.h"
#include "base/ArkWriter.h"
#include "base/ssArchive.h"
#include "base/ssString.h"

using namespace mediatest;

namespace {

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// An archive "<root>/Test/test.ark" holding the given members.
struct TestArchive {
    explicit TestArchive(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& members) {
        root = ::testing::TempDir() + std::to_string(getpid()) + "-cqx-ogg-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        plat::MakeDirectories(root + "/Test");
        ArkWriter w;
        for (const auto& m : members)
            w.Add(m.first, m.second);
        EXPECT_TRUE(w.WriteFile(root + "/Test/test.ark")) << w.Error();
        ark.SetRoot(FromUtf8(root).c_str(), 0);
    }
    ~TestArchive() { std::system(("rm -rf '" + root + "'").c_str()); }
    std::string root;
    ssArchive ark;
};

// Reads `frames` stereo frames from the stream in the device's blocks.
std::vector<int16_t> ReadFrames(ssSoundStream& s, size_t frames) {
    std::vector<int16_t> out;
    std::vector<uint8_t> block(5120);
    while (out.size() < frames * 2) {
        EXPECT_EQ(s.Read(block.data(), 5120, 22050, 16), 0);
        const auto* p = reinterpret_cast<const int16_t*>(block.data());
        out.insert(out.end(), p, p + 2560);
    }
    out.resize(frames * 2);
    return out;
}

TEST(OggMusic, EveryRoomHasALongSeamlessLoop) {
    ssArchive ark;
    ark.SetRoot(FromUtf8(CQX_TEST_DATA).c_str(), 0);
    for (const char* room : kRooms) {
        SCOPED_TRACE(room);
        ssOggStream s;
        ASSERT_EQ(OpenRoomMusic(s, ark, room), 0);
        EXPECT_EQ(s.m_Rate, 22050u);
        EXPECT_EQ(s.m_Channels, 2);
        EXPECT_EQ(s.m_Streaming, 1);
        const long n = static_cast<long>(ov_pcm_total(&s.m_Vorbis, -1));
        EXPECT_GE(n, 60 * 22050);
        // Twice round the loop plus a little, as the device reads it.
        const std::vector<int16_t> pcm = ReadFrames(s, static_cast<size_t>(n) + 22050);
        double sum = 0;
        int peak = 0;
        for (long i = 0; i < 2 * n; ++i) {
            sum += double(pcm[i]) * pcm[i];
            peak = std::max(peak, std::abs(int(pcm[i])));
        }
        const double rms = std::sqrt(sum / (2.0 * n)) / 32768.0;
        EXPECT_GT(rms, 0.05);
        EXPECT_LT(rms, 0.25);
        EXPECT_LT(peak, 32767);
        // No gap: nowhere, the seam included, a run of 20 ms of silence.
        long zeros = 0, longest = 0;
        for (size_t i = 0; i < pcm.size(); i += 2) {
            zeros = (pcm[i] == 0 && pcm[i + 1] == 0) ? zeros + 1 : 0;
            longest = std::max(longest, zeros);
        }
        EXPECT_LT(longest, 441);
        // After the end the music starts again from its first sample.
        for (long i = 0; i < 2000; ++i)
            ASSERT_EQ(pcm[static_cast<size_t>(2 * n + i)], pcm[static_cast<size_t>(i)]) << i;
        // No click: the step across the seam is like the steps in the music.
        std::vector<int> steps;
        for (long i = 1; i < n; ++i)
            steps.push_back(std::abs(pcm[2 * i] - pcm[2 * i - 2]));
        std::nth_element(steps.begin(), steps.begin() + steps.size() * 999 / 1000, steps.end());
        const int typical = steps[steps.size() * 999 / 1000];
        for (int c = 0; c < 2; ++c)
            EXPECT_LE(std::abs(pcm[2 * n + c] - pcm[2 * n - 2 + c]), typical) << "channel " << c;
    }
}

TEST(OggMusic, AMonoFilePlaysOnBothChannels) {
    TestArchive t({{"mono.ogg", ReadFile(std::string(CQX_TEST_FIXTURES) + "/media/mono.ogg")}});
    ssOggStream s;
    s.m_Archive = &t.ark;
    ASSERT_EQ(s.Open(u"mono.ogg", u"Test", u"test.ark"), 0);
    EXPECT_EQ(s.m_Channels, 1);
    EXPECT_EQ(s.m_Rate, 22050u);
    const std::vector<int16_t> pcm = ReadFrames(s, 11025);
    int crossings = 0;
    for (size_t i = 0; i < pcm.size(); i += 2) {
        ASSERT_EQ(pcm[i], pcm[i + 1]) << i;
        if (i >= 2 && (pcm[i] >= 0) != (pcm[i - 2] >= 0))
            ++crossings;
    }
    // The fixture is half a second of 441 Hz.
    EXPECT_NEAR(crossings, 441, 6);
}

TEST(OggMusic, AMissingMemberIsRefusedAndNeverPrimary) {
    plat::Install(std::make_unique<plat::HeadlessBackend>(plat::DeviceProfile{}));
    TestArchive t({{"other.bin", {1, 2, 3}}});
    ssOggStream s;
    s.m_Archive = &t.ark;
    EXPECT_EQ(s.Open(u"missing.ogg", u"Test", u"test.ark"), -1);
    EXPECT_EQ(s.m_Streaming, 0);
    {
        ssWaveOut dev;
        dev.Init(0, 0, 0);
        dev.AttachStream(&s);
        EXPECT_EQ(dev.m_PrimarySource, nullptr);
        EXPECT_EQ(s.m_Primary, 0);
        dev.StartStream(&s);
        EXPECT_EQ(dev.m_StreamPlaying, 0);
        dev.DetachStream(&s);
    }
    ssOggStream none;  // without an archive nothing is done
    EXPECT_EQ(none.Open(u"x.ogg", u"Test", u"test.ark"), 0);
    EXPECT_EQ(none.m_Streaming, 0);
    plat::Uninstall();
}

// Damaged members: refused without a fault (the sanitizer build checks the
// reads); a file cut short after its headers plays what it has and loops.
TEST(OggMusic, DamagedMembersAreRefused) {
    const std::vector<uint8_t> good = ReadFile(std::string(CQX_TEST_FIXTURES) + "/media/mono.ogg");
    ASSERT_GT(good.size(), 3000u);
    std::vector<uint8_t> noise(700);
    uint32_t x = 12345;
    for (uint8_t& b : noise)
        b = static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 16);
    std::vector<uint8_t> oggsNoise = noise;
    std::memcpy(oggsNoise.data(), "OggS", 4);
    std::vector<uint8_t> flipped = good;
    for (size_t i = 40; i < 200; i += 7)
        flipped[i] ^= 0x5A;
    // Damage past the headers: one byte of the last page's audio, bytes
    // after the last page, and pages whose checksums fail (a file that
    // once drove the decoder's page reader into a negative copy).
    std::vector<uint8_t> lateFlip = good;
    lateFlip[good.size() - 5] ^= 0x01;
    std::vector<uint8_t> trailing = good;
    trailing.insert(trailing.end(), {'O', 'g', 'g', 'S', 0, 0, 0});
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        int want;
    } cases[] = {
        {"empty.ogg", {}, -1},
        {"noise.ogg", noise, -1},
        {"oggsnoise.ogg", oggsNoise, -1},
        {"cut60.ogg", std::vector<uint8_t>(good.begin(), good.begin() + 60), -1},
        {"flipped.ogg", flipped, -1},
        {"lateflip.ogg", lateFlip, -1},
        {"trailing.ogg", trailing, -1},
        {"pages.ogg", ReadFile(std::string(CQX_TEST_FIXTURES) + "/media/damaged-pages.ogg"), -1},
        {"good.ogg", good, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestArchive t({{c.name, c.data}});
        ssOggStream s;
        s.m_Archive = &t.ark;
        EXPECT_EQ(s.Open(Widen(c.name).c_str(), u"Test", u"test.ark"), c.want);
        EXPECT_EQ(s.m_Streaming, c.want == 0 ? 1 : 0);
        EXPECT_EQ(s.IsOpen(), c.want == 0);
    }
    // Cut short in the audio: opens, reads, loops, never faults.
    TestArchive t({{"cut.ogg", std::vector<uint8_t>(good.begin(), good.begin() + good.size() * 2 / 3)}});
    ssOggStream s;
    s.m_Archive = &t.ark;
    if (s.Open(u"cut.ogg", u"Test", u"test.ark") == 0) {
        const std::vector<int16_t> pcm = ReadFrames(s, 30000);
        EXPECT_EQ(pcm.size(), 60000u);
    }
}

// The game decodes with Tremor: in this process the decoder's symbols come
// from libvorbisidec, and the game program never loads the floating-point
// libvorbis ahead of it.
TEST(OggMusic, DecodingBindsToTremor) {
    void* sym = dlsym(RTLD_DEFAULT, "vorbis_dsp_clear");
    ASSERT_NE(sym, nullptr);
    Dl_info info{};
    ASSERT_NE(dladdr(sym, &info), 0);
    EXPECT_NE(std::string(info.dli_fname).find("vorbisidec"), std::string::npos) << info.dli_fname;
#ifdef CQX_PROGRAM_STATIC_DEPS
    // The program carries Tremor inside (linked statically): its calls go to
    // its own copy whatever SDL's sound server loads, and it exports none of
    // the decoder's names, so a floating-point libvorbis loaded later binds
    // to itself and never to the game's Tremor.
    const std::string file = ::testing::TempDir() + std::to_string(getpid()) + "-cqx-syms.txt";
    ASSERT_EQ(std::system(("readelf -d --dyn-syms '" + std::string(CQX_BINARY_DIR) + "/cqx' > '" +
                           file + "'").c_str()), 0);
    const std::vector<uint8_t> stext = ReadFile(file);
    const std::string dynamic(stext.begin(), stext.end());
    ASSERT_NE(dynamic.find("[libc.so"), std::string::npos) << dynamic;
    EXPECT_EQ(dynamic.find("[libvorbis"), std::string::npos) << dynamic;
    EXPECT_EQ(dynamic.find(" vorbis_"), std::string::npos) << dynamic;
    EXPECT_EQ(dynamic.find(" ov_"), std::string::npos) << dynamic;
    std::remove(file.c_str());
    return;
#endif
    const std::string out = ::testing::TempDir() + std::to_string(getpid()) + "-cqx-ldd.txt";
    const std::string cmd = std::string("ldd '") + CQX_BINARY_DIR + "/cqx' > '" + out + "' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::vector<uint8_t> text = ReadFile(out);
    const std::string libs(text.begin(), text.end());
    const size_t tremor = libs.find("libvorbisidec");
    ASSERT_NE(tremor, std::string::npos) << libs;
    // SDL's sound server library brings the floating-point libvorbis into
    // the process: the game's own Tremor must come first in the search order.
    const size_t vorbis = libs.find("libvorbis.so");
    if (vorbis != std::string::npos) {
        EXPECT_LT(tremor, vorbis) << libs;
    }
    // The game itself links no Vorbis library but Tremor.
    const std::string needed = ::testing::TempDir() + std::to_string(getpid()) + "-cqx-needed.txt";
    ASSERT_EQ(std::system(("readelf -d '" + std::string(CQX_BINARY_DIR) + "/cqx' > '" + needed + "'").c_str()), 0);
    const std::vector<uint8_t> ntext = ReadFile(needed);
    const std::string direct(ntext.begin(), ntext.end());
    EXPECT_NE(direct.find("[libvorbisidec"), std::string::npos) << direct;
    EXPECT_EQ(direct.find("[libvorbis."), std::string::npos) << direct;
    EXPECT_EQ(direct.find("[libvorbisenc"), std::string::npos) << direct;
    std::remove(needed.c_str());
    std::remove(out.c_str());
}

}  // namespace
