// The headless wave-out device: plays written headers in order on the
// virtual clock, reports each on the polling thread, keeps the played
// position, refuses what it cannot play, and records what it played.
#include <unistd.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/Platform.h"
#include "platform/headless/Headless.h"

namespace {

// Each test starts with this list empty (SetUp clears it); only done reports are kept, in the
// order they came.
std::vector<plat::WaveHeader*> g_Done;
void OnDone(plat::WaveOutDevice*, uint32_t message, uintptr_t, plat::WaveHeader* h) {
    if (message == plat::kWaveMsgDone)
        g_Done.push_back(h);
}

class WaveOut : public ::testing::Test {
protected:
    void SetUp() override {
        auto b = std::make_unique<plat::HeadlessBackend>(plat::DeviceProfile{});
        h = b.get();
        plat::Install(std::move(b));
        g_Done.clear();
    }
    // The recording path, the device count (-1) and the volume outlive a backend, so each is put
    // back here or it would carry into the next test.
    void TearDown() override {
        if (dev != nullptr)
            plat::WaveOutClose(dev);
        plat::SetWaveOutRecording("");
        plat::SetHeadlessWaveOutDevices(-1);
        plat::WaveOutSetVolume(0, 0xFFFFFFFFu);
        plat::Uninstall();
    }
    // blockAlign is bytes per frame, 2 * 16 / 8 = 4 for the default stereo 16-bit format, and
    // avgBytesPerSec is 22050 * 4 = 88200.
    uint32_t Open(uint32_t rate = 22050, uint16_t channels = 2, uint16_t bits = 16) {
        plat::WaveFormat f;
        f.channels = channels;
        f.samplesPerSec = rate;
        f.bitsPerSample = bits;
        f.blockAlign = static_cast<uint16_t>(channels * bits / 8);
        f.avgBytesPerSec = rate * f.blockAlign;
        return plat::WaveOutOpen(&dev, 0, f, OnDone, 0, 0);
    }
    // A prepared header of `frames` stereo frames, every sample `value`.
    plat::WaveHeader* Buffer(uint32_t frames, int16_t value) {
        // The samples live in `data` and the header in `headers` for the whole test, since the
        // device reads through the raw pointer until the header is reported done.
        data.emplace_back(frames * 2, value);
        auto hdr = std::make_unique<plat::WaveHeader>();
        hdr->data = reinterpret_cast<uint8_t*>(data.back().data());
        // Four bytes per frame matches only the default stereo 16-bit format of Open.
        hdr->bufferLength = frames * 4;
        EXPECT_EQ(plat::WaveOutPrepareHeader(dev, hdr.get()), plat::kWaveOk);
        headers.push_back(std::move(hdr));
        return headers.back().get();
    }
    // Done reports arrive only from WaveOutPoll, on this thread, after the clock has moved.
    void Advance(uint32_t ms) {
        h->AdvanceClock(ms);
        plat::WaveOutPoll();
    }
    uint32_t Position() {
        uint32_t frames = 0;
        plat::WaveOutGetPosition(dev, frames);
        return frames;
    }
    plat::HeadlessBackend* h = nullptr;
    plat::WaveOutDevice* dev = nullptr;
    std::vector<std::vector<int16_t>> data;
    std::vector<std::unique_ptr<plat::WaveHeader>> headers;
};

TEST_F(WaveOut, OnlyPlayableFormatsOpen) {
    struct Case {
        uint32_t rate;
        uint16_t channels, bits;
        uint32_t want;
    } cases[] = {
        {22050, 2, 16, plat::kWaveOk},        {44100, 1, 16, plat::kWaveOk},
        {11025, 2, 16, plat::kWaveOk},        {8000, 2, 16, plat::kWaveErrBadFormat},
        {22050, 2, 8, plat::kWaveErrBadFormat}, {22050, 3, 16, plat::kWaveErrBadFormat},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Open(c.rate, c.channels, c.bits), c.want) << c.rate << " " << c.channels;
        // Only an open that succeeded leaves a device; dev is cleared so that TearDown does not
        // close it a second time.
        if (dev != nullptr)
            plat::WaveOutClose(dev);
        dev = nullptr;
    }
    // With no devices, the open fails and dev stays null.
    plat::SetHeadlessWaveOutDevices(0);
    EXPECT_EQ(plat::WaveOutGetNumDevs(), 0u);
    EXPECT_EQ(Open(), plat::kWaveErrBadDevice);
    EXPECT_EQ(dev, nullptr);
}

