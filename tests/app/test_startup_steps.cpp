// The start-up and shut-down steps of the application object, seen through
// the trace log every step announces itself in, and through what it hands
// the game object and the platform.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <iterator>
#include <string>
#include <vector>

#include "app/WinMain.h"
#include "app/cqMain.h"
#include "base/Trace.h"
#include "base/ssRand.h"
#include "base/ssString.h"
#include "gfx/ssDisplayS16.h"
#include "platform/headless/Headless.h"
#include "platform/sdl/Sdl.h"
#include "tests/app/HeadlessRun.h"

namespace {

class StartupSteps : public HeadlessRun {
protected:
    void TearDown() override {
        TraceReset();
        HeadlessRun::TearDown();
    }
    plat::HeadlessBackend& Use(const std::string& script) {
        return HeadlessRun::Use(script, plat::DeviceProfile{}, false);
    }
    // The trace log's lines, UTF-16 text turned to UTF-8.
    std::vector<std::string> TraceLines() {
        std::ifstream in(dir + "/home/message.log", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        std::u16string text;
        for (size_t i = 0; i + 1 < bytes.size(); i += 2)
            text += static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) |
                                          static_cast<uint8_t>(bytes[i + 1]) << 8);
        std::vector<std::string> lines;
        size_t at = 0;
        for (size_t end; (end = text.find(u"\r\n", at)) != std::u16string::npos; at = end + 2)
            lines.push_back(Narrow(text.substr(at, end - at).c_str()));
        return lines;
    }
};

TEST_F(StartupSteps, TraceLinesOfStartUpAndShutDown) {
    plat::MakeDirectories(dir + "/home");
    OpenTraceLog(FromUtf8(dir + "/home").c_str(), u"cqx", 0);
    TraceOn();
    Use("wait 100\n");
    ASSERT_EQ(WinMain(), 0);
    // The display's own lines stand between the application's.
    const std::vector<std::string> want = {
        "cqx", "", "TRACE ON",
        "0 0 240 320",
        "cqMain::Init 240 320",
        "Load Prefs",
        "Load prefes fail " CQX_TEST_DATA "/cqPref.dat",
        "Open Display",
        "Gapi: w 240 h 320 stride 480",
        "ssDisplayS16::DeviceOpen - m_Width = 240, m_Height = 320",
        "ssDisplayS16::DeviceOpen - m_VWidth = 320, m_VHeight = 240",
        "ssDisplayS16::DeviceOpen - m_Rotate = 1",
        "ssDisplayS16::DeviceOpen - m_RenderWidth = 240, m_RenderPitch = 480",
        "Rotate=1", "UseGDI=0", "UseRAW=0", "UseGAPI=1",
        "240x320 320x240 1.00x1.00",
        "Load Fonts",
        "Create Audio",
        "Init Music",
        "Create Players",
        "Load Players",
        "SaveCareers Done",
        "Init Complete",
        "1.00 1.00 240 320 240 320",
        // Start: the presentation mode once more.
        "UseGDI=0", "UseRAW=0", "UseGAPI=1",
        "cqMain::Shutdown",
        "After stopping music",
        "After SavePrefs",
        "After FREE Players",
        "After Delete m_Audio",
        "After Delete m_Display",
        "After Delete m_Input",
        "After Delete Pool",
        "After Delete m_DlgMan",
        "cqMain::Shutdown END",
    };
    EXPECT_EQ(TraceLines(), want);
}

TEST_F(StartupSteps, GameObjectAndKeyInputFromInitToShutdown) {
    Use("");
    plat::Backend& p = plat::Get();
    ASSERT_TRUE(p.CreateMainWindow("CQX", "cqx", WndProc));
    EXPECT_FALSE(p.GXInputOpen());
    {
        cqMain app;
        app.m_DocumentsFolder = FromUtf8(dir + "/home");
        ASSERT_EQ(app.Init(1, 240, 320, 16, FromUtf8(CQX_TEST_DATA), 0, 320, 240), 0);
        // The game object knows the application, the frame and its halves,
        // and holds the focal length of the projection.
        cqPool& pool = *app.Pool;
        EXPECT_EQ(pool.m_Main, &app);
        EXPECT_EQ(pool.m_Display, app.m_Display.get());
        EXPECT_EQ(pool.m_Archive, app.m_Archive);
        EXPECT_NE(pool.m_Archive, nullptr);
        EXPECT_EQ(pool.m_FrameWidth, 240);
        EXPECT_EQ(pool.m_FrameHeight, 320);
        EXPECT_EQ(pool.m_FrameHalfWidth, 120);
        EXPECT_EQ(pool.m_FrameHalfHeight, 160);
        // 24 degrees on the 320x240 logical screen; the frame's 240-pixel
        // side spans the picture's height.
        const double fov = 24.0 * 0.017444445;
        const double focal = 1.0 / std::tan(fov / 2) * (320.0 / 240.0) * 0.5 * 240.0;
        EXPECT_NEAR(pool.m_Focal, focal, 1.0);
        EXPECT_TRUE(p.GXInputOpen());
        app.Shutdown();
        EXPECT_FALSE(p.GXInputOpen());
    }
}

// The application object seeds its random numbers from the platform: the
// starts in a window deal apart (the toss, the racks, the computer's
// errors), and two headless starts alike, so that a script repeats its
// pictures. The window's starts need no display: the seed comes before
// anything is shown.
TEST_F(StartupSteps, WindowStartsSeedApartAndHeadlessStartsAlike) {
    auto stateAfterAStart = [this](std::unique_ptr<plat::Backend> backend) {
        plat::Install(std::move(backend));
        GlobalRand().Seed(1);
        uint32_t state = 0;
        {
            cqMain app;
            app.m_DocumentsFolder = FromUtf8(dir + "/home");
            EXPECT_EQ(app.Init(1, 240, 320, 16, FromUtf8(CQX_TEST_DATA), 0, 320, 240), 0);
            state = GlobalRand().State();
            app.Shutdown();
        }
        plat::Uninstall();
        return state;
    };
    // SDL's drivers that show and play nothing, so that a desktop running
    // the tests is left alone.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // A seed from a clock started with the program takes a handful of
    // values (the milliseconds the start takes): eight starts in a row show
    // it in a repeat.
    std::set<uint32_t> window;
    for (int start = 0; start < 8; ++start)
        window.insert(stateAfterAStart(plat::CreateSdlBackend(plat::DeviceProfile{})));
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("SDL_AUDIODRIVER");
    EXPECT_EQ(window.size(), 8u) << "window starts dealt alike";
    const uint32_t headless1 = stateAfterAStart(std::make_unique<plat::HeadlessBackend>(plat::DeviceProfile{}));
    const uint32_t headless2 = stateAfterAStart(std::make_unique<plat::HeadlessBackend>(plat::DeviceProfile{}));
    EXPECT_EQ(headless1, headless2);
}

}  // namespace
