// The SDL wave-out under SDL's dummy driver (no sound card): the device's
// buffer-done reports arrive on a thread of their own while the main thread
// sleeps, effects mix in while they do, and a stop ends on the reports of
// the last two buffers rather than on the time-out.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "MediaTestUtil.h"
#include "platform/sdl/Sdl.h"

using namespace mediatest;

namespace {

TEST(SdlAudio, RingRunsOnTheCallbackThreadAndStopsCleanly) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    plat::Install(plat::CreateSdlBackend(plat::DeviceProfile{}));
    {
        ssWaveOut dev;
        dev.Init(0, 0, 0);
        if (dev.m_Handle == nullptr) {
            plat::Uninstall();
            GTEST_SKIP() << "SDL's dummy audio driver is not available";
        }
        EXPECT_EQ(dev.m_Rate, 22050u);
        dev.SetVolume(7);
        const uint8_t click[4] = {128, 255, 0, 128};
        for (int i = 0; i < 13; ++i)
            dev.CreateSound(click, 4, 1, 8, 8000, 1);
        ConstStream music(100);
        dev.AttachStream(&music);
        dev.StartStream(&music);
        EXPECT_EQ(dev.m_Written, 2u);
        // The main thread tops the ring up and plays effects, as the window
        // procedure does, while the device's thread writes buffers, until
        // that thread has written a few. Waits are bounded only to catch a
        // hang: how soon the thread runs depends on the machine's load.
        const auto hang = std::chrono::steady_clock::now() + std::chrono::minutes(10);
        auto writtenNow = [&dev] {
            std::lock_guard<std::recursive_mutex> lock(g_AudioLock);
            return dev.m_Written;
        };
        for (int n = 0; n < 60 || writtenNow() <= 4; ++n) {
            ASSERT_LT(std::chrono::steady_clock::now(), hang) << "no buffer was written";
            dev.Fill();
            dev.PlaySound(static_cast<uint32_t>(n % 13), static_cast<uint32_t>(n % 40));
            std::this_thread::sleep_for(std::chrono::milliseconds(8));
        }
        // Without any call from this thread, buffers go on being written.
        const uint32_t written = writtenNow();
        while (writtenNow() <= written) {
            ASSERT_LT(std::chrono::steady_clock::now(), hang) << "the ring stopped";
            std::this_thread::sleep_for(std::chrono::milliseconds(8));
        }
        // The stop waits until the device has played the fade-out of what
        // it held; its time-out is stretched so that only a hang could
        // reach it.
        dev.m_StopTries = 60000;
        dev.StopStreaming();
        EXPECT_EQ(dev.m_StreamPlaying, 0);
        EXPECT_EQ(dev.m_Written, 0u);
        // And again.
        dev.StartStreaming();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        dev.DetachStream(&music);
    }
    plat::Uninstall();
}

}  // namespace