TEST_F(WaveOut, PlaysInOrderOnTheVirtualClock) {
    ASSERT_EQ(Open(), plat::kWaveOk);
    plat::WaveHeader* a = Buffer(2205, 1);  // 100 ms each
    plat::WaveHeader* b = Buffer(2205, 2);
    EXPECT_EQ(plat::WaveOutWrite(dev, a), plat::kWaveOk);
    // A header already in the queue is refused rather than queued twice.
    EXPECT_EQ(plat::WaveOutWrite(dev, a), plat::kWaveErrStillPlaying);
    EXPECT_EQ(plat::WaveOutWrite(dev, b), plat::kWaveOk);
    EXPECT_EQ(plat::WaveOutUnprepareHeader(dev, a), plat::kWaveErrStillPlaying);
    Advance(50);
    // 50 ms at 22050 Hz is 1102.5 frames, counted as 1102.
    EXPECT_EQ(Position(), 1102u);
    EXPECT_TRUE(g_Done.empty());
    // The clock is now at 110 ms, past the 100 ms end of a but not the 200 ms end of b.
    Advance(60);
    ASSERT_EQ(g_Done.size(), 1u);
    EXPECT_EQ(g_Done[0], a);
    EXPECT_TRUE(a->flags & plat::kWhdrDone);
    Advance(300);
    ASSERT_EQ(g_Done.size(), 2u);
    EXPECT_EQ(g_Done[1], b);
    // An empty queue plays silence and does not move the position.
    EXPECT_EQ(Position(), 4410u);
    // Buffer prepares the header, and it is unprepared here so the write meets an unprepared
    // header.
    plat::WaveHeader* unprepared = Buffer(10, 0);
    plat::WaveOutUnprepareHeader(dev, unprepared);
    EXPECT_EQ(plat::WaveOutWrite(dev, unprepared), plat::kWaveErrUnprepared);
}

// A header written from inside the callback plays straight after the one
// that ended, with no gap.
TEST_F(WaveOut, CallbackMayWriteTheNextBuffer) {
    ASSERT_EQ(Open(), plat::kWaveOk);
    // It is static because the callback is a lambda without captures and can reach only statics
    // and globals.
    static plat::WaveHeader* next;
    next = Buffer(441, 5);
    plat::WaveHeader* first = Buffer(441, 4);
    // The headers were prepared on the first device, so they are prepared again on the reopened
    // one before any write.
    plat::WaveOutClose(dev);
    dev = nullptr;
    plat::WaveFormat f;
    ASSERT_EQ(plat::WaveOutOpen(
                  &dev, 0, f,
                  [](plat::WaveOutDevice* d, uint32_t, uintptr_t, plat::WaveHeader* h) {
                      g_Done.push_back(h);
                      // Only the first header's report queues next, so next's own report does not
                      // queue it again.
                      if (h != next)
                          plat::WaveOutWrite(d, next);
                  },
                  0, 0),
              plat::kWaveOk);
    plat::WaveOutPrepareHeader(dev, first);
    plat::WaveOutPrepareHeader(dev, next);
    plat::WaveOutWrite(dev, first);
    Advance(40);  // 882 frames: both buffers
    EXPECT_EQ(g_Done.size(), 2u);
    // 441 + 441 frames: both buffers were played whole within the 40 ms.
    EXPECT_EQ(Position(), 882u);
}

TEST_F(WaveOut, ResetReturnsEverythingWithoutReports) {
    ASSERT_EQ(Open(), plat::kWaveOk);
    plat::WaveHeader* a = Buffer(2205, 1);
    plat::WaveOutWrite(dev, a);
    // After 20 ms the header is partly played, so the position is above zero before the reset.
    Advance(20);
    EXPECT_GT(Position(), 0u);
    EXPECT_EQ(plat::WaveOutReset(dev), plat::kWaveOk);
    EXPECT_EQ(Position(), 0u);
    EXPECT_FALSE(a->flags & plat::kWhdrInQueue);
    // The reset header must stay unreported even as the clock runs on.
    Advance(200);
    EXPECT_TRUE(g_Done.empty());
    EXPECT_EQ(plat::WaveOutUnprepareHeader(dev, a), plat::kWaveOk);
}

// The recording holds what was played at the time it was played, silence
// included, at the device volume.
TEST_F(WaveOut, RecordsWhatItPlayedOnTheClock) {
    // The process id keeps runs in separate processes from writing the same file.
    const std::string path = ::testing::TempDir() + std::to_string(getpid()) + "-waveout-record.wav";
    plat::SetWaveOutRecording(path);
    // The clock is not at zero, yet the file holds only the 200 ms advanced after the open: 4410
    // frames.
    h->SetTickCount(1000);
    ASSERT_EQ(Open(), plat::kWaveOk);
    plat::WaveOutSetVolume(0, 0x7FFF7FFF);  // half
    Advance(100);                           // 2205 frames of silence
    plat::WaveHeader* a = Buffer(441, 20000);
    plat::WaveOutWrite(dev, a);
    Advance(100);
    plat::WaveOutClose(dev);
    dev = nullptr;
    plat::SetWaveOutRecording("");
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The 44-byte header plus 4410 frames of 4 bytes each.
    ASSERT_EQ(f.size(), 44u + 4410u * 4);
    EXPECT_EQ(std::string(f.begin(), f.begin() + 4), "RIFF");
    EXPECT_EQ(f[22], 2);                                // channels
    EXPECT_EQ(f[24] | f[25] << 8, 22050);               // rate
    // Three bytes are enough, since 17640 is below 2^24.
    EXPECT_EQ(f[40] | f[41] << 8 | f[42] << 16, 4410 * 4);  // data length
    auto sample = [&](size_t frame) {
        return static_cast<int16_t>(f[44 + frame * 4] | f[45 + frame * 4] << 8);
    };
    EXPECT_EQ(sample(2204), 0);
    EXPECT_EQ(sample(2205), 9999);  // 20000 at half volume
    // The last of the 441 frames is still sound, and the frame after it is silence again.
    EXPECT_EQ(sample(2205 + 440), 9999);
    EXPECT_EQ(sample(2205 + 441), 0);
    std::remove(path.c_str());
}

}  // namespace
