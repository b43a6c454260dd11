// Shared helpers of the sound tests: the headless platform with the device's
// recording, a stream of a constant sample, and reading the recording back.
#pragma once

#include <unistd.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "media/ssAudio.h"
#include "base/ssArchive.h"
#include "base/ssString.h"
#include "media/ssSoundStream.h"
#include "platform/Platform.h"
#include "platform/headless/Headless.h"

namespace mediatest {

// The six rooms, each with its music "<room>.ogg" in "Rooms/<room>.ark".
inline const char* const kRooms[] = {"Kelvane", "Drossway", "Mirrowgate", "Sallowmere", "Tarrowick", "Quillshore"};

// Opens a room's music from the archives under `ark`'s root; the stream's
// result (0 when open).
inline int OpenRoomMusic(ssOggStream& s, ssArchive& ark, const char* room) {
    s.m_Archive = &ark;
    const std::u16string member = Widen(room) + u".ogg", archive = Widen(room) + u".ark";
    return s.Open(member.c_str(), u"Rooms", archive.c_str());
}

// A streaming source at 22050 Hz whose every sample is `value`.
class ConstStream : public ssSoundStream {
public:
    explicit ConstStream(int16_t v = 0) : value(v) { m_Rate = 22050; }
    int Read(uint8_t* buffer, uint32_t bytes, uint32_t, uint32_t) override {
        ++reads;
        for (uint32_t i = 0; i + 2 <= bytes; i += 2)
            std::memcpy(buffer + i, &value, 2);
        return 0;
    }
    int16_t value;
    int reads = 0;
};

// Left-channel samples of a 16-bit stereo recording.
inline std::vector<int16_t> ReadRecording(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> left;
    for (size_t at = 44; at + 4 <= f.size(); at += 4)
        left.push_back(static_cast<int16_t>(f[at] | f[at + 1] << 8));
    return left;
}

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto b = std::make_unique<plat::HeadlessBackend>(plat::DeviceProfile{});
        h = b.get();
        plat::Install(std::move(b));
        h->SetTickCount(1000);
        path = ::testing::TempDir() + std::to_string(getpid()) + "-cqx-media-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".wav";
        plat::SetWaveOutRecording(path);
    }
    void TearDown() override {
        plat::SetWaveOutRecording("");
        plat::SetHeadlessWaveOutDevices(-1);
        plat::WaveOutSetVolume(0, 0xFFFFFFFFu);
        plat::Uninstall();
        std::remove(path.c_str());
    }
    // The window procedure's pace: a message every `step` ms, each topping
    // up the ring.
    void Run(ssAudio& a, uint32_t ms, uint32_t step = 32) {
        for (uint32_t t = 0; t < ms; t += step) {
            h->AdvanceClock(step);
            a.Fill();
        }
    }
    std::vector<int16_t> Recording() {
        plat::SetWaveOutRecording("");  // closes the file
        return ReadRecording(path);
    }
    plat::HeadlessBackend* h = nullptr;
    std::string path;
};

// Index of the first sample at or after `from` whose magnitude reaches
// `level`; -1 when none.
inline long FirstAbove(const std::vector<int16_t>& s, long from, int level) {
    for (size_t i = static_cast<size_t>(from < 0 ? 0 : from); i < s.size(); ++i)
        if (s[i] >= level || s[i] <= -level)
            return static_cast<long>(i);
    return -1;
}

}  // namespace mediatest
